// The save, look, settings and economy cache files; start-up; the window and interface-scale fit.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/core/Cfg.h"
#include "engine/core/Format.h"

using engine::Json;
using gametest::Counter;
using gametest::FakeNet;

namespace {

// Adds helpers for putting a save file in place, loading a game from it and counting the files set
// aside as corrupt. The paths come from the base fixture.
class GameFiles : public gametest::GameEnv {
protected:
    // A save file with the given progress keys.
    void write_save(const Json& keys) {
        // Progress lives in section "p" of the save. Only the keys given are written, so a test
        // also shows how the absent ones are filled in.
        engine::Cfg c;
        for (auto it = keys.begin(); it != keys.end(); ++it) c.set("p", it.key(), *it);
        // A failed ASSERT here only leaves this helper; the test that called it runs on.
        ASSERT_TRUE(c.save(path(Game::SAVE_PATH)));
    }
    Game loaded() {
        Game g;
        // Order matters: load(g) sets up the game and its tables, and load_game then checks the
        // saved numbers against those tables.
        load(g);
        g.load_game();
        return g;
    }
    int corrupt_copies() {
        int n = 0;
        // The result goes through a file because system() returns only a status, and grep ends
        // with a failure status when it counts 0. The output file's own name has no "corrupt" in
        // it, so it does not count itself.
        std::string cmd = "ls '" + dir + "' | grep -c corrupt > '" + dir + "count'";
        (void)!system(cmd.c_str());
        auto t = engine::read_file(dir + "count");
        if (t) n = std::atoi(t->c_str());
        return n;
    }
};

TEST_F(GameFiles, NoSaveFileMeansTheTutorial) {
    Game g = loaded();
    EXPECT_EQ(g.level, "tutorial");
    // For magnets and bags -1 means none, because 0 is already the first row of the table.
    EXPECT_EQ(g.magnet, -1);
    EXPECT_EQ(g.bag_tier, -1);
    EXPECT_EQ(g.money, 0.0);
}

TEST_F(GameFiles, FirstPeriodicSaveWritesEveryKey) {
    Game g;
    load(g);
    // Four seconds are too few for the periodic save and 5.5 in total are enough. The timer then
    // restarts from 0 and does not carry the excess over.
    g.update(4.0);
    EXPECT_FALSE(engine::file_exists(path(Game::SAVE_PATH)));
    g.update(1.5);
    auto ld = engine::Cfg::load(path(Game::SAVE_PATH));
    ASSERT_EQ(ld.status, engine::CfgLoad::OK);
    for (const char* k : {"money", "bag",      "bag_tier",       "magnet", "hat",    "own",   "chests",
                          "pets",  "pet_eq",   "roles",          "shoes",  "shirt",  "pants", "biome",
                          "total", "rebirths", "rebirth_tokens", "gifts",  "biomes", "level"})
        EXPECT_TRUE(ld.cfg.has("p", k)) << k;
    EXPECT_EQ(ld.cfg.get_str("p", "level", ""), "tutorial");
    EXPECT_DOUBLE_EQ(g.save_timer(), 0.0);
}

// The values lie inside the tables' limits, so load_game's clamping leaves them alone and a
// difference means that a key was lost or mixed up.
TEST_F(GameFiles, SaveAndLoadRoundTrip) {
    Game a;
    load(a);
    a.level = "main";
    a.money = 1234.75;
    a.bag_n = 7;
    a.bag_v = 9.5;
    a.total = 88;
    a.magnet = 2;
    a.bag_tier = 1;
    a.hat = 1;
    a.shoes = 1;
    a.shirt = 4;
    a.pants = 3;
    a.own_max = {{"magnet", 3}, {"bag", 1}, {"hat", 2}, {"shoes", 1}};
    a.chests = {0, 2};
    // Pairs of uid and pet type, chosen to differ so that swapping the two would show.
    a.pets = {{1, 2}, {2, 5}, {3, 7}};
    // Slots hold uids, and -1 is an empty slot. One in the middle has to survive, or the pet after
    // it would move to another place.
    a.pet_eq = {3, -1, 1};
    a.roles = {"vip"};
    a.rebirths = 2;
    a.rebirth_tokens = 40;
    a.unlocked_biomes = {0, 2};
    a.gift_ready = {{"3", 1700001234.5}, {"fest", 1700090000.0}};
    a.save_game();
    Game b = loaded();
    EXPECT_EQ(b.level, "main");
    EXPECT_DOUBLE_EQ(b.money, 1234.75);
    EXPECT_EQ(b.bag_n, 7);
    EXPECT_DOUBLE_EQ(b.bag_v, 9.5);
    EXPECT_DOUBLE_EQ(b.total, 88);
    EXPECT_EQ(b.magnet, 2);
    EXPECT_EQ(b.bag_tier, 1);
    EXPECT_EQ(b.hat, 1);
    EXPECT_EQ(b.shoes, 1);
    EXPECT_EQ(b.shirt, 4);
    EXPECT_EQ(b.pants, 3);
    EXPECT_EQ(b.own_max, a.own_max);
    EXPECT_EQ(b.chests, a.chests);
    EXPECT_EQ(b.pets, a.pets);
    EXPECT_EQ(b.pet_eq, a.pet_eq);
    EXPECT_EQ(b.roles, a.roles);
    EXPECT_EQ(b.rebirths, 2);
    EXPECT_DOUBLE_EQ(b.rebirth_tokens, 40);
    EXPECT_EQ(b.unlocked_biomes, a.unlocked_biomes);
    EXPECT_EQ(b.gift_ready, a.gift_ready);
}

TEST_F(GameFiles, LegacyPetsAreMigrated) {
    // The old form lists bare pet types, and its slots name types as well. Pets get uids 1, 2, 3
    // in list order, and each slot takes the next unused pet of its type: the two slots of type 2
    // become uids 1 and 3, not 1 twice.
    write_save({{"pets", {2, 5, 2}}, {"pet_eq", {2, 2}}});
    Game g = loaded();
    EXPECT_EQ(g.pets, (std::vector<PetEntry>{{1, 2}, {2, 5}, {3, 2}}));
    EXPECT_EQ(g.pet_eq, (std::vector<int>{1, 3}));
    EXPECT_EQ(g.level, "main");  // a save without "level"
}

// A saved uid at the top of the integer range must still leave room for the next chest's pet.
TEST_F(GameFiles, HugeSavedUidsStillGiveNewPetsAFreshUid) {
    // 2147483647 is the largest int, so counting on from it would overflow. The loaded uid is cut
    // to a lower value, and the slot that refers to it has to be cut to the same one, or the pet
    // would drop out of its slot.
    write_save({{"pets", {{2147483647, 1}, {5, 2}}}, {"pet_eq", {2147483647, 5}}, {"level", "main"}});
    Game g = loaded();
    ASSERT_EQ(g.pets.size(), 2u);
    EXPECT_EQ(g.pet_eq.size(), 2u);
    EXPECT_EQ(g.pet_type(g.pet_eq[0]), 1);  // slot and pet were cut alike
    int uid = g.add_pet(3);
    EXPECT_GT(uid, g.pets[0].uid);
    EXPECT_EQ(g.pet_type(uid), 3);
}

TEST_F(GameFiles, SavedSlotsAreCheckedAndCut) {
    struct Case {
        Json pets, eq;
        std::vector<int> slots;
    };
    // Columns are the saved pets, the saved slots and the slots expected after loading. The
    // surviving uids keep their order.
    std::vector<Case> cases = {
        {Json::array({{4, 1}, {5, 2}}), {4, 9}, {4}},                              // no pet has uid 9
        {Json::array({{1, 1}, {2, 2}, {3, 3}, {4, 4}}), {1, 2, 3, 4}, {1, 2, 3}},  // 3 slots
        {Json::array({{1, 1}}), {1, 1, -5}, {1}},                                  // no uid twice
        {Json::array({{1, 6}}), {7}, {}},  // the old form only counts when the pets are bare types
    };
    for (auto& c : cases) {
        write_save({{"pets", c.pets}, {"pet_eq", c.eq}});
        Game g = loaded();
        EXPECT_EQ(g.pet_eq, c.slots) << c.eq.dump();
    }
}

// Each key is repaired on its own, so one bad value does not cost the player the rest of the save.
// Indices go to the nearest valid row, while bad list entries are dropped.
TEST_F(GameFiles, LoadedValuesAreClampedIntoTheTables) {
    write_save({{"magnet", 12},
                {"bag_tier", -7},
                {"hat", 99},
                {"shoes", -2},
                {"shirt", 50},
                {"own", {{"magnet", 99}, {"bag", "x"}}},
                {"biomes", {0, 2, 77, -1, 2}},
                {"bag", {-5, "x"}},
                {"money", -50.0},
                {"level", "moon"},
                {"gifts", {{"0", "soon"}, {"1", 5.0}}},
                {"pets", {{1, 900}}},
                {"pet_eq", {1}}});
    Game g = loaded();
    // The table has four magnets, so 12 becomes the last index, 3. The lower limits differ: a bag
    // tier falls back to -1 for none, shoes to row 0.
    EXPECT_EQ(g.magnet, 3);
    EXPECT_EQ(g.bag_tier, -1);
    EXPECT_EQ(g.hat, 2);
    EXPECT_EQ(g.shoes, 0);
    EXPECT_EQ(g.shirt, 7);
    EXPECT_EQ(g.own_max["magnet"], 3);
    EXPECT_EQ(g.own_max["bag"], -1);
    // 77 and -1 name no biome and the second 2 is a repeat, so only 0 and 2 remain.
    EXPECT_EQ(g.unlocked_biomes, (std::vector<int>{0, 2}));
    EXPECT_EQ(g.bag_n, 0);
    EXPECT_EQ(g.money, 0.0);
    // An unknown level name in an existing save leads to the main level; the tutorial is for a
    // game without a usable save.
    EXPECT_EQ(g.level, "main");
    EXPECT_EQ(g.gift_ready, (std::map<std::string, double>{{"1", 5.0}}));
    EXPECT_EQ(g.pet_eq, (std::vector<int>{1}));  // kept, but never indexes the pet table
    EXPECT_EQ(g.pet_pos_types(), (std::vector<int>{-1}));
}

TEST_F(GameFiles, ACorruptSaveIsKeptAsideNotReplacedSilently) {
    engine::write_atomic(path(Game::SAVE_PATH), "money = [[[ not toml");
    Game g = loaded();
    EXPECT_EQ(g.level, "tutorial");
    EXPECT_EQ(corrupt_copies(), 1);
    // The bad file is moved rather than copied, which leaves the save path free for the new game.
    EXPECT_FALSE(engine::file_exists(path(Game::SAVE_PATH)));
    g.save_game();  // the new game writes its own file beside the kept copy
    EXPECT_EQ(corrupt_copies(), 1);
    engine::write_atomic(path(Game::SAVE_PATH), "");  // a file with no progress at all
    Game h = loaded();
    EXPECT_EQ(h.level, "tutorial");
    // The second bad file gets a name of its own; if it replaced the first, the count would stay
    // at 1.
    EXPECT_EQ(corrupt_copies(), 2);
}

TEST_F(GameFiles, FreshSwitchNeverTouchesTheSave) {
    write_save({{"money", 500.0}, {"level", "main"}});
    auto before = engine::read_file(path(Game::SAVE_PATH));
    engine::set_env("QUILLORY_DEV_FRESH", "1");
    Game g;
    g.start();
    EXPECT_EQ(g.money, 0.0);
    EXPECT_EQ(g.level, "tutorial");
    g.money = 99;
    g.save_game();
    // Ten seconds is well past the periodic save, so this covers the timed save as well as the
    // direct one above and the one on leaving the app below.
    g.update(10);
    g.on_app_leaving();
    EXPECT_EQ(engine::read_file(path(Game::SAVE_PATH)), before);
}

TEST_F(GameFiles, OnlineStartUsesTheLookCache) {
    FakeNet net;
    Game a;
    load(a, &net);
    a.level = "main";
    a.magnet = 2;
    a.hat = 1;
    a.shirt = 5;
    a.outfit_dirty = true;
    // The uids and types differ, so slots 2, 1 must come back as types 4, 3: right pets, right
    // order.
    a.pets = {{1, 3}, {2, 4}};
    a.pet_eq = {2, 1};
    a.save_look();
    Game b;
    load(b, &net);
    b.load_look();
    EXPECT_EQ(b.level, "main");
    EXPECT_EQ(b.magnet, 2);
    EXPECT_EQ(b.hat, 1);
    EXPECT_EQ(b.shirt, 5);
    EXPECT_TRUE(b.outfit_dirty);
    EXPECT_EQ(b.pet_eq_types(), (std::vector<int>{4, 3}));
    a.save_game();  // online: no save file
    // With a net attached save_game writes nothing, so online progress does not end up in the
    // offline save.
    EXPECT_FALSE(engine::file_exists(path(Game::SAVE_PATH)));
}

TEST_F(GameFiles, NoLookCacheGivesClothes) {
    FakeNet net;
    for (int seed = 0; seed < 20; ++seed) {
        Game g;
        load(g, &net);
        // Seeded after load and just before load_look, so the clothes drawn depend on this seed.
        // Twenty seeds check that 0 is not drawn for shirt or pants.
        g.rng().seed(uint64_t(seed));
        g.load_look();
        EXPECT_GE(g.shirt, 1);
        EXPECT_LE(g.shirt, 7);
        EXPECT_GE(g.pants, 1);
        EXPECT_LE(g.pants, 4);
        EXPECT_EQ(g.level, "tutorial");
    }
}

TEST_F(GameFiles, SettingsPersistAndApply) {
    Game g;
    load(g);
    std::vector<std::string> calls;
    g.hooks().apply_sound = [&](bool on, int cs) { calls.push_back(engine::strf("sound %d %d", on, cs)); };
    g.hooks().analytics_set_enabled = [&](bool on) {
        // Reads the stored setting from inside the hook, which shows whether the hook runs before
        // or after the change.
        calls.push_back(engine::strf("analytics %d while %d", on, int(g.settings["analytics"])));
    };
    g.cycle_coin_sound();
    EXPECT_EQ(g.coin_sound, 0);
    g.set_setting("analytics", false);
    g.set_setting("analytics", true);
    // Switching analytics off calls its hook while the setting still reads 1, so before the new
    // value is stored. Switching it on again calls only the sound hook, which runs after each of
    // the three changes.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"sound 1 0", "analytics 0 while 1", "sound 1 0", "sound 1 0"}));
    Game h;
    load(h);
    h.load_settings();
    EXPECT_EQ(h.coin_sound, 0);
    EXPECT_TRUE(h.settings["analytics"]);
    // This replaces the whole file with just two keys. The 40 is cut to the top value 7, and
    // vibration, which the file lacks, stays on.
    engine::Cfg c;
    c.set("o", "coin_sound2", 40);
    c.set("o", "sound", false);
    c.save(path(Game::SETTINGS_PATH));
    h.load_settings();
    EXPECT_EQ(h.coin_sound, 7);
    EXPECT_FALSE(h.settings["sound"]);
    EXPECT_TRUE(h.settings["vibration"]);
}

TEST_F(GameFiles, ServerEconomyIsAppliedCachedAndAnnounced) {
    Game g;
    load(g);
    std::vector<std::string> order;
    g.economy_changed.connect([&] { order.push_back("economy"); });
    g.stats_changed.connect([&] { order.push_back("stats"); });
    g.wallet_changed.connect([&] { order.push_back("wallet"); });
    Json bad = gametest::small_economy();
    bad.erase("no_bag");
    // A refused copy must leave no trace: no signal, no new hash and no cache file that a later
    // start would pick up.
    EXPECT_FALSE(g.set_remote_economy(bad, "h1"));
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(g.econ_hash, "");
    EXPECT_FALSE(engine::file_exists(path(Game::ECON_CACHE_PATH)));

    Json good = gametest::small_economy();
    good["magnets"][0]["range"] = 42.0;
    good.erase("gift");
    // The accepted copy has no gift map, so this value has to outlive it; if parse's default were
    // copied over, it would read 200.
    g.GIFT.min = 321;  // the rule in force
    EXPECT_TRUE(g.set_remote_economy(good, "h2"));
    // The order is part of the contract: listeners to stats and wallet may read the tables, so the
    // economy signal comes first.
    EXPECT_EQ(order, (std::vector<std::string>{"economy", "stats", "wallet"}));
    EXPECT_EQ(g.econ_hash, "h2");
    EXPECT_DOUBLE_EQ(g.MAGNETS[0].range, 42.0);
    EXPECT_DOUBLE_EQ(g.GIFT.min, 321.0);
    EXPECT_EQ(g.PROTO, 3);  // from the packaged file only

    Game next;  // the cache is used at the next start
    load(next);
    EXPECT_EQ(next.econ_hash, "h2");
    EXPECT_DOUBLE_EQ(next.MAGNETS[0].range, 42.0);
    EXPECT_EQ(next.DATA_VER, "7");
}

TEST_F(GameFiles, AnOlderCacheIsPassedOver) {
    struct Case {
        int cache_proto;
        bool used;
    };
    // The packaged data has protocol 3, so a cache with 2 is too old, while an equal or higher
    // number is used. The range of 42 in the cache against 3 in the packaged data shows which one
    // won.
    for (auto c : std::vector<Case>{{2, false}, {3, true}, {4, true}}) {
        Json data = gametest::small_economy();
        data["proto"] = c.cache_proto;
        data["magnets"][0]["range"] = 42.0;
        engine::write_atomic(path(Game::ECON_CACHE_PATH),
                             engine::json_dump(Json{{"hash", "hh"}, {"data", data}}));
        Game g;
        load(g);
        EXPECT_EQ(g.econ_hash, c.used ? "hh" : "") << c.cache_proto;
        EXPECT_DOUBLE_EQ(g.MAGNETS[0].range, c.used ? 42.0 : 3.0) << c.cache_proto;
    }
    // In the last of these the protocol is high enough but the tables are missing. Its hash must
    // not be taken either, or the game would claim to hold data it refused.
    for (const char* junk : {"{", "[]", R"({"data": 5})", R"({"hash": "x", "data": {"proto": 9}})"}) {
        engine::write_atomic(path(Game::ECON_CACHE_PATH), junk);
        Game g;
        load(g);
        EXPECT_EQ(g.econ_hash, "") << junk;
        EXPECT_DOUBLE_EQ(g.MAGNETS[0].range, 3.0) << junk;
    }
}

TEST_F(GameFiles, AnUnreadableOrOversizeCacheIsKeptAside) {
    Json data = gametest::small_economy();
    data["magnets"][0]["range"] = 42.0;
    std::string good = engine::json_dump(Json{{"hash", "hh"}, {"data", data}});
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"broken", "{"},
        {"no data map", R"({"data": 5})"},
        {"oversize", good + std::string(Game::MAX_ECON_CACHE, ' ')},
    };
    int copies = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(engine::write_atomic(path(Game::ECON_CACHE_PATH), c.text));
        Game g;
        load(g);
        EXPECT_EQ(g.econ_hash, "") << c.name;
        EXPECT_DOUBLE_EQ(g.MAGNETS[0].range, 3.0) << c.name;
        EXPECT_FALSE(engine::file_exists(path(Game::ECON_CACHE_PATH))) << c.name;
        // Grows by exactly one with each case, so every refused file is kept under its own name.
        EXPECT_EQ(corrupt_copies(), ++copies) << c.name;
    }
    // A cache refused only for its protocol number stays where it is.
    data["proto"] = 2;
    ASSERT_TRUE(engine::write_atomic(path(Game::ECON_CACHE_PATH), engine::json_dump(Json{{"data", data}})));
    Game g;
    load(g);
    EXPECT_TRUE(engine::file_exists(path(Game::ECON_CACHE_PATH)));
}

