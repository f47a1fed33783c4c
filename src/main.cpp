// Start-up: the window, the global services, the first scene, then the frame loop.
#include "scene/Main.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Format.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/SceneHost.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Mesh.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "engine/platform/web/BrowserFrames.h"
#include "worlds/MeadowDigest.h"
#include "worlds/MeadowWorld.h"
#endif
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "scene/DevSwitches.h"
#include "services/Services.h"
#include "ui/MainMenu.h"

using engine::Json;

namespace {

const char* const MENU_SCENE = MainMenu::SCENE;
const char* const GAME_SCENE = MainMenu::GAME_SCENE;
// Shown behind an empty scene, and where the scene's world draws no background of its own.
constexpr glm::vec4 CLEAR_COLOR{0.56f, 0.82f, 1.0f, 1.0f};

// Seconds the analytics upload started by the close may still take before the process ends.
[[maybe_unused]] constexpr double SHUTDOWN_GRACE = 1.5;  // a page cannot wait
// An online screenshot waits for the welcome at most this long beyond its delay.
constexpr double SHOT_WELCOME_WAIT = 10.0;
constexpr size_t MAX_FRAME_TIMES = 100000;
// The longest frame step QUILLORY_DEV_FRAMESTEP takes (the player's physics caps a frame there anyway).
constexpr double MAX_FRAME_STEP = 0.1;
constexpr int MAX_DRAW_EVERY = 1000;

// Every scene the run can switch to, by name.
void register_scenes(engine::SceneHost& scenes) {
    scenes.register_scene(MENU_SCENE, [] { return std::make_unique<MainMenu>(); });
    scenes.register_scene(GAME_SCENE, [] { return std::make_unique<Main>(); });
}

// The menu comes first; the developer switches QUILLORY_START and QUILLORY_SKIP_MENU go straight to play.
std::string first_scene() {
    return engine::dev_env("QUILLORY_START") || engine::dev_env("QUILLORY_SKIP_MENU") ? GAME_SCENE
                                                                                      : MENU_SCENE;
}

// QUILLORY_DEV_FRAMESTEP "step" or "step,n": the run's clock moves by exactly step seconds per frame,
// whatever the machine's speed, frames come as fast as they are made, and with n the world is drawn on
// every n-th frame only (the interface on every one). An automated run then plays the same game time and
// prints the same lines on a fast and on a loaded machine, without paying for pictures nobody looks at.
// QUILLORY_DEV_UNIXSTART (seconds since 1970) starts such a run's Unix time there, so that waits counted to
// a time of day (the festival chest's) come out the same on every day as well.
struct FrameStep {
    double step = 0.0;
    int draw_every = 1;
    std::unique_ptr<engine::ManualClock> clock;

    static FrameStep from_env() {
        FrameStep f;
        auto s = engine::dev_env("QUILLORY_DEV_FRAMESTEP");
        if (!s) return f;
        auto v = DevSwitches::numbers(*s);
        if (auto one = DevSwitches::real(*s)) v = std::vector<double>{*one};
        bool ok = v && v->size() <= 2 && (*v)[0] > 0.0 && (*v)[0] <= MAX_FRAME_STEP &&
                  (v->size() < 2 || ((*v)[1] >= 1.0 && (*v)[1] <= MAX_DRAW_EVERY));
        if (!ok) {
            engine::log("main",
                        "QUILLORY_DEV_FRAMESTEP %s ignored (seconds above 0 and at most %g, then a count "
                        "of frames from 1 to %d)",
                        s->c_str(), MAX_FRAME_STEP, MAX_DRAW_EVERY);
            return f;
        }
        f.step = (*v)[0];
        if (v->size() == 2) f.draw_every = int((*v)[1]);
        double unix_time = engine::clock().unix_time();
        if (auto u = engine::dev_env("QUILLORY_DEV_UNIXSTART")) {
            if (auto t = DevSwitches::real(*u); t && *t >= 0.0)
                unix_time = *t;
            else
                engine::log("main", "QUILLORY_DEV_UNIXSTART %s ignored (seconds since 1970)", u->c_str());
        }
        f.clock = std::make_unique<engine::ManualClock>(engine::clock().now(), unix_time);
        engine::set_clock(f.clock.get());
        return f;
    }
};

// Everything one run holds, made in this order and freed in the reverse one. A browser page keeps it after
// main() has returned (its frames come from the page), so it lives on the heap.
struct Session {
    // First: its clock outlives everything that reads the clock.
    FrameStep stepped;
    std::unique_ptr<engine::Window> win;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<engine::Ui> ui;
    std::unique_ptr<Services> services;
    // Made after the services so the scene is freed before them.
    std::unique_ptr<engine::SceneHost> scenes;
    std::string shot;
    double shot_delay = 2.5;
    double start = 0.0;
    // Frames per second over the last whole second (over the run so far before the first one ends),
    // counted as the frames that followed the first one of the window.
    double rate_t0 = -1.0, fps = 0.0;
    int rate_frames = 0;
    // QUILLORY_DEV_FRAMETIMES: the time each frame was shown, in milliseconds from the start, printed as one
    // line when the run ends (the start-up benchmark reads it).
    std::vector<double> shown;
    bool frame_times = false;

