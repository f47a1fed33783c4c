// The websocket client; its connection (the Beast side) is built per stream in BeastWsConn_*.cpp.
#include <boost/asio/io_context.hpp>

#include "engine/core/Log.h"
#include "engine/net/BeastWsConn.h"
#include "engine/net/TlsTrust.h"
#include "engine/net/Url.h"
#include "engine/net/WebSocket.h"

namespace asio = boost::asio;

namespace engine {

namespace {

using ws_detail::ConnBase;

// Holds at most one connection at a time and passes calls on to it. The connection's handlers run
// only inside poll(), so received messages and the end of the handshake show up there.
class BeastWebSocket : public WebSocket {
public:
    explicit BeastWebSocket(size_t max_message) : _max(max_message) {}

    ~BeastWebSocket() override {
        if (_conn) {
            // Pending handlers share ownership of the connection and may outlive this pointer;
            // dead tells them to return without touching its state.
            _conn->dead = true;
            _conn->shutdown();
        }
        _conn.reset();
    }

    // Replaces any earlier connection, along with messages not yet taken from it. True means only
    // that the attempt has begun: state() tells later whether it opened or failed.
    bool connect(const std::string& url) override {
        if (_conn) {
            _conn->dead = true;
            _conn->shutdown();
            _conn.reset();
        }
        _closed_code = CLOSE_ABNORMAL;
        auto parsed = parse_url(url);
        if (!parsed || (parsed->scheme != "ws" && parsed->scheme != "wss")) {
            log("ws", "refused: not a ws(s) address");
            return false;
        }
        if (!parsed->secure && !is_loopback_host(parsed->host)) {
            log("ws", "refused plain ws to %s: only loopback hosts may skip TLS", parsed->host.c_str());
            return false;
        }
        try {
            _conn = parsed->secure ? ws_detail::make_tls_conn(_io, _tls.context(), *parsed, _max)
                                   : ws_detail::make_plain_conn(_io, *parsed, _max);
            _conn->start();
        } catch (const std::exception& e) {
            log("ws", "connection could not start: %s", e.what());
            _conn.reset();
            return false;
        }
        return true;
    }

    void send_text(std::string text) override {
        // Text sent before the connection is OPEN, or after it has left that state, is dropped
        // without notice; it is not kept for later.
        if (!_conn || _conn->state != OPEN) return;
        _conn->out.push_back(std::move(text));
        _conn->pump();
    }

    void close(int code, const std::string& reason) override {
        if (_conn) _conn->request_close(code, reason);
    }

    void poll() override {
        try {
            // Needed after each run that used up all work, or the next poll() would return without
            // running a handler.
            _io.restart();
            _io.poll();
        } catch (const std::exception& e) {
            log("ws", "transport error: %s", e.what());
            // An exception leaves it unclear which step was cut short, so the connection is given
            // up as a whole.
            if (_conn) _conn->fail("transport");
        }
    }

    State state() const override { return _conn ? _conn->state : CLOSED; }

    std::vector<std::string> take_messages() override {
        std::vector<std::string> out;
        // The swap empties the inbox, so each message is handed out once. Messages that came
        // before a close can still be taken until the next connect().
        if (_conn) out.swap(_conn->inbox);
        return out;
    }

    int close_code() const override { return _conn ? _conn->code : _closed_code; }
    std::string close_reason() const override { return _conn ? _conn->reason : std::string(); }

private:
    asio::io_context _io;
    ClientTls _tls;
    size_t _max;
    // Kept after the connection closes, so that its code, reason and last messages remain
    // readable.
    std::shared_ptr<ConnBase> _conn;
    int _closed_code = CLOSE_ABNORMAL;
};

}  // namespace

std::unique_ptr<WebSocket> make_websocket(size_t max_message) {
    return std::make_unique<BeastWebSocket>(max_message);
}

}  // namespace engine
