/*
 * Exercises the file helpers against a real folder on disk, so the results depend on actual
 * permissions, links and directory entries. A test makes its own TempDir, builds paths with the /
 * operator, changes files through the engine calls, then checks both the contents read back and,
 * where leftovers matter, the folder listing. Some tests also change process-wide state (a write
 * fault, the clock, an environment variable) and put it back before they end.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"

using namespace engine;

namespace {

// A folder that lives as long as the object. Tests declare it first, so it is destroyed after the
// other locals.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/quillory-files-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Names come in readdir order, which is unspecified: sort them before comparing more than one.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
};

}  // namespace

TEST(Files, WriteAtomicReplacesAndReads) {
    TempDir t;
    std::string p = t / "a.cfg";
    EXPECT_FALSE(read_file(p));
    ASSERT_TRUE(write_atomic(p, "one"));
    // The explicit length 9 (3 + 1 + 5) keeps the zero byte and what follows it; built from the
    // bare literal, the string would end after "two".
    ASSERT_TRUE(write_atomic(p, std::string("two\0bytes", 9)));
    EXPECT_EQ(read_file(p), std::string("two\0bytes", 9));
    EXPECT_EQ(t.names(), std::vector<std::string>{"a.cfg"});
    EXPECT_FALSE(read_file(t.path));  // a folder is not a file
    EXPECT_FALSE(read_file(p, 3));    // over the size limit
}

TEST(Files, ReadRefusesWhatIsNotASmallRegularFileAtOnce) {
    TempDir t;
    ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((t / "dir").c_str(), 0700), 0);
    // /dev/zero never reaches an end, so a read through this link that waited for one would not
    // return.
    ASSERT_EQ(symlink("/dev/zero", (t / "zero").c_str()), 0);
    ASSERT_TRUE(write_atomic(t / "big", std::string(4096, 'x')));
    ASSERT_EQ(symlink((t / "big").c_str(), (t / "link").c_str()), 0);
    // The limit is inclusive: 4096 bytes pass with max 4096 and fail with 1024. A link is judged
    // by its target, so "link" reads while "zero" does not.
    struct Case {
        const char* name;
        size_t max;
        bool readable;
    };
    // Nothing writes the FIFO: a blocking open would wait here for ever.
    const Case cases[] = {{"fifo", 1024, false},   {"dir", 1024, false}, {"zero", 1024, false},
                          {"big", 1024, false},    {"big", 4096, true},  {"link", 4096, true},
                          {"missing", 1024, false}};
    for (const auto& c : cases) EXPECT_EQ(read_file(t / c.name, c.max).has_value(), c.readable) << c.name;
}

TEST(Files, FailedWriteLeavesTheOldFileIntact) {
    TempDir t;
    std::string p = t / "save.cfg";
    ASSERT_TRUE(write_atomic(p, "old contents"));
    // Armed after the old contents are stored, so the second write is the one that fails; the
    // setting outlasts a call, hence the -1 that follows.
    set_write_fault_after(5);
    EXPECT_FALSE(write_atomic(p, "new contents that will not fit"));
    set_write_fault_after(-1);
    EXPECT_EQ(read_file(p), "old contents");
    EXPECT_EQ(t.names(), std::vector<std::string>{"save.cfg"});  // no temporary file left behind

    // write_atomic does not create missing parent folders, and a path ending in a slash names no
    // file.
    EXPECT_FALSE(write_atomic(t / "missing-folder/x.cfg", "data"));
    EXPECT_FALSE(write_atomic(t.path + "/", "data"));
}

TEST(Files, TemporariesOfDeadWritersAreClearedByTheNextWrite) {
    TempDir t;
    std::string p = t / "save.cfg";
    // A writer that no longer runs (pid 2^31 - 1 never exists), this process's own, and another file's.
    for (const std::string& stale : std::vector<std::string>{
             "save.cfg.tmp-2147483647-3", "save.cfg.tmp-" + std::to_string(getpid()) + "-99",
             "other.cfg.tmp-2147483647-1"})
        ASSERT_TRUE(write_atomic(t / "seed", "x") &&
                    std::rename((t / "seed").c_str(), (t / stale).c_str()) == 0);
    // Clears a leftover when it belongs to this target and its pid is dead. The one with our own
    // pid stays, as its writer still runs, and so does the one of other.cfg.
    ASSERT_TRUE(write_atomic(p, "data"));
    auto names = t.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.cfg.tmp-2147483647-1", "save.cfg",
                                               "save.cfg.tmp-" + std::to_string(getpid()) + "-99"}));
}

TEST(Files, UnwritableFolderFailsCleanly) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempDir t;
    std::string p = t / "save.cfg";
    ASSERT_TRUE(write_atomic(p, "old"));
    chmod(t.path.c_str(), 0500);
    EXPECT_FALSE(write_atomic(p, "new"));
    // Write permission must return before TempDir is destroyed, or rm could not delete the
    // entries.
    chmod(t.path.c_str(), 0700);
    EXPECT_EQ(read_file(p), "old");
}

TEST(Files, OwnerOnlyFilesAreCreatedPrivate) {
    TempDir t;
    std::string p = t / "net.cfg";
    ASSERT_TRUE(write_atomic(p, "public"));
    // The file already exists with ordinary permissions, so this also shows that a rewrite does
    // not inherit the old mode.
    ASSERT_TRUE(write_atomic(p, "token", true));
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Files, KeepAsideNeverOverwrites) {
    TempDir t;
    // The clock stands still, so both copies get the same second in their name and the second one
    // needs the -2 suffix.
    ManualClock clk(0.0, 1700000000.0);
    set_clock(&clk);
    std::string p = t / "save.cfg";
    ASSERT_TRUE(write_atomic(p, "first"));
    std::string a = keep_aside(p);
    EXPECT_EQ(a, p + ".corrupt-1700000000");
    ASSERT_TRUE(write_atomic(p, "second"));
    std::string b = keep_aside(p);
    EXPECT_EQ(b, p + ".corrupt-1700000000-2");
    EXPECT_EQ(read_file(a), "first");
    EXPECT_EQ(read_file(b), "second");
    EXPECT_FALSE(file_exists(p));
    // With no file to move, the empty string is returned.
    EXPECT_EQ(keep_aside(p), "");
    set_clock(nullptr);
}

TEST(Files, RemoveExistsAndDirs) {
    TempDir t;
    std::string p = t / "x";
    EXPECT_TRUE(remove_file(p));  // already gone counts as removed
    ASSERT_TRUE(write_atomic(p, "x"));
    EXPECT_TRUE(file_exists(p));
    EXPECT_TRUE(remove_file(p));
    EXPECT_FALSE(file_exists(p));
    EXPECT_TRUE(make_dirs(t / "a/b/c"));
    EXPECT_TRUE(make_dirs(t / "a/b/c"));
    ASSERT_TRUE(write_atomic(t / "f", "x"));
    EXPECT_FALSE(make_dirs(t / "f/g"));
}

TEST(Files, UserDirFollowsTheOverride) {
    TempDir t;
    // Kept to be restored at the end, since the environment is shared by the whole process.
    auto old = env("QUILLORY_USER_DIR");
    set_env("QUILLORY_USER_DIR", t / "user");
    EXPECT_EQ(user_dir(), t / "user/");
    EXPECT_EQ(user_path("settings.cfg"), t / "user/settings.cfg");
    struct stat st {};
    EXPECT_EQ(stat((t / "user").c_str(), &st), 0);
    set_env("QUILLORY_USER_DIR", old);
}

TEST(Files, DataPathFindsPackagedFiles) {
    std::string p = data_path("CMakeLists.txt");
    EXPECT_TRUE(file_exists(p)) << p;
    // A path comes back even when nothing is found, still containing the requested name.
    std::string missing = data_path("no/such/file.json");
    EXPECT_FALSE(file_exists(missing));
    EXPECT_NE(missing.find("no/such/file.json"), std::string::npos);
    EXPECT_EQ(exe_dir().back(), '/');
}
