// Tagged log lines: "[tag] text". Registered secrets never reach the output.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// printf-style, '.' decimals under any locale; one line "[tag] text" on stderr. Never throws.
// Inside namespace engine this name hides ::log(double): use std::log for the maths function.
void log(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same on stdout, flushed (result lines read by automated runs).
void out(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Every later line has each occurrence of `secret` replaced by "***". Secrets shorter than 4
// bytes are ignored (they would blank out ordinary words).
void log_redact(std::string secret);
// The line with every registered secret replaced (what log would print).
std::string log_redacted(std::string_view line);

// Tests: receive each finished line (without the newline) instead of stderr/stdout. Empty = default.
using LogSink = std::function<void(bool to_stdout, const std::string& line)>;
void set_log_sink(LogSink sink);
// Tests: forget every registered secret.
void log_clear_redactions();

}  // namespace engine
