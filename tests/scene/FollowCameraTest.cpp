#include <gtest/gtest.h>

#include <cmath>

#include "actors/World.h"
#include "engine/render/Node3D.h"
#include "scene/FollowCamera.h"

namespace {

double deg(double r) {
    return r * 180.0 / 3.14159265358979323846;
}
double rad(double d) {
    return d * 3.14159265358979323846 / 180.0;
}
// The lens angle across (or along) the other side, from the vertical angle the node holds.
double across(float vertical, float w, float h) {
    return deg(2.0 * std::atan(std::tan(rad(vertical) / 2.0) * w / h));
}

}  // namespace

TEST(FollowCamera, FieldOfViewFollowsTheWindowShape) {
    struct Case {
        float w, h;
        bool along_width;
        float angle;
        double vertical, horizontal;
    };
    const Case cases[] = {
        {900, 1600, true, 46, 74.08, 46.0},   // 9:16 keeps 46 across
        {900, 1950, false, 76, 76.0, -1},     // 9:19.5: 85.21 along the height is capped at 76
        {1600, 900, false, 54, 54.0, 84.34},  // 16:9 keeps 54 along the height
        {1950, 900, true, 86, -1, 86.0},      // 19.5:9: 95.66 across is capped at 86
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto f = FollowCamera::fit_fov(c.w, c.h);
        EXPECT_EQ(f.along_width, c.along_width);
        EXPECT_FLOAT_EQ(f.angle, c.angle);
        if (c.vertical > 0) {
            EXPECT_NEAR(f.vertical, c.vertical, 0.01);
        }
        if (c.horizontal > 0) {
            EXPECT_NEAR(across(f.vertical, c.w, c.h), c.horizontal, 0.01);
        }
    }
}

