#pragma once
// The websocket session's members. Only the files that build a WsSession for a stream include them, so the
// TLS session's websocket half and its HTTP half compile in files of their own.
#include "ServerSessions.h"

namespace transport_detail {

template <class Stream>
void WsSession<Stream>::start(http::request<http::string_body> req) {
    _target = std::string(req.target());
    lowest(_ws.next_layer()).expires_never();
    _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    _ws.read_message_max(MAX_WS_MESSAGE);
    auto self = this->shared_from_this();
    _ws.async_accept(req, [self](beast::error_code ec) {
        if (ec) return;
        self->_open = true;
        self->_owner.conns[self->_id] = self;
        if (self->_owner.handlers.ws_open) self->_owner.handlers.ws_open(self->_id, self->_target);
        self->read();
    });
}

template <class Stream>
void WsSession<Stream>::send(std::string text) {
    if (!_open || _closing || _dropped) return;
    _queued += queued_cost(text);
    _out.push_back(std::move(text));
    if (_queued > MAX_WS_QUEUED) return drop();
    pump();
}

template <class Stream>
void WsSession<Stream>::close(int code, const std::string& reason) {
    if (!_open || _closing) return;
    _closing = true;
    _close_code = code;
    _close_reason = reason;
    if (!_writing) do_close();
}

// A peer that lets its replies pile up can't take a close frame either: the queue is freed and the
// socket closed, which ends the pending read and write (code 1008 in the log, none on the wire).
template <class Stream>
void WsSession<Stream>::drop() {
    engine::log("devserver", "connection %llu dropped: %zu bytes of replies unread (1008)",
                (unsigned long long)_id, _queued);
    _dropped = true;
    _closing = true;
    if (_writing) {
        std::string front = std::move(_out.front());  // the buffer of the write in flight stays alive
        _out.clear();
        _out.push_back(std::move(front));
    } else {
        _out.clear();
    }
    _out.shrink_to_fit();
    _queued = 0;
    beast::error_code ec;
    lowest(_ws.next_layer()).socket().shutdown(tcp::socket::shutdown_both, ec);
    lowest(_ws.next_layer()).socket().close(ec);
}

template <class Stream>
void WsSession<Stream>::read() {
    auto self = this->shared_from_this();
    _ws.async_read(_in, [self](beast::error_code ec, size_t) {
        if (ec) return self->finish();
        if (self->_ws.got_text() && !self->_closing && self->_owner.handlers.ws_message)
            self->_owner.handlers.ws_message(self->_id, beast::buffers_to_string(self->_in.data()));
        self->_in.consume(self->_in.size());
        self->read();
    });
}

template <class Stream>
void WsSession<Stream>::pump() {
    if (_writing) return;
    if (_out.empty()) {
        if (_closing) do_close();
        return;
    }
    _writing = true;
    auto self = this->shared_from_this();
    _ws.text(true);
    _ws.async_write(asio::buffer(_out.front()), [self](beast::error_code ec, size_t) {
        self->_writing = false;
        if (ec || self->_dropped) {
            self->_out.clear();
            self->_queued = 0;
            return;
        }
        self->_queued -= std::min(self->_queued, queued_cost(self->_out.front()));
        self->_out.pop_front();
        self->pump();
    });
}

template <class Stream>
void WsSession<Stream>::do_close() {
    if (_close_sent) return;
    _close_sent = true;
    _out.clear();
    auto self = this->shared_from_this();
    _ws.async_close(websocket::close_reason(websocket::close_code(uint16_t(_close_code)), _close_reason),
                    [self](beast::error_code) {});
}

template <class Stream>
void WsSession<Stream>::finish() {
    if (_finished) return;
    _finished = true;
    if (!_open) return;
    _owner.conns.erase(_id);
    if (_owner.handlers.ws_closed) _owner.handlers.ws_closed(_id);
}

}  // namespace transport_detail
