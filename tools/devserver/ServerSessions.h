#pragma once
// The stand-in server's Beast sessions, shared by the three files of ServerTransport: the listener
// (ServerTransport.cpp) and the sessions over plain TCP and over TLS, each instantiated in a file of its own
// (ServerTransport_plain.cpp, ServerTransport_tls.cpp) so that no one file compiles both.
#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

#include "ServerTransport.h"
#include "engine/core/Log.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace transport_detail {

constexpr size_t MAX_REQUEST_BODY = 256 * 1024;
constexpr size_t MAX_WS_MESSAGE = 64 * 1024;
// Replies waiting for a peer that does not read; past this the connection is dropped.
constexpr size_t MAX_WS_QUEUED = 4 << 20;
// Out of descriptors, accepting waits this long before it tries again instead of spinning.
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(100);

struct WsBase {
    virtual ~WsBase() = default;
    virtual void send(std::string text) = 0;
    virtual void close(int code, const std::string& reason) = 0;
};

}  // namespace transport_detail

struct ServerTransport::Impl {
    explicit Impl(Handlers h)
        : handlers(std::move(h)), acceptor(io), accept_retry(io), tls_ctx(ssl::context::tls_server) {}

    Handlers handlers;
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::steady_timer accept_retry;
    bool accept_paused = false;
    ssl::context tls_ctx;
    bool tls = false;
    ConnId next_id = 0;
    std::map<ConnId, std::weak_ptr<transport_detail::WsBase>> conns;

    void accept();
};

namespace transport_detail {

template <class Stream>
beast::tcp_stream& lowest(Stream& s) {
    return beast::get_lowest_layer(s);
}

template <class Stream>
class WsSession : public WsBase, public std::enable_shared_from_this<WsSession<Stream>> {
public:
    WsSession(ServerTransport::Impl& owner, ServerTransport::ConnId id, Stream&& s)
        : _owner(owner), _id(id), _ws(std::move(s)) {}

    void start(http::request<http::string_body> req) {
        _target = std::string(req.target());
        lowest(_ws.next_layer()).expires_never();
        _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        _ws.read_message_max(MAX_WS_MESSAGE);
        auto self = this->shared_from_this();
        _ws.async_accept(req, [self](beast::error_code ec) {
            if (ec) return;
            self->_open = true;
            self->_owner.conns[self->_id] = self;
            if (self->_owner.handlers.ws_open) self->_owner.handlers.ws_open(self->_id, self->_target);
            self->read();
        });
    }

    void send(std::string text) override {
        if (!_open || _closing || _dropped) return;
        _queued += text.size();
        _out.push_back(std::move(text));
        if (_queued > MAX_WS_QUEUED) return drop();
        pump();
    }

    void close(int code, const std::string& reason) override {
        if (!_open || _closing) return;
        _closing = true;
        _close_code = code;
        _close_reason = reason;
        if (!_writing) do_close();
    }

private:
    // A peer that lets its replies pile up can't take a close frame either: the queue is freed and the
    // socket closed, which ends the pending read and write (code 1008 in the log, none on the wire).
    void drop() {
        engine::log("devserver", "connection %llu dropped: %zu bytes of replies unread (1008)",
                    (unsigned long long)_id, _queued);
        _dropped = true;
        _closing = true;
        if (_writing) {
            std::string front = std::move(_out.front());  // the buffer of the write in flight stays alive
            _out.clear();
            _out.push_back(std::move(front));
        } else {
            _out.clear();
        }
        _out.shrink_to_fit();
        _queued = 0;
        beast::error_code ec;
        lowest(_ws.next_layer()).socket().shutdown(tcp::socket::shutdown_both, ec);
        lowest(_ws.next_layer()).socket().close(ec);
    }

    void read() {
        auto self = this->shared_from_this();
        _ws.async_read(_in, [self](beast::error_code ec, size_t) {
            if (ec) return self->finish();
            if (self->_ws.got_text() && !self->_closing && self->_owner.handlers.ws_message)
                self->_owner.handlers.ws_message(self->_id, beast::buffers_to_string(self->_in.data()));
            self->_in.consume(self->_in.size());
            self->read();
        });
    }

