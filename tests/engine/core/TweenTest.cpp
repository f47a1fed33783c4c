/*
 * Drives easing curves and tweens by hand-fed time and checks the values they write. A tween is a
 * list of steps built by chained calls. Each step() spends its time on the current step or
 * parallel group, carries what is left into the next, and returns whether the tween is still
 * running. The first tests call step() directly on local tweens. The last ones let the frame loop
 * own and advance them, with Weak handles showing when it lets them go.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Tween.h"

namespace {

using engine::Ease;
using engine::EaseMode;

struct Box : engine::Object {
    double x = 0.0;
    float alpha = 1.0f;
};

// At the midpoint each out value is 1 minus the in value, and in-out crosses at 0.5. Only time is
// clamped, not the result: BACK and ELASTIC leave the 0 to 1 range on purpose. For EXPO the bare
// power 2^(10(t - 1)) gives 1/1024 at t = 0, so its end point needs exact handling to pass the
// check.
TEST(Ease, EndPointsAndMidpointsOfEveryCurve) {
    struct Case {
        Ease curve;
        double in, out, in_out;  // values at t = 0.5
    };
    const Case cases[] = {
        {Ease::LINEAR, 0.5, 0.5, 0.5},
        {Ease::SINE, 0.2928932188, 0.7071067812, 0.5},
        {Ease::QUAD, 0.25, 0.75, 0.5},
        {Ease::CUBIC, 0.125, 0.875, 0.5},
        {Ease::QUART, 0.0625, 0.9375, 0.5},
        {Ease::QUINT, 0.03125, 0.96875, 0.5},
        {Ease::EXPO, 0.03125, 0.96875, 0.5},
        {Ease::BACK, -0.0876975, 1.0876975, 0.5},
        {Ease::ELASTIC, -0.015625, 1.015625, 0.5},
        {Ease::BOUNCE, 0.234375, 0.765625, 0.5},
    };
    for (const Case& c : cases) {
        const std::pair<EaseMode, double> modes[] = {
            {EaseMode::IN, c.in}, {EaseMode::OUT, c.out}, {EaseMode::IN_OUT, c.in_out}};
        for (auto [mode, mid] : modes) {
            SCOPED_TRACE(testing::Message() << "curve " << int(c.curve) << " mode " << int(mode));
            EXPECT_NEAR(engine::ease(0.0, c.curve, mode), 0.0, 1e-12);
            EXPECT_NEAR(engine::ease(1.0, c.curve, mode), 1.0, 1e-12);
            EXPECT_NEAR(engine::ease(0.5, c.curve, mode), mid, 1e-7);
            EXPECT_NEAR(engine::ease(-3.0, c.curve, mode), 0.0, 1e-12);  // clamped
            EXPECT_NEAR(engine::ease(7.0, c.curve, mode), 1.0, 1e-12);
        }
    }
}

TEST(Ease, InOutQuartersMirrorInAndOut) {
    // The first half of in-out is the in-curve at double speed, the second half the out-curve.
    for (Ease c : {Ease::SINE, Ease::QUAD, Ease::CUBIC, Ease::EXPO, Ease::BOUNCE}) {
        // With QUAD, the in-curve at 0.5 is 0.25, so in-out at 0.25 must be 0.125.
        EXPECT_NEAR(engine::ease(0.25, c, EaseMode::IN_OUT), engine::ease(0.5, c, EaseMode::IN) / 2, 1e-9);
        EXPECT_NEAR(engine::ease(0.75, c, EaseMode::IN_OUT), 0.5 + engine::ease(0.5, c, EaseMode::OUT) / 2,
                    1e-9);
    }
    // The out-curve is the in-curve turned around: out(t) = 1 - in(1 - t).
    EXPECT_NEAR(engine::ease(0.3, Ease::BACK, EaseMode::OUT),
                1.0 - engine::ease(0.7, Ease::BACK, EaseMode::IN), 1e-12);
}

TEST(Tween, SequenceRunsStepsOneAfterAnother) {
    Box b;
    std::vector<std::string> log;
    engine::Tween tw;
    tw.tween_property(&b, &b.x, 10.0, 1.0)
        .tween_callback([&] { log.push_back("half"); })
        .tween_property(&b, &b.x, 0.0, 1.0)
        .tween_callback([&] { log.push_back("end:" + std::to_string(int(b.x))); });
    tw.finished.connect([&] { log.push_back("finished"); });
    tw.step(0.5);
    EXPECT_DOUBLE_EQ(b.x, 5.0);
    // The total is now 1.25 s. The first step uses 0.5 s, its callback fires, and the remaining
    // 0.25 s moves x a quarter of the way from 10 back to 0.
    tw.step(0.75);  // crosses into the second step with the time left over
    EXPECT_DOUBLE_EQ(b.x, 7.5);
    EXPECT_EQ(log, (std::vector<std::string>{"half"}));
    EXPECT_TRUE(tw.step(0.5));
    // The step that reaches the end already returns false, after running the last callback and
    // then finished. Further steps fire neither again.
    EXPECT_FALSE(tw.step(0.25));
    EXPECT_DOUBLE_EQ(b.x, 0.0);
    EXPECT_TRUE(tw.is_finished());
    EXPECT_EQ(log, (std::vector<std::string>{"half", "end:0", "finished"}));
    EXPECT_FALSE(tw.step(1.0));
    EXPECT_EQ(log.size(), 3u);
}

TEST(Tween, PropertyStartsFromTheValueWhenItsStepBegins) {
    Box b;
    engine::Tween tw;
    tw.tween_interval(1.0).tween_property(&b, &b.x, 10.0, 1.0);
    tw.step(0.5);
    b.x = 6.0;  // changed after the tween was made, before its step starts
    // At 1.5 s the property step is half done. It runs from 6 to 10 and so gives 8; a start value
    // captured at creation would have given 5.
    tw.step(1.0);
    EXPECT_DOUBLE_EQ(b.x, 8.0);
}

TEST(Tween, ParallelGroupWaitsForItsLongestStep) {
    Box b;
    // Starting at -1 shows whether the setter has run at all, since its first written value would
    // be 0 or more.
    double custom = -1.0;
    glm::vec3 pos(0.0f);
    engine::Tween tw;
    // parallel() joins only the next step to the current one. The group lasts 2 s because of pos,
    // although x is done after 1 s, so custom begins at 2 s and is half way at 2.5 s.
    tw.tween_property(&b, &b.x, 1.0, 1.0)
        .parallel()
        .tween_value<glm::vec3>(glm::vec3(0), glm::vec3(2, 4, 6), 2.0, [&](const glm::vec3& v) { pos = v; })
        .tween_value<double>(0.0, 1.0, 1.0, [&](const double& v) { custom = v; });
    tw.step(1.0);
    EXPECT_DOUBLE_EQ(b.x, 1.0);
    EXPECT_FLOAT_EQ(pos.y, 2.0f);
    EXPECT_DOUBLE_EQ(custom, -1.0);  // next in sequence: starts after the group's longest step
    tw.step(1.5);
    EXPECT_FLOAT_EQ(pos.z, 6.0f);
    EXPECT_DOUBLE_EQ(custom, 0.5);
}

TEST(Tween, SetParallelRunsEverythingTogetherUntilChain) {
    double a = 0, b = 0, c = 0;
    engine::Tween tw;
    // Here steps join one group by default, and chain() makes the next step wait for that group: c
    // starts at 2 s, when b ends, and not at 1 s with a.
    tw.set_parallel()
        .tween_value<double>(0, 1, 1.0, [&](const double& v) { a = v; })
        .tween_value<double>(0, 1, 2.0, [&](const double& v) { b = v; })
        .chain()
        .tween_value<double>(0, 1, 1.0, [&](const double& v) { c = v; });
    tw.step(1.0);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(b, 0.5);
    EXPECT_DOUBLE_EQ(c, 0.0);
    tw.step(1.5);
    EXPECT_DOUBLE_EQ(c, 0.5);
}

TEST(Tween, DelayAndEasePerStep) {
    Box b;
    engine::Tween tw;
    tw.set_default_ease(Ease::QUAD, EaseMode::IN)
        .tween_property(&b, &b.x, 1.0, 1.0)
        .set_delay(0.5)
        .tween_property(&b, &b.alpha, 0.0f, 1.0)
        .set_ease(Ease::LINEAR, EaseMode::IN);
    // The delay counts as part of its step, so x moves from 0.5 s to 1.5 s. Half way through, QUAD
    // gives 0.5 * 0.5 = 0.25. The later set_ease affects only the alpha step: a quarter in, linear
    // gives 0.75 where the default curve would give 0.9375.
    tw.step(0.5);
    EXPECT_DOUBLE_EQ(b.x, 0.0);
    tw.step(0.5);
    EXPECT_DOUBLE_EQ(b.x, 0.25);
    tw.step(0.5);
    EXPECT_DOUBLE_EQ(b.x, 1.0);
    tw.step(0.25);
    EXPECT_FLOAT_EQ(b.alpha, 0.75f);
}

TEST(Tween, KillStopsWithoutFinishing) {
    Box b;
    bool finished = false, called = false;
    engine::Tween tw;
    tw.tween_property(&b, &b.x, 10.0, 1.0).tween_callback([&] { called = true; });
    tw.finished.connect([&] { finished = true; });
    tw.step(0.5);
    // Killing leaves x where the last step put it. It neither jumps to the end value nor runs the
    // pending callback or finished.
    tw.kill();
    EXPECT_FALSE(tw.step(1.0));
    EXPECT_DOUBLE_EQ(b.x, 5.0);
    EXPECT_FALSE(called);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(tw.is_valid());
}

TEST(Tween, CallbackMayKillItsOwnTween) {
    double x = 0;
    engine::Tween tw;
    // The kill happens in the middle of step(), which must check for it after the callback.
    // Otherwise the leftover 0.5 s would flow into the value step and set x to 0.5.
    tw.tween_callback([&] { tw.kill(); }).tween_value<double>(0, 1, 1.0, [&](const double& v) { x = v; });
    EXPECT_FALSE(tw.step(0.5));
    EXPECT_DOUBLE_EQ(x, 0.0);
}

TEST(Tween, StepOfDeadTargetStopsTheTween) {
    auto b = std::make_unique<Box>();
    Box* raw = b.get();
    int calls = 0;
    engine::Tween tw;
    // The object pointer is passed beside the field pointer so that the tween can watch the
    // object's life. The field pointer alone cannot tell that its memory is gone.
    tw.tween_property(raw, &raw->x, 1.0, 1.0).tween_callback([&] { ++calls; });
    tw.step(0.5);
    b.reset();
    EXPECT_FALSE(tw.step(1.0));  // never writes into the freed box
    EXPECT_EQ(calls, 0);
}

TEST(Tween, LoopsRepeatAndZeroLengthLoopDoesNotSpin) {
    int calls = 0;
    engine::Tween twice;
    twice.set_loops(2).tween_callback([&] { ++calls; }).tween_interval(1.0);
    // A step of zero time still runs the callback at the start of the first pass. The next full
    // second ends that pass and begins the second, which makes two calls.
    twice.step(0.0);
    twice.step(1.0);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(twice.step(1.0));
    EXPECT_EQ(calls, 2);

    int spins = 0;
    engine::Tween forever;
    // Zero loops means repeat forever. This tween takes no time, so a step that kept looping until
    // its time was used up would never return. The bounds allow one or two passes per step.
    forever.set_loops(0).tween_callback([&] { ++spins; });
    EXPECT_TRUE(forever.step(0.016));
    EXPECT_TRUE(forever.step(0.016));
    EXPECT_LE(spins, 4);
    EXPECT_GE(spins, 2);
}

class LoopTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::reset_loop();
        engine::set_clock(&clock);
    }
    void TearDown() override {
        engine::reset_loop();
        // The clock is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture is destroyed.
        engine::set_clock(nullptr);
    }
    engine::ManualClock clock;
};

TEST_F(LoopTweenTest, LoopStepsTweensAndReleasesThemWhenDone) {
    Box b;
    // The loop owns the tween. The chained calls return that same tween by reference, so its
    // address can be kept in a handle that does not prolong its life.
    engine::Weak<engine::Tween> tw = &engine::create_tween(&b).tween_property(&b, &b.x, 1.0, 0.5);
    engine::advance_frame(0.25);
    EXPECT_DOUBLE_EQ(b.x, 0.5);
    ASSERT_TRUE(tw);
    engine::advance_frame(0.25);
    EXPECT_DOUBLE_EQ(b.x, 1.0);
    EXPECT_FALSE(tw);  // finished and released by the loop
}

TEST_F(LoopTweenTest, TweenBoundToDeadObjectStopsSilently) {
    auto owner = std::make_unique<Box>();
    double x = 0;
    bool finished = false;
    auto& t =
        engine::create_tween(owner.get()).tween_value<double>(0, 1, 1.0, [&](const double& v) { x = v; });
    t.finished.connect([&] { finished = true; });
    engine::Weak<engine::Tween> tw = &t;
    engine::advance_frame(0.5);
    owner.reset();
    engine::advance_frame(0.5);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(tw);
}

TEST_F(LoopTweenTest, KillTweensOfAndKillThroughWeakHandle) {
    Box a, b;
    engine::Weak<engine::Tween> ta = &engine::create_tween(&a).tween_property(&a, &a.x, 1.0, 1.0);
    engine::Weak<engine::Tween> tb = &engine::create_tween(&b).tween_property(&b, &b.x, 1.0, 1.0);
    engine::advance_frame(0.5);
    engine::kill_tweens_of(&a);
    // The handle is tested first because the loop may already have released the tween. Killed
    // tweens are gone after the next frame, whether stopped by bound object or by handle.
    if (tb) tb->kill();
    engine::advance_frame(0.5);
    EXPECT_DOUBLE_EQ(a.x, 0.5);
    EXPECT_DOUBLE_EQ(b.x, 0.5);
    EXPECT_FALSE(ta);
    EXPECT_FALSE(tb);
}

}  // namespace