    // Whether this frame draws the world (every frame unless a stepped run says otherwise).
    bool drawn() const {
        return stepped.draw_every <= 1 || loop->frames() % uint64_t(stepped.draw_every) == 0;
    }

    // False when no window could be opened.
    bool open() {
        stepped = FrameStep::from_env();
        // The game only draws its meshes: each goes to a GL buffer as it is made and frees its arrays, so a
        // world's vertex arrays never sit beside its GL buffers.
        engine::Mesh::set_keep_arrays(false);
        // The window opens at the size the game gives it (QUILLORY_WINDOW, or 9:16 of the screen), centred in
        // the screen's usable area, so the first frame already draws at full size; the game's own fit at
        // start then finds nothing to change.
        engine::WindowConfig cfg;
        const engine::IRect usable = engine::Window::first_usable_rect();
#if defined(__EMSCRIPTEN__)
        constexpr bool web = true;
#else
        constexpr bool web = false;
#endif
        const WindowPlan plan = Game::plan_desktop_window(engine::mobile_build(), web, usable.w > 0, false, 0,
                                                          0, usable, engine::dev_env("QUILLORY_WINDOW"));
        if (plan.resize) {
            cfg.width = plan.w;
            cfg.height = plan.h;
        }
        cfg.area = usable;
        win = engine::Window::open(cfg);
        if (!win) return false;
        loop = std::make_unique<engine::MainLoop>(win.get());
        // Performance runs: no vertical sync and no pacing.
        if (engine::dev_env("QUILLORY_PERF").value_or("") == "uncapped") {
            win->set_vsync(false);
            loop->set_uncapped(true);
        }
        if (stepped.clock) {
            win->set_vsync(false);
            loop->set_uncapped(true);
            loop->on_frame_end(nullptr, [this] { stepped.clock->advance(stepped.step); });
        }
        ui = std::make_unique<engine::Ui>();
        // Every screen is laid out for a 720 x 1280 portrait phone and stretched to the window, keeping at
        // least that size along both axes.
        ui->set_base_size({720, 1280});

        Services::Options opt;
        opt.window = win.get();
        opt.input = &engine::input();
        opt.loop = loop.get();
        opt.ui = ui.get();
        // Game sizes the window (9:16 of the screen, or QUILLORY_WINDOW) as it starts.
        services = std::make_unique<Services>(std::move(opt));
        // The scene's world is drawn before the interface, whose render hook comes later.
        scenes = std::make_unique<engine::SceneHost>(*loop);
        engine::Ui* u = ui.get();
        scenes->scene_changed.connect(u, [u](engine::Node* root) { u->set_root(root); });
        loop->on_render(nullptr, [this] {
            if (!drawn()) return;
            if (!scenes->scene()) {
                glClearColor(CLEAR_COLOR.r, CLEAR_COLOR.g, CLEAR_COLOR.b, CLEAR_COLOR.a);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                return;
            }
            engine::Renderer::get().render_frame(scenes->scene(), win->drawable_size(), CLEAR_COLOR);
        });
        // The interface routes input after the services have run.
        ui->attach(*loop, *win);
        register_scenes(*scenes);
        // A missing scene leaves the clear colour on screen; the log says which.
        scenes->change_scene(first_scene());

        shot = engine::dev_env("QUILLORY_SHOT").value_or("");
        if (auto d = engine::dev_env("QUILLORY_SHOT_DELAY"))
            if (auto v = engine::parse_real(*d); v && *v >= 0.0) shot_delay = *v;
        start = engine::clock().now();
        loop->on_render(nullptr, [this] { take_shot(); });
        frame_times = engine::dev_flag("QUILLORY_DEV_FRAMETIMES");
        if (frame_times) {
            shown.reserve(4096);
            loop->on_frame_end(nullptr, [this] {
                if (shown.size() < MAX_FRAME_TIMES) shown.push_back((engine::clock().now() - start) * 1000.0);
            });
        }
        return true;
    }

