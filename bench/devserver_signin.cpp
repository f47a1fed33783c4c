// Guest sign-in on the stand-in server at 1k, 5k and 20k accounts, through its REST handler (no sockets):
// a returning device and a new one. Target: at most 2 ms a sign-in at every size (flat in the count).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DevServer.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr double TARGET_MS = 2.0;

double signin_ms(DevServer& s, const std::string& prefix, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        auto r = s.http(
            {"POST", "/v1/auth/guest", "",
             engine::Json{{"device_secret", prefix + std::to_string(i) + "-0123456789abcdef"}}.dump()});
        if (r.status != 200) std::fprintf(stderr, "sign-in failed: %d\n", r.status);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main() {
    engine::set_log_sink([](bool, const std::string&) {});
    fs::path dir = fs::temp_directory_path() / ("bench_signin_" + std::to_string(getpid()));
    bool all_ok = true;
    for (int accounts : {1000, 5000, 20000}) {
        fs::remove_all(dir);
        DevServer::Options o;
        o.data_dir = dir.string();
        DevServer s(o);
        if (!s.load()) return 1;
        AccountStore& store = s.accounts();
        for (int i = 0; i < accounts; ++i) {
            DevAccount& a = store.create("existing-" + std::to_string(i) + "-0123456789abcdef");
            store.issue_token(a.id);
        }
        store.flush();
        double back = signin_ms(s, "existing-", 200);
        double fresh = signin_ms(s, "fresh-", 200);
        double worst = std::max(back, fresh);
        bool ok = worst <= TARGET_MS;
        all_ok = all_ok && ok;
        std::printf(
            "[bench] devserver sign-in at %5d accounts: returning %.3f ms, new %.3f ms (target <= %.1f ms): "
            "%s\n",
            accounts, back, fresh, TARGET_MS, ok ? "PASS" : "MISS");
    }
    fs::remove_all(dir);
    return all_ok ? 0 : 1;
}
