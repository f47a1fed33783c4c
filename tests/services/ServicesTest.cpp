/*
 * Runs the whole set of services together on a headless main loop, with scripted transports, a
 * manual clock and a user folder of its own for each test. A test prepares the environment and
 * files, calls make() to construct the services, and then drives them with frame(), which moves
 * the clock and steps the loop by the same amount. Results are read from the services, the fakes'
 * request history and the files written. The checks cover the start order, the work done before
 * the scene in a frame, periodic uploads and saves, and what offline mode leaves out.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Cfg.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "services/Services.h"

using engine::Json;
namespace fs = std::filesystem;

namespace {

const char* const KEY = "phc_servicestest000000000000000000000000000000000";

// Records what the services had done by the time the scene tree ran.
class Probe : public engine::Node {
public:
    // Called while the scene tree is processed, so a test can record what the services look like
    // at that moment.
    std::function<void()> on_process;
    void process(double) override {
        if (on_process) on_process();
    }
};

// SetUp() does not build the services; each test calls make() once its switches and files are in
// place, because the services read them while starting.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* k :
             {"QUILLORY_OFFLINE", "QUILLORY_ENV", "QUILLORY_API", "QUILLORY_WS", "QUILLORY_SHOT",
              "QUILLORY_STORE", "QUILLORY_AUTOPILOT", "QUILLORY_PERF", "QUILLORY_NO_ANALYTICS",
              "QUILLORY_DEV_FRESH", "QUILLORY_LEVEL", "QUILLORY_WINDOW", "QUILLORY_FAKE_WALLET"})
            engine::set_env(k, std::nullopt);
        dir = fs::temp_directory_path() / ("services_test_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::set_env("QUILLORY_USER_DIR", dir.string() + "/");
        engine::set_clock(&clk);
        engine::reset_loop();
    }
    void TearDown() override {
        // The services hold a pointer to the loop and use the clock and the user folder, so they
        // go first and the things they depend on follow.
        services.reset();
        loop.reset();
        engine::reset_loop();
        engine::set_clock(nullptr);
        engine::set_env("QUILLORY_USER_DIR", std::nullopt);
        engine::set_env("QUILLORY_OFFLINE", std::nullopt);
        fs::remove_all(dir);
    }

    // Services on a headless loop with scripted transports; analytics is allowed unless offline.
    void make(std::function<void(const char*)> on_started = nullptr) {
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        Services::Options o;
        o.loop = loop.get();
        o.net_transport.http = &http;
        o.net_transport.make_ws = [this] {
            auto ws = std::make_unique<engine::FakeWebSocket>();
            last_ws = ws.get();
            ++ws_made;
            return ws;
        };
        // Ownership passes to the services and the fixture keeps a plain pointer, which must not
        // be used once the services are destroyed.
        auto ah = std::make_unique<engine::FakeHttpClient>();
        analytics_http = ah.get();
        o.analytics_http = std::move(ah);
        Analytics::Config cfg;
        cfg.project_key = KEY;
        // The upload adds "/batch/" to this base, which gives the address that batch_posts()
        // counts.
        cfg.ingestion_base = "http://127.0.0.1:9/capture";
        cfg.platform = "linux";
        o.analytics_config = cfg;
        o.audio_device = false;
        o.on_started = std::move(on_started);
        // on_started is called from inside this constructor, so the services member is not set yet
        // during the callback. Code that runs there has to go through Services::current() or the
        // free accessors.
        services = std::make_unique<Services>(std::move(o));
    }

    void frame(double dt) {
        // The clock moves first, so deadlines checked during the step already see the time at the
        // end of the frame.
        clk.advance(dt);
        loop->step(dt);
    }

    // Answers the guest sign-in with a token and an account.
    void sign_in() {
        ASSERT_NE(http.front(), nullptr);
        ASSERT_NE(http.front()->url.find("/auth/guest"), std::string::npos);
        http.respond(200, R"({"token": "tok-1", "account": {"id": "acc-9", "name": "Ann"}})");
    }

    // Goes through the history and not the pending requests, so uploads that were already answered
    // still count.
    int batch_posts() const {
        int n = 0;
        for (auto& s : analytics_http->history)
            if (s.method == "POST" && s.url == "http://127.0.0.1:9/capture/batch/") ++n;
        return n;
    }

    std::string user(const char* name) const { return (dir / name).string(); }

    fs::path dir;
    engine::ManualClock clk{100.0};
    engine::FakeHttpClient http;
    engine::FakeHttpClient* analytics_http = nullptr;
    engine::FakeWebSocket* last_ws = nullptr;
    int ws_made = 0;
    engine::SceneTree tree;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
};

TEST_F(ServicesTest, StartInOrderEachFindingThoseBeforeItRunning) {
    std::vector<std::string> order;
    make([&](const char* name) {
        order.push_back(name);
        Services* s = Services::current();
        ASSERT_NE(s, nullptr);
        // The first callback comes from net, before game exists, which is why just net() is looked
        // at here.
        if (order.size() == 1) {
            // Net picked its server and is signing in; no play connection yet.
            EXPECT_EQ(net().status, Net::AUTH);
            EXPECT_EQ(http.history.size(), 1u);
            EXPECT_EQ(last_ws, nullptr);
        }
        if (std::string(name) == "game") {
            EXPECT_EQ(game().net(), &net());  // online mode
            EXPECT_GT(game().PROTO, 0);
            // The protocol and data versions belong to the game but are sent by the net client, so
            // they must have been copied over by the time game reports that it has started.
            EXPECT_EQ(net().proto, game().PROTO);
            EXPECT_EQ(net().data_ver, game().DATA_VER);
        }
        if (std::string(name) == "analytics") {
            ASSERT_TRUE(analytics().allowed());
            // Two events are queued by the start itself: "app_open", then one that carries the
            // current level. The second needs a running game, which the start order provides.
            ASSERT_GE(analytics().queue().size(), 2u);
            EXPECT_EQ(analytics().queue()[0]["event"], "app_open");
            EXPECT_EQ(analytics().queue()[1]["properties"]["level"], game().level);
        }
    });
    EXPECT_EQ(order, (std::vector<std::string>{"net", "game", "analytics", "sfx", "haptics", "wallet"}));

    // The account from the sign-in links the analytics installation to it.
    sign_in();
    // The id switches from that of the installation to the account's, and the "$identify" event
    // tells the analytics server that the two belong together.
    EXPECT_EQ(analytics().distinct_id(), "acc-9");
    EXPECT_EQ(analytics().queue().back()["event"], "$identify");
    EXPECT_EQ(net().status, Net::IDLE);
}

TEST_F(ServicesTest, SettingsReachSoundAndVibrationAtTheEndOfTheFirstFrame) {
    engine::Cfg c;
    c.set("o", "sound", false);
    c.set("o", "vibration", false);
    c.set("o", "coin_sound2", 3);
    ASSERT_TRUE(c.save(user(Game::SETTINGS_PATH)));
    make();
    // The file already says false, so this shows that the constructor leaves the settings
    // unapplied and the first frame brings them in.
    EXPECT_TRUE(sfx().enabled);
    frame(0.016);
    EXPECT_FALSE(sfx().enabled);
    EXPECT_EQ(sfx().coin_sound(), 3);
    EXPECT_FALSE(haptics().enabled);
}

TEST_F(ServicesTest, ServicesRunBeforeTheSceneEachFrame) {
    make();
    sign_in();
    net().play();
    ASSERT_NE(last_ws, nullptr);
    last_ws->open();

    auto* probe = tree.root()->add<Probe>();
    // -1 means that the probe has not run yet.
    int status_seen = -1;
    int pulses_seen = -1;
    int pulses = 0;
    haptics().pulsed.connect([&](double) { ++pulses; });
    probe->on_process = [&] {
        // Copies what is true while the scene runs. Checking net() after the frame could not tell
        // whether the update came before the scene or after it.
        status_seen = net().status;
        pulses_seen = pulses;
    };

    // A welcome that arrived before the frame is handed on before the scene runs.
    last_ws->deliver(R"({"t": "w", "sid": 7, "room": "tut-1", "level": "tutorial", "st": {}})");
    haptics().on_pickup();
    frame(0.06);
    EXPECT_EQ(status_seen, Net::ONLINE);
    EXPECT_EQ(net().sid, 7);
    // The pickup window closed within the same frame, before the scene.
    EXPECT_EQ(pulses_seen, 1);

    // A lost connection comes back once its back-off has run out.
    last_ws->peer_close(1006);
    frame(0.016);
    EXPECT_EQ(status_seen, Net::OFF);
    // The first back-off step is one second, so this frame reaches the retry. The socket count is
    // 2: one from play() and one from the retry.
    frame(1.0);
    EXPECT_EQ(ws_made, 2);
    EXPECT_EQ(status_seen, Net::CONNECTING);
}

TEST_F(ServicesTest, AnalyticsUploadsEveryThirtySecondsWhileEventsWait) {
    make();
    ASSERT_FALSE(analytics().queue().empty());
    // 29 frames of one second stay just below the interval and the 30th reaches it. The queue is
    // not empty because of the events from the start.
    for (int i = 0; i < 29; ++i) frame(1.0);
    EXPECT_EQ(batch_posts(), 0);
    frame(1.0);
    EXPECT_EQ(batch_posts(), 1);
    analytics_http->respond(200, "{}");
    // Events leave the queue when the server has accepted them, not when they are sent.
    EXPECT_TRUE(analytics().queue().empty());
    EXPECT_TRUE(engine::file_exists(user(Analytics::QUEUE_PATH)));
}

TEST_F(ServicesTest, AnalyticsFollowsTheGameAndTheConnection) {
    make();
    sign_in();
    auto last_event = [&] { return analytics().queue().back()["event"].get<std::string>(); };
    // The signals are emitted by hand, so this checks the wiring between the services without
    // playing through a real rebirth or level change.
    game().rebirthed.emit(2);
    EXPECT_EQ(last_event(), "rebirth");
    net()._set_status(Net::REPLACED);
    EXPECT_EQ(last_event(), "net_replaced");
    game().level_switch.emit("main", true);
    EXPECT_EQ(last_event(), "tutorial_complete");
    // Game's own events go through its hooks.
    game().set_outfit(1, 1);
    EXPECT_EQ(last_event(), "outfit");
}

struct LeaveCase {
    const char* name;
    std::function<void(Services&, engine::MainLoop&)> leave;
};

TEST_F(ServicesTest, OfflineSavesWhenTheApplicationGoesAway) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    const std::vector<LeaveCase> cases = {
        {"focus lost", [](Services&, engine::MainLoop& l) { l.focus_lost.emit(); }},
        {"close requested", [](Services&, engine::MainLoop& l) { l.close_requested.emit(); }},
        {"paused", [](Services&, engine::MainLoop& l) { l.paused.emit(); }},
        {"shutdown", [](Services& s, engine::MainLoop&) { s.shutdown(0.0); }},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left a save behind. It is removed so that a file found later can only
        // come from this case's own trigger.
        engine::remove_file(user(Game::SAVE_PATH));
        // make() replaces the loop before it replaces the services, so the old services must be
        // gone first or they would be left with a pointer to a destroyed loop.
        services.reset();
        make();
        ASSERT_TRUE(game().is_offline());
        frame(0.016);
        game().money = 42.0;
        // A single short frame is far from the five-second save, so the file read below was
        // written by the trigger.
        EXPECT_FALSE(engine::file_exists(user(Game::SAVE_PATH)));
        c.leave(*services, *loop);
        engine::CfgLoad saved = engine::Cfg::load(user(Game::SAVE_PATH));
        ASSERT_EQ(saved.status, engine::CfgLoad::OK);
        EXPECT_EQ(saved.cfg.get_real("p", "money", 0.0), 42.0);
    }
}

TEST_F(ServicesTest, OfflineSavesEveryFiveSeconds) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    make();
    game().money = 7.0;
    // Fifty frames of 0.1 s add up to about five seconds without a save yet; the 51st frame brings
    // it.
    for (int i = 0; i < 50; ++i) frame(0.1);
    EXPECT_FALSE(engine::file_exists(user(Game::SAVE_PATH)));
    frame(0.1);
    EXPECT_EQ(engine::Cfg::load(user(Game::SAVE_PATH)).cfg.get_real("p", "money", 0.0), 7.0);
}

TEST_F(ServicesTest, OfflineModeSendsNothingAndWritesNoAnalyticsOrConnectionFiles) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    make();
    EXPECT_EQ(game().net(), nullptr);
    EXPECT_FALSE(analytics().allowed());
    // Forty seconds is past both the 30 s analytics upload and the 5 s save, so a timer that
    // ignored offline mode would show itself here.
    for (int i = 0; i < 40; ++i) frame(1.0);
    loop->focus_lost.emit();
    loop->focus_gained.emit();
    game().rebirthed.emit(1);
    services->shutdown(0.0);
    // Destroyed before the folder is checked, so files written during destruction would be noticed
    // too. The history checked next belongs to the fixture and outlives the services.
    services.reset();
    EXPECT_TRUE(http.history.empty());
    EXPECT_FALSE(fs::exists(dir / Analytics::QUEUE_PATH));
    EXPECT_FALSE(fs::exists(dir / Analytics::ID_PATH));
    EXPECT_FALSE(fs::exists(dir / Net::CFG_NAME));
    EXPECT_TRUE(fs::exists(dir / Game::SAVE_PATH));
}

TEST_F(ServicesTest, AccessorsFollowTheLiveInstance) {
    EXPECT_EQ(Services::current(), nullptr);
    make();
    EXPECT_EQ(Services::current(), services.get());
    EXPECT_EQ(&game(), &services->game());
    EXPECT_EQ(&wallet(), &services->wallet());
    // Destruction has to clear the current pointer, or the free accessors would lead to a dead
    // object.
    services.reset();
    EXPECT_EQ(Services::current(), nullptr);
}

}  // namespace
