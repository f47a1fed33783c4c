// End-to-end: the real stand-in server as a child process on a loopback port, the real client transport.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ServerProcess.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/net/WebSocket.h"
#include "services/Net.h"

using engine::Json;
namespace fs = std::filesystem;

namespace {

// Two clocks are at work: the clients run on the manual clock below, which moves only by
// advance(), while the server process runs on real time. Waits for the server therefore pump in
// real time, and client timers need advance().
class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("devserver_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Settings left in the caller's shell could otherwise put the client in offline mode or in
        // another environment.
        engine::set_env("QUILLORY_OFFLINE", std::nullopt);
        engine::set_env("QUILLORY_ENV", std::nullopt);
        engine::set_clock(&clock);
    }
    void TearDown() override {
        // The clients go while the server and the clock they use still exist.
        clients.clear();
        server.kill_now();
        engine::set_clock(nullptr);
        fs::remove_all(dir);
    }

    // The signal handlers made in client() keep a plain pointer to this object, so it has to stay
    // at one address for as long as its Net lives.
    struct Client {
        std::unique_ptr<Net> net;
        std::vector<Json> msgs;
        std::vector<Json> welcomes;
        int seq = 0;

        // The newest received message of type t, or null.
        Json last(const std::string& t) const {
            for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
                if (engine::jstr(*it, "t", "") == t) return *it;
            return nullptr;
        }
        size_t count(const std::string& t) const {
            size_t n = 0;
            for (auto& m : msgs) n += engine::jstr(m, "t", "") == t;
            return n;
        }
    };

    // A client with its own connection file (and so its own device secret).
    Client& client(const std::string& name, const std::string& zone = "tut", int proto = -1,
                   bool tls = false) {
        // These variables belong to the whole process, so they are set again for each client,
        // before its Net is made.
        std::string host = "127.0.0.1:" + std::to_string(server.port);
        engine::set_env("QUILLORY_API", (tls ? "https://" : "http://") + host);
        engine::set_env("QUILLORY_WS", (tls ? "wss://" : "ws://") + host + "/play");
        auto c = std::make_unique<Client>();
        c->net = std::make_unique<Net>();
        c->net->cfg_path = (dir / (name + ".cfg")).string();
        // A negative proto selects the current version, 1. Zero is passed on as given, which is
        // how a test plays an outdated client.
        c->net->proto = proto >= 0 ? proto : 1;
        c->net->data_ver = "1";
        c->net->zone = zone;
        // Taken before the move into the vector. It stays valid as the vector grows, because only
        // the unique_ptrs move and not the Clients they own.
        Client* raw = c.get();
        // Connected before start(), so the first messages are recorded too.
        c->net->message.connect([raw](Json m) { raw->msgs.push_back(m); });
        c->net->welcomed.connect([raw](Json m) { raw->welcomes.push_back(m); });
        c->net->start();
        c->net->play();
        clients.push_back(std::move(c));
        return *raw;
    }

    // Updates every client on each turn, so that waiting for one does not stop the others from
    // answering.
    void pump() {
        for (auto& c : clients) c->net->update();
    }
    bool until(std::function<bool()> done) {
        return pump_until([this] { pump(); }, done);
    }
    bool online(Client& c) {
        return until([&] { return c.net->is_online(); });
    }

