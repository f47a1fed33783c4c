// 2D simplex noise with a seed-shuffled permutation and a frequency.
#pragma once

#include <cstdint>

namespace engine {

class SimplexNoise {
public:
    explicit SimplexNoise(uint64_t seed = 0, double frequency = 1.0);

    void set_seed(uint64_t seed);
    uint64_t seed() const { return _seed; }
    void set_frequency(double frequency) { _frequency = frequency; }
    double frequency() const { return _frequency; }

    // Value at (x * frequency, y * frequency), in [-1, 1].
    double get(double x, double y) const;

private:
    uint64_t _seed = 0;
    double _frequency = 1.0;
    uint8_t _perm[512] = {};
};

}  // namespace engine
