// The stand-in server's websocket sessions over TLS, reading side: the upgrade and the reads. Built here
// once for the HTTP half to call; the writing side is in ServerTransport_tls_wswrite.cpp (one file with both
// took longer than any other file of the build).
#include "ServerSessions_ws.h"

namespace transport_detail {

template void WsSession<TlsStream>::start(http::request<http::string_body> req);
template void WsSession<TlsStream>::read();

}  // namespace transport_detail
