// The stand-in server against hostile and careless clients: a client that floods and never reads, a
// descriptor shortage, bodies over the limit and methods a path doesn't take; plain sockets, so the test
// controls exactly what is written and what is read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ProcessStats.h"
#include "ServerProcess.h"
#include "ServerTransport.h"
#include "engine/core/Json.h"

using engine::Json;
namespace fs = std::filesystem;

namespace {

// A connection to the server from 127.0.0.<from> (every 127/8 address is this host's loopback, so each
// `from` is a peer address of its own). A small receive buffer makes a client that never reads push back
// on the server soon, instead of after megabytes that the kernel takes.
int connect_loopback(uint16_t port, int from = 1, int rcvbuf = 0) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    src.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + uint32_t(from));
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += size_t(n);
    }
    return true;
}

// Reads until done(what was read) holds, the peer closes, or limit_s passes.
template <class Done>
std::string read_until(int fd, Done done, double limit_s = 10.0) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
    while (!done(out) && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    return out;
}

std::string read_all(int fd) {
    return read_until(fd, [](const std::string&) { return false; });
}

struct HttpReply {
    int status = 0;
    std::string head, body;
};

HttpReply http(uint16_t port, const std::string& method, const std::string& path,
               const std::string& body = "", const std::string& auth = "") {
    HttpReply r;
    int fd = connect_loopback(port);
    if (fd < 0) return r;
    std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!auth.empty()) req += "Authorization: " + auth + "\r\n";
    if (!body.empty() || method == "POST")
        req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    req += "\r\n" + body;
    write_all(fd, req);
    std::string text = read_all(fd);
    close(fd);
    size_t sp = text.find(' ');
    if (sp != std::string::npos) r.status = std::atoi(text.c_str() + sp + 1);
    size_t split = text.find("\r\n\r\n");
    r.head = text.substr(0, split);
    if (split != std::string::npos) r.body = text.substr(split + 4);
    return r;
}

std::string sign_in(uint16_t port, const std::string& secret) {
    HttpReply r = http(port, "POST", "/v1/auth/guest", Json{{"device_secret", secret}}.dump());
    auto j = engine::json_parse(r.body);
    return j ? engine::jstr(*j, "token", "") : "";
}

// A masked client text frame (RFC 6455), short payloads only.
std::string ws_frame(const std::string& payload) {
    std::string f;
    f += char(0x81);
    if (payload.size() < 126) {
        f += char(0x80 | payload.size());
    } else {
        f += char(0x80 | 126);
        f += char((payload.size() >> 8) & 0xff);
        f += char(payload.size() & 0xff);
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    f.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < payload.size(); ++i) f += char(payload[i] ^ mask[i % 4]);
    return f;
}

// Opens a play connection by hand and reads the upgrade answer; -1 when refused.
int ws_open(uint16_t port, const std::string& token, int from = 1, int rcvbuf = 0) {
    int fd = connect_loopback(port, from, rcvbuf);
    if (fd < 0) return -1;
    std::string req = "GET /v1/play?token=" + token +
                      "&zone=tut&v=999-1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n";
    write_all(fd, req);
    std::string head;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (recv(fd, &c, 1, 0) != 1) break;
        head += c;
    }
    if (head.find(" 101 ") == std::string::npos) {
        close(fd);
        return -1;
    }
    return fd;
}

// A sanitizer's options (read from the environment when a process starts) extended for the servers
// started while this lives.
class SanitizerOptions {
public:
    SanitizerOptions(const char* var, const std::string& more) : _var(var), _was(engine::env(var)) {
        engine::set_env(var, _was && !_was->empty() ? *_was + ":" + more : more);
    }
    ~SanitizerOptions() { engine::set_env(_var, _was); }
    SanitizerOptions(const SanitizerOptions&) = delete;
    SanitizerOptions& operator=(const SanitizerOptions&) = delete;

private:
    const char* _var;
    std::optional<std::string> _was;
};