    // Walks from a to b at 6 m/s (the server judges poses against the running speed), a pose every 0.1 s
    // of real time, since the server keeps its own clock; ct counts on from ct0.
    void walk(Client& c, std::pair<double, double> a, std::pair<double, double> b, int64_t ct0) {
        // From (0, 10) to (0, -5) is 15 m, which makes 25 steps of 0.6 m and takes 2.5 s.
        double d = std::hypot(b.first - a.first, b.second - a.second);
        // At least one step, so that a walk of no length still sends a pose and f is not divided
        // by zero.
        int steps = std::max(1, int(std::ceil(d / 0.6)));
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= steps; ++i) {
            // Counted from the start of the walk and not from the last pose, so small delays do
            // not add up.
            auto due = start + std::chrono::milliseconds(100 * i);
            pump_until([this] { pump(); }, [&] { return std::chrono::steady_clock::now() >= due; });
            double f = double(i) / steps;
            c.net->send(Json{{"t", "u"},
                             {"x", a.first + (b.first - a.first) * f},
                             {"z", a.second + (b.second - a.second) * f},
                             {"y", 0.0},
                             {"h", 0.0},
                             {"ct", ct0 + i}});
        }
    }

    // The newest "st" record wins, and the latest welcome serves until one has come; -1 means that
    // no amount is known. After msgs is cleared the value falls back to the welcome's, which may
    // be older.
    double money(const Client& c) {
        Json st = c.last("st");
        if (st.is_null() && !c.welcomes.empty()) return engine::jreal(c.welcomes.back()["st"], "money", -1);
        return engine::jreal(engine::jget(st, "st"), "money", -1);
    }

    engine::ManualClock clock{1000.0};
    fs::path dir;
    ServerProcess server;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(DevServerTest, SignInWelcomeClaimSellBuyAndOpenChest) {
    ASSERT_TRUE(server.start((dir / "data").string()));
    Client& a = client("a");
    ASSERT_TRUE(online(a));
    ASSERT_EQ(a.welcomes.size(), 1u);
    // Refers into the vector, so it holds only as long as no second welcome is added.
    const Json& w = a.welcomes[0];
    EXPECT_EQ(w["level"], "tutorial");
    EXPECT_TRUE(w["st"].is_object());
    EXPECT_GT(a.net->sid, 0);
    EXPECT_FALSE(a.net->display_name().empty());
    ASSERT_TRUE(until([&] { return a.count("bl") == 1; }));  // the block list follows the welcome

    // two copper coins of the tutorial island near its spawn claimed with bare hands: both accepted, the
    // server's backpack holds them
    a.net->send(Json{
        {"t", "u"}, {"x", 0.0}, {"z", 10.0}, {"y", 0.0}, {"h", 0.0}, {"ct", 10}, {"p", {{4, 1}, {6, 2}}}});
    // An "s" record can also come without "a", so the wait asks for the key and not just for the
    // type.
    ASSERT_TRUE(until([&] { return !a.last("s").is_null() && a.last("s").contains("a"); }));
    Json s = a.last("s");
    // Each claim was sent as spot and claim number, and each answer is claim number and result:
    // {4, 1} and {6, 2} come back as {1, 1} and {2, 1}, both accepted.
    EXPECT_EQ(s["a"], (Json{{1, 1}, {2, 1}}));
    EXPECT_EQ(s["b"][0], 2);
    // the same spot again is not alive any more, an unknown spot is refused
    a.msgs.clear();
    // Claim numbers go on from 3, so these answers cannot be mistaken for the first two. Clearing
    // msgs keeps the old "s" record from ending the wait at once.
    a.net->send(Json{{"t", "u"}, {"p", {{4, 3}, {99999, 4}}}});
    ASSERT_TRUE(until([&] { return !a.last("s").is_null() && a.last("s").contains("a"); }));
    EXPECT_EQ(a.last("s")["a"], (Json{{3, 0}, {4, 0}}));

    // selling away from the pad does nothing; on the pad the money comes in a state record
    a.net->send(Json{{"t", "d"}});
    // ct runs from 21 to 45 here, above the 10 sent with the first pose.
    walk(a, {0.0, 10.0}, {0.0, -5.0}, 20);
    a.net->send(Json{{"t", "d"}});
    ASSERT_TRUE(until([&] { return money(a) == 2.0; }));

    // buying: refused without the money, then with money from the administrator card
    a.net->send(Json{{"t", "b"}, {"id", "magnet"}, {"tier", 0}});
    a.net->send(Json{{"t", "adm"}, {"op", "money"}, {"amount", 600.0}});
    // 2 from the sale plus 600: the purchase refused before took nothing.
    ASSERT_TRUE(until([&] { return money(a) == 602.0; }));
    a.net->send(Json{{"t", "b"}, {"id", "magnet"}, {"tier", 0}});
    // Tier 0 is a real tier, so a missing magnet has to read as -1 to be told apart from it.
    ASSERT_TRUE(until([&] { return engine::jint(engine::jget(a.last("st"), "st"), "magnet", -1) == 0; }));
    // 602 less the price of 10, which the 2 coins held at the first try did not cover.
    EXPECT_EQ(money(a), 592.0);

    // a chest bought and opened at once
    a.net->send(Json{{"t", "bc"}, {"c", 0}, {"open", true}});
    ASSERT_TRUE(until([&] { return !a.last("ocr").is_null(); }));
    Json ocr = a.last("ocr");
    EXPECT_EQ(ocr["c"], 0);
    // The test does not choose which pet comes out, so it checks that one was named and not which.
    EXPECT_GE(engine::jint(ocr, "pet", -1, -1, 100), 0);
    EXPECT_GE(engine::jint(ocr, "u", -1), 1);
    ASSERT_TRUE(
        until([&] { return engine::jlen(engine::jarr(engine::jget(a.last("st"), "st"), "pets")) == 1; }));
    // a ping comes back
    a.net->send(Json{{"t", "pi"}, {"c", 1234}});
    ASSERT_TRUE(until([&] { return !a.last("po").is_null(); }));
    EXPECT_EQ(a.last("po")["c"], 1234);
}

