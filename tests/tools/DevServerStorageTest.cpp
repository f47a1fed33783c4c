// The stand-in server when its accounts database cannot be written: nothing is confirmed that a restart
// would lose. REST answers 503, a play action closes its connection with "try again later", memory
// goes back to what is stored, and the log says so once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "DevServer.h"
#include "PlayRooms.h"
#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using engine::Json;
using ConnId = DevServer::ConnId;

namespace {

// A disk with no room left for the database: the process may not grow a file past the size its
// write-ahead log has now, so the next commit fails the way it does on a full disk.
class FullDisk {
public:
    // Lowers only the soft limit and keeps rlim_max as it was, since a process without privileges
    // may raise its soft limit again only up to the hard one. The limit holds for the whole
    // process and every file it writes, not just the database.
    explicit FullDisk(const fs::path& wal) {
        // By default SIGXFSZ ends the process on a write past the limit. With the signal ignored
        // the write fails with EFBIG instead, which the database reports as an error.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_was);
        std::error_code ec;
        rlimit lim{rlim_t(fs::file_size(wal, ec)), _was.rlim_max};
        // When there is no log file yet, file_size sets ec and returns the largest possible value,
        // which would mean no limit at all, so the limit becomes 0 and no file can grow.
        if (ec) lim.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &_was); }
    // A copy would put the old limit back when it is destroyed, while the first object still
    // counts on the low one.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit _was{};
};

// Runs the server inside the test process with no sockets: requests are direct calls, and what the
// server sends or closes is recorded by connection id in inbox and closed.
class DevServerStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's database.
        dir = fs::temp_directory_path() / ("devserver_storage_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        engine::set_clock(&clock);
        engine::set_log_sink([this](bool, const std::string& line) { log.push_back(line); });
        start();
    }
    void TearDown() override {
        // The server goes first, while the clock and the log sink it uses are still in place. Both
        // refer to members of this fixture, so they are detached before it is destroyed.
        server.reset();
        engine::set_log_sink({});
        engine::set_clock(nullptr);
        fs::remove_all(dir);
    }
    // Also serves as a restart in the middle of a test: the old server is gone before the new one
    // opens the same folder, so what is found afterwards came from disk. inbox, closed and next
    // carry on, so connection ids are not used twice.
    void start() {
        server.reset();
        DevServer::Options o;
        o.data_dir = dir.string();
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->load());
        server->send_text = [this](ConnId id, std::string text) {
            inbox[id].push_back(engine::json_parse(text).value_or(Json()));
        };
        server->close_conn = [this](ConnId id, int code) { closed[id] = code; };
    }
    // SQLite names the write-ahead log after its database file with "-wal" added.
    fs::path wal() const { return dir / (std::string(AccountStore::DB_FILE) + "-wal"); }
    HttpResponseOut sign_in(const std::string& secret) {
        return server->http({"POST", "/v1/auth/guest", "", Json{{"device_secret", secret}}.dump()});
    }
    static std::string token_of(const HttpResponseOut& r) {
        return engine::jstr(engine::json_parse(r.body).value_or(Json::object()), "token", "");
    }
    // Null stands for any answer other than 200, so is_null() tells whether a token still leads to
    // an account.
    Json me(const std::string& token) {
        auto r = server->http({"GET", "/v1/me", "Bearer " + token, ""});
        return r.status == 200 ? engine::json_parse(r.body).value_or(Json())["account"] : Json();
    }
    // Returns the id even when the server refuses the connection during ws_open; the caller finds
    // that out from closed.
    ConnId join(const std::string& token) {
        ConnId id = next++;
        server->ws_open(id, "/v1/play?token=" + token + "&zone=tut&v=1-1");
        return id;
    }
    Json last(ConnId id, const std::string& t) {
        auto& v = inbox[id];
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            if (engine::jstr(*it, "t", "") == t) return *it;
        return nullptr;
    }
    size_t logged(const std::string& what) const {
        return size_t(std::count_if(log.begin(), log.end(),
                                    [&](const std::string& l) { return l.find(what) != std::string::npos; }));
    }

    engine::ManualClock clock{1000.0};
    fs::path dir;
    std::unique_ptr<DevServer> server;
    std::vector<std::string> log;
    std::map<ConnId, std::vector<Json>> inbox;
    // Reading with [] inserts a 0 for a connection that was not closed, so tests that expect an
    // open connection ask count() instead.
    std::map<ConnId, int> closed;
    ConnId next = 1;
};

