// The menu scene on a headless loop: real services with a scripted HTTP transport, a scene host with the
// menu and a stand-in game scene, a manual clock and a private user folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Loop.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/SceneHost.h"
#include "engine/ui/Ui.h"
#include "services/Services.h"
#include "ui/MainMenu.h"

namespace menutest {

namespace fs = std::filesystem;
using engine::Json;

// Runs the menu scene headless, one hand-driven frame at a time. SetUp clears these switches,
// makes a user folder for the test and installs the manual clock; start() then builds the loop,
// interface, services and scene host, each using the ones before it. From there frame() moves
// clock and loop together, while server replies arrive when a test calls answer() or sign_in() on
// the fake transport. A test sets its own switches after SetUp and before start(), because the
// menu reads them on its way in.
inline const char* const SWITCHES[] = {"QUILLORY_OFFLINE",      "QUILLORY_ENV",
                                       "QUILLORY_API",          "QUILLORY_WS",
                                       "QUILLORY_SHOT",         "QUILLORY_STORE",
                                       "QUILLORY_NO_ANALYTICS", "QUILLORY_DEV_FRESH",
                                       "QUILLORY_LEVEL",        "QUILLORY_WINDOW",
                                       "QUILLORY_FAKE_WALLET",  "QUILLORY_START",
                                       "QUILLORY_SKIP_MENU",    "QUILLORY_MENU_AUTOSTART",
                                       "QUILLORY_MENU_PANEL",   "QUILLORY_MENU_YAW",
                                       "QUILLORY_DEV_MAGNET",   "QUILLORY_AUTOPILOT",
                                       "QUILLORY_PERF"};

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* k : SWITCHES) engine::set_env(k, std::nullopt);
        // Process id and test name keep test processes that run side by side out of each other's
        // folder; the removal below clears what an aborted run with the same name may have left.
        dir = fs::temp_directory_path() / ("menu_test_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::set_env("QUILLORY_USER_DIR", dir.string() + "/");
        engine::set_env("QUILLORY_NO_ANALYTICS", std::nullopt);
        // The engine keeps a pointer to this fixture's member, so TearDown must take it back
        // before the fixture is destroyed.
        engine::set_clock(&clk);
        engine::reset_loop();
        // The counter is static and outlives a scene, so a count left by an earlier test in the
        // same process would change whether this one autostarts.
        MainMenu::_autostarts = 0;
    }
    void TearDown() override {
        // Reverse order of creation: the scene uses services and interface, and the services were
        // given raw pointers to interface and loop. The global loop state and the clock go last,
        // once no object is left to use them.
        host.reset();
        services.reset();
        ui.reset();
        loop.reset();
        engine::reset_loop();
        engine::set_clock(nullptr);
        for (const char* k : SWITCHES) engine::set_env(k, std::nullopt);
        engine::set_env("QUILLORY_USER_DIR", std::nullopt);
        fs::remove_all(dir);
    }

    // Services, host and interface; the menu is entered by the first frame. With real_net the services
    // talk to the server QUILLORY_API names through the real clients.
    void start(bool enter_menu = true, bool real_net = false) {
        loop = std::make_unique<engine::MainLoop>(nullptr);
        ui = std::make_unique<engine::Ui>(glm::vec2(720, 1280));
        Services::Options o;
        o.loop = loop.get();
        o.ui = ui.get();
        if (!real_net) {
            // Lent by address: the member is declared before services and so outlives it.
            o.net_transport.http = &http;
            o.net_transport.make_ws = [] { return std::make_unique<engine::FakeWebSocket>(); };
        }
        auto ah = std::make_unique<engine::FakeHttpClient>();
        // Taken before the move, since ownership passes to the options and then to the services.
        // The pointer is a borrowed view for tests.
        analytics_http = ah.get();
        o.analytics_http = std::move(ah);
        Analytics::Config cfg;
        cfg.project_key = "phc_menutest";
        cfg.ingestion_base = "http://127.0.0.1:9/capture";
        cfg.platform = "linux";
        o.analytics_config = cfg;
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        host = std::make_unique<engine::SceneHost>(*loop);
        // Connected before the first scene change, so that the interface gets the menu's root as
        // soon as the menu is entered.
        host->scene_changed.connect([this](engine::Node* r) { ui->set_root(r); });
        host->register_scene(MainMenu::SCENE, [this] {
            // Counting in the factory shows how often a scene was built, which the scene's name
            // alone cannot tell after a reload.
            ++menus_made;
            return std::make_unique<MainMenu>();
        });
        host->register_scene(MainMenu::GAME_SCENE, [this] {
            ++games_made;
            return std::make_unique<engine::Node>("game");
        });
        if (enter_menu) {
            host->change_scene(MainMenu::SCENE);
            frame();
        }
    }

    // What a window's interface does each frame: route the queued input, then lay out.
    void attach_ui() {
        loop->on_process(ui.get(), [this](double) {
            // The count is taken before routing, so an event that a handler queues meanwhile is
            // not marked as routed.
            size_t n = engine::input().events().size();
            ui->route(engine::input().events());
            engine::input().mark_routed(n);
        });
        loop->on_render(ui.get(), [this] { ui->layout(); });
    }

    void frame(double dt = 1.0 / 60) {
        // The clock moves first, so code that runs inside the step already reads the new time.
        clk.advance(dt);
        loop->step(dt);
    }
    void run(double seconds) {
        // Rounds up to whole frames: run(0.01) makes one frame and run(0) none.
        for (double t = 0; t < seconds; t += 1.0 / 60) frame();
    }

    MainMenu* menu() const { return host ? dynamic_cast<MainMenu*>(host->scene()) : nullptr; }

    // The oldest waiting request must go to this path; answers it.
    void answer(const std::string& method, const std::string& path, int status, const Json& body) {
        const engine::FakeHttpClient::Sent* s = http.front();
        // Leaves answer() only; the calling test runs on. A wrong method or path is reported too,
        // but the request is still answered.
        ASSERT_NE(s, nullptr) << "no request waits; expected " << path;
        EXPECT_EQ(s->method, method);
        EXPECT_TRUE(s->url.ends_with(path)) << s->url << " is not " << path;
        http.respond(status, body.is_null() ? "" : body.dump());
    }
    void sign_in(Json account = Json{{"name", "Ann"}, {"avatar", 7}}) {
        answer("POST", "/auth/guest", 200, Json{{"token", "tok-1"}, {"account", account}});
    }
    // Requests waiting whose URL ends with path.
    int waiting(const std::string& path) const {
        int n = 0;
        for (auto& s : http.pending()) n += s.url.ends_with(path) ? 1 : 0;
        return n;
    }
    int events(const std::string& name) const {
        int n = 0;
        for (auto& e : analytics().queue()) n += engine::jstr(e, "event", "") == name ? 1 : 0;
        return n;
    }
    const Json* last_event(const std::string& name) const {
        const Json* found = nullptr;
        // No early exit, so the newest match wins. The result points into the queue: read it
        // before more events are added.
        for (auto& e : analytics().queue())
            if (engine::jstr(e, "event", "") == name) found = &e;
        return found;
    }

    // The button with this text under the menu, or nullptr.
    static engine::Button* button(engine::Node* n, const std::string& text) {
        // Depth first, the node before its children, and hidden buttons count too. Where two cards
        // share a text, the first in tree order is found. The node must not be null.
        if (auto* b = dynamic_cast<engine::Button*>(n); b && b->text == text) return b;
        for (auto& c : n->children())
            if (engine::Button* b = button(c.get(), text)) return b;
        return nullptr;
    }
    engine::Button* button(const std::string& text) const { return button(menu(), text); }
    void press(const std::string& text) {
        engine::Button* b = button(text);
        ASSERT_NE(b, nullptr) << text;
        // Emits the signal directly, past input routing, so even a hidden or covered button
        // reacts.
        b->pressed.emit();
    }
    std::string user(const char* name) const { return (dir / name).string(); }

    fs::path dir;
    engine::ManualClock clk{100.0};
    engine::FakeHttpClient http;
    engine::FakeHttpClient* analytics_http = nullptr;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<engine::Ui> ui;
    std::unique_ptr<Services> services;
    std::unique_ptr<engine::SceneHost> host;
    int menus_made = 0, games_made = 0;
};

}  // namespace menutest