TEST_F(DevServerTest, SecondClientInSameRoomSeesTheFirst) {
    ASSERT_TRUE(server.start((dir / "data").string()));
    Client& a = client("a");
    // The first client has to be in the room before the second is made: only then does the
    // second's welcome list it and the first receive a "j" record.
    ASSERT_TRUE(online(a));
    Client& b = client("b");
    ASSERT_TRUE(online(b));
    EXPECT_EQ(a.net->room, b.net->room);
    const Json& players = b.welcomes[0]["players"];
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0][0], a.net->sid);
    ASSERT_TRUE(until([&] { return !a.last("j").is_null(); }));
    EXPECT_EQ(a.last("j")["p"][0], b.net->sid);

    // poses fan out to the others, emotes too
    a.net->send(Json{{"t", "u"}, {"x", 3.0}, {"z", 4.0}, {"y", 0.5}, {"h", 0.0}, {"ct", 100}});
    a.net->send(Json{{"t", "em"}, {"e", 0}});
    ASSERT_TRUE(until([&] {
        // Looks through all messages, because the newest "s" record need not be one that carries
        // poses.
        for (auto& m : b.msgs)
            if (m["t"] == "s" && m.contains("p") && m["p"][0][0] == a.net->sid) return true;
        return false;
    }));
    ASSERT_TRUE(until([&] { return !b.last("em").is_null(); }));
    EXPECT_EQ(b.last("em")["sid"], a.net->sid);

    // profile card, block and report
    b.net->send(Json{{"t", "pf"}, {"sid", a.net->sid}});
    ASSERT_TRUE(until([&] { return !b.last("pf").is_null(); }));
    EXPECT_EQ(b.last("pf")["p"]["name"], a.net->display_name());
    b.net->send(Json{{"t", "blk"}, {"sid", a.net->sid}, {"on", true}});
    // One "bl" record already follows the welcome, so the answer to the block is the second.
    ASSERT_TRUE(until([&] { return b.count("bl") >= 2; }));
    EXPECT_EQ(b.last("bl")["sids"], (Json{a.net->sid}));
    b.net->send(Json{{"t", "rp"}, {"sid", a.net->sid}, {"reason", "name"}});
    b.net->send(Json{{"t", "rp"}, {"sid", 99999}, {"reason", "name"}});
    ASSERT_TRUE(until([&] { return b.count("rp") == 2; }));
    EXPECT_EQ(b.msgs[b.msgs.size() - 2]["ok"], true);
    EXPECT_EQ(b.last("rp")["err"], "not_found");

    // leaving tells the other
    a.net->leave();
    ASSERT_TRUE(until([&] { return !b.last("l").is_null(); }));
}