TEST_F(DevServerStorageTest, OnAFullDiskRestCallsAnswer503AndEveryConfirmedAccountSurvives) {
    std::vector<std::string> kept;
    for (int i = 0; i < 5; ++i) {
        auto r = sign_in("kept-device-secret-" + std::to_string(1000 + i));
        ASSERT_EQ(r.status, 200);
        kept.push_back(token_of(r));
    }
    std::string name_before = engine::jstr(me(kept[0]), "name", "");
    {
        // Taken after the five sign-ins, so the size that is frozen already includes their
        // commits.
        FullDisk full(wal());
        for (int i = 0; i < 40; ++i) {
            auto r = sign_in("lost-device-secret-" + std::to_string(1000 + i));
            EXPECT_EQ(r.status, 503) << i;
            // A token in a failed answer would leave the client holding a sign-in that the
            // database does not know.
            EXPECT_EQ(r.body.find("token"), std::string::npos);
        }
        // Signing in again on a known device issues a token that can't be stored either.
        EXPECT_EQ(sign_in("kept-device-secret-1000").status, 503);
        auto rename = server->http({"POST", "/v1/me/name", "Bearer " + kept[0],
                                    Json{{"use", "custom"}, {"name", "Renamed"}}.dump()});
        EXPECT_EQ(rename.status, 503);
        EXPECT_EQ(server->http({"DELETE", "/v1/me", "Bearer " + kept[1], ""}).status, 503);
        // Reading goes on, and memory holds what is stored.
        EXPECT_EQ(engine::jstr(me(kept[0]), "name", ""), name_before);
        EXPECT_FALSE(me(kept[1]).is_null());
        EXPECT_EQ(server->accounts().size(), 5u);
        // The failed sign-in must not stay findable in memory, or a later call could succeed for
        // an account that a restart would drop.
        EXPECT_EQ(server->accounts().by_secret("lost-device-secret-1000"), nullptr);
    }
    // More than 40 writes failed above, yet the line appears once: it marks the change to failing,
    // not each failure.
    EXPECT_EQ(logged("cannot write the accounts database"), 1u);
    // The limit is lifted by now. The first write that succeeds ends the failing state and logs
    // the recovery, with no restart needed.
    auto r = sign_in("late-device-secret-0000000");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(logged("accounts database written again"), 1u);

    start();
    // The five kept accounts and the late one; none of the 40 refused ones came back from disk.
    EXPECT_EQ(server->accounts().size(), 6u);
    for (auto& t : kept) EXPECT_FALSE(me(t).is_null());
    EXPECT_EQ(engine::jstr(me(kept[0]), "name", ""), name_before);
    EXPECT_FALSE(me(token_of(r)).is_null());
}

TEST_F(DevServerStorageTest, APlayActionThatCannotBeStoredClosesToTryAgainAndIsUndone) {
    std::string a = token_of(sign_in("player-one-device-secret-00"));
    std::string b = token_of(sign_in("player-two-device-secret-00"));
    ConnId ca = join(a), cb = join(b);
    Json shirt_before = last(ca, "w")["st"]["shirt"];
    Json pants_before = last(ca, "w")["st"]["pants"];
    // Emptied so that the search for "st" below can only find a record sent after the disk filled
    // up.
    inbox.clear();
    {
        FullDisk full(wal());
        server->ws_message(ca, Json{{"t", "cz"}, {"s", 3}, {"p", 4}}.dump());
        EXPECT_EQ(closed[ca], PlayRooms::CLOSE_TRY_AGAIN);
        EXPECT_TRUE(last(ca, "st").is_null()) << "the change was confirmed";
        // The other player is still served and told that the first one left.
        EXPECT_FALSE(closed.count(cb));
        // The "l" record reaches the second player although the first one left through a storage
        // failure.
        EXPECT_FALSE(last(cb, "l").is_null());
        server->ws_message(cb, Json{{"t", "cz"}, {"s", 2}, {"p", 2}}.dump());
        EXPECT_EQ(closed[cb], PlayRooms::CLOSE_TRY_AGAIN);
        EXPECT_EQ(server->player_count(), 0u);
        // Until the disk has room, a welcome can't be stored either.
        ConnId again = join(a);
        EXPECT_EQ(closed[again], PlayRooms::CLOSE_TRY_AGAIN);
    }
    EXPECT_EQ(logged("cannot write the accounts database"), 1u);
    ConnId back = join(a);
    EXPECT_FALSE(closed.count(back));
    Json w = last(back, "w");
    ASSERT_FALSE(w.is_null());
    EXPECT_EQ(w["st"]["shirt"], shirt_before);
    EXPECT_EQ(w["st"]["pants"], pants_before);
    // The same message that closed the connection before is now confirmed, so the full disk was
    // the cause and not its content.
    server->ws_message(back, Json{{"t", "cz"}, {"s", 3}, {"p", 4}}.dump());
    EXPECT_EQ(last(back, "st")["st"]["shirt"], 3);
    start();
    w = last(join(a), "w");
    EXPECT_EQ(w["st"]["shirt"], 3);
}

}  // namespace
