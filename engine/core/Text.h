// Text utilities: Base64, URI escapes, UUIDs, UTC time, UTF-8 lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Standard alphabet, padded with '='.
std::string base64_encode(std::string_view bytes);
// nullopt on a bad character, bad length or bad padding.
std::optional<std::string> base64_decode(std::string_view text);
// URL-safe alphabet ('-' '_'), no padding.
std::string base64url_encode(std::string_view bytes);
// Accepts unpadded (and correctly padded) text; nullopt on bad input.
std::optional<std::string> base64url_decode(std::string_view text);

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string uri_encode(std::string_view text);
// nullopt on a '%' not followed by two hex digits. '+' stays '+'.
std::optional<std::string> uri_decode(std::string_view text);

// Random (version 4, variant 10) UUID from secure bytes: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower-case.
std::string uuid_v4();

struct UtcParts {
    int64_t year = 1970;
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..59
    int weekday = 4;  // 0 = Sunday .. 6 = Saturday
};
// Calendar parts of a Unix time (proleptic Gregorian, no locale, no time zone).
UtcParts utc_parts(int64_t unix_seconds);
// Days since 1970-01-01 of a civil date.
int64_t days_from_civil(int64_t year, int month, int day);
// "2026-12-31T22:00:00.000Z" (milliseconds, floored). Non-finite input gives the epoch; years are
// clamped to 0000..9999.
std::string iso8601_utc(double unix_seconds);

// ASCII letters a-z turned upper case; every other byte (UTF-8 sequences included) is kept.
std::string ascii_upper(std::string_view text);

// True when the text is well-formed UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool utf8_valid(std::string_view text);
// Number of code points; each invalid byte counts as one.
size_t utf8_length(std::string_view text);
// At most max_code_points code points, never splitting one (invalid bytes count as one each).
std::string utf8_truncate(std::string_view text, size_t max_code_points);

}  // namespace engine