// A new player signs in and its play connection gets the welcome.
bool welcomed(uint16_t port, const std::string& secret) {
    std::string token = sign_in(port, secret);
    int fd = token.empty() ? -1 : ws_open(port, token);
    if (fd < 0) return false;
    std::string first =
        read_until(fd, [](const std::string& got) { return got.find("\"t\":\"w\"") != std::string::npos; });
    close(fd);
    return first.find("\"t\":\"w\"") != std::string::npos;
}

class DevServerAbuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("devserver_abuse_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        server.kill_now();
        fs::remove_all(dir);
    }
    fs::path dir;
    ServerProcess server;
};

TEST_F(DevServerAbuseTest, AClientThatFloodsAndNeverReadsIsClosedAndOthersAreServed) {
    {
        // The address sanitizer would keep the freed replies in quarantine, and they would count here.
        SanitizerOptions asan("ASAN_OPTIONS", "quarantine_size_mb=0");
        ASSERT_TRUE(server.start((dir / "data").string()));
    }
    std::string token = sign_in(server.port, "flooding-device-secret-0000000000");
    ASSERT_FALSE(token.empty());
    int fd = ws_open(server.port, token);
    ASSERT_GE(fd, 0);
    // a send that makes no progress for a while is not taken for a close (see below)
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    long idle = process_rss_kb(server.pid());
    // Profile requests are small; their answers are not. Write until the server gives up on this client
    // (bounded: a few hundred thousand frames at most).
    std::string frame = ws_frame(R"({"t":"pf","sid":1})");
    std::string burst;
    for (int i = 0; i < 200; ++i) burst += frame;
    bool closed = false;
    long peak = idle;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < 2000 && !closed && std::chrono::steady_clock::now() < give_up; ++i) {
        errno = 0;
        closed = !write_all(fd, burst) && errno != EAGAIN && errno != EWOULDBLOCK;
        if (i % 50 == 0) peak = std::max(peak, process_rss_kb(server.pid()));
    }
    close(fd);
    EXPECT_TRUE(closed) << "the server kept a client that never reads";
    // Queued replies are bounded, so the server never grew far past its idle size.
    EXPECT_LT(peak - idle, 64 * 1024) << "idle " << idle << " kB, peak " << peak << " kB";
    EXPECT_TRUE(welcomed(server.port, "honest-device-secret-11111111111111"))
        << "another player is not served";
    std::string log = engine::read_file((dir / "data" / "server.log").string()).value_or("");
    EXPECT_NE(log.find("unread (1008)"), std::string::npos);
}

