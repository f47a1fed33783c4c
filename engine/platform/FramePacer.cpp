#include "engine/platform/FramePacer.h"

#include <algorithm>

namespace engine {

double FramePacer::wait_after(double frame_start, double now, bool vsync_on) {
    double since = _last_start < 0.0 ? _period : frame_start - _last_start;
    _last_start = frame_start;
    if (_uncapped) return 0.0;
    if (vsync_on && _vsync_effective) {
        _fast = since < 0.5 * _period ? _fast + 1 : 0;
        if (_fast < FAST_FRAMES) return 0.0;
        _vsync_effective = false;
    }
    // Frames are due one period apart; a frame that ran late starts the count again rather than being
    // followed by a burst that catches up.
    _target = _target < 0.0 ? frame_start + _period : _target + _period;
    if (_target < now - _period) _target = now;
    return std::max(0.0, _target - now);
}

}  // namespace engine
