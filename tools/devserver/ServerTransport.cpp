// The stand-in server's listener; the sessions are in ServerSessions.h.
#include "ServerSessions.h"
#include "engine/net/Url.h"

using namespace transport_detail;

// Keeps one accept pending at a time: each path of the callback starts the next one, directly or
// through the retry timer, except when the acceptor was closed. A path that returned without doing
// so would leave the server deaf to new connections.
void ServerTransport::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket sock) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            // Out of descriptors (or another passing failure): the pending connection stays in the
            // backlog; try again shortly rather than at once, which would spin a core.
            if (!accept_paused)
                engine::log("devserver", "accept failed (%s); retrying", ec.message().c_str());
            accept_paused = true;
            accept_retry.expires_after(ACCEPT_RETRY);
            accept_retry.async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        accept_paused = false;
        // The peer may already have gone, and then its address can't be read; the socket is
        // dropped and accepting goes on.
        const auto peer_addr = sock.remote_endpoint(ec).address();
        if (ec) return accept();
        // With a limit of 32, the 33rd connection from an address finds a count of 32 and is
        // closed. The count rises only when the PeerSlot below is made, so refused sockets never
        // enter it.
        if (auto it = peers.find(peer_addr); it != peers.end() && it->second >= max_per_peer) {
            // One address holding every connection would starve everybody else; it waits for its own.
            if (!peer_refused_logged)
                engine::log("devserver", "a peer holds %d connections; more from it are closed",
                            max_per_peer);
            peer_refused_logged = true;
            sock.close(ec);
            return accept();
        }
        auto peer = std::make_shared<transport_detail::PeerSlot>(peers, peer_addr);
        sock.set_option(tcp::no_delay(true), ec);
        if (tls) {
            auto s = std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(sock), tls_ctx);
            lowest(*s).expires_after(transport_detail::HEADER_WAIT);
            // The callback's copies of s and peer keep the stream and its slot alive during the
            // handshake. If it fails or runs past HEADER_WAIT, both are released and the place is
            // free again.
            s->async_handshake(ssl::stream_base::server, [this, s, peer](beast::error_code e) {
                if (e) return;
                transport_detail::serve_tls(*this, s, peer);
            });
        } else {
            transport_detail::serve_plain(*this, std::make_shared<beast::tcp_stream>(std::move(sock)), peer);
        }
        // The next accept doesn't wait for the handshake above, so a slow TLS client can't hold up
        // the others.
        accept();
    });
}

ServerTransport::ServerTransport(Handlers handlers) : _impl(std::make_unique<Impl>(std::move(handlers))) {}

// Stops new connections first. Nothing runs the io_context from here on: handlers still queued are
// destroyed with it, which releases the sessions they hold.
ServerTransport::~ServerTransport() {
    beast::error_code ec;
    _impl->accept_retry.cancel();
    _impl->acceptor.close(ec);
    _impl->conns.clear();
}

bool ServerTransport::listen(const std::string& host, uint16_t port, const std::string& cert_file,
                             const std::string& key_file) {
    beast::error_code ec;
    auto addr = asio::ip::make_address(host, ec);
    if (ec) {
        engine::log("devserver", "not an address: %s", host.c_str());
        return false;
    }
    // Sign-ins and tokens in plain text stay on this machine.
    if (!addr.is_loopback() && cert_file.empty()) {
        engine::log("devserver", "plain text is served on loopback only: %s needs --tls-cert and --tls-key",
                    host.c_str());
        return false;
    }
    if (!cert_file.empty()) {
        _impl->tls_ctx.use_certificate_chain_file(cert_file, ec);
        if (!ec) _impl->tls_ctx.use_private_key_file(key_file, ssl::context::pem, ec);
        if (ec) {
            engine::log("devserver", "TLS certificate not loaded: %s", ec.message().c_str());
            return false;
        }
        _impl->tls = true;
    }
    tcp::endpoint ep(addr, port);
    auto& a = _impl->acceptor;
    // Each step runs only if the one before succeeded, so ec still holds the first failure when it
    // is logged.
    a.open(ep.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        engine::log("devserver", "cannot listen on %s:%u: %s", host.c_str(), unsigned(port),
                    ec.message().c_str());
        return false;
    }
    _impl->accept();
    return true;
}

void ServerTransport::set_max_per_peer(int n) {
    // A limit below 1 would refuse every connection, so 0 or a negative number counts as 1.
    _impl->max_per_peer = std::max(1, n);
}

uint16_t ServerTransport::port() const {
    beast::error_code ec;
    auto ep = _impl->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

// An id that is unknown or already closed is ignored, so callers need not track closings. The map
// holds weak pointers: lock keeps the session alive for the length of the call.
void ServerTransport::send(ConnId id, std::string text) {
    auto it = _impl->conns.find(id);
    if (it == _impl->conns.end()) return;
    if (auto c = it->second.lock()) c->send(std::move(text));
}

void ServerTransport::close(ConnId id, int code, const std::string& reason) {
    auto it = _impl->conns.find(id);
    if (it == _impl->conns.end()) return;
    if (auto c = it->second.lock()) c->close(code, reason);
}

void ServerTransport::poll() {
    // An io_context that ran out of work stays stopped, and poll would return at once without
    // this.
    _impl->io.restart();
    _impl->io.poll();
}

void ServerTransport::run_for(double seconds) {
    _impl->io.restart();
    // Whole microseconds: 0.01 s becomes 10000.
    _impl->io.run_for(std::chrono::microseconds(int64_t(seconds * 1e6)));
}

bool loopback_origin(const std::string& origin) {
    // An origin is scheme://host[:port] and nothing after it.
    auto u = engine::parse_url(origin);
    if (!u || (u->scheme != "http" && u->scheme != "https") || u->target != "/") return false;
    if (!origin.empty() && origin.back() == '/') return false;
    return engine::is_loopback_host(u->host);
}