// True when the server has closed fd (or reset it) within limit_s (looked at once when 0); false while it
// stays open.
bool closed_by_server(int fd, double limit_s) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
    do {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, limit_s > 0 ? 50 : 0) <= 0) continue;
        char buf[512];
        if (recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

TEST_F(DevServerAbuseTest, TwentyClientsThatNeverReadStayBoundedTogether) {
    ASSERT_TRUE(server.start((dir / "data").string()));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's server answers some 25 times slower (an unoptimised build): fewer clients, and
    // longer before the test gives up on them.
    constexpr int CLIENTS = 4;
    constexpr auto GIVE_UP = std::chrono::seconds(240);
#else
    constexpr int CLIENTS = 20;
    constexpr auto GIVE_UP = std::chrono::seconds(60);
#endif
    std::vector<int> fds;
    for (int i = 0; i < CLIENTS; ++i) {
        std::string token = sign_in(server.port, "never-reads-device-secret-" + std::to_string(100 + i));
        ASSERT_FALSE(token.empty());
        int fd = ws_open(server.port, token, 20 + i, 4096);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    // All of them fill their queues at once: a burst of small requests to each in turn, never a read.
    std::string burst;
    for (int i = 0; i < 1000; ++i) burst += ws_frame(R"({"t":"pi","c":1})");
    std::vector<bool> gone(CLIENTS, false);
    long peak = 0;
    auto give_up = std::chrono::steady_clock::now() + GIVE_UP;
    while (std::count(gone.begin(), gone.end(), false) > 0 && std::chrono::steady_clock::now() < give_up) {
        std::vector<pollfd> ready;
        for (int i = 0; i < CLIENTS; ++i)
            if (!gone[size_t(i)]) ready.push_back({fds[size_t(i)], POLLOUT, 0});
        if (poll(ready.data(), ready.size(), 100) <= 0) continue;
        for (int i = 0, k = 0; i < CLIENTS; ++i) {
            if (gone[size_t(i)]) continue;
            const pollfd& p = ready[size_t(k++)];
            if (p.revents & (POLLERR | POLLHUP)) {
                gone[size_t(i)] = true;
            } else if (p.revents & POLLOUT) {
                ssize_t n = send(p.fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                gone[size_t(i)] = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
            }
        }
        peak = std::max(peak, process_rss_kb(server.pid()));
    }
    for (int fd : fds) close(fd);
    EXPECT_EQ(std::count(gone.begin(), gone.end(), true), CLIENTS)
        << "the server kept a client that never reads";
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer keeps freed memory in quarantine, so its figure says nothing here.)
    EXPECT_LT(peak, 160 * 1024) << "peak " << peak << " kB";
    std::printf("[test] %d clients that never read: server peak %ld kB\n", CLIENTS, peak);
#endif
    EXPECT_TRUE(welcomed(server.port, "honest-device-secret-11111111111111"))
        << "another player is not served";
}

TEST_F(DevServerAbuseTest, OnePeerAddressHoldsAtMostItsShareOfConnections) {
    ASSERT_TRUE(server.start((dir / "data").string(), 0, {"--max-per-peer", "8"}));
    std::vector<int> held;
    for (int i = 0; i < 12; ++i) {
        int fd = connect_loopback(server.port, 7);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
    }
    int refused = 0;
    for (int fd : held) refused += closed_by_server(fd, 0.5);
    EXPECT_EQ(refused, 4);
    // another address is served meanwhile, and the first one again once it lets go
    EXPECT_EQ(http(server.port, "GET", "/v1/economy").status, 200);
    for (int fd : held) close(fd);
    bool served = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!served && std::chrono::steady_clock::now() < end) {
        int fd = connect_loopback(server.port, 7);
        write_all(fd, "GET /v1/economy HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        served = read_all(fd).starts_with("HTTP/1.1 200");
        close(fd);
    }
    EXPECT_TRUE(served);
}

TEST_F(DevServerAbuseTest, IdleConnectionsFromOneProcessDoNotStarveSignIns) {
    ASSERT_TRUE(server.start((dir / "data").string()));
    // Two thousand connections that never send a byte, all from one address.
    std::vector<int> idle;
    for (int i = 0; i < 2000; ++i) {
        int fd = connect_loopback(server.port, 9);
        if (fd >= 0) idle.push_back(fd);
    }
    ASSERT_GE(idle.size(), 1900u);
    auto t0 = std::chrono::steady_clock::now();
    int answered = 0;
    for (int i = 0; i < 12; ++i)
        answered += !sign_in(server.port, "starved-device-secret-" + std::to_string(1000 + i)).empty();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(answered, 12);
    EXPECT_LT(took, 5.0);
    // the few the server kept waiting for a request are given up within its wait for headers
    int still_open = 0;
    for (int fd : idle) still_open += !closed_by_server(fd, 0.0);
    EXPECT_LE(still_open, ServerTransport::DEFAULT_MAX_PER_PEER);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int open_later = 0;
    for (int fd : idle) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        open_later += !closed_by_server(fd, std::max(0.0, left));
    }
    EXPECT_EQ(open_later, 0);
    for (int fd : idle) close(fd);
}

TEST_F(DevServerAbuseTest, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
    {
        // Under the sanitizers, this server runs without the vptr check where it can't work.
        SanitizerOptions ubsan("UBSAN_OPTIONS", "suppressions=" + fixture("ubsan-no-descriptors.supp"));
        ASSERT_TRUE(server.start((dir / "data").string(), 0, {"--max-per-peer", "100"}, 24));
    }
    std::vector<int> held;
    for (int i = 0; i < 40; ++i) {
        int fd = connect_loopback(server.port);  // completes in the backlog even when not accepted
        if (fd >= 0) held.push_back(fd);
    }
    ASSERT_GE(held.size(), 30u);
    // give the server time to run into its limit, then measure what waiting costs it
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double cpu0 = process_cpu_seconds(server.pid());
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double used = process_cpu_seconds(server.pid()) - cpu0;
    EXPECT_LT(used, 0.25 * wall) << "the accept loop spins: " << used << " s of CPU in " << wall << " s";
    for (int fd : held) close(fd);
    HttpReply r = http(server.port, "GET", "/v1/economy");
    EXPECT_EQ(r.status, 200);
    std::string log = engine::read_file((dir / "data" / "server.log").string()).value_or("");
    EXPECT_NE(log.find("accept failed"), std::string::npos);
}

TEST_F(DevServerAbuseTest, HttpManners) {
    ASSERT_TRUE(server.start((dir / "data").string()));
    uint16_t port = server.port;
    std::string token = sign_in(port, "manners-device-secret-22222222222222");
    ASSERT_FALSE(token.empty());
    struct Case {
        std::string method, path, body, auth;
        int status;
        const char* allow;
    };
    std::string big(300 * 1024, ' ');
    for (const Case& k : std::vector<Case>{
             {"POST", "/v1/auth/guest", "{" + big + "}", "", 413, nullptr},
             {"GET", "/v1/auth/guest", "", "", 405, "POST"},
             {"DELETE", "/v1/economy", "", "", 405, "GET"},
             {"PUT", "/v1/me", "{}", "Bearer " + token, 405, "GET, HEAD, DELETE"},
             {"HEAD", "/v1/auth/guest", "", "", 405, "POST"},
             {"GET", "/v1/nowhere", "", "", 404, nullptr},
             {"GET", "/v1/me", "", "bearer " + token, 200, nullptr},
             {"GET", "/v1/me", "", "BEARER " + token, 200, nullptr},
             {"GET", "/v1/me", "", "Basic " + token, 401, nullptr},
         }) {
        HttpReply r = http(port, k.method, k.path, k.body, k.auth);
        EXPECT_EQ(r.status, k.status) << k.method << " " << k.path << " " << k.auth.substr(0, 7);
        if (k.allow) {
            EXPECT_NE(r.head.find(std::string("Allow: ") + k.allow), std::string::npos) << r.head;
        }
    }
    // HEAD where GET is taken: the GET's status and length, no body
    for (auto [path, auth] :
         {std::pair<std::string, std::string>{"/v1/economy", ""}, {"/v1/me", "Bearer " + token}}) {
        HttpReply get = http(port, "GET", path, "", auth), head = http(port, "HEAD", path, "", auth);
        EXPECT_EQ(head.status, 200) << path;
        EXPECT_TRUE(head.body.empty()) << path;
        EXPECT_NE(head.head.find("Content-Length: " + std::to_string(get.body.size())), std::string::npos)
            << head.head;
    }
    // headers past 8 KiB answer 431, small ones are read
    for (auto [size, status] : {std::pair{200, 200}, std::pair{20000, 431}}) {
        int fd = connect_loopback(port);
        write_all(fd, "GET /v1/economy HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(size_t(size), 'a') +
                          "\r\nConnection: close\r\n\r\n");
        std::string text = read_all(fd);
        close(fd);
        EXPECT_TRUE(text.starts_with("HTTP/1.1 " + std::to_string(status)))
            << size << ": " << text.substr(0, 40);
    }
    // a websocket upgrade is taken on the play path only
    for (auto [path, ok] :
         {std::pair{"/v1/me", false}, std::pair{"/economy", false}, std::pair{"/play", true}}) {
        int fd = connect_loopback(port);
        write_all(fd, std::string("GET ") + path + "?token=" + token +
                          "&zone=tut&v=999-1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n\r\n");
        std::string text =
            read_until(fd, [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
        close(fd);
        EXPECT_TRUE(text.starts_with(ok ? "HTTP/1.1 101" : "HTTP/1.1 404"))
            << path << ": " << text.substr(0, 40);
    }
}

}  // namespace
