/*
 * Converts bytes and times to text and back, and measures UTF-8. Both Base64 flavours share encode
 * and decode, differing in alphabet and padding rule, and the decoders give nullopt instead of
 * partial output. The UTF-8 functions walk the text through cp_len, whose 0 marks an invalid byte.
 * iso8601_utc formats what utc_parts computes and takes its year limits from days_from_civil, the
 * inverse calculation.
 */
#include "engine/core/Text.h"

#include <cmath>
#include <cstdio>

#include "engine/core/SecureRandom.h"

namespace engine {
namespace {

const char STD_ALPHA[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char URL_ALPHA[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view in, const char* alpha, bool pad) {
    std::string out;
    // Four characters per started group of three bytes: 4 bytes reserve 8. Unpadded output may use
    // less.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        out += alpha[v >> 18];
        out += alpha[(v >> 12) & 63];
        out += alpha[(v >> 6) & 63];
        out += alpha[v & 63];
    }
    size_t rest = in.size() - i;
    // One leftover byte makes two characters and two make three, with zero bits filling the last.
    // "M" (0x4d) gives indices 19 and 16, so "TQ", then "==" when padded.
    if (rest) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(in[i + 1])) << 8;
        out += alpha[v >> 18];
        out += alpha[(v >> 12) & 63];
        if (rest == 2) out += alpha[(v >> 6) & 63];
        if (pad) out.append(3 - rest, '=');
    }
    return out;
}

int value_of(char c, bool url) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == (url ? '-' : '+')) return 62;
    if (c == (url ? '_' : '/')) return 63;
    return -1;
}

// Strict: the padding must make a multiple of four when required, and the unused low bits of the last
// character must be zero (otherwise two texts would decode to the same bytes).
std::optional<std::string> decode(std::string_view in, bool url, bool require_pad) {
    size_t pads = 0;
    // At most two '=' are stripped; a third stays in the text and fails in value_of.
    while (pads < 2 && !in.empty() && in.back() == '=') {
        in.remove_suffix(1);
        ++pads;
    }
    size_t rem = in.size() % 4;
    // A lone last character carries 6 bits, too few for a byte.
    if (rem == 1) return std::nullopt;
    if (pads) {
        // Partial padding fails even where padding is optional: "TQ=" counts 2 + 1 = 3.
        if ((in.size() + pads) % 4 != 0) return std::nullopt;
    } else if (require_pad && rem != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(in.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v = value_of(c, url);
        if (v < 0) return std::nullopt;
        // Older bits fall off the top of the unsigned accumulator harmlessly, since only its low
        // `bits` bits are still waiting for output.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xff);
        }
    }
    // "TQ" passes with four zero bits left over, but "TR" leaves 0001 and is rejected.
    if (bits && (acc & ((1u << bits) - 1))) return std::nullopt;
    return out;
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the code point starting at s[i], or 0 when the byte there doesn't start a valid one.
size_t cp_len(std::string_view s, size_t i) {
    unsigned char c = uint8_t(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    // 0xc0 and 0xc1 could start only overlong forms, and lead bytes above 0xf4 would exceed
    // U+10FFFF.
    if (c >= 0xc2 && c <= 0xdf)
        n = 2, cp = c & 0x1f;
    else if (c >= 0xe0 && c <= 0xef)
        n = 3, cp = c & 0x0f;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = uint8_t(s[i + k]);
        if ((d & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3f);
    }
    // The lead byte alone can't rule these out: e0 80 80 has the right shape but gives 0, and ed
    // a0 80 gives the surrogate 0xd800.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10ffff)))
        return 0;
    return n;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    return encode(bytes, STD_ALPHA, true);
}
std::optional<std::string> base64_decode(std::string_view text) {
    return decode(text, false, true);
}
std::string base64url_encode(std::string_view bytes) {
    return encode(bytes, URL_ALPHA, false);
}
std::optional<std::string> base64url_decode(std::string_view text) {
    return decode(text, true, false);
}

std::string uri_encode(std::string_view text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: a negative char would index HEX out of bounds after the shift.
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::optional<std::string> uri_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so i + 2 reaches the end and
        // fails.
        if (i + 2 >= text.size()) return std::nullopt;
        int h = hex_value(text[i + 1]), l = hex_value(text[i + 2]);
        if (h < 0 || l < 0) return std::nullopt;
        // The result may hold any byte, including NUL from "%00", and is not checked as UTF-8.
        out += char(h * 16 + l);
        i += 2;
    }
    return out;
}

std::string uuid_v4() {
    std::string b = secure_bytes(16);
    if (b.size() != 16) return {};
    // The high half of byte 6 becomes the version digit 4. The top two bits of byte 8 become 10,
    // so its first digit is 8, 9, a or b.
    b[6] = char((uint8_t(b[6]) & 0x0f) | 0x40);
    b[8] = char((uint8_t(b[8]) & 0x3f) | 0x80);
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += HEX[uint8_t(b[i]) >> 4];
        out += HEX[uint8_t(b[i]) & 15];
    }
    return out;
}

