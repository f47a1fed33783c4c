#include "HapticCoalescer.h"

#include <algorithm>
#include <cmath>

double HapticCoalescer::advance(double delta) {
    if (std::isfinite(delta) && delta > 0) _elapsed += delta;
    if (!(window > 0) || _elapsed < window) return 0.0;
    _elapsed = std::fmod(_elapsed, window);
    // 0.2 mod 0.05 is 0.0499999... in binary: a remainder within rounding of a whole window is none.
    if (window - _elapsed < 1e-9) _elapsed = 0.0;
    if (_count <= 0) return 0.0;
    double s = strength_for(_count);
    _count = 0;
    return s;
}

double HapticCoalescer::strength_for(int count) {
    if (count <= 0) return 0.0;
    return std::min(1.0, 0.3 + 0.12 * double(count - 1));
}
