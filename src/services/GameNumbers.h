// The number limits and clamps that Game's files share: every count, tier and time read from a file, the
// server or a developer switch passes through them before Game keeps it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Clock.h"
#include "services/ServerMessages.h"

namespace game_numbers {

constexpr int64_t BIG = 1000000000;
// A pet list, chest list or slot list from a file or the server longer than this is cut.
constexpr size_t MAX_LIST = ServerMessages::MAX_LIST;
// Pet uids read from files or the server are cut to this, so that a new uid one above the largest fits.
constexpr int64_t MAX_UID = ServerMessages::MAX_UID;
// Pet slots never exceed this; a longer slot list from the server would make every coin's value walk it.
constexpr size_t MAX_SLOTS = ServerMessages::MAX_SLOTS;

inline double finite_or(double x, double def) {
    return std::isfinite(x) ? x : def;
}

inline double now_unix() {
    return engine::clock().unix_time();
}

inline int clamp_int(int64_t v, int64_t lo, int64_t hi) {
    return int(std::clamp(v, lo, std::max(lo, hi)));
}

}  // namespace game_numbers