int64_t days_from_civil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the previous one and a leap
    // day comes last.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first: -1 gives era -1 and
    // year 399 of that era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

UtcParts utc_parts(int64_t unix_seconds) {
    // Floor division keeps times before 1970 on the right day.
    int64_t days = unix_seconds / 86400;
    int64_t secs = unix_seconds % 86400;
    // For -1 the remainder is -1, which becomes 86399 on day -1: 23:59:59 on 1969-12-31.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    UtcParts p;
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    int64_t wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
    p.weekday = int(wd < 0 ? wd + 7 : wd);
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399 and not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March (0) to February (11), so the last two map back to 1 and 2 and
    // belong to the next civil year.
    const int64_t mp = (5 * doy + 2) / 153;
    p.day = int(doy - (153 * mp + 2) / 5 + 1);
    p.month = int(mp < 10 ? mp + 3 : mp - 9);
    p.year = yoe + era * 400 + (p.month <= 2);
    return p;
}

std::string iso8601_utc(double unix_seconds) {
    if (!std::isfinite(unix_seconds)) unix_seconds = 0;
    // Years 0000..9999.
    const double lo = double(days_from_civil(0, 1, 1)) * 86400.0;
    // The fraction keeps the last representable millisecond of year 9999 reachable; clamping also
    // keeps the integer conversion below in range.
    const double hi = double(days_from_civil(9999, 12, 31)) * 86400.0 + 86399.999;
    if (unix_seconds < lo) unix_seconds = lo;
    if (unix_seconds > hi) unix_seconds = hi;
    double ms_total = std::floor(unix_seconds * 1000.0);
    int64_t ms = int64_t(ms_total);
    int64_t secs = ms / 1000;
    int64_t frac = ms % 1000;
    // -0.5 seconds is -500 ms, which becomes second -1 with 500 ms.
    if (frac < 0) {
        frac += 1000;
        --secs;
    }
    UtcParts p = utc_parts(secs);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(p.year), p.month, p.day, p.hour,
                  p.minute, p.second, int(frac));
    return buf;
}

bool utf8_valid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t l = cp_len(text, i);
        if (!l) return false;
        i += l;
    }
    return true;
}

size_t utf8_length(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        size_t l = cp_len(text, i);
        // An invalid byte must still advance by one, or the loop would never end.
        i += l ? l : 1;
    }
    return n;
}

std::string utf8_truncate(std::string_view text, size_t max_code_points) {
    size_t i = 0, n = 0;
    while (i < text.size() && n < max_code_points) {
        size_t l = cp_len(text, i);
        i += l ? l : 1;
        ++n;
    }
    return std::string(text.substr(0, i));
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    // Plain range tests keep the result independent of the C locale, unlike toupper.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

}  // namespace engine
