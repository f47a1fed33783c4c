/*
 * Covers reading JSON through accessors that take a default and never assume the type they find.
 * Text goes through json_parse, which yields nothing for malformed or too deeply nested input, and
 * the accessors then return the value, a clamped value or the default. Null pointers are valid
 * input to them, which is what lets lookups be chained.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Json.h"

using namespace engine;

TEST(Json, IntAccessTable) {
    // The default 99 lies outside the narrow bounds, so it can't be confused with a clamped
    // result. It also shows that the default itself is not clamped: "true" with bounds 0 to 10
    // gives 99.
    struct Case {
        const char* text;  // the value of key "v"
        int64_t lo, hi, want;
    } cases[] = {
        {"5", JINT_MIN, JINT_MAX, 5},
        {"-5", JINT_MIN, JINT_MAX, -5},
        {"2.9", JINT_MIN, JINT_MAX, 2},
        {"-2.9", JINT_MIN, JINT_MAX, -2},
        {"1e300", JINT_MIN, JINT_MAX, JINT_MAX},
        {"-1e300", JINT_MIN, JINT_MAX, JINT_MIN},
        {"18446744073709551615", JINT_MIN, JINT_MAX, JINT_MAX},
        {"9223372036854775807", JINT_MIN, JINT_MAX, JINT_MAX},
        {"-9223372036854775808", JINT_MIN, JINT_MAX, JINT_MIN},
        {"50", 0, 10, 10},
        {"-50", 0, 10, 0},
        {"7", -10, -1, -1},  // unsigned storage against a negative upper bound
        {"0", 3, 10, 3},
        {"true", 0, 10, 99},  // bools are not numbers
        {"\"5\"", 0, 10, 99},
        {"null", 0, 10, 99},
        {"[1]", 0, 10, 99},
        {"{}", 0, 10, 99},
    };
    for (const Case& c : cases) {
        auto j = json_parse(std::string("{\"v\":") + c.text + "}");
        ASSERT_TRUE(j) << c.text;
        EXPECT_EQ(jint(*j, "v", 99, c.lo, c.hi), c.want) << c.text;
    }
    EXPECT_EQ(jint(nullptr, 99), 99);
    EXPECT_EQ(jint(Json::object(), "missing", 99), 99);
    EXPECT_EQ(jint(Json::array(), "v", 99), 99);
    // Values built in code can hold what JSON text can't.
    const double inf = std::numeric_limits<double>::infinity();
    Json nan_value = std::nan(""), pinf = inf, ninf = -inf;
    // NaN has no place in an order, so it gives the default, while infinities clamp to the nearer
    // bound. jreal has no bounds here and returns its default for both.
    EXPECT_EQ(jint(&nan_value, 4), 4);
    EXPECT_EQ(jint(&pinf, 4, -3, 3), 3);
    EXPECT_EQ(jint(&ninf, 4, -3, 3), -3);
    EXPECT_EQ(jreal(&nan_value, 2.5), 2.5);
    EXPECT_EQ(jreal(&pinf, 2.5), 2.5);
}

TEST(Json, RealToIntCut) {
    const double inf = std::numeric_limits<double>::infinity();
    // The default is -7 and the bounds are -100 and 100. Fractions are cut toward zero: -99.99
    // gives -99, and 100.5 ends at 100.
    struct Case {
        double x;
        int64_t want;
    } cases[] = {{std::nan(""), -7}, {inf, 100},      {-inf, -100}, {99.99, 99}, {-99.99, -99},
                 {1e19, 100},        {-9.3e18, -100}, {0.0, 0},     {-0.5, 0},   {100.5, 100}};
    for (const Case& c : cases) EXPECT_EQ(to_int_clamped(c.x, -7, -100, 100), c.want) << c.x;
    // 2^63 is about 9.223e18. Converting a larger double to int64_t is undefined in C++, so the
    // range must be tested before the cast.
    EXPECT_EQ(to_int_clamped(9.3e18, 0), JINT_MAX);
    EXPECT_EQ(to_int_clamped(-9.3e18, 0), JINT_MIN);
    EXPECT_EQ(to_int_clamped(-9223372036854775808.0, 0), JINT_MIN);
    EXPECT_EQ(to_int_clamped(9223372036854774784.0, 0), 9223372036854774784);  // largest double below 2^63
    EXPECT_EQ(to_int_clamped(5, 0, 10, 0), 5);                                 // swapped bounds
}

TEST(Json, OtherAccessorsRefuseWrongTypes) {
    auto j = json_parse(R"({"r":1.5,"i":3,"b":true,"s":"hi","a":[1,"x",null],"o":{"k":2},"n":null})");
    ASSERT_TRUE(j);
    EXPECT_EQ(jreal(*j, "r", 0), 1.5);
    EXPECT_EQ(jreal(*j, "i", 0), 3.0);
    // Numbers and bools don't convert into each other, but an integer is accepted as a real.
    EXPECT_EQ(jreal(*j, "b", -1), -1);
    EXPECT_EQ(jreal(*j, "s", -1), -1);
    EXPECT_EQ(jbool(*j, "b", false), true);
    EXPECT_EQ(jbool(*j, "i", false), false);
    EXPECT_EQ(jbool(*j, "s", false), false);
    EXPECT_EQ(jstr(*j, "s", "d"), "hi");
    EXPECT_EQ(jstr(*j, "i", "d"), "d");
    EXPECT_EQ(jstr(*j, "n", "d"), "d");
    EXPECT_EQ(jarr(*j, "o"), nullptr);
    EXPECT_EQ(jobj(*j, "a"), nullptr);
    const Json* a = jarr(*j, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(jlen(a), 3u);
    EXPECT_EQ(jint(jat(a, 0), 0), 1);
    EXPECT_EQ(jstr(jat(a, 1)), "x");
    EXPECT_EQ(jat(a, 3), nullptr);
    // size_t(-1) is the largest index, which catches a bounds check that adds to the index and
    // wraps.
    EXPECT_EQ(jat(a, size_t(-1)), nullptr);
    EXPECT_EQ(jat(jget(*j, "o"), 0), nullptr);
    EXPECT_EQ(jlen(jget(*j, "o")), 0u);
    EXPECT_EQ(jlen(nullptr), 0u);
    EXPECT_EQ(jint(jobj(*j, "o"), "k", 0), 2);
    // The missing key gives null, the next lookup passes it on, and jint ends with the default 8.
    EXPECT_EQ(jint(jget(jget(*j, "missing"), "deeper"), "k", 8), 8);
}

TEST(Json, ParseRefusesBadText) {
    const char* bad[] = {"", "{", "{\"a\":}", "[1,]", "{} x", "nan", "{\"a\":1}{", "\"\\ud800\"", "'a'"};
    for (const char* t : bad) EXPECT_FALSE(json_parse(t)) << t;
    EXPECT_TRUE(json_parse(" [1, 2.5, \"x\", {\"k\": null}] "));
    // 64 nested arrays are the deepest accepted, so 65 fail although well formed.
    std::string deep(65, '[');
    deep += std::string(65, ']');
    EXPECT_FALSE(json_parse(deep));
    std::string ok(64, '[');
    ok += std::string(64, ']');
    EXPECT_TRUE(json_parse(ok));
    // Brackets inside strings don't count toward the depth.
    EXPECT_TRUE(json_parse("[\"" + std::string(200, '[') + "\"]"));
    EXPECT_FALSE(json_parse(std::string(100000, '[')));
}

TEST(Json, DumpNeverThrowsOnInvalidUtf8) {
    // The byte 0xff can't occur in UTF-8; the dump replaces it with U+FFFD, the bytes ef bf bd.
    Json j = {{"k", std::string("a\xff")}};
    EXPECT_EQ(json_dump(j), "{\"k\":\"a\xef\xbf\xbd\"}");
}
