/*
 * Collects frame times into two separate windows, one for the compact counter and one for the
 * detailed overlay. process() adds each frame, and when a window is full it formats the text and
 * starts the window again. The formatting is static and works on plain values, while _sample()
 * gathers the figures from the renderer, the window, the UI and the play scene. Input only flips
 * the overlay's visibility.
 */
#include "scene/PerfOverlay.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "actors/Coin.h"
#include "actors/Player.h"
#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "scene/Main.h"

namespace {

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    // Text beyond 511 characters is cut off rather than written past the buffer.
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// Sizes as "WxH", rectangles as "(x,y WxH)".
std::string size_text(glm::ivec2 s) {
    return fmt("%dx%d", s.x, s.y);
}
std::string rect_text(const engine::IRect& r) {
    return fmt("(%d,%d %dx%d)", r.x, r.y, r.w, r.h);
}

}  // namespace

PerfOverlay::PerfOverlay() : engine::CanvasLayer(LAYER) {
    _build_labels();
}

PerfOverlay::~PerfOverlay() {
    // The registered handler captures this, so it must be removed before the overlay goes away. A
    // _gesture of 0 means that none was registered, and without a current Ui there is nothing to
    // remove it from.
    if (auto* ui = engine::Ui::current(); ui && _gesture) ui->remove_gesture_handler(_gesture);
}

std::string PerfOverlay::compact_text(double acc, int frames, double worst) {
    if (frames <= 0 || acc <= 0.0) return "";
    // Thirty frames in 0.5 s with a worst of 0.025 s give "60 FPS   16.7 ms   max 25.0".
    return fmt("%d FPS   %.1f ms   max %.1f", int(std::lround(frames / acc)), 1000.0 * acc / frames,
               worst * 1000.0);
}

engine::Color PerfOverlay::compact_color(double ms) {
    if (ms < 12.0) return ColorOps::hex("8dff9a");
    if (ms < 20.0) return ColorOps::hex("ffe14d");
    return ColorOps::hex("ff6a5a");
}

std::string PerfOverlay::report(const Sample& s) {
    // The rate and the average are guarded separately, so an empty sample prints zeros instead of
    // dividing by zero.
    double fps = s.acc > 0.0 ? s.frames / s.acc : 0.0;
    double avg = s.frames > 0 ? 1000.0 * s.acc / s.frames : 0.0;
    // A negative ping time, the default, means that none is known and prints as a dash.
    std::string rtt = s.rtt_ms >= 0 ? fmt("%d ms", s.rtt_ms) : "-";
    std::string t = fmt("FPS %d  avg %.2f ms  worst %.1f ms\n", int(std::lround(fps)), avg, s.worst * 1000.0);
    t += fmt("main script %.2f ms  render cpu %.2f ms  gpu %.2f ms\n", s.script_ms, s.cpu_ms, s.gpu_ms);
    // Each figure is cut to whole thousands on its own, so the sum may look one too high: 1500 and
    // 1700 triangles print as 1k + 1k = 3k.
    t += fmt("draws %d  objects %d  prims %dk + shadow %dk = %dk  pre-pass %dk\n", s.draws, s.objects,
             int(s.prims / 1000), int(s.shadow_prims / 1000), int((s.prims + s.shadow_prims) / 1000),
             int(s.depth_prims / 1000));
    t += fmt("players %d (drawn %d)  flying coins %d\n", s.players, s.drawn, s.flyers);
    t += fmt("rtt %s  %s", rtt.c_str(), s.driver.c_str());
    t += fmt("\nwin %s  vp %s  screen %s\nsafe %s  scale %.1f  orient %d", size_text(s.win).c_str(),
             size_text(glm::ivec2(glm::round(s.vp))).c_str(), size_text(s.screen).c_str(),
             rect_text(s.safe).c_str(), s.scale, s.orient);
    return t;
}

void PerfOverlay::_build_labels() {
    auto* l = add<engine::Label>();
    l->set_position(glm::vec2(12.0f, 330.0f));
    l->theme.font_size = 20;
    l->color = engine::Color(1, 1, 1, 1);
    l->outline_size = 6;
    l->outline_color = engine::Color(0, 0, 0, 1);
    // Both labels ignore the pointer, so they never take a touch meant for the game beneath them.
    l->mouse_filter = engine::MouseFilter::IGNORE;
    _label = l;

    auto* c = add<engine::Label>();
    // Both anchors sit at the middle of the screen, so the offsets of -220 and 220 make a box 440
    // wide that stays centred at any screen width.
    c->anchor_left = c->anchor_right = 0.5f;
    c->set_offsets(-220.0f, 6.0f, 220.0f, 36.0f);
    c->h_align = engine::HAlign::CENTER;
    c->theme.font_size = 22;
    c->color = engine::Color(1, 1, 1, 1);
    c->outline_size = 7;
    c->outline_color = engine::Color(0, 0, 0, 0.85f);
    c->mouse_filter = engine::MouseFilter::IGNORE;
    compact = c;
}

