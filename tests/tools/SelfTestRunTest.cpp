// The self-tests as real runs: the game binary, headless on SDL's off-screen display (one of its own per
// run, so no other window can take its focus), offline, with one self-test switch; each case checks the
// result lines the run prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "engine/core/Cfg.h"
#include "engine/core/Files.h"
#include "engine/platform/Image.h"

namespace fs = std::filesystem;

namespace {

// Wall-clock guard against a hang, never reached by a working run (the tutorial autoplay plays about
// 30 s of game time).
constexpr double LIMIT = 120.0;

std::string game_exe() {
    return engine::exe_dir() + "../src/quillory";
}

struct Case {
    const char* name;
    std::vector<ChildProcess::EnvChange> env;
    std::vector<std::string> lines;  // printed exactly, in this order
    const char* last = nullptr;      // a regex the last expected output matches (instead of or after lines)
    bool quits = true;               // false: the test leaves the game open; the run is ended once it printed
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SelfTestRun : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() / ("selftest_run_" + std::to_string(getpid()) + "_" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir / "user");
        ASSERT_TRUE(fs::exists(game_exe())) << game_exe();
        // One game run of these at a time: each renders in software on several threads, and a machine
        // full of them slows the suite's other end-to-end runs past their guards.
        lock_fd =
            ::open((engine::exe_dir() + "selftest_run.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (lock_fd >= 0) ::flock(lock_fd, LOCK_EX);
    }
    void TearDown() override {
        if (lock_fd >= 0) ::close(lock_fd);
        fs::remove_all(dir);
    }
    int lock_fd = -1;

    std::vector<ChildProcess::EnvChange> env(const std::vector<ChildProcess::EnvChange>& extra) {
        std::vector<ChildProcess::EnvChange> e = {
            {"QUILLORY_USER_DIR", (dir / "user").string() + "/"},
            {"QUILLORY_WINDOW", "180x320"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"SDL_VIDEODRIVER", "offscreen"},
            {"DISPLAY", std::nullopt},
            {"QUILLORY_OFFLINE", "1"},
            {"QUILLORY_SKIP_MENU", "1"},
            {"QUILLORY_SHOT", std::nullopt},
            {"QUILLORY_PERF", std::nullopt},
            {"LP_NUM_THREADS", "2"},
        };
        for (const auto& x : extra) {
            std::string v = x.second.value_or("");
            if (v.find("@DIR@") != std::string::npos) v.replace(v.find("@DIR@"), 5, dir.string());
            e.push_back({x.first, v});
        }
        return e;
    }

    fs::path dir;
};

std::vector<std::string> tagged_lines(const std::string& out) {
    std::vector<std::string> v;
    size_t a = 0;
    while (a < out.size()) {
        size_t b = out.find('\n', a);
        if (b == std::string::npos) b = out.size();
        std::string line = out.substr(a, b - a);
        if (line.rfind("[perf]", 0) != 0) v.push_back(line);
        a = b + 1;
    }
    return v;
}

TEST_P(SelfTestRun, PrintsItsResultLines) {
    const Case& c = GetParam();
    ChildProcess run;
    ASSERT_TRUE(run.start({game_exe()}, env(c.env)));
    std::regex last(c.last ? c.last : "^$");
    auto finished = [&] {
        auto got = tagged_lines(run.out);
        if (got.size() < c.lines.size() + (c.last ? 1 : 0)) return false;
        if (!c.last) return true;
        for (const auto& l : got)
            if (std::regex_search(l, last)) return true;
        return false;
    };
    if (c.quits) {
        EXPECT_EQ(run.wait(LIMIT), 0) << run.err;
    } else {
        EXPECT_TRUE(run.read_until(finished, LIMIT)) << run.out << run.err;
        run.signal(SIGTERM);
        run.wait(LIMIT);
    }
    auto got = tagged_lines(run.out);
    ASSERT_GE(got.size(), c.lines.size()) << run.out << run.err;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(got[i], c.lines[i]);
    if (c.last) {
        bool any = false;
        for (size_t i = c.lines.size(); i < got.size(); ++i) any = any || std::regex_search(got[i], last);
        EXPECT_TRUE(any) << run.out;
    }
}

const Case CASES[] = {
    {"HoldJump",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_START", "0,1.5"}, {"QUILLORY_DEV_HOLDJUMP", "1"}},
     {},
     R"(^\[holdjump\] [2-9] jumps in 3 s while holding$)"},
    {"Walk",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_START", "0,1.5"}, {"QUILLORY_DEV_WALK", "5,5;0,-3"}},
     {"[walk] ended at (0, -3), biome 0"}},
    {"StepUp",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_START", "0,1.5"}, {"QUILLORY_DEV_STEPTEST", "1"}},
     {"[steptest] block 0.45 m: reached y=0.45 (stepped up)",
      "[steptest] block 0.90 m: reached y=0.00 (blocked)"}},
    {"ResetAcrossTwoScenes",
     {{"QUILLORY_LEVEL", "main"},
      {"QUILLORY_START", "0,1.5"},
      {"QUILLORY_DEV_MONEY", "250"},
      {"QUILLORY_DEV_RESETTEST", "1"},
      {"QUILLORY_DEV_AFTERRESET", "1"}},
     {"[resettest] before: money 250 pets 0 magnet -1 rebirths 0 level main",
      "[resettest] after reset: money 0 pets 0 magnet -1",
      "[resettest] alive after 0.5 s; switching to the tutorial like the server's 'lvl' does",
      "[resettest] new scene up: level tutorial, world TutorialWorld, magnet -1"}},
    {"EmoteDrag",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_START", "0,1.5"}, {"QUILLORY_DEV_EMOTEDRAG", "2"}},
     {"[emotedrag] open=true hover=2", "[emotedrag] after release: open=false player emote=2 (wanted 2)"},
     nullptr,
     false},
    {"IconSheetOfBackpacks",
     {{"QUILLORY_LEVEL", "main"},
      {"QUILLORY_START", "0,1.5"},
      {"QUILLORY_DEV_ICONSHEET", "@DIR@/sheet.png"},
      {"QUILLORY_DEV_ICONSHEET_KIND", "bag"}},
     {},
     R"(^\[iconsheet\] \d+ icons -> .*sheet\.png$)"},
    {"TutorialAutoplay",
     {{"QUILLORY_DEV_TUTTEST", "1"}},
     {},
     R"(^\[tuttest\] done t=\d+ switching=true level=tutorial$)",
     false},
};

INSTANTIATE_TEST_SUITE_P(Offline, SelfTestRun, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The landmark tests need the live world's piggy bank, RAM room, district, mine, festival chest,
// parkour stones and towers; until the world has them a run only says so.
TEST(SelfTestRunLandmarks, WaitForTheirLandmarks) {
    GTEST_SKIP() << "piggy, RAM, bell, ore, festival, rebirth, gift, mine, climb and tower runs wait for "
                    "their features in the live world";
}

}  // namespace
