// A HUD-sized screen (about 200 controls, most with text) laid out, recorded and submitted each
// iteration. Reports the draw calls (target <= 20) and the share of a 60 Hz frame the work takes.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>

#include "Judge.h"
#include "engine/core/Format.h"
#include "engine/platform/Window.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"
#include "kits/UIKit.h"

using namespace engine;

namespace {

// Both benchmarks build one Hud before their loop and afterwards change only the money text, so
// each timed frame works on the same tree of 208 controls. The Ui is given a pointer to the root
// member, so a Hud has to stay at the address where it was constructed.
struct Hud {
    Ui ui{glm::vec2(720, 1280)};
    Node root;
    Label* money = nullptr;
    int controls = 0;

    // Creates a T under parent, or directly under root when parent is null, and counts it.
    // Controls that UIKit hands over ready-made go in through add_child instead, so the
    // constructor has to raise the count by hand for each of those or the reported figure falls
    // short.
    template <class T, class... A>
    T* add(Control* parent, A&&... a) {
        ++controls;
        return parent ? parent->add<T>(std::forward<A>(a)...) : root.add<T>(std::forward<A>(a)...);
    }

    Hud() {
        ui.default_theme.font = UIKit::title_font();
        ui.default_theme.font_size = 30;
        ui.set_root(&root);
        auto* layer = root.add<CanvasLayer>(10);
        (void)layer;
        auto* top = add<VBox>(nullptr);
        top->set_anchors_and_offsets_preset(Preset::FULL_RECT, 20);
        top->separation = 10;
        auto* pill = add<PanelContainer>(top, UIKit::pill());
        pill->size_flags_h = SIZE_SHRINK_CENTER;
        auto* prow = add<HBox>(pill);
        prow->add_child(UIKit::icon_rect("money", 44));
        ++controls;
        money = add<Label>(prow, "0");
        money->outline_size = 6;
        money->outline_color = UIKit::NAVY;
        auto* grid = add<GridContainer>(top);
        grid->columns = 3;
        grid->h_separation = grid->v_separation = 8;
        // Each card adds 7 controls (panel, column, two labels, row, icon, button), so 28 cards
        // give 196 of the 208. In 3 columns they fill nine rows and leave one card on a tenth.
        for (int i = 0; i < 28; ++i) {
            auto* card = add<PanelContainer>(grid, UIKit::card(10));
            card->size_flags_h = SIZE_EXPAND_FILL;
            auto* col = add<VBox>(card);
            auto* name = add<Label>(col, strf("Item %d", i));
            name->color = UIKit::NAVY;
            name->theme.font_size = 22;
            auto* info = add<Label>(col, "Range 6.0m   1.5 coins/s");
            info->theme.font = UIKit::body_font();
            info->theme.font_size = 16;
            info->color = UIKit::NAVY_SOFT;
            info->ellipsis = true;
            auto* row = add<HBox>(col);
            // Odd cards show the magnet and even ones the backpack, so neighbouring cards differ
            // in their icon.
            row->add_child(UIKit::icon_rect(i % 2 ? "magnet" : "backpack", 32));
            ++controls;
            auto* b = add<Button>(row, "EQUIP");
            UIKit::style_button(b, UIKit::GREEN, UIKit::GREEN_D, 20);
            b->size_flags_h = SIZE_EXPAND_FILL;
        }
        auto* bottom = add<HBox>(top);
        for (const char* n : {"settings", "chest", "emote", "close"}) {
            bottom->add_child(UIKit::round_button(n, 92, UIKit::CREAM));
            ++controls;
        }
        auto* hint = add<Label>(top, "Hold anywhere & drag to move");
        hint->h_align = HAlign::CENTER;
        hint->outline_size = 6;
    }
};

// The last run's draw calls, judged once all runs are done (-1: not run).
int g_recorded_draws = -1, g_gpu_draws = -1;

// Times layout and recording into a Canvas on the CPU alone; it opens no window and makes no GL
// call of its own, so it also runs without a display. The canvas lives outside the loop so that
// its counts can be read afterwards.
void BM_HudLayoutAndRecord(benchmark::State& state) {
    Hud hud;
    Canvas c;
    int frame = 0;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // The number shown goes 0, 37, 74, 111 and so on, so the label's text is different in
        // every iteration.
        hud.money->text = strf("%d", frame++ * 37);
        hud.ui.layout();
        c.begin(glm::vec2(720, 1280), 1.0f);
        hud.ui.draw(c);
        benchmark::DoNotOptimize(c.vertices().data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["controls"] = hud.controls;
    // Mean seconds per iteration over the length of a frame: a mean of 0.5 ms gives 0.0005 * 60 =
    // 0.03. With no iterations the share is 0 rather than a division by zero.
    state.counters["frame_share_60hz"] =
        state.iterations() ? (total / double(state.iterations())) / (1.0 / 60.0) : 0;
    state.counters["draw_calls"] = c.draw_calls();
    state.counters["vertices"] = double(c.vertices().size());
    g_recorded_draws = c.draw_calls();
}
BENCHMARK(BM_HudLayoutAndRecord)->Unit(benchmark::kMicrosecond);

void BM_HudFrameOnGpu(benchmark::State& state) {
    WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 360;
    cfg.height = 640;
    // Static, because the benchmark library may call this function several times while it settles
    // on an iteration count: the window is opened on the first call and reused after that.
    static auto win = Window::open(cfg);
    if (!win) {
        // Returning here leaves g_gpu_draws at -1, so main passes no verdict on the GPU figure.
        state.SkipWithError("no display");
        return;
    }
    Hud hud;
    // The 360 x 640 window has the same 9:16 shape as the 720 x 1280 base size, at half its width
    // and height.
    hud.ui.set_window_size({360, 640}, win->drawable_size());
    hud.ui.set_base_size({720, 1280});
    int frame = 0;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        hud.money->text = strf("%d", frame++ * 37);
        hud.ui.render();
        // Waits until the GL commands have completed; without it the time would cover little more
        // than their submission.
        glFinish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["draw_calls"] = hud.ui.last_draw_calls();
    state.counters["frame_share_60hz"] =
        state.iterations() ? (total / double(state.iterations())) / (1.0 / 60.0) : 0;
    g_gpu_draws = hud.ui.last_draw_calls();
}
BENCHMARK(BM_HudFrameOnGpu)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A benchmark that was filtered out or skipped still has its -1 here and is passed over, so it
    // can't count as a pass at under 20 draws.
    if (g_recorded_draws >= 0) bench::at_most("HUD draw calls recorded", g_recorded_draws, 20, "draws");
    if (g_gpu_draws >= 0) bench::at_most("HUD draw calls on the GPU", g_gpu_draws, 20, "draws");
    benchmark::Shutdown();
    return bench::exit_code();
}
