/*
 * Drives the frame loop by hand with a manual clock, so timers, frame delays and deferred calls
 * run at known moments without waiting. The loop and the installed clock are global, and the
 * fixture resets both around each test. Most tests queue callbacks that record into locals, step
 * frames with advance_frame, and then check what ran and in which order. Where the moment within a
 * frame matters, they call process_frame or end_frame separately.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Object.h"

namespace {

// Gives callbacks an owner that can be destroyed while they are still pending.
struct Target : engine::Object {};

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::reset_loop();
        engine::set_clock(&clock);
    }
    // Pending callbacks refer to locals of the finished test, so they are dropped here, and the
    // clock is uninstalled before the member is destroyed.
    void TearDown() override {
        engine::reset_loop();
        engine::set_clock(nullptr);
    }
    engine::ManualClock clock{100.0};
};

TEST_F(LoopTest, ManualClockDrivesNowTicksAndUnixTime) {
    EXPECT_EQ(&engine::clock(), &clock);
    double unix0 = engine::clock().unix_time();
    clock.advance(1.25);
    EXPECT_DOUBLE_EQ(engine::clock().now(), 101.25);
    // Ticks are whole milliseconds of the same time: 101.25 s gives 101250.
    EXPECT_EQ(engine::clock().ticks_msec(), 101250);
    EXPECT_DOUBLE_EQ(engine::clock().unix_time(), unix0 + 1.25);
    clock.advance(-5.0);  // monotonic: never goes back
    EXPECT_DOUBLE_EQ(engine::clock().now(), 101.25);
}

TEST_F(LoopTest, DestroyedManualClockUninstallsItself) {
    {
        engine::ManualClock temp(5.0);
        engine::set_clock(&temp);
        EXPECT_DOUBLE_EQ(engine::clock().now(), 5.0);
    }
    // The fallback is the system clock, not the fixture's clock that temp had replaced.
    EXPECT_NE(dynamic_cast<engine::SystemClock*>(&engine::clock()), nullptr);
    double a = engine::clock().now();
    EXPECT_GE(engine::clock().now(), a);
    EXPECT_GT(engine::clock().unix_time(), 1.6e9);
}

TEST_F(LoopTest, TimerFiresOnceWhenItsTimeComes) {
    int fired = 0;
    auto id = engine::after(1.0, nullptr, [&] { ++fired; });
    EXPECT_TRUE(engine::timer_pending(id));
    // The steps add up to 0.5, 0.99 and 1.0 s: the timer fires in the frame that reaches its time,
    // not in the one after.
    engine::advance_frame(0.5);
    EXPECT_EQ(fired, 0);
    engine::advance_frame(0.49);
    EXPECT_EQ(fired, 0);
    engine::advance_frame(0.01);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(engine::timer_pending(id));
    engine::advance_frame(5.0);
    EXPECT_EQ(fired, 1);
}

TEST_F(LoopTest, DueTimersFireInOrderOfTheirTime) {
    std::vector<std::string> log;
    engine::after(0.3, nullptr, [&] { log.push_back("c"); });
    engine::after(0.1, nullptr, [&] { log.push_back("a"); });
    engine::after(0.2, nullptr, [&] { log.push_back("b"); });
    // Due at the same time as "b", so the order of creation decides.
    engine::after(0.2, nullptr, [&] { log.push_back("b2"); });
    engine::advance_frame(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b2", "c"}));
}

TEST_F(LoopTest, CancelledTimerAndTimerOfDeadTargetNeverFire) {
    int fired = 0;
    auto t = std::make_unique<Target>();
    auto a = engine::after(0.1, nullptr, [&] { ++fired; });
    auto b = engine::after(0.1, t.get(), [&] { ++fired; });
    // A timer cancelled by an earlier one of the same frame stays cancelled.
    engine::TimerId c = 0;
    // The lambda reads c when it fires, after the next line has assigned it. Being due at 0.05, it
    // runs before the 0.1 timer it cancels, though one frame makes both due.
    engine::after(0.05, nullptr, [&] { engine::cancel_timer(c); });
    c = engine::after(0.1, nullptr, [&] { ++fired; });
    engine::cancel_timer(a);
    t.reset();
    EXPECT_FALSE(engine::timer_pending(b));
    engine::advance_frame(1.0);
    EXPECT_EQ(fired, 0);
    engine::cancel_timer(a);  // already gone: harmless
    // 0 names no timer, so an id that was never assigned can be cancelled too.
    engine::cancel_timer(0);
}

TEST_F(LoopTest, TimerMadeByATimerWaitsForTheNextFrame) {
    std::vector<int64_t> frames;
    engine::after(0.0, nullptr, [&] {
        frames.push_back(engine::frame_count());
        // Already due when made, yet held until frame 1. Otherwise a callback that keeps setting
        // zero timers could keep one frame from ending.
        engine::after(0.0, nullptr, [&] { frames.push_back(engine::frame_count()); });
    });
    engine::advance_frame(0.016);
    engine::advance_frame(0.016);
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 1}));
}

TEST_F(LoopTest, AfterFramesWaitsWholeFrames) {
    struct Case {
        int n;
        int64_t fires_in_frame;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 5}}) {
        // Returns frame_count to 0, so the expected frame numbers hold for each case.
        engine::reset_loop();
        int64_t fired_in = -1;
        // The count starts with the current frame: 0 fires in the next frame processed, frame 0,
        // and 2 fires in frame 2, the third call to advance_frame.
        engine::after_frames(c.n, nullptr, [&] { fired_in = engine::frame_count(); });
        for (int i = 0; i < 8; ++i) engine::advance_frame(0.016);
        EXPECT_EQ(fired_in, c.fires_in_frame) << "n=" << c.n;
    }
}

TEST_F(LoopTest, AfterFramesIsCancellableAndSkipsDeadTarget) {
    int fired = 0;
    auto t = std::make_unique<Target>();
    auto id = engine::after_frames(1, nullptr, [&] { ++fired; });
    engine::after_frames(1, t.get(), [&] { ++fired; });
    engine::cancel_timer(id);
    t.reset();
    engine::advance_frame(0.016);
    engine::advance_frame(0.016);
    EXPECT_EQ(fired, 0);
}

TEST_F(LoopTest, DeferredCallsRunAtEndOfFrameInOrderIncludingOnesTheyQueue) {
    std::vector<std::string> log;
    engine::call_deferred(nullptr, [&] {
        log.push_back("a");
        engine::call_deferred(nullptr, [&] { log.push_back("queued by a"); });
    });
    engine::call_deferred(nullptr, [&] { log.push_back("b"); });
    // process_frame neither runs deferred calls nor counts the frame; both happen in end_frame.
    engine::process_frame(0.016);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine::frame_count(), 0);
    engine::end_frame();
    // A call queued by "a" joins the end of the queue, behind "b", but still runs in the same
    // frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "queued by a"}));
    EXPECT_EQ(engine::frame_count(), 1);
}

TEST_F(LoopTest, DeferredCallOfTargetFreedBeforeItRunsIsSkipped) {
    auto t = std::make_unique<Target>();
    bool ran = false;
    engine::call_deferred(t.get(), [&] { ran = true; });
    // The target is tested when the call is due, so destroying it after queueing is enough to skip
    // the call.
    t.reset();
    engine::end_frame();
    EXPECT_FALSE(ran);
}

TEST_F(LoopTest, EndlesslyRequeueingCallDoesNotHangTheFrame) {
    int runs = 0;
    // Needs a named std::function, because the lambda must be able to queue itself again.
    std::function<void()> again = [&] {
        ++runs;
        engine::call_deferred(nullptr, again);
    };
    engine::call_deferred(nullptr, again);
    engine::end_frame();
    // end_frame gives up after a limited number of runs and leaves the remainder queued, which the
    // second end_frame picks up.
    EXPECT_GT(runs, 1);
    int first = runs;
    engine::end_frame();
    EXPECT_GT(runs, first);
    engine::reset_loop();
}

TEST_F(LoopTest, ResetDropsEverythingPending) {
    int fired = 0;
    engine::after(0.1, nullptr, [&] { ++fired; });
    engine::after_frames(1, nullptr, [&] { ++fired; });
    engine::call_deferred(nullptr, [&] { ++fired; });
    // No time passes and this is frame 0, so the deferred call is the one that runs; the two
    // others are still waiting when the loop is reset.
    engine::advance_frame(0.0);
    EXPECT_EQ(fired, 1);
    engine::reset_loop();
    engine::advance_frame(1.0);
    engine::advance_frame(1.0);
    EXPECT_EQ(fired, 1);
    // The reset also restarts the count, so the frame before it is not included.
    EXPECT_EQ(engine::frame_count(), 2);
}

}  // namespace
