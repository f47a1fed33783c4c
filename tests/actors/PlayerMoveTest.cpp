#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "actors/TouchStick.h"
#include "actors/World.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/StaticBody.h"
#include "engine/platform/Input.h"
#include "tests/actors/PlayerTestSupport.h"

using engine::CollisionShape;

namespace {

constexpr float PI = 3.14159265f;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

glm::mat4 at(glm::vec3 p, float pitch = 0.0f) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), p), pitch, glm::vec3(1, 0, 0));
}

// A local figure on a floor plane (when asked) in a collision space of its own.
class PlayerMove : public playertest::PlayerEnv {
protected:
    engine::StaticBody col{"Collision"};

    Player* local(bool floor = true, glm::vec3 at_pos = {0, 0, 0}) {
        if (floor) col.add_shape(CollisionShape::plane({0, 1, 0}, 0.0f));
        auto up = std::make_unique<Player>();
        up->space = col.space();
        up->position = at_pos;
        Player* p = static_cast<Player*>(tree.root()->add_child(std::move(up)));
        return p;
    }
    // A solid block whose near face is at z = front, spanning toward -z, with its top at `top`.
    void block(float front, float top, float depth = 6.0f, float width = 6.0f) {
        col.add_shape(CollisionShape::box(at({0, top / 2, front - depth / 2}), {width, top, depth}));
    }
    void frames(Player* p, int n, double dt) {
        for (int i = 0; i < n; ++i) {
            advance(dt);
            p->process(dt);
        }
    }
    void seconds(Player* p, double s, double dt) { frames(p, int(std::lround(s / dt)), dt); }
};

TEST_F(PlayerMove, WalksAndRunsAtTheStickStrengthsSpeed) {
    struct Case {
        glm::vec2 dir;
        float speed;
    };
    // Full speed from a deflection of 0.8; below it the speed scales with the deflection.
    const Case cases[] = {{{0, -1}, 7.0f}, {{0, -0.8f}, 7.0f}, {{0, -0.4f}, 3.5f}, {{0.3f, 0}, 2.625f}};
    for (const auto& c : cases) {
        Player* p = local(tree.root()->child_count() == 0);
        p->force_dir = c.dir;
        seconds(p, 1.0, 1.0 / 60);
        EXPECT_NEAR(glm::length(p->vel), c.speed, 0.02f);
        EXPECT_NEAR(p->position.y, 0.0f, 0.01f);
        EXPECT_TRUE(p->grounded);
        EXPECT_TRUE(p->has_moved);
        // It faces the way it walks (yaw 0 faces -z).
        const float yaw = std::atan2(-c.dir.x, -c.dir.y);
        EXPECT_NEAR(std::remainder(p->model->rotation.y - yaw, 2 * PI), 0.0f, 0.01f);
        tree.root()->remove_child(p);
    }
}

TEST_F(PlayerMove, KeysAndStickMoveOnlyWhileInputIsEnabled) {
    Player* p = local();
    auto stick = std::make_unique<TouchStick>();
    p->joystick = stick.get();
    engine::input().action_press("move_up");
    seconds(p, 0.5, 1.0 / 60);
    EXPECT_LT(p->position.z, -2.0f);
    engine::input().action_release("move_up");
    // The stick's output replaces the keys.
    stick->output = {1, 0};
    engine::input().action_press("move_up");
    const glm::vec3 before = p->position;
    seconds(p, 0.5, 1.0 / 60);
    EXPECT_GT(p->position.x - before.x, 2.0f);
    EXPECT_NEAR(p->position.z, before.z, 0.6f);  // the turn eases over about 1/14 s
    // Disabled: neither keys, stick nor jump requests count, but a scripted direction still runs.
    p->input_enabled = false;
    seconds(p, 0.5, 1.0 / 60);
    const glm::vec3 still = p->position;
    p->request_jump();
    seconds(p, 0.3, 1.0 / 60);
    EXPECT_NEAR(glm::distance(p->position, still), 0.0f, 0.01f);
    p->force_dir = {-1, 0};
    seconds(p, 0.5, 1.0 / 60);
    EXPECT_LT(p->position.x, still.x - 2.0f);
    engine::input().action_release("move_up");
}

