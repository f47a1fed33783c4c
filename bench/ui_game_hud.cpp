// The play scene's HUD with the magnet shop open (offline, 720 x 1280): the CPU time of one frame of the
// HUD (its update, layout and recording) and the heap allocations of a steady frame, each printed with
// its target and verdict. Item icons are rendered first when a display is there.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "engine/core/Env.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/SceneRoot.h"

namespace {

std::atomic<int64_t> g_allocs{0};

}  // namespace

// Every allocation of the process is counted. Kept out of line, so the compiler pairs each delete with
// the malloc behind it.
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

constexpr double TARGET_MS = 1.0;
constexpr double TARGET_ALLOCS = 50.0;

class BenchRoot : public SceneRoot {
public:
    std::vector<engine::Node3D*> minimap_hide_nodes() override { return {}; }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

// The services offline, a HUD under a scene root, the shop open and its icons in.
struct Stage {
    std::unique_ptr<engine::Window> win;
    std::unique_ptr<Services> services;
    std::unique_ptr<engine::Ui> ui;
    std::unique_ptr<engine::SceneTree> tree;
    Hud* hud = nullptr;
    engine::Canvas canvas;

    Stage() {
        std::string user = std::filesystem::temp_directory_path() / "quillory_bench_hud/";
        std::filesystem::create_directories(user);
        engine::set_env("QUILLORY_USER_DIR", user);
        engine::set_env("QUILLORY_OFFLINE", "1");
        engine::WindowConfig cfg;
        cfg.hidden = true;
        cfg.width = 64;
        cfg.height = 64;
        win = engine::Window::open(cfg);
        Services::Options o;
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        ui = std::make_unique<engine::Ui>(glm::vec2(720, 1280));
        tree = std::make_unique<engine::SceneTree>();
        services->loop().set_tree(tree.get());
        ui->set_root(tree->root());
        auto* scene = static_cast<BenchRoot*>(tree->root()->add_child(std::make_unique<BenchRoot>()));
        hud = static_cast<Hud*>(scene->add_child(std::make_unique<Hud>()));
        scene->hud = hud;
        services->game().money = 12345;
        frame(true);
        hud->open_shop("magnet");
        for (int i = 0; i < 120; ++i) frame(true);
    }
    // One frame of the HUD: the loop's update (services, tree), layout and recording; the off-screen
    // icon renders only while warming up.
    int64_t a_step = 0, a_layout = 0, a_draw = 0;
    void frame(bool render_icons) {
        int64_t a0 = g_allocs.load();
        services->loop().step(1.0 / 60.0);
        int64_t a1 = g_allocs.load();
        ui->layout();
        int64_t a2 = g_allocs.load();
        a_step = a1 - a0;
        a_layout = a2 - a1;
        if (render_icons && win) engine::Renderer::get().render_frame(tree->root(), glm::ivec2(64, 64));
        canvas.begin(glm::vec2(720, 1280), 1.0f);
        ui->draw(canvas);
        a_draw = g_allocs.load() - a2;
        benchmark::DoNotOptimize(canvas.vertices().data());
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

void verdict(const char* what, double figure, double target, const char* unit) {
    std::printf("[bench] %s: %.3f %s (target <= %.0f %s): %s\n", what, figure, unit, target, unit,
                figure <= target ? "PASS" : "FAIL");
}

void BM_HudShopOpenFrame(benchmark::State& state) {
    Stage& s = stage();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.frame(false);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    double ms = state.iterations() ? total / double(state.iterations()) * 1000.0 : 0;
    state.counters["cpu_ms"] = ms;
    state.counters["draw_calls"] = s.canvas.draw_calls();
    state.counters["rows"] = double(s.hud->rows.size());
    std::printf("[bench] draw calls with the shop open: %d\n", s.canvas.draw_calls());
    verdict("HUD frame CPU with the shop open", ms, TARGET_MS, "ms");
}
BENCHMARK(BM_HudShopOpenFrame)->Unit(benchmark::kMicrosecond);

void BM_HudSteadyFrameAllocations(benchmark::State& state) {
    Stage& s = stage();
    for (int i = 0; i < 5; ++i) s.frame(false);
    int64_t before = g_allocs.load();
    int64_t frames = 0;
    for (auto _ : state) {
        s.frame(false);
        ++frames;
    }
    double per = frames ? double(g_allocs.load() - before) / double(frames) : 0;
    state.counters["allocs_per_frame"] = per;
    std::printf("[bench] allocations of the last frame by stage: update %lld, layout %lld, draw %lld\n",
                (long long)s.a_step, (long long)s.a_layout, (long long)s.a_draw);
    verdict("heap allocations per steady frame", per, TARGET_ALLOCS, "allocs");
}
BENCHMARK(BM_HudSteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
