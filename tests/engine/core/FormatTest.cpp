/*
 * Pins the text that strf produces and the input that parse_real and parse_int accept, using
 * tables of literal expectations. The strf table sits in a shared function because it runs twice,
 * once in the starting locale and once under a locale with a decimal comma, and must give the same
 * text both times. A last test ties writing to reading by sending doubles through real_str and
 * back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Format.h"

using engine::parse_int;
using engine::parse_real;
using engine::strf;

namespace {

// volatile forces a read at run time, so the compiler can't see that a null pointer reaches %s.
const char* volatile null_text = nullptr;

void expect_strf_table() {
    // The array is not static: strf runs again on each call, under the locale then in force.
    // Rounding follows the stored binary value: 2.5 is an exact tie and goes to the even "2",
    // while 1.005 is stored slightly low and gives "1.00". %g turns scientific below exponent -4
    // or from 6 digits of precision on, so 123456 stays plain and 1234567 does not.
    struct Case {
        std::string got, want;
    } cases[] = {
        {strf("%.2f", 3.14159), "3.14"},
        {strf("%.2f", -0.005), "-0.01"},
        {strf("%.0f", 2.5), "2"},
        {strf("%#.0f", 2.0), "2."},
        {strf("%f", 1.0), "1.000000"},
        {strf("%8.3f|", 2.5), "   2.500|"},
        {strf("%-8.1f|", 2.5), "2.5     |"},
        {strf("%08.2f", -3.5), "-0003.50"},
        {strf("%+.1f", 3.0), "+3.0"},
        {strf("% .1f", 3.0), " 3.0"},
        {strf("%e", 12345.678), "1.234568e+04"},
        {strf("%.2E", 0.000123), "1.23E-04"},
        {strf("%g", 0.0001), "0.0001"},
        {strf("%g", 0.00001), "1e-05"},
        {strf("%g", 123456.0), "123456"},
        {strf("%g", 1234567.0), "1.23457e+06"},
        {strf("%g", 2.5), "2.5"},
        {strf("%.3g", 1.0), "1"},
        {strf("%#.3g", 1.0), "1.00"},
        {strf("%g", 0.0), "0"},
        {strf("%f", INFINITY), "inf"},
        {strf("%5.1f", -INFINITY), " -inf"},
        {strf("%F", NAN), "NAN"},
        {strf("%.1f", 1e20), "100000000000000000000.0"},
        {strf("%d|%5d|%-5d|%05d", 42, 42, 42, -42), "42|   42|42   |-0042"},
        {strf("%i %u %x %X %o", -7, 7u, 255u, 255u, 8u), "-7 7 ff FF 10"},
        {strf("%ld %lld %zu", -5l, 1234567890123ll, size_t(9)), "-5 1234567890123 9"},
        {strf("%s|%5s|%-5s|%.2s", "ab", "ab", "ab", "abc"), "ab|   ab|ab   |ab"},
        {strf("%c%c", 'o', 'k'), "ok"},
        {strf("100%%"), "100%"},
        {strf("%*d|%-*d|%.*f", 4, 7, 3, 7, 2, 1.005), "   7|7  |1.00"},
        {strf("%s", null_text), "(null)"},
        {strf("coin_%d_%.2f", 3, 0.5), "coin_3_0.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace

TEST(Strf, Table) {
    expect_strf_table();
}

TEST(Strf, SameUnderACommaDecimalLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    const char* got = nullptr;
    // The same locale has different names on different systems. A failed setlocale returns null
    // and changes nothing, so the loop takes the first one installed.
    for (const char* n : names)
        if ((got = std::setlocale(LC_NUMERIC, n))) break;
    if (!got) GTEST_SKIP() << "no comma-decimal locale installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the C library does switch; strf must not
    expect_strf_table();
    EXPECT_EQ(parse_real("1.5"), 1.5);
    EXPECT_FALSE(parse_real("1,5"));
    // The locale is process-wide and would leak into later tests. The checks above are EXPECTs, so
    // a failure still reaches this line.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Parse, Reals) {
    // The whole text must be one finite number. A single leading plus is accepted; spaces,
    // leftovers, hex and overflow give nullopt.
    struct Case {
        const char* text;
        std::optional<double> want;
    } cases[] = {{"1.5", 1.5},
                 {"-0.25", -0.25},
                 {"+2", 2.0},
                 {"1e3", 1000.0},
                 {"0", 0.0},
                 {"", std::nullopt},
                 {"1.5x", std::nullopt},
                 {" 1.5", std::nullopt},
                 {"1.5 ", std::nullopt},
                 {"nan", std::nullopt},
                 {"inf", std::nullopt},
                 {"-inf", std::nullopt},
                 {"1e400", std::nullopt},
                 {"+-1", std::nullopt},
                 {"+", std::nullopt},
                 {"0x10", std::nullopt},
                 {"1,5", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parse_real(c.text), c.want) << c.text;
}

TEST(Parse, Ints) {
    // Both int64 limits parse, and one past the maximum is refused, not clamped.
    struct Case {
        const char* text;
        std::optional<int64_t> want;
    } cases[] = {{"42", 42},
                 {"-42", -42},
                 {"+7", 7},
                 {"9223372036854775807", INT64_MAX},
                 {"-9223372036854775808", INT64_MIN},
                 {"9223372036854775808", std::nullopt},
                 {"1.0", std::nullopt},
                 {"", std::nullopt},
                 {"12a", std::nullopt},
                 {" 1", std::nullopt},
                 {"--1", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parse_int(c.text), c.want) << c.text;
}

TEST(Parse, RealTextRoundTrips) {
    const double values[] = {0.1, 1.0 / 3.0, 1e300, -2.5e-300, 123456789.125, 0.0};
    // Exact equality is intended: real_str must write enough digits to recover the same double,
    // even for 1/3.
    for (double v : values) EXPECT_EQ(parse_real(engine::real_str(v)), v) << engine::real_str(v);
}
