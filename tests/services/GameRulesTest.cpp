// Derived values and offline rules of Game on a small economy.
#include <gtest/gtest.h>

#include <cmath>

#include "GameTestSupport.h"

using engine::Json;
using gametest::Counter;
using gametest::FakeNet;

namespace {

// Checks the offline rules of Game on a small economy, where an action takes effect at once
// because no net is attached. A test usually sets the public fields directly, calls one rule and
// compares fields, events, sounds and signals. The track and play_sound hooks fill the fixture's
// vectors, so an empty vector shows that a refusal left no trace. Time moves only through clk,
// which drives the cooldowns, and level switches wait for engine::end_frame. Tests that need other
// rules apply an edited copy of the economy; the plain TEST cases call static functions or build
// their own Game.
class GameRules : public gametest::GameEnv {
protected:
    void SetUp() override {
        GameEnv::SetUp();
        load(g);
        g.hooks().track = [this](const std::string& e, const Json& p) { events.push_back({e, p}); };
        g.hooks().play_sound = [this](const std::string& s) { sounds.push_back(s); };
    }
    Game g;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::string> sounds;
};

TEST(GameFmt, ShortNumberFormat) {
    struct Case {
        double n;
        const char* text;
    };
    // Below 10000 the number is floored and written out. From there a scaled value under 100 gets
    // one rounded decimal, so 99999.9 becomes 99.9999 and prints as 100.0K, while larger ones are
    // cut to whole units: 999999 gives 999K. Negative numbers are floored but never shortened, NaN
    // prints as 0, and values past the last suffix use an exponent.
    std::vector<Case> cases = {
        {0, "0"},          {9999, "9999"},      {9999.9, "9999"}, {10000, "10.0K"},
        {12345, "12.3K"},  {99999.9, "100.0K"}, {100000, "100K"}, {999999, "999K"},
        {1000000, "1.0M"}, {1e9, "1.0B"},       {-5.5, "-6"},     {-50000, "-50000"},
        {1e63, "1.0Vg"},   {1.5e70, "1.5e70"},  {2.5e12, "2.5T"}, {NAN, "0"},
    };
    for (auto c : cases) EXPECT_EQ(Game::fmt(c.n), c.text) << c.n;
}

TEST_F(GameRules, CoinValuesUseMagnetAndPets) {
    EXPECT_EQ(g.coin_units(1), 2);    // 2.9 counts 2
    EXPECT_EQ(g.coin_units(99), 10);  // clamped to the last type
    EXPECT_EQ(g.coin_units(-3), 1);
    EXPECT_DOUBLE_EQ(g.coin_value(0), 1.0);  // bare hands: the no_magnet mult
    g.magnet = 2;
    g.pets = {{1, 2}};  // pet type 2 adds 2 coins
    g.pet_eq = {1};
    // The pet's coins are added before the magnet multiplies: (2 + 2) x 4 = 16, not 2 x 4 + 2.
    EXPECT_DOUBLE_EQ(g.coin_value(1), (2 + 2) * 4.0);
    EXPECT_DOUBLE_EQ(g.magnet_radius(), 5.0);
    g.magnet = 40;  // outside the table: bare hands
    EXPECT_DOUBLE_EQ(g.pull_rate(), 1.0);
    EXPECT_EQ(g.bag_capacity(), 10);
    g.bag_tier = 1;
    g.bag_n = 50;
    EXPECT_TRUE(g.bag_full());
}

TEST_F(GameRules, PetBonusesAddUp) {
    g.pets = {{1, 5}, {2, 6}, {3, 1}, {4, 99}};
    g.pet_eq = {1, 2};
    EXPECT_DOUBLE_EQ(g.pet_sell(), 2.0);  // 1 + 0.5 + 0.5, not 1.5 x 1.5
    EXPECT_DOUBLE_EQ(g.pet_speed(), 0.1);
    // In this economy a pet's coins are its type modulo 3, so types 5 and 6 give 2 + 0.
    EXPECT_EQ(g.pet_coins(), 5 % 3 + 6 % 3);
    g.pet_eq = {4, -1, 3, 77};  // a type outside the table and an unknown uid count as empty
    EXPECT_EQ(g.pet_eq_types(), (std::vector<int>{1}));
    EXPECT_EQ(g.pet_pos_types(), (std::vector<int>{-1, -1, 1, -1}));
    EXPECT_EQ(g.pet(), 1);
    // Counts the slots that hold a uid, even when the uid or its type is unknown, so it can exceed
    // the size of pet_eq_types: 4, 3 and 77 make three.
    EXPECT_EQ(g.pets_out(), 3);
    EXPECT_DOUBLE_EQ(g.move_speed(), 7.0 * 1.0 * 1.05);
}

TEST_F(GameRules, SellPriceAndRebirthNumbers) {
    g.hat = 1;
    // The price is rounded down: 15 x 1.1 = 16.5 pays 16.
    EXPECT_DOUBLE_EQ(g.sell_price(15), std::floor(15 * 1.1));
    g.rebirths = 2;
    EXPECT_DOUBLE_EQ(g.rebirth_mult(), 3.0);
    EXPECT_DOUBLE_EQ(g.rebirth_mult(3), 4.0);
    // The price grows by 5e8 with each rebirth: 5e8 x (2 + 1).
    EXPECT_DOUBLE_EQ(g.rebirth_cost(), 1.5e9);
    g.rebirths = 0;
    EXPECT_DOUBLE_EQ(g.rebirth_mult(), 1.0);
    g.money = 524999999;
    EXPECT_DOUBLE_EQ(g.rebirth_tokens_gain(), 20.0);
}

TEST_F(GameRules, IncomeRewardIsCappedByBagsAndFloored) {
    RewardConfig cfg;
    cfg.present = true;
    cfg.income_sec = 300;
    cfg.bag_trips = 10;
    cfg.min = 7;
    g.bag_tier = -1;  // pockets, 10 units
    g.magnet = 0;     // rate 2, mult 1
    // cv = 0.85 x 1 + 0.15 x 2.9 = 1.285; income = 300 x 2 x 1.285 = 771; bags = 10 x 10 = 100.
    EXPECT_DOUBLE_EQ(g.income_reward(cfg), 100.0);
    // With 1000 trips the limit is 1000 x 10 = 10000, so the income of 771 is the smaller of the
    // two and gets paid.
    cfg.bag_trips = 1000;
    EXPECT_DOUBLE_EQ(g.income_reward(cfg), 771.0);
    g.unlocked_biomes = {0, 1};  // the best biome's coins: 5 and 10
    // 300 x 2 x (4.25 + 1.5) = 3450, still under the limit of 10000.
    EXPECT_DOUBLE_EQ(g.income_reward(cfg), std::floor(300 * 2 * (0.85 * 5 + 0.15 * 10)));
    Json d = gametest::small_economy();
    d["no_bag"]["cap"] = 0;
    ASSERT_TRUE(g.apply_economy_safe(d));
    EXPECT_DOUBLE_EQ(g.income_reward(cfg), 7.0);  // no capacity: exactly "min"
}

TEST_F(GameRules, FestivalResetsAtTheUtcHour) {
    // Taking off the remainder of a day leaves midnight UTC, from which the reset hour, 22:00, is
    // counted.
    double day = 1700006400.0 - std::fmod(1700006400.0, 86400.0);
    EXPECT_DOUBLE_EQ(g.fest_next_reset(day + 22 * 3600 - 1), day + 22 * 3600);
    // At the very second of the reset the answer is tomorrow's, so the result always lies after
    // the time given.
    EXPECT_DOUBLE_EQ(g.fest_next_reset(day + 22 * 3600), day + 86400 + 22 * 3600);
    EXPECT_DOUBLE_EQ(g.fest_next_reset(day), day + 22 * 3600);
}

TEST_F(GameRules, ShopListsByKind) {
    EXPECT_EQ(g.shop_items("magnet").size(), 4u);
    // The "pet" shelf lists chests, since pets are won and not bought directly.
    EXPECT_EQ(g.shop_items("pet")[0].name, "c0");
    EXPECT_EQ(g.shop_items("hat")[2].model, "crown");
    EXPECT_EQ(g.shop_items("anything").size(), 2u);  // shoes
    EXPECT_DOUBLE_EQ(g.shop_cost("bag", 1), 100.0);
    // A tier outside the list costs 0, so a caller must check the tier before it treats the price
    // as payable.
    EXPECT_DOUBLE_EQ(g.shop_cost("bag", 7), 0.0);
    EXPECT_EQ(g.max_tier("pet"), 0);
}

TEST_F(GameRules, BuyRefusals) {
    g.money = 500;
    struct Case {
        const char* kind;
        int tier;
    };
    g.own_max["magnet"] = 1;
    g.magnet = 1;
    // Magnet 1 is owned already, 0 lies below it, 4 is past the table and 2 costs more than 500.
    // Neither "pet" nor "shirt" is sold through buy, bag -1 is no item, and hat 0 is the one worn
    // from the start.
    for (auto c : std::vector<Case>{{"magnet", 1},
                                    {"magnet", 0},
                                    {"magnet", 4},
                                    {"magnet", 2},
                                    {"pet", 0},
                                    {"shirt", 1},
                                    {"bag", -1},
                                    {"hat", 0}}) {
        EXPECT_FALSE(g.buy(c.kind, c.tier)) << c.kind << c.tier;
    }
    EXPECT_DOUBLE_EQ(g.money, 500.0);
    EXPECT_TRUE(events.empty());
}

TEST_F(GameRules, BuyingSkipsTiersAndEquips) {
    g.money = 20000;
    g.own_max["magnet"] = 0;
    g.magnet = 0;
    Counter wallet, stats;
    wallet.watch(g.wallet_changed);
    stats.watch(g.stats_changed);
    EXPECT_TRUE(g.buy("magnet", 3));
    EXPECT_EQ(g.magnet, 3);
    EXPECT_EQ(g.own_max["magnet"], 3);
    // Only the tier bought is paid for: 20000 - 10000, with nothing charged for the skipped tiers
    // 1 and 2.
    EXPECT_DOUBLE_EQ(g.money, 10000);
    EXPECT_EQ(wallet.n, 1);
    EXPECT_EQ(stats.n, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "shop_buy");
    EXPECT_EQ(events[0].second["skipped"], 2);
    EXPECT_EQ(events[0].second["cost"], 10000.0);
    EXPECT_EQ(sounds, (std::vector<std::string>{"buy"}));
    EXPECT_TRUE(engine::file_exists(path(Game::SAVE_PATH)));
    g.equip("magnet", 1);  // skipped tiers stay equippable
    EXPECT_EQ(g.magnet, 1);
}

TEST_F(GameRules, EquipRefusals) {
    g.own_max = {{"magnet", 2}, {"bag", 0}, {"hat", 1}, {"shoes", 0}};
    g.magnet = 2;
    g.bag_tier = 0;
    // Hats have no bare state, so -1 is refused, while for magnets and bags it means bare hands
    // and pockets.
    g.equip("hat", -1);
    EXPECT_EQ(g.hat, 0);
    g.equip("magnet", 2);  // already equipped
    g.equip("magnet", 3);  // not owned
    EXPECT_TRUE(events.empty());
    g.equip("magnet", -1);  // bare hands
    EXPECT_EQ(g.magnet, -1);
    g.equip("bag", -1);
    EXPECT_EQ(g.bag_tier, -1);
    g.equip("hat", 1);
    EXPECT_EQ(g.hat, 1);
    // One event for each change that took effect: magnet -1, bag -1 and hat 1.
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(GameRules, OutfitIsClampedAndRecordedAsAsked) {
    g.set_outfit(99, -4);
    EXPECT_EQ(g.shirt, 7);
    EXPECT_EQ(g.pants, 0);
    ASSERT_EQ(events.size(), 1u);
    // The event keeps the raw arguments, while the fields hold them clamped to 0..7.
    EXPECT_EQ(events[0].second["shirt"], 99);
    EXPECT_EQ(events[0].second["pants"], -4);
}

TEST(GameChest, DrawWithInjectedNumbers) {
    ChestDef c;
    c.pets = {{3, 1.0}, {7, 3.0}};
    struct Case {
        double u;
        int type;
    };
    // The weights 1 and 3 add up to 4, so type 3 owns the draws below 1/4 and exactly 0.25 already
    // goes to type 7. Numbers outside 0..1 fall to the first or last pet.
    for (auto k :
         std::vector<Case>{{0.0, 3}, {0.2499, 3}, {0.25, 7}, {0.9, 7}, {1.0, 7}, {-1.0, 3}, {2.0, 7}})
        EXPECT_EQ(Game::draw_pet(c, k.u), k.type) << k.u;
    ChestDef zero;
    zero.pets = {{1, 0.0}, {2, 0.0}};
    // With no weight at all the last pet is taken; -1 is kept for a chest that has no pets.
    EXPECT_EQ(Game::draw_pet(zero, 0.0), 2);
    EXPECT_EQ(Game::draw_pet(zero, 0.7), 2);
    EXPECT_EQ(Game::draw_pet(ChestDef{}, 0.5), -1);
}

TEST_F(GameRules, BuyingAChestOpensItAtOnce) {
    g.money = 100;
    g.pets = {{4, 0}};
    // Starts at -2 because -1 is a value the signal can carry, so a signal that never fired stays
    // visible.
    int opened_type = -2, opened_uid = -2;
    g.chest_opened.connect([&](int c, int t, int u) {
        EXPECT_EQ(c, 0);
        opened_type = t;
        opened_uid = u;
    });
    EXPECT_TRUE(g.buy_chest(0));
    EXPECT_DOUBLE_EQ(g.money, 0.0);
    EXPECT_EQ(g.chest_count(0), 0);
    EXPECT_TRUE(opened_type == 3 || opened_type == 7);
    // The new uid is one above the highest in use: 4 + 1.
    EXPECT_EQ(opened_uid, 5);
    EXPECT_EQ(g.pet_type(5), opened_type);
    EXPECT_TRUE(g.pet_eq.empty());  // owned, not out
    EXPECT_FALSE(g.buy_chest(0));   // no money left
    EXPECT_FALSE(g.buy_chest(2));   // no such chest
    EXPECT_FALSE(g.buy_chest(-1));
}

TEST_F(GameRules, NoChestIsBoughtOrOpenedAtThePetCap) {
    g.money = 1000;
    g.chests = {1};
    // Stops one short of MAX_PETS, so the next purchase succeeds and lands exactly on the cap.
    for (size_t i = 0; i + 1 < Game::MAX_PETS; ++i) g.pets.push_back({int(i) + 1, 0});
    ASSERT_TRUE(g.buy_chest(0));  // the last free place is taken
    EXPECT_EQ(g.pets.size(), Game::MAX_PETS);
    const double money = g.money;
    Counter opened;
    opened.watch(g.chest_opened);
    EXPECT_FALSE(g.buy_chest(0));
    // The chest put in stock at the start is still there, which shows that buying opened its own
    // chest and that this refusal costs nothing.
    g.open_chest(0);
    EXPECT_EQ(g.money, money);
    EXPECT_EQ(g.chest_count(0), 1);
    EXPECT_EQ(opened.n, 0);
    EXPECT_EQ(g.pets.size(), Game::MAX_PETS);
}

TEST_F(GameRules, OpeningAChestWithoutPetsKeepsIt) {
    Json d = gametest::small_economy();
    d["chests"][1]["pets"] = Json::array();
    ASSERT_TRUE(g.apply_economy_safe(d));
    g.chests = {0, 1};
    int type = 0;
    g.chest_opened.connect([&](int, int t, int) { type = t; });
    g.open_chest(1);
    // The signal still fires, with -1 for no pet, so a listener must expect that value; the chest
    // stays in stock.
    EXPECT_EQ(type, -1);
    EXPECT_EQ(g.chest_count(1), 1);
    EXPECT_TRUE(g.pets.empty());
}

TEST_F(GameRules, PetSlots) {
    g.pets = {{4, 0}, {5, 1}, {6, 2}};
    struct Case {
        std::vector<int> before;
        int slot, uid;
        std::vector<int> after;
    };
    // Three slots are open, so 3 and -1 are refused, as is the unknown uid 99. A pet placed again
    // moves: 5 leaves slot 0 for slot 2 and -1 marks the gap. Empty slots at the end are cut off,
    // and missing ones before the target are filled with -1.
    std::vector<Case> cases = {
        {{5, 6}, 2, 5, {-1, 6, 5}}, {{4, 6}, 1, -1, {4}}, {{4, 6}, 3, 5, {4, 6}},
        {{4}, 0, 99, {4}},          {{}, 1, 6, {-1, 6}},  {{4, 6}, -1, 5, {4, 6}},
    };
    for (auto& c : cases) {
        g.pet_eq = c.before;
        g.set_pet_slot(c.slot, c.uid);
        EXPECT_EQ(g.pet_eq, c.after) << c.slot << " " << c.uid;
    }
}

TEST_F(GameRules, EquippingPets) {
    g.pets = {{4, 0}, {5, 1}, {6, 2}, {7, 3}};
    g.pet_eq = {-1, 4};
    // The first gap is used before the list grows, so 5 takes slot 0 and 6 is then appended.
    g.equip_pet(5);
    EXPECT_EQ(g.pet_eq, (std::vector<int>{5, 4}));
    g.equip_pet(6);
    EXPECT_EQ(g.pet_eq, (std::vector<int>{5, 4, 6}));
    g.equip_pet(7);  // every slot taken
    EXPECT_EQ(g.pet_eq, (std::vector<int>{5, 4, 6}));
    g.equip_pet(4);   // already out
    g.equip_pet(42);  // not owned
    EXPECT_EQ(g.pet_eq, (std::vector<int>{5, 4, 6}));
    g.equip_pet(6, false);
    EXPECT_EQ(g.pet_eq, (std::vector<int>{5, 4}));
    g.roles = {"vip"};  // an unlock row adds a slot
    EXPECT_EQ(g.pet_slots(), 4);
    // A uid of -1 puts every pet away.
    g.equip_pet(-1);
    EXPECT_TRUE(g.pet_eq.empty());
}

TEST(GamePets, AddPetAndTrim) {
    Game g;
    EXPECT_EQ(g.add_pet(3), 1);
    g.pets = {{-4, 1}, {0, 2}};
    // Uids start at 1 even when the highest one present is 0.
    EXPECT_EQ(g.add_pet(1), 1);
    g.pets = {{2, 1}, {9, 2}};
    EXPECT_EQ(g.add_pet(1), 10);
    // A repeated uid keeps its first place and later copies become -1, as does the negative -7.
    // The empty tail is then cut, which leaves {3, -1, -1, 4}.
    EXPECT_EQ(Game::trim_eq({3, 3, -1, 4, -7, 4, -1}), (std::vector<int>{3, -1, -1, 4}));
    EXPECT_TRUE(Game::trim_eq({-1, -1}).empty());
}

TEST_F(GameRules, UnlockingBiomes) {
    g.money = 6000;
    Counter bio;
    bio.watch(g.biomes_changed);
    // Biome 0 is open from the start, and -1 and 3 lie outside the table; none of them may emit
    // biomes_changed.
    for (int b : {0, -1, 3}) g.unlock_biome(b);
    EXPECT_EQ(bio.n, 0);
    // Bought out of order on purpose: the list must come out sorted. Together the two use up the
    // 6000 exactly.
    g.unlock_biome(2);
    g.unlock_biome(1);
    EXPECT_EQ(g.unlocked_biomes, (std::vector<int>{0, 1, 2}));
    EXPECT_DOUBLE_EQ(g.money, 0.0);
    g.unlock_biome(1);
    EXPECT_EQ(bio.n, 2);
    EXPECT_EQ(g.type_biome(3), 1);
    EXPECT_EQ(g.type_biome(0), 0);
    EXPECT_EQ(g.type_biome(99), 0);
}

TEST_F(GameRules, OfflineRebirth) {
    // One coin below the first price of 5e8.
    g.money = 499999999;
    EXPECT_FALSE(g.rebirth_offline());
    g.money = 524999999;
    g.magnet = 3;
    g.own_max = {{"magnet", 3}, {"bag", 2}, {"hat", 2}, {"shoes", 1}};
    g.hat = 2;
    g.bag_n = 5;
    g.unlocked_biomes = {0, 1};
    // Of these waits only the festival's outlives a rebirth; the piggy and gift 3 become available
    // again.
    g.gift_ready = {{"fest", 1700050000.0}, {"piggy", 1700050000.0}, {"3", 1700050000.0}};
    g.pets = {{1, 2}};
    g.pet_eq = {1};
    g.total = 77;
    // The biomes go back before the outfit and the count change; money and stats follow the new count.
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        order.push_back(std::string(what) + " hat=" + std::to_string(g.hat) +
                        " n=" + std::to_string(g.rebirths));
    };
    g.biomes_changed.connect([&] { note("biomes"); });
    g.wallet_changed.connect([&] { note("wallet"); });
    g.stats_changed.connect([&] { note("stats"); });
    EXPECT_TRUE(g.rebirth_offline());
    // Each entry records hat and count at the moment its signal fired, so moving an emission
    // inside rebirth_offline changes these strings.
    EXPECT_EQ(order, (std::vector<std::string>{"biomes hat=2 n=0", "wallet hat=0 n=1", "stats hat=0 n=1"}));
    EXPECT_DOUBLE_EQ(g.rebirth_tokens, 20.0);
    EXPECT_EQ(g.rebirths, 1);
    EXPECT_EQ(g.magnet, 0);
    EXPECT_EQ(g.bag_tier, 0);
    EXPECT_EQ(g.own_max, (std::map<std::string, int>{{"magnet", 0}, {"bag", 0}, {"hat", 0}, {"shoes", 0}}));
    EXPECT_EQ(g.money, 0.0);
    EXPECT_EQ(g.bag_n, 0);
    EXPECT_EQ(g.unlocked_biomes, (std::vector<int>{0}));
    EXPECT_EQ(g.gift_ready, (std::map<std::string, double>{{"fest", 1700050000.0}}));
    EXPECT_EQ(g.pet_eq, (std::vector<int>{1}));
    EXPECT_DOUBLE_EQ(g.total, 77);
    EXPECT_DOUBLE_EQ(g.rebirth_cost(), 1e9);
}

TEST_F(GameRules, AdminResetSwitchesLevelOnceAfterTheFrame) {
    g.level = "main";
    g.money = 1000;
    g.pets = {{1, 2}};
    std::vector<std::pair<std::string, bool>> switches;
    g.level_switch.connect([&](std::string l, bool c) { switches.push_back({l, c}); });
    std::vector<std::string> order;
    g.stats_changed.connect([&] { order.push_back("stats"); });
    g.profile_reset.connect([&] { order.push_back("reset"); });
    g.admin("reset");
    EXPECT_TRUE(switches.empty());  // deferred to the end of the frame
    EXPECT_EQ(order, (std::vector<std::string>{"stats", "reset"}));
    EXPECT_EQ(g.money, 0.0);
    EXPECT_TRUE(g.pets.empty());
    engine::end_frame();
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0], (std::pair<std::string, bool>{"tutorial", false}));
    // A second frame end must not deliver the same switch again.
    engine::end_frame();
    EXPECT_EQ(switches.size(), 1u);

    // The listener only records switches, so the test sets the level itself. A reset that is
    // already in the tutorial asks for none.
    g.level = "tutorial";
    g.admin("reset");
    engine::end_frame();
    EXPECT_EQ(switches.size(), 1u);
}

