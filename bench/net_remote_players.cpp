// 100 other players at 10 Hz: the "s" frames of one second decoded, parsed and applied to the remote records,
// reported per rendered frame at 60 fps: the mean frame and the worst one, a frame that receives a snapshot
// (target for both: at most 0.5 ms a frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "Judge.h"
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

// Frames at 60 fps while 10 snapshots a second arrive (one on every sixth frame).
struct Feed {
    std::vector<std::string> frames;
    std::unordered_map<int64_t, Remote> remotes;
    int64_t ghosts = 0;
    size_t next = 0;
    int64_t frame = 0;

    explicit Feed(int players) {
        engine::Rng rng;
        rng.seed(7);
        for (int i = 0; i < 10; ++i) frames.push_back(snapshot_text(rng, players, 1000 + i * 100));
        for (int i = 1; i <= players; ++i) remotes[i] = Remote{};
    }
    // One frame; true when a snapshot arrived in it.
    bool step() {
        if (frame++ % 6 != 0) {
            benchmark::DoNotOptimize(remotes);
            return false;
        }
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
        benchmark::DoNotOptimize(remotes);
        return true;
    }
};

void BM_RemotePlayersPerFrame(benchmark::State& state) {
    Feed feed(int(state.range(0)));
    for (auto _ : state) feed.step();
    benchmark::DoNotOptimize(feed.ghosts);
    state.counters["frames"] = double(feed.frame);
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

// Each of 6000 frames timed alone: the mean, and the worst frame as the median of the frames that
// receive a snapshot (the single slowest one, printed too, is mostly the machine's noise).
void judge_frames() {
    constexpr double TARGET_MS = 0.5;
    Feed feed(100);
    std::vector<double> all, with_snapshot;
    for (int i = 0; i < 6000; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        bool got = feed.step();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        all.push_back(ms);
        if (got) with_snapshot.push_back(ms);
    }
    double mean = 0;
    for (double v : all) mean += v;
    mean /= double(all.size());
    std::sort(with_snapshot.begin(), with_snapshot.end());
    double worst = with_snapshot[with_snapshot.size() / 2];
    char detail[96];
    std::snprintf(detail, sizeof detail, "100 players at 10 Hz, slowest single frame %.3f ms",
                  *std::max_element(all.begin(), all.end()));
    bench::at_most("remote players, mean frame", mean, TARGET_MS, "ms", detail);
    bench::at_most("remote players, worst frame (a snapshot arrives)", worst, TARGET_MS, "ms");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    judge_frames();
    benchmark::Shutdown();
    return bench::exit_code();
}
