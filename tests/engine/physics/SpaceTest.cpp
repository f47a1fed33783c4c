/*
 * Checks what rays and capsule sweeps report from a physics space, and how a static body keeps its
 * shape list in step with it. Shapes are added to a body, which enters them in its space, and
 * queries then return the body, the shape's index in that list, its kind, the contact point and
 * the normal. Removing, disabling or moving shapes to another layer must show up in the next
 * query. A body makes its own space unless it is given one to share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/StaticBody.h"

using namespace engine;

namespace {

// The turn about the vertical axis applies before the translation, so p stays the shape's centre.
glm::mat4 at(glm::vec3 p, float yaw = 0.0f) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), p), yaw, glm::vec3(0, 1, 0));
}

}  // namespace

TEST(PhysicsSpace, RaysReturnPointNormalAndShapeOfEveryKind) {
    StaticBody body("Collision");
    body.add_shape(CollisionShape::plane({0, 1, 0}, 0.0f));
    body.add_shape(CollisionShape::box(at({10, 1, 0}), {2, 2, 2}));
    body.add_shape(CollisionShape::cylinder({20, 1.5f, 0}, 0.5f, 3.0f));
    body.add_shape(CollisionShape::triangles({{29, 2, -1}, {31, 2, -1}, {30, 2, 1}}));
    struct Case {
        glm::vec3 from, to, point, normal;
        ShapeKind kind;
        int shape;
    };
    // Each row aims at one face. The cylinder is 3 high with its centre at 1.5, so a ray from
    // above meets it at 3, and one along z meets its side at -0.5.
    const Case cases[] = {
        {{0, 5, 0}, {0, -5, 0}, {0, 0, 0}, {0, 1, 0}, ShapeKind::Plane, 0},
        {{10, 5, 0}, {10, -5, 0}, {10, 2, 0}, {0, 1, 0}, ShapeKind::Box, 1},
        {{5, 1, 0}, {15, 1, 0}, {9, 1, 0}, {-1, 0, 0}, ShapeKind::Box, 1},
        {{20, 1, -5}, {20, 1, 5}, {20, 1, -0.5f}, {0, 0, -1}, ShapeKind::Cylinder, 2},
        {{20, 5, 0}, {20, 0.5f, 0}, {20, 3, 0}, {0, 1, 0}, ShapeKind::Cylinder, 2},
        // Both faces of a soup collide; the normal faces the ray.
        {{30, 5, 0}, {30, 0.5f, 0}, {30, 2, 0}, {0, 1, 0}, ShapeKind::Triangles, 3},
        {{30, 1, 0}, {30, 3, 0}, {30, 2, 0}, {0, -1, 0}, ShapeKind::Triangles, 3},
    };
    for (const auto& c : cases) {
        auto hit = body.space()->ray(c.from, c.to, 1);
        ASSERT_TRUE(hit.has_value()) << c.shape;
        EXPECT_NEAR(glm::distance(hit->point, c.point), 0.0f, 0.05f) << c.shape;
        // A dot product above 0.99 lets the normal lean by about 8 degrees at most, and fails if
        // it points the wrong way.
        EXPECT_GT(glm::dot(hit->normal, c.normal), 0.99f) << c.shape;
        EXPECT_EQ(hit->kind, c.kind);
        EXPECT_EQ(hit->shape, c.shape);
        EXPECT_EQ(hit->body, &body);
    }
    // The ray stops at height 1, short of the plane at 0, so a hit would mean that the end point
    // was ignored.
    EXPECT_FALSE(body.space()->ray({50, 5, 0}, {50, 1, 0}, 1).has_value());
}

TEST(PhysicsSpace, EntriesStayOrderedReadableAndRemovable) {
    StaticBody body;
    // add_shape returns the index of the new entry, counted from 0 in the order of adding.
    EXPECT_EQ(body.add_shape(CollisionShape::box(at({0, 1, 0}, 0.5f), {2, 3, 4})), 0);
    EXPECT_EQ(body.add_shape(CollisionShape::cylinder({5, 1, 0}, 0.5f, 2.0f)), 1);
    EXPECT_EQ(body.add_shape(CollisionShape::box(at({10, 1, 0}), {1, 1, 1})), 2);
    EXPECT_EQ(body.add_shape(CollisionShape::triangles({})), -1);  // an empty soup adds nothing
    ASSERT_EQ(body.shape_count(), 3);
    EXPECT_EQ(body.shape(0).kind, ShapeKind::Box);
    EXPECT_EQ(body.shape(0).size, glm::vec3(2, 3, 4));
    // A cylinder stores its size as radius, height, radius, unlike a box, which stores full edge
    // lengths.
    EXPECT_EQ(body.shape(1).size, glm::vec3(0.5f, 2.0f, 0.5f));
    EXPECT_EQ(body.shape(1).position(), glm::vec3(5, 1, 0));

    // Taking out the middle entry moves the later box from index 2 to 1, so an index kept from
    // before a removal may name another shape.
    body.remove_shape(1);
    ASSERT_EQ(body.shape_count(), 2);
    EXPECT_EQ(body.shape(1).position(), glm::vec3(10, 1, 0));
    EXPECT_FALSE(body.space()->ray({5, 5, 0}, {5, -1, 0}).has_value());
    auto hit = body.space()->ray({10, 5, 0}, {10, -1, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->shape, 1);  // indices follow the removal
    body.remove_shape(7);      // out of range: ignored
    body.clear_shapes();
    EXPECT_EQ(body.space()->object_count(), 0);
}

TEST(PhysicsSpace, ADisabledEntryKeepsItsIndexButNoQueryMeetsIt) {
    StaticBody body;
    body.add_shape(CollisionShape::box(at({0, 1, 0}), {1, 1, 1}));
    body.add_shape(CollisionShape::box(at({5, 1, 0}), {1, 1, 1}));
    body.set_shape_enabled(0, false);
    body.set_shape_enabled(0, false);  // twice: still one removal
    EXPECT_FALSE(body.is_shape_enabled(0));
    EXPECT_FALSE(body.space()->ray({0, 5, 0}, {0, -1, 0}).has_value());
    // The object count covers enabled entries only, while the disabled one still holds its place
    // in the body's list.
    EXPECT_EQ(body.space()->object_count(), 1);
    // moved to another layer while disabled, it comes back on that layer
    body.set_layer(4);
    body.set_shape_enabled(0, true);
    auto hit = body.space()->ray({0, 5, 0}, {0, -1, 0}, 4);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->shape, 0);
    // The entry must have left layer 1 altogether, not just been added to layer 4.
    EXPECT_FALSE(body.space()->ray({0, 5, 0}, {0, -1, 0}, 1).has_value());
    // removing a disabled entry (and destroying the body) leaves nothing behind
    body.set_shape_enabled(1, false);
    body.remove_shape(1);
    body.set_shape_enabled(9, false);  // out of range: ignored
    EXPECT_EQ(body.shape_count(), 1);
    // What remains is the first box, enabled and on layer 4; the disabled one was already out of
    // the space when it was removed.
    EXPECT_EQ(body.space()->object_count(), 1);
}

TEST(PhysicsSpace, QueriesSeeOnlyTheLayersOfTheirMask) {
    auto space = std::make_shared<PhysicsSpace>();
    // Both bodies enter their shapes in the same space, so only the layer mask keeps their results
    // apart.
    StaticBody world("World", space), other("Other", space);
    world.add_shape(CollisionShape::box(at({0, 1, 0}), {2, 2, 2}));
    other.set_layer(4);
    other.add_shape(CollisionShape::box(at({0, 1, 5}), {2, 2, 2}));
    EXPECT_TRUE(space->ray({0, 5, 0}, {0, -5, 0}, 1).has_value());
    EXPECT_FALSE(space->ray({0, 5, 5}, {0, -5, 5}, 1).has_value());
    EXPECT_TRUE(space->ray({0, 5, 5}, {0, -5, 5}, 4).has_value());
    // Changing the layer after the shape was added must move the existing entry, not only affect
    // later ones.
    other.set_layer(1);
    EXPECT_TRUE(space->ray({0, 5, 5}, {0, -5, 5}, 1).has_value());
    // Both bodies are now on layer 1, so mask 2 has no bit in common with either.
    EXPECT_FALSE(space->ray({0, 5, 0}, {0, -5, 0}, 2).has_value());
}

TEST(PhysicsSpace, CapsuleSweepStopsAtTheFirstOpposingContact) {
    StaticBody body;
    body.add_shape(CollisionShape::box(at({5, 1, 0}), {1, 2, 4}));
    // Capsule radius 0.35, centre at height 0.8: touches the wall's face x = 4.5 at x = 4.15.
    auto hit = body.space()->sweep_capsule(0.35f, 1.6f, {0, 0.8f, 0}, {10, 0.8f, 0}, 1);
    ASSERT_TRUE(hit.has_value());
    // The fraction is a share of the 10 m sweep, so contact at x = 4.15 comes back as about 0.415.
    EXPECT_NEAR(hit->fraction * 10.0f, 4.15f, 0.02f);
    EXPECT_GT(glm::dot(hit->normal, glm::vec3(-1, 0, 0)), 0.99f);
    EXPECT_EQ(hit->kind, ShapeKind::Box);
    ASSERT_TRUE(hit->shape_position.has_value());
    EXPECT_EQ(*hit->shape_position, glm::vec3(5, 1, 0));
    // Sliding along the face while touching it is not a hit, nor is leaving it.
    EXPECT_FALSE(body.space()->sweep_capsule(0.35f, 1.6f, {4.15f, 0.8f, -1}, {4.15f, 0.8f, 1}, 1));
    EXPECT_FALSE(body.space()->sweep_capsule(0.35f, 1.6f, {4.15f, 0.8f, 0}, {0, 0.8f, 0}, 1));
    EXPECT_FALSE(body.space()->sweep_capsule(0.35f, 1.6f, {0, 0.8f, 0}, {10, 0.8f, 0}, 2));
}