TEST_F(GameRules, AdminOperations) {
    Counter fest;
    fest.watch(g.fest_reset);
    g.bag_tier = 0;
    g.bag_n = 5;
    g.bag_v = 5;
    g.admin("fill");
    // Filling adds the 15 missing units at a value of 1 each, so 5 becomes 20 in both fields.
    EXPECT_EQ(g.bag_n, 20);
    EXPECT_DOUBLE_EQ(g.bag_v, 20);
    g.admin("money", 1000);
    // An infinite amount is ignored; once added it could never be spent down again.
    g.admin("money", INFINITY);
    EXPECT_DOUBLE_EQ(g.money, 1000);
    g.gift_ready = {{"fest", 1e10}, {"piggy", 1e10}, {"0", 1e10}};
    g.admin("mini");
    EXPECT_EQ(g.gift_ready, (std::map<std::string, double>{{"0", 1e10}}));
    EXPECT_EQ(fest.n, 1);
    g.admin("nonsense");
    EXPECT_EQ(fest.n, 1);
}

TEST_F(GameRules, TimedRewards) {
    double gift = g.gift_reward();
    EXPECT_GE(gift, 200.0);
    EXPECT_DOUBLE_EQ(g.open_gift_offline(3), gift);
    EXPECT_DOUBLE_EQ(g.open_gift_offline(3), 0.0);
    EXPECT_DOUBLE_EQ(g.gift_wait(3), 86400.0);
    // Each gift has its own wait, so gift 4 opens while gift 3 is cooling down.
    EXPECT_GT(g.open_gift_offline(4), 0.0);
    clk.advance(86400);
    EXPECT_DOUBLE_EQ(g.open_gift_offline(3), gift);

    double fest = g.open_fest_offline();
    EXPECT_GT(fest, 0.0);
    EXPECT_DOUBLE_EQ(g.open_fest_offline(), 0.0);
    // The festival becomes ready at a fixed hour, not a fixed time after it was opened.
    EXPECT_DOUBLE_EQ(g.gift_ready["fest"], g.fest_next_reset(clk.unix_time()));

    EXPECT_GT(g.open_piggy_offline(), 0.0);
    EXPECT_DOUBLE_EQ(g.piggy_wait(), 3600.0);
    EXPECT_GT(g.open_ram_offline(), 0.0);
    EXPECT_GT(g.open_ore_offline(), 0.0);
}

