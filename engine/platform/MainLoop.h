#pragma once
// The frame loop. Every frame, in this order: poll input -> process (service hooks in the order they were
// added, then the scene tree) -> deferred calls and frees (engine::end_frame) -> render hooks -> swap ->
// end-of-frame hooks. Window notifications (close request, focus, pause) arrive while polling.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/platform/FramePacer.h"

namespace engine {

class SceneTree;
class Window;
class Input;

class MainLoop : public Object {
public:
    using HookId = uint64_t;

    // window may be nullptr: a headless loop that polls nothing and renders nothing.
    explicit MainLoop(Window* window);
    ~MainLoop() override;
    // The loop made last and still alive.
    static MainLoop* current();

    void set_tree(SceneTree* tree) { tree_ = tree; }
    SceneTree* tree() const { return tree_; }
    Window* window() const { return window_; }

    // Per-frame callbacks; a hook whose owner has died is dropped. Hooks added during a frame start next
    // frame.
    HookId on_process(const Object* owner, std::function<void(double dt)> fn);
    HookId on_render(const Object* owner, std::function<void()> fn);
    HookId on_frame_end(const Object* owner, std::function<void()> fn);
    void remove_hook(HookId id);

    Signal<> close_requested;  // the window's close button / the system asks to quit
    Signal<> focus_lost;
    Signal<> focus_gained;
    Signal<> paused;   // sent to the background (phones)
    Signal<> resumed;  // back in the foreground

    // When on (default) a close request quits after close_requested has been emitted.
    void set_quit_on_close(bool on) { quit_on_close_ = on; }

    void quit(int code = 0);
    bool quitting() const { return quit_; }
    int exit_code() const { return exit_code_; }

    // Where vertical sync is not in effect, run() paces frames to max_fps, or with 0 (the default) to the
    // display's refresh rate (60 Hz when unknown); a headless loop paces only to a max_fps it was given.
    void set_max_fps(int fps) { max_fps_ = fps < 0 ? 0 : fps; }
    int max_fps() const { return max_fps_; }
    // No pacing at all (with vertical sync turned off: as fast as frames go).
    void set_uncapped(bool on) { pacer_.set_uncapped(on); }
    const FramePacer& pacer() const { return pacer_; }

    // One whole frame with the given step (tests drive time with this).
    void step(double dt);
    // Frames until quit(), dt from engine::clock(); returns the exit code.
    int run();
    // One frame of run() (dt from engine::clock() since the last one), without its pacing: for hosts that
    // drive frames themselves, such as the browser's animation frames. False once quit() has been called.
    bool tick();

    double last_dt() const { return last_dt_; }
    // Seconds the last frame's work took (poll to end-of-frame hooks), without the wait for the swap cap.
    double last_work() const { return last_work_; }
    uint64_t frames() const { return frames_; }

private:
    struct Hook {
        HookId id;
        Liveness owner;
        std::function<void(double)> process;
        std::function<void()> plain;
        int kind;
        bool dead = false;
    };
    void poll();
    void run_hooks(int kind, double dt);
    HookId add(int kind, const Object* owner, std::function<void(double)> p, std::function<void()> f);

    Window* window_;
    SceneTree* tree_ = nullptr;
    std::vector<Hook> hooks_;
    HookId next_id_ = 1;
    bool quit_ = false;
    bool quit_on_close_ = true;
    int exit_code_ = 0;
    int max_fps_ = 0;
    double last_dt_ = 0.0, last_work_ = 0.0;
    uint64_t frames_ = 0;
    double tick_last_ = -1.0;
    MainLoop* prev_current_ = nullptr;
    FramePacer pacer_;
};

}  // namespace engine
