// Shared pieces of the Game and EconomyData tests: a small economy, a recording network link, a
// private user folder and a manual clock.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Loop.h"
#include "services/Game.h"
#include "services/NetLink.h"

namespace gametest {

using engine::Json;

// 4 coin types, 4 magnets, 3 backpacks, 3 hats, 2 shoes, 8 shirts, 5 pants, 3 biomes, 8 pets, 2 chests.
inline Json small_economy() {
    // The coins value cycles 0, 1, 2 with i % 3, so pets 0, 3 and 6 get 0, pets 1, 4 and 7 get 1,
    // and pets 2 and 5 get 2.
    Json pets = Json::array();
    for (int i = 0; i < 8; ++i)
        pets.push_back({{"name", "pet" + std::to_string(i)},
                        {"coins", i % 3},
                        {"speed", 0.05},
                        {"sell", 1.0},
                        {"rarity", 0},
                        {"c1", "ffffff"}});
    // Pets 5 and 6 share the highest sell value, 1.5 against 1.0 for the rest, so a choice by sell
    // alone meets a tie. The rows must already exist here, hence after the loop.
    pets[5]["sell"] = 1.5;
    pets[6]["sell"] = 1.5;
    Json shirts = Json::array(), pants = Json::array();
    // Only the name differs from row to row; the color is the same in shirts and pants.
    for (int i = 0; i < 8; ++i) shirts.push_back({{"name", "s" + std::to_string(i)}, {"color", "112233"}});
    for (int i = 0; i < 5; ++i) pants.push_back({{"name", "p" + std::to_string(i)}, {"color", "112233"}});
    // Takes the four numbers that differ between magnets and fills in the same name, size and
    // colors for each, so tests can tell magnets apart only by position or by these numbers.
    auto magnet = [](double cost, double range, double rate, int mult) {
        return Json{{"name", "m"}, {"cost", cost},     {"range", range},  {"rate", rate},     {"mult", mult},
                    {"size", 1.0}, {"body", "ff0000"}, {"tip", "00ff00"}, {"laser", "0000ff"}};
    };
    // Rows are referred to by position, so inserting one in the middle shifts what tests and other
    // tables point at: chest c0 names pets 3 and 7, which must stay below the 8 pets built above.
    // Lists of rows are spelled Json::array because a brace list of string-keyed pairs becomes an
    // object, while number-led pairs such as {3, 1.0} stay arrays. Some rows leave out optional
    // keys on purpose of variety: hat 0 and shoe 0 have no model, chest c1 has no color and only
    // 0.0 beside its pets, and only the tutorial level has its own coin_respawn_sec.
    return Json{
        {"proto", 3},
        {"coin_respawn_sec", 20.0},
        {"run_speed", 7.0},
        {"sell_value", 1.0},
        {"tutorial_coins", 20},
        {"pet_slots", 3},
        {"pet_slot_unlocks", Json::array({{{"role", "vip"}}})},
        {"deposit", {{"x", 0.0}, {"z", 5.0}, {"r", 2.3}}},
        {"shops", {{"magnet", {{"x", -5.0}, {"z", 20.0}, {"r", 2.0}, {"title", "MAGNETS"}}}}},
        {"coin_types", Json::array({{{"name", "a"}, {"value", 1}, {"face", "ffcc00"}, {"rim", "aa8800"}},
                                    {{"name", "b"}, {"value", 2.9}, {"face", "ffcc00"}, {"rim", "aa8800"}},
                                    {{"name", "c"}, {"value", 5}, {"face", "ffcc00"}, {"rim", "aa8800"}},
                                    {{"name", "d"}, {"value", 10}, {"face", "ffcc00"}, {"rim", "aa8800"}}})},
        {"rarities",
         Json::array({{{"name", "Common"}, {"color", "aaaaaa"}}, {{"name", "Rare"}, {"color", "3a8fd8"}}})},
        {"no_magnet",
         {{"name", "Hands"}, {"range", 2.0}, {"rate", 1.0}, {"mult", 1}, {"size", 1.0}, {"laser", "ffffff"}}},
        {"magnets", Json::array({magnet(10, 3, 2, 1), magnet(100, 4, 2.5, 2), magnet(1000, 5, 3, 4),
                                 magnet(10000, 6, 4, 8)})},
        {"no_bag", {{"name", "Pockets"}, {"cap", 10}}},
        {"backpacks", Json::array({{{"name", "b0"}, {"cost", 10}, {"cap", 20}},
                                   {{"name", "b1"}, {"cost", 100}, {"cap", 50}},
                                   {{"name", "b2"}, {"cost", 1000}, {"cap", 200}}})},
        {"hats", Json::array({{{"name", "none"}, {"cost", 0}, {"sell_bonus", 0.0}},
                              {{"name", "h1"}, {"cost", 50}, {"sell_bonus", 0.1}, {"model", "cap"}},
                              {{"name", "h2"}, {"cost", 500}, {"sell_bonus", 0.5}, {"model", "crown"}}})},
        {"shoes", Json::array({{{"name", "plain"}, {"cost", 0}, {"speed", 1.0}},
                               {{"name", "fast"}, {"cost", 20}, {"speed", 1.5}, {"model", "boot"}}})},
        {"shirts", shirts},
        {"pants", pants},
        {"biomes",
         Json::array({{{"id", "meadow"}, {"name", "Home"}, {"cost", 0}, {"coins", {0, 1}}},
                      {{"id", "penny"}, {"name", "Two"}, {"cost", 1000}, {"coins", {2, 3}}, {"dir", 180}},
                      {{"id", "cube"}, {"name", "Three"}, {"cost", 5000}, {"coins", {2, 3}}, {"dir", 270}}})},
        {"pets", pets},
        {"chests",
         Json::array({{{"name", "c0"}, {"cost", 100}, {"color", "a0642c"}, {"pets", {{3, 1.0}, {7, 3.0}}}},
                      {{"name", "c1"}, {"cost", 50}, {"pets", {{1, 0.0}, {2, 0.0}}}}})},
        {"emotes", Json::array({{{"id", "wave"}, {"name", "Hi"}}})},
        {"levels",
         {{"tutorial",
           {{"spawn", {0.0, 10.0}}, {"coin_respawn_sec", 6.0}, {"points", {{1.0, 2.0}, {3.0, 4.0, 1}}}}},
          {"main", {{"spawn", {0.0, 1.5}}}}}},
        {"gift", {{"min", 200}, {"income_sec", 60}, {"bag_trips", 2}, {"respawn_sec", 86400}}},
        {"festival",
         {{"income_sec", 600}, {"bag_trips", 5}, {"min", 100}, {"x", 1.0}, {"z", 2.0}, {"r", 3.0}}},
        {"piggy", {{"stomps", 10}, {"min", 50}}},
        {"ram", {{"stomps", 7}, {"min", 50}}},
        {"ore", {{"hits", 3}, {"min", 50}}},
        {"bell", {{"target", 40}, {"min", 100}, {"income_sec", 300}, {"bag_trips", 100}}},
        {"rebirth",
         {{"mult_step", 1.0},
          {"cost_step", 500000000},
          {"token_per", 25000000},
          {"x", 5},
          {"z", 5},
          {"r", 2}}},
    };
}

// Records every message; the two flags say whether online mode is on and the connection is up.
struct FakeNet : NetLink {
    // Independent of up, so a test can have online mode on while the connection is down. send()
    // looks at up alone.
    bool on = true;
    bool up = true;
    // Holds messages in sending order and is not emptied between steps; a test that wants only the
    // newest ones must clear it or remember the size.
    std::vector<Json> sent;
    bool enabled() const override { return on; }
    bool is_online() const override { return up; }
    void send(const Json& msg) override {
        // A message sent while up is false is lost, not queued, so setting up to true later does
        // not make it appear in sent.
        if (up) sent.push_back(msg);
    }
};

// A private user folder, a manual clock at a known Unix time, and an empty frame loop.
class GameEnv : public ::testing::Test {
protected:
    // Runs before each test body. The folder comes first because the environment variable and both
    // file paths are built from it.
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/quillory-game-XXXXXX";
        dir = mkdtemp(tmpl);
        // With the trailing slash kept in dir, paths are made by plain appending, as in dir +
        // "econ.json".
        dir += "/";
        engine::set_env("QUILLORY_USER_DIR", dir);
        // Values exported in the shell that runs the tests would otherwise carry over into them.
        for (const char* s :
             {"QUILLORY_DEV_FRESH", "QUILLORY_LEVEL", "QUILLORY_DEV_LOOK", "QUILLORY_DEV_CHESTS",
              "QUILLORY_DEV_PETS", "QUILLORY_DEV_PETEQ", "QUILLORY_WINDOW", "QUILLORY_DEV_BIOME"})
            engine::set_env(s, std::nullopt);
        // The engine is handed the address of a member of this fixture, so TearDown must take it
        // back before the fixture is destroyed.
        engine::set_clock(&clk);
        engine::reset_loop();
        econ_file = dir + "econ.json";
        points_file = dir + "points.json";
        write_economy(small_economy());
        // Valid but empty, so a load finds the file while the test starts without any points or
        // gifts.
        engine::write_atomic(points_file, R"({"ver": 7, "points": [], "gifts": []})");
    }
    // Gtest calls this even when the test body stopped at a failed ASSERT. Objects local to the
    // body are already destroyed by now, but members of a derived fixture are still alive and must
    // cope with the loop and clock being reset.
    void TearDown() override {
        engine::reset_loop();
        engine::set_clock(nullptr);
        engine::set_env("QUILLORY_USER_DIR", std::nullopt);
        // The quotes keep the path a single shell word. The result of the command is dropped, so a
        // folder that cannot be removed does not fail the test.
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    // Call it again with a changed small_economy() before load() to run a test on other numbers;
    // SetUp has already written the unchanged one.
    void write_economy(const Json& e) { engine::write_atomic(econ_file, engine::json_dump(e)); }
    // A Game on the small economy; offline unless a net is given.
    void load(Game& g, NetLink* net = nullptr) {
        // Set before loading, so the link is in place while the economy is read. Without an
        // argument this passes null, which also replaces a link set earlier.
        g.set_net(net);
        // A failed ASSERT_TRUE returns from load() only, and the test body goes on; a body that
        // cannot continue must check HasFatalFailure(). The macro also requires this method to
        // return void.
        ASSERT_TRUE(g.load_economy_from(econ_file, points_file, dir + Game::ECON_CACHE_PATH));
    }
    // The name is relative to the user folder and takes no leading slash.
    std::string path(const char* name) const { return dir + name; }

    engine::ManualClock clk{0.0, 1700000000.0};
    // Filled by SetUp, so they are still empty in the constructor of a derived fixture.
    std::string dir, econ_file, points_file;
};

// Counts emissions of a signal.
struct Counter {
    int n = 0;
    // The signal type is a template parameter and the lambda takes any arguments, so one Counter
    // can watch signals of different signatures; n is then their sum.
    template <class S>
    void watch(S& sig) {
        // The connection keeps the address of this Counter, so it must not be moved and must live
        // as long as the signal can fire. A copy would keep its own n, which no longer changes.
        sig.connect([this](auto&&...) { ++n; });
    }
};

}  // namespace gametest
