#pragma once
// The websocket client connection over a plain or a TLS stream: a template built once for each, in files of
// their own (BeastWsConn_plain.cpp; BeastWsConn_tls.cpp and BeastWsConn_tls_io.cpp), since Beast compiles
// slowly. The members are in BeastWsConn_open.h and BeastWsConn_io.h.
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

    void start() override;
    void on_connect(beast::error_code ec);
    void handshake();
    void read();
    void on_read(beast::error_code ec);
    void pump() override;
    void request_close(int c, const std::string& r) override;
    void do_close();
    void fail(const char* what) override;
    void shutdown() override;
};

}  // namespace engine::ws_detail