TEST_F(GameFiles, NoFileWritesAtAll) {
    Game g;
    load(g);
    // Switched off only after loading; from here on changes live in memory alone. New economy data
    // is still accepted below, so applying it does not depend on being able to cache it.
    g.set_file_writes(false);
    g.money = 100;
    g.buy("magnet", 0);
    g.set_setting("sound", false);
    g.save_look();
    EXPECT_TRUE(g.set_remote_economy(gametest::small_economy(), "h"));
    for (const char* f : {Game::SAVE_PATH, Game::SETTINGS_PATH, Game::LOOK_PATH, Game::ECON_CACHE_PATH})
        EXPECT_FALSE(engine::file_exists(path(f))) << f;
}

TEST_F(GameFiles, DeveloperSwitchesShapeTheStart) {
    engine::set_env("QUILLORY_LEVEL", "main");
    // The five numbers are hat, shoes, shirt, pants and pet type. The shirt's 99 is cut to 7, and
    // the pet type 6 ends up in a slot.
    engine::set_env("QUILLORY_DEV_LOOK", "2,1,99,3,6");
    engine::set_env("QUILLORY_DEV_CHESTS", "4,x,2,9");
    engine::set_env("QUILLORY_DEV_PETS", "1,300");
    Game g;
    load(g);
    g.apply_dev_switches();
    EXPECT_EQ(g.level, "main");
    EXPECT_EQ(g.hat, 2);
    EXPECT_EQ(g.shoes, 1);
    EXPECT_EQ(g.shirt, 7);
    EXPECT_EQ(g.pants, 3);
    EXPECT_EQ(g.pet_eq_types(), (std::vector<int>{6}));
    // The "x" and the 9 are dropped, and the rest keep the order in which they were given.
    EXPECT_EQ(g.chests, (std::vector<int>{4, 2}));
    // Two pets come from the pets switch and one from the look.
    EXPECT_EQ(g.pets.size(), 3u);
    EXPECT_EQ(g.pets.back().type, 7);  // clamped into the pet table
    engine::set_env("QUILLORY_DEV_LOOK", "1,2");
    // Five entries for three slots: the surplus is cut. The other switches set above are still in
    // force for this second game.
    engine::set_env("QUILLORY_DEV_PETEQ", "0,1,2,3,4");
    Game h;
    load(h);
    h.apply_dev_switches();
    EXPECT_EQ(h.hat, 0);  // too few numbers: ignored
    EXPECT_EQ(h.pet_eq.size(), 3u);
}

