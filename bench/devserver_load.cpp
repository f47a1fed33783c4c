// The stand-in server under 300 play connections in rooms of 20, each sending a pose update every 0.1 s
// (a claim in every fifth): the server's CPU time per message and its resident memory afterwards.
// Targets: at most 50 us of the server's CPU a message, at most 64 MB resident.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Judge.h"
#include "ProcessStats.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/net/WebSocket.h"

namespace fs = std::filesystem;
using engine::Json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int CLIENTS = 300;
constexpr double SECONDS = 10.0;
constexpr long TARGET_RSS_MB = 64;
constexpr double TARGET_US = 50.0;

struct Client {
    std::string token;
    std::unique_ptr<engine::WebSocket> ws;
    bool welcomed = false;
    double x = 0, z = 1.5, dir = 0;
    int64_t ct = 0, seq = 0;
    size_t received = 0;
};

}  // namespace

int main() {
    engine::set_log_sink([](bool, const std::string&) {});
    fs::path dir = fs::temp_directory_path() / ("bench_load_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string port_file = (dir / "port").string();
    std::string exe = engine::exe_dir() + "../tools/devserver/quillory-devserver";
    pid_t pid = fork();
    if (pid == 0) {
        std::string data = (dir / "data").string();
        freopen((dir / "server.log").c_str(), "w", stdout);
        freopen((dir / "server.log").c_str(), "a", stderr);
        // Every client comes from this one loopback address.
        execl(exe.c_str(), exe.c_str(), "--port", "0", "--port-file", port_file.c_str(), "--data",
              data.c_str(), "--max-per-peer", "1000", (char*)nullptr);
        _exit(127);
    }
    auto stop = [&](int code) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fs::remove_all(dir);
        return code;
    };
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (engine::read_file(port_file).value_or("").empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string port = engine::read_file(port_file).value_or("");
    if (port.empty()) {
        bench::fail("devserver load", "the server did not start");
        return stop(bench::exit_code());
    }
    std::string base = "http://127.0.0.1:" + port;

    // Sign everybody in, a few requests in flight at a time.
    std::vector<Client> clients(CLIENTS);
    auto http = engine::make_http_client();
    int signed_in = 0;
    for (int i = 0; i < CLIENTS; ++i) {
        Json body = {{"device_secret", "load-device-" + std::to_string(i) + "-0123456789abcdef"}};
        http->request("POST", base + "/v1/auth/guest", {{"Content-Type", "application/json"}}, body.dump(),
                      10.0, [&, i](int status, std::string text) {
                          auto j = engine::json_parse(text);
                          if (status == 200 && j) clients[size_t(i)].token = engine::jstr(*j, "token", "");
                          ++signed_in;
                      });
        while (http->in_flight() >= 16) http->poll();
    }
    while (signed_in < CLIENTS && Clock::now() < deadline) http->poll();
    int tokens = 0;
    for (auto& c : clients) tokens += c.token.empty() ? 0 : 1;
    if (tokens < CLIENTS) {
        std::printf("[bench] devserver load: only %d of %d clients signed in\n", tokens, CLIENTS);
        bench::fail("devserver load", "a sign-in failed");
        return stop(bench::exit_code());
    }
    for (auto& c : clients) {
        c.ws = engine::make_websocket();
        c.ws->connect("ws://127.0.0.1:" + port + "/v1/play?token=" + c.token + "&zone=main&v=999-1");
    }
    int welcomed = 0;
    deadline = Clock::now() + std::chrono::seconds(30);
    while (welcomed < CLIENTS && Clock::now() < deadline) {
        for (auto& c : clients) {
            c.ws->poll();
            for (auto& m : c.ws->take_messages()) {
                ++c.received;
                if (!c.welcomed && m.find("\"t\":\"w\"") != std::string::npos) {
                    c.welcomed = true;
                    ++welcomed;
                }
            }
        }
    }
    if (welcomed < CLIENTS) {
        std::printf("[bench] devserver load: only %d of %d clients welcomed\n", welcomed, CLIENTS);
        bench::fail("devserver load", "a play connection was not welcomed");
        return stop(bench::exit_code());
    }

    // Everyone walks in slow circles at 10 Hz; every fifth update also claims a coin.
    long rss_before = process_rss_kb(pid);
    double cpu0 = process_cpu_seconds(pid);
    int64_t sent = 0;
    auto start = Clock::now();
    auto next_tick = start;
    int tick = 0;
    while (Clock::now() - start < std::chrono::duration<double>(SECONDS)) {
        if (Clock::now() >= next_tick) {
            ++tick;
            for (size_t i = 0; i < clients.size(); ++i) {
                Client& c = clients[i];
                c.dir += 0.05;
                c.x += std::cos(c.dir + double(i)) * 0.5;
                c.z += std::sin(c.dir + double(i)) * 0.5;
                Json u = {{"t", "u"}, {"x", c.x}, {"z", c.z}, {"y", c.dir}, {"h", 0.0}, {"ct", c.ct += 100}};
                if ((tick + int(i)) % 5 == 0)
                    u["p"] = Json::array({Json::array({int64_t(i % 500), ++c.seq})});
                c.ws->send_text(u.dump());
                ++sent;
            }
            next_tick += std::chrono::milliseconds(100);
        }
        for (auto& c : clients) {
            c.ws->poll();
            c.received += c.ws->take_messages().size();
        }
    }
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = process_cpu_seconds(pid) - cpu0;
    long rss = process_rss_kb(pid);
    size_t received = 0;
    for (auto& c : clients) received += c.received;
    const double us = 1e6 * cpu / double(std::max<int64_t>(sent, 1));
    std::printf(
        "[bench] devserver load: %d clients, %lld updates in %.1f s, %zu frames out; server CPU %.2f s "
        "(%.0f %% of a core); RSS %.1f MB before\n",
        CLIENTS, (long long)sent, wall, received, cpu, 100.0 * cpu / wall, rss_before / 1024.0);
    bench::at_most("devserver CPU a message", us, TARGET_US, "us");
    bench::at_most("devserver resident memory under load", rss / 1024.0, double(TARGET_RSS_MB), "MB");
    return stop(bench::exit_code());
}
