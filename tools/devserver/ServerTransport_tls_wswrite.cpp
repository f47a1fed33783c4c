// The stand-in server's websocket sessions over TLS, writing side: replies, the close and the drop of a
// peer that does not read.
#include "ServerSessions_ws.h"

namespace transport_detail {

template void WsSession<TlsStream>::send(std::string text);
template void WsSession<TlsStream>::close(int code, const std::string& reason);

}  // namespace transport_detail
