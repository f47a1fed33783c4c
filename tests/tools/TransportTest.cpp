// The websocket client against the stand-in server's socket layer, in process: frames, close codes, size
// limit.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ServerProcess.h"
#include "ServerTransport.h"
#include "engine/net/WebSocket.h"

namespace {

// Test harness that runs the server's transport and a websocket client on one thread: the
// callbacks record what the server saw, and run() polls both sides in turn until a condition
// holds. A websocket test listens on port 0, connects, runs until the client is OPEN and conn is
// set, then acts and runs again until the effect shows. The raw HTTP tests use only the server
// half and poll it themselves through raw_exchange().
struct Loop {
    // Zero until the server reports a connection. The tests wait for this as well as for the
    // client's OPEN state, because each side learns of the handshake in its own poll.
    ServerTransport::ConnId conn = 0;
    std::vector<std::string> got;
    int closed = 0;
    // Declared after the fields its callbacks write to, so it is destroyed before them. The
    // callbacks hold this, so a Loop must stay where it was built.
    ServerTransport server{{[](const HttpRequestIn&) {
                                // Every request that reaches the routes gets 404, so any other
                                // status must come from the transport itself.
                                return HttpResponseOut{404, "{}"};
                            },
                            [this](ServerTransport::ConnId id, const std::string&) { conn = id; },
                            [this](ServerTransport::ConnId, std::string t) { got.push_back(std::move(t)); },
                            [this](ServerTransport::ConnId) { ++closed; },
                            {}}};

    template <class Done>
    bool run(engine::WebSocket& ws, Done done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            server.poll();
            ws.poll();
            // Tested after both polls in each round; a condition may therefore also collect
            // messages as it goes.
            if (done()) return true;
            std::this_thread::yield();
        }
        // Out of time: the caller's ASSERT_TRUE turns this into a test failure instead of a hang.
        return false;
    }
};

TEST(ServerTransportListen, PlainTextOnlyOnLoopback) {
    // Only loopback addresses are ever bound here: the others are refused before any socket is opened.
    struct Case {
        const char* host;
        bool tls, ok;
    };
    // Loopback is accepted with and without TLS, while a wildcard, an outside address and even the
    // name localhost are refused when there is no certificate.
    for (const Case& k : std::vector<Case>{{"127.0.0.1", false, true},
                                           {"127.0.0.1", true, true},
                                           {"0.0.0.0", false, false},
                                           {"::", false, false},
                                           {"192.0.2.1", false, false},
                                           {"localhost", false, false}}) {
        // A new server for each case, so a port of 0 below can't be affected by an earlier listen.
        Loop l;
        const std::string cert = k.tls ? fixture("selfsigned-cert.pem") : "";
        const std::string key = k.tls ? fixture("selfsigned-key.pem") : "";
        EXPECT_EQ(l.server.listen(k.host, 0, cert, key), k.ok) << k.host << (k.tls ? " with TLS" : "");
        if (!k.ok) {
            EXPECT_EQ(l.server.port(), 0) << k.host;
        }
    }
}

TEST(WebSocketTransport, TextFramesBothWaysAndCloseCode) {
    Loop l;
    ASSERT_TRUE(l.server.listen("127.0.0.1", 0));
    auto ws = engine::make_websocket();
    // The handshake can't finish here, since the server only answers while run() polls it.
    ASSERT_TRUE(ws->connect("ws://127.0.0.1:" + std::to_string(l.server.port()) + "/play?token=t"));
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::OPEN && l.conn; }));
    ws->send_text(R"({"t":"pi","c":1})");
    l.server.send(l.conn, R"({"t":"po","c":1})");
    std::vector<std::string> in;
    // The two directions may complete in different rounds, so received messages are gathered in a
    // list that outlives each check.
    ASSERT_TRUE(l.run(*ws, [&] {
        for (auto& m : ws->take_messages()) in.push_back(m);
        return !in.empty() && !l.got.empty();
    }));
    EXPECT_EQ(in[0], R"({"t":"po","c":1})");
    EXPECT_EQ(l.got[0], R"({"t":"pi","c":1})");
    // 4002 lies in the range the websocket protocol leaves to applications; the client has to
    // report the same number.
    l.server.close(l.conn, 4002);
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::CLOSED; }));
    EXPECT_EQ(ws->close_code(), 4002);
}

TEST(WebSocketTransport, FrameAboveTheInboundLimitClosesTheConnection) {
    Loop l;
    ASSERT_TRUE(l.server.listen("127.0.0.1", 0));
    auto ws = engine::make_websocket(1 << 20);
    ASSERT_TRUE(ws->connect("ws://127.0.0.1:" + std::to_string(l.server.port()) + "/play"));
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::OPEN && l.conn; }));
    // The limit is 1048576 bytes and this message has 1048586, ten too many.
    l.server.send(l.conn, std::string((1 << 20) + 10, 'x'));
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::CLOSED; }));
    // 1009 is the protocol's code for a message that is too big; nothing of the message may reach
    // the reader.
    EXPECT_EQ(ws->close_code(), 1009);
    EXPECT_TRUE(ws->take_messages().empty());
}

