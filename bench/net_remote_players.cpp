// 100 other players at 10 Hz: the "s" frames of one second decoded, parsed and applied to the remote records,
// reported per rendered frame at 60 fps (target: at most 0.5 ms a frame).
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "engine/core/Random.h"
#include "services/ServerMessages.h"

namespace {

struct Remote {
    double x = 0, z = 0, yaw = 0, h = 0;
    int64_t last_ct = -1;
    int samples = 0;
};

std::string snapshot_text(engine::Rng& rng, int players, int64_t ct) {
    engine::Json rows = engine::Json::array();
    for (int i = 0; i < players; ++i)
        rows.push_back({i + 1, rng.randf_range(-50, 50), rng.randf_range(-50, 50), rng.randf_range(-3, 3), ct,
                        rng.randf_range(0, 2)});
    engine::Json ghosts = engine::Json::array();
    for (int i = 0; i < 20; ++i)
        ghosts.push_back({int(rng.randi_range(1, players)), int(rng.randi_range(0, 229))});
    engine::Json m = {{"t", "s"}, {"p", rows}, {"L", ghosts}, {"a", {{1, 1}, {2, 0}}}, {"b", {12, 12.0}}};
    return m.dump();
}

void BM_RemotePlayersPerFrame(benchmark::State& state) {
    const int players = int(state.range(0));
    engine::Rng rng;
    rng.seed(7);
    // one second of snapshots, then handed out as 60 frames receive them
    std::vector<std::string> frames;
    for (int i = 0; i < 10; ++i) frames.push_back(snapshot_text(rng, players, 1000 + i * 100));
    std::unordered_map<int64_t, Remote> remotes;
    for (int i = 1; i <= players; ++i) remotes[i] = Remote{};
    int64_t ghosts = 0;
    size_t next = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        // 10 snapshots over 60 frames: a snapshot lands on every sixth frame
        if (frame++ % 6 == 0) {
            const std::string& text = frames[next++ % frames.size()];
            auto m = ServerMessages::decode(text);
            auto s = ServerMessages::snapshot(*m);
            for (const PoseRow& r : s.p) {
                auto it = remotes.find(r.sid);
                if (it == remotes.end()) continue;
                Remote& rem = it->second;
                rem.last_ct = r.ct > rem.last_ct ? r.ct : rem.last_ct + 1;
                rem.x = r.x;
                rem.z = r.z;
                rem.yaw = r.yaw;
                rem.h = r.h;
                ++rem.samples;
            }
            ghosts += int64_t(s.L.size());
            benchmark::DoNotOptimize(s.a.size());
        }
        benchmark::DoNotOptimize(remotes);
    }
    benchmark::DoNotOptimize(ghosts);
    state.counters["frames"] = double(frame);
    state.SetLabel("time per frame at 60 fps");
}
BENCHMARK(BM_RemotePlayersPerFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

// The worst frame: one whole snapshot of every player arrives in it.
void BM_OneSnapshot(benchmark::State& state) {
    engine::Rng rng;
    rng.seed(9);
    std::string text = snapshot_text(rng, int(state.range(0)), 5000);
    for (auto _ : state) {
        auto m = ServerMessages::decode(text);
        auto s = ServerMessages::snapshot(*m);
        benchmark::DoNotOptimize(s.p.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_OneSnapshot)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
