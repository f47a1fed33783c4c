// Locale-free number formatting and parsing: '.' is the decimal point under any locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// printf-compatible subset: %d %i %u %x %X %o %s %c %f %F %e %E %g %G %p %%, length modifiers
// hh h l ll z j t, flags "-+ #0", width and precision (also '*'). Unknown conversions are copied as text.
std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vstrf(const char* fmt, va_list ap);

// The whole string must be a number (optional leading '+' or '-', no spaces); NaN and inf are refused.
std::optional<double> parse_real(std::string_view text);
// Decimal whole number in int64 range; the whole string must parse.
std::optional<int64_t> parse_int(std::string_view text);
// Shortest text that reads back to the same double ("0.1", "1e+300"); "nan"/"inf"/"-inf" for those.
std::string real_str(double v);

}  // namespace engine
