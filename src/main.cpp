// Start-up: opens the window and runs the frame loop.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"

namespace {

// Desktop size: QUILLORY_WINDOW when set and valid, else 9:16 at 92 % of the usable height, centred.
void fit_desktop_window(engine::Window& win) {
    glm::ivec2 forced;
    if (auto v = engine::env("QUILLORY_WINDOW")) {
        if (engine::parse_window_size(*v, &forced)) {
            win.set_size(forced);
            return;
        }
        engine::log("window", "QUILLORY_WINDOW=%s is not WxH, ignored", v->c_str());
    }
    engine::IRect r = engine::fit_portrait(win.usable_rect());
    if (r.w <= 0 || r.h <= 0) return;
    win.set_size({r.w, r.h});
    win.set_position({r.x, r.y});
}

}  // namespace

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        engine::log("main", "SDL: %s", SDL_GetError());
        return 1;
    }
    engine::WindowConfig cfg;
    auto win = engine::Window::open(cfg);
    if (!win) {
        SDL_Quit();
        return 1;
    }
    fit_desktop_window(*win);

    engine::MainLoop loop(win.get());
    std::string shot = engine::dev_env("QUILLORY_SHOT").value_or("");
    int shot_frames = 5;

    loop.on_render(nullptr, [&] {
        glClearColor(0.56f, 0.82f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!shot.empty() && --shot_frames <= 0) {
            bool ok = engine::save_screenshot(shot);
            engine::out("shot", "%s %s", ok ? "saved" : "failed", shot.c_str());
            shot.clear();
            loop.quit(ok ? 0 : 1);
        }
    });

    double window_start = engine::clock().now();
    int frames = 0;
    double work = 0.0;
    loop.on_frame_end(nullptr, [&] {
        ++frames;
        work += loop.last_work();
        double now = engine::clock().now();
        if (now - window_start >= 1.0) {
            double span = now - window_start;
            engine::log("perf", "frame %.2f ms (work %.2f ms) fps %.1f", 1000.0 * span / frames,
                        1000.0 * work / frames, frames / span);
            window_start = now;
            frames = 0;
            work = 0.0;
        }
    });

    int code = loop.run();
    win.reset();
    SDL_Quit();
    return code;
}
