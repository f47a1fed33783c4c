#include <gtest/gtest.h>

#include "engine/render/Node3D.h"
#include "engine/render/Types.h"

namespace {

using namespace engine;

TEST(Camera, ProjectsAndTellsPointsBehind) {
    Camera3D cam;
    cam.position = {0, 0, 0};
    glm::vec2 vp(200, 100);
    struct Case {
        glm::vec3 p;
        bool behind;
    };
    const Case cases[] = {
        {{0, 0, -5}, false}, {{0, 0, 5}, true}, {{3, 0, -0.01f}, true}, {{0, 2, -1}, false}};
    for (const auto& c : cases) EXPECT_EQ(cam.is_position_behind(c.p), c.behind) << c.p.z;
    glm::vec2 centre = cam.project({0, 0, -5}, vp);
    EXPECT_NEAR(centre.x, 100, 1e-3);
    EXPECT_NEAR(centre.y, 50, 1e-3);
    // Above the axis lands above the centre (screen y grows downward).
    EXPECT_LT(cam.project({0, 1, -5}, vp).y, 50);
    EXPECT_GT(cam.project({1, 0, -5}, vp).x, 100);
    // A ray through a projected point passes through the point.
    glm::vec3 p(1.2f, -0.7f, -6.0f);
    glm::vec2 s = cam.project(p, vp);
    glm::vec3 o = cam.project_ray_origin(s, vp), d = cam.project_ray_normal(s, vp);
    glm::vec3 closest = o + d * glm::dot(p - o, d);
    EXPECT_NEAR(glm::length(closest - p), 0.0f, 1e-3);
}

TEST(Camera, TurnedAndOrthogonal) {
    Node3D parent;
    parent.position = {10, 0, 0};
    auto* cam = parent.add<Camera3D>();
    cam->position = {0, 5, 0};
    cam->look_at({10, 0, 0});  // straight down from (10, 5, 0)
    EXPECT_NEAR(glm::length(cam->forward() - glm::vec3(0, -1, 0)), 0.0f, 1e-4);
    cam->projection = Projection::ORTHOGONAL;
    cam->size = 4;  // 4 m tall view
    glm::vec2 vp(100, 100);
    EXPECT_NEAR(cam->project({10, 0, 0}, vp).x, 50, 1e-3);
    // 1 m off-centre is a quarter of the 4 m view: 25 px.
    EXPECT_NEAR(std::abs(cam->project({11, 0, 0}, vp).x - 50), 25, 1e-3);
    EXPECT_TRUE(cam->is_position_behind({10, 6, 0}));
}

TEST(Frustum, CullsBoxesOutsideEachPlane) {
    Camera3D cam;
    glm::mat4 vp = cam.projection_matrix(1.0f) * cam.view_matrix();
    Frustum f = Frustum::from_matrix(vp);
    auto box = [](glm::vec3 c, float h) {
        AABB b;
        b.expand(c - glm::vec3(h));
        b.expand(c + glm::vec3(h));
        return b;
    };
    struct Case {
        glm::vec3 c;
        bool in;
    };
    const Case cases[] = {{{0, 0, -5}, true},     {{0, 0, 5}, false},
                          {{100, 0, -5}, false},  {{0, -100, -5}, false},
                          {{0, 0, -5000}, false}, {{4.9f, 0, -5}, true}};  // the last one straddles the edge
    for (const auto& c : cases) EXPECT_EQ(f.intersects(box(c.c, 1.0f)), c.in) << c.c.x << "," << c.c.z;
    EXPECT_FALSE(f.intersects(AABB{}));
}

TEST(Transform, EulerOrderMatchesPlacement) {
    // A point on +x turned about z by 90 deg goes to +y; then about x by 90 deg to +z; then about y by 90
    // deg to +x.
    glm::mat4 m = compose_transform({0, 0, 0}, {1.5707963f, 1.5707963f, 1.5707963f}, {1, 1, 1});
    glm::vec3 p = glm::vec3(m * glm::vec4(1, 0, 0, 1));
    EXPECT_NEAR(glm::length(p - glm::vec3(1, 0, 0)), 0.0f, 1e-5);
    AABB b;
    b.expand({-1, -1, -1});
    b.expand({1, 1, 1});
    AABB t = b.transformed(compose_transform({5, 0, 0}, {0, 0.785398f, 0}, {2, 1, 1}));
    EXPECT_NEAR(t.max.x - 5, 2 * 0.7071f + 0.7071f, 1e-3);
}

}  // namespace
