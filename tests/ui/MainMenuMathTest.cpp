// The menu's layout and camera framing, and the avatar's turn: pure maths, no scene.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Node3D.h"
#include "ui/MainMenu.h"
#include "ui/MenuLayout.h"
#include "ui/MenuTurn.h"

namespace {

constexpr double TAU = 6.283185307179586;

// Where the look point (the avatar's chest) lands on screen through the layout's camera.
glm::vec2 chest_on_screen(const MenuLayout::Result& r, glm::vec2 vp) {
    engine::Camera3D cam;
    cam.fov = MenuLayout::FOV;
    cam.position = r.cam_pos;
    cam.look_at(r.cam_target);
    return cam.project(glm::vec3(0, 1.75f, 0), vp);
}

TEST(MenuLayout, PortraitStacksLogoAvatarAndButtonsAndFramesTheBand) {
    MenuLayout::Input in;
    in.vp = {720, 1280};
    in.buttons_h = 242;
    MenuLayout::Result r = MenuLayout::compute(in);
    EXPECT_TRUE(r.portrait);
    EXPECT_EQ(r.chip_pos, glm::vec2(30, 28));
    EXPECT_FLOAT_EQ(r.chip_limit, 720 - 30 - 160);
    EXPECT_EQ(r.logo_pos, glm::vec2(36, 84));
    EXPECT_EQ(r.logo_size, glm::vec2(648, 290));
    EXPECT_EQ(r.buttons_pos, glm::vec2(100, 1280 - 40 - 242));
    EXPECT_EQ(r.buttons_size, glm::vec2(520, 242));
    EXPECT_FLOAT_EQ(r.hint_pos.y, r.buttons_pos.y - 50);
    EXPECT_FLOAT_EQ(r.hint_w, 720);
    EXPECT_FLOAT_EQ(r.band_top, 84 + 290 - 10);
    EXPECT_FLOAT_EQ(r.band_bottom, r.hint_pos.y + 10);
    // The chest sits at the middle of the band, horizontally centred.
    glm::vec2 p = chest_on_screen(r, in.vp);
    EXPECT_NEAR(p.x, 360, 1.0);
    EXPECT_NEAR(p.y, (r.band_top + r.band_bottom) / 2, 1.5);
    // 3.1 m of height fill the band exactly here (the height is the tighter limit).
    float t = std::tan(MenuLayout::FOV * 0.5f * 3.14159265f / 180.0f);
    float vis = 2 * t * r.distance;
    EXPECT_NEAR(vis * (r.band_bottom - r.band_top) / in.vp.y, 3.1f, 1e-3);
    EXPECT_GE(vis * r.aspect, 2.7f - 1e-3f);
}

TEST(MenuLayout, LandscapePutsTheAvatarInTheLeftHalf) {
    MenuLayout::Input in;
    in.vp = {1280, 720};
    in.buttons_h = 242;
    MenuLayout::Result r = MenuLayout::compute(in);
    EXPECT_FALSE(r.portrait);
    EXPECT_FLOAT_EQ(r.chip_limit, 640 - 30 - 160);
    EXPECT_EQ(r.logo_pos, glm::vec2(640, 70));
    EXPECT_FLOAT_EQ(r.logo_size.x, 640);
    EXPECT_EQ(r.buttons_pos, glm::vec2(640 + 60, 720 - 60 - 242));
    EXPECT_EQ(r.hint_pos, glm::vec2(0, 660));
    EXPECT_FLOAT_EQ(r.hint_w, 640);
    EXPECT_FLOAT_EQ(r.band_top, 110);
    EXPECT_FLOAT_EQ(r.band_bottom, 660);
    EXPECT_FLOAT_EQ(r.aspect, 1280.0f / 720.0f / 2);
    glm::vec2 p = chest_on_screen(r, in.vp);
    // Within 1 %: the shift is measured at the camera's distance d, the look point lies a little further.
    EXPECT_NEAR(p.x, 320, 3.2);
    EXPECT_NEAR(p.y, (110 + 660) / 2.0f, 1.5);
    // Further back than the bare fit, by the landscape factor.
    float t = std::tan(MenuLayout::FOV * 0.5f * 3.14159265f / 180.0f);
    float frac = (660.0f - 110.0f) / 720.0f;
    float bare = std::max(3.1f / (2 * frac * t), 2.7f / (2 * t * r.aspect));
    EXPECT_NEAR(r.distance, bare * 1.35f, 1e-3);
}

TEST(MenuLayout, ABandShorterThanAQuarterIsFramedAsAQuarter) {
    float t = std::tan(MenuLayout::FOV * 0.5f * 3.14159265f / 180.0f);
    for (float h : {760.0f, 800.0f, 900.0f}) {
        MenuLayout::Input in;
        in.vp = {720, h};
        in.buttons_h = 242;
        MenuLayout::Result r = MenuLayout::compute(in);
        ASSERT_LT((r.band_bottom - r.band_top) / h, 0.25f) << h;
        float quarter = 3.1f / (2 * 0.25f * t);
        float width_fit = 2.7f / (2 * t * r.aspect);
        EXPECT_NEAR(r.distance, std::max(quarter, width_fit), 1e-3) << h;
    }
}

TEST(MenuLayout, PhoneInsetsComeFromTheSafeArea) {
    MenuLayout::Input in;
    in.vp = {720, 1280};
    // A 360x640 point window whose top 20 points and bottom 10 points are covered; 8 points on the left.
    MenuLayout::mobile_insets(in, {360, 640}, {8, 20, 352, 610});
    EXPECT_FLOAT_EQ(in.top, 40);
    EXPECT_FLOAT_EQ(in.bottom, 20);
    EXPECT_FLOAT_EQ(in.chip_x, 46);
    MenuLayout::Result r = MenuLayout::compute(in);
    EXPECT_EQ(r.chip_pos, glm::vec2(46, 68));
    // Nothing known about the window: nothing changes.
    MenuLayout::Input none;
    MenuLayout::mobile_insets(none, {0, 0}, {8, 20, 352, 610});
    EXPECT_FLOAT_EQ(none.top, 0);
    EXPECT_FLOAT_EQ(none.chip_x, 30);
}

TEST(MenuTurn, SwingsBackToTheNearestFrontNeverUnwindingTurns) {
    const double front = MainMenu::FRONT_YAW;
    struct Case {
        double start, expect;
    };
    for (Case c : {Case{front + 3 * TAU + 0.3, front + 3 * TAU}, Case{front + 2 * TAU + 3.0, front + 2 * TAU},
                   Case{front + 2 * TAU + 3.3, front + 3 * TAU}, Case{front - 5 * TAU - 1.0, front - 5 * TAU},
                   Case{front, front}}) {
        MenuTurn turn(front);
        turn.yaw = c.start;
        double prev_gap = std::abs(c.start - c.expect);
        for (int i = 0; i < 60 * 12; ++i) {
            turn.step(1.0 / 60);
            double gap = std::abs(turn.yaw - c.expect);
            EXPECT_LE(gap, prev_gap + 1e-12) << c.start;  // always closing in, never the long way
            prev_gap = gap;
        }
        EXPECT_NEAR(turn.yaw, c.expect, 1e-3) << c.start;
    }
}

TEST(MenuTurn, AFlingCoastsAndSlowsAndWaitsForTheIdleTimeBeforeEasing) {
    MenuTurn turn(0.0);
    turn.press(0);
    EXPECT_TRUE(turn.drag(0, 100, 1000, 700));  // 1 rad, speed 10 rad/s blended half way
    EXPECT_NEAR(turn.yaw, 1.0, 1e-9);
    EXPECT_NEAR(turn.spin, 5.0, 1e-9);
    turn.release(0);
    EXPECT_NEAR(turn.spin, 5.0, 1e-9);
    double yaw0 = turn.yaw;
    turn.step(0.5);
    EXPECT_NEAR(turn.spin, 5.0 * std::exp(-2.6 * 0.5), 1e-9);
    EXPECT_GT(turn.yaw, yaw0);
    // Idle for over 3 s but still fast: no swing back; once slow it starts.
    MenuTurn fast(0.0);
    fast.spin = 5000.0;
    for (int i = 0; i < 192; ++i) fast.step(1.0 / 60);
    ASSERT_GT(fast.idle, 3.0);
    EXPECT_GT(std::abs(fast.spin), 0.4);
    double before = fast.yaw;
    fast.step(1.0 / 60);
    EXPECT_NEAR(fast.yaw - before, fast.spin / std::exp(-2.6 / 60) / 60, 1e-6);  // coasting only
}

TEST(MenuTurn, ASecondFingerNeitherStartsNorDisturbsATurn) {
    MenuTurn turn(1.0);
    turn.press(0);
    turn.press(1);
    EXPECT_EQ(turn.finger, 0);
    EXPECT_FALSE(turn.drag(1, 300, 3000, 700));
    EXPECT_DOUBLE_EQ(turn.yaw, 1.0);
    turn.release(1);
    EXPECT_EQ(turn.finger, 0);
    EXPECT_TRUE(turn.drag(0, -70, 0, 700));
    EXPECT_NEAR(turn.yaw, 0.3, 1e-9);
    // While the finger is down nothing coasts or eases.
    turn.step(10.0);
    EXPECT_NEAR(turn.yaw, 0.3, 1e-9);
    // A new press stops any spin.
    turn.release(0);
    turn.spin = 3.0;
    turn.press(2);
    EXPECT_EQ(turn.spin, 0.0);
    EXPECT_EQ(turn.idle, 0.0);
}

}  // namespace

#include "kits/Low.h"
#include "ui/MenuStage.h"

namespace {

TEST(MenuStage, SceneryIsOneFixedBatchOfItsPieces) {
    Batcher a, b;
    MenuStage::scenery(a);
    MenuStage::scenery(b);
    ASSERT_EQ(a.verts.size(), b.verts.size());
    EXPECT_TRUE(a.verts == b.verts);
    EXPECT_TRUE(a.cols == b.cols);
    size_t expect = Low::cyl(40).triangle_count() + 14 * Low::cyl(9).triangle_count() +
                    4 * Low::cyl(24).triangle_count() + 4 * 6 * 2 * Low::cyl(12).triangle_count() +
                    16 * (Low::cyl(6).triangle_count() + 6 * Low::cyl(7, 0.0f).triangle_count()) +
                    6 * Low::sph(7, 5).triangle_count();
    EXPECT_EQ(a.triangle_count(), expect);
    // Nothing tall stands in front of the pedestal, between it and the camera.
    for (glm::vec3 v : a.verts)
        if (v.y > 0.7f) {
            EXPECT_LT(v.z, 2.0f) << v.x << " " << v.y << " " << v.z;
        }
}

}  // namespace