TEST(GameWindow, DesktopFit) {
    engine::IRect usable{0, 40, 1920, 800};
    WindowPlan p = Game::plan_desktop_window(false, false, true, false, 0, 0, usable, std::nullopt);
    EXPECT_TRUE(p.resize && p.move);
    // Without a given size the window takes 0.92 of the usable height, 800 x 0.92 = 736, and a
    // 9:16 width, 736 x 9 / 16 = 414. Centring leaves 32 above and below, added to the area's own
    // top of 40.
    EXPECT_EQ(p.h, 736);
    EXPECT_EQ(p.w, 414);
    EXPECT_EQ(p.x, (1920 - 414) / 2);
    EXPECT_EQ(p.y, 40 + 32);
    // A given size is used as it stands, even though 960 is taller than the usable 800, and the
    // window is not moved.
    p = Game::plan_desktop_window(false, false, true, false, 0, 0, usable, std::string("540x960"));
    EXPECT_TRUE(p.resize);
    EXPECT_FALSE(p.move);
    EXPECT_EQ(p.w, 540);
    EXPECT_EQ(p.h, 960);
    p = Game::plan_desktop_window(false, false, true, false, 0, 0, usable, std::string("540"));
    EXPECT_EQ(p.h, 736);  // malformed: the screen fit
    // With the fourth flag set, the current 1080x1920 is shrunk in its own proportions and the
    // given size is ignored: 760 x 1080 / 1920 = 427.5, rounded to 428.
    p = Game::plan_desktop_window(false, false, true, true, 1080, 1920, usable, std::string("540x960"));
    EXPECT_EQ(p.h, 760);  // 0.95 x 800
    EXPECT_EQ(p.w, 428);
    EXPECT_FALSE(p.move);
    // Each plan flips one of the first three flags against the cases above, and any one of them is
    // enough to leave the window alone.
    for (auto q : {Game::plan_desktop_window(true, false, true, false, 0, 0, usable, std::nullopt),
                   Game::plan_desktop_window(false, true, true, false, 0, 0, usable, std::nullopt),
                   Game::plan_desktop_window(false, false, false, false, 0, 0, usable, std::nullopt)})
        EXPECT_FALSE(q.resize);
}

