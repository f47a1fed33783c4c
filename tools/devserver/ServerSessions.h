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
// A request line and headers above this answer 431.
constexpr size_t MAX_REQUEST_HEADER = 8 * 1024;
// A request's headers must arrive this soon after the connection (or the TLS handshake); its body then has
// REQUEST_WAIT. Idle connections are given up early, so they cannot hold the server's places for long.
constexpr auto HEADER_WAIT = std::chrono::seconds(5);
constexpr auto REQUEST_WAIT = std::chrono::seconds(30);
constexpr size_t MAX_WS_MESSAGE = 64 * 1024;
// Replies waiting for a peer that does not read, by what they hold in memory (queued_cost); past this the
// connection is dropped.
constexpr size_t MAX_WS_QUEUED = 4 << 20;
// Out of descriptors, accepting waits this long before it tries again instead of spinning.
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(100);

// What one queued reply costs: its string in the queue, and its own heap block past the short-string
// buffer (the allocator's header, rounded up to its 16-byte step). Most replies are small, so counting their
// text alone let a queue hold about four times its limit.
inline size_t queued_cost(const std::string& text) {
    constexpr size_t SHORT = 15, HEADER = 16, STEP = 16;
    const size_t heap = text.capacity() > SHORT ? (text.capacity() + 1 + HEADER + STEP - 1) / STEP * STEP : 0;
    return sizeof(std::string) + heap;
}

// An accepted connection's place in the count of its peer address, given back when its last owner (the
// HTTP session, then the websocket session) is gone.
class PeerSlot {
public:
    PeerSlot(std::map<asio::ip::address, int>& peers, asio::ip::address addr) : _peers(peers), _addr(addr) {
        ++_peers[_addr];
    }
    ~PeerSlot() {
        auto it = _peers.find(_addr);
        if (it != _peers.end() && --it->second <= 0) _peers.erase(it);
    }
    PeerSlot(const PeerSlot&) = delete;
    PeerSlot& operator=(const PeerSlot&) = delete;

private:
    std::map<asio::ip::address, int>& _peers;
    asio::ip::address _addr;
};
using PeerRef = std::shared_ptr<PeerSlot>;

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
    // Open connections by peer address. Before io: sessions still queued in it give their slots back
    // when it is destroyed.
    std::map<asio::ip::address, int> peers;
    int max_per_peer = DEFAULT_MAX_PER_PEER;
    bool peer_refused_logged = false;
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
    WsSession(ServerTransport::Impl& owner, ServerTransport::ConnId id, Stream&& s, PeerRef peer)
        : _owner(owner), _id(id), _ws(std::move(s)), _peer(std::move(peer)) {}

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
    PeerRef _peer;
    std::string _target;
    beast::flat_buffer _in;
    std::deque<std::string> _out;
    size_t _queued = 0;  // queued_cost of _out
    bool _open = false, _writing = false, _closing = false, _close_sent = false, _finished = false;
    bool _dropped = false;
    int _close_code = 1000;
    std::string _close_reason;
};

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(ServerTransport::Impl& owner, std::shared_ptr<Stream> s, PeerRef peer)
        : _owner(owner), _stream(std::move(s)), _peer(std::move(peer)) {}

    void start();

private:
    void on_header(beast::error_code ec);
    void on_read(beast::error_code ec);
    void respond(HttpResponseOut out, bool head = false);

    ServerTransport::Impl& _owner;
    std::shared_ptr<Stream> _stream;
    PeerRef _peer;
    std::string _cors_origin;  // a loopback page's origin, echoed in the answer's cross-origin headers
    beast::flat_buffer _buf;
    std::optional<http::request_parser<http::string_body>> _parser;
    std::optional<http::response<http::string_body>> _res;
};

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// An accepted connection: its HTTP request, then an upgrade to a websocket or one answer.
void serve_plain(ServerTransport::Impl& owner, std::shared_ptr<beast::tcp_stream> stream, PeerRef peer);
void serve_tls(ServerTransport::Impl& owner, std::shared_ptr<TlsStream> stream, PeerRef peer);

}  // namespace transport_detail
