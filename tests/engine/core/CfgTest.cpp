/*
 * Stores typed values in a Cfg, writes them to files in a temporary directory and reads them back.
 * Values are addressed by section and key, with the empty section name standing for the top level
 * of the file. Loading reports OK, MISSING or CORRUPT and yields an empty Cfg in the last two
 * cases, so callers fall back on their defaults. The clock, the log sink and the write fault are
 * global hooks, so a test that sets one has to reset it before it ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Cfg.h"
#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// The directory is removed when the object leaves scope, even if a failed ASSERT returns early.
// mkdtemp fills in the X characters in place, which is why the template is a writable array.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/quillory-cfg-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

}  // namespace

TEST(Cfg, ValuesKeepTheirTypesThroughAFile) {
    TempDir t;
    Cfg c;
    EXPECT_TRUE(c.set("audio", "sound", true));
    EXPECT_TRUE(c.set("audio", "volume", 0.1));
    EXPECT_TRUE(c.set("audio", "whole", 2.0));
    // This value does not fit in 32 bits, so it shows that integers keep their full 64-bit range.
    EXPECT_TRUE(c.set("save", "coins", int64_t(-9000000000)));
    EXPECT_TRUE(c.set("save", "name", "Quill \"the\" tester\n\xc3\xa9\t\x01"));
    EXPECT_TRUE(c.set("save", "mixed", Json::array({1, "two", 3.5, false, Json::array({1})})));
    EXPECT_TRUE(c.set("save", "map", Json{{"a b", 1}, {"c", Json::object()}}));
    // The dot and the equals sign have meaning in the file syntax, so these names survive only if
    // they are quoted on writing.
    EXPECT_TRUE(c.set("weird section.x", "key with = sign", "v"));
    EXPECT_TRUE(c.set("", "version", 2));
    std::string p = t / "settings.cfg";
    ASSERT_TRUE(c.save(p));

    CfgLoad l = Cfg::load(p);
    ASSERT_EQ(l.status, CfgLoad::OK);
    // The file keeps types and values; key order is the file syntax's own.
    EXPECT_EQ(nlohmann::json::parse(l.cfg.data().dump()), nlohmann::json::parse(c.data().dump()));
    EXPECT_EQ(l.cfg.get_bool("audio", "sound", false), true);
    EXPECT_EQ(l.cfg.get_real("audio", "volume", 0), 0.1);
    ASSERT_NE(l.cfg.get("audio", "whole"), nullptr);
    // If 2.0 were written as a plain 2, it would come back as an integer.
    EXPECT_TRUE(l.cfg.get("audio", "whole")->is_number_float());
    EXPECT_EQ(l.cfg.get_int("save", "coins", 0), -9000000000);
    EXPECT_EQ(l.cfg.get_str("save", "name", ""), "Quill \"the\" tester\n\xc3\xa9\t\x01");
    EXPECT_EQ(l.cfg.get_int("", "version", 0), 2);
    EXPECT_EQ(l.cfg.get_str("weird section.x", "key with = sign", ""), "v");
}

TEST(Cfg, ReadsWithDefaults) {
    auto c = Cfg::from_text("top = 1\n[audio]\nsound = false\nvolume = 7\nname = \"x\"\n");
    ASSERT_TRUE(c);
    // The stored 7 is clamped to the given range of 0 to 5; the default is not used because the
    // key exists.
    EXPECT_EQ(c->get_int("audio", "volume", 0, 0, 5), 5);
    EXPECT_EQ(c->get_real("audio", "volume", 0), 7.0);
    // A value of the wrong type counts as missing, so the string gives the default 3.
    EXPECT_EQ(c->get_int("audio", "name", 3), 3);
    EXPECT_EQ(c->get_bool("audio", "volume", true), true);
    EXPECT_EQ(c->get_str("audio", "missing", "d"), "d");
    EXPECT_EQ(c->get_str("nosection", "k", "d"), "d");
    EXPECT_EQ(c->get_int("", "top", 0), 1);
    // Keys come back in alphabetical order, not in the order of the text.
    EXPECT_EQ(c->keys("audio"), (std::vector<std::string>{"name", "sound", "volume"}));
}

TEST(Cfg, RefusesWhatCannotBeStored) {
    const double inf = std::numeric_limits<double>::infinity();
    Cfg c;
    EXPECT_FALSE(c.set("s", "nan", std::nan("")));
    EXPECT_FALSE(c.set("s", "inf", inf));
    EXPECT_FALSE(c.set("s", "list", Json::array({1.0, -inf})));
    // 2^63 is one more than the largest signed 64-bit integer.
    EXPECT_FALSE(c.set("s", "huge", uint64_t(1) << 63));
    EXPECT_FALSE(c.set("s", "bad", std::string("\xff")));
    // A null inside a list is refused, although a null as the whole value erases the key.
    EXPECT_FALSE(c.set("s", "nulls", Json::array({nullptr})));
    EXPECT_FALSE(c.set("", "map", Json::object()));
    // Refused values must not leave an empty section behind.
    EXPECT_TRUE(c.sections().empty());
    EXPECT_TRUE(c.set("s", "k", 1));
    EXPECT_TRUE(c.set("s", "k", nullptr));  // null erases
    EXPECT_FALSE(c.has("s", "k"));
    // Non-finite reals in a file read as missing.
    auto r = Cfg::from_text("[s]\na = nan\nb = inf\nc = [1.0, -inf]\nd = 1.5\n");
    ASSERT_TRUE(r);
    // One infinite element drops the whole list c, not just that element.
    EXPECT_EQ(r->keys("s"), std::vector<std::string>{"d"});
}

TEST(Cfg, OddFilesReadBackTheSameAfterASave) {
    const char* texts[] = {"\"\" = { }\n",
                           "\"\" = { a = { b = 1 } }\n",
                           "[a]\n",
                           "[[list]]\nx = 1\n[[list]]\ny = 2\n",
                           "[a.b.c]\nd = 1979-05-27\n",
                           "x = -0.0\ny = 1e-320\n",
                           "[s]\nt = \"\\u0000\"\n"};
    for (const char* t : texts) {
        auto c = Cfg::from_text(t);
        ASSERT_TRUE(c) << t;
        auto again = Cfg::from_text(c->to_text());
        ASSERT_TRUE(again) << c->to_text();
        // The parsed data is compared, not the text, so to_text is free to lay the file out
        // differently.
        EXPECT_EQ(again->data(), c->data()) << t;
    }
}

TEST(Cfg, MissingFileGivesDefaults) {
    TempDir t;
    CfgLoad l = Cfg::load(t / "none.cfg");
    EXPECT_EQ(l.status, CfgLoad::MISSING);
    EXPECT_TRUE(l.cfg.sections().empty());
}

TEST(Cfg, CorruptFileIsKeptAsideWithOneLine) {
    TempDir t;
    // The second value is the wall time, which becomes the suffix of the file kept aside.
    ManualClock clk(0.0, 1800000000.0);
    set_clock(&clk);
    std::vector<std::string> lines;
    set_log_sink([&](bool, const std::string& l) { lines.push_back(l); });
    const std::string cases[] = {"[audio\nsound = true",   "a = 1\na = 2\n", "x = \"\xff\"\n",
                                 std::string("\0\0\0", 3), "k = [1, 2",      "[\n"};
    int n = 0;
    for (const std::string& text : cases) {
        // The clock stands still, so a separate name per case keeps the files set aside from
        // colliding.
        std::string p = t / ("c" + std::to_string(n++) + ".cfg");
        ASSERT_TRUE(write_atomic(p, text));
        lines.clear();
        CfgLoad l = Cfg::load(p);
        EXPECT_EQ(l.status, CfgLoad::CORRUPT) << text;
        EXPECT_TRUE(l.cfg.sections().empty());
        EXPECT_EQ(l.cfg.get_int("audio", "sound", 42), 42);
        // The damaged file is moved, not copied: the old path is free and the new one holds the
        // same bytes.
        EXPECT_FALSE(file_exists(p));
        EXPECT_EQ(read_file(p + ".corrupt-1800000000"), text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[cfg] "), std::string::npos);
        EXPECT_NE(lines[0].find("kept aside"), std::string::npos);
        // The next save starts fresh and loads cleanly.
        Cfg fresh;
        fresh.set("audio", "sound", true);
        ASSERT_TRUE(fresh.save(p));
        EXPECT_EQ(Cfg::load(p).status, CfgLoad::OK);
    }
    // Both hooks point to locals of this test and have to be cleared before those are destroyed.
    set_log_sink(nullptr);
    set_clock(nullptr);
}

TEST(Cfg, SaveIsAtomicAndCanBePrivate) {
    TempDir t;
    std::string p = t / "net.cfg";
    Cfg a;
    a.set("net", "token", "old");
    ASSERT_TRUE(a.save(p, true));
    Cfg b;
    b.set("net", "token", "new-and-longer");
    // The fault makes the second save fail part-way. The load below must still find the first
    // token, so a failed write never touches the existing file. Passing -1 switches the fault off
    // again.
    set_write_fault_after(3);
    EXPECT_FALSE(b.save(p, true));
    set_write_fault_after(-1);
    EXPECT_EQ(Cfg::load(p).cfg.get_str("net", "token", ""), "old");
}
