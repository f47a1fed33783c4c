/*
 * Builds printf-style text and reads numbers back without consulting the locale. vstrf walks the
 * format string, gathers flags, width and precision into a Spec, then takes one argument per
 * conversion from the va_list. Integers, characters, strings and pointers go to format_c, which
 * rebuilds a one-argument format for the C library; reals go to format_real, which gets digits
 * through float_to_chars and pads them itself. The Spec carries the state between these steps, and
 * each formatter appends to the same output string. The parsing functions accept a text only when
 * the whole of it is consumed.
 */
#include "engine/core/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/core/FloatChars.h"

namespace engine {
namespace {

// One parsed conversion. A precision of -1 means none was given, which differs from 0: %f then
// uses 6 decimals, while %.0f uses none.
struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
    char conv = 0;
};

// The sign comes apart from the body so that zeros can go between them. zero_ok is false for
// infinity and NaN, which are padded with spaces even under the 0 flag.
void pad_into(std::string& out, const Spec& s, std::string_view sign, std::string_view body, bool zero_ok) {
    size_t len = sign.size() + body.size();
    // The comparison comes before the subtraction because size_t would wrap when the text is
    // already wider than the field.
    size_t fill = s.width > 0 && size_t(s.width) > len ? size_t(s.width) - len : 0;
    if (s.left) {
        out += sign;
        out += body;
        out.append(fill, ' ');
    } else if (s.zero && zero_ok) {
        // With %06.1f, -2.5 has four characters and a fill of two, giving -002.5. The left flag is
        // tested earlier, so it wins over the zero flag.
        out += sign;
        out.append(fill, '0');
        out += body;
    } else {
        out.append(fill, ' ');
        out += sign;
        out += body;
    }
}

// Digits of |v| in fixed or scientific form through to_chars, which never consults the locale.
std::string chars(double v, std::chars_format f, int precision) {
    // The size bounds the result: a conversion that needs more than 400 characters comes back as a
    // question mark instead of cut-off digits.
    char buf[400];
    auto r = float_to_chars(buf, buf + sizeof buf, v, f, precision);
    if (r.ec != std::errc()) return "?";
    return std::string(buf, r.ptr);
}

void strip_trailing_zeros(std::string& s) {
    // Without a point the zeros are significant, so 100 must stay 100.
    size_t dot = s.find('.');
    if (dot == std::string::npos) return;
    // The exponent is set aside while the mantissa is trimmed: 1.50e+10 becomes 1.5e+10 and keeps
    // the zero of its exponent.
    size_t e = s.find_first_of("eE", dot);
    std::string exp = e == std::string::npos ? "" : s.substr(e);
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
    s = mant + exp;
}

// Formats the magnitude and keeps the sign separate until pad_into joins them.
void format_real(std::string& out, const Spec& s, double v) {
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // prints with its minus.
    bool neg = std::signbit(v);
    double a = std::fabs(v);
    std::string sign = neg ? "-" : s.plus ? "+" : s.space ? " " : "";
    // Setting bit 0x20 turns an ASCII capital into its small letter, so F, E and G share the
    // branches below and differ only in the final upper-casing.
    char lower = char(s.conv | 0x20);
    bool upper = s.conv == 'F' || s.conv == 'E' || s.conv == 'G';
    std::string body;
    if (std::isnan(v) || std::isinf(v)) {
        body = std::isnan(v) ? "nan" : "inf";
    } else {
        int p = s.precision < 0 ? 6 : s.precision;
        if (p > 300) p = 300;
        if (lower == 'f') {
            body = chars(a, std::chars_format::fixed, p);
            if (s.alt && p == 0) body += '.';
        } else if (lower == 'e') {
            body = chars(a, std::chars_format::scientific, p);
            // The body is a magnitude with a single leading digit here, so index 1 is right after
            // it: 5e+00 becomes 5.e+00.
            if (s.alt && p == 0) body.insert(1, ".");
        } else {
            // For %g the precision counts significant digits, and 0 counts as 1. Scientific form
            // has one digit before the point, hence P - 1 decimals.
            int P = p == 0 ? 1 : p;
            std::string sci = chars(a, std::chars_format::scientific, P - 1);
            int x = 0;
            // The exponent is read from the rounded text, not computed from the value, because
            // rounding can raise it: 999999.5 at six digits becomes 1.00000e+06, so x is 6 and the
            // scientific form is kept.
            size_t e = sci.find('e');
            // std::from_chars accepts a minus but no plus, so a plus sign has to be stepped over.
            if (e != std::string::npos)
                std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), x);
            if (P > x && x >= -4) {
                // Keeps P significant digits in fixed form. For 1234.5 with P = 6, x is 3, so two
                // decimals give 1234.50, and stripping leaves 1234.5.
                body = chars(a, std::chars_format::fixed, P - 1 - x);
            } else {
                body = sci;
            }
            if (!s.alt) {
                strip_trailing_zeros(body);
            } else if (body.find('.') == std::string::npos) {
                // The # flag keeps trailing zeros and demands a point, which must go before the
                // exponent if there is one.
                size_t ep = body.find('e');
                body.insert(ep == std::string::npos ? body.size() : ep, ".");
            }
        }
    }
    // This covers the exponent letter as well as INF and NAN.
    if (upper)
        for (char& c : body) c = char(std::toupper(static_cast<unsigned char>(c)));
    pad_into(out, s, sign, body, std::isfinite(v));
}

