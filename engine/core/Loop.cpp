/*
 * Holds the pending work of the process in one shared Loop object: timers, tweens, deferred calls
 * and nodes to free. Requests are stored there, process_frame and end_frame run them, and
 * end_frame raises the count that frame waits are measured by. Callbacks may add, cancel or reset
 * in the middle of a pass, so passes work on collected ids or swapped-out batches and compare the
 * generation number to stop after reset_loop.
 */
#include "engine/core/Loop.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "engine/core/Tween.h"

namespace engine {

namespace {

// Calls that keep queueing more calls would otherwise hold end_frame forever; the rest waits a frame.
constexpr int MAX_DEFERRED_PASSES = 1000;
// Freeing a node can run exit_tree handlers that queue more nodes; requests left after 16 passes
// stay in to_free for the next end_frame.
constexpr int MAX_FREE_PASSES = 16;

struct Deferred {
    Liveness target;
    std::function<void()> fn;
};

struct Timer {
    Liveness target;
    std::function<void()> fn;
    bool by_frames = false;
    double due = 0.0;
    int64_t due_frame = 0;
};

struct Loop {
    std::vector<Deferred> deferred;
    std::map<TimerId, Timer> timers;
    std::vector<std::unique_ptr<Tween>> tweens;
    std::vector<Weak<Node>> to_free;
    int64_t frames = 0;
    // Not restarted by reset_loop, so an id kept from before a reset cannot cancel a newer timer.
    TimerId next_timer = 1;
    uint64_t generation = 0;  // bumped by reset_loop so a running pass stops
    bool stepping_tweens = false;
};

Loop& loop() {
    static Loop l;
    return l;
}

TimerId add_timer(Timer t) {
    Loop& l = loop();
    TimerId id = l.next_timer++;
    l.timers.emplace(id, std::move(t));
    return id;
}

}  // namespace

namespace detail {

Connection next_connection_id() {
    static Connection next = 1;
    return next++;
}

void queue_free(Node* node) {
    if (node) loop().to_free.emplace_back(node);
}

}  // namespace detail

void call_deferred(const Object* target, std::function<void()> fn) {
    if (!fn) return;
    loop().deferred.push_back(Deferred{Liveness(target), std::move(fn)});
}

TimerId after(double seconds, const Object* target, std::function<void()> fn) {
    if (!fn) return 0;
    // NaN passes no < 0 test, and a NaN due time would compare false against every clock value,
    // leaving the timer waiting forever.
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    Timer t;
    t.target = Liveness(target);
    t.fn = std::move(fn);
    t.due = clock().now() + seconds;
    return add_timer(std::move(t));
}

TimerId after_frames(int frames, const Object* target, std::function<void()> fn) {
    if (!fn) return 0;
    Timer t;
    t.target = Liveness(target);
    t.fn = std::move(fn);
    t.by_frames = true;
    // Called while the count is 10 with frames = 2, the wait is due once the count reads 12;
    // negative values act as 0.
    t.due_frame = loop().frames + std::max(frames, 0);
    return add_timer(std::move(t));
}

void cancel_timer(TimerId id) {
    loop().timers.erase(id);
}

bool timer_pending(TimerId id) {
    auto& timers = loop().timers;
    auto it = timers.find(id);
    return it != timers.end() && it->second.target.alive();
}

int64_t frame_count() {
    return loop().frames;
}

void process_frame(double dt) {
    Loop& l = loop();
    const uint64_t gen = l.generation;
    // Counted before the timers fire, so that tweens their callbacks append are not stepped by a
    // dt that passed before they existed.
    const size_t tween_count = l.tweens.size();

    // Timers made by a firing callback wait for the next frame even when already due.
    const TimerId last = l.next_timer;
    const double now = clock().now();
    std::vector<std::pair<double, TimerId>> due_time;
    std::vector<TimerId> due_frames;
    for (auto it = l.timers.begin(); it != l.timers.end();) {
        if (!it->second.target.alive()) {
            it = l.timers.erase(it);
            continue;
        }
        if (it->first < last) {
            if (it->second.by_frames) {
                if (l.frames >= it->second.due_frame) due_frames.push_back(it->first);
            } else if (now >= it->second.due) {
                due_time.emplace_back(it->second.due, it->first);
            }
        }
        ++it;
    }
    // Pairs sort by due time, then id: due 1.5 (id 9) fires before due 2.0 (id 7), and equal times
    // fire in creation order. Frame waits follow, in the id order of the map.
    std::sort(due_time.begin(), due_time.end());
    std::vector<TimerId> order;
    for (auto& d : due_time) order.push_back(d.second);
    order.insert(order.end(), due_frames.begin(), due_frames.end());
    for (TimerId id : order) {
        if (l.generation != gen) return;
        auto it = l.timers.find(id);
        if (it == l.timers.end()) continue;  // cancelled by an earlier callback
        // Taken out of the map before the call, so the callback may cancel its own id or reset the
        // loop without destroying the function that is running.
        Timer t = std::move(it->second);
        l.timers.erase(it);
        if (t.target.alive()) t.fn();
    }

    if (l.generation != gen) return;
    l.stepping_tweens = true;
    for (size_t i = 0; i < tween_count && i < l.tweens.size(); ++i) l.tweens[i]->step(dt);
    l.stepping_tweens = false;
    std::erase_if(l.tweens, [](const std::unique_ptr<Tween>& t) { return !t->is_running(); });
}

void end_frame() {
    Loop& l = loop();
    const uint64_t gen = l.generation;
    for (int pass = 0; pass < MAX_DEFERRED_PASSES && !l.deferred.empty(); ++pass) {
        std::vector<Deferred> batch;
        // Swapping leaves the member list empty for calls made by fn; they run in the next pass,
        // after the whole batch.
        batch.swap(l.deferred);
        for (auto& d : batch) {
            if (l.generation != gen) return;
            if (d.target.alive()) d.fn();
        }
    }
    for (int pass = 0; pass < MAX_FREE_PASSES && !l.to_free.empty(); ++pass) {
        std::vector<Weak<Node>> batch;
        batch.swap(l.to_free);
        for (auto& w : batch) {
            if (l.generation != gen) return;
            Node* n = w.get();
            if (!n || !n->parent()) continue;
            // The returned owner dies here, taking the node and its subtree with it.
            n->parent()->remove_child(n);
        }
    }
    ++l.frames;
}

void advance_frame(double dt) {
    if (auto* m = dynamic_cast<ManualClock*>(&clock())) m->advance(dt);
    process_frame(dt);
    end_frame();
}

size_t live_timer_count() {
    size_t n = 0;
    for (auto& [id, t] : loop().timers) n += t.target.alive() ? 1 : 0;
    return n;
}

size_t live_tween_count() {
    size_t n = 0;
    for (auto& t : loop().tweens) n += (t->is_running() && t->bound_alive()) ? 1 : 0;
    return n;
}

void drop_dead() {
    Loop& l = loop();
    std::erase_if(l.timers, [](const auto& kv) { return !kv.second.target.alive(); });
    if (l.stepping_tweens) return;  // the stepping pass erases them when it ends
    std::erase_if(l.tweens,
                  [](const std::unique_ptr<Tween>& t) { return !t->is_running() || !t->bound_alive(); });
}

void reset_loop() {
    Loop& l = loop();
    ++l.generation;
    l.deferred.clear();
    l.timers.clear();
    l.to_free.clear();
    // A tween's step may be on the stack here, and clearing the list would destroy that tween
    // under it.
    if (l.stepping_tweens) {
        for (auto& t : l.tweens) t->kill();  // erased once the stepping pass is over
    } else {
        l.tweens.clear();
    }
    l.frames = 0;
}

Tween& create_tween(const Object* bound) {
    Loop& l = loop();
    l.tweens.push_back(std::make_unique<Tween>(bound));
    // The tween has its own heap allocation, so the reference survives growth of the list; it
    // dangles once the stopped tween is erased.
    return *l.tweens.back();
}

void kill_tweens_of(const Object* bound) {
    if (!bound) return;
    // Killed tweens stay in the list until process_frame or drop_dead erases them, so the list
    // keeps its size during this walk.
    for (auto& t : loop().tweens)
        if (t->bound_to(bound)) t->kill();
}

}  // namespace engine