TEST_F(PlayerMove, JumpPeaksNearOnePointSixAndHeldJumpRepeats) {
    Player* p = local();
    seconds(p, 0.1, 1.0 / 60);
    p->request_jump();
    float peak = 0.0f;
    bool left = false;
    for (int i = 0; i < 60; ++i) {
        frames(p, 1, 1.0 / 120);
        peak = std::max(peak, p->position.y);
        left = left || !p->grounded;
    }
    EXPECT_TRUE(left);
    EXPECT_NEAR(peak, 9.5f * 9.5f / (2 * 28.0f), 0.05f);
    seconds(p, 1.0, 1.0 / 120);
    EXPECT_TRUE(p->grounded);
    EXPECT_NEAR(p->position.y, 0.0f, 0.01f);
    // Held: jumps at once and again on every landing.
    p->jump_held = true;
    int takeoffs = 0;
    bool was = p->grounded;
    for (int i = 0; i < 240; ++i) {
        frames(p, 1, 1.0 / 120);
        if (was && !p->grounded) ++takeoffs;
        was = p->grounded;
    }
    EXPECT_GE(takeoffs, 2);
}

TEST_F(PlayerMove, NoJumpStartsWhileRisingFasterThanHalfAMetreASecond) {
    Player* p = local();
    seconds(p, 0.2, 1.0 / 60);
    ASSERT_TRUE(p->grounded);
    p->velocity.y = 3.0f;  // carried up by something
    p->request_jump();
    frames(p, 1, 1.0 / 60);
    EXPECT_NEAR(p->velocity.y, 3.0f - 28.0f / 60.0f, 1e-4);
    p->velocity.y = 0.4f;
    p->request_jump();
    frames(p, 1, 1.0 / 60);
    EXPECT_NEAR(p->velocity.y, 9.5f - 28.0f / 60.0f, 1e-4);
}

TEST_F(PlayerMove, JumpBufferWaitsPointOneFiveSecondsForTheFloor) {
    struct Case {
        double before_landing;
        bool jumps;
    };
    for (const Case c : {Case{0.12, true}, Case{0.2, false}}) {
        Player* p = local(tree.root()->child_count() == 0, {0, 3, 0});
        // Free fall from 3 m lands after sqrt(2 * 3 / 28) = 0.463 s.
        const double land = std::sqrt(2 * 3.0 / 28.0);
        const double dt = 1.0 / 200;
        seconds(p, land - c.before_landing, dt);
        ASSERT_FALSE(p->grounded);
        p->request_jump();
        float peak = -1.0f;
        for (int i = 0; i < 200; ++i) {
            frames(p, 1, dt);
            if (i > 60) peak = std::max(peak, p->position.y);
        }
        EXPECT_EQ(peak > 0.5f, c.jumps) << c.before_landing;
        tree.root()->remove_child(p);
    }
}

TEST_F(PlayerMove, CoyoteTimeLetsAJumpStartJustAfterLeavingALedge) {
    struct Case {
        double after_leaving;
        bool jumps;
    };
    for (const Case c : {Case{0.05, true}, Case{0.09, true}, Case{0.14, false}}) {
        col.clear_shapes();
        // A platform 3 m up whose edge is at z = -1; below it nothing until the fall respawns.
        col.add_shape(CollisionShape::box(at({0, 1.5f, 4}), {6, 3, 10}));
        Player* p = local(false, {0, 3, 0});
        const double dt = 1.0 / 200;
        seconds(p, 0.1, dt);
        ASSERT_TRUE(p->grounded);
        p->force_dir = {0, -1};
        int guard = 0;
        while (p->grounded && guard++ < 400) frames(p, 1, dt);
        ASSERT_FALSE(p->grounded);
        seconds(p, c.after_leaving, dt);
        const float y = p->position.y;
        p->request_jump();
        seconds(p, 0.1, dt);
        EXPECT_EQ(p->position.y > y + 0.3f, c.jumps) << c.after_leaving;
        tree.root()->remove_child(p);
    }
}

