// The one translation unit with the HTTP transport: Beast compiles slowly, so nothing else includes it.
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <map>
#include <optional>

#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/net/TlsTrust.h"
#include "engine/net/Url.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace engine {

namespace {

// Path of one more CA file to trust; empty means none. configure_client_tls() reads it when a TLS
// context is built, so a change does not reach a context that already exists.
std::string g_extra_ca;

// 32 * 1,048,576 = 33,554,432 bytes. A longer body makes the parser end the read with an error, so
// the request finishes with status 0 instead of a cut-off body.
constexpr size_t MAX_RESPONSE_BODY = size_t(32) << 20;

// The result of one transfer, kept until poll() hands it to the callback. Status 0 means that no
// complete response came; an HTTP error such as 404 keeps its own number.
struct Done {
    HttpRequestId id;
    int status;
    std::string body;
};

// One request on one connection: resolve, connect, the TLS handshake if needed, write, read. Each
// pending handler holds a shared pointer, so the object outlives its entry in the client while
// work is outstanding. _finished is the one-way gate: the step that sets it decides the result,
// and later handlers return at once.
class Transfer : public std::enable_shared_from_this<Transfer> {
public:
    // ctx: the TLS context, for an https address only.
    Transfer(asio::io_context& io, ssl::context* ctx, HttpRequestId id, Url url, std::vector<Done>& done)
        : _id(id), _url(std::move(url)), _resolver(io), _deadline(io), _done(done) {
        if (_url.secure && ctx)
            _tls.emplace(io, *ctx);
        else
            _plain.emplace(io);
    }

    void start(const std::string& method, const HttpHeaders& headers, const std::string& body,
               double timeout_s) {
        _req.method_string(method);
        _req.target(_url.target);
        _req.version(11);
        // The Host field leaves out the scheme's own port: https on 443 sends the bare host, https
        // on 8443 adds ":8443". An IPv6 literal goes in brackets, since its colons would otherwise
        // run into the port.
        bool default_port = _url.port == (_url.secure ? 443 : 80);
        std::string host = _url.host.find(':') != std::string::npos ? "[" + _url.host + "]" : _url.host;
        _req.set(http::field::host, default_port ? host : host + ":" + std::to_string(_url.port));
        _req.set(http::field::user_agent, "Quillory");
        _req.set(http::field::connection, "close");
        // Set after the fields above, so a caller's header of the same name replaces them; of two
        // equal names in the list, the last one stays.
        for (auto& h : headers) _req.set(h.first, h.second);
        // POST and PUT announce a length even with an empty body; prepare_payload() then writes
        // Content-Length: 0. A GET without a body carries no such field.
        if (!body.empty() || method == "POST" || method == "PUT") {
            _req.body() = body;
            _req.prepare_payload();
        }
        _parser.body_limit(MAX_RESPONSE_BODY);

        auto self = shared_from_this();
        // One deadline covers every step from here to the end of the body. 2.5 s becomes 2500 ms;
        // zero or a negative value is raised to 100 ms.
        _deadline.expires_after(std::chrono::milliseconds(int64_t(std::max(0.1, timeout_s) * 1000.0)));
        _deadline.async_wait([self](beast::error_code ec) {
            // Cancelling the timer also runs this handler, but with an error set, so only a real
            // expiry counts as a time-out.
            if (!ec) self->fail("time-out");
        });

        // Must come before the handshake, which checks the certificate against the name set here.
        // A failure is queued like any other and reaches the callback at the next poll().
        if (_tls && !bind_tls_host(_tls->native_handle(), _url.host)) return fail("tls name");

        beast::error_code ec;
        auto addr = asio::ip::make_address(_url.host, ec);
        // A literal IP address parses without error and connects directly; anything else goes
        // through the resolver.
        if (!ec) {
            lowest().async_connect(tcp::endpoint(addr, _url.port),
                                   [self](beast::error_code e) { self->on_connect(e); });
            return;
        }
        _resolver.async_resolve(
            _url.host, std::to_string(_url.port),
            [self](beast::error_code e, tcp::resolver::results_type r) { self->on_resolve(e, r); });
    }

    // Ends the transfer without a result. _finished is set first, so the handlers that the
    // cancelled operations still deliver return without logging or queueing anything.
    void abandon() {
        _finished = true;
        close_socket();
        _deadline.cancel();
        _resolver.cancel();
    }

private:
    beast::tcp_stream& lowest() { return _tls ? beast::get_lowest_layer(*_tls) : *_plain; }

    void close_socket() {
        beast::error_code ec;
        lowest().socket().close(ec);
    }

