/*
 * Checks what a log call finally emits: the tag, the formatted text on a single line, and
 * registered secrets blanked. Most tests catch the lines through a sink; the last one leaves it
 * out to see the real stderr.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

// The sink keeps a pointer to this object, so the destructor must remove it. Redactions are shared
// state too and are cleared for the next test.
struct Captured {
    std::vector<std::pair<bool, std::string>> lines;
    Captured() {
        engine::set_log_sink([this](bool to_stdout, const std::string& l) {
            lines.push_back({to_stdout, l});
        });
    }
    ~Captured() {
        engine::set_log_sink(nullptr);
        engine::log_clear_redactions();
    }
};

}  // namespace

TEST(Log, TaggedLinesOnTheirStreams) {
    Captured c;
    engine::log("net", "welcome sid=%d room=%s", 12, "main");
    engine::out("result", "coins=%.2f", 1.5);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0], std::make_pair(false, std::string("[net] welcome sid=12 room=main")));
    EXPECT_EQ(c.lines[1], std::make_pair(true, std::string("[result] coins=1.50")));
}

TEST(Log, OneCallIsOneLine) {
    Captured c;
    // The inner line break becomes a space and the trailing one is dropped.
    engine::log("x", "%s\n", "a\nforged");
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].second, "[x] a forged");
}

TEST(Log, RegisteredSecretsNeverAppear) {
    Captured c;
    engine::log_redact("tok-ABCDEF");
    engine::log_redact("tok-ABCDEF-longer");  // a secret holding another is blanked whole
    engine::log_redact("abc");                // too short: ignored
    engine::log_redact("");
    engine::log("net", "GET /join?token=%s&again=%s abc", "tok-ABCDEF-longer", "tok-ABCDEF");
    // Two adjacent secrets are blanked separately, giving six stars.
    engine::out("net", "tok-ABCDEFtok-ABCDEF");
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].second, "[net] GET /join?token=***&again=*** abc");
    EXPECT_EQ(c.lines[1].second, "[net] ******");
    EXPECT_EQ(engine::log_redacted("x tok-ABCDEF"), "x ***");
}

TEST(Log, WritesToStderrWithoutASink) {
    testing::internal::CaptureStderr();
    engine::log("cfg", "value %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[cfg] value 3\n");
}
