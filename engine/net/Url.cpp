/*
 * Splits http, https, ws and wss addresses into parts and refuses what does not fit, so a Url that
 * comes back holds a non-empty lower-case host, a port from 1 to 65535 and a target starting with
 * "/". Parsing works on views into the caller's text and copies the pieces into the result's own
 * strings. The loopback test judges a host by its spelling alone, with no name lookup, and the log
 * form puts back the brackets that parsing took off an IPv6 host.
 */
#include "engine/net/Url.h"

#include <cctype>

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : out) c = char(std::tolower((unsigned char)c));
    return out;
}

// Refuses spaces, control characters, DEL and bytes from 0x80 up, so a CR or LF cannot end the
// request line early.
bool safe_request_char(char c) {
    unsigned char u = (unsigned char)c;
    return u > 0x20 && u < 0x7f;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
    size_t sep = text.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    Url url;
    url.scheme = lower(text.substr(0, sep));
    uint16_t def_port = 0;
    if (url.scheme == "http" || url.scheme == "ws") {
        def_port = 80;
    } else if (url.scheme == "https" || url.scheme == "wss") {
        def_port = 443;
        url.secure = true;
    } else {
        return std::nullopt;
    }
    std::string_view rest = text.substr(sep + 3);
    size_t path_at = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, path_at);
    std::string_view target = path_at == std::string_view::npos ? std::string_view{} : rest.substr(path_at);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host, port;
    // Brackets keep an IPv6 host's colons apart from the port's: "[::1]:8080" gives "::1" and
    // "8080".
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else {
        size_t colon = authority.rfind(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    for (char c : host)
        if (!(std::isalnum((unsigned char)c) || c == '.' || c == '-' || c == ':' || c == '_'))
            return std::nullopt;
    url.host = lower(host);
    url.port = def_port;
    // The second test catches "host:", where a colon is present but no digits follow.
    if (!port.empty() || authority.ends_with(":")) {
        // Five digits keep v at 99999 or less, so it cannot overflow before the range check.
        if (port.empty() || port.size() > 5) return std::nullopt;
        unsigned v = 0;
        for (char c : port) {
            if (!std::isdigit((unsigned char)c)) return std::nullopt;
            v = v * 10 + unsigned(c - '0');
        }
        if (v == 0 || v > 65535) return std::nullopt;
        url.port = uint16_t(v);
    }
    // The fragment goes before the character check, so nothing in it can refuse the address.
    size_t hash = target.find('#');
    if (hash != std::string_view::npos) target = target.substr(0, hash);
    for (char c : target)
        if (!safe_request_char(c)) return std::nullopt;
    url.target =
        target.empty() ? "/" : (target.front() == '?' ? "/" + std::string(target) : std::string(target));
    return url;
}

bool is_loopback_host(std::string_view host) {
    std::string h = lower(host);
    if (h == "localhost" || h == "::1" || h == "0:0:0:0:0:0:0:1") return true;
    // 127.0.0.0/8 written as a dotted quad
    if (!h.starts_with("127.")) return false;
    int parts = 0, digits = 0, value = 0;
    for (char c : h) {
        if (c == '.') {
            if (digits == 0) return false;
            ++parts;
            digits = value = 0;
        } else if (std::isdigit((unsigned char)c)) {
            value = value * 10 + (c - '0');
            if (++digits > 3 || value > 255) return false;
        } else {
            return false;
        }
    }
    return parts == 3 && digits > 0;
}

std::string url_for_log(const Url& url) {
    bool v6 = url.host.find(':') != std::string::npos;
    return url.scheme + "://" + (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

}  // namespace engine
