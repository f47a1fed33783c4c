#pragma once
// Frame services: deferred calls, one-shot timers, frame waits, tween stepping and the free queue.
// One loop per process, reached through these functions. Order of a frame, as the main loop runs it:
//   process_frame(dt)  -> due timers and frame waits fire, running tweens advance by dt
//   SceneTree::process -> nodes in tree order
//   end_frame()        -> deferred calls and deferred emissions in the order they were made,
//                         then nodes queued with queue_free are freed, then the frame count goes up.
// Every callback may name a target Object; when the target has died the callback is skipped.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

class Node;
class Object;

using TimerId = uint64_t;  // 0 is never a valid id

// Runs fn at the end of the current frame (calls queued while deferred calls run, run in the same pass).
void call_deferred(const Object* target, std::function<void()> fn);

// One-shot timer on clock().now(): fires in the first process_frame at or after now + seconds.
TimerId after(double seconds, const Object* target, std::function<void()> fn);
// Fires in the process_frame of the n-th frame after this one (n = 1: the next frame).
TimerId after_frames(int frames, const Object* target, std::function<void()> fn);
// Cancels a time or frame timer; unknown or fired ids are ignored.
void cancel_timer(TimerId id);
bool timer_pending(TimerId id);

// Frames ended so far.
int64_t frame_count();

void process_frame(double dt);
void end_frame();
// For tests: moves a ManualClock (when one is installed) by dt, then process_frame(dt) and end_frame().
void advance_frame(double dt);

// Timers whose target still lives, and loop tweens still running whose bound object lives.
size_t live_timer_count();
size_t live_tween_count();
// Releases timers and loop tweens whose target has died now rather than on their next turn, so what
// their callbacks hold (meshes, textures) goes with the object they served.
void drop_dead();

// Drops every pending call, timer, tween and free request without running them; frame count to 0.
void reset_loop();

namespace detail {
void queue_free(Node* node);
}

}  // namespace engine
