#include "engine/core/Random.h"

#include <cmath>
#include <utility>

#include "engine/core/PortableMath.h"

namespace engine {
namespace {
constexpr uint64_t MULT = 6364136223846793005ull;
constexpr uint64_t INC = 1442695040888963407ull;  // one fixed (odd) stream
}  // namespace

void Rng::seed(uint64_t s) {
    _state = 0;
    randi();
    _state += s;
    randi();
}

uint32_t Rng::randi() {
    uint64_t old = _state;
    _state = old * MULT + INC;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int64_t Rng::randi_range(int64_t a, int64_t b) {
    if (a > b) std::swap(a, b);
    uint64_t span = uint64_t(b) - uint64_t(a);  // b - a, wraps correctly for any int64 pair
    if (span <= 0xffffffffull) {
        // Multiply-shift reduction of one draw: bias at most span/2^32, no modulo.
        uint64_t n = span + 1;
        return int64_t(uint64_t(a) + ((uint64_t(randi()) * n) >> 32));
    }
    uint64_t r = (uint64_t(randi()) << 32) | randi();
    if (span == ~0ull) return int64_t(uint64_t(a) + r);
    unsigned __int128 m = (unsigned __int128)r * (span + 1);
    return int64_t(uint64_t(a) + uint64_t(m >> 64));
}

double Rng::randf() {
    return double(randi()) * (1.0 / 4294967296.0);
}

double Rng::randf_range(double a, double b) {
    double v = a + (b - a) * randf();
    // Rounding can land exactly on b; keep the range half-open.
    if (b > a && v >= b) v = std::nextafter(b, a);
    if (b < a && v <= b) v = std::nextafter(b, a);
    return v;
}

double Rng::randfn(double mean, double deviation) {
    double u1 = (double(randi()) + 1.0) * (1.0 / 4294967296.0);  // (0, 1]: log stays finite
    double u2 = randf();
    double z = std::sqrt(-2.0 * pm::log(u1)) * pm::cos(6.283185307179586 * u2);
    return mean + deviation * z;
}

}  // namespace engine
