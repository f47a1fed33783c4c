/*
 * Hands out time through one process-wide pointer, and falls back to a function-local real clock
 * while that pointer is null.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {

SystemClock& system_clock() {
    static SystemClock c;
    return c;
}

Clock*& current() {
    static Clock* c = nullptr;
    return c;
}

}  // namespace

int64_t Clock::ticks_msec() {
    double t = now();
    // NaN, infinite and negative times give 0 before the cast, which is undefined for values
    // int64_t can't hold; 1.2345 s gives 1234.
    if (!std::isfinite(t) || t < 0) return 0;
    return static_cast<int64_t>(std::floor(t * 1000.0));
}

double SystemClock::now() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

double SystemClock::unix_time() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

ManualClock::~ManualClock() {
    if (current() == this) current() = nullptr;
}

void ManualClock::advance(double seconds) {
    // Written as a negated comparison so that NaN is turned away too.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    _now += seconds;
    _unix += seconds;
}

Clock& clock() {
    Clock* c = current();
    return c ? *c : system_clock();
}

void set_clock(Clock* c) {
    current() = c;
}

}  // namespace engine
