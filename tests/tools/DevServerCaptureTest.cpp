// The stand-in server's rules without sockets: the analytics capture endpoint and the economy hash that the
// welcome announces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "AccountStore.h"
#include "DevServer.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Posts requests straight to DevServer::http() and opens a play connection with ws_open(), then
// checks the replies, the counters and the files left on disk. Each test works in a scratch folder
// of its own, with a server loaded from it. Some tests replace that server with a new one on the
// same folder, to play a restart or to try other limits; the replacement has no send_text
// callback, so it is used for HTTP alone. The frames list collects what the first server sends
// over play connections.
class DevServerCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("devserver_capture_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        DevServer::Options o;
        o.data_dir = dir.string();
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->load());
        server->send_text = [this](DevServer::ConnId, std::string text) { frames.push_back(text); };
    }
    void TearDown() override {
        server.reset();
        fs::remove_all(dir);
    }

    HttpResponseOut post(const std::string& target, const std::string& body, const std::string& auth = "") {
        return server->http(HttpRequestIn{"POST", target, auth, body});
    }
    // Counts every directory entry, whatever its name. A folder that does not exist gives 0,
    // because directory_iterator would throw on it.
    size_t batch_files() const {
        fs::path a = dir / DevServer::ANALYTICS_DIR;
        if (!fs::exists(a)) return 0;
        return size_t(std::distance(fs::directory_iterator(a), fs::directory_iterator()));
    }

    fs::path dir;
    std::unique_ptr<DevServer> server;
    std::vector<std::string> frames;
};

TEST_F(DevServerCaptureTest, KeepsEachWellFormedBatchAsOneFile) {
    const std::string body =
        R"({"api_key": "phc_x", "batch": [{"event": "app_open", "properties": {}}, {"event": "app_ready"}]})";
    EXPECT_EQ(post("/batch/", body).status, 200);
    EXPECT_EQ(post("/batch/", body).status, 200);
    EXPECT_EQ(server->analytics_batches(), 2);
    EXPECT_EQ(server->analytics_events(), 4);
    ASSERT_EQ(batch_files(), 2u);
    auto kept = engine::json_parse(
        engine::read_file((dir / DevServer::ANALYTICS_DIR / "batch-000001.json").string()).value_or(""));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, *engine::json_parse(body));

    // A restarted server adds to the folder without overwriting what it holds.
    DevServer::Options o;
    o.data_dir = dir.string();
    // The assignment destroys the old server after the new one is constructed but before load()
    // reads the folder.
    server = std::make_unique<DevServer>(o);
    ASSERT_TRUE(server->load());
    EXPECT_EQ(post("/batch/", body).status, 200);
    EXPECT_EQ(batch_files(), 3u);
}

TEST_F(DevServerCaptureTest, KeepsABoundedAmountOldestDroppedFirst) {
    const std::string body = R"({"api_key": "phc_x", "batch": [{"event": "app_open"}]})";
    struct Case {
        size_t files, bytes, kept;
    };
    // The first row lets the file count decide: six posts leave batches 4 to 6. The second lets
    // the bytes decide: room for exactly two bodies leaves 5 and 6.
    for (auto [files, bytes, kept] : std::vector<Case>{{3, 1 << 20, 3}, {100, 2 * body.size(), 2}}) {
        fs::remove_all(dir / DevServer::ANALYTICS_DIR);
        DevServer::Options o;
        o.data_dir = dir.string();
        o.analytics_max_files = files;
        o.analytics_max_bytes = bytes;
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->load());
        for (int i = 0; i < 6; ++i) ASSERT_EQ(post("/batch/", body).status, 200);
        ASSERT_EQ(batch_files(), kept) << files << " files, " << bytes << " bytes";
        // the newest are the ones kept
        EXPECT_TRUE(fs::exists(dir / DevServer::ANALYTICS_DIR / "batch-000006.json"));
        EXPECT_FALSE(fs::exists(dir / DevServer::ANALYTICS_DIR / "batch-000001.json"));
    }
    // a restart counts what the folder already holds
    DevServer::Options o;
    o.data_dir = dir.string();
    o.analytics_max_files = 3;
    server = std::make_unique<DevServer>(o);
    ASSERT_TRUE(server->load());
    // The last case left two files, so two more posts make four and the limit of three drops one;
    // a count started from zero would leave four.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(post("/batch/", body).status, 200);
    EXPECT_EQ(batch_files(), 3u);
}

TEST_F(DevServerCaptureTest, RefusesMalformedBatchesWithoutKeepingThem) {
    // The last four rows carry the key that the accepted bodies use, so their refusal can come
    // only from the batch.
    const char* bad[] = {
        "not json",
        R"([1, 2])",
        R"({"batch": []})",
        R"({"api_key": 5, "batch": []})",
        R"({"api_key": "key_without_prefix", "batch": []})",
        R"({"api_key": "phc_x", "batch": {}})",
        R"({"api_key": "phc_x", "batch": [{"properties": {}}]})",
        R"({"api_key": "phc_x", "batch": [{"event": ""}]})",
        R"({"api_key": "phc_x", "batch": ["app_open"]})",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_EQ(post("/batch/", b).status, 400);
    }
    EXPECT_EQ(batch_files(), 0u);
    EXPECT_EQ(server->analytics_batches(), 0);
}

TEST_F(DevServerCaptureTest, WelcomeAnnouncesTheHashOfTheEconomyItServes) {
    HttpResponseOut signin = post("/auth/guest", R"({"device_secret": "0123456789abcdef0123456789abcdef"})");
    ASSERT_EQ(signin.status, 200);
    std::string token = engine::jstr(*engine::json_parse(signin.body), "token", "");
    ASSERT_FALSE(token.empty());
    HttpResponseOut econ = server->http(HttpRequestIn{"GET", "/v1/economy", "Bearer " + token, ""});
    ASSERT_EQ(econ.status, 200);
    ASSERT_TRUE(engine::json_parse(econ.body));

    // The version is the server's protocol number with the text -1 after it, not a subtraction:
    // protocol 1 gives 1-1.
    server->ws_open(1, "/play?token=" + token + "&zone=tut&v=" + std::to_string(server->proto()) + "-1");
    ASSERT_FALSE(frames.empty());
    auto w = engine::json_parse(frames.front());
    ASSERT_TRUE(w);
    EXPECT_EQ(engine::jstr(*w, "t", ""), "w");
    EXPECT_EQ(engine::jint(*w, "proto", -1), server->proto());
    std::string announced = engine::jstr(*w, "econ", "");
    EXPECT_EQ(announced, server->econ_hash());
    // The hash is the first 16 hex digits of the SHA-256 over the exact bytes of the response
    // body, so a difference in spacing alone would break the match.
    EXPECT_EQ(announced, AccountStore::sha256_hex(econ.body).substr(0, 16));
}

}  // namespace
