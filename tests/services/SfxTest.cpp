/*
 * Checks the sound service's synthesized samples, its limits on how often and how many sounds
 * start, and its choice of players. Time comes from a manual clock installed through
 * engine::set_clock: a test moves the clock, calls play, then reads the players back by index. A
 * sound's end follows from that clock, so no update call is needed between moving time and
 * counting. The fixture's fixed seed makes the random speeds and takeovers repeat from run to run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/core/Clock.h"
#include "services/Sfx.h"

namespace {

struct SfxFixture : ::testing::Test {
    engine::ManualClock clock{10.0};
    std::unique_ptr<Sfx> sfx;
    void SetUp() override {
        engine::set_clock(&clock);
        sfx = std::make_unique<Sfx>(false, false);
        sfx->seed(7);
    }
    // The service goes first, while the clock is still installed. Then the global pointer is
    // cleared, because the clock is a member and dies with the fixture.
    void TearDown() override {
        sfx.reset();
        engine::set_clock(nullptr);
    }
    // Moves the clock to `ms` milliseconds after the fixture's start (a quarter millisecond in, so the
    // whole-millisecond reading is exact).
    void at(int ms) { clock.advance(10.0 + (ms + 0.25) / 1000.0 - clock.now()); }
    int playing(const char* event = nullptr) {
        int n = 0;
        for (int i = 0; i < Sfx::POOL_SIZE; ++i)
            if (sfx->player_playing(i) && (!event || sfx->player_event(i) == event)) ++n;
        return n;
    }
};

TEST(SfxSynth, LengthsAndSamplesOfEveryStream) {
    engine::ManualClock clock;
    engine::set_clock(&clock);
    Sfx sfx(false, false);
    // s refers to a stream held by sfx, so sfx has to outlive the table. Counts are seconds times
    // 44100, cut to a whole number: 0.275 s gives 12127.5, hence 12127 for "Classic".
    struct Case {
        const char* name;
        const engine::SampleStream& s;
        size_t count;
        std::vector<std::pair<size_t, int>> samples;  // index, value (from an independent reference)
    };
    const std::vector<Case> cases = {
        {"Classic",
         sfx.coin_variant(0),
         12127,
         {{0, 0}, {1, 32}, {2, 120}, {132, -5248}, {2425, 0}, {2500, 2924}, {12126, -7}}},
        {"Soft", sfx.coin_variant(1), 11466, {{1, 26}, {50, 3640}, {132, 8310}, {2500, 5182}, {11465, 0}}},
        {"Chime", sfx.coin_variant(2), 16758, {{1, 56}, {132, 5318}, {2500, -5786}, {16458, -76}}},
        {"Pop", sfx.coin_variant(3), 7056, {{1, 19}, {50, -4346}, {200, 8297}, {2500, -391}, {6756, -30}}},
        {"Sparkle", sfx.coin_variant(4), 11466, {{2, 67}, {132, 4310}, {2500, 291}, {11166, -24}}},
        {"Marimba", sfx.coin_variant(5), 9702, {{1, 44}, {132, 9269}, {2500, -5507}, {9402, -117}}},
        {"Soft Quick", sfx.coin_variant(6), 8379, {{1, 27}, {132, 7948}, {2500, 6408}, {8079, -46}}},
        {"Soft Bright", sfx.coin_variant(7), 8379, {{1, 31}, {132, -1434}, {2425, -4671}, {8079, -62}}},
        {"teleport", sfx.stream("teleport"), 14553, {{1, 7}, {132, 5477}, {14552, 22}}},
        {"cash", sfx.stream("cash"), 22491, {{1, 17}, {132, 3596}, {2425, -4555}, {22490, -2}}},
        {"jump", sfx.stream("jump"), 6615, {{1, 5}, {132, 1796}, {6614, -2}}},
        {"buy", sfx.stream("buy"), 22491, {{1, 11}, {200, 3083}, {22490, -21}}},
    };
    for (const Case& c : cases) {
        // A wrong length ends the test here, since the indices below could then reach past the
        // end. The tolerance of 1 leaves room for a different rounding of the last step.
        ASSERT_EQ(c.s.size(), c.count) << c.name;
        for (auto [i, v] : c.samples) EXPECT_NEAR(c.s[i], v, 1) << c.name << " sample " << i;
    }
    EXPECT_TRUE(sfx.stream("music").empty());
    engine::set_clock(nullptr);
}

TEST(SfxSynth, ToneNotesFollowWithoutGapAndStartAtPhaseZero) {
    // 0.0101 s times 44100 is 445.41, cut to 445, and the second note begins right at index 441.
    auto s = Sfx::_tone({{1000, 0.01}, {500, 0.0101}}, 1.0);
    ASSERT_EQ(s.size(), 441u + 445u);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[441], 0);  // the second note restarts its envelope at 0
    EXPECT_NE(s[442], 0);
}

TEST(SfxSynth, VoiceSoundFadesOutAndClamps) {
    // A loud voice starting late: silence before t0, clipped at full scale, 0 at the very end.
    auto s = Sfx::_synth(0.05, {{1000, 0.01, 50.0, 0.0, {{1, 1.0}}}}, 1.0);
    ASSERT_EQ(s.size(), 2205u);
    for (size_t i = 0; i < 441; ++i) ASSERT_EQ(s[i], 0) << i;
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    // Exactly 32767 also shows that the negative side stops at -32767, since a sample of -32768
    // would make the peak 32768.
    EXPECT_EQ(peak, 32767);
    EXPECT_EQ(s.back(), 0);
}

// The interval runs from the last accepted start, and 45 ms itself is enough: 94 is 44 ms after
// the start at 50 and is dropped, 95 is 45 ms after it and plays.
TEST_F(SfxFixture, CoinIntervalDropsCallsWithin45ms) {
    at(0);
    sfx->play("coin");
    at(30);
    sfx->play("coin");
    EXPECT_EQ(playing("coin"), 1);
    at(50);  // the call dropped at 30 ms did not count as a start
    sfx->play("coin");
    EXPECT_EQ(playing("coin"), 2);
    at(94);
    sfx->play("coin");
    EXPECT_EQ(playing("coin"), 2);
    at(95);
    sfx->play("coin");
    EXPECT_EQ(playing("coin"), 3);
}

TEST_F(SfxFixture, CoinVoiceCapDropsTheFifthAndStillDelaysTheNext) {
    for (int i = 0; i < 4; ++i) {
        at(50 * i);
        sfx->play("coin");
    }
    // Played at 1.04x the first coin lasts 264 ms, at 0.96x 286 ms, so whatever speed was drawn it
    // sounds at 260 and is over at 300. The second, started at 50, lasts until at least 314.
    EXPECT_EQ(playing("coin"), 4);
    at(260);  // the first coin (0.275 s at 0.96 .. 1.04x) still sounds
    sfx->play("coin");
    EXPECT_EQ(playing("coin"), 4);
    sfx->play("cash");  // other events are not capped
    EXPECT_EQ(playing("cash"), 1);
    at(300);  // the first coin has ended, but the capped call at 260 ms counted as a start
    EXPECT_EQ(playing("coin"), 3);
    sfx->play("coin");
    EXPECT_EQ(playing("coin"), 3);
    at(305);
    // 45 ms after the capped call at 260; the call dropped at 300 for coming too soon did not move
    // that mark.
    sfx->play("coin");
    EXPECT_EQ(playing("coin"), 4);
}

TEST_F(SfxFixture, FullPoolTakesOverARandomPlayer) {
    // These calls share one instant, so the pool fills only because "jump" has no minimum
    // interval.
    for (int i = 0; i < Sfx::POOL_SIZE; ++i) sfx->play("jump");
    EXPECT_EQ(playing("jump"), Sfx::POOL_SIZE);
    sfx->play("cash");
    EXPECT_EQ(playing(), Sfx::POOL_SIZE);
    EXPECT_EQ(playing("cash"), 1);
    // Different seeds take over different players.
    std::set<int> taken;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        // Frees the pool so that the jumps below fill it afresh and the teleport is the one sound
        // that must take over a player.
        sfx->stop_all();
        sfx->seed(seed);
        for (int i = 0; i < Sfx::POOL_SIZE; ++i) sfx->play("jump");
        sfx->play("teleport");
        for (int i = 0; i < Sfx::POOL_SIZE; ++i)
            if (sfx->player_event(i) == "teleport" && sfx->player_playing(i)) taken.insert(i);
    }
    EXPECT_GT(taken.size(), 3u);
}

TEST_F(SfxFixture, VolumeSpeedAndUnknownEvents) {
    sfx->play("jump", 0.05);
    ASSERT_EQ(playing("jump"), 1);
    // Free players are used in index order, which is why indices 0, 1 and 2 can be read below. The
    // requested 0.05 is raised to the lowest speed, 0.1.
    EXPECT_DOUBLE_EQ(sfx->player_speed(0), 0.1);
    EXPECT_FLOAT_EQ(sfx->player_db(0), -10.0f);
    sfx->play("cash", 2.0, 0.0);
    EXPECT_DOUBLE_EQ(sfx->player_speed(1), 2.0);
    EXPECT_FLOAT_EQ(sfx->player_db(1), -3.0f);
    sfx->play("teleport", 1.0, 0.04);
    EXPECT_GE(sfx->player_speed(2), 0.96);
    EXPECT_LE(sfx->player_speed(2), 1.04);
    EXPECT_FLOAT_EQ(sfx->player_db(2), 0.0f);
    sfx->play("music");
    sfx->play("");
    EXPECT_EQ(playing(), 3);
}

TEST_F(SfxFixture, DisabledStartsNothingButStopAllStillStops) {
    sfx->play("cash");
    sfx->enabled = false;
    sfx->play("buy");
    EXPECT_EQ(playing(), 1);
    sfx->stop_all();
    EXPECT_EQ(playing(), 0);
}

TEST_F(SfxFixture, SilentServicePlaysNothing) {
    Sfx quiet(true, true);
    quiet.play("cash");
    for (int i = 0; i < Sfx::POOL_SIZE; ++i) EXPECT_FALSE(quiet.player_playing(i));
}

TEST_F(SfxFixture, CoinSoundChoiceIsClamped) {
    EXPECT_EQ(&sfx->stream("coin"), &sfx->coin_variant(0));
    sfx->set_coin_sound(12);
    EXPECT_EQ(sfx->coin_sound(), 7);
    EXPECT_EQ(&sfx->stream("coin"), &sfx->coin_variant(7));
    sfx->set_coin_sound(-1);
    EXPECT_EQ(&sfx->stream("coin"), &sfx->coin_variant(0));
    sfx->set_coin_sound(3);
    sfx->play("coin");
    // "Pop" lasts 0.16 s: 0.1538 s at 1.04x and 0.1667 s at 0.96x. The first step reaches 0.152 s,
    // before either end, and the second 0.172 s, after both.
    clock.advance(7056.0 / 44100.0 * 0.95);  // "Pop" at up to 1.04x speed is nearly over, still sounding
    EXPECT_EQ(playing("coin"), 1);
    clock.advance(0.02);
    EXPECT_EQ(playing("coin"), 0);
}

}  // namespace
