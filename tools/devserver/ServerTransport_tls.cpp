// The stand-in server's sessions over TLS.
#include "ServerSessions.h"

namespace transport_detail {

void serve_tls(ServerTransport::Impl& owner, std::shared_ptr<beast::ssl_stream<beast::tcp_stream>> stream) {
    std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(owner, std::move(stream))->start();
}

}  // namespace transport_detail
