/*
 * Checks the mixing arithmetic of mix_voices on hand-made voices, then the AudioMixer that starts,
 * stops and renders numbered players. Mixing adds the active voices into a float buffer, moves
 * each one's position on by its step and clears its active flag at the end of its samples. Most
 * mixer tests pass in a time function reading a local variable, so playback ends when the test
 * moves that variable and no sound device is needed. Only the last test tries to open a device,
 * and it accepts success and failure alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioMixer.h"

using engine::AudioMixer;
using engine::MixVoice;
using engine::SampleStream;

namespace {

// The voice borrows the stream's data, so the stream must outlive it. The step counts source
// samples per output sample: 0.5 plays at half speed, 2.0 at double speed.
MixVoice voice(const SampleStream& s, double step, float gain) {
    MixVoice v;
    v.samples = s.data();
    v.count = s.size();
    v.step = step;
    v.gain = gain;
    v.active = true;
    return v;
}

}  // namespace

TEST(AudioMix, TwoVoicesAtDifferentSpeedsAndGains) {
    // A ramp read at half speed (interpolated) and a constant read at double speed.
    SampleStream ramp = {0, 8192, 16384, 24576};
    SampleStream flat = {16384, 16384, 16384, 16384, 16384};
    std::vector<MixVoice> v = {voice(ramp, 0.5, 1.0f), voice(flat, 2.0, 0.5f)};
    float out[8];
    engine::mix_voices(v, out, 8);
    // ramp at positions 0, .5, 1, 1.5, ... ; flat at positions 0, 2, 4 then ended.
    const float expect[8] = {0.0f + 0.25f, 0.125f + 0.25f, 0.25f + 0.25f, 0.375f,
                             0.5f,         0.625f,         0.75f,         0.375f};
    // Samples are scaled by 1/32768, so 8192 becomes 0.25. The last output reads the ramp at 3.5,
    // past its final sample, and is interpolated towards silence: 0.75 * 0.5 = 0.375.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], expect[i], 1e-6) << i;
    EXPECT_FALSE(v[0].active);
    EXPECT_FALSE(v[1].active);
    // With every voice ended, the buffer is still overwritten with zeros and does not keep the
    // previous block.
    engine::mix_voices(v, out, 2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(AudioMix, SumIsClampedAndInactiveVoicesAreSkipped) {
    SampleStream loud = {30000, -30000};
    std::vector<MixVoice> v = {voice(loud, 1.0, 1.0f), voice(loud, 1.0, 1.0f), voice(loud, 1.0, 1.0f)};
    v[2].active = false;
    float out[3];
    engine::mix_voices(v, out, 3);
    // Two active voices add up to 60000 / 32768, about 1.83, which is cut to 1.
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.0f);
    // A skipped voice does not advance either.
    EXPECT_EQ(v[2].pos, 0.0);
}

TEST(AudioMix, DecibelsToGain) {
    EXPECT_FLOAT_EQ(engine::db_to_gain(0.0f), 1.0f);
    EXPECT_NEAR(engine::db_to_gain(-6.0f), 0.501187f, 1e-5);
    EXPECT_NEAR(engine::db_to_gain(-20.0f), 0.1f, 1e-6);
    // Minus infinity decibels must give exactly 0, not just a small gain.
    EXPECT_EQ(engine::db_to_gain(-INFINITY), 0.0f);
}

TEST(AudioMixer, PlayersRunOnTheTimeSourceWithoutADevice) {
    double now = 100.0;
    AudioMixer m(3, [&] { return now; });
    auto s = std::make_shared<const SampleStream>(4410, int16_t(1000));  // 0.1 s
    m.start(1, s, -6.0f, 2.0);
    EXPECT_TRUE(m.is_playing(1));
    EXPECT_FALSE(m.is_playing(0));
    // At double speed the stream lasts 0.05 s, so 0.049 s is just before its end.
    now += 0.049;
    EXPECT_TRUE(m.is_playing(1));
    now += 0.002;  // 0.051 s at double speed passes the 0.1 s stream
    EXPECT_FALSE(m.is_playing(1));
    m.start(2, s, 0.0f, 1.0);
    // The time has not moved since the start, so it is the stop that ends this player.
    m.stop(2);
    EXPECT_FALSE(m.is_playing(2));
    // Out-of-range players and empty streams are ignored.
    m.start(7, s, 0.0f, 1.0);
    m.start(0, nullptr, 0.0f, 1.0);
    EXPECT_FALSE(m.is_playing(0));
    EXPECT_FALSE(m.is_playing(-1));
}

TEST(AudioMixer, RenderMixesStartedPlayersWithTheirVolume) {
    double now = 0.0;
    AudioMixer m(2, [&] { return now; });
    auto s = std::make_shared<const SampleStream>(SampleStream{16384, 16384});
    m.start(0, s, -20.0f, 1.0);
    m.start(1, s, 0.0f, 1.0);
    float out[3];
    m.render(out, 3);
    EXPECT_NEAR(out[0], 0.5f * 0.1f + 0.5f, 1e-6);
    EXPECT_EQ(out[2], 0.0f);
    // The time source still reads 0, so it is the rendering, having used up both samples, that
    // ended the player.
    EXPECT_FALSE(m.is_playing(0));
}

TEST(AudioMixer, OpensTheDummyDriverOrStaysSilent) {
    AudioMixer m(2);
    bool opened = m.open_device();
    // Either outcome passes, so the test also runs on machines without sound; the calls after it
    // must work in both cases.
    EXPECT_EQ(m.has_device(), opened);
    auto s = std::make_shared<const SampleStream>(441, int16_t(100));
    m.start(0, s, 0.0f, 1.0);
    m.stop_all();
    EXPECT_FALSE(m.is_playing(0));
    m.close_device();
    EXPECT_FALSE(m.has_device());
}