TEST_F(GameRules, BellPaysAShareOfItsReward) {
    g.bag_tier = 2;  // room for the full reward
    g.magnet = 3;
    double full = g.income_reward(g.BELL);
    // The 15% share must exceed the minimum of 100, or the next check would see the minimum and
    // not the share.
    ASSERT_GT(full * 0.15, 100.0);
    EXPECT_DOUBLE_EQ(g.end_bell_offline(0), std::floor(full * 0.15));
    EXPECT_DOUBLE_EQ(g.end_bell_offline(80), 0.0);  // cooling down
    clk.advance(3600);
    EXPECT_DOUBLE_EQ(g.end_bell_offline(80), full);
    clk.advance(3600);
    // With bare hands and pockets the share drops below 100, so the minimum is paid instead.
    g.magnet = -1;
    g.bag_tier = -1;
    EXPECT_DOUBLE_EQ(g.end_bell_offline(0), 100.0);  // never below "min"
}

TEST_F(GameRules, RewardsOffWithoutTheirRule) {
    Json d = gametest::small_economy();
    for (const char* k : {"festival", "piggy", "ram", "ore", "bell"}) d.erase(k);
    ASSERT_TRUE(g.apply_economy_safe(d));
    EXPECT_EQ(g.open_fest_offline() + g.open_piggy_offline() + g.open_ram_offline() + g.open_ore_offline() +
                  g.end_bell_offline(40),
              0.0);
    // A reward without a rule must not start a cooldown either.
    EXPECT_TRUE(g.gift_ready.empty());
}

