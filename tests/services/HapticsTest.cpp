/*
 * Checks how coin pickups become vibration pulses, with time passed in as frame lengths instead of
 * read from a clock. Pickups are counted in a short window; when it closes, the count gives a
 * strength, and the strength gives a duration and an amplitude. Rig wires a Haptics to a recording
 * motor and also collects its pulsed signal, so a test can compare what was announced with what
 * reached the motor. One test drives HapticCoalescer directly to see the time left over between
 * windows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "services/HapticCoalescer.h"
#include "services/Haptics.h"

namespace {

// Haptics owns the motor, and the raw pointer stays valid only while h lives. The lambda keeps the
// address of the Rig, so a Rig must stay where it was built; tests pass it by pointer.
struct Rig {
    Haptics::RecordingMotor* motor;
    std::unique_ptr<Haptics> h;
    std::vector<double> pulses;
    Rig(bool ios, bool can_vibrate) {
        auto m = std::make_unique<Haptics::RecordingMotor>();
        motor = m.get();
        h = std::make_unique<Haptics>(Haptics::Platform{ios, can_vibrate}, std::move(m));
        h->pulsed.connect([this](double s) { pulses.push_back(s); });
    }
};

}  // namespace

TEST(Haptics, PulseTable) {
    struct Row {
        int events;
        double strength;
        int ms, ios_ms;
        double ios_amp;
    };
    // The strengths fit 0.30 plus 0.12 for each further event, capped at 1.0: seven events would
    // give 1.02. Durations fit 8 + 12 * strength rounded, so 0.66 gives 15.92 and thus 16 ms; the
    // iOS ones fit 8 + 9 * strength, and the iOS amplitudes 0.45 + 0.05 * strength.
    const Row rows[] = {{1, 0.30, 12, 11, 0.465}, {2, 0.42, 13, 12, 0.471}, {3, 0.54, 14, 13, 0.477},
                        {4, 0.66, 16, 14, 0.483}, {5, 0.78, 17, 15, 0.489}, {6, 0.90, 19, 16, 0.495},
                        {7, 1.0, 20, 17, 0.5},    {30, 1.0, 20, 17, 0.5}};
    for (const Row& r : rows) {
        double s = HapticCoalescer::strength_for(r.events);
        EXPECT_NEAR(s, r.strength, 1e-9) << r.events;
        EXPECT_EQ(Haptics::duration_for(s), r.ms) << r.events;
        EXPECT_EQ(Haptics::duration_for(s, true), r.ios_ms) << r.events;
        EXPECT_NEAR(Haptics::amplitude_for(s, true), r.ios_amp, 1e-9) << r.events;
        EXPECT_NEAR(Haptics::amplitude_for(s), r.strength, 1e-9) << r.events;
    }
    EXPECT_EQ(HapticCoalescer::strength_for(0), 0.0);
    EXPECT_EQ(HapticCoalescer::strength_for(-3), 0.0);
    // Strength is held to 0..1 before the duration is worked out, and NaN counts as 0, the
    // shortest pulse.
    EXPECT_EQ(Haptics::duration_for(-1.0), 8);
    EXPECT_EQ(Haptics::duration_for(5.0), 20);
    EXPECT_EQ(Haptics::duration_for(std::nan("")), 8);
}

TEST(Haptics, OnePickupGivesOnePulseAtTheEndOfItsWindow) {
    Rig r(false, true);
    r.h->on_pickup();
    r.h->process(0.03);
    EXPECT_TRUE(r.pulses.empty());
    r.h->process(0.03);
    ASSERT_EQ(r.pulses.size(), 1u);
    ASSERT_EQ(r.motor->calls.size(), 1u);
    EXPECT_EQ(r.motor->calls[0].ms, 12);
    EXPECT_NEAR(r.motor->calls[0].amplitude, 0.3, 1e-9);
    // These 0.32 s span more than six further windows, none with a pickup, so empty windows must
    // stay silent.
    for (int i = 0; i < 20; ++i) r.h->process(0.016);
    EXPECT_EQ(r.pulses.size(), 1u);
}

TEST(Haptics, PickupsInOneWindowCoalesce) {
    Rig r(false, true);
    // Five steps of 0.009 s add up to 0.045 s, so all five pickups fall before the 0.05 s limit.
    for (int i = 0; i < 5; ++i) {
        r.h->on_pickup();
        r.h->process(0.009);
    }
    r.h->process(0.009);  // 0.054 s: the window closes once
    ASSERT_EQ(r.pulses.size(), 1u);
    EXPECT_NEAR(r.pulses[0], 0.78, 1e-9);
}

TEST(Haptics, LongFrameClosesOneWindowAndKeepsTheRemainder) {
    HapticCoalescer c;
    c.add();
    c.add();
    c.add();
    // The three pickups give 0.30 + 2 * 0.12 in a single result, although the frame is long enough
    // for several windows.
    EXPECT_NEAR(c.advance(0.2), 0.54, 1e-9);
    EXPECT_NEAR(c.elapsed(), 0.0, 1e-12);  // 0.2 is four whole windows
    EXPECT_EQ(c.count(), 0);
    c.add();
    EXPECT_EQ(c.advance(0.07), HapticCoalescer::strength_for(1));
    EXPECT_NEAR(c.elapsed(), 0.02, 1e-9);
    c.add();
    EXPECT_EQ(c.advance(0.02), 0.0);  // 0.04 < 0.05
    // The remainder of 0.02 s counts toward the next window: 0.02 + 0.02 + 0.01 reaches 0.05, and
    // the pickup added before the earlier step is still there.
    EXPECT_NEAR(c.advance(0.01), 0.3, 1e-9);
}

TEST(Haptics, IosUsesTheNarrowWindowAndBand) {
    Rig r(true, true);
    EXPECT_DOUBLE_EQ(r.h->window(), Haptics::IOS_WINDOW);
    r.h->on_pickup();
    // 0.036 s would leave the 0.05 s window open, so a call here proves that the shorter one is in
    // use.
    r.h->process(0.036);
    ASSERT_EQ(r.motor->calls.size(), 1u);
    EXPECT_EQ(r.motor->calls[0].ms, 11);
    EXPECT_NEAR(r.motor->calls[0].amplitude, 0.465, 1e-9);
}

TEST(Haptics, DisabledOrDesktopStillEmitsButNeverVibrates) {
    Rig off(false, true);
    off.h->enabled = false;
    Rig desk(false, false);
    // Switched off by the flag or lacking a motor, the outcome is the same: pulsed fires, so
    // listeners still work, and the motor is left alone.
    for (Rig* r : {&off, &desk}) {
        r->h->on_pickup();
        r->h->process(0.05);
        EXPECT_EQ(r->pulses.size(), 1u);
        EXPECT_TRUE(r->motor->calls.empty());
    }
    Haptics here;
    EXPECT_FALSE(here.can_vibrate());  // this desktop build has no motor
    EXPECT_DOUBLE_EQ(here.window(), 0.05);
}
