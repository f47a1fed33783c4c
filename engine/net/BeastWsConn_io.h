/*
 * Keeps a read pending on the open connection, sends queued texts one at a time and brings the
 * connection to CLOSED. read() and on_read() start each other until an error ends the loop; pump()
 * and its write handler do the same for the queue, with writing as the guard. A close asked during
 * a write waits in pending_close until pump() finds the queue empty.
 */
#pragma once
// The websocket client connection's reads, writes, close and failure.
#include "engine/net/BeastWsConn_impl.h"

namespace engine::ws_detail {

template <class Ws>
void Conn<Ws>::read() {
    auto self = shared_from_this();
    with_ws([&](auto& ws) { ws.async_read(in, [self](beast::error_code e, size_t) { self->on_read(e); }); });
}

template <class Ws>
void Conn<Ws>::on_read(beast::error_code ec) {
    if (dead) return;
    if (ec) {
        if (ec == websocket::error::closed) {
            with_ws([&](auto& ws) {
                // A close frame without a status code is reported as abnormal; otherwise the
                // peer's own code and text are passed on.
                code = ws.reason().code == websocket::close_code::none ? WebSocket::CLOSE_ABNORMAL
                                                                       : int(ws.reason().code);
                reason = std::string(ws.reason().reason.c_str());
            });
            state = WebSocket::CLOSED;
            return;
        }
        // The code and reason given to request_close() stay, since this error is the expected end
        // and not a failure.
        if (state == WebSocket::CLOSING && pending_close < 0) {
            // our own close completed or the read was cut off by it
            state = WebSocket::CLOSED;
            return;
        }
        if (ec == websocket::error::message_too_big) {
            code = int(websocket::close_code::too_big);
            reason = "message too big";
            log("ws", "%s closed: message above %zu bytes", url_for_log(url).c_str(), max);
            state = WebSocket::CLOSED;
            return;
        }
        return fail("read");
    }
    bool text = false;
    with_ws([&](auto& ws) { text = ws.got_text(); });
    // Binary messages are not delivered, but the buffer is emptied for them too, or they would run
    // into the next message.
    if (text) inbox.push_back(beast::buffers_to_string(in.data()));
    in.consume(in.size());
    read();
}

template <class Ws>
void Conn<Ws>::pump() {
    // Beast allows one write at a time; the handler of the current one calls pump() again.
    if (writing || state != WebSocket::OPEN) return;
    if (out.empty()) {
        if (pending_close >= 0) do_close();
        return;
    }
    writing = true;
    auto self = shared_from_this();
    with_ws([&](auto& ws) {
        ws.text(true);
        // The buffer points into out.front(), which must stay in place until the handler pops it.
        // Adding to the end of a deque does not move it.
        ws.async_write(asio::buffer(out.front()), [self](beast::error_code e, size_t) {
            self->writing = false;
            if (self->dead) return;
            if (e) return self->fail("write");
            if (!self->out.empty()) self->out.pop_front();
            self->pump();
        });
    });
}

template <class Ws>
void Conn<Ws>::request_close(int c, const std::string& r) {
    if (state == WebSocket::CLOSED || state == WebSocket::CLOSING) return;
    code = c;
    reason = r;
    if (state == WebSocket::CONNECTING) {
        // Nothing useful can be said before the handshake: drop the attempt.
        state = WebSocket::CLOSED;
        shutdown();
        return;
    }
    pending_close = c;
    pending_reason = r;
    // Frames not yet begun are dropped; one being written is the write's buffer until its handler runs.
    out.erase(writing && !out.empty() ? out.begin() + 1 : out.begin(), out.end());
    if (!writing) do_close();
}

template <class Ws>
void Conn<Ws>::do_close() {
    state = WebSocket::CLOSING;
    websocket::close_reason cr(websocket::close_code(uint16_t(pending_close >= 0 ? pending_close : 1000)),
                               pending_reason);
    // Cleared so that on_read() takes a cut-off read in CLOSING as the end of this close.
    pending_close = -1;
    auto self = shared_from_this();
    with_ws([&](auto& ws) {
        ws.async_close(cr, [self](beast::error_code) {
            if (self->dead) return;
            self->state = WebSocket::CLOSED;
        });
    });
}

template <class Ws>
void Conn<Ws>::fail(const char* what) {
    // Closing the socket makes other pending operations fail as well; they end here, so the first
    // cause is kept.
    if (state == WebSocket::CLOSED) return;
    log("ws", "%s failed: %s", url_for_log(url).c_str(), what);
    code = WebSocket::CLOSE_ABNORMAL;
    reason = what;
    state = WebSocket::CLOSED;
    shutdown();
}

template <class Ws>
void Conn<Ws>::shutdown() {
    beast::error_code ec;
    resolver.cancel();
    lowest().socket().close(ec);
}

}  // namespace engine::ws_detail
