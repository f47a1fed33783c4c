#pragma once
// The stand-in server's Beast sessions, shared by the files of ServerTransport: the listener
// (ServerTransport.cpp) and the sessions over plain TCP and over TLS, each instantiated in files of its own
// (ServerTransport_plain.cpp; ServerTransport_tls*.cpp) since Beast compiles slowly. The members are in
// ServerSessions_http.h and ServerSessions_ws.h.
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

    void start(http::request<http::string_body> req);
    void send(std::string text) override;
    void close(int code, const std::string& reason) override;

private:
    void drop();
    void read();
    void pump();
    void do_close();
    void finish();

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

    void start();

private:
    void on_read(beast::error_code ec);
    void respond(HttpResponseOut out);

    ServerTransport::Impl& _owner;
    std::shared_ptr<Stream> _stream;
    std::string _cors_origin;  // a loopback page's origin, echoed in the answer's cross-origin headers
    beast::flat_buffer _buf;
    std::optional<http::request_parser<http::string_body>> _parser;
    std::optional<http::response<http::string_body>> _res;
};

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// An accepted connection: its HTTP request, then an upgrade to a websocket or one answer.
void serve_plain(ServerTransport::Impl& owner, std::shared_ptr<beast::tcp_stream> stream);
void serve_tls(ServerTransport::Impl& owner, std::shared_ptr<TlsStream> stream);

}  // namespace transport_detail
