// The meadow's build: the time of one synchronous MeadowWorld build (median of five, one core) with its
// triangles, vertices, vertex bytes, colliders and the light bake's share, against the target for the whole
// meadow: 1.5 s and 80 MB of vertex memory. Vertex memory is what the meshes upload to GL buffers (the packed
// layout of engine::vertex_layout_for); the CPU-side arrays the meshes keep are printed beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Judge.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "worlds/LightBake.h"
#include "worlds/MeadowWorld.h"

namespace {

struct Counts {
    size_t vertices = 0, bytes = 0, packed = 0;
    int colliders = 0;
};

void count(const engine::Node& n, Counts& c) {
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&n); m && m->mesh) {
        for (size_t s = 0; s < m->mesh->surface_count(); ++s) {
            const auto& d = m->mesh->surface_data(s);
            c.vertices += d.vertex_count();
            c.bytes += d.positions.size() * sizeof(glm::vec3) + d.normals.size() * sizeof(glm::vec3) +
                       d.colors.size() * sizeof(glm::vec4) + d.uv.size() * sizeof(glm::vec2) +
                       d.uv2.size() * sizeof(glm::vec2);
            c.packed += size_t(engine::vertex_layout_for(d).stride) * d.vertex_count();
        }
    }
    for (const auto& ch : n.children()) count(*ch, c);
}

void BM_MeadowBuild(benchmark::State& state) {
    for (auto _ : state) {
        MeadowWorld w;
        w.build();
        benchmark::DoNotOptimize(&w);
    }
}
BENCHMARK(BM_MeadowBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::vector<double> ms, bake;
    Counts c;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        MeadowWorld w;
        w.build();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bake.push_back(w.light_bake().bake_ms());
        c = Counts{};
        count(w, c);
        c.colliders = w.collision->shape_count();
    }
    std::sort(ms.begin(), ms.end());
    std::sort(bake.begin(), bake.end());
    const double bake_med = bake[bake.size() / 2];
    const double med = ms[ms.size() / 2];
    const double mb = double(c.packed) / (1024.0 * 1024.0), cpu_mb = double(c.bytes) / (1024.0 * 1024.0);
    std::printf("[bench] meadow build %.1f ms: %zu triangles, %zu vertices, %.1f MB in GL buffers (%.1f MB of "
                "CPU-side arrays), %d colliders, bake %.1f ms (%.0f%% of the build)\n",
                med, c.vertices / 3, c.vertices, mb, cpu_mb, c.colliders, bake_med,
                100.0 * bake_med / std::max(med, 1e-3));
    bench::at_most("meadow build time, one core", med, 1500.0, "ms");
    bench::at_most("meadow vertex memory", mb, 80.0, "MB");
    benchmark::Shutdown();
    return bench::exit_code();
}
