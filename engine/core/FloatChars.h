#pragma once
// Locale-free conversions of floating-point numbers to and from text. The standard library's
// to_chars/from_chars where it has them for floating point; a C library stand-in where it does not (the
// web build's libc++), giving the same texts for the values the game prints and reads.
#include <charconv>
#include <system_error>

namespace engine {

// The shortest text that reads back as the same value (the form std::to_chars(first, last, v) gives).
std::to_chars_result float_to_chars(char* first, char* last, double v);
std::to_chars_result float_to_chars(char* first, char* last, float v);
// Fixed or scientific with the given number of digits after the point.
std::to_chars_result float_to_chars(char* first, char* last, double v, std::chars_format fmt, int precision);
// Reads a decimal number (no leading space or '+', no hexadecimal), as std::from_chars does.
std::from_chars_result float_from_chars(const char* first, const char* last, double& v,
                                        std::chars_format fmt = std::chars_format::general);

// The stand-ins themselves, built on every platform so the desktop tests hold them to the standard's.
namespace float_chars_stand_in {
std::to_chars_result to_chars(char* first, char* last, double v);
std::to_chars_result to_chars(char* first, char* last, float v);
std::to_chars_result to_chars(char* first, char* last, double v, std::chars_format fmt, int precision);
std::from_chars_result from_chars(const char* first, const char* last, double& v, std::chars_format fmt);
}  // namespace float_chars_stand_in

}  // namespace engine
