#pragma once
// Benchmarks with a target judge their figure: one line "[bench] what: target <= T unit, figure F unit: PASS"
// (or MISS), and the program's exit code says whether every target was met, so `make bench` fails on a miss.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

// A stage a benchmark needs is missing (no display, a failed request): a miss, with the reason.
inline void fail(const char* what, const char* why) {
    std::printf("[bench] %s: %s: MISS\n", what, why);
    std::fflush(stdout);
    ++misses();
}

inline int exit_code() {
    return misses() > 0 ? 1 : 0;
}

// CPU time of the calling thread in seconds. Timings are judged on it: the wall time of a shared machine,
// or of a software rasterizer's worker threads, says little about the game's own cost.
inline double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The main thread's CPU time and the wall time of one stretch of work.
struct Span {
    double cpu = 0, wall = 0;
};
class Stopwatch {
public:
    Stopwatch() : _cpu(thread_cpu_seconds()), _wall(wall_seconds()) {}
    Span elapsed() const { return Span{thread_cpu_seconds() - _cpu, wall_seconds() - _wall}; }

private:
    double _cpu, _wall;
};

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace bench
