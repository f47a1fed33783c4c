// The services for the window tests: a headless run over a private user folder with a manual clock,
// scripted transports and no audio device; offline unless asked, online through a fake play connection.
// The windows live under a Ui of a fixed size; frames are driven by hand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Json.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "engine/ui/Ui.h"
#include "services/Services.h"
#include "tests/FakeServices.h"
#include "tests/engine/ui/Events.h"

namespace wintest {

using engine::Json;

class WindowEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* k :
             {"QUILLORY_OFFLINE", "QUILLORY_ENV", "QUILLORY_API", "QUILLORY_WS", "QUILLORY_SHOT",
              "QUILLORY_STORE", "QUILLORY_AUTOPILOT", "QUILLORY_PERF", "QUILLORY_NO_ANALYTICS",
              "QUILLORY_DEV_FRESH", "QUILLORY_LEVEL", "QUILLORY_WINDOW", "QUILLORY_FAKE_WALLET",
              "QUILLORY_DEV_LOOK", "QUILLORY_DEV_CHESTS", "QUILLORY_DEV_PETS", "QUILLORY_DEV_PETEQ",
              "QUILLORY_DEV_BIOME"})
            engine::set_env(k, std::nullopt);
        dir = fresh_test_dir("windows_test");
        engine::set_env("QUILLORY_USER_DIR", dir.string() + "/");
        engine::set_clock(&clk);
        engine::reset_loop();
    }
    void TearDown() override {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
        loop.reset();
        engine::reset_loop();
        engine::set_clock(nullptr);
        engine::set_env("QUILLORY_USER_DIR", std::nullopt);
        engine::set_env("QUILLORY_OFFLINE", std::nullopt);
        std::filesystem::remove_all(dir);
    }

    // The services, offline (the offline switch) or signed in and welcomed on a fake play connection.
    void start(bool online = false) {
        if (!online) engine::set_env("QUILLORY_OFFLINE", "1");
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        services = std::make_unique<Services>(fake_services_options(loop.get(), http, &last_ws));
        ui.set_root(tree.root());
        if (!online) return;
        ASSERT_NE(http.front(), nullptr);
        http.respond(200, R"({"token": "tok-1", "account": {"id": "acc-1", "name": "Ann", "avatar": 77}})");
        net().play();
        ASSERT_NE(last_ws, nullptr);
        last_ws->open();
        last_ws->deliver(R"({"t":"w","sid":12,"room":"main-1","name":"Ann","st":{}})");
        net().update();
        ASSERT_EQ(net().status, Net::ONLINE);
        last_ws->sent.clear();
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

    void drop_connection() {
        last_ws->peer_close(1006);
        net().update();
        last_ws = nullptr;  // the client has freed it
    }

    // One frame of dt seconds: the clock, timers and tweens, the tree, the end of the frame; then layout.
    void frame(double dt = 1.0 / 60.0) {
        tree.advance_frame(dt);
        ui.layout();
    }
    // Adds a control to the tree (it enters the tree, so its gesture handlers are registered).
    template <class T>
    T* add(std::unique_ptr<T> c) {
        T* p = c.get();
        tree.root()->add_child(std::move(c));
        return p;
    }
    // An input event through the interface's routing (gestures first, then the controls).
    bool route(engine::InputEvent ev) { return ui.route_event(ev); }

    std::filesystem::path dir;
    engine::ManualClock clk{100.0, 1700000000.0};
    engine::FakeHttpClient http;
    engine::FakeWebSocket* last_ws = nullptr;
    engine::SceneTree tree;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
    engine::Ui ui{glm::vec2(720, 1280)};
};

}  // namespace wintest
