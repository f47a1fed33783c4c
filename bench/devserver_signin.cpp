// Guest sign-in on the stand-in server at 1k, 5k and 20k accounts, through its REST handler (no sockets):
// a returning device and a new one. Target: at most 2 ms a sign-in at every size (flat in the count). Every
// answer must be a 200 with a token: a failed sign-in is no fast one.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DevServer.h"
#include "Judge.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr double TARGET_MS = 2.0;

// Milliseconds a sign-in; failed counts the answers that were no 200 with a token.
double signin_ms(DevServer& s, const std::string& prefix, int n, int& failed) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        auto r = s.http(
            {"POST", "/v1/auth/guest", "",
             engine::Json{{"device_secret", prefix + std::to_string(i) + "-0123456789abcdef"}}.dump()});
        const auto body = engine::json_parse(r.body);
        if (r.status != 200 || !body || engine::jstr(*body, "token", "").empty()) {
            if (failed++ == 0) std::fprintf(stderr, "sign-in failed: %d %.200s\n", r.status, r.body.c_str());
        }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main() {
    engine::set_log_sink([](bool, const std::string&) {});
    fs::path dir = fs::temp_directory_path() / ("bench_signin_" + std::to_string(getpid()));
    for (int accounts : {1000, 5000, 20000}) {
        fs::remove_all(dir);
        DevServer::Options o;
        o.data_dir = dir.string();
        DevServer s(o);
        if (!s.load()) {
            bench::fail("devserver sign-in", "the server did not load its data folder");
            return bench::exit_code();
        }
        AccountStore& store = s.accounts();
        for (int i = 0; i < accounts; ++i) {
            DevAccount& a = store.create("existing-" + std::to_string(i) + "-0123456789abcdef");
            store.issue_token(a.id);
        }
        store.flush();
        int failed = 0;
        double back = signin_ms(s, "existing-", 200, failed);
        double fresh = signin_ms(s, "fresh-", 200, failed);
        char what[64], detail[64];
        std::snprintf(what, sizeof what, "devserver sign-in at %d accounts", accounts);
        std::snprintf(detail, sizeof detail, "returning %.3f ms, new %.3f ms", back, fresh);
        bench::at_most(what, std::max(back, fresh), TARGET_MS, "ms", detail);
        std::snprintf(what, sizeof what, "devserver failed sign-ins at %d accounts", accounts);
        bench::at_most(what, failed, 0, "of 400");
    }
    fs::remove_all(dir);
    return bench::exit_code();
}
