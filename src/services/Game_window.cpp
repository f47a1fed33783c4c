// The desktop window's size, the interface scale and the keyboard actions.
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "services/Game.h"

// The cases are tried in order: no desktop window, a movie, the size switch, then a fit to the
// usable screen. An early return hands back the plan as built so far, and the caller leaves the
// window alone unless resize is set.
WindowPlan Game::plan_desktop_window(bool mobile, bool web, bool display, bool movie, int movie_w,
                                     int movie_h, const engine::IRect& usable,
                                     const std::optional<std::string>& window_switch) {
    WindowPlan plan;
    if (mobile || web || !display) return plan;
    if (movie) {
        if (movie_w > 0 && movie_h > 0 && usable.w > 0 && usable.h > 0) {
            // The factor shrinks but never enlarges, and both sides share it to keep the movie's
            // shape. A 1080x1920 movie on a usable 1920x1040 gives min(1, 1.689, 0.5146), so
            // 556x988.
            double k = std::min({1.0, 0.95 * usable.w / movie_w, 0.95 * usable.h / movie_h});
            plan.resize = true;
            plan.w = int(std::lround(movie_w * k));
            plan.h = int(std::lround(movie_h * k));
        }
        // A movie run ends here even when its sizes are unusable, so the window switch cannot
        // alter it.
        return plan;
    }
    if (window_switch) {
        glm::ivec2 s;
        if (engine::parse_window_size(*window_switch, &s)) {
            plan.resize = true;
            plan.w = s.x;
            plan.h = s.y;
            return plan;
        }
        engine::log("game", "QUILLORY_WINDOW=%s is not WIDTHxHEIGHT; fitting the screen",
                    window_switch->c_str());
    }
    if (usable.w <= 0 || usable.h <= 0) return plan;
    engine::IRect r = engine::fit_portrait(usable);
    plan.resize = plan.move = true;
    plan.w = r.w;
    plan.h = r.h;
    plan.x = r.x;
    plan.y = r.y;
    return plan;
}

// Only a mobile screen wider than tall is enlarged; a square one stays at 1.0.
double Game::ui_scale_for(bool mobile, int w, int h) {
    return mobile && w > h ? 1.35 : 1.0;
}

// Without a window the plan gets display = false and an empty rectangle, so win is not
// dereferenced.
void Game::_fit_desktop_window() {
    engine::Window* win = _hooks.window;
    WindowPlan plan = plan_desktop_window(
        _hooks.mobile, _hooks.web, win != nullptr, _hooks.movie, _hooks.movie_w, _hooks.movie_h,
        win ? win->usable_rect() : engine::IRect{}, engine::dev_env("QUILLORY_WINDOW"));
    if (!win || !plan.resize) return;
    win->set_size({plan.w, plan.h});
    if (plan.move) win->set_position({plan.x, plan.y});
}

// With no window the size counts as 0x0, which yields scale 1.0.
void Game::_fit_ui_scale() {
    glm::ivec2 s = _hooks.window ? _hooks.window->size() : glm::ivec2(0);
    if (_hooks.set_ui_scale) _hooks.set_ui_scale(ui_scale_for(_hooks.mobile, s.x, s.y));
}

void Game::_setup_input() {
    engine::Input* in = _hooks.input;
    if (!in) return;
    static const std::pair<const char*, std::vector<int>> KEYS[] = {
        {"move_left", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}},
        {"move_right", {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}},
        {"move_up", {SDL_SCANCODE_W, SDL_SCANCODE_UP}},
        {"move_down", {SDL_SCANCODE_S, SDL_SCANCODE_DOWN}},
        {"jump", {SDL_SCANCODE_SPACE}},
    };
    for (const auto& [name, keys] : KEYS) {
        // An action that already exists is kept and still receives the keys below.
        if (!in->has_action(name)) in->add_action(name);
        for (int k : keys) in->action_add_key(name, k);
    }
}
