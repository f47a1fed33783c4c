#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/actors/PlayerTestSupport.h"

namespace {

using PlayerRemote = playertest::PlayerEnv;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// The clock starts at 100 s, so "now" is 100000 ms; a sender stamping ct = now - 50 has offset 50.
TEST_F(PlayerRemote, OlderOrEqualStampsAreIgnoredAndFortyAreHeld) {
    Player* p = add_player(true);
    p->add_sample(1, 1, 0, 1000);
    p->add_sample(2, 2, 0, 1000);
    p->add_sample(3, 3, 0, 900);
    ASSERT_EQ(p->samples().size(), 1u);
    EXPECT_FLOAT_EQ(p->samples().back().x, 1.0f);
    for (int i = 1; i <= 40; ++i) p->add_sample(i, 0, 0, 1000 + 100 * i);
    ASSERT_EQ(p->samples().size(), 40u);
    EXPECT_DOUBLE_EQ(p->samples().front().ct, 1100);  // the 41st dropped the oldest
    EXPECT_DOUBLE_EQ(p->samples().back().ct, 5000);
}

TEST_F(PlayerRemote, GapOverThreeHundredFiftyMsInsertsAHoldSample) {
    Player* p = add_player(true);
    p->add_sample(0, 0, 0, 1000);
    p->add_sample(5, 0, 0, 1500);
    ASSERT_EQ(p->samples().size(), 3u);
    EXPECT_DOUBLE_EQ(p->samples()[1].ct, 1400);
    EXPECT_FLOAT_EQ(p->samples()[1].x, 0.0f);
}

TEST_F(PlayerRemote, InterpolatesOneHundredSeventyMsBehindTheSender) {
    Player* p = add_player(true);
    // Every pose reaches us with the same delay: the offset is now - ct of the first.
    p->add_sample(0, 0, 0, 5000);
    advance(0.1);
    p->add_sample(10, -4, 0, 5100);
    advance(0.1);
    p->add_sample(20, -8, 0, 5200);
    EXPECT_DOUBLE_EQ(p->clock_offset(), 100000.0 - 5000);
    struct Step {
        double advance_s;
        float x, z;
    };
    // Render time = now - offset - 170: 5030, then 5050, then 5150.
    const Step steps[] = {{0.0, 3.0f, -1.2f}, {0.02, 5.0f, -2.0f}, {0.1, 15.0f, -6.0f}};
    for (const auto& s : steps) {
        advance(s.advance_s);
        p->remote_tick(0.016);
        EXPECT_NEAR(p->position.x, s.x, 1e-3);
        EXPECT_NEAR(p->position.z, s.z, 1e-3);
    }
    EXPECT_EQ(p->samples().size(), 2u);  // the oldest went once the render time passed the second
}

TEST_F(PlayerRemote, ExtrapolatesAtMostOneHundredTwentyMsThenStands) {
    Player* p = add_player(true);
    p->add_sample(0, 0, 0, 5000);
    advance(0.1);
    p->add_sample(1, 0, 0, 5100);  // 10 m/s along x
    struct Step {
        double advance_s;
        float x;
    };
    // Render time 4930 now; the newest stamp is reached after 0.17 s.
    const Step steps[] = {{0.17, 1.0f}, {0.05, 1.5f}, {0.07, 2.2f}, {0.5, 2.2f}};
    for (const auto& s : steps) {
        advance(s.advance_s);
        p->remote_tick(0.016);
        EXPECT_NEAR(p->position.x, s.x, 1e-3) << "after " << s.advance_s;
    }
}

TEST_F(PlayerRemote, OneSampleStandsOnItAndYawTakesTheShorterArc) {
    Player* p = add_player(true);
    p->snap_to(0, 0, 3.0);
    p->add_sample(4, 5, -3.0, 100, 1.5);
    advance(1.0);
    for (int i = 0; i < 60; ++i) p->remote_tick(0.05);
    EXPECT_EQ(p->position, glm::vec3(4, 1.5f, 5));
    // From 3.0 to -3.0 the short way crosses pi, so the yaw grows past pi instead of running back.
    EXPECT_NEAR(std::remainder(p->model->rotation.y - (-3.0f), 2 * 3.14159265f), 0.0f, 1e-3);
    EXPECT_GT(std::cos(p->model->rotation.y - 3.14159265f), 0.9f);
}

TEST_F(PlayerRemote, SlowerDeliveriesRaiseTheOffsetByHalfAPercent) {
    Player* p = add_player(true);
    p->add_sample(0, 0, 0, 99950);  // offset 50
    advance(0.5);
    p->add_sample(0, 0, 0, 100250);  // delivered 250 ms after its stamp
    EXPECT_NEAR(p->clock_offset(), 50 + 0.005 * 200, 1e-6);
    advance(0.1);
    p->add_sample(0, 0, 0, 100580);  // faster than ever: the offset drops to it at once
    EXPECT_NEAR(p->clock_offset(), 20, 1e-6);
}

TEST_F(PlayerRemote, SnapToDropsSamplesAndForgetsTheClock) {
    Player* p = add_player(true);
    p->add_sample(1, 2, 0, 5000);
    p->snap_to(7, 8, 1.0, 0.5);
    EXPECT_TRUE(p->samples().empty());
    EXPECT_FALSE(p->has_offset());
    EXPECT_EQ(p->position, glm::vec3(7, 0.5f, 8));
    EXPECT_FLOAT_EQ(p->model->rotation.y, 1.0f);
    p->remote_tick(0.016);
    EXPECT_EQ(p->position, glm::vec3(7, 0.5f, 8));
    p->add_sample(1, 2, 0, 10);
    EXPECT_DOUBLE_EQ(p->clock_offset(), 100000 - 10);
}

TEST_F(PlayerRemote, ValuesThatAreNotNumbersAreRefused) {
    Player* p = add_player(true);
    p->snap_to(1, 1, 0);
    const double bad[][5] = {{NaN, 0, 0, 10, 0}, {0, INFINITY, 0, 10, 0},  {0, 0, NaN, 10, 0},
                             {0, 0, 0, NaN, 0},  {0, 0, 0, 10, -INFINITY}, {1e300, 0, 0, 10, 0}};
    for (const auto& b : bad) p->add_sample(b[0], b[1], b[2], b[3], b[4]);
    EXPECT_TRUE(p->samples().empty());
    p->snap_to(NaN, 3, 0);
    EXPECT_EQ(p->position, glm::vec3(1, 0, 1));
    p->remote_tick(NaN);
    p->remote_tick(-1);
    EXPECT_TRUE(std::isfinite(p->position.x));
}

TEST_F(PlayerRemote, AFarFutureStampNeverFreezesTheFigure) {
    // Once the sender's clock is known, a stamp from far beyond it is refused.
    Player* p = add_player(true);
    p->add_sample(0, 0, 0, 5000);
    p->add_sample(1e6, 0, 0, 1e15);
    EXPECT_EQ(p->samples().size(), 1u);
    p->add_sample(1, 0, 0, 5100);
    EXPECT_EQ(p->samples().size(), 2u);
    // A first pose that came in late is no reason to refuse the quicker ones after it, even a burst of
    // several seconds' backlog.
    Player* r = add_player(true);
    r->add_sample(0, 0, 0, 100000 - 3000);
    r->add_sample(1, 0, 0, 100000 - 2900);
    for (int i = 1; i <= 30; ++i) r->add_sample(1 + i, 0, 0, 100000 - 2900 + 100 * i);
    EXPECT_EQ(r->samples().size(), 32u);
    EXPECT_NEAR(r->clock_offset(), 100000 - (100000 - 2900 + 3000), 1e-6);
    // A bogus first stamp is dropped as soon as real ones show it up, and the figure walks on.
    Player* q = add_player(true);
    q->add_sample(50, 0, 0, 1e15);
    q->add_sample(0, 0, 0, 5000);
    q->add_sample(1, 0, 0, 5100);
    ASSERT_EQ(q->samples().size(), 2u);
    EXPECT_DOUBLE_EQ(q->samples().front().ct, 5000);
    advance(0.4);
    q->remote_tick(0.016);
    EXPECT_NEAR(q->position.x, 1.0f + 0.12f * 10.0f, 1e-3);
}

TEST_F(PlayerRemote, ShownFollowsOnlyOnChangeAndHiddenFiguresStillReplay) {
    Player* p = add_player(true);
    p->set_shown(false);
    EXPECT_FALSE(p->visible);
    p->add_sample(0, 0, 0, 5000);
    p->add_sample(1, 0, 0, 5100);
    const float walk = p->walk_t;
    advance(0.5);
    p->remote_tick(0.016);
    EXPECT_GT(p->position.x, 0.5f);
    EXPECT_EQ(p->walk_t, walk);  // joints not animated while out of view
    p->set_shown(true);
    EXPECT_TRUE(p->visible);
}
