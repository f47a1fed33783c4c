#pragma once
// Websocket client with text frames, polled once a frame on the main thread.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class WebSocket {
public:
    enum State { CONNECTING, OPEN, CLOSING, CLOSED };

    // Close code when the peer sent none or the connection failed or never opened.
    static constexpr int CLOSE_ABNORMAL = 1006;
    static constexpr size_t DEFAULT_MAX_MESSAGE = 1 << 20;

    virtual ~WebSocket() = default;

    // Starts connecting. False (state CLOSED, close code CLOSE_ABNORMAL) when it cannot start: bad URL or a
    // plain ws address on a host that is not loopback.
    virtual bool connect(const std::string& url) = 0;

    // Queues one text frame; ignored unless OPEN.
    virtual void send_text(std::string text) = 0;

    // Starts the closing handshake (or drops a connection that is not open yet).
    virtual void close(int code = 1000, const std::string& reason = "") = 0;

    // Advances the connection: completes handshakes, writes queued frames, reads arrived frames.
    virtual void poll() = 0;

    virtual State state() const = 0;

    // Every text frame received since the last call, in arrival order.
    virtual std::vector<std::string> take_messages() = 0;

    // Meaningful once CLOSED: the code of the peer's close frame, or CLOSE_ABNORMAL.
    virtual int close_code() const = 0;
    virtual std::string close_reason() const = 0;
};

// The real client on Boost.Beast; frames above max_message bytes close the connection.
std::unique_ptr<WebSocket> make_websocket(size_t max_message = WebSocket::DEFAULT_MAX_MESSAGE);

}  // namespace engine