    void on_resolve(beast::error_code ec, const tcp::resolver::results_type& results) {
        // A time-out may have finished the transfer during the lookup. Connecting now would open
        // the closed socket again.
        if (_finished) return;
        if (ec) return fail("resolve");
        auto self = shared_from_this();
        lowest().async_connect(results,
                               [self](beast::error_code e, const tcp::endpoint&) { self->on_connect(e); });
    }

    void on_connect(beast::error_code ec) {
        if (_finished) return;
        if (ec) return fail("connect");
        auto self = shared_from_this();
        if (_tls) {
            _tls->async_handshake(ssl::stream_base::client, [self](beast::error_code e) {
                if (self->_finished) return;
                if (e)
                    return self->fail(
                        ("tls handshake: " + tls_handshake_failure(self->_tls->native_handle(), e)).c_str());
                self->write();
            });
        } else {
            write();
        }
    }

    void write() {
        auto self = shared_from_this();
        auto on_write = [self](beast::error_code e, size_t) {
            if (self->_finished) return;
            if (e) return self->fail("write");
            self->read();
        };
        if (_tls)
            http::async_write(*_tls, _req, on_write);
        else
            http::async_write(*_plain, _req, on_write);
    }

    void read() {
        auto self = shared_from_this();
        auto on_read = [self](beast::error_code e, size_t) {
            if (self->_finished) return;
            if (e) return self->fail("read");
            // The body is moved out of the parser, which is not used again after this.
            self->finish(int(self->_parser.get().result_int()), std::move(self->_parser.get().body()));
        };
        if (_tls)
            http::async_read(*_tls, _buffer, _parser, on_read);
        else
            http::async_read(*_plain, _buffer, _parser, on_read);
    }

    void fail(const char* what) {
        if (_finished) return;
        log("http", "%s failed: %s", url_for_log(_url).c_str(), what);
        finish(0, "");
    }

    // The single way to a result, for success and failure alike. It only queues; the callback runs
    // later from poll(), outside the transport's handlers. Closing the socket aborts what is still
    // pending, and those handlers stop at _finished.
    void finish(int status, std::string body) {
        if (_finished) return;
        _finished = true;
        _deadline.cancel();
        close_socket();
        _done.push_back({_id, status, std::move(body)});
    }

    HttpRequestId _id;
    Url _url;
    tcp::resolver _resolver;
    asio::steady_timer _deadline;
    // The constructor fills exactly one of _plain and _tls, and it stays that way for the
    // transfer's life; lowest() and each read or write choose by testing _tls.
    std::optional<beast::tcp_stream> _plain;
    std::optional<beast::ssl_stream<beast::tcp_stream>> _tls;
    http::request<http::string_body> _req;
    http::response_parser<http::string_body> _parser;
    beast::flat_buffer _buffer;
    // The client's queue, held by reference: the client must outlive any handler that can still
    // finish a transfer. Its destructor abandons them all for this reason.
    std::vector<Done>& _done;
    bool _finished = false;
};

// Owns the transfers and runs their handlers, but only inside poll(), so nothing moves unless the
// owner calls it regularly. A request stays in _live until its callback is due, it is cancelled or
// it fails to start.
class BeastHttpClient : public HttpClient {
public:
    BeastHttpClient() = default;

    // Requests still in flight are dropped without calling their callbacks.
    ~BeastHttpClient() override {
        for (auto& [id, t] : _live) t.transfer->abandon();
        _live.clear();
    }

    // Returns an id from 1 upwards, or 0 if nothing was started. In the 0 case the callback has
    // already run, with status 0, before this returns, so the caller must be ready for it inside
    // the call.
    HttpRequestId request(const std::string& method, const std::string& url, const HttpHeaders& headers,
                          const std::string& body, double timeout_s, HttpCallback callback) override {
        auto parsed = parse_url(url);
        if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
            log("http", "refused: not an http(s) address");
            if (callback) callback(0, "");
            return 0;
        }
        if (!parsed->secure && !is_loopback_host(parsed->host)) {
            log("http", "refused plain http to %s: only loopback hosts may skip TLS", parsed->host.c_str());
            if (callback) callback(0, "");
            return 0;
        }
        HttpRequestId id = ++_next;
        try {
            auto t = std::make_shared<Transfer>(_io, parsed->secure ? &_tls.context() : nullptr, id, *parsed,
                                                _done);
            // Entered before start(), so that the catch block can find the callback again if
            // start() throws.
            _live[id] = {t, std::move(callback)};
            t->start(method, headers, body, timeout_s);
        } catch (const std::exception& e) {
            log("http", "request could not start: %s", e.what());
            auto it = _live.find(id);
            HttpCallback cb = it != _live.end() ? std::move(it->second.callback) : HttpCallback{};
            // Erased before the callback runs, so the failed request no longer counts in
            // in_flight() and a new request made from the callback meets a consistent map.
            if (it != _live.end()) _live.erase(it);
            if (cb) cb(0, "");
            return 0;
        }
        return id;
    }

