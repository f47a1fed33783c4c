#pragma once
// Shared TLS set-up of the Beast clients: verification on, system store plus the optional extra CA file.
#include <boost/asio/ssl.hpp>
#include <optional>
#include <string>

namespace engine {

// A client context that verifies peers against the system store (and the extra CA file when set).
void configure_client_tls(boost::asio::ssl::context& ctx);

// A client's TLS context, made and loaded with the trusted certificates on its first TLS connection:
// loading the system store costs a start-up that may never speak TLS tens of milliseconds.
class ClientTls {
public:
    boost::asio::ssl::context& context();

private:
    std::optional<boost::asio::ssl::context> _ctx;
};

// The log words for a failed handshake: the verification's refusal reason, else the transport's error.
std::string tls_handshake_failure(SSL* ssl, const boost::system::error_code& ec);

// SNI and host-name (or IP address) verification on one connection. False when OpenSSL refused the name.
bool bind_tls_host(SSL* ssl, const std::string& host);

}  // namespace engine
