// A pose update on the stand-in server for a player without pets and for one with 10,000, through its frame
// handler (no sockets). Target: at most 0.05 ms a pose at either size (flat in what the player owns).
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
using engine::Json;

namespace {

constexpr double TARGET_MS = 0.05;
constexpr int POSES = 4000;

double pose_ms(int pets) {
    fs::path dir = fs::temp_directory_path() / ("bench_pose_" + std::to_string(getpid()));
    fs::remove_all(dir);
    double ms = -1;
    {
        DevServer::Options o;
        o.data_dir = dir.string();
        DevServer s(o);
        if (!s.load()) return -1;
        size_t sent = 0;
        s.send_text = [&](DevServer::ConnId, std::string) { ++sent; };
        auto r = s.http(
            {"POST", "/v1/auth/guest", "", Json{{"device_secret", "pose-bench-device-secret"}}.dump()});
        auto j = engine::json_parse(r.body);
        if (!j) return -1;
        DevAccount* a = s.accounts().by_id(engine::jstr((*j)["account"], "id", ""));
        if (!a) return -1;
        Json list = Json::array();
        for (int i = 0; i < pets; ++i) list.push_back({i + 1, i % 4});
        a->progress["p"]["pets"] = list;
        a->progress["p"]["level"] = "main";
        s.ws_open(1, "/v1/play?token=" + engine::jstr(*j, "token", "") + "&zone=main&v=999-1");
        // small steps around the spawn, each within the running speed of the time since the last
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < POSES; ++i) {
            double x = 0.01 * (i % 50);
            s.ws_message(
                1, Json{{"t", "u"}, {"x", x}, {"z", 1.5}, {"y", 0.0}, {"h", 0.0}, {"ct", i + 1}}.dump());
        }
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / POSES;
        s.ws_closed(1);
    }
    fs::remove_all(dir);
    return ms;
}

}  // namespace

int main() {
    engine::set_log_sink([](bool, const std::string&) {});
    for (int pets : {0, 10000}) {
        double ms = pose_ms(pets);
        std::string what = "devserver pose update, " + std::to_string(pets) + " pets";
        bench::at_most(what.c_str(), ms < 0 ? 1e9 : ms, TARGET_MS, "ms");
    }
    return bench::exit_code();
}
