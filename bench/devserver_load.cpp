// The stand-in server under 300 play connections in rooms of 20, each sending a pose update every 0.1 s
// (a claim in every fifth): the server's CPU time per message and its resident memory afterwards.
// Targets: at most 50 us of the server's CPU a message, against the 95 us of the stand-in of before
// (85ca5a1) on the day the target was set; with that stand-in at hand (QUILLORY_BENCH_BASE, its build
// folder, which tools/run-bench.sh sets), both run in turn and the target is their ratio, 50/95, so that
// the machine's speed of the day counts for neither. At most 64 MB resident.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// The stand-in of before (85ca5a1) on the day the target was set, on this machine.
constexpr double BEFORE_US = 95.0;
constexpr int ROUNDS = 3;

struct Client {
    std::string token;
    std::unique_ptr<engine::WebSocket> ws;
    bool welcomed = false;
    double x = 0, z = 1.5, dir = 0;
    int64_t ct = 0, seq = 0;
    size_t received = 0;
};

// One load run against the server at exe (extra: its options past the common ones): the figures, or the
// reason it could not be measured.
struct Load {
    std::string error;
    double us = 0;      // server CPU a message
    double rss_mb = 0;  // resident after the run
};

Load run_load(const std::string& exe, const std::vector<std::string>& extra) {
    Load out;
    fs::path dir = fs::temp_directory_path() / ("bench_load_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string port_file = (dir / "port").string();
    pid_t pid = fork();
    if (pid == 0) {
        std::string data = (dir / "data").string();
        freopen((dir / "server.log").c_str(), "w", stdout);
        freopen((dir / "server.log").c_str(), "a", stderr);
        std::vector<std::string> args = {exe, "--port", "0", "--port-file", port_file, "--data", data};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    auto stop = [&](std::string error) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fs::remove_all(dir);
        out.error = std::move(error);
        return out;
    };
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (engine::read_file(port_file).value_or("").empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string port = engine::read_file(port_file).value_or("");
    if (port.empty()) return stop("the server did not start");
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
    if (tokens < CLIENTS)
        return stop("only " + std::to_string(tokens) + " of " + std::to_string(CLIENTS) +
                    " clients signed in");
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
    if (welcomed < CLIENTS)
        return stop("only " + std::to_string(welcomed) + " of " + std::to_string(CLIENTS) +
                    " clients welcomed");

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
    out.us = 1e6 * cpu / double(std::max<int64_t>(sent, 1));
    out.rss_mb = double(rss) / 1024.0;
    std::printf(
        "[bench] devserver load (%s): %d clients, %lld updates in %.1f s, %zu frames out; server CPU %.2f s "
        "(%.0f %% of a core), %.1f us a message; RSS %.1f MB before\n",
        exe.c_str(), CLIENTS, (long long)sent, wall, received, cpu, 100.0 * cpu / wall, out.us,
        rss_before / 1024.0);
    std::fflush(stdout);
    return stop("");
}

}  // namespace

int main() {
    engine::set_log_sink([](bool, const std::string&) {});
    const std::string exe = engine::exe_dir() + "../tools/devserver/quillory-devserver";
    // Every client comes from this one loopback address.
    const std::vector<std::string> extra = {"--max-per-peer", "1000"};
    // The stand-in of before, built by tools/run-bench.sh (it knew no limit by address, nor its option).
    std::string before;
    if (const char* b = std::getenv("QUILLORY_BENCH_BASE"))
        if (*b && fs::exists(std::string(b) + "/tools/devserver/quillory-devserver"))
            before = std::string(b) + "/tools/devserver/quillory-devserver";

    std::vector<double> ours, theirs, rss;
    const int rounds = before.empty() ? 1 : ROUNDS;
    for (int r = 0; r < rounds; ++r) {
        // Which goes first alternates, so a drift of the machine's speed hits both alike.
        for (int k = 0; k < 2; ++k) {
            const bool base_turn = (k == 0) == (r % 2 == 0);
            if (base_turn && before.empty()) continue;
            Load l = base_turn ? run_load(before, {}) : run_load(exe, extra);
            if (!l.error.empty()) {
                bench::fail(base_turn ? "devserver load, the stand-in of before" : "devserver load",
                            l.error.c_str());
                return bench::exit_code();
            }
            (base_turn ? theirs : ours).push_back(l.us);
            if (!base_turn) rss.push_back(l.rss_mb);
        }
    }
    const double us = bench::median(ours);
    if (before.empty()) {
        bench::at_most("devserver CPU a message", us, TARGET_US, "us",
                       "no stand-in of before beside it (QUILLORY_BENCH_BASE): judged as measured");
    } else {
        // The CPU time a message follows the machine's speed of the day, which the stand-in of before shares.
        const double them = bench::median(theirs);
        char detail[200];
        std::snprintf(detail, sizeof detail,
                      "%.1f us against %.1f us, medians of %d runs each, alternated; the target is %.0f us "
                      "against the %.0f us of the day it was set",
                      us, them, rounds, TARGET_US, BEFORE_US);
        bench::at_most("devserver CPU a message against the stand-in of before", them > 0 ? us / them : 0.0,
                       TARGET_US / BEFORE_US, "x", detail);
    }
    bench::at_most("devserver resident memory under load", bench::median(rss), double(TARGET_RSS_MB), "MB");
    return bench::exit_code();
}
