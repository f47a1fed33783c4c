/*
 * Checks the text helpers: base64 in both alphabets, percent-encoding, version 4 UUIDs, UTC dates
 * and UTF-8 counting. Most tests walk a table of inputs with expected results, and the encoders
 * are also run backwards to prove the round trip. Decoders report bad input through an empty
 * result that tests false, which differs from a successfully decoded empty string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/Text.h"

using namespace engine;

TEST(Base64, EncodeDecodeTable) {
    struct Case {
        std::string bytes, std64, url64;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {std::string("\xfb\xff\xfe", 3), "+//+", "-__-"},
        {std::string("\0\0", 2), "AAA=", "AAA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.std64);
        EXPECT_EQ(base64url_encode(c.bytes), c.url64);
        EXPECT_EQ(base64_decode(c.std64), c.bytes) << c.std64;
        EXPECT_EQ(base64url_decode(c.url64), c.bytes) << c.url64;
    }
    EXPECT_EQ(base64url_decode("Zg=="), "f");  // padded url text is accepted too
}

TEST(Base64, RefusesBadInput) {
    // Decoding is strict, so each byte string has one accepted standard spelling. "Zh==" fails
    // although its shape is right: h is 33, binary 100001, and the four low bits that belong to no
    // byte must be zero. "Zm9=" fails likewise on the two spare bits of 9. White space and text
    // after padding are refused too.
    const char* bad_std[] = {"Zg",   "Z",    "Zg=",  "Zm9v=", "Z===",     "Zm 9v",   "Zm9v\n",
                             "-__-", "Zh==", "Zm9=", "=Zm9",  "Zg==Zg==", "Zm9v===="};
    for (const char* t : bad_std) EXPECT_FALSE(base64_decode(t)) << t;
    // The URL form may omit padding or carry it in full, but "Zg=" with half of it is refused.
    const char* bad_url[] = {"Z", "+//+", "Zh", "Zg=", "a$bc"};
    for (const char* t : bad_url) EXPECT_FALSE(base64url_decode(t)) << t;
    std::string all;
    // 256 bytes leave one over after groups of three, so this round trip also covers a padded
    // tail.
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(base64_decode(base64_encode(all)), all);
    EXPECT_EQ(base64url_decode(base64url_encode(all)), all);
}

TEST(Uri, EncodeDecodeTable) {
    struct Case {
        std::string text, encoded;
    } cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},     {"a b+c", "a%20b%2Bc"},
        {"k=v&x=/?#", "k%3Dv%26x%3D%2F%3F%23"}, {"\xc3\xa9", "%C3%A9"},
        {std::string("\0", 1), "%00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uri_encode(c.text), c.encoded);
        EXPECT_EQ(uri_decode(c.encoded), c.text);
    }
    // A plus sign stays a plus and does not become a space, unlike in form encoding. Lower-case
    // hex digits are read although the encoder writes upper case.
    EXPECT_EQ(uri_decode("%c3%a9+x"), "\xc3\xa9+x");
    for (const char* bad : {"%", "%2", "%zz", "a%2", "%g0"}) EXPECT_FALSE(uri_decode(bad)) << bad;
}

TEST(Uuid, VersionVariantAndShape) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string u = uuid_v4();
        ASSERT_EQ(u.size(), 36u);
        for (size_t k = 0; k < u.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                ASSERT_EQ(u[k], '-');
            } else {
                ASSERT_TRUE((u[k] >= '0' && u[k] <= '9') || (u[k] >= 'a' && u[k] <= 'f')) << u;
            }
        }
        // Character 14 holds the version. Character 19 starts the variant, whose top two bits are
        // 10, leaving only 8, 9, a or b.
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos) << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 64u);
}

// Weekdays count from Sunday as 0, so the epoch, a Thursday, gives 4. Negative times must round
// down to the day before: -1 is 23:59:59 on 31 December 1969, whereas truncating division would
// leave it on 1 January with a negative second. The table also covers a leap day in 2000 and the
// end of February in 2100, which has none.
TEST(Utc, PartsTable) {
    struct Case {
        int64_t unix;
        UtcParts want;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 4}},
        {951782400, {2000, 2, 29, 0, 0, 0, 2}},
        {1798754400, {2026, 12, 31, 22, 0, 0, 4}},
        {-1, {1969, 12, 31, 23, 59, 59, 3}},
        {-86400 * 365, {1969, 1, 1, 0, 0, 0, 3}},
        {4107542399, {2100, 2, 28, 23, 59, 59, 0}},
        {253402300799, {9999, 12, 31, 23, 59, 59, 5}},
    };
    for (const Case& c : cases) {
        UtcParts p = utc_parts(c.unix);
        EXPECT_EQ(p.year, c.want.year) << c.unix;
        EXPECT_EQ(p.month, c.want.month) << c.unix;
        EXPECT_EQ(p.day, c.want.day) << c.unix;
        EXPECT_EQ(p.hour, c.want.hour) << c.unix;
        EXPECT_EQ(p.minute, c.want.minute) << c.unix;
        EXPECT_EQ(p.second, c.want.second) << c.unix;
        EXPECT_EQ(p.weekday, c.want.weekday) << c.unix;
        // Rebuilding the timestamp from its parts checks days_from_civil as the inverse: 29
        // February 2000 is day 11016, and 11016 * 86400 = 951782400.
        EXPECT_EQ(days_from_civil(p.year, p.month, p.day) * 86400 + p.hour * 3600 + p.minute * 60 + p.second,
                  c.unix);
    }
    // Extremes stay defined.
    utc_parts(INT64_MIN);
    utc_parts(INT64_MAX);
}

// Milliseconds are cut, not rounded, so 1.2349 gives .234, and -0.5 lands half a second before the
// epoch. Non-finite times fall back to the epoch, while finite ones outside years 0 to 9999 are
// clamped so that the year keeps four digits.
TEST(Utc, IsoTextTable) {
    struct Case {
        double unix;
        const char* want;
    } cases[] = {
        {1798754400.0, "2026-12-31T22:00:00.000Z"}, {0.0, "1970-01-01T00:00:00.000Z"},
        {1.2349, "1970-01-01T00:00:01.234Z"},       {-0.5, "1969-12-31T23:59:59.500Z"},
        {NAN, "1970-01-01T00:00:00.000Z"},          {INFINITY, "1970-01-01T00:00:00.000Z"},
        {1e300, "9999-12-31T23:59:59.999Z"},        {-1e300, "0000-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(iso8601_utc(c.unix), c.want) << c.unix;
}

// Lengths and cuts count code points, not bytes: cutting "h\xc3\xa9llo" to 2 keeps three bytes. A
// cut beyond the end returns the whole text.
TEST(Utf8, LengthAndTruncateTable) {
    struct Case {
        std::string text;
        size_t length;
        size_t cut;
        std::string truncated;
    } cases[] = {
        {"hello", 5, 3, "hel"},
        {"h\xc3\xa9llo", 5, 2, "h\xc3\xa9"},
        {"\xe2\x82\xac\xe2\x82\xac", 2, 1, "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80!", 2, 1, "\xf0\x9f\x98\x80"},
        {"a\xffz", 3, 2, "a\xff"},       // an invalid byte counts as one
        {"\xe2\x82", 2, 1, "\xe2"},      // cut-off sequence: each byte alone
        {"\xc0\xaf", 2, 5, "\xc0\xaf"},  // overlong
        {"\xed\xa0\x80", 3, 1, "\xed"},  // surrogate
        {"", 0, 3, ""},
        {"abc", 3, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_length(c.text), c.length) << c.text;
        EXPECT_EQ(utf8_truncate(c.text, c.cut), c.truncated) << c.text;
    }
    EXPECT_TRUE(utf8_valid("h\xc3\xa9\xf0\x9f\x98\x80"));
    EXPECT_FALSE(utf8_valid("a\xff"));
    EXPECT_FALSE(utf8_valid("\xed\xa0\x80"));
    // These bytes would encode U+110000, one past the last Unicode code point.
    EXPECT_FALSE(utf8_valid("\xf4\x90\x80\x80"));
}
