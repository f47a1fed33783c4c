#pragma once
// The stand-in server's sockets: one listener answering plain HTTP requests and websocket upgrades (TLS when
// a certificate is given), all on one thread. A HEAD request is answered as its GET without the body. The
// Beast code stays in ServerTransport.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct HttpRequestIn {
    std::string method, target, authorization, body;
};

struct HttpResponseOut {
    HttpResponseOut() = default;
    HttpResponseOut(int s, std::string b, std::string type = "application/json")
        : status(s), body(std::move(b)), content_type(std::move(type)) {}

    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::string allow;  // the Allow header of a 405
};

// A browser page's Origin header naming a loopback page ("http://localhost:8080", "http://127.0.0.1:5173"):
// the web build served on this machine. Only those get the cross-origin headers and websocket upgrades;
// a page anywhere else must not play or sign in through a visitor's browser with this server's accounts.
bool loopback_origin(const std::string& origin);

class ServerTransport {
public:
    using ConnId = uint64_t;
    static constexpr int DEFAULT_MAX_PER_PEER = 32;
    struct Handlers {
        std::function<HttpResponseOut(const HttpRequestIn&)> http;
        // A websocket finished its handshake; target is the request target with its query.
        std::function<void(ConnId, const std::string& target)> ws_open;
        std::function<void(ConnId, std::string text)> ws_message;
        // Called once per opened connection, however it ended.
        std::function<void(ConnId)> ws_closed;
        // Whether a websocket upgrade to this target is taken (every one when unset); others answer 404.
        std::function<bool(const std::string& target)> ws_target_ok;
    };

    explicit ServerTransport(Handlers handlers);
    ~ServerTransport();

    // host "127.0.0.1"; port 0 picks a free one. cert_file/key_file (PEM) switch on TLS, which a host other
    // than a loopback address needs. False on failure.
    bool listen(const std::string& host, uint16_t port, const std::string& cert_file = "",
                const std::string& key_file = "");
    uint16_t port() const;
    // Connections one peer address may hold at once (DEFAULT_MAX_PER_PEER unless set); more are closed when
    // accepted.
    void set_max_per_peer(int n);

    void send(ConnId id, std::string text);
    void close(ConnId id, int code, const std::string& reason = "");

    // Runs what is ready without waiting.
    void poll();
    // Runs handlers for up to `seconds` of wall time.
    void run_for(double seconds);

    struct Impl;  // the Beast side, defined in the .cpp only

private:
    std::unique_ptr<Impl> _impl;
};
