// All Beast server code of the stand-in server lives in this one translation unit.
#include "ServerTransport.h"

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

#include "engine/core/Log.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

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

}  // namespace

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
    std::map<ConnId, std::weak_ptr<WsBase>> conns;

    void accept();
    template <class Stream>
    void serve(std::shared_ptr<Stream> stream);
};

namespace {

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

}  // namespace

void ServerTransport::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket sock) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            // Out of descriptors (or another passing failure): the pending connection stays in the
            // backlog; try again shortly rather than at once, which would spin a core.
            if (!accept_paused)
                engine::log("devserver", "accept failed (%s); retrying", ec.message().c_str());
            accept_paused = true;
            accept_retry.expires_after(ACCEPT_RETRY);
            accept_retry.async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        accept_paused = false;
        sock.set_option(tcp::no_delay(true), ec);
        if (tls) {
            auto s = std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(sock), tls_ctx);
            lowest(*s).expires_after(std::chrono::seconds(15));
            s->async_handshake(ssl::stream_base::server, [this, s](beast::error_code e) {
                if (e) return;
                serve(s);
            });
        } else {
            serve(std::make_shared<beast::tcp_stream>(std::move(sock)));
        }
        accept();
    });
}

template <class Stream>
void ServerTransport::Impl::serve(std::shared_ptr<Stream> stream) {
    std::make_shared<HttpSession<Stream>>(*this, std::move(stream))->start();
}

ServerTransport::ServerTransport(Handlers handlers) : _impl(std::make_unique<Impl>(std::move(handlers))) {}

ServerTransport::~ServerTransport() {
    beast::error_code ec;
    _impl->accept_retry.cancel();
    _impl->acceptor.close(ec);
    _impl->conns.clear();
}

bool ServerTransport::listen(const std::string& host, uint16_t port, const std::string& cert_file,
                             const std::string& key_file) {
    beast::error_code ec;
    if (!cert_file.empty()) {
        _impl->tls_ctx.use_certificate_chain_file(cert_file, ec);
        if (!ec) _impl->tls_ctx.use_private_key_file(key_file, ssl::context::pem, ec);
        if (ec) {
            engine::log("devserver", "TLS certificate not loaded: %s", ec.message().c_str());
            return false;
        }
        _impl->tls = true;
    }
    auto addr = asio::ip::make_address(host, ec);
    if (ec) return false;
    tcp::endpoint ep(addr, port);
    auto& a = _impl->acceptor;
    a.open(ep.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        engine::log("devserver", "cannot listen on %s:%u: %s", host.c_str(), unsigned(port),
                    ec.message().c_str());
        return false;
    }
    _impl->accept();
    return true;
}

uint16_t ServerTransport::port() const {
    beast::error_code ec;
    auto ep = _impl->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

void ServerTransport::send(ConnId id, std::string text) {
    auto it = _impl->conns.find(id);
    if (it == _impl->conns.end()) return;
    if (auto c = it->second.lock()) c->send(std::move(text));
}

void ServerTransport::close(ConnId id, int code, const std::string& reason) {
    auto it = _impl->conns.find(id);
    if (it == _impl->conns.end()) return;
    if (auto c = it->second.lock()) c->close(code, reason);
}

void ServerTransport::poll() {
    _impl->io.restart();
    _impl->io.poll();
}

void ServerTransport::run_for(double seconds) {
    _impl->io.restart();
    _impl->io.run_for(std::chrono::microseconds(int64_t(seconds * 1e6)));
}
