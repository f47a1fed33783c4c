// The meadow's rendered frame from the play camera at 720 x 1280 (offline, fresh profile, no other players),
// with the player at the spawn, in every biome and before each shop with its close-up open:
// - the triangles submitted per frame (main pass + shadow pass), judged against the renderer of before;
// - the whole frame as the game runs it (its logic, the 3D view, the HUD, the swap; wall time, a median of
//   30), printed: tools/frame-sbs.sh judges it at half of the game of before, run beside this one;
// - the CPU time of the 3D view over all threads (a software rasterizer's workers included), printed;
// - the renderer's heap allocations in a steady frame (target 0);
// - the shop close-up's triangles against the walking view's (target <= 1.5x).
#include <epoxy/gl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "Judge.h"
#include "OfflineMeadow.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "worlds/GiantPiggy.h"
#include "worlds/MeadowWorld.h"

namespace {

std::atomic<int64_t> g_allocs{0};

}  // namespace

// Every allocation of the process is counted; only the renderer's frame is read.
__attribute__((noinline)) void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

const glm::ivec2 kFrame{720, 1280};
constexpr int SETTLE = 40, MEASURED = 24;

// The frame of the renderer that culled by whole meshes, drew every caster of a 2048^2 shadow map fitted
// around a sphere and took nine shadow taps a fragment, measured here on this machine's software GL (the
// triangles of both passes; the CPU time of all threads, the rasterizer's included, a median of runs
// alternated with this renderer's): the targets are at most half of it at every place.
// The whole frame of before comes from the game at that commit (85ca5a1), the median of runs alternated
// with this one's.
struct Before {
    const char* place;
    double triangles;
    double cpu_ms;
    double frame_ms;
};
constexpr Before BEFORE[] = {
    {"spawn", 229164, 490, 55.0}, {"penny", 389575, 326, 59.2}, {"cube", 285051, 364, 51.2},
    {"rig", 495128, 542, 84.0},   {"bull", 293673, 441, 57.2},  {"moon", 130469, 292, 35.1},
};
constexpr double SHARE = 0.5;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Scene : bench::GameStage {
    Scene() : GameStage("meadow_bench", kFrame, true) {
        if (!win) return;
        add_main();
        for (int i = 0; i < 5; ++i) frame();
    }
    void step() {
        loop->step(1.0 / 60.0);
        ui->layout();
    }
    void render() {
        engine::Renderer::get().render_frame(tree.root(), kFrame);
        glFinish();
    }
    void frame() {
        step();
        render();
        win->swap();
    }
    // A frame as the game's loop runs it: no wait for the GPU before the swap.
    void whole_frame() {
        step();
        engine::Renderer::get().render_frame(tree.root(), kFrame);
        ui->render();
        win->swap();
    }
};

struct Place {
    std::string name;
    glm::vec2 at;
};

struct Figures {
    int64_t main_tris = 0, shadow_tris = 0, depth_tris = 0;
    int draws = 0, shadow_draws = 0;
    double cpu_ms = 0, process_ms = 0, wall_ms = 0;
    int64_t total() const { return main_tris + shadow_tris; }
};

Figures measure(Scene& s) {
    auto& r = engine::Renderer::get();
    std::vector<double> cpu, proc, wall;
    Figures f;
    for (int i = 0; i < MEASURED; ++i) {
        s.step();
        const double c0 = thread_cpu_ms(), p0 = process_cpu_ms();
        const auto w0 = std::chrono::steady_clock::now();
        s.render();
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
        cpu.push_back(thread_cpu_ms() - c0);
        proc.push_back(process_cpu_ms() - p0);
        s.win->swap();
    }
    const engine::RenderStats& st = r.stats();
    f.main_tris = st.triangles;
    f.shadow_tris = st.shadow_triangles;
    f.depth_tris = st.depth_triangles;
    f.draws = st.draw_calls;
    f.shadow_draws = st.shadow_draw_calls;
    f.cpu_ms = median(cpu);
    f.process_ms = median(proc);
    f.wall_ms = median(wall);
    return f;
}

// The whole frame's wall time and the main thread's CPU, medians.
struct FrameFigures {
    double wall_ms = 0, cpu_ms = 0;
};
FrameFigures measure_frame(Scene& s) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < 30; ++i) {
        const double c0 = thread_cpu_ms();
        const auto w0 = std::chrono::steady_clock::now();
        s.whole_frame();
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
        cpu.push_back(thread_cpu_ms() - c0);
    }
    return {median(wall), median(cpu)};
}

void place_player(Scene& s, glm::vec2 p) {
    s.main->_place_player(glm::vec3(p.x, s.main->world->height_at(p), p.y), false);
}