TEST_F(DevServerTest, ServerRestartMidGameReconnectsAndKeepsProgress) {
    std::string data = (dir / "data").string();
    ASSERT_TRUE(server.start(data));
    // The restarted server must listen on this port again, because the client's address was set
    // with it.
    uint16_t port = server.port;
    Client& a = client("a");
    ASSERT_TRUE(online(a));
    a.net->send(Json{{"t", "adm"}, {"op", "money"}, {"amount", 77.0}});
    ASSERT_TRUE(until([&] { return money(a) == 77.0; }));

    server.kill_now();
    // The client notices the loss by itself; its sid is then reset, as it belonged to the old
    // connection.
    ASSERT_TRUE(until([&] { return a.net->status == Net::OFF; }));
    EXPECT_EQ(a.net->sid, -1);
    ASSERT_TRUE(server.start(data, port));
    // the back-off runs on the client's clock
    for (int i = 0; i < 6 && !a.net->is_online(); ++i) {
        // Each round moves the client's clock past a wait of up to 16 s, at most 96 s in all,
        // without the test waiting that long. The round ends once the client is online or off
        // again, or after 5 s of real time.
        clock.advance(16.0);
        pump_until([this] { pump(); }, [&] { return a.net->is_online() || a.net->status == Net::OFF; }, 5.0);
    }
    ASSERT_TRUE(online(a));
    ASSERT_EQ(a.welcomes.size(), 2u);
    // The second welcome comes from the new process, so the 77 was read from the data folder.
    EXPECT_EQ(engine::jreal(a.welcomes[1]["st"], "money", -1), 77.0);
}

TEST_F(DevServerTest, SecondConnectionWithSameTokenReplacesTheFirst) {
    ASSERT_TRUE(server.start((dir / "data").string()));
    Client& a = client("a");
    ASSERT_TRUE(online(a));
    // the same connection file: the same token
    fs::copy_file(dir / "a.cfg", dir / "a2.cfg");
    Client& b = client("a2");
    ASSERT_TRUE(online(b));
    ASSERT_TRUE(until([&] { return a.net->status == Net::REPLACED; }));
    // Far enough for a reconnect timer to fire. A replaced client must stay out, or two clients
    // with one token would push each other off in turn.
    clock.advance(60);
    pump();
    EXPECT_EQ(a.net->status, Net::REPLACED);
    EXPECT_TRUE(b.net->is_online());
}

TEST_F(DevServerTest, OutdatedClientIsRefused) {
    ASSERT_TRUE(server.start((dir / "data").string()));
    // Protocol 0, where the other tests use 1.
    Client& a = client("a", "main", 0);
    ASSERT_TRUE(until([&] { return a.net->status == Net::OUTDATED; }));
    // Trying again with the same version could not succeed, so the status has to hold after a
    // minute as well.
    clock.advance(60);
    pump();
    EXPECT_EQ(a.net->status, Net::OUTDATED);
}

TEST_F(DevServerTest, UnknownTokenIsRefusedAndSignsInAgain) {
    ASSERT_TRUE(server.start((dir / "data").string()));
    engine::Cfg c;
    c.set("net", "token_dev", "forged");
    // Written before the client is made, so that it starts with a stored token and does not go
    // straight to a guest sign-in.
    ASSERT_TRUE(c.save((dir / "f.cfg").string()));
    Client& f = client("f");
    // GET /me refuses the forged token: a fresh guest sign-in follows, then the welcome
    ASSERT_TRUE(online(f));
    // The new token also replaced the forged one in the file, so the next start does not meet the
    // same refusal.
    EXPECT_NE(engine::Cfg::load((dir / "f.cfg").string()).cfg.get_str("net", "token_dev", ""), "forged");
}

