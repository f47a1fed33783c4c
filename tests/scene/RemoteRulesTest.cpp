#include <gtest/gtest.h>

#include "engine/render/Node3D.h"
#include "scene/RemoteRules.h"

TEST(RemoteRules, DistancesInTheGroundPlane) {
    glm::vec3 me(0, 0, 0);
    EXPECT_FALSE(RemoteRules::shown_at({30.0f, 0, 0}, me));
    EXPECT_TRUE(RemoteRules::shown_at({29.9f, 0, 0}, me));
    EXPECT_TRUE(RemoteRules::shown_at({0, 50.0f, 29.9f}, me));  // height does not count
    EXPECT_FALSE(RemoteRules::ghost_within({24.5f, 0, 0}, me));
    EXPECT_TRUE(RemoteRules::ghost_within({0, 0, 23.0f}, me));
}

TEST(RemoteRules, TapPicksTheNearestBodyPointWithin64Pixels) {
    engine::Camera3D cam;
    cam.fov = 60.0f;
    cam.near = 0.1f;
    cam.position = {0, 1.3f, 10};  // looking down -z at the figures
    glm::vec2 vp(720, 1280);
    glm::vec3 feet(0, 0, 0);
    glm::vec2 chest = cam.project(feet + glm::vec3(0, 1.3f, 0), vp);
    ASSERT_NEAR(chest.x, 360.0f, 0.5f);
    std::vector<RemoteRules::Candidate> one = {{7, feet}};
    EXPECT_EQ(RemoteRules::pick(cam, vp, chest + glm::vec2(63, 0), one), 7);
    EXPECT_EQ(RemoteRules::pick(cam, vp, chest + glm::vec2(65, 0), one), -1);
    // two figures: the one whose point projects nearer wins
    glm::vec3 other(1.0f, 0, 0);
    glm::vec2 oc = cam.project(other + glm::vec3(0, 1.3f, 0), vp);
    std::vector<RemoteRules::Candidate> two = {{7, feet}, {9, other}};
    EXPECT_EQ(RemoteRules::pick(cam, vp, chest + (oc - chest) * 0.6f, two), 9);
    EXPECT_EQ(RemoteRules::pick(cam, vp, chest + (oc - chest) * 0.4f, two), 7);
    // a figure behind the camera is never picked, even where it would project onto the tap
    std::vector<RemoteRules::Candidate> behind = {{3, {0, 0, 20}}};
    EXPECT_EQ(RemoteRules::pick(cam, vp, chest, behind), -1);
}