// The larger scale needs both the flag and a window wider than it is tall; either one alone gives
// 1.0.
TEST(GameWindow, InterfaceScale) {
    EXPECT_DOUBLE_EQ(Game::ui_scale_for(true, 1280, 720), 1.35);
    EXPECT_DOUBLE_EQ(Game::ui_scale_for(true, 720, 1280), 1.0);
    EXPECT_DOUBLE_EQ(Game::ui_scale_for(false, 1280, 720), 1.0);
}

TEST_F(GameFiles, HeadlessStartRunsTheWholeOrder) {
    write_save({{"money", 42.0}, {"level", "main"}});
    Game g;
    std::vector<std::string> applied;
    // The hooks are set before start() so that the calls it queues are recorded. They run in
    // end_frame(), sound first and then the scale.
    g.hooks().apply_sound = [&](bool, int) { applied.push_back("sound"); };
    g.hooks().set_ui_scale = [&](double s) { applied.push_back(engine::strf("scale %.2f", s)); };
    g.start();  // packaged data, settings, no window, the save file
    EXPECT_FALSE(g.MAGNETS.empty());
    EXPECT_DOUBLE_EQ(g.money, 42.0);
    EXPECT_TRUE(applied.empty());  // put off to the end of the frame
    engine::end_frame();
    EXPECT_EQ(applied, (std::vector<std::string>{"sound", "scale 1.00"}));
}

}  // namespace
