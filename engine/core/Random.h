// Seedable generator (PCG32, one fixed stream) with our own range reductions: the same numbers on every
// platform and standard library.
#pragma once

#include <cstdint>

namespace engine {

class Rng {
public:
    Rng() { seed(0); }
    explicit Rng(uint64_t s) { seed(s); }

    void seed(uint64_t s);
    // The whole state is one 64-bit word: set_state(get_state()) continues the same sequence.
    uint64_t get_state() const { return _state; }
    void set_state(uint64_t state) { _state = state; }

    uint32_t randi();
    // Uniform whole number in [a, b] (a > b is treated as swapped).
    int64_t randi_range(int64_t a, int64_t b);
    // Uniform in [0, 1): randi() / 2^32.
    double randf();
    // Uniform in [a, b) (a == b gives a).
    double randf_range(double a, double b);
    // Normal (Box-Muller, one value per call, two draws).
    double randfn(double mean = 0.0, double deviation = 1.0);

private:
    uint64_t _state = 0;
};

}  // namespace engine
