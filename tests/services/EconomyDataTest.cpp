/*
 * Checks how economy data becomes typed tables, first on a small sample and then on the data file
 * packaged with the game. The EconomyData tests mostly take a fresh copy of small_economy(),
 * change something in it and look at what EconomyData::parse gives back: a value with defaults
 * filled in and numbers clamped, or nothing plus an error text. The EconomyDataPackaged tests read
 * the real file through packaged() and parse it with the required-key test on, then hold its
 * contents to what the game expects of models, directions, positions and prices. The tests share
 * no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "GameTestSupport.h"
#include "engine/core/Files.h"
#include "services/EconomyData.h"

using engine::Json;
using gametest::small_economy;

namespace {

// Uses EXPECT rather than ASSERT because an ASSERT does a bare return, which does not compile in a
// function with a result. A missing or broken file therefore yields a null Json, and the caller's
// own check on parse has to stop the test.
Json packaged() {
    auto text = engine::read_file(engine::data_path("data/economy.json"));
    EXPECT_TRUE(text.has_value());
    auto j = engine::json_parse(text ? *text : "");
    EXPECT_TRUE(j.has_value());
    return j ? *j : Json();
}

}  // namespace

// The second argument of parse turns the required-key test on, and err receives the reason for a
// refusal, which is printed if the ASSERT fails. Besides plain values this covers fields that
// parse fills in itself, such as the model of a magnet row.
TEST(EconomyData, SmallEconomyParsesIntoTypedRows) {
    std::string err;
    auto e = EconomyData::parse(small_economy(), true, &err);
    ASSERT_TRUE(e) << err;
    EXPECT_EQ(e->MAGNETS.size(), 4u);
    EXPECT_EQ(e->MAGNETS[1].mult, 2);
    EXPECT_EQ(e->MAGNETS[0].model, "horseshoe");  // default model
    EXPECT_FLOAT_EQ(e->MAGNETS[0].body.rgb.r, 1.0f);
    EXPECT_EQ(e->BACKPACKS[0].color, "b86e3a");
    EXPECT_EQ(e->BACKPACKS[0].model, "satchel");
    EXPECT_EQ(e->NO_BAG.cap, 10);
    EXPECT_DOUBLE_EQ(e->COIN_TYPES[1].value, 2.9);
    EXPECT_EQ(e->BIOMES[1].coins, (std::vector<int>{2, 3}));
    EXPECT_EQ(e->CHESTS[0].pets.size(), 2u);
    EXPECT_EQ(e->EMOTES[0].color, "3a8fd8");
    EXPECT_DOUBLE_EQ(e->EMOTES[0].dur, 1.5);
    ASSERT_NE(e->level_of("tutorial"), nullptr);
    EXPECT_EQ(e->level_of("tutorial")->points[1].type, 1);
    EXPECT_EQ(e->data_proto, 3);
    EXPECT_TRUE(e->has_gift);
    EXPECT_EQ(e->PIGGY.stomps, 10);
    EXPECT_DOUBLE_EQ(e->PIGGY.cooldown_sec, 3600.0);
    EXPECT_EQ(e->ORE.hits, 3);
}

TEST(EconomyData, OptionalKeysTakeTheirDefaults) {
    // Chests and pets go together: a chest names its pets by their place in the pet table, and a
    // chest pet outside that table refuses the data.
    Json d = small_economy();
    for (const char* k :
         {"proto", "sell_value", "tutorial_coins", "chests", "pets", "emotes", "pet_slots",
          "pet_slot_unlocks", "levels", "gift", "festival", "piggy", "ram", "ore", "bell", "rebirth"})
        d.erase(k);
    auto e = EconomyData::parse(d, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data_proto, 0);
    EXPECT_DOUBLE_EQ(e->SELL_VALUE, 1.0);
    EXPECT_EQ(e->TUTORIAL_COINS, 20);
    EXPECT_EQ(e->PET_SLOTS, 2);
    EXPECT_TRUE(e->CHESTS.empty() && e->PETS.empty() && e->EMOTES.empty() && e->LEVELS.empty());
    // The flag tells "no gift rule was sent" apart from a real one, because GIFT itself still
    // holds usable defaults (200 and 86400 below). REBIRTH works alike: it reports empty, yet its
    // cost_step reads 500000000.
    EXPECT_FALSE(e->has_gift);
    EXPECT_TRUE(e->FEST.empty() && e->PIGGY.empty() && e->RAM.empty() && e->ORE.empty() && e->BELL.empty());
    EXPECT_TRUE(e->REBIRTH.empty());
    EXPECT_DOUBLE_EQ(e->REBIRTH.cost_step, 500000000.0);
    EXPECT_DOUBLE_EQ(e->GIFT.min, 200.0);
    EXPECT_DOUBLE_EQ(e->GIFT.respawn_sec, 86400.0);
}

// Every one of these refuses the whole copy.
TEST(EconomyData, RefusesMalformedData) {
    struct Case {
        const char* what;
        // Edits the copy in place. Taking the whole document by reference also lets the last case
        // replace the root itself with a list.
        std::function<void(Json&)> edit;
    };
    std::vector<Case> cases = {
        {"missing required key", [](Json& d) { d.erase("no_bag"); }},
        {"missing cost", [](Json& d) { d["magnets"][2].erase("cost"); }},
        {"cost as text", [](Json& d) { d["backpacks"][0]["cost"] = "10"; }},
        {"bad colour", [](Json& d) { d["magnets"][0]["tip"] = "zzzzzz"; }},
        {"short colour", [](Json& d) { d["rarities"][0]["color"] = "fff"; }},
        {"bad optional colour", [](Json& d) { d["backpacks"][1]["color"] = 12; }},
        {"coins list shorter than 2", [](Json& d) { d["biomes"][1]["coins"] = {2}; }},
        {"coin type outside table",
         [](Json& d) {
             // A braced list of plain numbers becomes a JSON array. This one has the right length,
             // so only the 9, which is past the end of the coin table, can cause the refusal.
             d["biomes"][1]["coins"] = {2, 9};
         }},
        {"row not a map", [](Json& d) { d["hats"][1] = 5; }},
        {"table not a list", [](Json& d) { d["shoes"] = Json::object(); }},
        {"bool as number", [](Json& d) { d["magnets"][0]["rate"] = true; }},
        {"chest pet outside pet table",
         [](Json& d) {
             // A [pet type, weight-like number] pair of the right shape; only the 99 is wrong, as
             // no pet row has that index.
             d["chests"][0]["pets"][0] = {99, 1.0};
         }},
        {"chest pet not a pair", [](Json& d) { d["chests"][0]["pets"][0] = 3; }},
        {"shop without radius", [](Json& d) { d["shops"]["magnet"].erase("r"); }},
        {"gift without respawn", [](Json& d) { d["gift"].erase("respawn_sec"); }},
        {"piggy without stomps", [](Json& d) { d["piggy"].erase("stomps"); }},
        {"tutorial without spawn", [](Json& d) { d["levels"]["tutorial"].erase("spawn"); }},
        {"bad level point", [](Json& d) { d["levels"]["tutorial"]["points"][0] = {1.0}; }},
        {"biome gate text", [](Json& d) { d["biomes"][1]["gate"] = "north"; }},
        {"not an object", [](Json& d) { d = Json::array(); }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one edit cannot cause the refusal expected of the
        // next.
        Json d = small_economy();
        c.edit(d);
        std::string err;
        EXPECT_FALSE(EconomyData::parse(d, true, &err)) << c.what;
        // A refusal must also give a reason; the case name is printed because the loop runs on
        // after a failed EXPECT.
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

// The same data without "no_bag" passes or fails on the flag alone. A caller that passes false
// must therefore be ready for tables left at their defaults.
TEST(EconomyData, PackagedFileSkipsOnlyTheRequiredKeyTest) {
    Json d = small_economy();
    d.erase("no_bag");
    EXPECT_TRUE(EconomyData::parse(d, false));
    EXPECT_FALSE(EconomyData::parse(d, true));
}

// A number of the right type but outside its range is pulled to the nearest limit and the copy is
// still accepted, unlike a wrong type, which refuses everything.
TEST(EconomyData, OutOfRangeNumbersAreClamped) {
    Json d = small_economy();
    // Far beyond what an int can hold, so the limit has to be applied before the conversion;
    // converting first would be undefined behaviour. The result is the upper limit, 1000000000.
    d["magnets"][0]["mult"] = 1e300;
    d["backpacks"][0]["cap"] = -5;
    d["backpacks"][1]["cost"] = -100;
    d["pet_slots"] = 1e12;
    // Zero is raised to at least 1, so code that reads token_per never sees 0 from parsed data.
    d["rebirth"]["token_per"] = 0;
    auto e = EconomyData::parse(d, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->MAGNETS[0].mult, 1000000000);
    EXPECT_EQ(e->BACKPACKS[0].cap, 0);
    EXPECT_DOUBLE_EQ(e->BACKPACKS[1].cost, 0.0);
    EXPECT_EQ(e->PET_SLOTS, 64);
    EXPECT_GE(e->REBIRTH.token_per, 1.0);
}

// A colour is exactly six hex digits with an optional leading "#". The stored hex is lower case
// without the "#", so "#B86E3A" and "b86e3a" compare equal after parsing.
TEST(EconomyData, ParsesColours) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (auto c : std::vector<Case>{{"b86e3a", true},
                                    {"#B86E3A", true},
                                    {"b86e3", false},
                                    {"", false},
                                    {"b86e3aa", false},
                                    {"gg0000", false}}) {
        auto col = EconomyData::parse_color(c.text);
        EXPECT_EQ(col.has_value(), c.ok) << c.text;
        if (col) {
            EXPECT_EQ(col->hex, "b86e3a");
        }
    }
    auto c = EconomyData::parse_color("ff8000");
    // Channels are scaled by 255, not 256: the middle pair 80 is 128, giving 128/255, about 0.502.
    EXPECT_FLOAT_EQ(c->rgb.g, 128.0f / 255.0f);
}

// An empty map is accepted and counts as no rule, whereas a gift map that has other keys but lacks
// respawn_sec refuses the copy.
TEST(EconomyData, AnEmptyGiftMapKeepsTheRuleInForce) {
    Json d = small_economy();
    d["gift"] = Json::object();
    auto e = EconomyData::parse(d, true);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->has_gift);
}

// ------------------------------------------------------------------------------------ the packaged file

TEST(EconomyDataPackaged, PassesTheServerCopyChecks) {
    std::string err;
    auto e = EconomyData::parse(packaged(), true, &err);
    ASSERT_TRUE(e) << err;
    EXPECT_GE(e->data_proto, 1);
}

// The names here must be kept in step with the data: a new or renamed model in the file fails this
// test until it is added to the lists.
TEST(EconomyDataPackaged, UsesEveryModelNameOfTheBuilders) {
    auto e = EconomyData::parse(packaged(), true);
    ASSERT_TRUE(e);
    // Magnets and bags are compared row by row, so their order matters as well as their names.
    // Hats, shoes and pet kinds are compared as sets, so their rows may move or repeat a model.
    std::vector<std::string> magnets = {
        "horseshoe", "fork",    "ring",  "claw",  "coil",  "star",   "orb",    "bar",   "dual",       "bolt",
        "sunring",   "trident", "wings", "crown", "comet", "kraken", "galaxy", "prism", "singularity"};
    std::vector<std::string> bags = {"satchel", "sack",  "rucksack", "case", "chest", "jet",
                                     "crystal", "wings", "vault",    "core", "rift",  "galaxy"};
    std::set<std::string> hats = {"beanie", "cap",    "hardhat", "cowboy", "tophat",
                                  "viking", "pirate", "wizard",  "crown",  "halo"};
    std::set<std::string> shoes = {"flipflop", "sneaker", "boot",      "runner", "hiker",
                                   "skate",    "rocket",  "lightning", "cloud",  "winged"};
    // Equal sizes must be certain before the loop, which indexes both lists with the same i.
    ASSERT_EQ(e->MAGNETS.size(), magnets.size());
    for (size_t i = 0; i < magnets.size(); ++i) EXPECT_EQ(e->MAGNETS[i].model, magnets[i]);
    ASSERT_EQ(e->BACKPACKS.size(), bags.size());
    for (size_t i = 0; i < bags.size(); ++i) EXPECT_EQ(e->BACKPACKS[i].model, bags[i]);
    std::set<std::string> hat_models, shoe_models, kinds;
    // Row 0 is left out of the set because its model is empty, as checked at the end; the shoes
    // work the same way.
    for (size_t i = 1; i < e->HATS.size(); ++i) hat_models.insert(e->HATS[i].model);
    for (size_t i = 1; i < e->SHOES.size(); ++i) shoe_models.insert(e->SHOES[i].model);
    for (auto& p : e->PETS) kinds.insert(p.kind);
    EXPECT_EQ(hat_models, hats);
    EXPECT_EQ(shoe_models, shoes);
    EXPECT_EQ(kinds, (std::set<std::string>{"quad", "bird", "frog", "whale", "blob"}));
    EXPECT_GE(e->HATS.size(), 6u);
    EXPECT_GE(e->SHOES.size(), 7u);
    EXPECT_GE(e->CHESTS.size(), 5u);
    EXPECT_TRUE(e->HATS[0].model.empty());
    EXPECT_TRUE(e->SHOES[0].model.empty());
}

TEST(EconomyDataPackaged, HasTheWorldsBiomesShopsLevelsAndRules) {
    auto e = EconomyData::parse(packaged(), true);
    ASSERT_TRUE(e);
    std::vector<std::string> ids;
    std::set<int> dirs;
    for (auto& b : e->BIOMES) ids.push_back(b.id);
    // Starts at 1 since the first biome takes no part in the ring of directions. Rounding comes
    // before the remainder, so 359.9 becomes 360 and then 0.
    for (size_t i = 1; i < e->BIOMES.size(); ++i) dirs.insert(int(std::lround(e->BIOMES[i].dir)) % 360);
    EXPECT_EQ(ids, (std::vector<std::string>{"meadow", "penny", "cube", "rig", "bull", "moon"}));
    EXPECT_EQ(dirs, (std::set<int>{0, 180, 225, 270, 315}));
    // Gives whole degrees, or -1 for an unknown id, which matches none of the directions expected
    // below. The neighbour test further down also wraps: from bull at 315 to moon at 0 the
    // difference is -315, and adding 360 gives the wanted 45.
    auto dir_of = [&](const char* id) {
        for (auto& b : e->BIOMES)
            if (b.id == id) return int(std::lround(b.dir)) % 360;
        return -1;
    };
    EXPECT_EQ(dir_of("bull"), 315);
    EXPECT_EQ(dir_of("moon"), 0);
    EXPECT_EQ(std::abs(dir_of("cube") - dir_of("rig")), 45);  // the datacenter borders the block biome
    // The ridge builder puts a border halfway between consecutive rows: they must be neighbouring sectors.
    for (size_t i = 2; i < e->BIOMES.size(); ++i)
        EXPECT_EQ((int(std::lround(e->BIOMES[i].dir - e->BIOMES[i - 1].dir)) % 360 + 360) % 360, 45) << i;
    for (auto& b : e->BIOMES) EXPECT_DOUBLE_EQ(b.gate, 0.0) << b.id;

    std::set<std::string> kinds;
    for (auto& [k, s] : e->SHOPS) kinds.insert(k);
    EXPECT_EQ(kinds, (std::set<std::string>{"magnet", "bag", "hat", "pet", "shoes"}));
    std::set<std::string> emotes;
    for (auto& em : e->EMOTES) emotes.insert(em.id);
    EXPECT_EQ(emotes, (std::set<std::string>{"wave", "cheer", "yes", "no", "angry", "follow"}));

    const LevelDef* tut = e->level_of("tutorial");
    ASSERT_NE(tut, nullptr);
    ASSERT_TRUE(tut->spawn && tut->sell);
    EXPECT_GE(tut->points.size(), 25u);
    EXPECT_EQ(tut->shops.size(), 2u);
    ASSERT_NE(e->level_of("main"), nullptr);
    for (const RewardConfig* r : {&e->FEST, &e->PIGGY, &e->RAM, &e->ORE, &e->BELL}) EXPECT_FALSE(r->empty());
    EXPECT_TRUE(e->FEST.x && e->FEST.z && e->FEST.r);
    EXPECT_TRUE(e->REBIRTH.x && e->REBIRTH.z && e->REBIRTH.r);
}

// The tutorial island is three circles; its coins must lie on walkable ground, clear of the stalls.
TEST(EconomyDataPackaged, TutorialCoinsLieOnTheIsland) {
    auto e = EconomyData::parse(packaged(), true);
    ASSERT_TRUE(e);
    const LevelDef* tut = e->level_of("tutorial");
    ASSERT_NE(tut, nullptr);
    struct C {
        double x, z, r;
    };
    // Each entry is centre x, centre z and radius. A point counts as walkable if it lies in at
    // least one circle, more than 0.85 inside the rim: for the first circle within 11.15 of (0,
    // 1), so (0, 12) passes at distance 11 and (0, -10.5) fails at 11.5.
    std::vector<C> island = {{0, 1, 12}, {-6, 7, 7}, {6, 7, 7}};
    auto walkable = [&](double x, double z) {
        for (auto& c : island)
            if (std::hypot(x - c.x, z - c.z) < c.r - 0.85) return true;
        return false;
    };
    for (auto& p : tut->points) {
        EXPECT_TRUE(walkable(p.x, p.z)) << p.x << "," << p.z;
        for (auto& [k, s] : tut->shops) EXPECT_GT(std::hypot(p.x - s.x, p.z - s.z), s.r) << k;
        EXPECT_GT(std::hypot(p.x - tut->sell->x, p.z - tut->sell->z), tut->sell->r);
        // The spawn is a flat two-part position, so its y holds what the other points call z.
        EXPECT_GT(std::hypot(p.x - tut->spawn->x, p.z - tut->spawn->y), 2.0);
    }
    // Tests the spot 2.4 units towards lower z from the stall's centre, not the centre itself.
    for (auto& [k, s] : tut->shops) EXPECT_TRUE(walkable(s.x, s.z - 2.4)) << "stall " << k;
}

// Prices grow from tier to tier, capacities and multipliers never shrink.
TEST(EconomyDataPackaged, ProgressionGrows) {
    auto e = EconomyData::parse(packaged(), true);
    ASSERT_TRUE(e);
    for (size_t i = 1; i < e->MAGNETS.size(); ++i) {
        // Each price must be more than one and a half times the one before: after 100 the next has
        // to be above 150. The multiplier may stay level between tiers, but the rate must rise.
        EXPECT_GT(e->MAGNETS[i].cost, e->MAGNETS[i - 1].cost * 1.5) << i;
        EXPECT_GE(e->MAGNETS[i].mult, e->MAGNETS[i - 1].mult) << i;
        EXPECT_GT(e->MAGNETS[i].rate, e->MAGNETS[i - 1].rate) << i;
    }
    for (size_t i = 1; i < e->BACKPACKS.size(); ++i) {
        EXPECT_GT(e->BACKPACKS[i].cost, e->BACKPACKS[i - 1].cost * 1.5) << i;
        EXPECT_GT(e->BACKPACKS[i].cap, e->BACKPACKS[i - 1].cap) << i;
    }
    // Begins with rows 1 and 2, so the cost of row 0 is not compared with anything.
    for (size_t i = 2; i < e->BIOMES.size(); ++i) EXPECT_GT(e->BIOMES[i].cost, e->BIOMES[i - 1].cost);
    // The first magnet and backpack can be bought with what bare hands and pockets hold.
    EXPECT_LE(e->MAGNETS[0].cost, e->NO_BAG.cap * e->SELL_VALUE);
    EXPECT_LE(e->BACKPACKS[0].cost, e->NO_BAG.cap * e->SELL_VALUE);
}

// Ties two data files together: the coin points may name a coin type by number, and that number
// has to exist in the economy's coin table. Shortening that table can break this file.
TEST(EconomyDataPackaged, CoinPointsFileIsValid) {
    auto text = engine::read_file(engine::data_path("data/coin_points.json"));
    ASSERT_TRUE(text);
    auto j = engine::json_parse(*text);
    ASSERT_TRUE(j && j->is_object());
    EXPECT_NE(engine::jget(*j, "ver"), nullptr);
    const Json* pts = engine::jarr(*j, "points");
    const Json* gifts = engine::jarr(*j, "gifts");
    ASSERT_TRUE(pts && gifts);
    EXPECT_GT(pts->size(), 100u);
    auto e = EconomyData::parse(packaged(), true);
    ASSERT_TRUE(e);
    for (auto& p : *pts) {
        // A point has two coordinates and may carry a coin type as a third entry. The shape is
        // asserted first because p[2] is read next.
        ASSERT_TRUE(p.is_array() && p.size() >= 2 && p.size() <= 3);
        if (p.size() == 3) {
            EXPECT_LT(p[2].get<int>(), int(e->COIN_TYPES.size()));  // every biome's coins, types in the table
        }
    }
    for (auto& g : *gifts) EXPECT_EQ(g.size(), 3u);
}
