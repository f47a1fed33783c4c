/*
 * Turns waits and counts held as doubles into bounded ints and formats the waits.
 */
#include "scene/Countdown.h"

#include <cmath>

#include "engine/core/Format.h"

namespace Countdown {

int secs(double wait) {
    // Negated so that NaN gives 0 too.
    if (!(wait > 0)) return 0;
    if (wait > 1e9) return 1000000000;
    return int(std::ceil(wait));
}

std::string ms(double wait) {
    // A wait of 61.2 becomes 62 and reads "1m 02s".
    int s = secs(wait);
    return engine::strf("%dm %02ds", s / 60, s % 60);
}

std::string hms(double wait) {
    int s = secs(wait);
    return engine::strf("%dh %02dm %02ds", s / 3600, (s / 60) % 60, s % 60);
}

int at_least_one(double v) {
    if (!(v >= 1)) return 1;
    if (v > 1e6) return 1000000;
    return int(v);
}

}  // namespace Countdown
