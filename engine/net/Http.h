#pragma once
// HTTP(S) client polled once a frame on the main thread; several requests may be in flight at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
// status is the HTTP status, 0 when the transfer failed (refused address, time-out, TLS or network error).
using HttpCallback = std::function<void(int status, std::string body)>;
using HttpRequestId = uint64_t;

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Starts one request. When it cannot be started (bad URL, plain http to a host that is not loopback) the
    // callback runs at once with status 0, before this returns, and the result is 0. Otherwise the callback
    // runs exactly once from a later poll() (unless cancelled) and the result is the request's id.
    virtual HttpRequestId request(const std::string& method, const std::string& url,
                                  const HttpHeaders& headers, const std::string& body, double timeout_s,
                                  HttpCallback callback) = 0;

    // The request's callback will not run; the transfer is abandoned.
    virtual void cancel(HttpRequestId id) = 0;

    // Advances every transfer and runs the callbacks of those that completed.
    virtual void poll() = 0;

    // Requests started and not yet completed or cancelled.
    virtual size_t in_flight() const = 0;
};

// The real client on Boost.Beast and OpenSSL (certificate and host-name verification, SNI, system CA store).
std::unique_ptr<HttpClient> make_http_client();

// TLS trust for the real clients: extra CA file (PEM) trusted beside the system store; "" = system store
// only. Used by tests that run a server with a certificate of their own.
void set_extra_ca_file(const std::string& path);

// Why certificate verification refused a peer, in a few words for the log ("unknown issuer", "name
// mismatch", "expired", ...), from OpenSSL's verify result; "" when it passed (X509_V_OK, 0).
std::string tls_refusal_reason(long verify_result);

}  // namespace engine