const Before* before_at(const std::string& place) {
    for (const Before& b : BEFORE)
        if (place == b.place) return &b;
    return nullptr;
}

void judge(const std::string& what, const Figures& f) {
    const Before* before = before_at(what);
    if (!before) {
        std::printf("[bench] meadow frame: no figures from before for %s\n", what.c_str());
        return;
    }
    char detail[200];
    std::snprintf(detail, sizeof detail,
                  "%lld main + %lld shadow, %d + %d draws; depth pre-pass %lld more; before %.0f",
                  (long long)f.main_tris, (long long)f.shadow_tris, f.draws, f.shadow_draws,
                  (long long)f.depth_tris, before->triangles);
    bench::at_most(("triangles per frame, " + what).c_str(), double(f.total()), SHARE * before->triangles,
                   "triangles", detail);
    // Printed, not judged: the frame is judged by its wall time below. A software rasteriser's threads
    // now start on a frame while it is still submitted, which shortens the frame more than its CPU.
    std::printf(
        "[bench] CPU of the 3D view, all threads, %s: %.1f ms (before %.0f ms; wall %.1f ms, main thread "
        "%.1f ms; medians of %d frames)\n",
        what.c_str(), f.process_ms, before->cpu_ms, f.wall_ms, f.cpu_ms, MEASURED);
}

// Printed beside the figure stored from before: a wall time taken on another day says little about this
// one's machine, so tools/frame-sbs.sh judges the frame, with the game of before run beside this one.
void print_frame(const std::string& what, const FrameFigures& f) {
    const Before* b = before_at(what);
    if (!b) return;
    std::printf("[bench] whole frame, %s: %.1f ms, main thread %.1f ms (stored from before: %.1f ms)\n",
                what.c_str(), f.wall_ms, f.cpu_ms, b->frame_ms);
}

}  // namespace

int main() {
    Scene s;
    if (!s.win || !s.main) {
        std::printf("[bench] meadow frame: no display\n");
        return 1;
    }
    auto* w = dynamic_cast<MeadowWorld*>(s.main->world);
    if (!w) {
        std::printf("[bench] meadow frame: the game scene did not build the meadow\n");
        return 1;
    }
    std::vector<Place> places{{"spawn", {0.0f, 1.5f}}};
    for (int b = 1; b < int(w->biome_defs.size()); ++b) {
        const std::string& id = w->biome_defs[b].id;
        glm::vec2 at = w->biome_dir(b) * 95.0f;
        const glm::vec3 piggy = w->piggy().piggy_pos;
        if (id == "penny" && std::isfinite(piggy.x)) at = {piggy.x, piggy.z + 9.0f};
        places.push_back({id, at});
    }

    Figures walking;
    for (const Place& p : places) {
        place_player(s, p.at);
        for (int i = 0; i < SETTLE; ++i) s.frame();
        Figures f = measure(s);
        if (p.name == "spawn") walking = f;
        judge(p.name, f);
        print_frame(p.name, measure_frame(s));
    }

    // The renderer's own allocations: a frame drawn twice over without a change in between.
    place_player(s, places.front().at);
    for (int i = 0; i < SETTLE; ++i) s.frame();
    s.step();
    s.render();
    const int64_t a0 = g_allocs.load();
    s.render();
    const int64_t allocs = g_allocs.load() - a0;
    bench::at_most("heap allocations of the renderer in a steady frame", double(allocs), 0.0, "allocations");

    // Each shop's close-up (the camera turned level), judged against the walking view at the spawn.
    int64_t worst = 0;
    std::string worst_kind;
    for (const auto& [kind, z] : s.main->world->shops) {
        place_player(s, z.pos);
        for (int i = 0; i < 90 && s.main->camera.shop_k < 1.0; ++i) s.frame();
        for (int i = 0; i < 5; ++i) s.frame();
        Figures f = measure(s);
        std::printf(
            "[bench] shop close-up %s: %lld main + %lld shadow triangles, main-thread CPU %.1f ms, "
            "wall %.1f ms (blend %.2f)\n",
            kind.c_str(), (long long)f.main_tris, (long long)f.shadow_tris, f.cpu_ms, f.wall_ms,
            s.main->camera.shop_k);
        if (f.total() > worst) {
            worst = f.total();
            worst_kind = kind;
        }
        place_player(s, {0.0f, 1.5f});
        for (int i = 0; i < 60; ++i) s.frame();
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "%s: %lld triangles, walking at the spawn %lld", worst_kind.c_str(),
                  (long long)worst, (long long)walking.total());
    bench::at_most("shop close-up triangles against the walking view's",
                   walking.total() > 0 ? double(worst) / double(walking.total()) : 0.0, 1.5, "x", detail);
    return bench::exit_code();
}