// Integer, character, string and pointer conversions never depend on LC_NUMERIC (no ' flag), so the C
// library formats them; only one argument is handed over at a time.
template <class T>
void format_c(std::string& out, const Spec& s, const char* length, T value) {
    // Rebuilds the conversion from the Spec. The length text and the type of value must agree,
    // since snprintf reads its argument by what this format says.
    char spec[64];
    char* p = spec;
    *p++ = '%';
    if (s.left) *p++ = '-';
    if (s.plus) *p++ = '+';
    if (s.space) *p++ = ' ';
    if (s.alt) *p++ = '#';
    if (s.zero) *p++ = '0';
    p += std::snprintf(p, 20, "%d", s.width);
    if (s.precision >= 0) p += std::snprintf(p, 20, ".%d", s.precision);
    for (const char* l = length; *l; ++l) *p++ = *l;
    *p++ = s.conv;
    *p = 0;
    char small[128];
    int n = std::snprintf(small, sizeof small, spec, value);
    if (n < 0) return;
    // n leaves out the terminator, so exactly 128 characters do not fit in the small buffer and
    // take the second, exactly sized pass.
    if (size_t(n) < sizeof small) {
        out.append(small, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec, value);
    out.append(big.data(), size_t(n));
}

}  // namespace

// Consumes arguments from ap in format order, so the caller must not read on from ap afterwards.
// An exception ends the formatting, and the text built so far is returned.
std::string vstrf(const char* fmt, va_list ap) {
    std::string out;
    if (!fmt) return out;
    try {
        const char* f = fmt;
        while (*f) {
            if (*f != '%') {
                const char* next = std::strchr(f, '%');
                size_t n = next ? size_t(next - f) : std::strlen(f);
                out.append(f, n);
                f += n;
                continue;
            }
            // Keeps the position of the percent sign so that an unknown or unfinished conversion
            // can be copied out as it was written.
            const char* start = f++;
            if (*f == '%') {
                out += '%';
                ++f;
                continue;
            }
            Spec s;
            // Flags may come in any order and repeat. A leading 0 is taken here, so %05d sets the
            // zero flag and leaves 5 for the width.
            for (;; ++f) {
                if (*f == '-')
                    s.left = true;
                else if (*f == '+')
                    s.plus = true;
                else if (*f == ' ')
                    s.space = true;
                else if (*f == '#')
                    s.alt = true;
                else if (*f == '0')
                    s.zero = true;
                else
                    break;
            }
            if (*f == '*') {
                int w = va_arg(ap, int);
                if (w < 0) {
                    s.left = true;
                    // A negative width argument means left-justify in its magnitude. INT32_MIN has
                    // no positive int counterpart, so negating it would overflow; it becomes 0.
                    w = w == INT32_MIN ? 0 : -w;
                }
                s.width = w;
                ++f;
            } else {
                // Digits past the limit are still consumed but no longer added. The largest value
                // reached is 999999, so the int cannot overflow.
                for (; *f >= '0' && *f <= '9'; ++f)
                    if (s.width < 100000) s.width = s.width * 10 + (*f - '0');
            }
            if (*f == '.') {
                ++f;
                // A point with no digits after it means precision 0, not the default.
                s.precision = 0;
                if (*f == '*') {
                    int p = va_arg(ap, int);
                    // A negative precision argument counts as no precision at all.
                    s.precision = p < 0 ? -1 : p;
                    ++f;
                } else {
                    for (; *f >= '0' && *f <= '9'; ++f)
                        if (s.precision < 100000) s.precision = s.precision * 10 + (*f - '0');
                }
            }
            // Limits both the literal and the argument width, and with it the padding one
            // conversion can ask for.
            if (s.width > 100000) s.width = 100000;
            char length[3] = {0, 0, 0};
            if (*f == 'h' || *f == 'l') {
                length[0] = *f++;
                // The second letter is taken only when it repeats the first, so hh and ll are
                // recognised while hl is not.
                if (*f == length[0]) length[1] = *f++;
            } else if (*f == 'z' || *f == 'j' || *f == 't' || *f == 'L') {
                length[0] = *f++;
            }
            s.conv = *f;
            // The format ended inside a conversion: its text is copied and no value argument is
            // read for it.
            if (!s.conv) {
                out.append(start);
                break;
            }
            ++f;
            std::string_view len(length);
            switch (s.conv) {
                case 'd':
                case 'i':
                    // The type named in va_arg must match what the caller passed. Types shorter
                    // than int arrive promoted, so h and hh read a whole int and then narrow it:
                    // 300 under %hhd prints 44.
                    if (len == "ll")
                        format_c(out, s, "ll", va_arg(ap, long long));
                    else if (len == "l")
                        format_c(out, s, "l", va_arg(ap, long));
                    else if (len == "z")
                        format_c(out, s, "z", va_arg(ap, std::make_signed_t<size_t>));
                    else if (len == "j")
                        format_c(out, s, "j", va_arg(ap, intmax_t));
                    else if (len == "t")
                        format_c(out, s, "t", va_arg(ap, ptrdiff_t));
                    else if (len == "hh")
                        format_c(out, s, "", int(static_cast<signed char>(va_arg(ap, int))));
                    else if (len == "h")
                        format_c(out, s, "", int(static_cast<short>(va_arg(ap, int))));
                    else
                        format_c(out, s, "", va_arg(ap, int));
                    break;
                case 'u':
                case 'x':
                case 'X':
                case 'o':
                    if (len == "ll")
                        format_c(out, s, "ll", va_arg(ap, unsigned long long));
                    else if (len == "l")
                        format_c(out, s, "l", va_arg(ap, unsigned long));
                    else if (len == "z")
                        format_c(out, s, "z", va_arg(ap, size_t));
                    else if (len == "j")
                        format_c(out, s, "j", va_arg(ap, uintmax_t));
                    else if (len == "t")
                        format_c(out, s, "t", va_arg(ap, ptrdiff_t));
                    else if (len == "hh")
                        format_c(out, s, "", unsigned(static_cast<unsigned char>(va_arg(ap, unsigned))));
                    else if (len == "h")
                        format_c(out, s, "", unsigned(static_cast<unsigned short>(va_arg(ap, unsigned))));
                    else
                        format_c(out, s, "", va_arg(ap, unsigned));
                    break;
                case 'c':
                    format_c(out, s, "", va_arg(ap, int));
                    break;
                case 's': {
                    const char* str = va_arg(ap, const char*);
                    format_c(out, s, "", str ? str : "(null)");
                    break;
                }
                case 'p':
                    format_c(out, s, "", va_arg(ap, void*));
                    break;
                case 'f':
                case 'F':
                case 'e':
                case 'E':
                case 'g':
                case 'G':
                    // A long double must be fetched under its own type to keep ap in step; it is
                    // then narrowed to double, losing any extra precision.
                    if (len == "L")
                        format_real(out, s, double(va_arg(ap, long double)));
                    else
                        format_real(out, s, va_arg(ap, double));
                    break;
                default:
                    // %n and anything unknown: copied as text, no argument consumed.
                    out.append(start, size_t(f - start));
                    break;
            }
        }
    } catch (...) {
    }
    return out;
}

// vstrf catches exceptions from the formatting, so control comes back here to close the argument
// list.
std::string strf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vstrf(fmt, ap);
    va_end(ap);
    return s;
}

std::optional<double> parse_real(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // The reader takes no plus, so it is removed first. Without this test, +-5 would then be
        // read as -5.
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto r = float_from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The end pointer must reach the end of the text, so 1.5x is refused although its start is a
    // number.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    // The reader accepts words such as inf and nan, so they are turned away here.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int64_t> parse_int(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // Same rule as in parse_real: one sign at most.
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // Overflow sets ec, so 9223372036854775808 yields nullopt instead of a clamped value.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string real_str(double v) {
    // Taken before the conversion so that a NaN with its sign bit set does not print as -nan.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The shortest form of a double needs at most 24 characters, so the conversion always fits.
    char buf[64];
    auto r = float_to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace engine
