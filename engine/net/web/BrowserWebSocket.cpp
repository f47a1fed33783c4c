// The web build's websocket client: the browser's WebSocket, its events queued until the next poll().
#include <emscripten/websocket.h>

#include <string>
#include <vector>

#include "engine/net/Url.h"
#include "engine/net/WebSocket.h"

namespace engine {
namespace {

// One browser socket at a time, driven by events rather than by poll(): the static callbacks
// receive this object as their user data and write its state, close code and inbox directly. The
// object must therefore stay at its address while a socket is registered, and drop() has to unhook
// the callbacks before the object goes away.
class BrowserWebSocket : public WebSocket {
public:
    explicit BrowserWebSocket(size_t max_message) : _max(max_message) {}

    ~BrowserWebSocket() override { drop(); }

    bool connect(const std::string& url) override {
        // A second connect() abandons the earlier socket first, so its late events cannot change
        // the state of the new one.
        drop();
        auto u = parse_url(url);
        if (!u || (u->scheme != "ws" && u->scheme != "wss") || (!u->secure && !is_loopback_host(u->host)) ||
            !emscripten_websocket_is_supported()) {
            _state = CLOSED;
            _code = CLOSE_ABNORMAL;
            return false;
        }
        EmscriptenWebSocketCreateAttributes attr;
        emscripten_websocket_init_create_attributes(&attr);
        attr.url = url.c_str();
        attr.protocols = nullptr;
        _ws = emscripten_websocket_new(&attr);
        // Handles are positive; zero or an error code becomes 0, which the other methods read as
        // "no socket".
        if (_ws <= 0) {
            _ws = 0;
            _state = CLOSED;
            _code = CLOSE_ABNORMAL;
            return false;
        }
        _state = CONNECTING;
        // Stands until a close event brings another code, so a connection that never opens reports
        // CLOSE_ABNORMAL.
        _code = CLOSE_ABNORMAL;
        _reason.clear();
        emscripten_websocket_set_onopen_callback(_ws, this, &BrowserWebSocket::on_open);
        emscripten_websocket_set_onmessage_callback(_ws, this, &BrowserWebSocket::on_message);
        emscripten_websocket_set_onclose_callback(_ws, this, &BrowserWebSocket::on_close);
        emscripten_websocket_set_onerror_callback(_ws, this, &BrowserWebSocket::on_error);
        return true;
    }

    void send_text(std::string text) override {
        if (_state != OPEN || !_ws) return;
        emscripten_websocket_send_utf8_text(_ws, text.c_str());
    }

    void close(int code, const std::string& reason) override {
        if (!_ws || _state == CLOSED) return;
        // No close event will arrive once drop() has removed the callbacks, so the final state is
        // set here. drop() must run first: it closes the socket only while the state is still
        // CONNECTING or OPEN.
        if (_state == CONNECTING) {
            drop();
            _state = CLOSED;
            _code = CLOSE_ABNORMAL;
            return;
        }
        // The browser takes 1000 and 3000-4999 from a page.
        if (code != 1000 && (code < 3000 || code > 4999)) code = 1000;
        // A close frame has room for 123 bytes of reason, and the cut at 120 stays below that.
        emscripten_websocket_close(_ws, uint16_t(code), reason.substr(0, 120).c_str());
        // CLOSED comes later, from on_close. Until then sends are ignored and arriving messages
        // are discarded.
        _state = CLOSING;
    }

    void poll() override {}

    State state() const override { return _state; }

    std::vector<std::string> take_messages() override {
        std::vector<std::string> out;
        // The swap hands over the queued frames without copying them and leaves the inbox empty.
        // Frames received before a close can still be taken afterwards.
        out.swap(_inbox);
        return out;
    }

    int close_code() const override { return _code; }
    std::string close_reason() const override { return _reason; }

private:
    // Releases the socket and leaves _state alone, so callers set the state they need. Does
    // nothing without a socket, which makes repeated calls harmless.
    void drop() {
        if (!_ws) return;
        emscripten_websocket_set_onopen_callback(_ws, nullptr, nullptr);
        emscripten_websocket_set_onmessage_callback(_ws, nullptr, nullptr);
        emscripten_websocket_set_onclose_callback(_ws, nullptr, nullptr);
        emscripten_websocket_set_onerror_callback(_ws, nullptr, nullptr);
        // In CLOSING the close was already requested, and in CLOSED the connection is over, so
        // only the handle is deleted.
        if (_state == OPEN || _state == CONNECTING) emscripten_websocket_close(_ws, 1000, "");
        emscripten_websocket_delete(_ws);
        _ws = 0;
    }

    static EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* self) {
        auto* s = static_cast<BrowserWebSocket*>(self);
        // The check keeps an open event from reviving a socket that has already moved on to
        // closing.
        if (s->_state == CONNECTING) s->_state = OPEN;
        return EM_TRUE;
    }

    static EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
        auto* s = static_cast<BrowserWebSocket*>(self);
        if (s->_state != OPEN) return EM_TRUE;
        // Measured before the text test, so an oversized binary message closes the connection as
        // well.
        if (e->numBytes > s->_max) {
            // close() turns 1009 into 1000, since it lies outside the codes a page may send; the
            // reason text still goes out.
            s->close(1009, "message too big");
            return EM_TRUE;
        }
        if (!e->isText) return EM_TRUE;  // text frames only; binary ones are ignored
        // A text message arrives with its terminating NUL counted.
        size_t n = e->numBytes;
        // "hi" arrives as three bytes and is stored as two; an empty text arrives as one and
        // becomes an empty string.
        if (n > 0 && e->data[n - 1] == 0) --n;
        s->_inbox.emplace_back(reinterpret_cast<const char*>(e->data), n);
        return EM_TRUE;
    }

    static EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
        auto* s = static_cast<BrowserWebSocket*>(self);
        // The handle stays set after this and is deleted by the next connect() or the destructor,
        // through drop().
        s->_state = CLOSED;
        s->_code = e->code ? int(e->code) : CLOSE_ABNORMAL;
        // 1005 is the browser's word for "no code sent".
        if (s->_code == 1005) s->_code = CLOSE_ABNORMAL;
        s->_reason = e->reason;
        return EM_TRUE;
    }

    static EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void* self) {
        // A close event follows every error; a connection that never opened closes with 1006.
        (void)self;
        return EM_TRUE;
    }

    size_t _max;
    EMSCRIPTEN_WEBSOCKET_T _ws = 0;
    State _state = CLOSED;
    int _code = CLOSE_ABNORMAL;
    std::string _reason;
    std::vector<std::string> _inbox;
};

}  // namespace

// The limit is fixed for the object's lifetime and applies to each message by itself, not to the
// inbox as a whole.
std::unique_ptr<WebSocket> make_websocket(size_t max_message) {
    return std::make_unique<BrowserWebSocket>(max_message);
}

}  // namespace engine
