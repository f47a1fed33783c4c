// The websocket client against the stand-in server's socket layer, in process: frames, close codes, size
// limit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ServerProcess.h"
#include "ServerTransport.h"
#include "engine/net/WebSocket.h"

namespace {

struct Loop {
    ServerTransport::ConnId conn = 0;
    std::vector<std::string> got;
    int closed = 0;
    ServerTransport server{{[](const HttpRequestIn&) {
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
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }
};

TEST(ServerTransportListen, PlainTextOnlyOnLoopback) {
    // Only loopback addresses are ever bound here: the others are refused before any socket is opened.
    struct Case {
        const char* host;
        bool tls, ok;
    };
    for (const Case& k : std::vector<Case>{{"127.0.0.1", false, true},
                                           {"127.0.0.1", true, true},
                                           {"0.0.0.0", false, false},
                                           {"::", false, false},
                                           {"192.0.2.1", false, false},
                                           {"localhost", false, false}}) {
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
    ASSERT_TRUE(ws->connect("ws://127.0.0.1:" + std::to_string(l.server.port()) + "/play?token=t"));
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::OPEN && l.conn; }));
    ws->send_text(R"({"t":"pi","c":1})");
    l.server.send(l.conn, R"({"t":"po","c":1})");
    std::vector<std::string> in;
    ASSERT_TRUE(l.run(*ws, [&] {
        for (auto& m : ws->take_messages()) in.push_back(m);
        return !in.empty() && !l.got.empty();
    }));
    EXPECT_EQ(in[0], R"({"t":"po","c":1})");
    EXPECT_EQ(l.got[0], R"({"t":"pi","c":1})");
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
    l.server.send(l.conn, std::string((1 << 20) + 10, 'x'));
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::CLOSED; }));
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
    ws->send_text(first);
    ws->send_text(R"({"t":"u","x":13.0,"z":-3.5,"ct":1200})");
    ws->close(1000, "");
    ASSERT_TRUE(l.run(*ws, [&] { return ws->state() == engine::WebSocket::CLOSED && l.closed == 1; }));
    EXPECT_EQ(ws->close_code(), 1000);
    EXPECT_EQ(l.got, std::vector<std::string>{first});
}

}  // namespace