TEST_F(PlayerMove, LongFallsSquashOnLandingAndShortHopsDoNot) {
    struct Case {
        float height;
        bool squash;
    };
    for (const Case c : {Case{2.0f, true}, Case{0.5f, false}}) {
        Player* p = local(tree.root()->child_count() == 0, {0, c.height, 0});
        const double dt = 1.0 / 120;
        int guard = 0;
        do frames(p, 1, dt);
        while (!p->grounded && guard++ < 400);
        EXPECT_EQ(p->model->scale.y < 0.9f * Player::MODEL_SCALE, c.squash) << c.height;
        seconds(p, 1.0 / 6 + 0.01, dt);
        EXPECT_NEAR(p->model->scale.y, Player::MODEL_SCALE, 1e-5);
        tree.root()->remove_child(p);
    }
}

TEST_F(PlayerMove, FallingBelowMinusEightPutsThePlayerBackStandingStill) {
    Player* p = local(false, {30, 2, 40});
    bool back = false;
    for (int i = 0; i < 200 && !back; ++i) {
        frames(p, 1, 1.0 / 60);
        back = p->position == glm::vec3(0, 0, 1.5f);
    }
    EXPECT_TRUE(back);
    EXPECT_EQ(p->velocity, glm::vec3(0.0f));
}

// The step rule at every frame time and speed: 0.55 m is climbed, 0.6 m never.
TEST_F(PlayerMove, StepsUpToMaxStepAreClimbedAndHigherLedgesNeverAtAnyFrameTimeOrSpeed) {
    const float heights[] = {0.3f, 0.5f, 0.55f, 0.6f, 0.7f, 1.0f};
    const double dts[] = {1.0 / 240, 1.0 / 144, 1.0 / 60, 1.0 / 30, 0.1};
    const float dirs[] = {0.086f, 0.3f, 0.8f};  // 0.75, 2.6 and 7 m/s
    for (float h : heights) {
        for (double dt : dts) {
            for (float d : dirs) {
                col.clear_shapes();
                col.add_shape(CollisionShape::plane({0, 1, 0}, 0.0f));
                block(-1.0f, h, 40.0f);
                Player* p = local(false);
                p->force_dir = {0, -d};
                seconds(p, 3.0, dt);
                const bool climbed = p->position.y > h - 0.05f;
                EXPECT_EQ(climbed, h <= Player::MAX_STEP) << "h=" << h << " dt=" << dt << " speed=" << d
                                                          << " y=" << p->position.y << " z=" << p->position.z;
                if (!climbed) {
                    EXPECT_GT(p->position.z, -1.0f + Player::RADIUS - 0.05f);
                }
                tree.root()->remove_child(p);
            }
        }
    }
}

TEST_F(PlayerMove, SlidesAlongAWallAndPrintsSideCollisionsOnRequest) {
    col.add_shape(CollisionShape::box(at({-1.5f, 1.5f, 0}), {1, 3, 60}));
    engine::set_env("QUILLORY_DEV_MINETEST", "1");
    Player* p = local();
    engine::set_env("QUILLORY_DEV_MINETEST", std::nullopt);
    p->force_dir = {-0.7071f, -0.7071f};
    testing::internal::CaptureStdout();
    seconds(p, 1.0, 1.0 / 60);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(p->position.x, -1.0f + Player::RADIUS - 0.02f);
    EXPECT_LT(p->position.z, -3.0f);  // it keeps going along the wall
    EXPECT_NE(out.find("[col] pos=("), std::string::npos);
    EXPECT_NE(out.find("n=(1.00, 0.00, 0.00) shape=box at (-1.50, 1.50, 0.00)"), std::string::npos)
        << out.substr(0, 200);
    EXPECT_EQ(out.find("shape=plane"), std::string::npos);  // the floor is no side collision
}

