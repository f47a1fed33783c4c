// The bell run, the ore vein and the RAM monster's rules as tables: the bell's states, drops and score
// floor, the ore's hits, landings, pushes and regrowth, the RAM monster's feeds, piles and hatch.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/OpeningBell.h"
#include "scene/OreVein.h"
#include "scene/RamMonster.h"

// Each row gets a fresh bell, because ring() can change the bell it is called on. START and ASK
// need a wait of 0, no run and no pending request; otherwise the bell only swings.
TEST(OpeningBell, RingStatesAndALostStartReply) {
    struct Case {
        double wait;
        bool offline, online, on, asked;
        OpeningBell::Ring want;
    };
    const Case cases[] = {
        {0, true, false, false, false, OpeningBell::Ring::START},
        {0, false, true, false, false, OpeningBell::Ring::ASK},
        {0, false, false, false, false, OpeningBell::Ring::SWING},  // online mode without a connection
        {10, true, false, false, false, OpeningBell::Ring::SWING},  // cooling down
        {0, true, false, true, false, OpeningBell::Ring::SWING},    // during a run
        {0, false, true, false, true, OpeningBell::Ring::SWING},    // a request waits
    };
    for (const Case& c : cases) {
        OpeningBell b;
        b.on = c.on;
        b.asked = c.asked;
        EXPECT_EQ(b.ring(c.wait, c.offline, c.online), c.want);
        EXPECT_EQ(b.swing, 1.0f);
    }
    OpeningBell b;
    // An ASK marks the bell as asked, so a second ring before the reply only swings. Without
    // forget_request() a lost reply would keep the bell from asking again.
    EXPECT_EQ(b.ring(0, false, true), OpeningBell::Ring::ASK);
    EXPECT_EQ(b.ring(0, false, true), OpeningBell::Ring::SWING);
    b.forget_request();  // the next welcome
    EXPECT_EQ(b.ring(0, false, true), OpeningBell::Ring::ASK);
}

TEST(OpeningBell, ARunDropsAtMostOneHundredAndFiveTokensNoneInTheLastSecond) {
    OpeningBell b;
    b.start(45);
    int drops = 0;
    double last_drop_left = 99;
    const double dt = 1.0 / 120.0;
    while (b.left > 0) {
        // The test counts the run down itself, before calling may_drop(), so last_drop_left is the
        // time the decision was made with. With the last second barred, 100 to 105 drops share
        // about 44 s, one every 0.42 to 0.44 s on average.
        b.left -= dt;
        if (b.may_drop(dt, 0)) {
            ++drops;
            last_drop_left = b.left;
        }
    }
    EXPECT_LE(drops, 105);
    EXPECT_GE(drops, 100);
    EXPECT_GT(last_drop_left, 1.0);
    OpeningBell full;
    full.start(45);
    EXPECT_FALSE(full.may_drop(0.1, OpeningBell::MAX));
    OpeningBell missing;
    missing.start(0);
    EXPECT_EQ(missing.left, 45.0);
}

