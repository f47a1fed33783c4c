// Shared pieces of the figure tests: offline services on a headless loop with a private user folder and
// a manual clock, a small economy applied the way a server copy is, and a scene tree to add figures to.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "actors/Player.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Json.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "services/Services.h"
#include "tests/services/GameTestSupport.h"

namespace playertest {

using engine::Json;

// The services' small economy with rarities on some rows, a few more hats, and the six emote poses.
inline Json economy() {
    Json e = gametest::small_economy();
    // Rarities are set on chosen rows only, so the tests have rows with and without the field.
    e["magnets"][1]["rarity"] = 1;
    e["magnets"][2]["rarity"] = 2;
    e["magnets"][3]["rarity"] = 5;
    e["magnets"][3]["size"] = 1.4;
    e["backpacks"][2]["rarity"] = 3;
    e["backpacks"][2]["color"] = "3366cc";
    // Rows are only appended here and below, so the indices of the existing hats, shoes and
    // rarities stay as they were.
    for (int i = 3; i < 6; ++i) e["hats"].push_back({{"name", "h"}, {"cost", 1}, {"model", "tophat"}});
    for (int i = 2; i < 5; ++i) e["shoes"].push_back({{"name", "s"}, {"cost", 1}, {"model", "sneaker"}});
    e["rarities"].push_back({{"name", "Epic"}, {"color", "aa00ff"}});
    e["rarities"].push_back({{"name", "Legend"}, {"color", "ffaa00"}});
    e["rarities"].push_back({{"name", "Myth"}, {"color", "ff0044"}});
    // Assigned as a whole, replacing any earlier list. The rows differ on purpose in their
    // optional fields: "yes" has an empty say, the last three have none, and only "cheer" has a
    // dur.
    e["emotes"] = Json::array({{{"id", "wave"}, {"name", "Hi"}, {"say", "Hi!"}},
                               {{"id", "cheer"}, {"name", "Yay"}, {"say", "Yay!"}, {"dur", 2.0}},
                               {{"id", "yes"}, {"name", "Yes"}, {"say", ""}},
                               {{"id", "no"}, {"name", "No"}},
                               {{"id", "angry"}, {"name", "Grr"}},
                               {{"id", "follow"}, {"name", "Come"}}});
    return e;
}

// SetUp builds from the outside in: environment, clock, loop, then services. TearDown goes the
// other way, because the services hold plain pointers to the loop and the HTTP fake.
class PlayerEnv : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillory-player-XXXXXX";
        // mkdtemp fills in the X characters in place, so the template has to be a writable array
        // and not a string literal.
        dir = mkdtemp(tmpl);
        dir += "/";
        engine::set_env("QUILLORY_USER_DIR", dir);
        engine::set_env("QUILLORY_OFFLINE", "1");
        // Unset so that values from the developer's own shell do not reach the tests.
        for (const char* s :
             {"QUILLORY_DEV_FRESH", "QUILLORY_LEVEL", "QUILLORY_DEV_LOOK", "QUILLORY_AUTOPILOT",
              "QUILLORY_DEV_MINETEST", "QUILLORY_DEV_PETS", "QUILLORY_WINDOW"})
            engine::set_env(s, std::nullopt);
        // A global pointer to a member of this fixture; TearDown clears it before clk is
        // destroyed.
        engine::set_clock(&clk);
        engine::reset_loop();
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        Services::Options o;
        o.loop = loop.get();
        o.net_transport.http = &http;
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        game().set_file_writes(false);
        // If this fails, GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(game().set_remote_economy(economy(), "test"));
    }
    void TearDown() override {
        // Runs from the last child to the first, so a removal never shifts an index still to be
        // visited. The figures leave while the services still exist.
        for (size_t i = tree.root()->child_count(); i > 0; --i)
            tree.root()->remove_child(tree.root()->child(i - 1));
        services.reset();
        loop.reset();
        engine::reset_loop();
        engine::set_clock(nullptr);
        engine::set_env("QUILLORY_USER_DIR", std::nullopt);
        engine::set_env("QUILLORY_OFFLINE", std::nullopt);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }

    // A figure of the given role added to the scene.
    Player* add_player(bool remote = false, bool showcase = false, bool custom = false) {
        // The role flags are set before the figure enters the tree. The tree then owns it, and the
        // returned pointer is valid only while the figure stays there.
        auto p = std::make_unique<Player>();
        p->remote = remote;
        p->showcase = showcase;
        p->custom_look = custom;
        return static_cast<Player*>(tree.root()->add_child(std::move(p)));
    }

    // Moves only the clock. Figures are not ticked by it, so a test calls remote_tick or
    // tree.process itself.
    void advance(double dt) { clk.advance(dt); }

    std::string dir;
    // Declared ahead of the loop and the services, so it is destroyed after them.
    engine::ManualClock clk{100.0};
    engine::FakeHttpClient http;
    engine::SceneTree tree;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
};

}  // namespace playertest
