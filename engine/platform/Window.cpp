/*
 * Opens an SDL window together with its OpenGL context and wraps both in one owning object. open()
 * brings up video, sets the context attributes, then creates window and context; the destructor
 * takes them down in reverse. Counters shared by all windows record how many contexts live and
 * which serial was given last. Sizes come in two units, window points from size() and pixels from
 * drawable_size(), and size changes reach listeners through notify_resized().
 */
#include "engine/platform/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {

namespace {
Window* g_current = nullptr;
int g_contexts = 0;
// Each new context takes the next serial, starting at 1, so a context made after another was
// destroyed is told apart from it, and 0 is free to mean none.
uint64_t g_serial = 0, g_next_serial = 1;
}  // namespace

bool Window::context_alive() {
    return g_contexts > 0;
}
uint64_t Window::context_serial() {
    return g_contexts > 0 ? g_serial : 0;
}

Window* Window::current() {
    return g_current;
}

namespace {
bool video_up() {
    // Initialises only when video is not up yet, so repeated calls do not raise SDL's subsystem
    // reference count.
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    log("window", "no video: %s", SDL_GetError());
    return false;
}
}  // namespace

IRect Window::first_usable_rect() {
    SDL_Rect r{0, 0, 0, 0};
    if (!video_up() || SDL_GetNumVideoDisplays() < 1) return {};
    // The usable bounds leave out such things as task bars; the full display bounds stand in when
    // SDL cannot tell them.
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) return {};
    return {r.x, r.y, r.w, r.h};
}

std::unique_ptr<Window> Window::open(const WindowConfig& cfg) {
    if (!video_up()) return nullptr;
#if defined(__EMSCRIPTEN__)
    // WebGL 2, which the browser offers as OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    // These attributes must be set before SDL_CreateWindow, since the window's pixel format is
    // chosen from them.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (cfg.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (cfg.hidden) flags |= SDL_WINDOW_HIDDEN;
    int pos = cfg.centered ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
    int w = cfg.width > 0 ? cfg.width : 540;
    int h = cfg.height > 0 ? cfg.height : 960;
    int x = pos, y = pos;
    if (cfg.area.w > 0 && cfg.area.h > 0) {
        // A given area overrides cfg.centered. With an area 1920 wide at x 100 and a window 540
        // wide, x is 100 + 690 = 790. A window larger than the area starts at the area's corner,
        // not before it.
        x = cfg.area.x + std::max(0, (cfg.area.w - w) / 2);
        y = cfg.area.y + std::max(0, (cfg.area.h - h) / 2);
    }
    SDL_Window* win = SDL_CreateWindow(cfg.title.c_str(), x, y, w, h, flags);
    if (!win) {
        log("window", "cannot open window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
        log("window", "no OpenGL 3.3 core context: %s", SDL_GetError());
        // No Window object owns the handle yet, so it has to be destroyed by hand.
        SDL_DestroyWindow(win);
        return nullptr;
    }
    std::unique_ptr<Window> out(new Window());
    out->win_ = win;
    out->ctx_ = ctx;
    ++g_contexts;
    g_serial = g_next_serial++;
    SDL_GL_MakeCurrent(win, ctx);
    out->set_vsync(cfg.vsync);
    // Reads the size SDL really gave, which may differ from the one asked for, so that
    // notify_resized() compares against the truth.
    out->last_size_ = out->size();
    // A second window opened beside the first does not take its place as the current one.
    if (!g_current) g_current = out.get();
    glm::ivec2 at = out->position();
    log("window", "open %dx%d at %d,%d gl=%s", w, h, at.x, at.y, out->gl_renderer().c_str());
    return out;
}

Window::~Window() {
    if (g_current == this) g_current = nullptr;
    if (ctx_) {
        // The context goes before the window it was created for.
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(ctx_));
        --g_contexts;
    }
    if (win_) SDL_DestroyWindow(win_);
}

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(win_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::position() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(win_, &x, &y);
    return {x, y};
}

