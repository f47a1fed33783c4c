/*
 * Runs queued test steps frame by frame and holds the tools that the tests share. The start call
 * turns switches into scripts, each beginning with its delay, and the tick call advances all of
 * them with a capped frame time and then drops the finished ones. Steps act on the scene through
 * the placing, walking, jumping and touch helpers, and results are printed in the plain number
 * forms defined here.
 */
#include "scene/SelfTests.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "actors/Player.h"
#include "engine/core/Env.h"
#include "engine/core/FloatChars.h"
#include "engine/core/Log.h"
#include "engine/physics/CharacterBody.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainLoop.h"
#include "engine/ui/Ui.h"
#include "scene/DevSwitches.h"
#include "scene/Main.h"
#include "services/Services.h"

// --- script ---

SelfTestScript& SelfTestScript::until(Step s) {
    (_running ? _added : _steps).push_back(std::move(s));
    return *this;
}

SelfTestScript& SelfTestScript::run(std::function<void()> f) {
    return until([f = std::move(f)](double) {
        f();
        return true;
    });
}

SelfTestScript& SelfTestScript::wait(double seconds) {
    // The remaining time sits behind a shared pointer because the step is a copyable function
    // object: every copy counts down the same value.
    auto left = std::make_shared<double>(seconds);
    return until([left](double dt) {
        *left -= dt;
        return *left <= 0.0;
    });
}

SelfTestScript& SelfTestScript::frames(int n) {
    auto left = std::make_shared<int>(n);
    // Lets n calls pass and finishes on the one after: for n = 2 the count goes 1, 0, -1, and the
    // third call returns true.
    return until([left](double) { return --*left < 0; });
}

SelfTestScript& SelfTestScript::during(double seconds, std::function<void(double)> f) {
    auto left = std::make_shared<double>(seconds);
    return until([left, f = std::move(f)](double dt) {
        f(dt);
        *left -= dt;
        return *left <= 0.0;
    });
}

void SelfTestScript::tick(double dt) {
    // Steps that finish at once (run) let the next one go in the same frame; a waiting step ends the frame.
    for (int guard = 0; guard < 64 && !_steps.empty(); ++guard) {
        // The step is taken out of the queue before it runs, and while _running is set until()
        // collects new steps in _added, so the queue does not change under a running step.
        Step s = std::move(_steps.front());
        _steps.pop_front();
        _running = true;
        bool finished = s(dt);
        _running = false;
        if (!finished) {
            // An unfinished step returns to the front with its additions right behind it.
            // Inserting them in reverse keeps their order: A and B added give step, A, B.
            _steps.push_front(std::move(s));
            for (auto it = _added.rbegin(); it != _added.rend(); ++it) _steps.insert(_steps.begin() + 1, *it);
            _added.clear();
            return;
        }
        for (auto it = _added.rbegin(); it != _added.rend(); ++it) _steps.push_front(*it);
        _added.clear();
        dt = 0.0;  // later steps of this frame: no time has passed for them
    }
}

void SelfTests::_absent(const char* sw, const char* what) {
    engine::out("selftest", "%s: this world has no %s; nothing to test", sw, what);
}

// --- runner ---

SelfTestScript& SelfTests::add(double delay) {
    // Each script is its own heap object, so the returned reference, which steps may capture,
    // stays valid when the vector grows.
    _scripts.push_back(std::make_unique<SelfTestScript>());
    SelfTestScript& s = *_scripts.back();
    s.wait(delay);
    return s;
}

void SelfTests::tick(double dt) {
    // Game time as the player's physics sees it: a long frame moves the player by at most MAX_DT, so the
    // tests count no more than that either, and a loaded machine prints the same lines.
    dt = std::min(dt, engine::CharacterBody::MAX_DT);
    // Indexed rather than iterated, so a step that adds another script cannot invalidate the loop.
    // Finished scripts are erased only after it, when no step is running.
    for (size_t i = 0; i < _scripts.size(); ++i) _scripts[i]->tick(dt);
    std::erase_if(_scripts, [](const auto& s) { return s->done(); });
}

void SelfTests::start(const DevSwitches& d) {
    if (d.hold_jump) hold_jump_test();
    if (!d.walk.empty()) walk_test(d.walk);
    if (d.step) step_test();
    if (d.tut && main.tutorial) tut_test();
    if (d.reset) reset_test();
    // With both switches set, only the reset test starts.
    if (d.after_reset && !d.reset) after_reset_test();
    if (d.gift) gift_test();
    if (d.emote_drag) emote_drag_test(*d.emote_drag);
    if (d.scroll) scroll_test();
    if (d.icon_sheet) icon_sheet(*d.icon_sheet, d.icon_kind.value_or(""));
    if (d.piggy && game().is_offline()) piggy_test();
    if (d.rebirth && game().is_offline()) rebirth_test();
    if (d.fest && game().is_offline()) fest_test();
    if (d.mine) mine_test();
    if (d.climb) climb_test();
    if (d.tower) tower_test();
    if (game().is_offline()) {
        if (d.ram) ram_test(*d.ram, d.ram_back);
        if (d.bell) bell_test(d.bell_secs);
        if (d.ore) ore_test(*d.ore);
    }
}

// --- printed forms ---

std::string SelfTests::real(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // Also catches negative zero, which would otherwise print with a minus sign.
    if (v == 0.0) return "0";
    char buf[64];
    auto r = engine::float_to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Has its own overload because widening to double would expose the float's rounding: 0.3f would
// print as 0.30000001192092896.
std::string SelfTests::real(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0.0f) return "0";
    char buf[64];
    auto r = engine::float_to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string SelfTests::point(glm::vec3 p) {
    return "(" + real(p.x) + ", " + real(p.y) + ", " + real(p.z) + ")";
}

std::string SelfTests::point(glm::vec2 p) {
    return "(" + real(p.x) + ", " + real(p.y) + ")";
}

std::string SelfTests::_demangle(const char* mangled) {
    int status = 0;
    char* s = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // If demangling fails, the raw name is used. The returned buffer is malloc memory owned by the
    // caller, hence the free below, which accepts null.
    std::string out = status == 0 && s ? s : mangled;
    std::free(s);
    size_t colon = out.rfind("::");
    if (colon != std::string::npos) out = out.substr(colon + 2);
    return out;
}

// --- tools ---

void SelfTests::place(glm::vec3 at) {
    main._place_player(at, false);
}

void SelfTests::hold_jump(bool on) {
    // Through the input action, as a held key: the scene reads it like a player's.
    if (on)
        engine::input().action_press("jump");
    else
        engine::input().action_release("jump");
}

void SelfTests::walk(glm::vec2 dir) {
    main.player->force_dir = dir;
}

void SelfTests::steer(glm::vec2 target, float threshold) {
    glm::vec2 me(main.player->position.x, main.player->position.z);
    glm::vec2 d = target - me;
    float len = glm::length(d);
    // Inside the threshold the player stops. With a threshold of 0 the comparison still keeps a
    // zero length from being divided by.
    walk(len > threshold ? d / len : glm::vec2(0.0f));
}

void SelfTests::quit() {
    if (auto* loop = engine::MainLoop::current()) loop->quit(0);
}

glm::vec2 SelfTests::to_window(glm::vec2 p) const {
    // Without a current Ui the point is passed on unchanged.
    if (auto* ui = engine::Ui::current()) return ui->ui_to_window(p);
    return p;
}

void SelfTests::touch(glm::vec2 at, bool pressed) {
    engine::input().mouse_button(1, pressed, to_window(at));
}
