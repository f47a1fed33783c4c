#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/FloatChars.h"
#include "engine/core/Random.h"

namespace {

namespace si = engine::float_chars_stand_in;

// to_chars writes no terminating zero, so the text is cut at r.ptr. 64 bytes are ample: the
// longest shortest-form double takes 24 characters.
template <class T>
std::string shortest_std(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class T>
std::string shortest_si(T v) {
    char buf[64];
    auto r = si::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The web build's stand-ins give the texts the standard library gives on desktop: the shortest form that
// reads back (fixed or scientific, whichever is shorter), for the values a game prints and reads.
TEST(FloatChars, StandInWritesTheStandardsShortestText) {
    const double inf = std::numeric_limits<double>::infinity();
    // Includes both zeros, the largest double, the smallest subnormal (5e-324) and the infinities.
    for (double v : {0.0,           -0.0,      1.0,    -1.5,      0.1,
                     0.3,           1.0 / 3.0, 2.5e-7, 1e-7,      123456789.0,
                     1e15,          1e16,      1e21,   1e22,      1.7976931348623157e308,
                     5e-324,        4.35,      100.0,  1234.5678, -0.000123,
                     6.02214076e23, inf,       -inf})
        EXPECT_EQ(shortest_si(v), shortest_std(v)) << v;
    // Floats need their own run: 0.1f must give "0.1", while the same value widened to double
    // needs many more digits.
    for (float v : {0.0f, 1.0f, 0.1f, 3.14159f, -2.5e-5f, 1e10f, 16777216.0f, 3.4028235e38f, 1e-45f, 0.7f})
        EXPECT_EQ(shortest_si(v), shortest_std(v)) << v;
    // The fixed seed makes a failing value come up again on the next run.
    engine::Rng rng(5);
    for (int i = 0; i < 3000; ++i) {
        const double v = (rng.randf() - 0.5) * std::pow(10.0, double(rng.randi_range(-12, 24)));
        // ASSERT stops at the first mismatch instead of reporting up to thousands of them.
        ASSERT_EQ(shortest_si(v), shortest_std(v)) << v;
        ASSERT_EQ(shortest_si(float(v)), shortest_std(float(v))) << float(v);
    }
}

TEST(FloatChars, StandInFixedAndScientificForms) {
    struct Case {
        double v;
        std::chars_format f;
        int precision;
    };
    // 0.5 and 2.5 with precision 0 are exact ties, which go to the even digit: "0" and "2". 1e21
    // needs 22 digits before the point.
    for (const Case& c : std::vector<Case>{{3.14159, std::chars_format::fixed, 2},
                                           {0.5, std::chars_format::fixed, 0},
                                           {2.5, std::chars_format::fixed, 0},
                                           {-1234.5678, std::chars_format::fixed, 3},
                                           {1e21, std::chars_format::fixed, 1},
                                           {0.000123, std::chars_format::scientific, 3},
                                           {6.5e-300, std::chars_format::scientific, 0}}) {
        char a[400], b[400];
        auto ra = si::to_chars(a, a + sizeof a, c.v, c.f, c.precision);
        auto rb = std::to_chars(b, b + sizeof b, c.v, c.f, c.precision);
        EXPECT_EQ(std::string(a, ra.ptr), std::string(b, rb.ptr)) << c.v;
    }
    // "1234.5" takes six characters, so three must give an error and not a shortened text.
    char tiny[3];
    EXPECT_EQ(si::to_chars(tiny, tiny + sizeof tiny, 1234.5).ec, std::errc::value_too_large);
}

// Reading: what the standard's reader takes and refuses, and where it stops.
TEST(FloatChars, StandInReadsAsTheStandardDoes) {
    for (std::string text :
         {"1",   "-2.5", "0.1",   "1e3",    "1E-3",     ".5",    "5.",          "12abc", "1e",
          "1e+", "inf",  "-inf",  "nan",    "infinity", " 1",    "+1",          "0x10",  "-",
          "",    "e5",   "1e400", "-1e400", "1e-400",   "00012", "3.4028235e38"}) {
        // Both start from the same value, so neither is read uninitialised if a reader leaves it
        // alone.
        double a = -7.0, b = -7.0;
        auto ra = si::from_chars(text.data(), text.data() + text.size(), a, std::chars_format::general);
        auto rb = std::from_chars(text.data(), text.data() + text.size(), b, std::chars_format::general);
        EXPECT_EQ(ra.ec, rb.ec) << '"' << text << '"';
        // Offsets show how much was consumed: "12abc" stops at 2 and "0x10" at 1, after the zero.
        EXPECT_EQ(ra.ptr - text.data(), rb.ptr - text.data()) << '"' << text << '"';
        // After an error the values are not compared, and NaN is left out because it never equals
        // itself.
        if (ra.ec == std::errc() && !std::isnan(b)) {
            EXPECT_EQ(a, b) << '"' << text << '"';
        }
    }
}

}  // namespace
