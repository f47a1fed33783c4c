// The websocket client connection over TLS.
#include "engine/net/BeastWsConn_impl.h"

namespace engine::ws_detail {

std::shared_ptr<ConnBase> make_tls_conn(asio::io_context& io, ssl::context& ctx, Url url,
                                        size_t max_message) {
    return std::make_shared<Conn<TlsWs>>(io, &ctx, std::move(url), max_message);
}

}  // namespace engine::ws_detail
