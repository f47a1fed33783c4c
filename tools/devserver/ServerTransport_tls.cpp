// The stand-in server's HTTP sessions over TLS; their websocket half is in ServerTransport_tls_ws*.cpp.
#include "ServerSessions_http.h"

namespace transport_detail {

void serve_tls(ServerTransport::Impl& owner, std::shared_ptr<TlsStream> stream, PeerRef peer) {
    std::make_shared<HttpSession<TlsStream>>(owner, std::move(stream), std::move(peer))->start();
}

}  // namespace transport_detail
