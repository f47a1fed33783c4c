// The play scene's HUD as the game shows it (offline, 720 x 1280): the top bar, the avatar chip, the
// bottom row and the minimap with its picture of the islands, five gates around the spawn and the own
// arrow, while the player walks. Judged, each once: the main thread's CPU time of one HUD frame (the
// loop's update, the layout and the recording; the median of many) and the heap allocations of a steady
// frame (every malloc of the process), in the play view and with the magnet shop open.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "HeapCount.h"
#include "Judge.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/Minimap.h"
#include "ui/SceneRoot.h"
#include "worlds/IslandsWorld.h"

namespace {

constexpr double TARGET_MS = 1.0;
constexpr double TARGET_ALLOCS = 2.0;
constexpr int FRAMES = 300;

class BenchRoot : public SceneRoot {
public:
    std::vector<engine::Node3D*> minimap_hide_nodes() override { return {player}; }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

// The islands with gates around the spawn, as the meadow's plaza has them, two of them locked.
class GatedIslands : public IslandsWorld {
public:
    std::vector<GateSpot> gate_spots() const override {
        std::vector<GateSpot> out;
        for (int b = 1; b <= 5; ++b) {
            const float a = float(b) * 1.2566371f;
            out.push_back({glm::vec2(std::cos(a), std::sin(a)) * 18.0f, b, b > 3});
        }
        return out;
    }
};

struct Stage {
    std::unique_ptr<engine::Window> win;
    std::unique_ptr<Services> services;
    std::unique_ptr<engine::Ui> ui;
    std::unique_ptr<engine::SceneTree> tree;
    BenchRoot* scene = nullptr;
    Player* me = nullptr;
    Hud* hud = nullptr;
    Minimap* map = nullptr;
    engine::Canvas canvas;
    int64_t frames = 0;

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
        services->game().set_file_writes(false);
        services->game().money = 12345;
        ui = std::make_unique<engine::Ui>(glm::vec2(720, 1280));
        tree = std::make_unique<engine::SceneTree>();
        services->loop().set_tree(tree.get());
        ui->set_root(tree->root());
        scene = static_cast<BenchRoot*>(tree->root()->add_child(std::make_unique<BenchRoot>()));
        auto* world = static_cast<World*>(scene->add_child(std::make_unique<GatedIslands>()));
        world->build();
        me = scene->add<Player>();
        me->showcase = true;
        scene->player = me;
        hud = static_cast<Hud*>(scene->add_child(std::make_unique<Hud>()));
        scene->hud = hud;
        map = hud->overlay->add<Minimap>();
        map->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
        map->setup(scene, world, hud->_font);
        hud->minimap = map;
        // Item icons and the map's picture come in during the first frames.
        for (int i = 0; i < 120; ++i) frame(true);
    }
    // One frame of the HUD: the loop's update (services, tree), layout and recording, the player a step
    // further on its circle; the off-screen renders (icons) only while warming up.
    int64_t a_step = 0, a_layout = 0, a_draw = 0;
    void frame(bool render) {
        const double a = double(frames++) * 0.01;
        me->position = glm::vec3(float(6 * std::cos(a)), 0.0f, float(6 * std::sin(a)));
        const int64_t a0 = bench::heap_allocs();
        services->loop().step(1.0 / 60.0);
        const int64_t a1 = bench::heap_allocs();
        ui->layout();
        const int64_t a2 = bench::heap_allocs();
        if (render && win) engine::Renderer::get().render_frame(tree->root(), glm::ivec2(64, 64));
        const int64_t a3 = bench::heap_allocs();
        canvas.begin(glm::vec2(720, 1280), 1.0f);
        ui->draw(canvas);
        a_step = a1 - a0;
        a_layout = a2 - a1;
        a_draw = bench::heap_allocs() - a3;
    }
};

// FRAMES steady frames: the median CPU and wall time of one, and the allocations of a frame on average.
void judge(Stage& s, const char* view) {
    for (int i = 0; i < 10; ++i) s.frame(false);
    std::vector<double> cpu, wall;
    int64_t allocs = 0, worst = 0;
    for (int i = 0; i < FRAMES; ++i) {
        const int64_t a0 = bench::heap_allocs();
        bench::Stopwatch w;
        s.frame(false);
        const bench::Span t = w.elapsed();
        const int64_t n = bench::heap_allocs() - a0;
        allocs += n;
        worst = std::max(worst, n);
        cpu.push_back(t.cpu * 1000.0);
        wall.push_back(t.wall * 1000.0);
    }
    char what[96], detail[160];
    std::snprintf(detail, sizeof detail, "median of %d frames, wall %.3f ms; %d draw calls", FRAMES,
                  bench::median(wall), s.canvas.draw_calls());
    std::snprintf(what, sizeof what, "HUD frame CPU, %s", view);
    bench::at_most(what, bench::median(cpu), TARGET_MS, "ms", detail);
    std::snprintf(detail, sizeof detail,
                  "most in one frame %lld; the last by stage: update %lld, layout %lld, draw %lld",
                  (long long)worst, (long long)s.a_step, (long long)s.a_layout, (long long)s.a_draw);
    std::snprintf(what, sizeof what, "heap allocations a steady HUD frame, %s", view);
    bench::at_most(what, double(allocs) / FRAMES, TARGET_ALLOCS, "allocs", detail);
}

}  // namespace

int main() {
    Stage s;
    if (!s.map->picture) {
        bench::fail("HUD stage", "the minimap has no picture (no display?)");
        return bench::exit_code();
    }
    judge(s, "play view");
    s.hud->open_shop("magnet");
    for (int i = 0; i < 60; ++i) s.frame(true);
    judge(s, "magnet shop open");
    return bench::exit_code();
}
