/*
 * Samples seeded 2D simplex noise and checks its range, its dependence on seed and frequency, and
 * fixed reference values. Each test builds its own generators, so they share no state. The
 * reference values pin the exact field: a change that keeps the noise smooth and bounded but moves
 * it still fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Noise.h"

using engine::SimplexNoise;

TEST(SimplexNoise, StaysInRangeAndVaries) {
    SimplexNoise n(33, 0.045);
    // The bounds start inverted, so the first sample replaces both.
    double lo = 1, hi = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            double v = n.get(x * 1.7, y * 1.3);
            ASSERT_GE(v, -1.0);
            ASSERT_LE(v, 1.0);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    EXPECT_LT(lo, -0.5);
    EXPECT_GT(hi, 0.5);
}

TEST(SimplexNoise, SeedAndFrequencyDecideTheField) {
    SimplexNoise a(33, 0.045), b(33, 0.045), c(34, 0.045), unit(33, 1.0);
    int differ = 0;
    for (int i = 0; i < 50; ++i) {
        double x = i * 3.1, y = i * -2.3;
        EXPECT_EQ(a.get(x, y), b.get(x, y));
        EXPECT_NEAR(a.get(x, y), unit.get(x * 0.045, y * 0.045), 1e-12);
        differ += a.get(x, y) != c.get(x, y);
    }
    // At i = 0 both seeds sample the origin, which is zero for either, so differ can reach 49 at
    // most.
    EXPECT_GT(differ, 40);
    // Lattice points are zero in simplex noise.
    EXPECT_EQ(unit.get(0, 0), 0.0);
    // Huge and non-finite inputs stay defined.
    EXPECT_TRUE(std::isfinite(unit.get(1e300, -1e300)));
    EXPECT_EQ(unit.get(NAN, 1), 0.0);
}

TEST(SimplexNoise, GoldenValues) {
    SimplexNoise n(33, 0.045);
    struct Case {
        double x, y, want;
    } cases[] = {
        {0, 0, 0},
        {1, 2, 0.18140600521747344},
        {10.5, -3.25, 0.028834239594544765},
        {-17, 40, 0.20688632339678709},
        {123.4, 567.8, 0.31226606679686547},
        {5, 5, 0.29919258323823444},
        {22.2, -0.7, -0.40069115801931343},
    };
    for (const Case& c : cases) EXPECT_NEAR(n.get(c.x, c.y), c.want, 1e-12) << c.x << "," << c.y;
}