TEST(OpeningBell, ScoreFloorKindsGrabsAndTexts) {
    OpeningBell b;
    b.start(45);
    b.grab(0);
    b.grab(0);
    EXPECT_EQ(b.score, 2);
    // grab() returns the nominal change, not the applied one: 2 - 3 would be -1, the score stops
    // at 0, and the result is still -3.
    EXPECT_EQ(b.grab(2), -3);
    EXPECT_EQ(b.score, 0);
    b.grab(1);
    EXPECT_EQ(b.score, 3);
    // Rolls below 0.22 give kind 2, from there to below 0.32 kind 1, the rest kind 0. The pairs
    // probe both sides of each limit.
    for (auto [roll, kind] : {std::pair{0.0, 2}, {0.219, 2}, {0.22, 1}, {0.319, 1}, {0.32, 0}, {0.99, 0}})
        EXPECT_EQ(OpeningBell::kind_for(roll), kind) << roll;
    glm::vec3 land(0, 1.05f, 0);
    EXPECT_NEAR(OpeningBell::token_pos(land, 0).y, 1.05f + 7.2f, 1e-5);
    EXPECT_FALSE(OpeningBell::grabs(land, 0.5, glm::vec3(0, 0, 0), true));  // still falling
    // Sideways the reach ends between 1.3 and 1.5. In height, a player 1.05 below the landing
    // point still grabs, one 2.0 above it does not.
    EXPECT_TRUE(OpeningBell::grabs(land, 0.6, glm::vec3(1.3f, 0, 0), false));
    EXPECT_FALSE(OpeningBell::grabs(land, 0.6, glm::vec3(1.5f, 0, 0), false));
    EXPECT_FALSE(OpeningBell::grabs(land, 0.6, glm::vec3(0, 3.05f, 0), false));  // on the podium above
    b.left = 64.2;
    EXPECT_EQ(b.card_title(), "BULL RUN!  1:05");
    EXPECT_EQ(b.card_sub(40), "Grab green stocks, dodge red bears:  3 / 40");
    EXPECT_EQ(b.post_text(40), "BULL RUN 1:05\nSTOCKS 3/40");
    EXPECT_EQ(b.label(0), "OPENING BELL\nBULL RUN!");
    b.on = false;
    EXPECT_EQ(b.label(3600), "OPENING BELL\nRINGS AGAIN IN 60m 00s");
    EXPECT_EQ(b.label(0), "OPENING BELL\nJUMP BY THE BELL TO RING IT!");
    // A value of 0 is raised to 1, while NaN takes the second argument as its fallback.
    EXPECT_EQ(OpeningBell::whole(0, 40), 1);
    EXPECT_EQ(OpeningBell::whole(NAN, 40), 40);
}

TEST(OreVein, ThreeLandingsBreakABlockAndTheLastBlockClaims) {
    OreVein v;
    v.fit(2);
    int need = OreVein::need(3);
    std::vector<glm::vec3> blocks = {{0, 0, 0}, {0.5f, 0, 0}};
    // This point lies over both blocks, so the result depends on list order and on what is already
    // broken: once block 0 is gone, the same spot gives block 1.
    glm::vec3 on_top(0.1f, 1.0f, 0.0f);
    EXPECT_EQ(v.landing_block(blocks, on_top, need), 0);  // both tops: the first in list order
    EXPECT_EQ(v.hit(0, need), OreVein::Hit::SHAKE);
    // A block loses up to a tenth of its size in proportion to its hits: 1 - 0.1 * 1/3 = 0.9667,
    // then 1 - 0.1 * 2/3 = 0.9333.
    EXPECT_NEAR(v.size(0, need), 0.9667f, 1e-4);
    EXPECT_EQ(v.hit(0, need), OreVein::Hit::SHAKE);
    EXPECT_NEAR(v.size(0, need), 0.9333f, 1e-4);
    EXPECT_EQ(v.hit(0, need), OreVein::Hit::BREAK);
    EXPECT_EQ(v.hit(0, need), OreVein::Hit::NONE);
    EXPECT_EQ(v.landing_block(blocks, on_top, need), 1);
    EXPECT_EQ(v.landing_block(blocks, glm::vec3(0.1f, 1.4f, 0), need), -1);
    EXPECT_EQ(v.landing_block(blocks, glm::vec3(2.0f, 1.0f, 0), need), -1);
    EXPECT_EQ(v.label(0, need), "ORE VEIN\nMINE THE ORE!  1/2");
    v.hit(1, need);
    v.hit(1, need);
    EXPECT_EQ(v.hit(1, need), OreVein::Hit::LAST);
    EXPECT_TRUE(v.all_broken(need));
    // the cooldown hides the vein, its end brings it back whole
    EXPECT_TRUE(v.follow(1800));
    EXPECT_EQ(v.label(125, need), "ORE VEIN\nGROWS BACK IN 2m 05s");
    // follow() returns true when the vein's visibility changes; a shorter wait that keeps it
    // hidden gives false.
    EXPECT_FALSE(v.follow(10));
    EXPECT_TRUE(v.follow(0));
    EXPECT_EQ(v.broken(need), 0);
    // a refused claim without a cooldown: marking it hidden restores it on the next frame
    v.shown = false;
    EXPECT_TRUE(v.follow(0));
    for (double h : {0.0, -1.0, double(NAN)}) EXPECT_GE(OreVein::need(h), 1);
}

