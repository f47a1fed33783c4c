#pragma once
// The websocket client connection over a plain or a TLS stream: a template built once for each, in files of
// their own (BeastWsConn_plain.cpp, BeastWsConn_tls.cpp), since Beast compiles slowly.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/net/BeastWsConn.h"
#include "engine/net/TlsTrust.h"

namespace engine::ws_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One connection over the websocket stream Ws (PlainWs or TlsWs). Everything the pending handlers touch;
// they keep it alive through a shared pointer.
template <class Ws>
struct Conn : ConnBase, std::enable_shared_from_this<Conn<Ws>> {
    static constexpr bool TLS = std::is_same_v<Ws, TlsWs>;

    Conn(asio::io_context& io, ssl::context* ctx, Url u, size_t max_message)
        : url(std::move(u)), resolver(io), max(max_message) {
        if constexpr (TLS)
            ws.emplace(io, *ctx);
        else
            ws.emplace(io);
    }

    Url url;
    tcp::resolver resolver;
    size_t max;
    std::optional<Ws> ws;
    beast::flat_buffer in;
    bool writing = false;
    int pending_close = -1;  // close asked while a write was under way
    std::string pending_reason;

    auto shared_from_this() { return std::enable_shared_from_this<Conn<Ws>>::shared_from_this(); }
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(*ws); }

    template <class F>
    void with_ws(F&& f) {
        f(*ws);
    }

    void start() override {
        auto self = shared_from_this();
        if constexpr (TLS) {
            if (!bind_tls_host(ws->next_layer().native_handle(), url.host)) return fail("tls name");
        }
        with_ws([&](auto& ws) {
            ws.read_message_max(max);
            ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            ws.set_option(websocket::stream_base::decorator(
                [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "Quillory"); }));
        });
        // The handshake has its own time limits once the TCP connection stands.
        lowest().expires_after(std::chrono::seconds(30));
        beast::error_code ec;
        auto addr = asio::ip::make_address(url.host, ec);
        if (!ec) {
            lowest().async_connect(tcp::endpoint(addr, url.port),
                                   [self](beast::error_code e) { self->on_connect(e); });
            return;
        }
        resolver.async_resolve(
            url.host, std::to_string(url.port),
            [self](beast::error_code e, const tcp::resolver::results_type& r) {
                if (self->dead) return;
                if (e) return self->fail("resolve");
                self->lowest().async_connect(
                    r, [self](beast::error_code e2, const tcp::endpoint&) { self->on_connect(e2); });
            });
    }

    void on_connect(beast::error_code ec) {
        if (dead) return;
        if (ec) return fail("connect");
        auto self = shared_from_this();
        if constexpr (TLS) {
            ws->next_layer().async_handshake(ssl::stream_base::client, [self](beast::error_code e) {
                if (self->dead) return;
                if (e)
                    return self->fail(
                        ("tls handshake: " + tls_handshake_failure(self->ws->next_layer().native_handle(), e))
                            .c_str());
                self->handshake();
            });
        } else {
            handshake();
        }
    }

    void handshake() {
        auto self = shared_from_this();
        lowest().expires_never();
        bool default_port = url.port == (url.secure ? 443 : 80);
        std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
        if (!default_port) host += ":" + std::to_string(url.port);
        with_ws([&](auto& ws) {
            ws.async_handshake(host, url.target, [self](beast::error_code e) {
                if (self->dead) return;
                if (e) return self->fail("handshake");
                if (self->state == WebSocket::CLOSING) return self->do_close();
                self->state = WebSocket::OPEN;
                self->read();
                self->pump();
            });
        });
    }

    void read() {
        auto self = shared_from_this();
        with_ws(
            [&](auto& ws) { ws.async_read(in, [self](beast::error_code e, size_t) { self->on_read(e); }); });
    }

    void on_read(beast::error_code ec) {
        if (dead) return;
        if (ec) {
            if (ec == websocket::error::closed) {
                with_ws([&](auto& ws) {
                    code = ws.reason().code == websocket::close_code::none ? WebSocket::CLOSE_ABNORMAL
                                                                           : int(ws.reason().code);
                    reason = std::string(ws.reason().reason.c_str());
                });
                state = WebSocket::CLOSED;
                return;
            }
            if (state == WebSocket::CLOSING && pending_close < 0) {
                // our own close completed or the read was cut off by it
                state = WebSocket::CLOSED;
                return;
            }
            if (ec == websocket::error::message_too_big) {
                code = int(websocket::close_code::too_big);
                reason = "message too big";
                log("ws", "%s closed: message above %zu bytes", url_for_log(url).c_str(), max);
                state = WebSocket::CLOSED;
                return;
            }
            return fail("read");
        }
        bool text = false;
        with_ws([&](auto& ws) { text = ws.got_text(); });
        if (text) inbox.push_back(beast::buffers_to_string(in.data()));
        in.consume(in.size());
        read();
    }

    void pump() override {
        if (writing || state != WebSocket::OPEN) return;
        if (out.empty()) {
            if (pending_close >= 0) do_close();
            return;
        }
        writing = true;
        auto self = shared_from_this();
        with_ws([&](auto& ws) {
            ws.text(true);
            ws.async_write(asio::buffer(out.front()), [self](beast::error_code e, size_t) {
                self->writing = false;
                if (self->dead) return;
                if (e) return self->fail("write");
                self->out.pop_front();
                self->pump();
            });
        });
    }

    void request_close(int c, const std::string& r) override {
        if (state == WebSocket::CLOSED || state == WebSocket::CLOSING) return;
        code = c;
        reason = r;
        if (state == WebSocket::CONNECTING) {
            // Nothing useful can be said before the handshake: drop the attempt.
            state = WebSocket::CLOSED;
            shutdown();
            return;
        }
        pending_close = c;
        pending_reason = r;
        out.clear();
        if (!writing) do_close();
    }

    void do_close() {
        state = WebSocket::CLOSING;
        websocket::close_reason cr(websocket::close_code(uint16_t(pending_close >= 0 ? pending_close : 1000)),
                                   pending_reason);
        pending_close = -1;
        auto self = shared_from_this();
        with_ws([&](auto& ws) {
            ws.async_close(cr, [self](beast::error_code) {
                if (self->dead) return;
                self->state = WebSocket::CLOSED;
            });
        });
    }

    void fail(const char* what) override {
        if (state == WebSocket::CLOSED) return;
        log("ws", "%s failed: %s", url_for_log(url).c_str(), what);
        code = WebSocket::CLOSE_ABNORMAL;
        reason = what;
        state = WebSocket::CLOSED;
        shutdown();
    }

    void shutdown() override {
        beast::error_code ec;
        resolver.cancel();
        lowest().socket().close(ec);
    }
};

}  // namespace engine::ws_detail
