/*
 * Sums the contributions of the three corners of the triangle that holds the point, each using a
 * gradient picked through a table shuffled from the seed. Only set_seed rebuilds the table, while
 * the frequency is applied at each lookup, so changing one leaves the other alone.
 */
#include "engine/core/Noise.h"

#include <cmath>

#include "engine/core/Random.h"

namespace engine {
namespace {

constexpr int GRAD[12][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0},
                             {1, 0}, {-1, 0}, {0, 1},  {0, -1},  {0, 1}, {0, -1}};

double corner(const uint8_t* perm, int i, int j, double x, double y) {
    // A corner's influence fades to zero at distance sqrt(0.5) and stays zero beyond it.
    double t = 0.5 - x * x - y * y;
    if (t < 0) return 0.0;
    const int* g = GRAD[perm[i + perm[j]] % 12];
    t *= t;
    return t * t * (g[0] * x + g[1] * y);
}

}  // namespace

SimplexNoise::SimplexNoise(uint64_t seed, double frequency) : _frequency(frequency) {
    set_seed(seed);
}

void SimplexNoise::set_seed(uint64_t seed) {
    _seed = seed;
    uint8_t p[256];
    for (int i = 0; i < 256; ++i) p[i] = uint8_t(i);
    Rng rng(seed);
    for (int i = 255; i > 0; --i) {
        int j = int(rng.randi_range(0, i));
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    // Doubled so that corner can index without wrapping: i reaches 256 and perm[j] 255, at most
    // 511.
    for (int i = 0; i < 512; ++i) _perm[i] = p[i & 255];
}

double SimplexNoise::get(double x, double y) const {
    x *= _frequency;
    y *= _frequency;
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
    const double F2 = 0.5 * (std::sqrt(3.0) - 1.0);
    const double G2 = (3.0 - std::sqrt(3.0)) / 6.0;
    double s = (x + y) * F2;
    double fi = std::floor(x + s);
    double fj = std::floor(y + s);
    double t = (fi + fj) * G2;
    double x0 = x - (fi - t);
    double y0 = y - (fj - t);
    // At frequency 1, the point (0.6, 0.2) falls in cell (0, 0) with x0 > y0, so the middle corner
    // is (1, 0).
    int i1 = x0 > y0 ? 1 : 0;
    int j1 = 1 - i1;
    double x1 = x0 - i1 + G2, y1 = y0 - j1 + G2;
    double x2 = x0 - 1.0 + 2.0 * G2, y2 = y0 - 1.0 + 2.0 * G2;
    // Lattice coordinates wrap to the 256-entry table; fmod keeps huge inputs from overflowing an int.
    int ii = int(std::fmod(fi, 256.0));
    int jj = int(std::fmod(fj, 256.0));
    // fmod keeps the sign of its input: cell -1 becomes 255.
    if (ii < 0) ii += 256;
    if (jj < 0) jj += 256;
    double n = corner(_perm, ii, jj, x0, y0) + corner(_perm, ii + i1, jj + j1, x1, y1) +
               corner(_perm, ii + 1, jj + 1, x2, y2);
    double v = 70.0 * n;
    return v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v;
}

}  // namespace engine
