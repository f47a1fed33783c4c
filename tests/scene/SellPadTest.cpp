#include <gtest/gtest.h>

#include "scene/SellPad.h"

TEST(SellPad, SellsOnceASecondOfflineAndNeverOnAnEmptyBag) {
    SellPad pad;
    SellPad::Frame f{1.0 / 60.0, 30, true, true, false};
    EXPECT_TRUE(pad.step(f));  // the first frame on the pad sells
    f.bag_n = 0;               // offline the backpack is empty at once
    int sales = 0;
    for (int i = 0; i < 120; ++i) sales += pad.step(f);
    EXPECT_EQ(sales, 0);
    f.bag_n = 5;
    f.on_pad = false;
    EXPECT_FALSE(pad.step(f));
    f.on_pad = true;
    EXPECT_TRUE(pad.step(f));
}

TEST(SellPad, OnlineWaitsForTheAnswerOfTheLastSale) {
    SellPad pad;
    SellPad::Frame f{1.0 / 60.0, 30, true, false, true};
    EXPECT_TRUE(pad.step(f));
    int sales = 0;
    for (int i = 0; i < 120; ++i) sales += pad.step(f);  // the server has not answered yet
    EXPECT_EQ(sales, 0);
    pad.answered();
    EXPECT_TRUE(pad.step(f));
    f.online = false;  // not connected: no sale
    pad.answered();
    for (int i = 0; i < 120; ++i) EXPECT_FALSE(pad.step(f));
}

TEST(SellPad, ArrowAndCardTable) {
    struct Case {
        bool full;
        float dist;
        bool switching, tutorial, panel;
        bool arrow, card;
    };
    const float r = 2.3f;
    const Case cases[] = {
        {true, r + 2.0f, false, false, false, true, true},    // full, 2 m beyond the edge
        {true, r + 0.9f, false, false, false, false, false},  // within r + 1
        {false, r + 5.0f, false, false, false, false, false},
        {true, r + 5.0f, true, false, false, false, false},  // switching level
        {true, r + 5.0f, false, true, false, true, false},   // the tutorial never shows the card
        {true, r + 5.0f, false, false, true, true, false},   // a shop panel hides the card
    };
    for (const Case& c : cases) {
        bool arrow = SellPad::arrow_shown(c.full, c.dist, r, c.switching);
        EXPECT_EQ(arrow, c.arrow) << c.dist;
        EXPECT_EQ(SellPad::card_shown(c.tutorial, arrow, c.panel), c.card) << c.dist;
    }
    EXPECT_NEAR(SellPad::ring_pulse(3.14159265 / 12.0, true), 1.06f, 1e-5f);
    EXPECT_NEAR(SellPad::ring_pulse(3.14159265 / 5.0, false), 1.03f, 1e-5f);
}

TEST(SellPad, ArrowLiesTowardTheTarget) {
    auto a = SellPad::arrow_pose({1, 0, 1}, {10, 0, 0}, 0.0);
    EXPECT_NEAR(a.pos.x, 2.7f, 1e-5f);
    EXPECT_NEAR(a.pos.y, 0.15f, 1e-5f);
    EXPECT_NEAR(a.pos.z, 1.0f, 1e-5f);
    EXPECT_NEAR(a.yaw, 1.5707963f, 1e-5f);
    a = SellPad::arrow_pose({0, 0, 0}, {0, 5, -3}, 3.14159265 / 12.0);  // bob at its farthest
    EXPECT_NEAR(a.pos.z, -1.85f, 1e-5f);
    EXPECT_NEAR(std::abs(a.yaw), 3.14159265f, 1e-5f);
}