TEST_F(DevServerTest, SelfSignedTlsServerIsRefusedUnlessTrusted) {
    ASSERT_TRUE(server.start(
        (dir / "data").string(), 0,
        {"--tls-cert", fixture("selfsigned-cert.pem"), "--tls-key", fixture("selfsigned-key.pem")}));
    std::string base = "https://127.0.0.1:" + std::to_string(server.port);
    // Returns the HTTP status, where 0 means that the request failed without an answer and -1 that
    // the callback has not run. A new HTTP client each time keeps a connection from an earlier
    // call from hiding a change in what is trusted.
    auto ask = [&](std::string url) {
        auto http = engine::make_http_client();
        int status = -1;
        http->request("POST", url + "/auth/guest", {{"Content-Type", "application/json"}},
                      R"({"device_secret":"0123456789abcdef0123456789abcdef"})", 10.0,
                      [&](int s, std::string) { status = s; });
        pump_until([&] { http->poll(); }, [&] { return status != -1; });
        return status;
    };
    std::vector<std::string> lines;
    engine::set_log_sink([&](bool, const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(ask(base), 0);
    // The sink holds a reference to the local lines, so it is removed before the test goes on.
    engine::set_log_sink(nullptr);
    bool named = false;
    for (const auto& l : lines) named = named || l.find("tls handshake: unknown issuer") != std::string::npos;
    EXPECT_TRUE(named) << "the refusal names its reason";
    auto ws = engine::make_websocket();
    ASSERT_TRUE(ws->connect("wss://127.0.0.1:" + std::to_string(server.port) + "/play?token=x"));
    pump_until([&] { ws->poll(); }, [&] { return ws->state() == engine::WebSocket::CLOSED; });
    EXPECT_EQ(ws->state(), engine::WebSocket::CLOSED);
    // The TLS handshake failed, so there was no websocket on which a close code could arrive, and
    // the client reports the abnormal one itself.
    EXPECT_EQ(ws->close_code(), engine::WebSocket::CLOSE_ABNORMAL);

    // trusted, the same server answers: verification, not the transport, refused it
    engine::set_extra_ca_file(fixture("selfsigned-cert.pem"));
    EXPECT_EQ(ask(base), 200);
    // The certificate has to hold for the name localhost as well as for the numeric address.
    EXPECT_EQ(ask("https://localhost:" + std::to_string(server.port)), 200);
    // and plays over TLS: sign-in, the websocket's welcome and the block list after it, a refused token's
    // close code
    Client& t = client("t", "tut", -1, true);
    ASSERT_TRUE(online(t));
    ASSERT_EQ(t.welcomes.size(), 1u);
    EXPECT_TRUE(until([&] { return t.count("bl") == 1; }));
    auto refused = engine::make_websocket();
    ASSERT_TRUE(refused->connect("wss://127.0.0.1:" + std::to_string(server.port) + "/play?token=x"));
    pump_until([&] { refused->poll(); }, [&] { return refused->state() == engine::WebSocket::CLOSED; });
    // Unlike the abnormal close above, this code was sent by the server: the connection was made
    // and the token then refused.
    EXPECT_EQ(refused->close_code(), 4001);
    // The extra certificate applies to the whole process, so it is taken away again for the tests
    // that follow.
    engine::set_extra_ca_file("");
}

// Needs no server and no network: both calls are turned down before anything is sent. The callback
// has already run with status 0 when request() returns its id of 0, which is why the test never
// polls.
TEST(PlainTransport, RefusedToHostsOtherThanLoopback) {
    auto http = engine::make_http_client();
    int status = -1;
    EXPECT_EQ(
        http->request("GET", "http://example.com/x", {}, "", 1.0, [&](int s, std::string) { status = s; }),
        0u);
    EXPECT_EQ(status, 0);
    auto ws = engine::make_websocket();
    EXPECT_FALSE(ws->connect("ws://example.com/play"));
    EXPECT_EQ(ws->state(), engine::WebSocket::CLOSED);
}

}  // namespace
