/*
 * Takes a new connection from CONNECTING to OPEN, one asynchronous step starting the next: start()
 * resolves if it must, on_connect() adds TLS for the secure stream, handshake() upgrades to
 * websocket and then sets reading and sending going. Each handler checks dead before it goes on,
 * and an error at any step ends in fail().
 */
#pragma once
// The websocket client connection's opening: resolve, connect, the TLS handshake, the websocket handshake.
#include "engine/net/BeastWsConn_impl.h"

namespace engine::ws_detail {

template <class Ws>
void Conn<Ws>::start() {
    auto self = shared_from_this();
    if constexpr (TLS) {
        // The name must be bound before the TLS handshake, which checks the certificate against
        // it.
        if (!bind_tls_host(ws->next_layer().native_handle(), url.host)) return fail("tls name");
    }
    with_ws([&](auto& ws) {
        ws.read_message_max(max);
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "Quillory"); }));
    });
    // The handshake has its own time limits once the TCP connection stands.
    lowest().expires_after(std::chrono::seconds(30));
    beast::error_code ec;
    auto addr = asio::ip::make_address(url.host, ec);
    if (!ec) {
        lowest().async_connect(tcp::endpoint(addr, url.port),
                               [self](beast::error_code e) { self->on_connect(e); });
        return;
    }
    resolver.async_resolve(
        url.host, std::to_string(url.port),
        [self](beast::error_code e, const tcp::resolver::results_type& r) {
            if (self->dead) return;
            if (e) return self->fail("resolve");
            self->lowest().async_connect(
                r, [self](beast::error_code e2, const tcp::endpoint&) { self->on_connect(e2); });
        });
}

template <class Ws>
void Conn<Ws>::on_connect(beast::error_code ec) {
    if (dead) return;
    if (ec) return fail("connect");
    auto self = shared_from_this();
    if constexpr (TLS) {
        ws->next_layer().async_handshake(ssl::stream_base::client, [self](beast::error_code e) {
            if (self->dead) return;
            if (e)
                return self->fail(
                    ("tls handshake: " + tls_handshake_failure(self->ws->next_layer().native_handle(), e))
                        .c_str());
            self->handshake();
        });
    } else {
        handshake();
    }
}

template <class Ws>
void Conn<Ws>::handshake() {
    auto self = shared_from_this();
    // The websocket stream's own timeouts take over from here. Left in place, the 30 s deadline
    // would cut off a connection that is already open.
    lowest().expires_never();
    bool default_port = url.port == (url.secure ? 443 : 80);
    std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    // The scheme's own port is left out: wss on 443 sends the bare host, on 9000 it adds ":9000".
    if (!default_port) host += ":" + std::to_string(url.port);
    with_ws([&](auto& ws) {
        ws.async_handshake(host, url.target, [self](beast::error_code e) {
            if (self->dead) return;
            if (e) return self->fail("handshake");
            if (self->state == WebSocket::CLOSING) return self->do_close();
            self->state = WebSocket::OPEN;
            // A read has to be pending the whole time, because Beast answers pings and notices the
            // peer's close only while reading.
            self->read();
            self->pump();
        });
    });
}

}  // namespace engine::ws_detail
