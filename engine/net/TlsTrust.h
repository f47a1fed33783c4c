#pragma once
// Shared TLS set-up of the Beast clients: verification on, system store plus the optional extra CA file.
#include <boost/asio/ssl.hpp>
#include <string>

namespace engine {

// A client context that verifies peers against the system store (and the extra CA file when set).
void configure_client_tls(boost::asio::ssl::context& ctx);

// SNI and host-name (or IP address) verification on one connection. False when OpenSSL refused the name.
bool bind_tls_host(SSL* ssl, const std::string& host);

}  // namespace engine
