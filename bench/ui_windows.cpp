// Two window costs as shares of a 60 Hz frame: the minimap's one-time top-down picture of the islands
// world (a 1024 x 1024 multisampled render, read back and mipmapped; taken once per scene, so judged
// against a budget of three frames), and a frame of the open inventory with its live avatar preview
// (layout, drawing, the preview's off-screen render and the submit). Both are judged on the main thread's CPU
// time (what the game's own thread spends, GL submission included); the wall time, which on a software
// rasterizer is mostly its worker threads, is printed beside.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "actors/Player.h"
#include "actors/World.h"
#include "bench/Judge.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/Inventory.h"
#include "ui/InventoryStage.h"
#include "ui/Minimap.h"
#include "ui/SceneRoot.h"

using namespace engine;

namespace {

constexpr double FRAME = 1.0 / 60.0;

class BenchRoot : public SceneRoot {
public:
    std::vector<Node3D*> minimap_hide_nodes() override { return {player}; }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

Window* window() {
    static std::unique_ptr<Window> w = [] {
        WindowConfig cfg;
        cfg.hidden = true;
        cfg.width = 360;
        cfg.height = 640;
        return Window::open(cfg);
    }();
    return w.get();
}

Services* services() {
    static std::unique_ptr<Services> s = [] {
        std::string user = (std::filesystem::temp_directory_path() / "quillory-bench-windows").string();
        std::filesystem::create_directories(user);
        set_env("QUILLORY_USER_DIR", user + "/");
        set_env("QUILLORY_OFFLINE", "1");
        static MainLoop loop(nullptr);
        static SceneTree tree;
        loop.set_tree(&tree);
        Services::Options o;
        o.loop = &loop;
        o.audio_device = false;
        auto sv = std::make_unique<Services>(std::move(o));
        sv->game().set_file_writes(false);
        return sv;
    }();
    return s.get();
}

// The figures of the last run of each benchmark (shares of a 60 Hz frame: main-thread CPU, wall), judged
// once after all have run.
bench::Span g_picture_share{-1, -1}, g_inventory_share{-1, -1};
double g_picture_cold_ms = -1;

void BM_MinimapPicture(benchmark::State& state) {
    if (!window() || !services()) {
        state.SkipWithError("no display");
        return;
    }
    SceneTree tree;
    auto* root = tree.root()->add<BenchRoot>();
    auto w = World::create("islands");
    World* world = w.get();
    root->add_child(std::move(w));
    world->build();
    auto* me = root->add<Player>();
    root->player = me;
    Ui ui(glm::vec2(720, 1280));
    Minimap map;
    map.setup(root, world, UIKit::title_font());
    // One picture and its GPU work, in seconds; below 0 when no picture was rendered.
    auto picture = [&map] {
        bench::Stopwatch w;
        const bool ok = map._render_picture();
        glFinish();
        return ok ? w.elapsed() : bench::Span{-1, -1};
    };
    // In the game the play view has drawn three frames with the world's programs before the picture is
    // taken; here the first picture pays their first compile (a tenth of a second on a software
    // rasterizer), so it is timed apart and printed, and the judged figure is the pictures after it.
    const bench::Span cold = picture();
    if (cold.wall < 0) {
        state.SkipWithError("picture not rendered");
        return;
    }
    g_picture_cold_ms = cold.wall * 1000.0;
    bench::Span total;
    for (auto _ : state) {
        const bench::Span t = picture();
        if (t.wall < 0) {
            state.SkipWithError("picture not rendered");
            return;
        }
        total.cpu += t.cpu;
        total.wall += t.wall;
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1)) * FRAME;
    g_picture_share = bench::Span{total.cpu / n, total.wall / n};
    state.counters["frame_share_60hz"] = g_picture_share.cpu;
}
BENCHMARK(BM_MinimapPicture)->Unit(benchmark::kMillisecond)->Iterations(5);

void collect_targets(Node* n, std::vector<RenderTarget*>& out) {
    if (!n || !n->visible) return;
    if (auto* rt = dynamic_cast<RenderTarget*>(n)) out.push_back(rt);
    for (size_t i = 0; i < n->child_count(); ++i) collect_targets(n->child(i), out);
}

void BM_InventoryOpenFrame(benchmark::State& state) {
    if (!window() || !services()) {
        state.SkipWithError("no display");
        return;
    }
    Game& g = game();
    g.own_max = {{"magnet", 6}, {"bag", 5}, {"hat", 3}, {"shoes", 2}};
    g.magnet = 4;
    g.bag_tier = 3;
    Ui ui(glm::vec2(720, 1280));
    ui.set_window_size({360, 640}, window()->drawable_size());
    ui.set_base_size({720, 1280});
    ui.default_theme.font = UIKit::title_font();
    ui.default_theme.font_size = 30;
    SceneTree tree;
    ui.set_root(tree.root());
    auto* inv = tree.root()->add<Inventory>();
    inv->open();
    for (int i = 0; i < 20; ++i) tree.advance_frame(FRAME);
    bench::Span total;
    for (auto _ : state) {
        bench::Stopwatch w;
        tree.advance_frame(FRAME);
        std::vector<RenderTarget*> targets;
        collect_targets(tree.root(), targets);
        for (RenderTarget* rt : targets) Renderer::get().render_target(*rt);
        ui.render();
        glFinish();
        const bench::Span t = w.elapsed();
        total.cpu += t.cpu;
        total.wall += t.wall;
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1)) * FRAME;
    g_inventory_share = bench::Span{total.cpu / n, total.wall / n};
    state.counters["frame_share_60hz"] = g_inventory_share.cpu;
    state.counters["draw_calls"] = ui.last_draw_calls();
}
BENCHMARK(BM_InventoryOpenFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The picture replaces three rendered frames of the play view with one off-screen render; an open
    // inventory must leave half of every frame to the play view behind it.
    if (g_picture_cold_ms >= 0)
        std::printf(
            "[bench] minimap picture before the world's programs are compiled: %.1f ms (not judged)\n",
            g_picture_cold_ms);
    char wall[64];
    if (g_picture_share.wall >= 0) {
        std::snprintf(wall, sizeof wall, "main-thread CPU; wall %.2f", g_picture_share.wall);
        bench::at_most("minimap one-time picture", g_picture_share.cpu, 3.0, "frames at 60 Hz", wall);
    } else {
        bench::fail("minimap one-time picture", "not rendered (no display?)");
    }
    if (g_inventory_share.wall >= 0) {
        std::snprintf(wall, sizeof wall, "main-thread CPU; wall %.2f", g_inventory_share.wall);
        bench::at_most("open inventory with live preview", g_inventory_share.cpu, 0.5, "of a 60 Hz frame",
                       wall);
    } else {
        bench::fail("open inventory with live preview", "not run (no display?)");
    }
    return bench::exit_code();
}
