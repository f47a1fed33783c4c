/*
 * Evaluates easing curves and advances tweens through their groups of steps. _add places each new
 * step in the last group or a new one, and step() turns frame time into a budget that _run_group
 * spends, passing what is left to the next group or loop. Callbacks may kill the tween or add
 * steps while this runs, so the state is tested again after each call out. Once finished or
 * killed, a tween ignores further step() calls.
 */
#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double BACK_S = 1.70158;

// Four parabolas that meet at 1: at t = 1/d the first gives 7.5625 / 7.5625 = 1, and at t = 1 the
// last gives 0.015625 + 0.984375 = 1.
double bounce_out(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1.0 / d) return n * t * t;
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

double ease_in(double t, Ease c) {
    switch (c) {
        case Ease::LINEAR:
            return t;
        case Ease::SINE:
            return 1.0 - std::cos(t * PI / 2.0);
        case Ease::QUAD:
            return t * t;
        case Ease::CUBIC:
            return t * t * t;
        case Ease::QUART:
            return t * t * t * t;
        case Ease::QUINT:
            return t * t * t * t * t;
        case Ease::EXPO:
            // The formula alone would give 2^-10 at t = 0, so the endpoint is set exactly.
            return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * t - 10.0);
        case Ease::BACK:
            // Goes below 0 on the way, about -0.088 at t = 0.5, so setters can receive values
            // outside the from-to range.
            return (BACK_S + 1.0) * t * t * t - BACK_S * t * t;
        case Ease::ELASTIC:
            if (t <= 0.0 || t >= 1.0) return t;
            return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * (2.0 * PI / 3.0));
        case Ease::BOUNCE:
            return 1.0 - bounce_out(1.0 - t);
    }
    return t;
}

double ease_out(double t, Ease c) {
    switch (c) {
        case Ease::SINE:
            return std::sin(t * PI / 2.0);
        case Ease::EXPO:
            return t >= 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t);
        case Ease::ELASTIC:
            if (t <= 0.0 || t >= 1.0) return t;
            return std::pow(2.0, -10.0 * t) * std::sin((10.0 * t - 0.75) * (2.0 * PI / 3.0)) + 1.0;
        case Ease::BOUNCE:
            return bounce_out(t);
        default:
            // The in-curve turned by half a circle: QUAD at 0.25 gives 1 - 0.75 * 0.75 = 0.4375.
            return 1.0 - ease_in(1.0 - t, c);
    }
}

double ease_in_out(double t, Ease c) {
    switch (c) {
        case Ease::SINE:
            return -(std::cos(PI * t) - 1.0) / 2.0;
        case Ease::BACK: {
            constexpr double s = BACK_S * 1.525;
            if (t < 0.5) return (4.0 * t * t * ((s + 1.0) * 2.0 * t - s)) / 2.0;
            double u = 2.0 * t - 2.0;
            return (u * u * ((s + 1.0) * u + s) + 2.0) / 2.0;
        }
        case Ease::ELASTIC: {
            if (t <= 0.0 || t >= 1.0) return t;
            constexpr double k = 2.0 * PI / 4.5;
            if (t < 0.5) return -(std::pow(2.0, 20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * k)) / 2.0;
            return std::pow(2.0, -20.0 * t + 10.0) * std::sin((20.0 * t - 11.125) * k) / 2.0 + 1.0;
        }
        default:
            // Both halves of the symmetric curves: the in-curve on the first half, the out-curve after.
            if (t < 0.5) return ease_in(2.0 * t, c) / 2.0;
            return 0.5 + ease_out(2.0 * t - 1.0, c) / 2.0;
    }
}

}  // namespace

double ease(double t, Ease curve, EaseMode mode) {
    // clamp would let a NaN through, as its comparisons are all false, so this test comes first.
    if (std::isnan(t)) t = 0.0;
    t = std::clamp(t, 0.0, 1.0);
    switch (mode) {
        case EaseMode::IN:
            return ease_in(t, curve);
        case EaseMode::OUT:
            return ease_out(t, curve);
        case EaseMode::IN_OUT:
            return ease_in_out(t, curve);
    }
    return t;
}

Tween::Step Tween::Step::make(double seconds, const Object* target, std::function<void()> start,
                              std::function<void(double)> apply) {
    Step s;
    // A NaN, infinite or negative length becomes 0, and the step completes as soon as its delay
    // has passed.
    s.duration = (std::isfinite(seconds) && seconds > 0) ? seconds : 0.0;
    s.target = Liveness(target);
    s.start = std::move(start);
    s.apply = std::move(apply);
    return s;
}

Tween& Tween::_add(Step s) {
    // The defaults are copied into the step here, so changing them later leaves existing steps
    // alone, while set_ease can still override this one.
    s.curve = _default_curve;
    s.mode = _default_mode;
    // A pending chain() wins over set_parallel for one step. Both one-time flags are cleared
    // below, and the first step opens a group whatever they say.
    bool join = !_groups.empty() && !_force_new && (_join_next || _all_parallel);
    if (!join) _groups.emplace_back();
    _groups.back().steps.push_back(std::move(s));
    _join_next = false;
    _force_new = false;
    return *this;
}

Tween& Tween::tween_interval(double seconds) {
    return _add(Step::make(seconds, nullptr, nullptr, nullptr));
}

Tween& Tween::tween_callback(std::function<void()> fn, const Object* target) {
    Step s = Step::make(0.0, target, nullptr, nullptr);
    s.call = std::move(fn);
    return _add(std::move(s));
}

