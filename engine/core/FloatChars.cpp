#include "engine/core/FloatChars.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// libc++ before 14 has no floating-point to_chars/from_chars: the C library's stand-ins serve there.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define QUILL_OWN_FLOAT_CHARS 1
#endif

namespace engine {

namespace {

std::to_chars_result put(char* first, char* last, const std::string& s) {
    if (s.size() > size_t(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, s.data(), s.size());
    return {first + s.size(), std::errc()};
}

// The shortest of the fixed and scientific forms of the fewest significant digits that read back as v
// (fixed on a tie), as the standard's shortest conversion picks them.
template <class T>
std::to_chars_result shortest(char* first, char* last, T v, int max_digits) {
    if (std::isnan(v)) return put(first, last, std::signbit(v) ? "-nan" : "nan");
    if (std::isinf(v)) return put(first, last, v < 0 ? "-inf" : "inf");
    std::string sign = std::signbit(v) ? "-" : "";
    double a = std::fabs(double(v));
    if (a == 0.0) return put(first, last, sign + "0");
    char buf[64];
    for (int p = 1; p <= max_digits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, a);
        T back = T(std::strtod(buf, nullptr));
        if (sizeof(T) == sizeof(float)) back = std::strtof(buf, nullptr);
        if (back == T(a) || p == max_digits) break;
    }
    std::string sci = buf;
    size_t e = sci.find('e');
    int x = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string s = digits.substr(0, 1);
    if (digits.size() > 1) s += "." + digits.substr(1);
    char ex[16];
    std::snprintf(ex, sizeof ex, "e%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
    s += ex;
    std::string f;
    int n = int(digits.size());
    if (x >= 0) {
        f = digits;
        if (n <= x + 1) {
            // A whole number in fixed form carries the value's exact digits, as printf's %.0f gives them.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", a);
            f = whole;
        } else {
            f.insert(size_t(x + 1), ".");
        }
    } else {
        f = "0." + std::string(size_t(-x - 1), '0') + digits;
    }
    return put(first, last, sign + (f.size() <= s.size() ? f : s));
}

}  // namespace

namespace float_chars_stand_in {

std::to_chars_result to_chars(char* first, char* last, double v) {
    return shortest(first, last, v, 17);
}
std::to_chars_result to_chars(char* first, char* last, float v) {
    return shortest(first, last, v, 9);
}
std::to_chars_result to_chars(char* first, char* last, double v, std::chars_format fmt, int precision) {
    const char* spec = fmt == std::chars_format::scientific ? "%.*e"
                       : fmt == std::chars_format::fixed    ? "%.*f"
                                                            : "%.*g";
    int n = std::snprintf(nullptr, 0, spec, precision, v);
    if (n < 0) return {last, std::errc::value_too_large};
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), spec, precision, v);
    s.pop_back();
    return put(first, last, s);
}

std::from_chars_result from_chars(const char* first, const char* last, double& v, std::chars_format) {
    // strtod takes leading blanks, '+' and hexadecimal; the standard's reader takes none of them.
    const char* p = first;
    if (p < last && *p == '-') ++p;
    bool starts = p < last &&
                  ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
    bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (!starts) return {first, std::errc::invalid_argument};
    // "0x1p3" reads as the 0 before the x.
    std::string text(first, hex ? p + 1 : last);
    char* end = nullptr;
    errno = 0;
    double r = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // Beyond the range either way (to infinity or to zero): refused, the value left as it was.
    if (errno == ERANGE && (std::isinf(r) || r == 0.0)) return {stop, std::errc::result_out_of_range};
    v = r;
    return {stop, std::errc()};
}

}  // namespace float_chars_stand_in

#if defined(QUILL_OWN_FLOAT_CHARS)
namespace impl = float_chars_stand_in;
#else
namespace impl = std;
#endif

std::to_chars_result float_to_chars(char* first, char* last, double v) {
    return impl::to_chars(first, last, v);
}
std::to_chars_result float_to_chars(char* first, char* last, float v) {
    return impl::to_chars(first, last, v);
}
std::to_chars_result float_to_chars(char* first, char* last, double v, std::chars_format fmt, int precision) {
    return impl::to_chars(first, last, v, fmt, precision);
}
std::from_chars_result float_from_chars(const char* first, const char* last, double& v,
                                        std::chars_format fmt) {
    return impl::from_chars(first, last, v, fmt);
}

}  // namespace engine
