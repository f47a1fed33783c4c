// Each world's build: the time of World::create + build in milliseconds (median of several builds) with
// its triangle, vertex, collider and obstacle counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/World.h"
#include "engine/render/Node3D.h"

namespace {

struct Counts {
    size_t vertices = 0;
    int colliders = 0;
    size_t obstacles = 0;
};

// Looks at the world's direct children only and skips nodes that are not meshes or have no mesh
// set. The world must be built first, since its collision is read too.
Counts count(const World& w) {
    Counts c;
    for (const auto& n : w.children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(n.get());
        if (!m || !m->mesh) continue;
        for (size_t s = 0; s < m->mesh->surface_count(); ++s)
            c.vertices += m->mesh->surface_data(s).vertex_count();
    }
    c.colliders = w.collision->shape_count();
    c.obstacles = w.obstacles.size();
    return c;
}

void BM_WorldBuild(benchmark::State& state, const char* id) {
    for (auto _ : state) {
        auto w = World::create(id);
        w->build();
        // Keeps the compiler from treating the built world as unused. The world is destroyed
        // within the iteration, so its teardown is part of this benchmark's time.
        benchmark::DoNotOptimize(w.get());
    }
}
BENCHMARK_CAPTURE(BM_WorldBuild, tutorial, "tutorial")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorldBuild, islands, "islands")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A separate measurement that runs whatever benchmark filter was given. Here the clock stops
    // before the world is counted and destroyed, so only create and build are timed.
    for (const char* id : {"tutorial", "islands"}) {
        std::vector<double> ms;
        Counts c;
        for (int i = 0; i < 7; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            auto w = World::create(id);
            w->build();
            auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            c = count(*w);
        }
        // The median needs sorted times: of 7 builds, index 7 / 2 = 3 has three at or below it and
        // three at or above, so one slow first build doesn't shift it much. The counts printed are
        // those of the last build.
        std::sort(ms.begin(), ms.end());
        std::printf(
            "[bench] world %s build %.2f ms: %zu triangles, %zu vertices, %d colliders, %zu obstacles\n", id,
            ms[ms.size() / 2], c.vertices / 3, c.vertices, c.colliders, c.obstacles);
    }
    benchmark::Shutdown();
    return 0;
}