Tween& Tween::set_ease(Ease curve, EaseMode mode) {
    if (!_groups.empty() && !_groups.back().steps.empty()) {
        _groups.back().steps.back().curve = curve;
        _groups.back().steps.back().mode = mode;
    }
    return *this;
}

Tween& Tween::set_delay(double seconds) {
    // The delay counts from the start of the group, so in a parallel group it staggers this step
    // alone.
    if (!_groups.empty() && !_groups.back().steps.empty())
        _groups.back().steps.back().delay = (std::isfinite(seconds) && seconds > 0) ? seconds : 0.0;
    return *this;
}

Tween& Tween::set_default_ease(Ease curve, EaseMode mode) {
    _default_curve = curve;
    _default_mode = mode;
    return *this;
}

Tween& Tween::parallel() {
    _join_next = true;
    // Whichever of parallel() and chain() was called last decides for the next step.
    _force_new = false;
    return *this;
}

Tween& Tween::set_parallel(bool on) {
    _all_parallel = on;
    return *this;
}

Tween& Tween::chain() {
    _join_next = false;
    _force_new = true;
    return *this;
}

Tween& Tween::set_loops(int loops) {
    // Negative counts become 0 and therefore repeat forever.
    _loops = std::max(loops, 0);
    return *this;
}

Tween& Tween::set_paused(bool paused) {
    _paused = paused;
    return *this;
}

Tween& Tween::set_speed_scale(double scale) {
    // A scale of 0 stops tween time, yet steps without delay or duration still run when reached.
    _speed = (std::isfinite(scale) && scale > 0) ? scale : 0.0;
    return *this;
}

void Tween::kill() {
    // A finished tween stays finished, so is_valid() remains true for it.
    if (_state == RUNNING) _state = KILLED;
}

void Tween::_restart() {
    _current = 0;
    for (auto& g : _groups) {
        g.time = 0.0;
        for (auto& s : g.steps) {
            // Clearing this makes start run again, so tween_property reads its starting value
            // afresh in every loop.
            s.started = false;
            s.done = false;
        }
    }
}

// Steps are fetched by index after every call out: a callback may add steps and move the storage.
bool Tween::_run_group(size_t gi, double& budget) {
    _groups[gi].time += budget;
    const double time = _groups[gi].time;
    double end = 0.0;
    bool all_done = true;
    for (size_t i = 0; i < _groups[gi].steps.size(); ++i) {
        Step* s = &_groups[gi].steps[i];
        // Taken before the done check, because finished steps also count toward the group's
        // length.
        end = std::max(end, s->delay + s->duration);
        if (s->done) continue;
        double local = time - s->delay;
        if (local < 0) {
            all_done = false;
            continue;
        }
        // Checked right before each step's calls, since an earlier callback in the same frame may
        // have destroyed the target.
        if (!s->target.alive() || !_bound.alive()) {
            kill();
            return false;
        }
        if (!s->started) {
            s->started = true;
            if (s->start) {
                s->start();
                if (_state != RUNNING) return false;
                s = &_groups[gi].steps[i];
            }
        }
        // The cap makes the last apply receive exactly 1 even when the frame overshoots; a zero
        // duration skips the division.
        double k = s->duration > 0 ? std::min(local / s->duration, 1.0) : 1.0;
        bool fin = k >= 1.0;
        s->done = fin;
        if (s->apply) {
            s->apply(ease(k, s->curve, s->mode));
            if (_state != RUNNING) return false;
            s = &_groups[gi].steps[i];
        }
        if (fin && s->call) {
            // Called through a copy, because fn may add a step and move the storage that holds the
            // original.
            auto call = s->call;
            call();
            if (_state != RUNNING) return false;
        }
        if (!fin) all_done = false;
    }
    if (!all_done) {
        budget = 0.0;
        return false;
    }
    // The overshoot goes to the next group: at 0.9 s of a 1 s group, a budget of 0.3 leaves 0.2.
    budget = std::max(0.0, time - end);
    return true;
}

bool Tween::step(double dt) {
    if (_state != RUNNING) return false;
    // Tested before the pause, so a paused tween also ends when its bound object dies.
    if (!_bound.alive()) {
        kill();
        return false;
    }
    if (_paused) return true;
    if (!std::isfinite(dt) || dt < 0) dt = 0.0;
    double budget = dt * _speed;
    _elapsed += budget;
    double loop_start = budget;
    bool ran_group = false;
    while (_state == RUNNING) {
        if (_current >= _groups.size()) {
            ++_loops_done;
            if (_loops == 0 || _loops_done < _loops) {
                // A loop that takes no time repeats once per frame, not forever within one.
                bool spent_nothing = budget == loop_start && ran_group;
                // Rewinds even when the loop is left on the next line, so the next frame begins at
                // the first group.
                _restart();
                if (spent_nothing || _groups.empty()) break;
                loop_start = budget;
                // One long frame can span several loops: 2.5 s on a repeating 1 s tween plays two
                // whole loops and half of the third.
                continue;
            }
            // Set before emitting, so handlers already see is_finished() and a kill() from them
            // changes nothing.
            _state = FINISHED;
            finished.emit();
            return false;
        }
        ran_group = true;
        if (!_run_group(_current, budget)) break;
        ++_current;
    }
    return _state == RUNNING;
}

}  // namespace engine
