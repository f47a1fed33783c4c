// The websocket client connection over TLS: reads, writes, close and failure, built here once (only the
// members defined in BeastWsConn_io.h; the opening is built in BeastWsConn_tls.cpp).
#include "engine/net/BeastWsConn_io.h"

namespace engine::ws_detail {

template struct Conn<TlsWs>;

}  // namespace engine::ws_detail
