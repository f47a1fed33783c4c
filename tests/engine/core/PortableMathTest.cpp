#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/core/PortableMath.h"

namespace {

// Distance in units in the last place between two finite doubles of the same sign.
double ulps(double a, double b) {
    if (a == b) return 0.0;
    return std::fabs(a - b) / std::fabs(std::nextafter(b, INFINITY) - b);
}

struct One {
    const char* name;
    double (*ours)(double);
    double (*theirs)(double);
    double lo, hi;
};

// The functions stay within a few units in the last place of the C library's over the ranges the world's
// generation uses (angles of a few turns up to far-off coordinates, exponents of falloffs); pow, taken as
// exp(y log x), within about |y log x| units.
TEST(PortableMath, CloseToTheCLibraryOverTheirRanges) {
    const One cases[] = {
        {"sin", pm::sin_d, [](double x) { return std::sin(x); }, -2000.0, 2000.0},
        {"cos", pm::cos_d, [](double x) { return std::cos(x); }, -2000.0, 2000.0},
        {"tan", pm::tan_d, [](double x) { return std::tan(x); }, -1.5, 1.5},
        {"asin", pm::asin_d, [](double x) { return std::asin(x); }, -1.0, 1.0},
        {"acos", pm::acos_d, [](double x) { return std::acos(x); }, -1.0, 1.0},
        {"atan", pm::atan_d, [](double x) { return std::atan(x); }, -50.0, 50.0},
        {"exp", pm::exp_d, [](double x) { return std::exp(x); }, -700.0, 700.0},
        {"log", pm::log_d, [](double x) { return std::log(x); }, 1e-300, 1e6},
        {"log10", pm::log10_d, [](double x) { return std::log10(x); }, 1e-5, 1e12},
    };
    for (const One& c : cases) {
        double worst = 0.0, at = 0.0;
        for (int i = 0; i <= 20000; ++i) {
            double x = c.lo + (c.hi - c.lo) * (i / 20000.0);
            double want = c.theirs(x), got = c.ours(x);
            // Near a zero of the function an absolute error of a few ulps of 1 is the right scale.
            double e = std::fabs(want) < 1e-3 ? std::fabs(got - want) / 2.2e-16 : ulps(got, want);
            if (e > worst) worst = e, at = x;
        }
        EXPECT_LE(worst, 8.0) << c.name << " at " << at;
    }
    for (double y : {-3.0, -0.5, 0.0, 0.25, 1.0, 2.5, 7.0})
        for (double x : {-2.0, -1.0, -0.1, 0.1, 1.0, 3.0}) {
            EXPECT_LE(std::fabs(pm::atan2_d(y, x) - std::atan2(y, x)), 1e-15) << y << "," << x;
            EXPECT_LE(ulps(pm::hypot_d(y, x), std::hypot(y, x)), 1.0) << y << "," << x;
        }
    for (double x : {0.5, 1.7, 3.0, 10.0, 123.456})
        for (double y : {-2.5, -1.0, 0.5, 1.5, 2.2, 3.0, 30.5})
            EXPECT_LE(ulps(pm::pow_d(x, y), std::pow(x, y)), 256.0);
}

TEST(PortableMath, ExactCasesAndEdges) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(pm::pow(3.0, 2), 9.0);
    EXPECT_EQ(pm::pow(0.1, 2.0), 0.1 * 0.1);
    EXPECT_EQ(pm::pow(-2.0, 3.0), -8.0);
    EXPECT_TRUE(std::isnan(pm::pow(-2.0, 0.5)));
    EXPECT_EQ(pm::pow(0.0, -1.0), inf);
    EXPECT_EQ(pm::pow(5.0, 0.0), 1.0);
    EXPECT_EQ(pm::log10(1000.0), 3.0);
    EXPECT_EQ(pm::log10(0.01), -2.0);
    EXPECT_EQ(pm::log10(1.0), 0.0);
    EXPECT_EQ(pm::exp(0.0), 1.0);
    EXPECT_EQ(pm::exp(-inf), 0.0);
    EXPECT_EQ(pm::exp(1000.0), inf);
    EXPECT_EQ(pm::log(0.0), -inf);
    EXPECT_TRUE(std::isnan(pm::log(-1.0)));
    EXPECT_EQ(pm::sin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(pm::sin(-0.0)));
    EXPECT_EQ(pm::cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(pm::sin(inf)));
    EXPECT_EQ(pm::atan2(0.0, -1.0), std::atan2(0.0, -1.0));
    EXPECT_EQ(pm::atan2(-0.0, 1.0), -0.0);
    EXPECT_EQ(pm::atan2(1.0, 0.0), std::atan2(1.0, 0.0));
    EXPECT_EQ(pm::atan(inf), std::atan(inf));
    EXPECT_TRUE(std::isnan(pm::asin(1.5)));
    EXPECT_EQ(pm::hypot(3.0, 4.0), 5.0);
    // Float arguments give float results, anything else double, as <cmath> has it.
    static_assert(std::is_same_v<decltype(pm::sin(1.0f)), float>);
    static_assert(std::is_same_v<decltype(pm::sin(1)), double>);
    static_assert(std::is_same_v<decltype(pm::atan2(1.0f, 2.0f)), float>);
    static_assert(std::is_same_v<decltype(pm::pow(1.0f, 2)), double>);
    EXPECT_NEAR(pm::sin(0.5f), std::sin(0.5f), 1e-7f);
}

}  // namespace
