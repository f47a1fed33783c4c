// The websocket client connection over TLS: its opening here, its reads, writes and close in
// BeastWsConn_tls_io.cpp (one file with both took longer than any other file of the build).
#include "engine/net/BeastWsConn_open.h"

namespace engine::ws_detail {

std::shared_ptr<ConnBase> make_tls_conn(asio::io_context& io, ssl::context& ctx, Url url,
                                        size_t max_message) {
    return std::make_shared<Conn<TlsWs>>(io, &ctx, std::move(url), max_message);
}

}  // namespace engine::ws_detail
