// A HUD under a scene root, on the global services of a headless run: offline (every rule applied locally)
// or online with scripted transports (actions become messages). Time moves through a manual clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "engine/ui/Ui.h"
#include "services/Services.h"
#include "tests/FakeServices.h"
#include "ui/Hud.h"
#include "ui/SceneRoot.h"

namespace hudtest {

// The first button under n with that text, depth first.
inline engine::Button* find_button(engine::Node* n, const std::string& text) {
    if (auto* b = dynamic_cast<engine::Button*>(n); b && b->text == text) return b;
    for (const auto& ch : n->children())
        if (auto* b = find_button(ch.get(), text)) return b;
    return nullptr;
}

class TestRoot : public SceneRoot {
public:
    std::vector<engine::Node3D*> minimap_hide_nodes() override { return {}; }
    void set_ui_hidden(bool v) override {
        if (v == ui_hidden) return;
        ui_hidden = v;
        ++hidden_calls;
        if (hud) hud->visible = !v;
    }
    int hidden_calls = 0;
};

class HudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* k : {"QUILLORY_OFFLINE", "QUILLORY_ENV", "QUILLORY_API", "QUILLORY_WS",
                              "QUILLORY_STORE", "QUILLORY_DEV_JUMPBTN", "QUILLORY_DEV_RAIL",
                              "QUILLORY_NO_ANALYTICS", "QUILLORY_LEVEL", "QUILLORY_DEV_FRESH"})
            engine::set_env(k, std::nullopt);
        dir = fresh_test_dir("hud_test");
        engine::set_env("QUILLORY_USER_DIR", dir.string() + "/");
        engine::set_clock(&clk);
        engine::reset_loop();
    }
    void TearDown() override {
        hud = nullptr;
        tree.reset();
        services.reset();
        loop.reset();
        ui.reset();
        engine::reset_loop();
        engine::set_clock(nullptr);
        for (const char* k : {"QUILLORY_USER_DIR", "QUILLORY_OFFLINE", "QUILLORY_DEV_JUMPBTN"})
            engine::set_env(k, std::nullopt);
        std::filesystem::remove_all(dir);
    }

    // The services and a HUD in a viewport of the given size.
    void make(bool offline = true, glm::vec2 viewport = {720, 1280}) {
        if (offline) engine::set_env("QUILLORY_OFFLINE", "1");
        ui = std::make_unique<engine::Ui>(viewport);
        tree = std::make_unique<engine::SceneTree>();
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(tree.get());
        Services::Options o = fake_services_options(loop.get(), http, &last_ws);
        Analytics::Config cfg;
        cfg.project_key = "phc_hudtest00000000000000000000000000000000000000";
        cfg.ingestion_base = "http://127.0.0.1:9/capture";
        cfg.platform = "linux";
        o.analytics_config = cfg;
        services = std::make_unique<Services>(std::move(o));
        scene = static_cast<TestRoot*>(tree->root()->add_child(std::make_unique<TestRoot>()));
        ui->set_root(tree->root());
        hud = static_cast<Hud*>(scene->add_child(std::make_unique<Hud>()));
        scene->hud = hud;
        frame();
    }

    // One frame: time, the services and the tree, then layout.
    void frame(double dt = 1.0 / 60.0) {
        clk.advance(dt);
        loop->step(dt);
        ui->layout();
    }

    // Swaps in an economy table set (the small one of the services tests, changed as a test needs).
    void use_economy(const engine::Json& data) {
        std::string err;
        auto parsed = EconomyData::parse(data, false, &err);
        ASSERT_TRUE(parsed.has_value()) << err;
        game().apply_economy(std::move(*parsed));
        game().wallet_changed.emit();
    }

    // Events of one name recorded for analytics.
    int tracked(const std::string& event) const {
        int n = 0;
        for (const auto& e : analytics().queue())
            if (e.value("event", "") == event) ++n;
        return n;
    }

    std::filesystem::path dir;
    engine::ManualClock clk{100.0};
    engine::FakeHttpClient http;
    engine::FakeWebSocket* last_ws = nullptr;
    std::unique_ptr<engine::Ui> ui;
    std::unique_ptr<engine::SceneTree> tree;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
    TestRoot* scene = nullptr;
    Hud* hud = nullptr;
};

}  // namespace hudtest
