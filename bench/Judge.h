#pragma once
// Benchmarks with a target judge their figure: one line "[bench] what: target <= T unit, figure F unit: PASS"
// (or MISS), and the program's exit code says whether every target was met, so `make bench` fails on a miss.
#include <cstdio>

namespace bench {

inline int& misses() {
    static int n = 0;
    return n;
}

// figure must be at most target; detail (may be empty) is printed in brackets after the figure.
inline bool at_most(const char* what, double figure, double target, const char* unit,
                    const char* detail = "") {
    const bool ok = figure <= target;
    std::printf("[bench] %s: target <= %g %s, figure %.3f %s%s%s%s: %s\n", what, target, unit, figure, unit,
                *detail ? " (" : "", detail, *detail ? ")" : "", ok ? "PASS" : "MISS");
    std::fflush(stdout);
    if (!ok) ++misses();
    return ok;
}

inline int exit_code() {
    return misses() > 0 ? 1 : 0;
}

}  // namespace bench
