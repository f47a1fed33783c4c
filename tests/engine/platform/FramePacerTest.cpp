/*
 * Simulates frame timing with plain numbers instead of a real clock, and checks how long the pacer
 * asks the caller to wait after each frame. The caller passes the frame's start, its end and
 * whether vsync was accepted, and adds the returned wait before starting the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/platform/FramePacer.h"

namespace {

using engine::FramePacer;

// Frames that take `work` seconds each, started when the pacer says; returns the waits.
std::vector<double> run(FramePacer& p, int frames, double work, bool vsync, double vsync_period = 0.0) {
    std::vector<double> waits;
    double t = 0.0;
    for (int i = 0; i < frames; ++i) {
        double start = t;
        // A working swap blocks until the refresh, so the frame lasts as long as the slower of the
        // two.
        t += std::max(work, vsync ? vsync_period : 0.0);
        double w = p.wait_after(start, t, vsync);
        waits.push_back(w);
        t += w;
    }
    return waits;
}

TEST(FramePacer, PacesToTheRefreshWhereVsyncIsNotInEffect) {
    struct Case {
        const char* what;
        double hz;
        bool vsync;
        double vsync_period;  // what the swap really waits
        bool uncapped;
        double want_fps;  // over the last frames
        bool effective;
    };
    const Case cases[] = {
        {"vsync throttles", 60, true, 1.0 / 60, false, 60, true},
        {"vsync refused", 60, false, 0, false, 60, false},
        {"vsync accepted but not throttling", 75, true, 0, false, 75, false},
        {"refresh unknown", 0, false, 0, false, 60, false},
        {"uncapped", 60, false, 0, true, 1000, false},
    };
    for (const auto& c : cases) {
        FramePacer p;
        p.set_rate(c.hz);
        p.set_uncapped(c.uncapped);
        auto waits = run(p, 200, 0.001, c.vsync, c.vsync_period);
        double span = 0.0;
        // The first 100 frames are left out to give the pacer time to notice whether vsync really
        // throttles.
        for (size_t i = 100; i < waits.size(); ++i)
            span += std::max(0.001, c.vsync ? c.vsync_period : 0.0) + waits[i];
        EXPECT_NEAR(100.0 / span, c.want_fps, c.want_fps * 0.01) << c.what;
        if (c.vsync) {
            EXPECT_EQ(p.vsync_effective(), c.effective) << c.what;
        }
    }
}

TEST(FramePacer, ASlowFrameIsNotFollowedByABurst) {
    FramePacer p;
    p.set_rate(60);
    double t = 0.0;
    for (int i = 0; i < 5; ++i) t += 0.001 + p.wait_after(t, t + 0.001, false);
    double start = t;
    t += 0.2;  // a stall
    EXPECT_EQ(p.wait_after(start, t, false), 0.0);
    start = t;
    // The 0.2 s stall spans twelve refreshes, but the schedule starts afresh from the late frame:
    // after 1 ms of work the wait is the rest of one full period.
    EXPECT_NEAR(p.wait_after(start, t + 0.001, false), 1.0 / 60 - 0.001, 1e-9);
}

}  // namespace
