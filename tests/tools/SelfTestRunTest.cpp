// The self-tests as real runs: the game binary, headless on SDL's off-screen display (one of its own per
// run, so no other window can take its focus), offline, with one self-test switch; each case checks the
// result lines the run prints. Every run plays game time in fixed frame steps from a fixed date, so a
// loaded machine prints the same lines as an idle one; the world is drawn on every 15th frame only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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
// 30 s of game time in a few seconds).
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
    // The lines compared (a regex; default: every line but the performance lines). Without `last` the
    // compared lines are exactly `lines`, none more.
    const char* select = nullptr;
    // Further checks of what the run left in its folder.
    std::function<void(const fs::path& dir)> check = nullptr;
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
            // 60 frames a second of game time, from 2026-01-01 00:00 UTC.
            {"QUILLORY_DEV_FRAMESTEP", "0.016666666666666666,15"},
            {"QUILLORY_DEV_UNIXSTART", "1767225600"},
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

std::vector<std::string> tagged_lines(const std::string& out, const char* select) {
    std::regex sel(select ? select : "");
    std::vector<std::string> v;
    size_t a = 0;
    while (a < out.size()) {
        size_t b = out.find('\n', a);
        if (b == std::string::npos) b = out.size();
        std::string line = out.substr(a, b - a);
        if (line.rfind("[perf]", 0) != 0 && (!select || std::regex_search(line, sel))) v.push_back(line);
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
        auto got = tagged_lines(run.out, c.select);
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
    auto got = tagged_lines(run.out, c.select);
    if (c.check) c.check(dir);
    if (!c.last) {
        EXPECT_EQ(got, c.lines) << run.out;
        return;
    }
    ASSERT_GE(got.size(), c.lines.size()) << run.out << run.err;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(got[i], c.lines[i]);
    bool any = false;
    for (size_t i = c.lines.size(); i < got.size(); ++i) any = any || std::regex_search(got[i], last);
    EXPECT_TRUE(any) << run.out;
}

// The sheet of twelve backpacks: two rows of eight cells, a different icon in each of the first twelve,
// the background colour alone in the other four.
void check_sheet_of_12(const fs::path& dir) {
    engine::Image img = engine::decode_image(engine::read_file((dir / "sheet.png").string()).value_or(""));
    ASSERT_EQ(img.width, 8 * 192);
    ASSERT_EQ(img.height, 2 * 192);
    std::vector<std::vector<uint8_t>> cells(16);
    for (int cell = 0; cell < 16; ++cell) {
        int drawn = 0;
        for (int y = 0; y < 192; y += 4)
            for (int x = 0; x < 192; x += 4) {
                glm::u8vec4 p = img.at(cell % 8 * 192 + x, cell / 8 * 192 + y);
                drawn += p != glm::u8vec4(0xfd, 0xe9, 0xb8, 0xff) ? 1 : 0;
                cells[size_t(cell)].insert(cells[size_t(cell)].end(), {p.r, p.g, p.b});
            }
        if (cell < 12)
            EXPECT_GT(drawn, 40) << "cell " << cell;
        else
            EXPECT_EQ(drawn, 0) << "cell " << cell;
    }
    for (size_t a = 0; a < 12; ++a)
        for (size_t b = a + 1; b < 12; ++b) EXPECT_NE(cells[a], cells[b]) << "cells " << a << " and " << b;
}

const std::vector<ChildProcess::EnvChange> MEADOW = {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_START", "0,1.5"}};

std::vector<ChildProcess::EnvChange> meadow(std::vector<ChildProcess::EnvChange> more) {
    std::vector<ChildProcess::EnvChange> e = MEADOW;
    e.insert(e.end(), more.begin(), more.end());
    return e;
}

const Case CASES[] = {
    {"HoldJump", meadow({{"QUILLORY_DEV_HOLDJUMP", "1"}}), {"[holdjump] 5 jumps in 3 s while holding"}},
    {"Walk", meadow({{"QUILLORY_DEV_WALK", "5,5;0,-3"}}), {"[walk] ended at (0, -3), biome 0"}},
    {"StepUp",
     meadow({{"QUILLORY_DEV_STEPTEST", "1"}}),
     {"[steptest] block 0.45 m: reached y=0.45 (stepped up)",
      "[steptest] block 0.90 m: reached y=0.00 (blocked)"}},
    {"ResetAcrossTwoScenes",
     meadow(
         {{"QUILLORY_DEV_MONEY", "250"}, {"QUILLORY_DEV_RESETTEST", "1"}, {"QUILLORY_DEV_AFTERRESET", "1"}}),
     {"[resettest] before: money 250 pets 0 magnet -1 rebirths 0 level main",
      "[resettest] after reset: money 0 pets 0 magnet -1",
      "[resettest] alive after 0.5 s; switching to the tutorial like the server's 'lvl' does",
      "[resettest] new scene up: level tutorial, world TutorialWorld, magnet -1"}},
    {"EmoteDrag",
     meadow({{"QUILLORY_DEV_EMOTEDRAG", "2"}}),
     {"[emotedrag] open=true hover=2", "[emotedrag] after release: open=false player emote=2 (wanted 2)"},
     nullptr,
     false},
    // Icons are drawn off screen by the renderer, so this run draws every frame.
    {"IconSheetOfBackpacks",
     meadow({{"QUILLORY_DEV_ICONSHEET", "@DIR@/sheet.png"},
             {"QUILLORY_DEV_ICONSHEET_KIND", "bag"},
             {"QUILLORY_DEV_FRAMESTEP", "0.016666666666666666"}}),
     {},
     R"(^\[iconsheet\] 12 icons -> .*/sheet\.png$)",
     true,
     nullptr,
     check_sheet_of_12},
    {"TutorialAutoplay",
     {{"QUILLORY_DEV_TUTTEST", "1"}},
     {},
     R"(^\[tuttest\] done t=28 switching=true level=tutorial$)",
     false},
    // Nine seconds of jumping on the bank's back fill it; the payout starts the refill wait.
    {"PiggyBankStomps",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_PIGGYTEST", "1"}},
     {"[piggytest] pos (-96, 7.103666, -8.392586e-06) grounded false top (-96, 5.6, -8.392586e-06) | count "
      "0, "
      "paid +500, refill wait 1798 s, label GIANT PIGGY BANK | REFILLS IN 29m 58s"}},
    // The chest pays once and then waits for the daily reset (22:00 UTC); the second open adds nothing.
    {"FestivalChestPaysOnce",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_FESTTEST", "1"}},
     {"[festtest] +1000 money, wait 79198 s, label FESTIVAL CHEST | 21h 59m 58s, panel false",
      "[festtest] second open: money diff now 1000"},
     nullptr,
     false},
    // The rebirth resets the tiers and the biomes, doubles the multiplier, grants tokens, brings the player
    // back to the start and every coin back; short of its cost nothing changes. (The coin count follows the
    // packaged coin points.)
    {"Rebirth",
     {{"QUILLORY_LEVEL", "main"},
      {"QUILLORY_START", "5,5"},
      {"QUILLORY_DEV_MONEY", "1000000000"},
      {"QUILLORY_DEV_MAGNET", "3"},
      {"QUILLORY_DEV_BAGTIER", "2"},
      {"QUILLORY_DEV_UNLOCK", "1"},
      {"QUILLORY_DEV_REBIRTHTEST", "1"}},
     {"[rebirthtest] before: rebirths 0, money 1.0B, magnet 3, mult x1 | panel was open: false"},
     R"(^\[rebirthtest\] after: rebirths 1, money 0, magnet 0, bag 0, hat 0, shoes 0, biomes \[0\], mult x2, )"
     R"(tokens 40, at \(0, 0, 2\), coins alive ([1-9]\d*)/\1$)",
     false},
    {"RebirthShortOfItsCost",
     {{"QUILLORY_LEVEL", "main"},
      {"QUILLORY_START", "5,5"},
      {"QUILLORY_DEV_MONEY", "1000000"},
      {"QUILLORY_DEV_MAGNET", "3"},
      {"QUILLORY_DEV_REBIRTHTEST", "1"}},
     {"[rebirthtest] before: rebirths 0, money 1.0M, magnet 3, mult x1 | panel was open: false"},
     R"(^\[rebirthtest\] after: rebirths 0, money 1.0M, magnet 3, bag -1, hat 0, shoes 0, biomes \[0\], )"
     R"(mult x1, tokens 0, at \(5, 0, 5\), coins alive ([1-9]\d*)/\1$)",
     false},
    // The first gift box stands on the stone arch; walking into it pays the economy's gift reward.
    {"GiftBox",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_GIFTTEST", "1"}},
     {"[gifttest] next to it: money 0, standing at y=3.50, gift visible=true",
      "[gifttest] after touching: +200 money (expected 100), gift visible=false, back in 1799 s"}},
    // Straight through the tunnel to the cavern's far wall: no sideways drift on the way.
    {"MineTunnel",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_UNLOCK", "1"}, {"QUILLORY_DEV_MINETEST", "1"}},
     {"[minetest] end pos (-74.50, -158.70), mouth z=-126, tunnel end z~-141"},
     nullptr,
     true,
     R"(^\[minetest\] (end|drift))"},
    {"ParkourStones",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_CLIMBTEST", "1"}},
     {"[climbtest] standing heights: [0.55, 1.05, 1.55, 2.05, 2.55] (expected [0.55, 1.05, 1.55, 2.05, "
      "2.55])"}},
    // Top by top to the tallest pillar (each top stands 0.1 m above its column), where the gift pays; the
    // straight jumps meet the tallest pillar in the air and round it.
    {"PillarTower",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_TOWERTEST", "1"}},
     {"[towertest] standing heights [1.66, 2.18, 2.96, 4.26] (expected ~[1.2, 1.6, 2.2, 3.2]), gift money "
      "+200"}},
    // Nine seconds of jumping on the first table feed the monster full; the payout starts its wait.
    {"RamMonsterFedFull",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_RAMTEST", "1"}},
     {"[ramtest] pos (38, 3, -129) on table 0 | count 0, paid +500, wait 1796 s, label RAM MONSTER | FULL - "
      "HUNGRY IN 29m 56s"}},
    // A longer time is for watching: the line comes after it and the game stays open. Two seconds on the
    // back table feed it twice.
    {"RamMonsterFromTheBackTable",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_RAMTEST", "2"}, {"QUILLORY_DEV_RAMBACK", "1"}},
     {"[ramtest] pos (32, 1, -140) on table 5 | count 2, paid +0, wait 0 s, label RAM MONSTER | JUMP ON THE "
      "TABLES!  2/7"},
     nullptr,
     false},
    // Pushing into block 0 for 1.5 s breaks it (a hit every 0.28 s at most); then every block is broken
    // and the last break pays.
    {"OreVein",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_UNLOCK", "1"}, {"QUILLORY_DEV_ORETEST", "1"}},
     {"[oretest] pushed block 0: hits [3, 0, 0], broken 1, pos (-80.5, 0.0019999947, -160.15408)",
      "[oretest] broken 12/12, paid +400, wait 1799 s, label ORE VEIN | GROWS BACK IN 30m 00s"}},
    // A four-second bull run beside the bell: every landed token counts; the score pays at least the
    // minimum and starts the cooldown. The game stays open.
    {"BullRun",
     {{"QUILLORY_LEVEL", "main"}, {"QUILLORY_DEV_BELLTEST", "1"}, {"QUILLORY_DEV_BELLSECS", "4"}},
     {"[belltest] stocks 3 / 40, paid +800 (800), wait 2700 s"},
     nullptr,
     false},
    // The tutorial island has none of the live world's landmarks: each test says so and does nothing.
    {"LandmarkTestsElsewhere",
     {{"QUILLORY_LEVEL", "tutorial"},
      {"QUILLORY_DEV_PIGGYTEST", "1"},
      {"QUILLORY_DEV_MINETEST", "1"},
      {"QUILLORY_DEV_RAMTEST", "1"},
      {"QUILLORY_DEV_BELLTEST", "1"},
      {"QUILLORY_DEV_ORETEST", "1"}},
     {"[selftest] QUILLORY_DEV_PIGGYTEST: this world has no piggy bank; nothing to test",
      "[selftest] QUILLORY_DEV_MINETEST: this world has no mine; nothing to test",
      "[selftest] QUILLORY_DEV_RAMTEST: this world has no RAM room; nothing to test",
      "[selftest] QUILLORY_DEV_BELLTEST: this world has no stock-market district; nothing to test",
      "[selftest] QUILLORY_DEV_ORETEST: this world has no mine; nothing to test"},
     nullptr,
     false},
    // The picture comes with the statistics of the frame it shows (their figures follow the world).
    {"ScreenshotDrawStatistics",
     meadow({{"QUILLORY_SHOT", "@DIR@/shot.png"}, {"QUILLORY_SHOT_DELAY", "0.5"}}),
     {},
     R"(^\[shot\] draw calls [1-9]\d*, primitives [1-9]\d*, objects [1-9]\d*, fps 60$)",
     true,
     R"(^\[shot\] draw)"},
    // Inside the magnet shop: a drag scrolls the list (and flings on) without buying; a tap buys.
    {"ShopScroll",
     {{"QUILLORY_LEVEL", "main"},
      {"QUILLORY_START", "-3,21"},
      {"QUILLORY_DEV_MONEY", "5000"},
      {"QUILLORY_DEV_SCROLLTEST", "1"}},
     {"[scrolltest] drag: scroll 0 -> 547, money 5000 -> 5000, magnet -1",
      "[scrolltest] tapping visible tier 4", "[scrolltest] tap: money 4640, magnet 4"}},
};

INSTANTIATE_TEST_SUITE_P(Offline, SelfTestRun, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
