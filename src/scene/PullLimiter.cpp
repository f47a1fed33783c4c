#include "scene/PullLimiter.h"

#include <algorithm>
#include <cmath>

bool PullLimiter::ready(double delta, double rate, int bag_n, int in_flight, int capacity) {
    // A rate read from a broken table row pulls nothing rather than everything at once.
    if (!(rate > 0.0) || !std::isfinite(rate)) return false;
    _interval = 1.0 / rate;
    timer = std::min(timer + std::max(delta, 0.0), _interval);
    if (bag_n + in_flight >= capacity) return false;
    // frame times summed in floating point fall a hair short of the interval they add up to
    return timer >= _interval - 1e-9;
}
