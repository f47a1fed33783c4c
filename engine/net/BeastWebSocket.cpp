// The one translation unit with the websocket transport (Beast compiles slowly).
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <optional>

#include "engine/core/Log.h"
#include "engine/net/TlsTrust.h"
#include "engine/net/Url.h"
#include "engine/net/WebSocket.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace engine {

namespace {

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Everything the pending handlers touch; they keep it alive through a shared pointer.
struct Conn : std::enable_shared_from_this<Conn> {
    // ctx: the TLS context, for a wss address only.
    Conn(asio::io_context& io, ssl::context* ctx, Url u, size_t max_message)
        : url(std::move(u)), resolver(io), max(max_message) {
        if (url.secure && ctx)
            tls.emplace(io, *ctx);
        else
            plain.emplace(io);
    }

    Url url;
    tcp::resolver resolver;
    size_t max;
    std::optional<PlainWs> plain;
    std::optional<TlsWs> tls;
    beast::flat_buffer in;
    std::deque<std::string> out;
    std::vector<std::string> inbox;
    bool writing = false;
    bool dead = false;  // the owner let go; handlers only unwind
    WebSocket::State state = WebSocket::CONNECTING;
    int code = WebSocket::CLOSE_ABNORMAL;
    std::string reason;
    int pending_close = -1;  // close asked while a write was under way
    std::string pending_reason;

    beast::tcp_stream& lowest() { return tls ? beast::get_lowest_layer(*tls) : plain->next_layer(); }

    template <class F>
    void with_ws(F&& f) {
        if (tls)
            f(*tls);
        else
            f(*plain);
    }

    void start() {
        auto self = shared_from_this();
        if (tls && !bind_tls_host(tls->next_layer().native_handle(), url.host)) return fail("tls name");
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
        if (tls) {
            tls->next_layer().async_handshake(ssl::stream_base::client, [self](beast::error_code e) {
                if (self->dead) return;
                if (e)
                    return self->fail(("tls handshake: " +
                                       tls_handshake_failure(self->tls->next_layer().native_handle(), e))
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

    void pump() {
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

    void request_close(int c, const std::string& r) {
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

    void fail(const char* what) {
        if (state == WebSocket::CLOSED) return;
        log("ws", "%s failed: %s", url_for_log(url).c_str(), what);
        code = WebSocket::CLOSE_ABNORMAL;
        reason = what;
        state = WebSocket::CLOSED;
        shutdown();
    }

    void shutdown() {
        beast::error_code ec;
        resolver.cancel();
        lowest().socket().close(ec);
    }
};

class BeastWebSocket : public WebSocket {
public:
    explicit BeastWebSocket(size_t max_message) : _max(max_message) {}

    ~BeastWebSocket() override {
        if (_conn) {
            _conn->dead = true;
            _conn->shutdown();
        }
        _conn.reset();
    }

    bool connect(const std::string& url) override {
        if (_conn) {
            _conn->dead = true;
            _conn->shutdown();
            _conn.reset();
        }
        _closed_code = CLOSE_ABNORMAL;
        auto parsed = parse_url(url);
        if (!parsed || (parsed->scheme != "ws" && parsed->scheme != "wss")) {
            log("ws", "refused: not a ws(s) address");
            return false;
        }
        if (!parsed->secure && !is_loopback_host(parsed->host)) {
            log("ws", "refused plain ws to %s: only loopback hosts may skip TLS", parsed->host.c_str());
            return false;
        }
        try {
            _conn = std::make_shared<Conn>(_io, parsed->secure ? &_tls.context() : nullptr, *parsed, _max);
            _conn->start();
        } catch (const std::exception& e) {
            log("ws", "connection could not start: %s", e.what());
            _conn.reset();
            return false;
        }
        return true;
    }

    void send_text(std::string text) override {
        if (!_conn || _conn->state != OPEN) return;
        _conn->out.push_back(std::move(text));
        _conn->pump();
    }

    void close(int code, const std::string& reason) override {
        if (_conn) _conn->request_close(code, reason);
    }

    void poll() override {
        try {
            _io.restart();
            _io.poll();
        } catch (const std::exception& e) {
            log("ws", "transport error: %s", e.what());
            if (_conn) _conn->fail("transport");
        }
    }

    State state() const override { return _conn ? _conn->state : CLOSED; }

    std::vector<std::string> take_messages() override {
        std::vector<std::string> out;
        if (_conn) out.swap(_conn->inbox);
        return out;
    }

    int close_code() const override { return _conn ? _conn->code : _closed_code; }
    std::string close_reason() const override { return _conn ? _conn->reason : std::string(); }

private:
    asio::io_context _io;
    ClientTls _tls;
    size_t _max;
    std::shared_ptr<Conn> _conn;
    int _closed_code = CLOSE_ABNORMAL;
};

}  // namespace

std::unique_ptr<WebSocket> make_websocket(size_t max_message) {
    return std::make_unique<BeastWebSocket>(max_message);
}

}  // namespace engine