// Four columns, each top a jump above the one before and the tallest in the middle, as the meadow's
// pillar towers stand: the straight line from one top to the next passes the middle column closer than
// its radius, so the figure meets it in the air, rounds it and lands on the next top.
TEST_F(PlayerMove, JumpsRoundATallColumnOntoTheNextTopSteeringStraightAtIt) {
    struct Column {
        float x, z, r, top;  // collision cylinder standing on the ground
    };
    const Column cols[] = {{0.2f, -0.9f, 0.506f, 1.66f},
                           {-0.7f, 0.7f, 0.552f, 2.18f},
                           {0.9f, 0.5f, 0.598f, 2.96f},
                           {0.0f, 0.0f, 0.736f, 4.26f}};
    for (double dt : {1.0 / 30, 1.0 / 60, 1.0 / 144}) {
        col.clear_shapes();
        for (const Column& c : cols)
            col.add_shape(CollisionShape::cylinder({c.x, c.top / 2, c.z}, c.r, c.top));
        const glm::vec2 first(cols[0].x, cols[0].z);
        const glm::vec2 start = first + glm::normalize(first) * 2.0f;
        Player* p = local(true, {start.x, 0, start.y});
        seconds(p, 0.3, dt);
        for (const Column& c : cols) {
            const glm::vec2 top(c.x, c.z);
            p->request_jump();
            for (int f = 0, n = int(std::lround(0.9 / dt)); f < n; ++f) {
                const glm::vec2 d = top - glm::vec2(p->position.x, p->position.z);
                p->force_dir = glm::length(d) > 0.12f ? glm::normalize(d) : glm::vec2(0.0f);
                frames(p, 1, dt);
            }
            p->force_dir = {0, 0};
            seconds(p, 0.25, dt);
            const float off = glm::distance(glm::vec2(p->position.x, p->position.z), top);
            EXPECT_TRUE(p->grounded && off < 0.5f && std::fabs(p->position.y - c.top) < 0.01f)
                << "dt=" << dt << " top=" << c.top << " ended at y=" << p->position.y << ", " << off
                << " m off";
        }
        tree.root()->remove_child(p);
    }
}

TEST_F(PlayerMove, OneFloorRuleFiftyDegreesForTheSlideAndTheStepProbe) {
    EXPECT_NEAR(Player::FLOOR_MIN_NY, std::cos(50.0f * PI / 180.0f), 1e-6);
    struct Case {
        float deg;
        bool climbs;
    };
    for (const Case c : {Case{30, true}, Case{46, true}, Case{54, false}, Case{65, false}}) {
        col.clear_shapes();
        col.add_shape(CollisionShape::plane({0, 1, 0}, 0.0f));
        const float a = c.deg * PI / 180.0f;
        // A ramp rising toward -z from z = -1 (a long thin box tilted about x).
        const float len = 10.0f;
        glm::vec3 centre(0, std::sin(a) * len / 2 - 0.25f * std::cos(a),
                         -1 - std::cos(a) * len / 2 - 0.25f * std::sin(a));
        col.add_shape(CollisionShape::box(at(centre, a), {6, 0.5f, len}));
        Player* p = local(false);
        p->force_dir = {0, -1};
        seconds(p, 1.5, 1.0 / 60);
        EXPECT_EQ(p->position.y > 1.5f, c.climbs) << c.deg << " y=" << p->position.y;
        ASSERT_NE(p->collision_body(), nullptr);
        EXPECT_EQ(p->collision_body()->is_floor_normal({0, std::cos(a), std::sin(a)}), c.climbs);
        tree.root()->remove_child(p);
    }
}

