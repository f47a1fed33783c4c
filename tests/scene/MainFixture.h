// The play scene on the global services of a headless run: offline, or online through a scripted play
// connection (the test delivers the server's frames and reads the client's). Time moves by a manual clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/SceneHost.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "tests/FakeServices.h"

namespace scenetest {

using engine::Json;

// An sRGB colour equals the hex one in its three channels.
inline void expect_col(glm::vec4 a, const char* hex) {
    glm::vec4 b = ColorOps::hex(hex);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << hex;
}

class MainFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* k : {"QUILLORY_OFFLINE", "QUILLORY_ENV", "QUILLORY_API", "QUILLORY_WS",
                              "QUILLORY_SHOT", "QUILLORY_NO_ANALYTICS", "QUILLORY_DEV_FRESH",
                              "QUILLORY_LEVEL", "QUILLORY_WINDOW", "QUILLORY_DEV_BIOME", "QUILLORY_SKIP_MENU",
                              "QUILLORY_DEV_INTRO", "QUILLORY_TRACE", "QUILLORY_DEV_ZOOM", "QUILLORY_START"})
            engine::set_env(k, std::nullopt);
        dir = fresh_test_dir("scene_test");
        engine::set_env("QUILLORY_USER_DIR", dir.string() + "/");
        engine::set_clock(&clk);
        engine::reset_loop();
        Main::change_scene = [this](const std::string& path) { scene_requests.push_back(path); };
    }
    void TearDown() override {
        main = nullptr;
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
        loop.reset();
        engine::reset_loop();
        engine::set_clock(nullptr);
        Main::change_scene = nullptr;
        for (const char* k :
             {"QUILLORY_USER_DIR", "QUILLORY_OFFLINE", "QUILLORY_LEVEL", "QUILLORY_SKIP_MENU"})
            engine::set_env(k, std::nullopt);
        std::filesystem::remove_all(dir);
    }

    // The services (offline, or signed in with play wanted) and the scene of `level`.
    void start(bool online, const std::string& level = "main", bool skip_menu = true) {
        if (!online) engine::set_env("QUILLORY_OFFLINE", "1");
        engine::set_env("QUILLORY_LEVEL", level);
        engine::set_env("QUILLORY_DEV_FRESH", "1");
        if (skip_menu) engine::set_env("QUILLORY_SKIP_MENU", "1");
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        services = std::make_unique<Services>(fake_services_options(loop.get(), http, &last_ws));
        ui.set_root(tree.root());
        game().level = level;  // online the level comes from the look cache, not the switch
        if (online) {
            ASSERT_NE(http.front(), nullptr);
            http.respond(200,
                         R"({"token": "tok-1", "account": {"id": "acc-1", "name": "Ann", "avatar": 7}})");
        }
        main = static_cast<Main*>(tree.root()->add_child(std::make_unique<Main>()));
        if (online) {
            ASSERT_NE(last_ws, nullptr);
            last_ws->open();
        }
    }

    // A welcome of the play connection (sid 12, room "main-1"), with extra fields.
    void welcome(Json extra = Json::object()) {
        Json w = {{"t", "w"}, {"sid", 12}, {"room", "main-1"}, {"name", "Ann"}, {"st", Json::object()}};
        for (auto it = extra.begin(); it != extra.end(); ++it) w[it.key()] = it.value();
        deliver(w);
    }
    void deliver(const Json& m) {
        last_ws->deliver(engine::json_dump(m));
        frame();
    }
    // The play messages written since the last call, parsed.
    std::vector<Json> take_sent() {
        std::vector<Json> out;
        if (!last_ws) return out;
        for (auto& s : last_ws->sent)
            if (auto j = engine::json_parse(s)) out.push_back(*j);
        last_ws->sent.clear();
        return out;
    }
    std::vector<Json> sent_of(const std::vector<Json>& all, const std::string& t) {
        std::vector<Json> out;
        for (auto& m : all)
            if (engine::jstr(m, "t", "") == t) out.push_back(m);
        return out;
    }
    void frame(double dt = 1.0 / 60.0) {
        clk.advance(dt);
        loop->step(dt);
        ui.layout();
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    bool route(engine::InputEvent ev) { return ui.route_event(ev); }

    std::filesystem::path dir;
    engine::ManualClock clk{100.0, 1700000000.0};
    engine::FakeHttpClient http;
    engine::FakeWebSocket* last_ws = nullptr;
    engine::SceneTree tree;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
    engine::Ui ui{glm::vec2(720, 1280)};
    Main* main = nullptr;
    std::vector<std::string> scene_requests;
};

}  // namespace scenetest