// Leaving while a frame is still being written (a pose sent the frame before): the frame under way is
// finished, those queued behind it are dropped, and the close handshake follows.
TEST(WebSocketTransport, CloseWhileAFrameIsBeingWrittenFinishesThatFrameThenCloses) {
    Loop l;
    ASSERT_TRUE(l.server.listen("127.0.0.1", 0));
    auto ws = engine::make_websocket();
    ASSERT_TRUE(ws->connect("ws://127.0.0.1:" + std::to_string(l.server.port()) + "/play"));
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::OPEN && l.conn; }));
    const std::string first = R"({"t":"u","x":12.5,"z":-3.25,"ct":1100})";
    // Nothing is polled between these three calls, so the second frame and the close are requested
    // before run() gets to move any data.
    ws->send_text(first);
    ws->send_text(R"({"t":"u","x":13.0,"z":-3.5,"ct":1200})");
    ws->close(1000, "");
    // Waiting for the server's close callback too means that got is final when it is compared
    // below.
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::CLOSED && l.closed == 1; }));
    EXPECT_EQ(ws->close_code(), 1000);
    EXPECT_EQ(l.got, std::vector<std::string>{first});
}

// One raw request to the server and everything it answers until it closes (the server is polled meanwhile).
std::string raw_exchange(Loop& l, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(l.server.port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes a TCP connection to a listening socket by itself, so this blocking
    // connect needs no poll. The text returned on failure matches no status the callers look for.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "connect failed";
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        l.server.poll();
        if (sent < request.size()) {
            // A send may take only part of the request, so sent marks where the next round goes
            // on. MSG_NOSIGNAL keeps a connection closed by the server from ending the test
            // process with SIGPIPE.
            ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += size_t(n);
        }
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the server closed its side; a negative result is mostly "no data yet" on this
        // non-blocking socket and leads to another round.
        if (n == 0) break;
        if (n > 0) got.append(buf, size_t(n));
        // An upgraded websocket stays open: its handshake answer is all there is to read.
        if (got.starts_with("HTTP/1.1 101") && got.find("\r\n\r\n") != std::string::npos) break;
        std::this_thread::yield();
    }
    ::close(fd);
    // After the deadline this is whatever arrived so far, possibly nothing.
    return got;
}

std::string header(const std::string& response, const std::string& name) {
    // The leading line break ties the match to the start of a header line. In "HTTP/1.1 204
    // X\r\nA: b\r\n" the key for A is found at 14, the value starts at 19 and ends at 20, giving
    // "b". Upper and lower case must match.
    std::string key = "\r\n" + name + ": ";
    size_t at = response.find(key);
    if (at == std::string::npos) return "<none>";
    at += key.size();
    return response.substr(at, response.find("\r\n", at) - at);
}

// A page served on this machine (the web build on another loopback port) may call the REST routes and open
// the websocket; a page anywhere else gets no cross-origin answer and no websocket.
TEST(StandInTransport, CrossOriginAnswersForLoopbackPagesOnly) {
    struct Case {
        std::string origin;  // "" sends no Origin header (a native client)
        bool loopback;
    };
    // Ends after its last header; the request adds the blank line that finishes the header block.
    const std::string upgrade =
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    for (const Case& c : std::vector<Case>{{"http://127.0.0.1:8123", true},
                                           {"http://localhost:5173", true},
                                           {"https://localhost", true},
                                           {"http://[::1]:8000", true},
                                           {"", false},
                                           {"https://play.example.com", false},
                                           {"http://127.0.0.1.example.com:80", false},
                                           {"http://localhost:80/page", false},
                                           {"null", false}}) {
        Loop l;
        ASSERT_TRUE(l.server.listen("127.0.0.1", 0));
        const std::string from = c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n";
        // The preflight a browser sends before a cross-origin POST with these headers.
        std::string pre =
            raw_exchange(l, "OPTIONS /v1/auth/guest HTTP/1.1\r\nHost: x\r\n" + from +
                                "Access-Control-Request-Method: POST\r\n"
                                "Access-Control-Request-Headers: authorization, content-type\r\n\r\n");
        std::string get = raw_exchange(l, "GET /v1/economy HTTP/1.1\r\nHost: x\r\n" + from + "\r\n");
        std::string ws = raw_exchange(l, "GET /play HTTP/1.1\r\nHost: x\r\n" + from + upgrade + "\r\n");
        if (c.loopback) {
            EXPECT_EQ(pre.substr(0, 12), "HTTP/1.1 204") << c.origin;
            // The answer must repeat the caller's own origin, port included, not a wildcard.
            EXPECT_EQ(header(pre, "Access-Control-Allow-Origin"), c.origin);
            EXPECT_NE(header(pre, "Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
            EXPECT_NE(header(pre, "Access-Control-Allow-Methods").find("POST"), std::string::npos);
            EXPECT_EQ(header(get, "Access-Control-Allow-Origin"), c.origin);
        } else {
            // The request goes to the routes as before (404 from this test's handler), without the headers.
            EXPECT_EQ(header(pre, "Access-Control-Allow-Origin"), "<none>") << c.origin;
            EXPECT_EQ(header(get, "Access-Control-Allow-Origin"), "<none>") << c.origin;
            EXPECT_EQ(get.substr(0, 12), "HTTP/1.1 404") << c.origin;
        }
        // The websocket: native clients (no Origin) and loopback pages are upgraded, other pages refused.
        const bool upgraded = ws.substr(0, 12) == "HTTP/1.1 101";
        // An empty origin has loopback false yet is upgraded: a native client needs no
        // cross-origin headers but may open the websocket.
        EXPECT_EQ(upgraded, c.loopback || c.origin.empty()) << c.origin << ": " << ws.substr(0, 40);
        if (!upgraded) {
            EXPECT_EQ(ws.substr(0, 12), "HTTP/1.1 403") << c.origin;
        }
    }
}

}  // namespace
