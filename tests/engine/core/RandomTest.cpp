/*
 * Pins the generator's exact output for fixed seeds and checks the statistical and range promises
 * built on it. The golden tests fix the sequence itself, so a change to seeding, to the step or to
 * how a range consumes draws breaks them. The remaining tests cover saved state, bounds and the
 * normal distribution.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Random.h"

using engine::Rng;

// Values from an independent PCG32 (XSH-RR, increment 1442695040888963407) checked against the published
// pcg32 demo output.
TEST(Rng, GoldenSequence) {
    Rng r(12345);
    // Seeding mixes the seed: the state read back is not 12345, so a saved state must go through
    // set_state and not the constructor.
    EXPECT_EQ(r.get_state(), 0x2210ca8399dc2e37ull);
    const uint32_t want[] = {0x5421840f, 0xbca9019b, 0xc8519e77, 0x9105380b, 0x257c177c};
    for (uint32_t w : want) EXPECT_EQ(r.randi(), w);
}

TEST(Rng, GoldenRanges) {
    Rng a(7);
    std::vector<int64_t> dice;
    for (int i = 0; i < 8; ++i) dice.push_back(a.randi_range(1, 6));
    EXPECT_EQ(dice, (std::vector<int64_t>{2, 6, 3, 6, 1, 4, 2, 3}));

    Rng b(7);
    std::vector<int64_t> swapped;
    // Reversed bounds are accepted and mean the same interval, here -3 to 3 with both ends
    // included.
    for (int i = 0; i < 8; ++i) swapped.push_back(b.randi_range(3, -3));
    EXPECT_EQ(swapped, (std::vector<int64_t>{-1, 3, -1, 3, -2, 0, -2, 0}));

    Rng c(99);
    EXPECT_DOUBLE_EQ(c.randf(), 0.08678111410699785);
    EXPECT_DOUBLE_EQ(c.randf(), 0.9653564493637532);
    EXPECT_DOUBLE_EQ(c.randf(), 0.7878967174328864);
}

TEST(Rng, SaveAndRestoreContinuesTheSameSequence) {
    Rng r(2024);
    for (int i = 0; i < 10; ++i) r.randi();
    uint64_t saved = r.get_state();
    std::vector<uint32_t> first;
    for (int i = 0; i < 20; ++i) first.push_back(r.randi());
    Rng other(1);
    other.set_state(saved);
    for (uint32_t v : first) EXPECT_EQ(other.randi(), v);
}

TEST(Rng, RangesStayInsideTheirBounds) {
    Rng r(5);
    bool saw_lo = false, saw_hi = false;
    for (int i = 0; i < 20000; ++i) {
        int64_t v = r.randi_range(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        saw_lo |= v == -2;
        saw_hi |= v == 2;
        double f = r.randf_range(10.0, 11.0);
        ASSERT_GE(f, 10.0);
        ASSERT_LT(f, 11.0);
        double u = r.randf();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_TRUE(saw_lo && saw_hi);
    EXPECT_EQ(r.randi_range(4, 4), 4);
    EXPECT_EQ(r.randf_range(2.5, 2.5), 2.5);
    // The widest spans must neither overflow nor leave the range.
    for (int i = 0; i < 100; ++i) {
        // This span holds 2^64 values, one more than a uint64_t can count, so a plain high - low +
        // 1 wraps to zero.
        int64_t big = r.randi_range(INT64_MIN, INT64_MAX);
        (void)big;
        int64_t v = r.randi_range(INT64_MAX - 3, INT64_MAX);
        ASSERT_GE(v, INT64_MAX - 3);
        // About ten billion values do not fit in one 32-bit draw.
        int64_t w = r.randi_range(-5000000000ll, 5000000000ll);
        ASSERT_GE(w, -5000000000ll);
        ASSERT_LE(w, 5000000000ll);
    }
}

TEST(Rng, NormalHasTheRequestedMeanAndDeviation) {
    Rng r(3);
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double v = r.randfn(5.0, 2.0);
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sq += v * v;
    }
    double mean = sum / n;
    // Variance is the mean of squares minus the square of the mean: ideally 29 - 25 = 4, a
    // deviation of 2.
    double dev = std::sqrt(sq / n - mean * mean);
    EXPECT_NEAR(mean, 5.0, 0.05);
    EXPECT_NEAR(dev, 2.0, 0.05);
}
