#pragma once
// Easing curves and tweens of properties and custom values.
// A tween is a list of steps run one after another; parallel() joins the next step to the previous
// one so they run together (a group). A tween bound to an Object stops, without its callbacks, once
// that Object dies; so does a tween whose step names a target that died.

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"

namespace engine {

enum class Ease { LINEAR, SINE, QUAD, CUBIC, QUART, QUINT, EXPO, BACK, ELASTIC, BOUNCE };
enum class EaseMode { IN, OUT, IN_OUT };

// Penner curves; t is clamped into [0, 1]; ease(0) = 0 and ease(1) = 1 for every curve.
double ease(double t, Ease curve, EaseMode mode);

// a + (b - a) * k for numbers and for vector types with a value_type (GLM).
template <class V>
V tween_lerp(const V& a, const V& b, double k) {
    if constexpr (std::is_arithmetic_v<V>) {
        return static_cast<V>(a + (b - a) * k);
    } else {
        using S = typename V::value_type;
        return a + (b - a) * static_cast<S>(k);
    }
}

class Tween : public Object {
public:
    explicit Tween(const Object* bound = nullptr) : _bound(bound) {}

    // Custom value: set(value) from `from` to `to` over seconds.
    template <class V>
    Tween& tween_value(V from, std::type_identity_t<V> to, double seconds, std::function<void(const V&)> set,
                       const Object* target = nullptr) {
        auto apply = [from, to, set](double k) { set(tween_lerp<V>(from, to, k)); };
        return _add(Step::make(seconds, target, nullptr, apply));
    }
    // Property through getter and setter: starts from the value read when the step begins.
    template <class V>
    Tween& tween_property(std::function<V()> get, std::function<void(const V&)> set,
                          std::type_identity_t<V> to, double seconds, const Object* target = nullptr) {
        auto from = std::make_shared<V>();
        auto start = [from, get]() { *from = get(); };
        auto apply = [from, to, set](double k) { set(tween_lerp<V>(*from, to, k)); };
        return _add(Step::make(seconds, target, start, apply));
    }
    // A field of target (which must own it): starts from the field's value when the step begins.
    template <class V>
    Tween& tween_property(const Object* target, V* field, std::type_identity_t<V> to, double seconds) {
        auto from = std::make_shared<V>();
        auto start = [from, field]() { *from = *field; };
        auto apply = [from, to, field](double k) { *field = tween_lerp<V>(*from, to, k); };
        return _add(Step::make(seconds, target, start, apply));
    }
    // A pause of seconds.
    Tween& tween_interval(double seconds);
    // Calls fn once when the step is reached (skipped, tween stopped, if target died).
    Tween& tween_callback(std::function<void()> fn, const Object* target = nullptr);

    // Modifiers of the last added step.
    Tween& set_ease(Ease curve, EaseMode mode);
    Tween& set_delay(double seconds);
    // Curve of every step added after this call.
    Tween& set_default_ease(Ease curve, EaseMode mode);

    // The next step runs together with the previous one.
    Tween& parallel();
    // Every following step runs together with the previous one, until chain() or set_parallel(false).
    Tween& set_parallel(bool on = true);
    // The next step starts after the current group.
    Tween& chain();
    // 1 = play once; 0 = repeat forever.
    Tween& set_loops(int loops);
    Tween& set_paused(bool paused);
    // Seconds of tween time per second of frame time.
    Tween& set_speed_scale(double scale);

    // Stops where it stands; finished is not emitted.
    void kill();
    bool is_running() const { return _state == RUNNING; }
    bool is_finished() const { return _state == FINISHED; }
    bool is_valid() const { return _state != KILLED; }
    // Advances by dt; returns is_running(). Called by the loop for tweens made by create_tween.
    bool step(double dt);
    double elapsed() const { return _elapsed; }
    bool bound_alive() const { return _bound.alive(); }
    bool bound_to(const Object* o) const { return o && _bound.tracked() && _bound.same(o->life_token()); }

    Signal<> finished;  // once, after the last step of the last loop

private:
    struct Step {
        double delay = 0.0;
        double duration = 0.0;
        Liveness target;
        std::function<void()> start;
        std::function<void(double)> apply;  // eased progress
        std::function<void()> call;         // callback steps
        Ease curve = Ease::LINEAR;
        EaseMode mode = EaseMode::IN_OUT;
        bool started = false;
        bool done = false;
        static Step make(double seconds, const Object* target, std::function<void()> start,
                         std::function<void(double)> apply);
    };
    struct Group {
        std::vector<Step> steps;
        double time = 0.0;
    };
    enum State { RUNNING, FINISHED, KILLED };

    Tween& _add(Step s);
    bool _run_group(size_t group, double& budget);  // true when the group completed
    void _restart();

    Liveness _bound;
    std::vector<Group> _groups;
    size_t _current = 0;
    int _loops = 1;
    int _loops_done = 0;
    bool _join_next = false;
    bool _force_new = false;
    bool _all_parallel = false;
    bool _paused = false;
    double _speed = 1.0;
    double _elapsed = 0.0;
    Ease _default_curve = Ease::LINEAR;
    EaseMode _default_mode = EaseMode::IN_OUT;
    State _state = RUNNING;
};

// A tween owned and stepped by the loop each frame (from the next process_frame on); released once it
// finishes or is killed. Keep a Weak<Tween> to reach it later.
Tween& create_tween(const Object* bound = nullptr);
// Kills every loop tween bound to this object.
void kill_tweens_of(const Object* bound);

}  // namespace engine
