#pragma once
// Splitting of http(s)/ws(s) addresses and the loopback test that decides when plain transport is allowed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Url {
    std::string scheme;   // "http", "https", "ws" or "wss", lower case
    std::string host;     // without brackets for IPv6
    uint16_t port = 0;    // the scheme's default when the address names none
    std::string target;   // path and query, "/" at least
    bool secure = false;  // https or wss
};

// nullopt for another scheme, an empty host, a bad port or characters that cannot travel in a request line.
std::optional<Url> parse_url(std::string_view text);

// "localhost", 127.0.0.0/8 and ::1: the only hosts reached without TLS.
bool is_loopback_host(std::string_view host);

// host:port for log lines; never the target, which may carry a token.
std::string url_for_log(const Url& url);

}  // namespace engine