    // After this the callback does not run, even if the result is already queued: poll() finds no
    // entry for the id and skips it. Unknown or completed ids are ignored.
    void cancel(HttpRequestId id) override {
        auto it = _live.find(id);
        if (it == _live.end()) return;
        it->second.transfer->abandon();
        _live.erase(it);
    }

    void poll() override {
        try {
            // An io_context that ran out of work stays stopped, and poll() on it would return at
            // once; restart() lets handlers of newer requests run.
            _io.restart();
            _io.poll();
        } catch (const std::exception& e) {
            log("http", "transport error: %s", e.what());
        }
        if (_done.empty()) return;
        // Callbacks run after the transport is idle, so they may start or cancel requests freely.
        std::vector<Done> done;
        // The batch is taken out first because a callback may start a request that fails at once
        // and adds to _done, which would upset a loop over that same vector.
        done.swap(_done);
        for (auto& d : done) {
            auto it = _live.find(d.id);
            // Cancelled in the meantime. If 1 and 2 finish in the same poll and the callback of 1
            // cancels 2, the result of 2 is dropped here.
            if (it == _live.end()) continue;
            // Moved out and erased before the call: the callback may change _live, and cancelling
            // its own id is then a no-op.
            HttpCallback cb = std::move(it->second.callback);
            _live.erase(it);
            if (cb) cb(d.status, std::move(d.body));
        }
    }

    size_t in_flight() const override { return _live.size(); }

private:
    struct Live {
        std::shared_ptr<Transfer> transfer;
        HttpCallback callback;
    };
    // Declared first and so destroyed last: handlers left in it may own transfers whose sockets
    // and timers still need it.
    asio::io_context _io;
    ClientTls _tls;
    std::map<HttpRequestId, Live> _live;
    std::vector<Done> _done;
    HttpRequestId _next = 0;
};

}  // namespace

void set_extra_ca_file(const std::string& path) {
    g_extra_ca = path;
}

// Leaves TLS 1.2 and newer. A CA source that cannot be loaded is only logged, yet verification
// stays on, so servers that depend on it are refused at the handshake.
void configure_client_tls(ssl::context& ctx) {
    ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                    ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    beast::error_code ec;
    ctx.set_default_verify_paths(ec);
    if (ec) log("tls", "system CA store unavailable: %s", ec.message().c_str());
    if (!g_extra_ca.empty()) {
        ctx.load_verify_file(g_extra_ca, ec);
        if (ec) log("tls", "extra CA file not loaded: %s", ec.message().c_str());
    }
    ctx.set_verify_mode(ssl::verify_peer);
}

// Built on first use, so a client that never needs TLS does not load the CA files.
// set_extra_ca_file() therefore has to be called before the first secure connection.
ssl::context& ClientTls::context() {
    if (!_ctx) {
        _ctx.emplace(ssl::context::tls_client);
        configure_client_tls(*_ctx);
    }
    return *_ctx;
}

// Turns OpenSSL's verify result into a short text for the log. An empty string means the
// certificate was not the problem, and tls_handshake_failure() relies on that to fall back to the
// stream's error.
std::string tls_refusal_reason(long v) {
    switch (v) {
        case X509_V_OK:
            return "";
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return "unknown issuer";
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return "name mismatch";
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return "expired";
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return "not yet valid";
        case X509_V_ERR_CERT_REVOKED:
            return "revoked";
        default: {
            const char* s = X509_verify_cert_error_string(v);
            return s ? s : "certificate refused";
        }
    }
}

std::string tls_handshake_failure(SSL* ssl, const beast::error_code& ec) {
    // A certificate for another host gives "name mismatch"; a connection reset before any
    // certificate was checked leaves X509_V_OK, hence an empty reason and the error's own message.
    std::string why = ssl ? tls_refusal_reason(SSL_get_verify_result(ssl)) : "";
    return why.empty() ? ec.message() : why;
}

// Call it after the SSL object exists and before its handshake. verify_peer alone checks only the
// chain; this ties the certificate to the host that was asked for. False means the connection must
// not go on.
bool bind_tls_host(SSL* ssl, const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    if (ec) {
        // A name: SNI plus the name check against the certificate.
        if (!SSL_set_tlsext_host_name(ssl, host.c_str())) return false;
        // A wildcard has to stand for a whole label; patterns with only part of a label wild do
        // not match.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        return SSL_set1_host(ssl, host.c_str()) == 1;
    }
    // SNI carries names only, so for an IP address none is sent and the certificate has to list
    // the address itself.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
}

std::unique_ptr<HttpClient> make_http_client() {
    return std::make_unique<BeastHttpClient>();
}

}  // namespace engine
