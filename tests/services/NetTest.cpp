/*
 * Checks the network client's sign-in, retries, play connection and account calls against scripted
 * HTTP, WebSocket, page and clock fakes. A test starts the client, reads the request waiting in
 * the HTTP fake, answers it, and then looks at the client's status, its signals and the config
 * file on disk. Connection events go in through the socket made last, and update() lets the client
 * work through them. Time moves when a test advances the clock, which is how the back-off is
 * measured. Signal records and the socket counter carry over when a test builds a second client,
 * so loops compare against a value taken just before the step they check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/net/FakeHttp.h"
#include "services/Net.h"

using engine::Json;

namespace {

// A browser tab: its address and session storage; the reloads asked for are counted.
struct FakePage : engine::Page {
    // The default path selects the dev environment, which the URLs checked in sign_in() depend on.
    std::string host_ = "localhost", path_ = "/play-dev/", query_;
    // Lives in the page and not in the client, so an item set by one client is still there for the
    // next one built by fresh(), as in a tab that has reloaded.
    std::map<std::string, std::string> session;
    int reloads = 0;

    std::string host() const override { return host_; }
    std::string path() const override { return path_; }
    std::string query() const override { return query_; }
    // A key that was never set gives nullopt, which differs from a key stored with an empty value.
    std::optional<std::string> session_item(const std::string& key) const override {
        auto it = session.find(key);
        if (it == session.end()) return std::nullopt;
        return it->second;
    }
    void set_session_item(const std::string& key, const std::string& value) override { session[key] = value; }
    void remove_session_item(const std::string& key) override { session.erase(key); }
    // Nothing restarts by itself here: a test plays the reloaded page by calling fresh() with the
    // same page.
    void reload() override { ++reloads; }
    bool on_phone() const override { return false; }
    bool on_ios() const override { return false; }
    void vibrate(int) override {}
};

// SetUp() already builds a client but does not start it, so a test can still change the
// environment, the config file or the page first. Changes to the page or the transport need
// another make() or fresh().
class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Switches set in the developer's shell or left by an earlier test would otherwise change
        // the server, the offline mode or the display name.
        for (const char* k :
             {"QUILLORY_OFFLINE", "QUILLORY_ENV", "QUILLORY_API", "QUILLORY_WS", "QUILLORY_STORE"})
            engine::set_env(k, std::nullopt);
        engine::set_clock(&clock);
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("net_test_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        cfg = (dir / "net.cfg").string();
        make();
    }
    void TearDown() override {
        // The client goes before the clock is taken away and the folder is deleted, so its
        // destructor still finds both.
        n.reset();
        engine::set_clock(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Replaces the client but keeps the config file and the HTTP fake with whatever is pending in
    // it. Tests use this to start a client over a config file they have just written.
    void make() {
        n.reset();
        Net::Transport t;
        t.http = &http;
        t.page = page;
        // The client owns the socket. last_ws is only a borrowed pointer to the newest one, and it
        // moves on as soon as the client opens another connection.
        t.make_ws = [this] {
            auto ws = std::make_unique<engine::FakeWebSocket>();
            last_ws = ws.get();
            ++ws_made;
            return ws;
        };
        n = std::make_unique<Net>(t);
        n->cfg_path = cfg;
        n->proto = 3;
        n->data_ver = "7";
        n->status_changed.connect([this](int s) { statuses.push_back(s); });
        n->message.connect([this](Json m) { messages.push_back(m); });
        n->welcomed.connect([this](Json m) { welcomes.push_back(m); });
        n->account_changed.connect([this] { ++account_changes; });
    }

    // A new client over an empty user folder and a fresh transport.
    void fresh() {
        // The client holds a pointer to http, so it is destroyed before the fake is overwritten.
        // The assignment keeps the fake's address, which is what make() passes on again.
        n.reset();
        std::filesystem::remove(cfg);
        http = engine::FakeHttpClient();
        make();
    }

    // Reads the file from disk again, so it shows what a restarted client would find. "<missing>"
    // means the key was never written, while an empty result means it was stored as empty, as
    // happens to a refused token.
    std::string stored(const std::string& key) {
        auto l = engine::Cfg::load(cfg);
        return l.cfg.get_str("net", key, "<missing>");
    }

    // Answering takes the request out of the pending queue, so tests look at the returned
    // reference before they call http.respond().
    const engine::FakeHttpClient::Sent& req() {
        EXPECT_NE(http.front(), nullptr);
        return *http.front();
    }

    // Start and sign in as a guest with an account in the reply: IDLE afterwards.
    void sign_in(const std::string& token = "tok-1") {
        // A failed ASSERT in this helper returns from the helper alone; the calling test goes on.
        n->start();
        ASSERT_EQ(req().url, "https://dev-api.quillory.net/v1/auth/guest");
        // The account in the reply spares the client the GET /me that a reply with just a token
        // leads to.
        http.respond(200, Json{{"token", token}, {"account", {{"name", "Ann"}, {"avatar", 5}}}}.dump());
    }

    // Signed in, play wanted, connection open and welcomed.
    void go_online() {
        sign_in();
        n->play();
        ASSERT_EQ(n->status, Net::CONNECTING);
        // The order matters: the socket opens, the welcome is queued on it, and update() then
        // hands the welcome to the client, which takes it from CONNECTING to ONLINE.
        last_ws->open();
        last_ws->deliver(R"({"t":"w","sid":12,"room":"main-1","name":"Ann","st":{}})");
        n->update();
        ASSERT_EQ(n->status, Net::ONLINE);
    }

    // The update() after the close lets the client act on the code before the test looks at the
    // status.
    void fail_closes(int code) {
        last_ws->peer_close(code);
        n->update();
    }

    engine::ManualClock clock{100.0};
    // make() copies this pointer into the transport, so a test that sets it has to call fresh()
    // before the client sees the page.
    FakePage* page = nullptr;  // a web build's page when set
    engine::FakeHttpClient http;
    engine::FakeWebSocket* last_ws = nullptr;
    int ws_made = 0;
    std::unique_ptr<Net> n;
    std::filesystem::path dir;
    std::string cfg;
    // These records are not cleared by make() or fresh(), so they hold the signals of all clients
    // built within one test.
    std::vector<int> statuses;
    std::vector<Json> messages, welcomes;
    int account_changes = 0;
};

TEST_F(NetTest, FirstStartMakesSecretAndSignsInWithoutBearer) {
    // The secret must be on disk before the reply comes, as checked below. If it were saved after
    // the reply, a lost answer would leave an account on the server that this device could not
    // sign in to again.
    n->start();
    EXPECT_EQ(n->status, Net::AUTH);
    ASSERT_EQ(http.pending().size(), 1u);
    auto& r = req();
    EXPECT_EQ(r.method, "POST");
    EXPECT_FALSE(r.has_header("Authorization"));
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    auto body = engine::json_parse(r.body);
    ASSERT_TRUE(body);
    std::string secret = engine::jstr(*body, "device_secret", "");
    ASSERT_EQ(secret.size(), 43u);
    // The cast is needed because isalnum() is undefined for negative values, which a plain char
    // can hold.
    for (char c : secret) EXPECT_TRUE(isalnum((unsigned char)c) || c == '-' || c == '_') << c;
    EXPECT_EQ(stored("device_secret"), secret);

    http.respond(200, R"({"token":"tok-abc","account":{"name":"Ann"}})");
    EXPECT_EQ(stored("token_dev"), "tok-abc");
    EXPECT_EQ(n->status, Net::IDLE);
    EXPECT_EQ(account_changes, 1);
    struct stat st {};
    ASSERT_EQ(stat(cfg.c_str(), &st), 0);
    // The file holds the token and the device secret, so its owner alone may read or write it. The
    // mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // every secret is redacted from the log
    EXPECT_EQ(engine::log_redacted("x tok-abc y"), "x *** y");
    EXPECT_EQ(engine::log_redacted(secret), "***");
}

TEST_F(NetTest, SignInWithoutAccountFetchesMeBeforeLeavingAuth) {
    n->start();
    http.respond(200, R"({"token":"tok-2"})");
    // A token alone is not enough to leave AUTH: the client stays there until GET /me, sent with
    // the new token, has brought the account.
    EXPECT_EQ(n->status, Net::AUTH);
    auto& r = req();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, "https://dev-api.quillory.net/v1/me");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-2");
    http.respond(200, R"({"account":{"name":"Bo","avatar":9}})");
    EXPECT_EQ(n->status, Net::IDLE);
    EXPECT_EQ(n->display_name(), "Bo");
    EXPECT_EQ(n->avatar(), 9);
}

TEST_F(NetTest, SignInFailuresFallBackWithBackoff) {
    struct Case {
        int code;
        std::string body;
    };
    // None of these replies gives a usable token: no answer at all (code 0), an error status even
    // with a token in its body, text that is not JSON, a wrong key, an array instead of an object,
    // and an empty token.
    for (const Case& c : std::vector<Case>{{0, ""},
                                           {500, R"({"token":"x"})"},
                                           {200, "not json"},
                                           {200, R"({"tok":"x"})"},
                                           {200, R"(["token"])"},
                                           {200, R"({"token":""})"}}) {
        fresh();
        n->start();
        http.respond(c.code, c.body);
        EXPECT_EQ(n->status, Net::OFF) << c.code << " " << c.body;
        // "<missing>" and not an empty string: a failed sign-in must not write the token key at
        // all.
        EXPECT_EQ(stored("token_dev"), "<missing>");
    }
}

TEST_F(NetTest, StoredTokenRefusedOnMeSignsInAgainWithSameSecret) {
    // Both codes mean that the token is no longer accepted. The client clears it and goes straight
    // to guest sign-in without passing through OFF or waiting for a retry, and the kept secret
    // leads back to the same account.
    for (int code : {401, 403}) {
        fresh();
        engine::Cfg c;
        c.set("net", "token_dev", "old-token");
        c.set("net", "device_secret", "S3cretS3cretS3cretS3cretS3cretS3cretS3cret");
        ASSERT_TRUE(c.save(cfg));
        // make() and not fresh(), which would delete the config file saved just above.
        make();
        n->start();
        EXPECT_EQ(n->status, Net::AUTH);
        EXPECT_EQ(req().url, "https://dev-api.quillory.net/v1/me");
        http.respond(code, "");
        EXPECT_EQ(stored("token_dev"), "");
        EXPECT_EQ(n->status, Net::AUTH);
        ASSERT_NE(http.front(), nullptr);
        EXPECT_EQ(req().url, "https://dev-api.quillory.net/v1/auth/guest");
        EXPECT_EQ(req().body, R"({"device_secret":"S3cretS3cretS3cretS3cretS3cretS3cretS3cret"})");
    }
}

// A server error says nothing about the token, so it is kept and the fetch is repeated. The wait
// doubles from 1 s and is capped at 15 s: after 8 the next would be 16, which becomes 15 and stays
// there.
TEST_F(NetTest, ServerErrorOnMeRetriesAfter1_2_4_8_15_15) {
    engine::Cfg c;
    c.set("net", "token_dev", "tok");
    ASSERT_TRUE(c.save(cfg));
    make();
    n->start();
    std::vector<double> waits;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(req().url, "https://dev-api.quillory.net/v1/me");
        http.respond(500, "{}");
        ASSERT_EQ(n->status, Net::OFF);
        // Taken from the client's own deadline, so the loop can step to just before it and then
        // onto it. For the first wait, set at 100.0, that means no request at 100.99 and one at
        // 101.0.
        double wait = n->_retry_at - clock.now();
        waits.push_back(wait);
        // just before the retry nothing is asked; at the retry the fetch goes again
        clock.advance(wait - 0.01);
        n->update();
        EXPECT_EQ(http.pending().size(), 0u);
        clock.advance(0.01);
        n->update();
        ASSERT_EQ(http.pending().size(), 1u);
    }
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8, 15, 15}));
    EXPECT_EQ(stored("token_dev"), "tok");
    // success resets the back-off
    http.respond(200, R"({"name":"Cy"})");
    EXPECT_EQ(n->_backoff, 1.0);
    EXPECT_EQ(n->display_name(), "Cy");
}

TEST_F(NetTest, PlayFromEveryStatus) {
    struct Case {
        Net::Status from;
        Net::Status to;
        bool connects;
    };
    // Play opens a socket from IDLE and REPLACED. In AUTH and OFF it is just remembered in
    // want_play, for the end of the sign-in or the next retry to act on. OUTDATED stays as it is,
    // since connecting again with the same client would not help.
    std::vector<Case> cases = {
        {Net::IDLE, Net::CONNECTING, true},    {Net::REPLACED, Net::CONNECTING, true},
        {Net::OUTDATED, Net::OUTDATED, false}, {Net::CONNECTING, Net::CONNECTING, false},
        {Net::ONLINE, Net::ONLINE, false},     {Net::AUTH, Net::AUTH, false},
        {Net::OFF, Net::OFF, false},
    };
    for (auto& c : cases) {
        fresh();
        sign_in();
        // Counted after sign_in() because fresh() does not set ws_made back to zero.
        int before = ws_made;
        // Written directly to put the client into a status without playing out the events that
        // lead to it.
        n->status = c.from;
        n->play();
        EXPECT_TRUE(n->want_play);
        EXPECT_EQ(n->status, c.to) << int(c.from);
        EXPECT_EQ(ws_made - before, c.connects ? 1 : 0) << int(c.from);
    }
}

TEST_F(NetTest, PlayWhileAuthConnectsOnceAccountKnownAndWhileOffAtRetry) {
    n->start();
    n->play();
    EXPECT_EQ(n->status, Net::AUTH);
    http.respond(200, R"({"token":"t"})");
    // The token has arrived but the account has not, so the wanted connection still has to wait
    // for the /me reply.
    EXPECT_EQ(ws_made, 0);
    http.respond(200, R"({"name":"D"})");
    EXPECT_EQ(n->status, Net::CONNECTING);
    EXPECT_EQ(ws_made, 1);

    // a connection that never opens fails to OFF; the retry connects again
    last_ws->peer_close(engine::WebSocket::CLOSE_ABNORMAL);
    n->update();
    EXPECT_EQ(n->status, Net::OFF);
    // One second is the first back-off step; the retry finds play still wanted and the token still
    // present, so it connects without signing in again.
    clock.advance(1.0);
    n->update();
    EXPECT_EQ(n->status, Net::CONNECTING);
    EXPECT_EQ(ws_made, 2);
}

TEST_F(NetTest, CloseCodes) {
    struct Case {
        int code;
        Net::Status status;
        bool token_kept;
        bool retries;
    };
    // 4001 drops the token, so the retry has to sign in first. 4002 and 4005 end the retries:
    // reconnecting after 4002 would push out the session that replaced this one, and after 4005 it
    // would be refused again. Other codes, unknown ones included, count as a lost connection and
    // are retried with the same token.
    for (const Case& c : std::vector<Case>{{4001, Net::OFF, false, true},
                                           {4002, Net::REPLACED, true, false},
                                           {4005, Net::OUTDATED, true, false},
                                           {1000, Net::OFF, true, true},
                                           {1006, Net::OFF, true, true},
                                           {1013, Net::OFF, true, true},  // the server could not store
                                           {4003, Net::OFF, true, true}}) {
        fresh();
        go_online();
        fail_closes(c.code);
        EXPECT_EQ(n->status, c.status) << c.code;
        EXPECT_EQ(n->sid, -1);
        EXPECT_EQ(n->_token.empty(), !c.token_kept) << c.code;
        EXPECT_EQ(stored("token_dev"), c.token_kept ? "tok-1" : "") << c.code;
        int made = ws_made;
        // Longer than the 15 s cap, so a retry that is planned at all must be due by now.
        clock.advance(20.0);
        n->update();
        // A retry shows up as a new socket when the token was kept, or as a pending sign-in
        // request when it was dropped.
        bool retried = ws_made > made || http.pending().size() > 0;
        EXPECT_EQ(retried, c.retries) << c.code;
        if (c.code == 4001) {
            // the retry signs in again as a guest with the stored secret
            ASSERT_NE(http.front(), nullptr);
            EXPECT_EQ(req().url, "https://dev-api.quillory.net/v1/auth/guest");
            EXPECT_NE(req().body.find(stored("device_secret")), std::string::npos);
        }
    }
}

TEST_F(NetTest, ReplacedStaysUntilPlayAndLeaveGivesIdle) {
    go_online();
    fail_closes(4002);
    // Far beyond the longest back-off: waiting does not bring a replaced client back, a new play()
    // does.
    clock.advance(60);
    n->update();
    EXPECT_EQ(n->status, Net::REPLACED);
    n->leave();
    EXPECT_EQ(n->status, Net::IDLE);
    EXPECT_FALSE(n->want_play);
    n->play();
    EXPECT_EQ(n->status, Net::CONNECTING);
}

TEST_F(NetTest, MessagesBeforeWelcomeAreHandedOnAndSendsDropped) {
    sign_in();
    n->play();
    last_ws->open();
    // Sent while the socket is open but before the welcome, so it is dropped and not queued;
    // nothing turns up in sent later either.
    n->send(Json{{"t", "pi"}, {"c", 1}});
    last_ws->deliver(R"({"t":"j","p":[3,"x",0,0,0,0]})");
    last_ws->deliver("not json");
    last_ws->deliver("[1,2]");
    last_ws->deliver(R"({"t":"w","room":"r"})");  // no sid: dropped whole
    n->update();
    // Four frames went in and one came out: "j" is a valid object with a type, while the plain
    // text, the array and the welcome without a sid are discarded.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(welcomes.empty());
    EXPECT_EQ(n->status, Net::CONNECTING);
    EXPECT_TRUE(last_ws->sent.empty());

    last_ws->deliver(R"({"t":"w","sid":4,"room":"main-2","st":{}})");
    last_ws->deliver(R"({"t":"zz"})");
    n->update();
    EXPECT_EQ(n->status, Net::ONLINE);
    EXPECT_EQ(n->sid, 4);
    EXPECT_EQ(n->room, "main-2");
    ASSERT_EQ(welcomes.size(), 1u);
    // The "j" from before plus "zz". The welcome is not among them, because it goes out through
    // its own signal.
    EXPECT_EQ(messages.size(), 2u);  // the unknown type is still handed on
    n->send(Json{{"t", "pi"}, {"c", 2}});
    ASSERT_EQ(last_ws->sent.size(), 1u);
    // The text is compared exactly, so Json must keep keys in the order they were added; sorted
    // keys would put "c" before "t".
    EXPECT_EQ(last_ws->sent[0], R"({"t":"pi","c":2})");
}

TEST_F(NetTest, FramesOfAConnectionLeftByAHandlerAreNotHandedOn) {
    go_online();
    // a level switch: the handler of the first frame leaves and asks for a new connection at once
    bool restarted = false;
    // Connected after the fixture's recorder, so the first frame is recorded as well. The flag
    // stops the handler from restarting the connection a second time if another message reaches
    // it.
    n->message.connect([&](Json) {
        if (restarted) return;
        restarted = true;
        n->leave();
        n->play();
    });
    int made = ws_made;
    // Both frames are waiting on the old connection before update() runs. Once the handler has
    // left, the second belongs to a connection that is gone, and handing it on would mix old state
    // into the new session.
    last_ws->deliver(R"({"t":"lvl","level":"tutorial"})");
    last_ws->deliver(R"({"t":"st","st":{}})");
    n->update();
    EXPECT_EQ(ws_made, made + 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["t"], "lvl");
    EXPECT_EQ(n->status, Net::CONNECTING);
}

TEST_F(NetTest, ReconnectOnlyFromOffOrReplaced) {
    struct Case {
        Net::Status from;
        bool starts;
    };
    for (const Case& c : std::vector<Case>{{Net::OFF, true},
                                           {Net::REPLACED, true},
                                           {Net::IDLE, false},
                                           {Net::OUTDATED, false},
                                           {Net::AUTH, false}}) {
        fresh();
        sign_in();
        // Play is wanted in each case, so the status alone decides whether reconnect() opens a
        // socket.
        n->want_play = true;
        n->status = c.from;
        int before = ws_made;
        n->reconnect();
        EXPECT_EQ(ws_made - before, c.starts ? 1 : 0) << int(c.from);
        EXPECT_EQ(n->status, c.starts ? Net::CONNECTING : c.from) << int(c.from);
    }
}

TEST_F(NetTest, WelcomeNameAdoptedOnlyWhenDifferent) {
    sign_in();
    int before = account_changes;
    n->play();
    last_ws->open();
    last_ws->deliver(R"({"t":"w","sid":1,"name":"Ann","st":{}})");
    n->update();
    // The welcome repeats the name from the sign-in reply, so no signal is sent. The second
    // welcome, on the same connection, brings a different name and counts once.
    EXPECT_EQ(account_changes, before);
    last_ws->deliver(R"({"t":"w","sid":1,"name":"Zed","st":{}})");
    n->update();
    EXPECT_EQ(account_changes, before + 1);
    EXPECT_EQ(n->display_name(), "Zed");
}

TEST_F(NetTest, PlayUrlFormat) {
    // The token is percent-encoded: a bare "+" in a query is commonly read as a space, and "/" and
    // "=" are escaped too. The version joins protocol 3 and data version 7 as "3-7".
    EXPECT_EQ(Net::play_url("ws://127.0.0.1:9/play", "a b+c/=", "tut", 3, "7"),
              "ws://127.0.0.1:9/play?token=a%20b%2Bc%2F%3D&zone=tut&v=3-7");
    // Set after the client was built, which works because the address is not read before start().
    engine::set_env("QUILLORY_WS", "ws://127.0.0.1:5000/play");
    sign_in();
    n->zone = "tut";
    n->play();
    EXPECT_EQ(last_ws->url, "ws://127.0.0.1:5000/play?token=tok-1&zone=tut&v=3-7");
    engine::set_env("QUILLORY_WS", std::nullopt);
}

TEST_F(NetTest, EnvironmentAndAddressSwitches) {
    // An unknown environment name falls back to dev. Replacing the API address leaves the play
    // address at dev's own, as the _ws_url check shows.
    engine::set_env("QUILLORY_ENV", "staging");
    engine::set_env("QUILLORY_API", "http://127.0.0.1:7/x");
    n->start();
    EXPECT_EQ(n->env, "dev");
    EXPECT_EQ(n->_api, "http://127.0.0.1:7/x");
    EXPECT_EQ(n->_ws_url, Net::server("dev").ws);
    EXPECT_EQ(req().url, "http://127.0.0.1:7/x/auth/guest");
    engine::set_env("QUILLORY_ENV", "prod");
    fresh();
    n->start();
    EXPECT_EQ(n->env, "prod");
    http.respond(200, R"({"token":"p1","account":{"name":"P"}})");
    // The token key follows the environment, not the address: the API override is still set here,
    // yet the token goes under "token_prod". Tokens of dev and prod therefore never overwrite each
    // other.
    EXPECT_EQ(stored("token_prod"), "p1");
    engine::set_env("QUILLORY_ENV", std::nullopt);
    engine::set_env("QUILLORY_API", std::nullopt);
}

TEST_F(NetTest, PageChoosesEnvironmentByItsPathAndImportsItsQueryOnLoopback) {
    struct Case {
        std::string host, path, query, env;
        bool offline;
    };
    FakePage p;
    page = &p;
    // A path of /play-dev, with or without more after it, gives dev, and other paths give prod.
    // Query switches count when the whole host name is a loopback one, so "localhost.evil" does
    // not match. A switch without a value, as in the sixth case, is on.
    for (const Case& c :
         std::vector<Case>{{"localhost", "/play-dev/", "", "dev", false},
                           {"localhost", "/play-dev", "", "dev", false},
                           {"play.quillory.net", "/play/", "", "prod", false},
                           {"play.quillory.net", "/", "", "prod", false},
                           {"localhost", "/", "?QUILLORY_OFFLINE=1", "prod", true},
                           {"127.0.0.1", "/play-dev/x", "?a=1&QUILLORY_OFFLINE", "dev", true},
                           {"quillory.net", "/play-dev/", "?QUILLORY_OFFLINE=1", "dev", false},
                           {"localhost.evil", "/", "?QUILLORY_OFFLINE=1", "prod", false}}) {
        p.host_ = c.host;
        p.path_ = c.path;
        p.query_ = c.query;
        fresh();
        n->start();
        EXPECT_EQ(n->env, c.env) << c.host << c.path;
        EXPECT_EQ(n->enabled(), !c.offline) << c.host << c.query;
        // An imported switch lands in the process environment and would keep the next case
        // offline.
        engine::set_env("QUILLORY_OFFLINE", std::nullopt);
    }
    page = nullptr;
}

TEST_F(NetTest, PageReloadsOnceAfterAnOutdatedClientClose) {
    FakePage p;
    page = &p;
    fresh();
    go_online();
    fail_closes(4005);
    // The reload is marked in the session storage. Without that mark, a server that still refuses
    // the reloaded page would make it reload for ever.
    EXPECT_EQ(n->status, Net::OUTDATED);
    EXPECT_EQ(p.reloads, 1);
    EXPECT_EQ(p.session_item(Net::RELOADED_ITEM), "1");
    // The reloaded page (same tab, same session storage) is still too old: closed before any welcome,
    // it stays OUTDATED.
    fresh();
    // go_online() would not do here, because its welcome clears the mark.
    sign_in();
    n->play();
    last_ws->open();
    fail_closes(4005);
    EXPECT_EQ(n->status, Net::OUTDATED);
    EXPECT_EQ(p.reloads, 1);
    // A welcome shows the client is current again: a later outdated close may reload once more.
    fresh();
    go_online();
    EXPECT_FALSE(p.session_item(Net::RELOADED_ITEM));
    fail_closes(4005);
    EXPECT_EQ(p.reloads, 2);
    page = nullptr;
}

TEST_F(NetTest, OfflineModeDoesNothing) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    n->start();
    n->play();
    n->update();
    EXPECT_FALSE(n->enabled());
    EXPECT_EQ(n->status, Net::OFF);
    // history also holds requests that were already answered, so zero means that none was ever
    // sent.
    EXPECT_EQ(http.history.size(), 0u);
    EXPECT_EQ(ws_made, 0);
    EXPECT_EQ(n->display_name(), "Offline");
    // Takes effect on the same client without a restart, so display_name() looks at the switch
    // when it is called.
    engine::set_env("QUILLORY_STORE", "1");
    EXPECT_EQ(n->display_name(), "RavaraDeza");
    engine::set_env("QUILLORY_STORE", std::nullopt);
    engine::set_env("QUILLORY_OFFLINE", std::nullopt);
}

TEST_F(NetTest, CustomNameReplies) {
    struct Case {
        int code;
        std::string body;
        bool ok;
        std::string err;
    };
    sign_in();
    // The server's error text is passed on for a 400 with a JSON "error" field; the other failures
    // become "network", even a 500 that names an error. A 200 counts as success when it carries a
    // name that is not empty.
    for (const Case& c :
         std::vector<Case>{{200, R"({"name":"Neo","name_source":"custom","custom_name":"Neo"})", true, ""},
                           {400, R"({"error":"name_chars"})", false, "name_chars"},
                           {400, "oops <html>", false, "network"},
                           {400, R"({"other":1})", false, "network"},
                           {500, R"({"error":"boom"})", false, "network"},
                           {200, R"({"name":""})", false, "network"},
                           {0, "", false, "network"}}) {
        // Starts as the opposite of what is expected, so a callback that never runs fails the
        // test.
        bool got_ok = !c.ok;
        std::string got_err = "?";
        n->set_custom_name("Neo", [&](bool ok, const std::string& err) {
            got_ok = ok;
            got_err = err;
        });
        EXPECT_EQ(req().url, "https://dev-api.quillory.net/v1/me/name");
        EXPECT_EQ(req().body, R"({"use":"custom","name":"Neo"})");
        http.respond(c.code, c.body);
        EXPECT_EQ(got_ok, c.ok) << c.body;
        EXPECT_EQ(got_err, c.err) << c.body;
    }
    // Still the value from the first case: the failed replies after it left the account alone.
    EXPECT_EQ(n->account["name_source"], "custom");
}

TEST_F(NetTest, RerollAvatarAndName) {
    sign_in();
    bool ok = false;
    n->reroll_avatar([&](bool r) { ok = r; });
    http.respond(200, R"({"avatar":77.9})");
    EXPECT_TRUE(ok);
    // The number arrives as 77.9 and is cut to 77, not rounded to 78.
    EXPECT_EQ(n->avatar(), 77);
    // ok is still true from the first call, so the false below proves that the second callback
    // ran.
    n->reroll_avatar([&](bool r) { ok = r; });
    http.respond(200, R"({"x":1})");
    EXPECT_FALSE(ok);
    n->reroll_name([&](bool r) { ok = r; });
    http.respond(200, R"({"name":"Rolled"})");
    EXPECT_TRUE(ok);
    EXPECT_EQ(n->display_name(), "Rolled");
}

TEST_F(NetTest, DeleteGivesNewSecretAndFreshGuest) {
    go_online();
    std::string old_secret = stored("device_secret");
    bool ok = false;
    // Deletion ends the play session, clears the token and signs in at once as a new guest. A new
    // secret is essential, since the secret is what identifies the device to guest sign-in.
    n->delete_account([&](bool r) { ok = r; });
    EXPECT_EQ(req().method, "DELETE");
    http.respond(204, "");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(n->account.empty());
    EXPECT_EQ(n->sid, -1);
    EXPECT_EQ(stored("token_dev"), "");
    EXPECT_EQ(n->status, Net::AUTH);
    ASSERT_NE(http.front(), nullptr);
    EXPECT_EQ(req().url, "https://dev-api.quillory.net/v1/auth/guest");
    std::string fresh = stored("device_secret");
    EXPECT_EQ(fresh.size(), 43u);
    EXPECT_NE(fresh, old_secret);
    EXPECT_NE(req().body.find(fresh), std::string::npos);
}

TEST_F(NetTest, FailedDeleteChangesNothing) {
    sign_in();
    // Starts as true, so the check below also shows that the callback was called.
    bool ok = true;
    n->delete_account([&](bool r) { ok = r; });
    http.respond(500, "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(stored("token_dev"), "tok-1");
    EXPECT_EQ(n->status, Net::IDLE);
}

TEST_F(NetTest, LateRefusalForOlderTokenKeepsNewerToken) {
    engine::Cfg c;
    c.set("net", "token_dev", "old");
    ASSERT_TRUE(c.save(cfg));
    make();
    n->start();  // GET /me with "old" in flight
    // This wallet answers within the call, so the verify request is already waiting when the
    // challenge reply has been handled.
    n->set_wallet_sign_in([](const std::string&, std::function<void(const Json&)> cb) {
        cb(Json{{"ok", true},
                {"pubkey", "PK"},
                {"message_b64", "bQ=="},
                {"signature_b64", "cw=="},
                {"label", "L"}});
    });
    Json result;
    n->connect_wallet("link", [&](const Json& r) { result = r; });
    // hold back the old /me answer, let the wallet link finish with a new token first
    ASSERT_EQ(http.pending().size(), 2u);
    // A copy, because cancel() takes the request out of the fake while its callback is still
    // needed at the end of the test.
    auto me_old = http.pending()[0];
    ASSERT_TRUE(me_old.url.ends_with("/me"));
    http.cancel(me_old.id);
    http.respond(200, R"({"code":"abc","statement":"sign me"})");  // challenge
    EXPECT_NE(req().body.find("\"pubkey\":\"PK\""), std::string::npos);
    http.respond(200, R"({"token":"new","merged":false})");  // verify
    EXPECT_EQ(stored("token_dev"), "new");
    http.respond(200, R"({"account":{"name":"Wal","identities":[{"provider":"solana","display":"PK..x"}]}})");
    EXPECT_EQ(result["ok"], true);
    EXPECT_TRUE(n->has_identity("solana"));
    EXPECT_EQ(n->identity_display("solana"), "PK..x");
    // now the old /me answer arrives with 401
    me_old.callback(401, "");
    EXPECT_EQ(n->_token, "new");
    EXPECT_EQ(stored("token_dev"), "new");
}

TEST_F(NetTest, WalletLinkRefusals) {
    struct Case {
        int code;
        std::string body;
        std::string err;
    };
    sign_in();
    n->set_wallet_sign_in([](const std::string&, std::function<void(const Json&)> cb) {
        cb(Json{{"ok", true},
                {"pubkey", "PK"},
                {"message_b64", "bQ=="},
                {"signature_b64", "cw=="},
                {"label", "L"}});
    });
    // A 409 means "identity_in_use" whatever its body says. A 400 passes on its "error" field, and
    // a body that cannot be read or a 500 gives "network". The session token survives in each
    // case.
    for (const Case& c : std::vector<Case>{{409, "{}", "identity_in_use"},
                                           {400, R"({"error":"bad_signature"})", "bad_signature"},
                                           {400, "nope", "network"},
                                           {500, "", "network"}}) {
        Json result;
        n->connect_wallet("link", [&](const Json& r) { result = r; });
        // A challenge without a statement is still accepted, but one without a code ends the
        // attempt, as the last part of the test shows.
        http.respond(200, R"({"code":"abc"})");
        http.respond(c.code, c.body);
        EXPECT_EQ(result, (Json{{"ok", false}, {"error", c.err}, {"merged", false}})) << c.body;
        EXPECT_EQ(stored("token_dev"), "tok-1");
    }
    Json result;
    n->connect_wallet("link", [&](const Json& r) { result = r; });
    http.respond(200, R"({"statement":"no code"})");
    EXPECT_EQ(result["error"], "network");
}

TEST_F(NetTest, RefreshMeStoresUnwrappedAccount) {
    sign_in();
    n->refresh_me();
    http.respond(200, R"({"account":{"name":"Inner","avatar":3}})");
    EXPECT_EQ(n->display_name(), "Inner");
    // The wrapper is removed before storing, so readers of account find the fields at the top
    // level whichever form the server sent.
    EXPECT_FALSE(n->account.contains("account"));
    n->refresh_me();
    http.respond(200, R"({"name":"Flat"})");
    EXPECT_EQ(n->display_name(), "Flat");
    n->refresh_me();
    // The body holds a usable name, but the error status comes first and the old account stays.
    http.respond(500, R"({"name":"Err"})");
    EXPECT_EQ(n->display_name(), "Flat");
}

TEST_F(NetTest, ApiCallsCarryBearerAndParseBodies) {
    sign_in();
    int code = -1;
    // Starts as something other than null, so the null check below proves that the callback set
    // it.
    Json data = 1;
    n->api("GET", "/economy", nullptr, [&](int c, const Json& d) {
        code = c;
        data = d;
    });
    EXPECT_EQ(req().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(req().body, "");
    http.respond(200, "<html>");
    // The status is passed on unchanged while the unreadable body becomes null, so a caller must
    // check the data even after a 200.
    EXPECT_EQ(code, 200);
    EXPECT_TRUE(data.is_null());
    // a request that cannot start answers at once
    http.refuse_all = true;
    code = -1;
    // The callback runs before api() returns, so callers must have whatever it uses ready before
    // they make the call.
    n->api("POST", "/x", Json::object(), [&](int c, const Json& d) {
        code = c;
        data = d;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(data.is_null());
}

TEST_F(NetTest, LeaveClosesAndKeepsAccount) {
    go_online();
    auto* ws = last_ws;
    (void)ws;
    n->leave();
    EXPECT_EQ(n->status, Net::IDLE);
    EXPECT_EQ(n->sid, -1);
    EXPECT_EQ(n->connection(), nullptr);
    EXPECT_EQ(n->display_name(), "Ann");
    // The connection is gone, so the message has nowhere to go and is dropped.
    n->send(Json{{"t", "pi"}});
    // leave from OFF keeps OFF
    n->status = Net::OFF;
    n->leave();
    EXPECT_EQ(n->status, Net::OFF);
    clock.advance(100);
    n->update();
    EXPECT_EQ(n->status, Net::IDLE);  // the due retry finds no play wanted
}

TEST_F(NetTest, StatusChangedOnlyOnRealChange) {
    go_online();
    // Five statuses have been held but four are reported, as the OFF that the client begins with
    // is not a change. Setting the same status again must not add an entry.
    EXPECT_EQ(statuses, (std::vector<int>{Net::AUTH, Net::IDLE, Net::CONNECTING, Net::ONLINE}));
}

TEST_F(NetTest, QuerySwitchesOnlyFromLocalHost) {
    engine::set_env("QUILLORY_QTEST", std::nullopt);
    Net::import_query_switches("example.com", "?QUILLORY_QTEST=1");
    EXPECT_FALSE(engine::env("QUILLORY_QTEST"));
    // The empty part before the first "&" is skipped, %20 is decoded to a space, a switch without
    // a value becomes "1", and OTHER is ignored because it lacks the QUILLORY_ prefix.
    Net::import_query_switches("localhost", "?&QUILLORY_QTEST=a%20b&OTHER=1&QUILLORY_QFLAG");
    EXPECT_EQ(engine::env("QUILLORY_QTEST").value_or(""), "a b");
    EXPECT_EQ(engine::env("QUILLORY_QFLAG").value_or(""), "1");
    EXPECT_FALSE(engine::env("OTHER"));
    // These two names are not in the list that SetUp() clears, so the test has to remove them
    // itself.
    engine::set_env("QUILLORY_QTEST", std::nullopt);
    engine::set_env("QUILLORY_QFLAG", std::nullopt);
}

}  // namespace