    void pump() {
        if (_writing) return;
        if (_out.empty()) {
            if (_closing) do_close();
            return;
        }
        _writing = true;
        auto self = this->shared_from_this();
        _ws.text(true);
        _ws.async_write(asio::buffer(_out.front()), [self](beast::error_code ec, size_t) {
            self->_writing = false;
            if (ec || self->_dropped) {
                self->_out.clear();
                self->_queued = 0;
                return;
            }
            self->_queued -= std::min(self->_queued, self->_out.front().size());
            self->_out.pop_front();
            self->pump();
        });
    }

    void do_close() {
        if (_close_sent) return;
        _close_sent = true;
        _out.clear();
        auto self = this->shared_from_this();
        _ws.async_close(websocket::close_reason(websocket::close_code(uint16_t(_close_code)), _close_reason),
                        [self](beast::error_code) {});
    }

    void finish() {
        if (_finished) return;
        _finished = true;
        if (!_open) return;
        _owner.conns.erase(_id);
        if (_owner.handlers.ws_closed) _owner.handlers.ws_closed(_id);
    }

    ServerTransport::Impl& _owner;
    ServerTransport::ConnId _id;
    websocket::stream<Stream> _ws;
    std::string _target;
    beast::flat_buffer _in;
    std::deque<std::string> _out;
    size_t _queued = 0;  // bytes in _out
    bool _open = false, _writing = false, _closing = false, _close_sent = false, _finished = false;
    bool _dropped = false;
    int _close_code = 1000;
    std::string _close_reason;
};

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(ServerTransport::Impl& owner, std::shared_ptr<Stream> s)
        : _owner(owner), _stream(std::move(s)) {}

    void start() {
        lowest(*_stream).expires_after(std::chrono::seconds(30));
        _parser.emplace();
        _parser->body_limit(MAX_REQUEST_BODY);
        auto self = this->shared_from_this();
        http::async_read(*_stream, _buf, *_parser,
                         [self](beast::error_code ec, size_t) { self->on_read(ec); });
    }

private:
    void on_read(beast::error_code ec) {
        if (ec == http::error::body_limit) return respond(HttpResponseOut(413, R"({"error":"too_large"})"));
        if (ec) return;
        auto req = _parser->release();
        if (websocket::is_upgrade(req)) {
            auto ws = std::make_shared<WsSession<Stream>>(_owner, ++_owner.next_id, std::move(*_stream));
            ws->start(std::move(req));
            return;
        }
        HttpRequestIn in;
        in.method = std::string(req.method_string());
        in.target = std::string(req.target());
        in.authorization = std::string(req[http::field::authorization]);
        in.body = std::move(req.body());
        HttpResponseOut out;
        try {
            out = _owner.handlers.http ? _owner.handlers.http(in) : HttpResponseOut(404, "{}");
        } catch (const std::exception& e) {
            engine::log("devserver", "handler error: %s", e.what());
            out = HttpResponseOut(500, R"({"error":"internal"})");
        }
        respond(std::move(out));
    }

    void respond(HttpResponseOut out) {
        _res.emplace();
        _res->version(11);
        _res->result(unsigned(out.status));
        _res->set(http::field::server, "quillory-devserver");
        if (out.status != 204) {
            _res->set(http::field::content_type, out.content_type);
            _res->body() = std::move(out.body);
        }
        if (!out.allow.empty()) _res->set(http::field::allow, out.allow);
        _res->keep_alive(false);
        _res->prepare_payload();
        auto self = this->shared_from_this();
        http::async_write(*_stream, *_res, [self](beast::error_code, size_t) {
            beast::error_code e2;
            lowest(*self->_stream).socket().shutdown(tcp::socket::shutdown_send, e2);
        });
    }

    ServerTransport::Impl& _owner;
    std::shared_ptr<Stream> _stream;
    beast::flat_buffer _buf;
    std::optional<http::request_parser<http::string_body>> _parser;
    std::optional<http::response<http::string_body>> _res;
};

// An accepted connection: its HTTP request, then an upgrade to a websocket or one answer.
void serve_plain(ServerTransport::Impl& owner, std::shared_ptr<beast::tcp_stream> stream);
void serve_tls(ServerTransport::Impl& owner, std::shared_ptr<beast::ssl_stream<beast::tcp_stream>> stream);

}  // namespace transport_detail
