// End-to-end: the real game binary under the test's display against the real stand-in server on a free
// loopback port, and the same binary offline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "AccountStore.h"
#include "ChildProcess.h"
#include "engine/core/Cfg.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/platform/Image.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

constexpr double LIMIT = 90.0;  // wall-clock guard against a hang, never reached by a working run
const char* const KEY = "phc_gameruntest00000000000000000000000000000000000";

std::string game_exe() {
    return engine::exe_dir() + "../src/quillory";
}
std::string server_exe() {
    return engine::exe_dir() + "../tools/devserver/quillory-devserver";
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("game_run_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "user");
        fs::create_directories(dir / "server");
        ASSERT_TRUE(fs::exists(game_exe())) << game_exe();
    }
    void TearDown() override {
        server.signal(SIGTERM);
        server.wait(LIMIT);
        fs::remove_all(dir);
    }

    void start_server() {
        ASSERT_TRUE(server.start({server_exe(), "--port", "0", "--data", (dir / "server").string()}));
        static const std::regex LISTEN(R"(listening on 127\.0\.0\.1:(\d+))");
        std::smatch m;
        ASSERT_TRUE(server.read_until([&] { return std::regex_search(server.out, m, LISTEN); }, LIMIT))
            << server.err;
        port = m[1].str();
    }

    // The environment of one game run: its own user folder, a small window, no sound device, and the test's
    // display (or an off-screen one when there is none).
    std::vector<ChildProcess::EnvChange> game_env(bool online) {
        std::vector<ChildProcess::EnvChange> env = {
            {"QUILLORY_USER_DIR", (dir / "user").string() + "/"},
            {"QUILLORY_WINDOW", "180x320"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"QUILLORY_SHOT", std::nullopt},
            {"QUILLORY_NO_ANALYTICS", std::nullopt},
            {"QUILLORY_ENV", std::nullopt},
            // Past the menu, which would leave the play connection these runs check.
            {"QUILLORY_START", "1"},
        };
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            env.push_back({"SDL_VIDEODRIVER", "offscreen"});
        if (online) {
            env.push_back({"QUILLORY_OFFLINE", std::nullopt});
            env.push_back({"QUILLORY_API", "http://127.0.0.1:" + port});
            env.push_back({"QUILLORY_WS", "ws://127.0.0.1:" + port + "/play"});
            env.push_back({"QUILLORY_ANALYTICS_URL", "http://127.0.0.1:" + port});
            env.push_back({"QUILLORY_ANALYTICS_KEY", KEY});
        } else {
            env.push_back({"QUILLORY_OFFLINE", "1"});
        }
        return env;
    }

    // delay: seconds before the picture (online, time for the economy the welcome asks for).
    std::vector<ChildProcess::EnvChange> with_shot(std::vector<ChildProcess::EnvChange> env,
                                                   const char* delay = "0.3") {
        env.push_back({"QUILLORY_SHOT", shot()});
        env.push_back({"QUILLORY_SHOT_DELAY", delay});
        return env;
    }

    std::string shot() const { return (dir / "shot.png").string(); }
    std::string user(const char* name) const { return (dir / "user" / name).string(); }

    // The screenshot is a PNG of the window's size.
    engine::Image screenshot() {
        auto bytes = engine::read_file(shot());
        EXPECT_TRUE(bytes);
        if (!bytes) return {};
        EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        engine::Image img = engine::decode_image(*bytes);
        EXPECT_EQ(img.width, 180);
        EXPECT_EQ(img.height, 320);
        return img;
    }

    // Event names of every batch the stand-in kept, in file order.
    std::vector<std::string> captured_events() {
        std::vector<std::string> names;
        fs::path adir = dir / "server" / "analytics";
        if (!fs::exists(adir)) return names;
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(adir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            auto j = engine::json_parse(engine::read_file(f.string()).value_or(""));
            if (!j) continue;
            EXPECT_EQ(engine::jstr(*j, "api_key", ""), KEY);
            const Json* b = engine::jarr(*j, "batch");
            for (size_t i = 0; i < engine::jlen(b); ++i)
                names.push_back(engine::jstr(engine::jat(b, i), "event", ""));
        }
        return names;
    }

    fs::path dir;
    ChildProcess server;
    std::string port;
};