TEST_F(PlayerMove, StandingOnASlopeDoesNotCreepAndWalkingUpKeepsFlatSpeed) {
    const float a = 30.0f * PI / 180.0f;
    col.add_shape(CollisionShape::box(at({0, -0.25f * std::cos(a), 0}, a), {20, 0.5f, 60}));
    Player* p = local(false, {0, 0.05f, 0});
    seconds(p, 0.5, 1.0 / 60);
    const glm::vec3 rest = p->position;
    seconds(p, 2.0, 1.0 / 60);
    EXPECT_NEAR(glm::distance(p->position, rest), 0.0f, 0.01f);
    p->force_dir = {0, -1};
    seconds(p, 0.5, 1.0 / 60);
    const glm::vec3 a0 = p->position;
    seconds(p, 1.0, 1.0 / 60);
    EXPECT_NEAR(glm::distance(p->position, a0), 7.0f, 0.15f);  // along the slope, flat-ground speed
}

TEST_F(PlayerMove, NoFrameTimeTunnelsThroughAWallOrTheFloor) {
    col.add_shape(CollisionShape::box(at({0, 1.5f, -1.5f}), {6, 3, 0.1f}));
    Player* p = local();
    p->force_dir = {0, -1};
    const double dts[] = {0.0, NaN, 2.0, 1e9, INFINITY, -1.0, 1.0 / 60, 0.5};
    for (int round = 0; round < 20; ++round) {
        for (double dt : dts) {
            advance(std::isfinite(dt) && dt > 0 && dt < 10 ? dt : 0.0);
            p->process(dt);
            ASSERT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y) &&
                        std::isfinite(p->position.z));
            EXPECT_GT(p->position.z, -1.45f + Player::RADIUS - 0.05f);
            EXPECT_GT(p->position.y, -0.05f);
        }
        if (round == 10) p->request_jump();
    }
}

// Walkable: x < 2 or z > -2 (an L around a forbidden corner), or with `both` only x < 2 and z > -2.
class CornerWorld : public World {
public:
    bool both = false;
    bool is_walkable(glm::vec2 p) const override {
        return both ? (p.x < 2.0f && p.y > -2.0f) : (p.x < 2.0f || p.y > -2.0f);
    }
};

TEST_F(PlayerMove, LeavingTheWalkableAreaUndoesOneAxisAndKeepsTheHeight) {
    auto* w = tree.root()->add<CornerWorld>();
    w->collision->add_shape(CollisionShape::plane({0, 1, 0}, 0.0f));
    auto up = std::make_unique<Player>();
    up->world = w;
    Player* p = static_cast<Player*>(tree.root()->add_child(std::move(up)));
    struct Case {
        bool both;
        glm::vec2 start, dir;
        glm::vec2 lo, hi;  // the box (x, z) where the figure ends
    };
    const Case cases[] = {
        // x alone stays walkable: the move along x is kept, z stops at the border.
        {false, {0, 0}, {1, -1}, {4, -2.05f}, {30, -1.9f}},
        // only the move along z is walkable: x stops at the border and z goes on.
        {false, {1.5f, -3}, {1, -1}, {1.9f, -30}, {2.0f, -5}},
        // neither alone: the figure stays at the corner.
        {true, {1.5f, -1.5f}, {1, -1}, {1.9f, -2.0f}, {2.0f, -1.9f}},
        // inside and staying inside: nothing undone.
        {false, {0, 0}, {-1, 1}, {-30, 4}, {-4, 30}},
    };
    for (const auto& c : cases) {
        w->both = c.both;
        p->teleport({c.start.x, 0, c.start.y});
        p->force_dir = glm::normalize(c.dir);
        seconds(p, 2.0, 1.0 / 60);
        EXPECT_GE(p->position.x, c.lo.x) << c.start.x << "," << c.start.y;
        EXPECT_LE(p->position.x, c.hi.x) << c.start.x << "," << c.start.y;
        EXPECT_GE(p->position.z, c.lo.y) << c.start.x << "," << c.start.y;
        EXPECT_LE(p->position.z, c.hi.y) << c.start.x << "," << c.start.y;
        EXPECT_NEAR(p->position.y, 0.0f, 0.01f);
        EXPECT_TRUE(w->is_walkable({p->position.x, p->position.z}));
    }
    ASSERT_NE(p->collision_body(), nullptr);  // it moved in the world's own space
}

}  // namespace
