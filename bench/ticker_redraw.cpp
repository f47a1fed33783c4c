// The ticker board's redraw: one market tick, recording the atlas picture (2048 x 1024, six rows and eight
// charts) into a canvas on the CPU, and drawing it into the render target on the GPU, which replaces
// rewriting two million pixels on the CPU once a second (five times a second during a bull run).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "engine/platform/Window.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "worlds/TickerBoard.h"

namespace {

void BM_TickerTick(benchmark::State& state) {
    TickerBoard t;
    for (auto _ : state) {
        t._tick();
        benchmark::DoNotOptimize(t._price.data());
    }
}
BENCHMARK(BM_TickerTick);

void BM_TickerRecordAtlas(benchmark::State& state) {
    TickerBoard t;
    size_t verts = 0;
    for (auto _ : state) {
        engine::Canvas c;
        c.begin(glm::vec2(TickerBoard::W, TickerBoard::H), 1.0f);
        t._draw_all(c);
        verts = c.vertices().size();
        benchmark::DoNotOptimize(verts);
    }
    state.counters["vertices"] = double(verts);
}
BENCHMARK(BM_TickerRecordAtlas)->Unit(benchmark::kMillisecond);

// Recording and drawing together, finished on the GPU; skipped without a display.
void BM_TickerRedrawOnGpu(benchmark::State& state) {
    engine::WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    cfg.hidden = true;
    auto win = engine::Window::open(cfg);
    if (!win) {
        state.SkipWithError("no display");
        return;
    }
    {
        TickerBoard t;
        engine::RenderTarget& rt = *t.atlas();
        engine::Renderer::get().render_target(rt);  // first use compiles and allocates
        for (auto _ : state) {
            engine::Renderer::get().render_target(rt);
            glFinish();
        }
    }
    win.reset();
}
BENCHMARK(BM_TickerRedrawOnGpu)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