TEST_F(GameRunTest, OnlineRunSignsInIsWelcomedAndShootsThenTheNextRunUploadsItsEvents) {
    start_server();

    // First run: a new guest, the server's economy fetched once and cached, a screenshot, exit 0.
    ChildProcess run;
    ASSERT_TRUE(run.start({game_exe()}, with_shot(game_env(true), "2.0")));
    EXPECT_EQ(run.wait(LIMIT), 0) << run.err;
    static const std::regex SIGNED_IN(R"(\[net\] signed in env=dev name=(\S+))");
    std::smatch name;
    ASSERT_TRUE(std::regex_search(run.err, name, SIGNED_IN)) << run.err;
    EXPECT_TRUE(has(run.err, "[net] welcome sid=1 ")) << run.err;
    EXPECT_TRUE(has(run.err, "level=tutorial")) << run.err;
    EXPECT_TRUE(has(run.err, "[game] server economy applied and cached")) << run.err;
    EXPECT_TRUE(has(run.out, "[shot] saved " + shot())) << run.out;
    screenshot();  // the play scene, drawn
    EXPECT_TRUE(engine::file_exists(user("net.cfg")));
    auto cache = engine::json_parse(engine::read_file(user("economy_remote.json")).value_or(""));
    ASSERT_TRUE(cache);
    std::string packaged = engine::read_file(engine::data_path("data/economy.json")).value_or("");
    EXPECT_EQ(engine::jstr(*cache, "hash", ""), AccountStore::sha256_hex(packaged).substr(0, 16));
    // A screenshot run records no usage events.
    EXPECT_TRUE(captured_events().empty());
    EXPECT_FALSE(engine::file_exists(user("analytics.cfg")));

    // Second run: the same account, the cached economy, and the usage events uploaded when it is closed.
    ChildProcess again;
    ASSERT_TRUE(again.start({game_exe()}, game_env(true)));
    // With a stored token the play connection and the account call run side by side: wait for both.
    ASSERT_TRUE(again.read_until(
        [&] { return has(again.err, "[net] welcome sid=") && has(again.err, "[net] signed in "); }, LIMIT))
        << again.err;
    again.signal(SIGTERM);  // the window's close request
    EXPECT_EQ(again.wait(LIMIT), 0) << again.err;
    EXPECT_FALSE(has(again.err, "server economy differs")) << again.err;
    // The stored token brings back the same account.
    EXPECT_TRUE(has(again.err, "[net] signed in env=dev name=" + name[1].str())) << again.err;
    // Every event recorded was uploaded or waits in the queue file for the next start: an upload that
    // completes with fewer than 20 events left starts no other. Other windows on the same display may take
    // the focus, which ends the session early, so the order of the later events is not fixed.
    std::vector<std::string> events = captured_events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "app_open");
    EXPECT_EQ(events[1], "app_ready");
    std::vector<std::string> all = events;
    auto left = engine::json_parse(engine::read_file(user("analytics_queue.json")).value_or("[]"));
    ASSERT_TRUE(left && left->is_array());
    for (const Json& e : *left) all.push_back(engine::jstr(e, "event", ""));
    std::string seen;
    for (const auto& e : all) seen += e + " ";
    for (const char* e : {"$identify", "session_end"})
        EXPECT_NE(std::find(all.begin(), all.end(), e), all.end()) << e << " missing from " << seen;
    EXPECT_TRUE(engine::file_exists(user("analytics.cfg")));
}

TEST_F(GameRunTest, OfflineRunWritesASaveFileAndNothingForTheNetwork) {
    ChildProcess run;
    ASSERT_TRUE(run.start({game_exe()}, with_shot(game_env(false))));
    EXPECT_EQ(run.wait(LIMIT), 0) << run.err;
    EXPECT_TRUE(has(run.err, "[net] offline mode")) << run.err;
    EXPECT_FALSE(has(run.err, "[net] status")) << run.err;
    // The window opens at the chosen size, not at a default that the game resizes afterwards.
    EXPECT_TRUE(has(run.err, "[window] open 180x320 at ")) << run.err;
    EXPECT_TRUE(has(run.out, "[shot] saved")) << run.out;
    screenshot();  // the play scene, drawn
    engine::CfgLoad save = engine::Cfg::load(user("save_v2.cfg"));
    ASSERT_EQ(save.status, engine::CfgLoad::OK);
    EXPECT_EQ(save.cfg.get_str("p", "level", ""), "tutorial");
    for (const char* f :
         {"net.cfg", "analytics.cfg", "analytics_queue.json", "economy_remote.json", "look.cfg"})
        EXPECT_FALSE(engine::file_exists(user(f))) << f;
}

}  // namespace