    void take_shot() {
        if (shot.empty()) return;
        double now = engine::clock().now(), t = now - start;
        if (rate_t0 < 0.0)
            rate_t0 = now;
        else
            ++rate_frames;
        if (now - rate_t0 >= 1.0) {
            fps = rate_frames / (now - rate_t0);
            rate_t0 = now;
            rate_frames = 0;
        }
        // Online, the picture waits for the welcome and for what it asked of the server (the economy).
        Net& net = services->net();
        bool ready = !net.enabled() || (net.is_online() && net.requests_in_flight() == 0) ||
                     t >= shot_delay + SHOT_WELCOME_WAIT;
        if (t < shot_delay || !ready || !drawn()) return;
        bool ok = engine::save_screenshot(shot);
        engine::out("shot", "%s %s", ok ? "saved" : "failed", shot.c_str());
        const engine::RenderStats& st = engine::Renderer::get().stats();
        engine::out("shot", "draw calls %d, primitives %lld, objects %d, fps %d", st.draw_calls,
                    (long long)st.triangles, st.objects,
                    int(std::lround(fps > 0.0 ? fps : rate_frames / std::max(now - rate_t0, 1e-3))));
        shot.clear();
        loop->quit(ok ? 0 : 1);
    }
};

#if defined(__EMSCRIPTEN__)

// The page draws one frame per animation frame; main() returns at once and the session stays until quit.
int run() {
    auto session = std::make_unique<Session>();
    if (!session->open()) return 1;
    Session* s = session.release();
    engine::run_in_browser(*s->loop, [s](int) {
        // Nothing here can wait: the browser finishes what is in flight after the page's code has returned.
        s->services->shutdown(0.0);
        delete s;
        SDL_Quit();
    });
    return 0;
}

#else

int run() {
    auto s = std::make_unique<Session>();
    if (!s->open()) return 1;
    int code = s->loop->run();
    if (s->frame_times) {
        std::string line;
        for (double t : s->shown) line += engine::strf(" %.1f", t);
        engine::out("frames", "%s", line.c_str());
    }
    s->services->shutdown(SHUTDOWN_GRACE);
    return code;
}

#endif

}  // namespace

#if defined(__EMSCRIPTEN__)
// The browser tests compare this build's world with the desktop's: the digest of a meadow built apart
// from the running game, as 16 hex digits.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quill_meadow_digest() {
    static std::string text;
    // The digest reads the meshes' arrays, which the game's own meshes hand to GL and drop.
    engine::Mesh::set_keep_arrays(true);
    MeadowWorld w;
    w.build();
    engine::Mesh::set_keep_arrays(false);
    text = engine::strf("%016llx", (unsigned long long)MeadowDigest::of(w));
    return text.c_str();
}
#endif

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        engine::log("main", "SDL: %s", SDL_GetError());
        return 1;
    }
    int code = run();
#if !defined(__EMSCRIPTEN__)
    SDL_Quit();
#endif
    return code;
}
