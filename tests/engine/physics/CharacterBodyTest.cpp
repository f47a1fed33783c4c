/*
 * Drives a kinematic capsule against planes, boxes, cylinders and triangles, and checks where it
 * ends up, which velocity it keeps and whether it reports floor, wall or ceiling. Most tests build
 * a Scene, let the body settle for a few frames, then walk it through the frame loop or call
 * move_and_slide directly when the velocity itself is under test. The body's position is at its
 * feet, with a radius of 0.35 and a height of 1.6, and the expected stopping points follow from
 * those sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "engine/physics/CharacterBody.h"
#include "engine/physics/StaticBody.h"

using namespace engine;

namespace {

constexpr float GRAVITY = 20.0f;

// The rotation applies before the translation, so p stays the centre of the shape however far it
// is pitched.
glm::mat4 at(glm::vec3 p, float pitch = 0.0f) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), p), pitch, glm::vec3(1, 0, 0));
}

// A floor, a character on it and the frame loop a game would run: gravity, then one slide move.
struct Scene {
    StaticBody world{"Collision"};
    // Declared after world because its initialiser calls world.space(), and members are built in
    // declaration order.
    CharacterBody body{world.space()};

    explicit Scene(bool floor = true) {
        if (floor) world.add_shape(CollisionShape::plane({0, 1, 0}, 0.0f));
        body.teleport({0, 0, 0});
    }
    // The x and z speeds are set again each frame, so whatever a wall took from them is lost.
    // Gravity is left out while the body stands, and a positive walk.y acts as a jump speed that
    // replaces the vertical velocity on the floor.
    void frames(int n, glm::vec3 walk, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            body.velocity.x = walk.x;
            body.velocity.z = walk.z;
            if (!body.is_on_floor() || walk.y > 0.0f) body.velocity.y -= GRAVITY * float(dt);
            if (walk.y > 0.0f && body.is_on_floor()) body.velocity.y = walk.y;
            body.move_and_slide(dt);
        }
    }
};

// A ramp through the origin rising toward -z at `angle` (an oriented thin box).
void add_ramp(StaticBody& world, float angle, float length = 40.0f) {
    // A positive pitch turns the top normal to (0, cos, sin), leaning toward +z, which makes the
    // surface climb toward -z.
    world.add_shape(CollisionShape::box(at({0, -0.25f * std::cos(angle), 0}, angle), {20, 0.5f, length}));
}

}  // namespace

TEST(CharacterBody, StandsOnTheFloorAndWalks) {
    Scene s;
    s.frames(30, {0, 0, 0});
    EXPECT_TRUE(s.body.is_on_floor());
    EXPECT_NEAR(s.body.position.y, 0.0f, 0.01f);
    // Landing has to cancel the fall speed, since the frame loop only stops adding gravity and
    // does not reset it.
    EXPECT_NEAR(s.body.velocity.y, 0.0f, 1e-6f);
    s.frames(60, {3, 0, 0});
    EXPECT_NEAR(s.body.position.x, 3.0f, 0.02f);
    EXPECT_NEAR(s.body.position.y, 0.0f, 0.01f);
    EXPECT_TRUE(s.body.is_on_floor());
}

TEST(CharacterBody, SlidesAlongAWallAndReportsIt) {
    Scene s;
    s.world.add_shape(CollisionShape::box(at({2, 1, 0}), {1, 2, 40}));
    s.frames(60, {4, 0, -2});
    // The wall's face is at x = 1.5: the capsule stops 0.35 short of it and keeps moving along z.
    EXPECT_NEAR(s.body.position.x, 1.15f, 0.01f);
    // One second at -2 m/s still covers the full 2 m, so pushing into the wall costs no speed
    // along it.
    EXPECT_NEAR(s.body.position.z, -2.0f, 0.05f);
    EXPECT_TRUE(s.body.is_on_wall());
    EXPECT_TRUE(s.body.is_on_floor());
    EXPECT_NEAR(s.body.velocity.x, 0.0f, 1e-3f);
    ASSERT_FALSE(s.body.contacts().empty());
    // The last contact is the wall and not the floor: the floor is a plane, and its normal would
    // point up.
    const Hit& c = s.body.contacts().back();
    EXPECT_EQ(c.kind, ShapeKind::Box);
    ASSERT_TRUE(c.shape_position.has_value());
    EXPECT_EQ(*c.shape_position, glm::vec3(2, 1, 0));
    EXPECT_LT(std::fabs(c.normal.y), 0.01f);
}

// In the air a wall turns the motion and keeps the velocity the character steers with, so it rounds a
// column it meets off centre and goes on; on the ground the push into the wall leaves the velocity too.
TEST(CharacterBody, AWallTouchedInTheAirTurnsOnlyTheMotion) {
    struct Case {
        const char* name;
        bool cylinder, ground;
    };
    const Case cases[] = {{"box, air", false, false},
                          {"box, ground", false, true},
                          {"cylinder, air", true, false},
                          {"cylinder, ground", true, true}};
    const glm::vec3 v0(4, 0, -0.2f);
    for (const Case& c : cases) {
        Scene s(c.ground);
        if (c.cylinder)
            s.world.add_shape(CollisionShape::cylinder({2, 1, 0}, 0.5f, 2.0f));
        else
            s.world.add_shape(CollisionShape::box(at({2, 1, 0}), {1, 2, 40}));
        // Settles the ground cases on the floor. In the air cases it builds up about 1.67 m/s of
        // fall, which v0 then replaces.
        s.frames(5, {0, 0, 0});
        s.body.velocity = v0;
        bool touched = false;
        float gap = 1e9f;  // least distance between the capsule's axis and the shape's side
        for (int f = 0; f < 60; ++f) {
            // Called directly because the frame loop would rewrite x and z every frame and hide
            // what the wall did to the velocity. No gravity is added here either, so the air cases
            // stay level.
            s.body.move_and_slide(1.0 / 60.0);
            touched = touched || s.body.is_on_wall();
            const glm::vec3 p = s.body.position;
            // For the cylinder this is the horizontal distance from its axis at (2, 0) less the
            // radius 0.5; for the box it is the distance to the face at x = 1.5.
            gap = std::min(gap, c.cylinder ? glm::length(glm::vec2(p.x - 2, p.z)) - 0.5f : 1.5f - p.x);
        }
        EXPECT_TRUE(touched) << c.name;
        // An axis nearer than the capsule's radius would mean that the capsule had sunk into the
        // shape; 0.01 is the tolerance.
        EXPECT_GT(gap, 0.35f - 0.01f) << c.name;
        if (c.ground) {
            EXPECT_LT(s.body.velocity.x, 3.5f) << c.name;
        } else {
            // Compared exactly: in the air not even the component pointing into the wall may
            // change.
            EXPECT_EQ(s.body.velocity, v0) << c.name;
        }
        if (c.cylinder && !c.ground) {
            EXPECT_GT(s.body.position.x, 2.0f) << c.name;  // past the column's centre
        }
    }
}

TEST(CharacterBody, SlopesUpToFiftyDegreesAreFloorWithFlatGroundSpeed) {
    struct Case {
        float degrees;
        bool floor;
    };
    // 48 and 55 degrees lie on either side of the limit, and the steeper cases must never settle.
    for (Case c : {Case{20, true}, Case{35, true}, Case{48, true}, Case{55, false}, Case{65, false}}) {
        Scene s(false);
        float a = glm::radians(c.degrees);
        add_ramp(s.world, a);
        s.body.teleport({0, 0.05f, 0});
        s.frames(20, {0, 0, 0});
        ASSERT_EQ(s.body.is_on_floor(), c.floor) << c.degrees;
        if (!c.floor) {
            // A wall-steep slope: the capsule slides down it and never stands.
            s.frames(40, {0, 0, 0});
            EXPECT_FALSE(s.body.is_on_floor()) << c.degrees;
            EXPECT_LT(s.body.position.y, -0.3f) << c.degrees;
            continue;
        }
        glm::vec3 start = s.body.position;
        s.frames(60, {0, 0, -2});  // one second uphill at 2 m/s
        glm::vec3 d = s.body.position - start;
        // The speed holds along the surface, not as seen from above: at 48 degrees the 2 m walked
        // cover only about 1.34 m horizontally.
        EXPECT_NEAR(glm::length(d), 2.0f, 0.05f) << c.degrees;
        // Height gained over distance forward gives the angle really climbed, which shows that the
        // body followed the surface instead of hopping or sinking.
        EXPECT_NEAR(std::atan2(d.y, -d.z), a, 0.02f) << c.degrees;
        start = s.body.position;
        s.frames(60, {0, 0, 2});  // and back down, staying on the slope
        EXPECT_TRUE(s.body.is_on_floor()) << c.degrees;
        EXPECT_NEAR(glm::length(s.body.position - start), 2.0f, 0.05f) << c.degrees;
    }
}

TEST(CharacterBody, IdleOnASlopeDoesNotCreep) {
    for (float degrees : {15.0f, 30.0f, 45.0f}) {
        Scene s(false);
        add_ramp(s.world, glm::radians(degrees));
        s.body.teleport({0, 0.6f, 0});  // falls onto it first
        s.frames(30, {0, 0, 0});
        ASSERT_TRUE(s.body.is_on_floor()) << degrees;
        glm::vec3 rest = s.body.position;
        // Ten seconds of standing still, so even a tiny slip per frame would add up past the 2 mm
        // allowed.
        s.frames(600, {0, 0, 0});
        EXPECT_LT(glm::distance(s.body.position, rest), 0.002f) << degrees;
    }
}

TEST(CharacterBody, SnapsDownSmallDropsOnlyWhileGroundedAndNotRising) {
    struct Case {
        float drop;
        float rise;  // upward speed while walking off
        bool grounded;
    };
    // A drop of 0.29 is still followed and 0.45 is not, so the snap distance lies between them.
    // The last row repeats a drop that would snap, but with upward speed, as in a jump.
    for (Case c : {Case{0.2f, 0, true}, Case{0.29f, 0, true}, Case{0.45f, 0, false}, Case{0.2f, 3, false}}) {
        Scene s(false);
        // A platform whose edge is at x = 1, the ground `drop` below it beyond.
        s.world.add_shape(CollisionShape::box(at({-9, -0.5f, 0}), {20, 1, 20}));
        s.world.add_shape(CollisionShape::box(at({11, -0.5f - c.drop, 0}), {20, 1, 20}));
        s.frames(10, {0, 0, 0});
        ASSERT_TRUE(s.body.is_on_floor());
        // With radius 0.35 the trailing edge is at 0.99, and one frame at 3 m/s moves it 0.05 to
        // 1.04, past the rim at 1. The position is assigned directly because teleport would clear
        // the floor state that the snap depends on.
        s.body.position.x = 1.34f;  // the capsule's edge right over the rim
        s.body.velocity = {3, c.rise, 0};
        s.body.move_and_slide(1.0 / 60.0);
        // Only x is renewed, so the second move starts with the vertical speed that the first one
        // left.
        s.body.velocity.x = 3;
        s.body.move_and_slide(1.0 / 60.0);
        EXPECT_EQ(s.body.is_on_floor(), c.grounded) << c.drop << " " << c.rise;
        if (c.grounded) {
            EXPECT_NEAR(s.body.position.y, -c.drop, 0.01f) << c.drop;
        }
    }
}

TEST(CharacterBody, NoFrameTimeTunnelsThroughAWallOrTheFloor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // At 0.25 s a speed of 200 m/s asks for a 50 m step, a thousand times the wall's thickness.
    // Zero, negative, NaN and infinite times must also give a finite velocity and leave the body
    // inside.
    for (double dt : {0.0, -1.0, 1.0 / 240.0, 1.0 / 60.0, 0.25, 2.0, nan, inf}) {
        Scene s;
        s.world.add_shape(CollisionShape::box(at({1, 1, 0}), {0.05f, 2, 4}));  // a thin wall
        s.body.teleport({0, 0.01f, 0});
        for (int i = 0; i < 40; ++i) {
            // Set again for each of the 40 moves, because a move that hits something may change
            // it.
            s.body.velocity = {200, -300, 0};
            glm::vec3 v = s.body.move_and_slide(dt);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
        // The near face is at 0.975, so the axis belongs at about 0.625; the bound of 0.66 leaves
        // some slack but is still in front of the wall.
        EXPECT_LT(s.body.position.x, 1.0f - 0.35f + 0.01f) << dt;
        EXPECT_GT(s.body.position.y, -0.01f) << dt;
    }
    Scene s;
    s.body.velocity = {std::nanf(""), 1, 0};
    // A velocity with one NaN component is dropped as a whole: the valid y of 1 comes back as zero
    // too.
    EXPECT_EQ(s.body.move_and_slide(1.0 / 60.0), glm::vec3(0.0f));
    EXPECT_TRUE(std::isfinite(s.body.position.x));
    // The position is a public field, so a caller can write NaN into it; the next move has to
    // bring back a finite one.
    s.body.position = {std::nanf(""), 0, 0};
    s.body.move_and_slide(1.0 / 60.0);
    EXPECT_TRUE(std::isfinite(s.body.position.x));
}

TEST(CharacterBody, TestMovesProbeAStepWithoutMoving) {
    Scene s;
    s.world.add_shape(CollisionShape::box(at({2, 0.25f, 0}), {2, 0.5f, 4}));  // a 0.5 m step at x = 1
    s.frames(30, {2, 0, 0});
    glm::vec3 p = s.body.position;
    EXPECT_NEAR(p.x, 0.65f, 0.01f);
    EXPECT_TRUE(s.body.is_on_wall());
    Hit hit;
    // The three probes follow a step-up: rise 0.55, go forward 0.5 at that height, then come down.
    // The first two must be free and the third must land on the step.
    EXPECT_FALSE(s.body.test_move(p, {0, 0.55f, 0}));
    glm::vec3 up = p + glm::vec3(0, 0.55f, 0);
    EXPECT_FALSE(s.body.test_move(up, {0.5f, 0, 0}));
    glm::vec3 over = up + glm::vec3(0.5f, 0, 0);
    ASSERT_TRUE(s.body.test_move(over, {0, -0.65f, 0}, &hit));
    EXPECT_GT(hit.normal.y, 0.99f);
    // The probe starts at 0.55 and the step's top is at 0.5, so it stops after 0.05 of the 0.65 m,
    // a fraction of about 0.08.
    EXPECT_NEAR(over.y - 0.65f * hit.fraction, 0.5f, 0.01f);
    EXPECT_TRUE(s.body.test_move(p, {1, 0, 0}, &hit));
    // Compared exactly, since probing must leave the body where it was.
    EXPECT_EQ(s.body.position, p);
}

TEST(CharacterBody, TeleportForgetsContactsAndStuckBodiesArePushedOut) {
    Scene s;
    s.frames(5, {0, 0, 0});
    ASSERT_TRUE(s.body.is_on_floor());
    s.body.teleport({0, 5, 0});
    EXPECT_FALSE(s.body.is_on_floor());
    EXPECT_TRUE(s.body.contacts().empty());
    EXPECT_EQ(s.body.position, glm::vec3(0, 5, 0));
    // A box dropped around the figure's legs lifts it onto the box.
    s.world.add_shape(CollisionShape::box(at({0, 0.2f, 0}), {2, 0.4f, 2}));
    // The box fills heights 0 to 0.4, so feet at 0.1 start inside it and the following moves have
    // to push the body up by 0.3.
    s.body.teleport({0.2f, 0.1f, 0});
    s.frames(10, {0, 0, 0});
    EXPECT_NEAR(s.body.position.y, 0.4f, 0.02f);
    EXPECT_TRUE(s.body.is_on_floor());
}

TEST(CharacterBody, WalksATriangleGroundWithoutSnaggingOnItsEdges) {
    for (float amp : {0.0f, 0.5f}) {
        auto ground_y = [amp](float x, float z) { return amp * std::sin(x * 0.3f) * std::cos(z * 0.25f); };
        Scene s(false);
        std::vector<glm::vec3> tris;
        for (int i = 0; i < 40; ++i) {
            for (int j = 0; j < 40; ++j) {
                float x0 = -20.0f + float(i), z0 = -20.0f + float(j), x1 = x0 + 1, z1 = z0 + 1;
                glm::vec3 a(x0, ground_y(x0, z0), z0), b(x1, ground_y(x1, z0), z0),
                    c(x1, ground_y(x1, z1), z1), d(x0, ground_y(x0, z1), z1);
                // Each 1 m cell is split along the diagonal from a to c, and the corners repeat
                // because the soup has no index list.
                tris.insert(tris.end(), {a, b, c, a, c, d});
            }
        }
        s.world.add_shape(CollisionShape::triangles(std::move(tris)));
        // Heading 0 runs exactly along a row of cell edges and 0.785 nearly along the diagonals,
        // where an inner edge is easiest to catch on. The other two cross edges at a slant.
        for (float heading : {0.0f, 0.3f, 0.785f, 1.2f}) {
            s.body.teleport({-10, ground_y(-10, 0) + 0.05f, 0});
            s.body.velocity = glm::vec3(0.0f);
            s.frames(20, {0, 0, 0});
            glm::vec3 start = s.body.position;
            int walls = 0, airborne = 0;
            for (int f = 0; f < 120; ++f) {
                // Advanced one frame at a time so that a single frame of wall contact or lost
                // floor is counted.
                s.frames(1, {6 * std::cos(heading), 0, 6 * std::sin(heading)});
                walls += s.body.is_on_wall();
                airborne += !s.body.is_on_floor();
            }
            glm::vec3 d = s.body.position - start;
            EXPECT_EQ(walls, 0) << amp << " " << heading;
            EXPECT_EQ(airborne, 0) << amp << " " << heading;
            // Two seconds at 6 m/s along the ground: 12 m on the flat, a little less over the waves.
            EXPECT_NEAR(std::hypot(d.x, d.z), 12.0f, amp > 0 ? 0.15f : 0.01f) << amp << " " << heading;
        }
    }
}

TEST(CharacterBody, StopsInACornerWithoutSinkingIntoEitherWall) {
    Scene s;
    s.world.add_shape(CollisionShape::box(at({3, 1, 0}), {1, 2, 10}));
    s.world.add_shape(CollisionShape::box(at({0, 1, -3}), {10, 2, 1}));
    // Two seconds at 5 m/s on each axis is far more than the way to the corner, so the body spends
    // most of the time pressed into both walls.
    s.frames(120, {5, 0, -5});
    EXPECT_NEAR(s.body.position.x, 2.5f - 0.35f, 0.01f);
    EXPECT_NEAR(s.body.position.z, -2.5f + 0.35f, 0.01f);
    EXPECT_TRUE(s.body.is_on_wall());
    EXPECT_NEAR(s.body.position.y, 0.0f, 0.01f);
}

TEST(CharacterBody, ACeilingStopsTheRiseAndTheFallFollows) {
    Scene s;
    s.world.add_shape(CollisionShape::box(at({0, 2.5f, 0}), {4, 0.2f, 4}));  // underside at 2.4
    s.frames(5, {0, 0, 0});
    s.body.velocity.y = 8.0f;
    float top = 0.0f;
    for (int f = 0; f < 60; ++f) {
        s.body.velocity.y -= GRAVITY / 60.0f;
        s.body.move_and_slide(1.0 / 60.0);
        top = std::max(top, s.body.position.y);
        if (s.body.is_on_ceiling()) {
            // Upward speed left after the contact would hold the body against the ceiling until
            // gravity had used it up.
            EXPECT_LE(s.body.velocity.y, 0.0f);
        }
    }
    // A free rise at 8 m/s would reach about 1.6 m. The ceiling at 2.4 less the capsule's height
    // of 1.6 stops the feet at 0.8.
    EXPECT_NEAR(top, 2.4f - 1.6f, 0.01f);
    EXPECT_TRUE(s.body.is_on_floor());
}
