// The websocket client connection over plain TCP.
#include "engine/net/BeastWsConn_io.h"
#include "engine/net/BeastWsConn_open.h"

namespace engine::ws_detail {

std::shared_ptr<ConnBase> make_plain_conn(asio::io_context& io, Url url, size_t max_message) {
    return std::make_shared<Conn<PlainWs>>(io, nullptr, std::move(url), max_message);
}

}  // namespace engine::ws_detail
