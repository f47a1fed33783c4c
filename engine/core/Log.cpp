/*
 * Formats one message into one line, masks registered secrets and hands it to a sink or a standard
 * stream. log and out differ only in the stream they choose and share emit. The secrets and the
 * sink live in one shared state, and its mutex is held for each access to them.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/core/Format.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::string> secrets;  // longest first, so a secret holding another is blanked whole
    LogSink sink;
};

LogState& state() {
    static LogState* s = new LogState;  // never destroyed: logging from static destructors stays safe
    return *s;
}

// The caller must hold the mutex, as this walks the shared list.
std::string redact_locked(const LogState& st, std::string line) {
    for (const std::string& secret : st.secrets) {
        size_t pos = 0;
        while ((pos = line.find(secret, pos)) != std::string::npos) {
            line.replace(pos, secret.size(), "***");
            // Moves past the three asterisks so the search does not look into its own replacement.
            pos += 3;
        }
    }
    return line;
}

void emit(bool to_stdout, const char* tag, const char* fmt, va_list ap) {
    // Logging does not throw to its caller: a failure here, even one thrown by the sink, drops the
    // message.
    try {
        std::string text = vstrf(fmt, ap);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // One call is one line: embedded line breaks could otherwise forge lines from untrusted text.
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        std::string line = "[";
        line += tag ? tag : "";
        line += "] ";
        line += text;
        LogState& st = state();
        // The sink is copied under the lock and called after its release. The mutex is not
        // recursive, so a sink that logs would otherwise deadlock.
        LogSink sink;
        {
            std::lock_guard<std::mutex> lock(st.mutex);
            line = redact_locked(st, std::move(line));
            sink = st.sink;
        }
        if (sink) {
            sink(to_stdout, line);
            return;
        }
        // Only the streams get a line break; a sink receives the bare line.
        line += '\n';
        FILE* f = to_stdout ? stdout : stderr;
        std::fwrite(line.data(), 1, line.size(), f);
        std::fflush(f);
    } catch (...) {
    }
}

}  // namespace

void log(const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(false, tag, fmt, ap);
    va_end(ap);
}

void out(const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(true, tag, fmt, ap);
    va_end(ap);
}

void log_redact(std::string secret) {
    // Very short secrets are ignored: a one-letter one would mask that letter throughout every
    // line.
    if (secret.size() < 4) return;
    try {
        LogState& st = state();
        std::lock_guard<std::mutex> lock(st.mutex);
        if (std::find(st.secrets.begin(), st.secrets.end(), secret) != st.secrets.end()) return;
        st.secrets.push_back(std::move(secret));
        // redact_locked relies on this order. If abcd were masked before abcdef, the line would
        // still show ef.
        std::stable_sort(st.secrets.begin(), st.secrets.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    } catch (...) {
    }
}

// Applies the same masking without emitting, using the secrets registered at the time of the call.
std::string log_redacted(std::string_view line) {
    LogState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    return redact_locked(st, std::string(line));
}

// An empty sink brings back output to the standard streams.
void set_log_sink(LogSink sink) {
    LogState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.sink = std::move(sink);
}

void log_clear_redactions() {
    LogState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.secrets.clear();
}

}  // namespace engine