TEST(OreVein, WalkingIntoBlocksHitsAtMostEveryPushInterval) {
    OreVein v;
    int hits = 0;
    // 0.28 s is 16.8 steps of 1/60 s, so the hits fall on steps 0, 17, 34 and 51; the next would
    // be step 68, past the 60 run here.
    for (int i = 0; i < 60; ++i)  // one second of pushing
        if (v.push_ready(1.0 / 60.0)) {
            ++hits;
            v.pushed();
        }
    EXPECT_EQ(hits, 4);  // 0, 0.28, 0.56, 0.84 s
}

TEST(RamMonster, FeedsWhileFullAreIgnoredAndTheSeventhPays) {
    RamMonster r;
    EXPECT_EQ(r.feed(30, 7), RamMonster::Feed::FULL);
    EXPECT_EQ(r.count, 0);
    // Six of seven feeds leave 1/7 of the pile. The paying seventh sets the count back to 0 and
    // awake to 4.0.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.feed(0, 7), RamMonster::Feed::FED);
    EXPECT_EQ(r.label(0, 7), "RAM MONSTER\nJUMP ON THE TABLES!  6/7");
    EXPECT_NEAR(r.pile_left(0, 7), 1.0f / 7.0f, 1e-6);
    EXPECT_EQ(r.feed(0, 7), RamMonster::Feed::LAST);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.awake, 4.0);
    EXPECT_EQ(r.pile_left(90, 7), 0.0f);
    EXPECT_EQ(r.label(90, 7), "RAM MONSTER\nFULL - HUNGRY IN 1m 30s");
    // no count in the data: every feed pays, no division by zero
    RamMonster z;
    EXPECT_EQ(z.feed(0, 0), RamMonster::Feed::LAST);
    EXPECT_EQ(z.pile_left(0, 0), 1.0f);
}

TEST(RamMonster, HeadTargetsAndTheHatch) {
    RamMonster r;
    EXPECT_EQ(r.head_target(0), RamMonster::PEEK_Y);
    r.awake = 1;
    EXPECT_EQ(r.head_target(0), RamMonster::OUT_Y);
    // A running wait wins over awake: the head sinks although awake is still 1.
    EXPECT_EQ(r.head_target(5), RamMonster::SUNK_Y);
    EXPECT_FALSE(r.doors_visible());
    EXPECT_NEAR(r.door_slide(3.0f), 3.45f, 1e-5);
    EXPECT_NEAR(r.door_dy(), -0.08f, 1e-6);
    r.step_hatch(5, -1.0f, 1.0);  // full, the head still above -3.5: stays open
    EXPECT_EQ(r.hatch, 1.0f);
    // The hatch moves by 1.5 per second: 1 - 0.5 * 1.5 = 0.25. The sideways slide is already 0
    // there, and another full second stops at 0 instead of reaching -1.25.
    r.step_hatch(5, -4.0f, 0.5);
    EXPECT_NEAR(r.hatch, 0.25f, 1e-6);
    EXPECT_TRUE(r.doors_visible());
    EXPECT_NEAR(r.door_slide(3.0f), 0.0f, 1e-6);
    r.step_hatch(5, -4.0f, 1.0);
    EXPECT_EQ(r.hatch, 0.0f);
    EXPECT_NEAR(r.door_dy(), 0.09f, 1e-6);
    r.step_hatch(0, -6.0f, 0.1);  // hungry again: opens
    EXPECT_NEAR(r.hatch, 0.15f, 1e-6);
}
