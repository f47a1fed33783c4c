// The figures' share of a rendered frame: the local player's whole step (input, slide move, step probe,
// walkable queries, animation) walking on the islands world, and 40 remote figures replaying their pose
// samples and animating (budget for all of it: 0.5 ms a frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Judge.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"
#include "services/Services.h"

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int REMOTES = 40;

struct Scene {
    // The clock and the tree are declared before the loop and the services that use them, so they
    // are destroyed after them.
    engine::ManualClock clk{100.0};
    engine::SceneTree tree;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
    World* world = nullptr;
    Player* local = nullptr;
    std::vector<Player*> remotes;

    Scene() {
        // The environment is set before the loop, the services and the world are created, so
        // whatever they read from it is already in place.
        engine::set_env("QUILLORY_OFFLINE", "1");
        engine::set_env("QUILLORY_USER_DIR", "/tmp/quillory-bench-player/");
        engine::set_clock(&clk);
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        Services::Options o;
        o.loop = loop.get();
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        game().set_file_writes(false);
        world = static_cast<World*>(tree.root()->add_child(World::create("islands")));
        world->build();
        auto up = std::make_unique<Player>();
        // The world is handed over before the player joins the tree. The tree then owns the nodes;
        // world, local and remotes are plain pointers into it.
        up->world = world;
        local = static_cast<Player*>(tree.root()->add_child(std::move(up)));
        for (int i = 0; i < REMOTES; ++i) {
            auto r = std::make_unique<Player>();
            r->remote = true;
            // The four remainders repeat together only after 60 figures, so all 40 looks differ;
            // figure 7 gets {3, 1, 2, 1}.
            r->look_idx = {i % 4, i % 3, i % 5, i % 2};
            r->magnet_idx = i % 6;
            remotes.push_back(static_cast<Player*>(tree.root()->add_child(std::move(r))));
        }
    }
    ~Scene() {
        // The services go while the manual clock is still installed; the global clock pointer is
        // then cleared before clk itself is destroyed.
        services.reset();
        engine::set_clock(nullptr);
    }

    void frame(long n) {
        clk.advance(DT);
        const double t = double(n) * DT;
        local->force_dir = {float(std::cos(0.6 * t)), float(0.6 * std::sin(0.6 * t) - 0.3)};
        // Called directly instead of through the loop, so the timing holds the figures' work and
        // not a whole tree step.
        local->process(DT);
        const double ct = t * 1000.0;
        for (int i = 0; i < REMOTES; ++i) {
            // Each figure gets a sample every sixth frame, 10 a second, staggered so the cost
            // spreads out: frame 0 feeds figures 0, 6, ... 36, seven of the 40.
            if (n % 6 == i % 6)
                remotes[size_t(i)]->add_sample(10.0 * std::cos(0.3 * t + i), 10.0 * std::sin(0.3 * t + i),
                                               0.3 * t, ct);
            remotes[size_t(i)]->remote_tick(DT);
        }
    }
};

constexpr double TARGET_MS = 0.5;
// Stays negative when the benchmark did not run, for example when a filter left it out; main then
// judges nothing.
double g_frame_ms = -1.0;  // the last run's mean frame

void BM_FiguresPerFrame(benchmark::State& state) {
    // Each call of the benchmark builds a fresh scene before t0, so setup stays out of the mean.
    // The library may call it with several iteration counts, and the last call's figure is the one
    // kept.
    Scene s;
    long n = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) s.frame(n++);
    auto t1 = std::chrono::steady_clock::now();
    if (n > 0) g_frame_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / double(n);
    benchmark::DoNotOptimize(s.local->position);
    state.counters["grounded"] = s.local->grounded ? 1 : 0;
}
BENCHMARK(BM_FiguresPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_frame_ms >= 0)
        bench::at_most("figures frame", g_frame_ms, TARGET_MS, "ms",
                       "local player on the islands and 40 remote figures");
    benchmark::Shutdown();
    return bench::exit_code();
}
