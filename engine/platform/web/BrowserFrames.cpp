#include "engine/platform/web/BrowserFrames.h"

#include <emscripten.h>

#include "engine/platform/MainLoop.h"

namespace engine {
namespace {

struct Driven {
    MainLoop* loop;
    std::function<void(int)> done;
};

void frame(void* arg) {
    auto* d = static_cast<Driven*>(arg);
    if (d->loop->tick()) return;
    emscripten_cancel_main_loop();
    auto done = std::move(d->done);
    int code = d->loop->exit_code();
    delete d;
    if (done) done(code);
}

}  // namespace

void run_in_browser(MainLoop& loop, std::function<void(int)> done) {
    // fps 0: the browser's requestAnimationFrame paces the frames; false: return instead of unwinding.
    emscripten_set_main_loop_arg(&frame, new Driven{&loop, std::move(done)}, 0, false);
    // An unpaced loop (performance and stepped runs) takes the next frame as soon as the page is idle.
    if (loop.pacer().uncapped()) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
}

}  // namespace engine