TEST(FollowCamera, IntroEndsExactlyAtTheFollowPosition) {
    engine::Camera3D cam;
    FollowCamera fc;
    fc.intro_t = 0.0;
    FollowCamera::Frame f;
    f.player = {3.0f, 1.0f, -4.0f};
    glm::vec3 look(3.0f, 0.6f, -4.0f);
    f.delta = 0.5;
    fc.update(cam, f);
    EXPECT_TRUE(fc.intro_running());
    EXPECT_GT(cam.far, 200.0f);
    for (int i = 0; i < 9; ++i) fc.update(cam, f);
    EXPECT_FALSE(fc.intro_running());
    glm::vec3 end = look + FollowCamera::CAM_OFFSET;
    EXPECT_NEAR(glm::length(cam.position - end), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(cam.far, 90.0f);
    EXPECT_NEAR(glm::length(fc.cam_pos - end), 0.0f, 1e-4f);
    // The next frame follows from there without a jump.
    f.delta = 1.0 / 60.0;
    fc.update(cam, f);
    EXPECT_NEAR(glm::length(cam.position - end), 0.0f, 1e-3f);
}

TEST(FollowCamera, DeveloperZoomHangsFurtherOutAndNeverClosesUp) {
    engine::Camera3D cam;
    FollowCamera fc;
    fc.zoom = 2.0;
    FollowCamera::Frame f;
    f.delta = 0.1;
    f.shop = "bag";
    auto r = fc.update(cam, f);
    EXPECT_FLOAT_EQ(cam.far, 180.0f);
    EXPECT_NEAR(glm::length(cam.position - FollowCamera::CAM_OFFSET * 2.0f), 0.0f, 1e-4f);
    EXPECT_TRUE(std::isnan(r.face_yaw));
    EXPECT_EQ(fc.shop_k, 0.0);
}

TEST(FollowCamera, ShopCloseUpBlendsInAndHidesSignsPastAThird) {
    engine::Camera3D cam;
    FollowCamera fc;
    FollowCamera::Frame f;
    f.delta = 0.05;
    f.panel_top = 700.0f;
    f.shop = "magnet";
    bool hid = false;
    int frames = 0;
    while (fc.shop_k < 1.0 && frames < 100) {
        auto r = fc.update(cam, f);
        ++frames;
        EXPECT_NEAR(r.face_yaw, 3.14159265f - 0.7f, 1e-5f);
        if (r.signs == 0) hid = true;
    }
    EXPECT_EQ(frames, 13);  // 0.625 s at 0.05 s a frame, the last step capped
    EXPECT_TRUE(hid);
    EXPECT_NEAR(cam.near, 0.1f, 1e-5f);
    // Closing blends back and shows the signs once the blend reaches 0.
    f.shop = "";
    FollowCamera::Result r{};
    for (int i = 0; i < 13; ++i) r = fc.update(cam, f);
    EXPECT_EQ(fc.shop_k, 0.0);
    EXPECT_EQ(r.signs, 1);
    EXPECT_TRUE(std::isnan(r.face_yaw));
    EXPECT_FLOAT_EQ(cam.near, 6.0f);
}

TEST(FollowCamera, UnknownShopKindKeepsLastViewOrTakesTheDefault) {
    engine::Camera3D cam;
    FollowCamera fc;
    FollowCamera::Frame f;
    f.delta = 0.7;
    f.panel_top = 700.0f;
    f.shop = "crate";  // no close-up of its own, and none used before
    auto r = fc.update(cam, f);
    EXPECT_TRUE(std::isnan(r.face_yaw));
    EXPECT_EQ(fc.shop_view, "");
    EXPECT_TRUE(std::isfinite(cam.position.x) && std::isfinite(cam.position.y));
    EXPECT_LT(cam.position.y, 5.0f);  // a close-up, not the follow view
    f.shop = "hat";
    fc.update(cam, f);
    f.shop = "crate";
    r = fc.update(cam, f);
    EXPECT_TRUE(std::isnan(r.face_yaw));
    EXPECT_EQ(fc.shop_view, "hat");
}

TEST(FollowCamera, AMovedCameraReseedsTheFollow) {
    engine::Camera3D cam;
    FollowCamera fc;
    FollowCamera::Frame f;
    f.delta = 1.0 / 60.0;
    fc.update(cam, f);
    f.player = {50.0f, 0.0f, 50.0f};
    FollowCamera::place(cam, f.player);
    fc.update(cam, f);
    EXPECT_NEAR(glm::length(cam.position - (f.player + FollowCamera::CAM_OFFSET)), 0.0f, 1e-3f);
}

TEST(FollowCamera, ShopCloseUpsOfThePackagedLobbySeeThePlayerPastEveryOtherStall) {
    // The close-up offsets are fixed in world axes (+z), so a stall standing behind another shop's zone
    // would fill that shop's close-up with its counter.
    World w;
    w._load_lobby();
    ASSERT_FALSE(w.shops.empty());
    for (const auto& [kind, zone] : w.shops) {
        const FollowCamera::ShopView& v = FollowCamera::SHOP_VIEW().count(kind)
                                              ? FollowCamera::SHOP_VIEW().at(kind)
                                              : FollowCamera::DEFAULT_VIEW();
        const glm::vec3 p(zone.pos.x, 0.0f, zone.pos.y);
        const glm::vec3 cam = p + v.off, at = p + v.at;
        for (const auto& [other, oz] : w.shops) {
            if (other == kind) continue;
            const glm::vec2 s = w.stall_pos(other);
            // the stall's box with its awning, and a margin for the view's width near the lens
            for (int i = 0; i <= 100; ++i) {
                const glm::vec3 q = glm::mix(cam, at, float(i) / 100.0f);
                const bool inside =
                    std::abs(q.x - s.x) < 1.4f + 0.8f && q.y < 2.9f && std::abs(q.z - s.y) < 0.8f + 0.5f;
                EXPECT_FALSE(inside) << kind << " close-up runs through the " << other << " stall";
                if (inside) break;
            }
        }
    }
}