TEST_F(GameRules, TutorialEndsOnTheExactCoin) {
    std::vector<std::string> levels;
    g.level_switch.connect([&](std::string l, bool c) {
        EXPECT_TRUE(c);
        levels.push_back(l);
    });
    g.add_to_bag(1, 1);  // nothing owned yet: the count has not started
    g.money = 100;
    ASSERT_TRUE(g.buy("magnet", 0));
    EXPECT_LT(g.tut_start, 0.0);
    ASSERT_TRUE(g.buy("bag", 0));
    // The count starts once both magnet and bag are owned, and tut_start keeps the total at that
    // moment, here the one earlier coin.
    EXPECT_DOUBLE_EQ(g.tut_start, 1.0);
    // The total now reads 20, but only 19 coins came after the start, so the tutorial goes on; the
    // next coin makes 20.
    for (int i = 0; i < 19; ++i) g.add_to_bag(1, 1);
    engine::end_frame();
    EXPECT_TRUE(levels.empty());
    g.add_to_bag(1, 1);
    EXPECT_TRUE(levels.empty());  // deferred
    engine::end_frame();
    EXPECT_EQ(levels, (std::vector<std::string>{"main"}));
    EXPECT_DOUBLE_EQ(g.tut_start, -1.0);
}

TEST_F(GameRules, SellingPaysTheBackpack) {
    Json sold;
    g.hooks().sold = [&](int units, double value) { sold = {units, value}; };
    g.deposit();
    // Still null, so selling an empty backpack never reached the hook.
    EXPECT_TRUE(sold.is_null());
    g.add_to_bag(12.5, 12);
    g.hat = 2;
    g.deposit();
    // The hook receives the raw units and value. The hat's 1.5 applies only to the money: 12.5 x
    // 1.5 = 18.75, paid as 18.
    EXPECT_EQ(sold, Json({12, 12.5}));
    EXPECT_DOUBLE_EQ(g.money, std::floor(12.5 * 1.5));
    EXPECT_EQ(g.bag_n, 0);
    EXPECT_DOUBLE_EQ(g.bag_v, 0.0);
    // The total counts units picked up, not their value or the money paid.
    EXPECT_DOUBLE_EQ(g.total, 12.0);
}

TEST(GameInstances, TwoGamesKeepTheirOwnState) {
    Game a, b;
    ASSERT_TRUE(a.apply_economy_safe(gametest::small_economy()));
    Json other = gametest::small_economy();
    other["magnets"][0]["range"] = 9.0;
    ASSERT_TRUE(b.apply_economy_safe(other));
    // These games run outside the GameEnv fixture, so nothing they do may write files.
    a.set_file_writes(false);
    b.set_file_writes(false);
    a.magnet = b.magnet = 0;
    a.money = 5;
    // Each game reads its own magnet table, so loading the second economy must leave the first
    // game's range at 3.
    EXPECT_DOUBLE_EQ(a.magnet_radius(), 3.0);
    EXPECT_DOUBLE_EQ(b.magnet_radius(), 9.0);
    EXPECT_DOUBLE_EQ(b.money, 0.0);
}

}  // namespace
