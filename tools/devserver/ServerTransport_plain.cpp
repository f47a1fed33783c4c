// The stand-in server's sessions over plain TCP.
#include "ServerSessions_http.h"
#include "ServerSessions_ws.h"

namespace transport_detail {

void serve_plain(ServerTransport::Impl& owner, std::shared_ptr<beast::tcp_stream> stream, PeerRef peer) {
    std::make_shared<HttpSession<beast::tcp_stream>>(owner, std::move(stream), std::move(peer))->start();
}

}  // namespace transport_detail
