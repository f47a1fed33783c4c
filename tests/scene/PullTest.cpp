/*
 * Drives the pacing and pooling helpers behind coin pulls and popups without the game scene.
 * PullLimiter is asked once a frame with ready, and its timer starts again when the caller answers
 * with spend or hold. FlyerPool and PopupPool hand out a bounded number of objects, return null
 * when none is free and reuse what has been released.
 */
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/text/Label3D.h"
#include "scene/FlyerPool.h"
#include "scene/PopupPool.h"
#include "scene/PullLimiter.h"

TEST(PullLimiter, PacesPullsByRateAndFrame) {
    struct Case {
        double rate, fps;
        int frames, pulls;
    };
    // 4/s at 60 fps: one every quarter second; 120/s at 60 fps: one a frame and no more.
    const Case cases[] = {{4.0, 60.0, 60, 4}, {120.0, 60.0, 60, 60}, {1.0, 60.0, 59, 0}};
    for (const Case& c : cases) {
        PullLimiter pl;
        int pulls = 0;
        for (int i = 0; i < c.frames; ++i)
            if (pl.ready(1.0 / c.fps, c.rate, 0, 0, 100)) {
                // ready alone takes nothing; without this call the timer would stay full and the
                // next frame would pull again.
                pl.spend();
                ++pulls;
            }
        EXPECT_EQ(pulls, c.pulls) << c.rate << "/s";
    }
}

TEST(PullLimiter, CapacityCountsCoinsInFlight) {
    struct Case {
        int bag, flying, cap;
        bool pulls;
    };
    const Case cases[] = {
        {9, 0, 10, true},    // one unit below capacity still pulls (a 5-unit coin then overfills)
        {14, 0, 10, false},  // overfilled: no more
        {8, 2, 10, false},   // two coins in the air fill it
        {7, 2, 10, true},
    };
    for (const Case& c : cases) {
        PullLimiter pl;
        // A step of 1 s at 2 pulls a second is past the half second needed, so capacity alone
        // decides.
        EXPECT_EQ(pl.ready(1.0, 2.0, c.bag, c.flying, c.cap), c.pulls) << c.bag << "+" << c.flying;
    }
}

TEST(PullLimiter, TimerStaysFullWithoutACoinAndRestartsWhenHeld) {
    PullLimiter pl;
    // These refused frames still add up to 0.1 s. With the 0.249 s below that passes the 0.25 s a
    // pull takes at 4 a second, which 0.249 s alone would not.
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(pl.ready(0.001, 4.0, 0, 0, 10));
    EXPECT_TRUE(pl.ready(0.249, 4.0, 0, 0, 10));
    // no coin in range: nothing spent, the next frame pulls at once
    EXPECT_TRUE(pl.ready(0.001, 4.0, 0, 0, 10));
    pl.hold();
    EXPECT_FALSE(pl.ready(0.01, 4.0, 0, 0, 10));
    EXPECT_FALSE(pl.ready(0.01, 0.0, 0, 0, 10));  // a broken rate pulls nothing
}

namespace {
struct FakeCoin {
    bool active = false, ghost = false;
    int units = 1;
};
}  // namespace

TEST(FlyerPool, FortyNinthCoinWaitsForAFreeOne) {
    // The vector owns the coins and the pool gets plain pointers, so it is declared first and
    // outlives the pool.
    std::vector<std::unique_ptr<FakeCoin>> made;
    FlyerPool<FakeCoin> pool([&] {
        made.push_back(std::make_unique<FakeCoin>());
        return made.back().get();
    });
    for (int i = 0; i < 48; ++i) {
        FakeCoin* c = pool.get();
        ASSERT_NE(c, nullptr);
        // The caller marks the coin as taken; clearing the flag further down is all it takes to
        // free it.
        c->active = true;
        c->ghost = i % 2 == 1;
    }
    EXPECT_EQ(pool.get(), nullptr);
    EXPECT_EQ(made.size(), 48u);
    // The 24 coins with odd numbers are ghosts and are left out.
    EXPECT_EQ(pool.own_in_flight(), 24);
    made[7]->active = false;
    EXPECT_EQ(pool.get(), made[7].get());
}

class PopupPoolTest : public scenetest::LoopTest {};

TEST_F(PopupPoolTest, EleventhPopupIsDroppedAndLabelsComeBack) {
    engine::Node root;
    PopupPool pool(&root, nullptr);
    for (int i = 0; i < 10; ++i) ASSERT_NE(pool.show({0, 0, 0}, "+1", {1, 1, 1, 1}), nullptr);
    EXPECT_EQ(pool.show({0, 0, 0}, "+1", {1, 1, 1, 1}), nullptr);
    EXPECT_EQ(root.child_count(), 10u);
    for (int i = 0; i < 48; ++i) engine::advance_frame(1.0 / 60.0);
    EXPECT_TRUE(pool.labels[0]->visible);  // 0.8 s in: still fading
    for (int i = 0; i < 6; ++i) engine::advance_frame(1.0 / 60.0);
    for (auto* l : pool.labels) EXPECT_FALSE(l->visible);
    engine::Label3D* l = pool.show({1, 2, 3}, "UPGRADED!", {0.5f, 1, 0.5f, 1});
    EXPECT_EQ(l, pool.labels[0]);
    EXPECT_EQ(root.child_count(), 10u);
    engine::advance_frame(0.8);
    EXPECT_NEAR(l->position.y, 3.3f, 1e-4f);
}

TEST(PopupBatch, FirstCoinShowsAtOnceThenCoinsAreSummed) {
    PopupPool pool(nullptr, nullptr);
    EXPECT_FALSE(pool.flush(1.0));  // nothing landed
    pool.add_value(3);
    auto v = pool.flush(1.0 / 60.0);  // quiet spell before: at once
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 3);
    pool.add_value(2);
    EXPECT_FALSE(pool.flush(0.05));
    pool.add_value(5);
    EXPECT_FALSE(pool.flush(0.05));
    v = pool.flush(0.05);
    ASSERT_TRUE(v);
    // The 3 has been shown already; 2 and 5 waited together through three steps of 0.05 s.
    EXPECT_EQ(*v, 7);
}