void PerfOverlay::ready() {
    compact->visible = DEV_FPS || engine::dev_flag("QUILLORY_FPS");
    std::string mode = engine::dev_env("QUILLORY_PERF").value_or("");
    _print = !mode.empty();
    // Printing also starts the overlay visible. Hiding it later stops only the display, since
    // process() keeps going while _print is set.
    visible = _print;
    // ("uncapped" pacing and vertical sync are the program's start-up, which owns the window.)
    engine::Renderer::get().measure_time = true;
    if (auto* ui = engine::Ui::current())
        _gesture = ui->add_gesture_handler(this, 90, [this](engine::InputEvent& ev) { return on_input(ev); });
}

bool PerfOverlay::on_input(const engine::InputEvent& ev) {
    bool f3 = ev.type == engine::InputType::KEY && ev.pressed && !ev.echo && ev.scancode == SDL_SCANCODE_F3;
    // Fingers are numbered from 0, so 2 is the third one.
    bool third = ev.type == engine::InputType::TOUCH && ev.pressed && ev.finger == 2;
    if (f3 || third) visible = !visible;
    return false;
}

PerfOverlay::Sample PerfOverlay::_sample() const {
    // Whatever is absent (the scene, the window or the UI) leaves its fields at the defaults, so a
    // report can be made at any time.
    Sample s;
    s.acc = _acc;
    s.frames = _frames;
    s.worst = _worst;
    auto& r = engine::Renderer::get();
    s.cpu_ms = r.cpu_ms();
    s.gpu_ms = r.gpu_ms();
    s.draws = r.stats().draw_calls;
    s.objects = r.stats().objects;
    s.prims = r.stats().triangles;
    s.shadow_prims = r.stats().shadow_triangles;
    s.depth_prims = r.stats().depth_triangles;
    s.rtt_ms = rtt_ms;
    if (main) {
        s.script_ms = double(main->script_usec) / 1000.0;
        // The local player is not in remotes, hence the extra one; the drawn count below covers
        // only the other players.
        s.players = int(main->remotes.size()) + 1;
        for (auto& [sid, p] : main->remotes) s.drawn += p && p->shown ? 1 : 0;
        for (Coin* c : main->_flyers.coins) s.flyers += c && c->active ? 1 : 0;
    }
    if (auto* win = engine::Window::current()) {
        s.driver = win->gl_renderer();
        s.win = win->size();
        engine::IRect d = win->display_rect();
        s.screen = glm::ivec2(d.w, d.h);
        s.safe = win->safe_area();
        s.scale = win->content_scale();
        // 1 for a window taller than it is wide; a square one counts as 0.
        s.orient = s.win.y > s.win.x ? 1 : 0;
    }
    if (auto* ui = engine::Ui::current()) s.vp = ui->viewport_size();
    return s;
}

void PerfOverlay::process(double dt) {
    if (compact && compact->visible) {
        _c_acc += dt;
        _c_frames += 1;
        _c_worst = std::max(_c_worst, dt);
        // The window closes on the first frame that reaches half a second, so it may run slightly
        // long; dividing by the real sum keeps the rate correct.
        if (_c_acc >= 0.5) {
            compact->text = compact_text(_c_acc, _c_frames, _c_worst);
            compact->color = compact_color(1000.0 * _c_acc / _c_frames);
            _c_acc = _c_worst = 0.0;
            _c_frames = 0;
        }
    }
    // While nothing needs the report, no frames are added; a partly filled window is kept and
    // continues when the overlay is shown again.
    if (!visible && !_print) return;
    _acc += dt;
    _frames += 1;
    _worst = std::max(_worst, dt);
    // Printing uses a longer window of 2 s to keep the log short; the on-screen text alone
    // refreshes every 0.5 s.
    if (_acc < (_print ? 2.0 : 0.5)) return;
    std::string text = report(_sample());
    _label->text = text;
    if (_print) {
        std::string line = text;
        // Puts the report on a single log line. The search can resume at the same spot because the
        // replacement contains no line break.
        for (size_t p = line.find('\n'); p != std::string::npos; p = line.find('\n', p))
            line.replace(p, 1, " | ");
        engine::out("perf", "%s", line.c_str());
    }
    _acc = _worst = 0.0;
    _frames = 0;
}
