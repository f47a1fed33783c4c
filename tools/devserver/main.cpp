// quillory-devserver: a local stand-in for the game server on a loopback port.
//   --port N (0 = a free port)  --port-file F (the chosen port is written there)  --data DIR
//   [--host 127.0.0.1] [--tls-cert PEM --tls-key PEM] [--admins FILE] [--admin-all]
//   [--economy F] [--coin-points F] [--max-per-peer N]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "DevServer.h"
#include "ServerTransport.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace {

// The handler only sets this flag, since little else is allowed inside a signal handler; the loop
// in main sees it after its current turn.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
    g_stop = 1;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: quillory-devserver --port N --data DIR [--port-file F] [--host H] [--tls-cert F --tls-key F]"
        " [--admins FILE] [--admin-all] [--economy F] [--coin-points F] [--max-per-peer N]\n");
    // 2 marks a wrong command line, 1 a server that could not start.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    DevServer::Options opt;
    std::string host = "127.0.0.1", port_file, cert, key;
    long port = -1, max_per_peer = ServerTransport::DEFAULT_MAX_PER_PEER;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop doesn't read a value as an
        // option. At the end of the line it gives an empty string.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--port")
            port = long(engine::parse_int(next()).value_or(-1));
        else if (a == "--port-file")
            port_file = next();
        else if (a == "--data")
            opt.data_dir = next();
        else if (a == "--host")
            host = next();
        else if (a == "--tls-cert")
            cert = next();
        else if (a == "--tls-key")
            key = next();
        else if (a == "--admins" || a == "--admin-token-file")
            opt.admins_file = next();
        else if (a == "--admin-all")
            opt.admin_all = true;
        else if (a == "--economy")
            opt.econ_path = next();
        else if (a == "--coin-points")
            opt.points_path = next();
        else if (a == "--max-per-peer")
            max_per_peer = long(engine::parse_int(next()).value_or(0));
        else
            return usage();
    }
    // A missing or unreadable port is -1 and fails here, while 0 is valid and asks for a free one.
    if (port < 0 || port > 65535 || opt.data_dir.empty()) return usage();
    // Refuses a certificate without its key and a key without its certificate.
    if (cert.empty() != key.empty()) return usage();
    if (max_per_peer < 1 || max_per_peer > 1000000) return usage();

    // Declared before the transport, whose handlers refer to it: locals are destroyed in reverse
    // order, so the server outlives them.
    DevServer server(opt);
    if (!server.load()) return 1;
    ServerTransport* tp = nullptr;
    // The handlers are matched by position, so their order must stay that of the fields in
    // ServerTransport::Handlers.
    ServerTransport transport({
        [&](const HttpRequestIn& r) { return server.http(r); },
        [&](ServerTransport::ConnId id, const std::string& target) { server.ws_open(id, target); },
        [&](ServerTransport::ConnId id, std::string text) { server.ws_message(id, text); },
        [&](ServerTransport::ConnId id) { server.ws_closed(id); },
        [](const std::string& target) { return DevServer::is_play_target(target); },
    });
    tp = &transport;
    // Both callbacks are set before listen, so they are in place when the first connection is
    // served.
    server.send_text = [tp](ServerTransport::ConnId id, std::string text) { tp->send(id, std::move(text)); };
    server.close_conn = [tp](ServerTransport::ConnId id, int code) { tp->close(id, code); };
    transport.set_max_per_peer(int(max_per_peer));
    if (!transport.listen(host, uint16_t(port), cert, key)) return 1;
    uint16_t bound = transport.port();
    // Written only once the socket listens, so whoever waits for the file can connect at once, and
    // with --port 0 it holds the real port.
    if (!port_file.empty() && !engine::write_atomic(port_file, std::to_string(bound))) {
        engine::log("devserver", "could not write the port file");
        return 1;
    }
    engine::out("devserver", "listening on %s:%u%s", host.c_str(), unsigned(bound),
                cert.empty() ? "" : " (TLS)");
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    while (!g_stop) {
        // Waits on the network for up to 10 ms, then lets the server tick. This also bounds how
        // long a stop signal goes unnoticed, apart from the time the handlers and the tick take.
        transport.run_for(0.01);
        server.tick();
    }
    engine::out("devserver", "stopping");
    return 0;
}