void Window::set_size(glm::ivec2 s) {
    if (s.x <= 0 || s.y <= 0) return;
    SDL_SetWindowSize(win_, s.x, s.y);
    // Tells listeners at once; when SDL's own resize event is polled later, the size is already
    // recorded and nothing is emitted twice.
    notify_resized();
}

void Window::set_position(glm::ivec2 p) {
    SDL_SetWindowPosition(win_, p.x, p.y);
}

void Window::center_in(const IRect& area) {
    glm::ivec2 s = size();
    // Unlike open(), this does not stop at the area's corner: a window 540 wide in an area 400
    // wide starts 70 points left of it and overhangs both sides equally.
    set_position({area.x + (area.w - s.x) / 2, area.y + (area.h - s.y) / 2});
}

IRect Window::usable_rect() const {
    SDL_Rect r{0, 0, 0, 0};
    int d = SDL_GetWindowDisplayIndex(win_);
    // Falls back in steps: the display's usable part, then its full bounds, then a rectangle of
    // the window's own size at 0,0.
    if (d < 0 || SDL_GetDisplayUsableBounds(d, &r) != 0) return display_rect();
    return {r.x, r.y, r.w, r.h};
}

IRect Window::display_rect() const {
    SDL_Rect r{0, 0, 0, 0};
    int d = SDL_GetWindowDisplayIndex(win_);
    if (d < 0 || SDL_GetDisplayBounds(d, &r) != 0) return {0, 0, size().x, size().y};
    return {r.x, r.y, r.w, r.h};
}

float Window::content_scale() const {
    glm::ivec2 s = size(), d = drawable_size();
    if (s.x <= 0 || d.x <= 0) return 1.0f;
    // Pixels per window point, taken from the width alone: 1080 pixels across 540 points give 2.0.
    return float(d.x) / float(s.x);
}

IRect Window::safe_area() const {
    glm::ivec2 s = size();
    return {0, 0, s.x, s.y};
}

void Window::set_title(const std::string& t) {
    SDL_SetWindowTitle(win_, t.c_str());
}

bool Window::set_vsync(bool on) {
    // SDL applies the swap interval to the current context, so this one must be current first.
    make_current();
    bool ok = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
    // Records what took effect, not what was asked: if the driver refuses, vsync_ stays false and
    // the main loop knows to pace frames itself.
    vsync_ = on && ok;
    return ok;
}

int Window::refresh_rate() const {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(win_, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void Window::make_current() {
    SDL_GL_MakeCurrent(win_, static_cast<SDL_GLContext>(ctx_));
}

void Window::swap() {
    SDL_GL_SwapWindow(win_);
}

uint32_t Window::id() const {
    return SDL_GetWindowID(win_);
}

std::string Window::gl_renderer() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "?";
}

void Window::notify_resized() {
    glm::ivec2 s = size();
    // Several paths report the same change; only the first one with a new size gets past here.
    if (s == last_size_) return;
    last_size_ = s;
    resized.emit(s);
}

// Reads a size such as "1280x720", split at the first x. Both sides must be plain digits from 1 to
// 16384, so "1280x", "x720" and "-5x10" fail, and out is written only on success.
bool parse_window_size(const std::string& text, glm::ivec2* out) {
    size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto num = [](const std::string& s, int* v) {
        // At most six digits keeps n within 999999, so the sum cannot overflow before the range
        // test.
        if (s.empty() || s.size() > 6) return false;
        int n = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        *v = n;
        return n >= 1 && n <= 16384;
    };
    int w = 0, h = 0;
    if (!num(text.substr(0, x), &w) || !num(text.substr(x + 1), &h)) return false;
    *out = {w, h};
    return true;
}

IRect fit_portrait(const IRect& usable) {
    int h = int(0.92 * usable.h);
    int w = h * 9 / 16;
    return {usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2, w, h};
}

}  // namespace engine
