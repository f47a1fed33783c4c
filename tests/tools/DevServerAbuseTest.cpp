// The stand-in server against hostile and careless clients: a client that floods and never reads, a
// descriptor shortage, bodies over the limit and methods a path doesn't take; plain sockets, so the test
// controls exactly what is written and what is read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ProcessStats.h"
#include "ServerProcess.h"
#include "engine/core/Json.h"

using engine::Json;
namespace fs = std::filesystem;

namespace {

int connect_loopback(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
int ws_open(uint16_t port, const std::string& token) {
    int fd = connect_loopback(port);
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
    ASSERT_TRUE(server.start((dir / "data").string()));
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
    // Another player is still welcomed.
    std::string other = sign_in(server.port, "honest-device-secret-11111111111111");
    ASSERT_FALSE(other.empty());
    int fd2 = ws_open(server.port, other);
    ASSERT_GE(fd2, 0);
    std::string first =
        read_until(fd2, [](const std::string& got) { return got.find("\"t\":\"w\"") != std::string::npos; });
    close(fd2);
    EXPECT_NE(first.find("\"t\":\"w\""), std::string::npos);
    std::string log = engine::read_file((dir / "data" / "server.log").string()).value_or("");
    EXPECT_NE(log.find("unread (1008)"), std::string::npos);
}

TEST_F(DevServerAbuseTest, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
    // Under the sanitizers, this server runs without the vptr check where it can't work.
    std::string ubsan = engine::env("UBSAN_OPTIONS").value_or("");
    engine::set_env("UBSAN_OPTIONS",
                    ubsan + (ubsan.empty() ? "" : ":") + "suppressions=" + fixture("ubsan-no-descriptors.supp"));
    bool started = server.start((dir / "data").string(), 0, {}, 24);
    engine::set_env("UBSAN_OPTIONS", ubsan.empty() ? std::nullopt : std::optional<std::string>(ubsan));
    ASSERT_TRUE(started);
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
             {"PUT", "/v1/me", "{}", "Bearer " + token, 405, "GET, DELETE"},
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
}

}  // namespace
