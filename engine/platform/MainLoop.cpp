/*
 * Runs the game frame by frame: run() and tick() turn clock time into a step, and step() carries
 * one frame from input polling through to the swap. Service, render and end-of-frame callbacks
 * share one hook list, told apart by kind. During a frame hooks are only marked dead; step()
 * erases them once the last hooks have run, so indices stay valid while callbacks add or remove
 * hooks. Quitting is a flag too, so the frame that calls quit() still finishes.
 */
#include "engine/platform/MainLoop.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"

namespace engine {

namespace {
MainLoop* g_loop = nullptr;
enum { K_PROCESS, K_RENDER, K_END };
}  // namespace

MainLoop* MainLoop::current() {
    return g_loop;
}

MainLoop::MainLoop(Window* window) : window_(window), prev_current_(g_loop) {
    g_loop = this;
}

MainLoop::~MainLoop() {
    if (g_loop == this) g_loop = prev_current_;
}

// Only one of p and f is set, as the kind demands: p for K_PROCESS, f for the other two.
// run_hooks() relies on this when it picks which one to call.
MainLoop::HookId MainLoop::add(int kind, const Object* owner, std::function<void(double)> p,
                               std::function<void()> f) {
    HookId id = next_id_++;
    hooks_.push_back(Hook{id, Liveness(owner), std::move(p), std::move(f), kind});
    return id;
}

// An empty function is refused with id 0. Ids start at 1, so remove_hook(0) matches nothing.
MainLoop::HookId MainLoop::on_process(const Object* owner, std::function<void(double)> fn) {
    return fn ? add(K_PROCESS, owner, std::move(fn), nullptr) : 0;
}
MainLoop::HookId MainLoop::on_render(const Object* owner, std::function<void()> fn) {
    return fn ? add(K_RENDER, owner, nullptr, std::move(fn)) : 0;
}
MainLoop::HookId MainLoop::on_frame_end(const Object* owner, std::function<void()> fn) {
    return fn ? add(K_END, owner, nullptr, std::move(fn)) : 0;
}

// Marks instead of erasing, so a hook may remove itself or another one while run_hooks() is
// walking the list.
void MainLoop::remove_hook(HookId id) {
    for (auto& h : hooks_)
        if (h.id == id) h.dead = true;
}

void MainLoop::run_hooks(int kind, double dt) {
    // Index loop with a fixed count: hooks added by a hook wait for the next frame, and the vector may grow.
    size_t n = hooks_.size();
    for (size_t i = 0; i < n; ++i) {
        if (hooks_[i].dead || hooks_[i].kind != kind) continue;
        // Tested right before the call, so an owner destroyed by an earlier hook of this same pass
        // is not called either.
        if (!hooks_[i].owner.alive()) {
            hooks_[i].dead = true;
            continue;
        }
        if (kind == K_PROCESS) {
            // Calls a copy: if the hook adds another, hooks_ may reallocate and move the stored
            // function while it is running.
            auto fn = hooks_[i].process;
            fn(dt);
        } else {
            auto fn = hooks_[i].plain;
            fn();
        }
    }
}

void MainLoop::quit(int code) {
    // The first call decides the exit code: quit(2) followed by quit(0) exits with 2.
    if (!quit_) exit_code_ = code;
    quit_ = true;
}

void MainLoop::poll() {
    Input& in = input();
    // Comes before the window test because a headless loop must also clear the just-pressed sets
    // and queue that synthetic input fills.
    in.begin_frame();
    if (!window_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                close_requested.emit();
                if (quit_on_close_) quit(0);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID != window_->id()) break;
                switch (e.window.event) {
                    // SDL can report one resize with both events; notify_resized() ignores an
                    // unchanged size, so listeners hear of it once.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        window_->notify_resized();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // A key let go while another window has the focus may never be reported
                        // here and would stay held. Released before the signal, so listeners
                        // already see it up.
                        in.release_all();
                        focus_lost.emit();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focus_gained.emit();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                in.release_all();
                paused.emit();
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                resumed.emit();
                break;
            default:
                in.handle_sdl(e, window_->size());
                break;
        }
    }
}

void MainLoop::step(double dt) {
    double t0 = clock().now();
    last_dt_ = dt;
    poll();
    process_frame(dt);
    run_hooks(K_PROCESS, dt);
    if (tree_) tree_->process(dt);
    end_frame();
    if (window_) {
        window_->make_current();
        glm::ivec2 d = window_->drawable_size();
        // Render hooks start from the window's framebuffer and full pixel size, whatever target
        // the previous drawing left bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, d.x, d.y);
    }
    run_hooks(K_RENDER, dt);
    if (window_) window_->swap();
    run_hooks(K_END, dt);
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [](const Hook& h) { return h.dead; }),
                 hooks_.end());
    ++frames_;
    last_work_ = clock().now() - t0;
}

bool MainLoop::tick() {
    if (quit_) return false;
    double now = clock().now();
    // The first tick has no earlier time to measure from (tick_last_ starts at -1), so its step is
    // 0.
    if (tick_last_ < 0.0) tick_last_ = now;
    // A stall (debugger, dragged window, hidden tab) is not replayed as one huge step.
    double dt = std::clamp(now - tick_last_, 0.0, 1.0);
    // Keeps the real time, not the clamped one: after a 5 s stall the step is 1 s and the other 4
    // s are dropped, not owed to later frames.
    tick_last_ = now;
    step(dt);
    return !quit_;
}

int MainLoop::run() {
    // Time spent between building the loop and running it does not count towards the first step.
    tick_last_ = clock().now();
    while (!quit_) {
        double now = clock().now();
        tick();
        // Besides skipping the pacing, this guarantees that window_ is set when the next line asks
        // for its refresh rate.
        if (!window_ && max_fps_ <= 0) continue;
        pacer_.set_rate(max_fps_ > 0 ? double(max_fps_) : window_->refresh_rate());
        double wait = pacer_.wait_after(now, clock().now(), window_ && window_->vsync());
        // SDL_Delay takes whole milliseconds and the cast cuts the fraction: 0.0167 s asks for 16
        // ms.
        if (wait > 0.0005) SDL_Delay(Uint32(wait * 1000.0));
    }
    return exit_code_;
}

}  // namespace engine
