/*
 * Reads one request in two timed steps, headers and then body, and closes the sending side once
 * the answer is written. start leads to on_header and that to on_read, while refusals and handler
 * results go out through respond. Each callback holds a shared pointer to the session, so it lives
 * while an operation is pending and lets go of its peer slot afterwards. An upgrade moves the
 * stream into a WsSession, and from then on this session must not use _stream.
 */
#pragma once
// The HTTP session's members: one request, then an upgrade to a websocket session or one answer.
#include "ServerSessions.h"

namespace transport_detail {

template <class Stream>
void HttpSession<Stream>::start() {
    lowest(*_stream).expires_after(HEADER_WAIT);
    _parser.emplace();
    _parser->header_limit(MAX_REQUEST_HEADER);
    _parser->body_limit(MAX_REQUEST_BODY);
    auto self = this->shared_from_this();
    http::async_read_header(*_stream, _buf, *_parser,
                            [self](beast::error_code ec, size_t) { self->on_header(ec); });
}

template <class Stream>
void HttpSession<Stream>::on_header(beast::error_code ec) {
    if (ec == http::error::header_limit)
        return respond(HttpResponseOut(431, R"({"error":"headers_too_large"})"));
    // Other failures, such as a timeout or a hang-up, end in on_read, which starts nothing new, so
    // the session is freed.
    if (ec) return on_read(ec);
    lowest(*_stream).expires_after(REQUEST_WAIT);
    auto self = this->shared_from_this();
    // The same _buf and _parser go on: the header read may already have taken in part of the body.
    http::async_read(*_stream, _buf, *_parser, [self](beast::error_code e, size_t) { self->on_read(e); });
}

template <class Stream>
void HttpSession<Stream>::on_read(beast::error_code ec) {
    if (ec == http::error::body_limit) return respond(HttpResponseOut(413, R"({"error":"too_large"})"));
    if (ec) return;
    auto req = _parser->release();
    // Native clients send no Origin; browsers always do on websockets and cross-origin requests.
    std::string origin(req[http::field::origin]);
    bool page_here = loopback_origin(origin);
    if (page_here) _cors_origin = origin;
    if (websocket::is_upgrade(req)) {
        // The target is checked before the origin, so an unknown target answers 404 even to a
        // foreign page.
        if (_owner.handlers.ws_target_ok && !_owner.handlers.ws_target_ok(std::string(req.target())))
            return respond(HttpResponseOut(404, R"({"error":"not_found"})"));
        if (!origin.empty() && !page_here) return respond(HttpResponseOut(403, R"({"error":"origin"})"));
        auto ws = std::make_shared<WsSession<Stream>>(_owner, ++_owner.next_id, std::move(*_stream), _peer);
        ws->start(std::move(req));
        return;
    }
    // A loopback page's preflight: its REST calls carry a bearer token and a JSON body.
    if (page_here && req.method() == http::verb::options) {
        HttpResponseOut pre(204, "");
        pre.allow = "GET, POST, DELETE, OPTIONS";
        return respond(std::move(pre));
    }
    HttpRequestIn in;
    const bool head = req.method() == http::verb::head;
    in.method = head ? "GET" : std::string(req.method_string());
    in.target = std::string(req.target());
    in.authorization = std::string(req[http::field::authorization]);
    in.body = std::move(req.body());
    HttpResponseOut out;
    // An exception let through here would leave through io.run_for and end the server's loop.
    try {
        out = _owner.handlers.http ? _owner.handlers.http(in) : HttpResponseOut(404, "{}");
    } catch (const std::exception& e) {
        engine::log("devserver", "handler error: %s", e.what());
        out = HttpResponseOut(500, R"({"error":"internal"})");
    }
    respond(std::move(out), head);
}

template <class Stream>
void HttpSession<Stream>::respond(HttpResponseOut out, bool head) {
    _res.emplace();
    _res->version(11);
    _res->result(unsigned(out.status));
    _res->set(http::field::server, "quillory-devserver");
    if (out.status != 204) {
        _res->set(http::field::content_type, out.content_type);
        _res->body() = std::move(out.body);
    }
    if (!out.allow.empty()) _res->set(http::field::allow, out.allow);
    if (!_cors_origin.empty()) {
        _res->set(http::field::access_control_allow_origin, _cors_origin);
        _res->set(http::field::vary, "Origin");
        _res->set(http::field::access_control_allow_methods, "GET, POST, DELETE, OPTIONS");
        _res->set(http::field::access_control_allow_headers, "Authorization, Content-Type");
        _res->set(http::field::access_control_max_age, "600");
    }
    _res->keep_alive(false);
    // Sets Content-Length from the body, so it must follow the body's assignment and come before a
    // HEAD's clear.
    _res->prepare_payload();
    if (head) _res->body().clear();  // the length stays the one a GET would have had
    auto self = this->shared_from_this();
    // _res is a member because the message must outlive this call, until the write has finished.
    http::async_write(*_stream, *_res, [self](beast::error_code, size_t) {
        beast::error_code e2;
        lowest(*self->_stream).socket().shutdown(tcp::socket::shutdown_send, e2);
    });
}

}  // namespace transport_detail
