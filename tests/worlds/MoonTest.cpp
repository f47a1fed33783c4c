// The moon sector: the crater plan and bowl profile, the ground and collision that follow the craters,
// the props kept off them, and the landing set and rockets at their fixed world points.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "MeadowBuilt.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsSpace.h"
#include "engine/render/Material.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "worlds/MeadowWorld.h"
#include "worlds/MoonBase.h"
#include "worlds/MoonCraters.h"

namespace {

constexpr float TAU = glm::two_pi<float>();

int moon_b(const MeadowWorld& w) {
    return w.biome_by_id("moon", true);
}

glm::vec2 centre(const Crater& c) {
    return {c.x, c.z};
}

glm::vec2 polar(float a, float r) {
    return {std::cos(a) * r, std::sin(a) * r};
}

}  // namespace

TEST(MoonCraters, BowlDepthFollowsTheRadiusSquaredAndEndsAtTheRim) {
    MeadowWorld w;
    w.moon_craters().set_craters({{10.0f, 0.0f, 5.0f}, {30.0f, 0.0f, 2.8f}, {-30.0f, 0.0f, 6.0f}});
    struct Case {
        int i;
        float k;  // distance from the centre as a fraction of the radius
        float y;
    };
    const Case cases[] = {
        {0, 0.0f, -1.8f}, {0, 0.5f, -1.35f},  {0, 0.9f, -0.342f}, {0, 1.0f, 0.0f},
        {0, 1.5f, 0.0f},  {1, 0.0f, -1.008f}, {2, 0.0f, -2.16f},  {2, 0.25f, -2.025f},
    };
    for (const Case& c : cases) {
        const Crater& cr = w.moon_craters().craters()[size_t(c.i)];
        const glm::vec2 p = centre(cr) + polar(0.7f, c.k * cr.r);
        EXPECT_NEAR(w.moon_craters().crater_y(c.i, p), c.y, 1e-4f) << c.i << " at " << c.k;
        // Inside the rim the world's height is the bowl's; outside it is the flat ground.
        EXPECT_NEAR(w.height_at(p), c.k < 1.0f ? c.y : 0.0f, 1e-4f) << c.i << " at " << c.k;
    }
    // The height is continuous across the rim.
    const glm::vec2 rim = centre(w.moon_craters().craters()[0]) + glm::vec2(5.0f, 0.0f);
    EXPECT_NEAR(w.height_at(rim - glm::vec2(1e-3f, 0.0f)), 0.0f, 1e-3f);
    EXPECT_EQ(w.height_at(rim + glm::vec2(1e-3f, 0.0f)), 0.0f);
    EXPECT_EQ(w.moon_craters().crater_y(7, rim), 0.0f);
    EXPECT_EQ(w.moon_craters().crater_y(-1, rim), 0.0f);
}

TEST(MoonCraters, CraterAtFindsTheFirstCraterWithinRadiusPlusMargin) {
    MeadowWorld w;
    w.moon_craters().set_craters({{0.0f, 0.0f, 4.0f}, {3.0f, 0.0f, 4.0f}});
    struct Case {
        glm::vec2 p;
        float margin;
        int want;
    };
    const Case cases[] = {
        {{1.5f, 0}, 0.0f, 0},    // inside both: plan order decides
        {{6.5f, 0}, 0.0f, 1},    // only the second
        {{7.0f, 0}, 0.0f, -1},   // exactly on the rim is outside
        {{7.5f, 0}, 0.6f, 1},    // the margin widens the rim
        {{0, -4.5f}, 0.6f, 0},   // ... around every crater
        {{0, -4.7f}, 0.6f, -1},  // beyond radius + margin
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.moon_craters().crater_at(c.p, c.margin), c.want) << c.p.x << "," << c.p.y;
    w.moon_craters().set_craters({});
    EXPECT_EQ(w.moon_craters().crater_at({0, 0}, 100.0f), -1);
}

TEST(MoonCraters, NoMoonRowPlansNoCraters) {
    MeadowWorld w;
    for (const MeadowBiome& b : meadow_built().biome_defs)
        if (b.id != "moon") w.biome_defs.push_back(b);
    w.moon_craters().set_craters({{1, 1, 1}});
    w.moon_craters().plan_craters();
    EXPECT_TRUE(w.moon_craters().craters().empty());
    EXPECT_EQ(w.moon_craters().crater_at({1, 1}), -1);
}

TEST(MoonCraters, PlanKeepsItsDistancesAndIsTheSameEveryTime) {
    const MeadowWorld& built = meadow_built();
    ASSERT_GE(built.moon_craters().craters().size(), 10u);
    EXPECT_LE(built.moon_craters().craters().size(), 18u);
    // Re-planned as the build does it: before the ground, while the east coast keeps its first form.
    MeadowWorld w;
    w.biome_defs = built.biome_defs;
    const uint64_t before = w.rng.get_state();
    w.moon_craters().plan_craters();
    EXPECT_EQ(w.rng.get_state(), before);  // the plan draws from a stream of its own
    ASSERT_EQ(w.moon_craters().craters().size(), built.moon_craters().craters().size());
    const int mb = moon_b(w);
    const glm::vec2 gate = w.gate_dir(mb) * MeadowWorld::R_START;
    const float lo = glm::radians(w.biome_defs[size_t(mb)].dir - 22.5f);
    const glm::vec2 edge_n(-std::sin(lo), std::cos(lo));
    for (size_t i = 0; i < w.moon_craters().craters().size(); ++i) {
        const Crater& c = w.moon_craters().craters()[i];
        EXPECT_TRUE(c.x == built.moon_craters().craters()[i].x &&
                    c.z == built.moon_craters().craters()[i].z && c.r == built.moon_craters().craters()[i].r)
            << i;
        const glm::vec2 p = centre(c);
        EXPECT_GE(c.r, 2.8f);
        EXPECT_LE(c.r, 6.0f);
        EXPECT_GE(glm::distance(p, MoonBase::SET_C), c.r + 15.0f) << i;
        EXPECT_GE(glm::distance(p, gate), c.r + 12.0f) << i;
        EXPECT_GE(glm::dot(p, edge_n), c.r + 27.0f) << i;
        for (glm::vec2 rk : MoonBase::ROCKETS) EXPECT_GE(glm::distance(p, rk), c.r + 11.0f) << i;
        for (int k = 0; k < 12; ++k) {
            const glm::vec2 q = p + polar(TAU * float(k) / 12.0f, c.r + 3.5f);
            EXPECT_EQ(w.biome_at(q), mb) << i << " point " << k;
            EXPECT_LE(glm::length(q), 145.0f) << i << " point " << k;
        }
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE(glm::distance(p, centre(w.moon_craters().craters()[j])),
                      c.r + w.moon_craters().craters()[j].r + 3.0f)
                << i << " " << j;
    }
}

TEST(MoonCraters, GroundLeavesAHoleThatTheBowlsCollisionFills) {
    const MeadowWorld& w = meadow_built();
    ASSERT_FALSE(w.moon_craters().craters().empty());
    for (size_t i = 0; i + 2 < w._ground_tris.size(); i += 3) {
        const glm::vec3 m = (w._ground_tris[i] + w._ground_tris[i + 1] + w._ground_tris[i + 2]) / 3.0f;
        ASSERT_LT(w.moon_craters().crater_at({m.x, m.z}), 0)
            << "ground triangle inside a crater at " << m.x << "," << m.z;
    }
    const engine::PhysicsSpace& space = *w.collision->space();
    for (size_t ci = 0; ci < w.moon_craters().craters().size(); ++ci) {
        const Crater& c = w.moon_craters().craters()[ci];
        const float deep = MoonCraters::CRATER_DEPTH * c.r;
        EXPECT_TRUE(w.is_walkable(centre(c))) << ci;
        // Straight down at fractions of the radius: the bowl's collision, within its wobble of the smooth
        // height; the lip's crest; then the flat ground beyond the lip.
        struct Probe {
            float d;  // distance from the centre
            float y, tol;
        };
        const Probe probes[] = {
            {0.0f, -deep, 0.01f},
            {0.3f * c.r, w.moon_craters().crater_y(int(ci), centre(c) + glm::vec2(0.3f * c.r, 0)),
             0.07f * deep},
            {0.6f * c.r, w.moon_craters().crater_y(int(ci), centre(c) + glm::vec2(0.6f * c.r, 0)),
             0.07f * deep},
            {0.9f * c.r, w.moon_craters().crater_y(int(ci), centre(c) + glm::vec2(0.9f * c.r, 0)),
             0.07f * deep},
            {c.r + 0.35f, 0.14f, 0.02f},
            {c.r + 2.0f, 0.0f, 0.01f},
        };
        for (const Probe& pr : probes) {
            for (int k = 0; k < 4; ++k) {
                const glm::vec2 p = centre(c) + polar(TAU * (float(k) + 0.3f) / 4.0f, pr.d);
                auto hit = space.ray({p.x, 5.0f, p.y}, {p.x, -5.0f, p.y}, 1);
                ASSERT_TRUE(hit.has_value()) << "no floor in crater " << ci << " at " << pr.d;
                if (hit->kind == engine::ShapeKind::Cylinder) continue;  // a rock or crystal beside the lip
                EXPECT_NEAR(hit->point.y, pr.y, pr.tol) << "crater " << ci << " at " << pr.d;
            }
        }
    }
}

TEST(MoonProps, RocksDishesAndCrystalsKeepOffCratersAndTheSet) {
    const MeadowWorld& w = meadow_built();
    const int mb = moon_b(w);
    // The props' colliders, told apart by radius and height: (clear radius, count) per kind.
    int rocks = 0, dishes = 0, crystals = 0;
    const glm::vec2 cover[9] = {{0, 0},  {-5, 3}, {5, 3},     {0, 9},   {-7, -6},
                                {0, -6}, {7, -6}, {-8.5f, 6}, {8.5f, 6}};
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const engine::CollisionShape& s = w.collision->shape(i);
        if (s.kind != engine::ShapeKind::Cylinder) continue;
        const glm::vec3 o = s.position();
        const glm::vec2 p(o.x, o.z);
        if (w.biome_at(p) != mb) continue;
        const float r = s.size.x, h = s.size.y;
        float clear;
        if (std::abs(r - 0.5f) < 1e-4f && std::abs(h - 2.0f) < 1e-4f) {
            clear = 1.0f, ++dishes;
        } else if (std::abs(r - 0.3f) < 1e-4f && std::abs(h - 1.2f) < 1e-4f) {
            clear = 0.5f, ++crystals;
        } else if (r >= 0.33f - 1e-4f && r <= 0.77f + 1e-4f && std::abs(h - r * 0.6f / 0.55f) < 1e-4f) {
            clear = 0.8f, ++rocks;
        } else {
            continue;
        }
        EXPECT_NEAR(o.y, 0.5f * h, 1e-4f);
        for (const Crater& c : w.moon_craters().craters())
            EXPECT_GE(glm::distance(p, centre(c)), c.r + 0.6f + clear) << p.x << "," << p.y;
        for (glm::vec2 cv : cover)
            EXPECT_GE(glm::distance(p, MoonBase::SET_C + cv), 4.0f + clear) << p.x << "," << p.y;
    }
    EXPECT_EQ(rocks, 30);
    EXPECT_EQ(dishes, 5);
    EXPECT_EQ(crystals, 18);
}

TEST(MoonBase, SetAndRocketsStandAtFixedWorldPointsWithTheirColliders) {
    // On a bare world the base's colliders and obstacles are the only ones, in build order; the biome
    // index plays no part in where anything stands.
    MeadowWorld w;
    w.rng.seed(99);
    MoonBase base;
    base.build(w, 3);
    EXPECT_EQ(base.set_pos, glm::vec3(102, 0, 18));
    EXPECT_EQ(base.b, 3);
    engine::Rng ref(99);
    for (int i = 0; i < 3; ++i) ref.randf();  // one yaw per rocket, nothing else
    EXPECT_EQ(w.rng.get_state(), ref.get_state());

    struct Shape {
        engine::ShapeKind kind;
        glm::vec3 at;    // centre
        glm::vec3 size;  // cylinder: (radius, height, radius); box: full size
    };
    using K = engine::ShapeKind;
    const Shape want[] = {
        {K::Cylinder, {102, 2.4f, 18}, {2.2f, 4.8f, 2.2f}},      // lander
        {K::Cylinder, {105.4f, 0.15f, 18}, {0.5f, 0.3f, 0.5f}},  // foot pads
        {K::Cylinder, {98.6f, 0.15f, 18}, {0.5f, 0.3f, 0.5f}},
        {K::Cylinder, {102, 0.15f, 21.4f}, {0.5f, 0.3f, 0.5f}},
        {K::Cylinder, {102, 0.15f, 14.6f}, {0.5f, 0.3f, 0.5f}},
        {K::Cylinder, {107.4f, 2.2f, 21}, {0.12f, 4.4f, 0.12f}},    // flag
        {K::Cylinder, {108.3f, 1.15f, 21.1f}, {0.5f, 2.3f, 0.5f}},  // astronaut
        {K::Cylinder, {102.6f, 1.1f, 27.5f}, {0.6f, 2.2f, 0.6f}},   // camera
        {K::Box, {102, 15, 11}, {16.6f, 30, 0.4f}},                 // green screen
        {K::Cylinder, {93.5f, 1.6f, 24}, {0.35f, 3.2f, 0.35f}},     // studio lights
        {K::Cylinder, {110.5f, 1.6f, 24}, {0.35f, 3.2f, 0.35f}},
        {K::Box, {134, 0.25f, -6}, {9, 0.5f, 9}},  // rocket 1: pad, body
        {K::Cylinder, {134, 10, -6}, {2.3f, 20, 2.3f}},
        {K::Box, {136, 0.25f, 26}, {7.65f, 0.5f, 7.65f}},  // rocket 2
        {K::Cylinder, {136, 8.5f, 26}, {1.955f, 17, 1.955f}},
        {K::Box, {124, 0.25f, 58}, {8.55f, 0.5f, 8.55f}},  // rocket 3
        {K::Cylinder, {124, 9.5f, 58}, {2.185f, 19, 2.185f}},
    };
    ASSERT_EQ(w.collision->shape_count(), int(std::size(want)));
    for (int i = 0; i < int(std::size(want)); ++i) {
        const engine::CollisionShape& s = w.collision->shape(i);
        EXPECT_EQ(s.kind, want[i].kind) << i;
        EXPECT_NEAR(glm::distance(s.position(), want[i].at), 0.0f, 1e-3f) << i;
        const glm::vec3 sz = s.kind == K::Cylinder ? glm::vec3(s.size.x, s.size.y, s.size.x) : s.size;
        EXPECT_NEAR(glm::distance(sz, want[i].size), 0.0f, 1e-3f) << i;
    }

    // Obstacles: flag, astronaut, camera, five along the screen, two lights, nine covers, then five per
    // rocket (its axis and four 3.5 s out at 45, 135, 225 and 315 degrees).
    ASSERT_EQ(w.obstacles.size(), 19u + 15u);
    const ObstacleCircle& cover0 = w.obstacles[10];
    EXPECT_EQ(glm::vec3(cover0.x, cover0.z, cover0.r), glm::vec3(102, 18, 4));
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(w.obstacles[3 + size_t(k)].r, 1.0f);
    const float s2 = MoonBase::ROCKET_S[1];
    const ObstacleCircle& r2 = w.obstacles[19 + 5 + 2];  // rocket 2, the circle at 135 degrees
    EXPECT_NEAR(r2.x, 136.0f - 3.5f * s2 * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(r2.z, 26.0f + 3.5f * s2 * std::sqrt(0.5f), 1e-3f);
    EXPECT_FLOAT_EQ(r2.r, 3.0f * s2);

    // The flag's label, fixed and facing +z at the cloth's centre line, and the one neon mesh.
    engine::Label3D* sol = nullptr;
    engine::MeshInstance3D* neon = nullptr;
    for (const auto& c : w.children()) {
        if (auto* l = dynamic_cast<engine::Label3D*>(c.get()); l && l->text == "$SOL") sol = l;
        if (auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get()); m && m->name == "MoonNeon") neon = m;
    }
    ASSERT_NE(sol, nullptr);
    EXPECT_EQ(sol->font_size, 64);
    EXPECT_EQ(sol->outline_size, 0);
    EXPECT_FLOAT_EQ(sol->pixel_size, 0.009f);
    EXPECT_EQ(sol->billboard, engine::Billboard::OFF);
    EXPECT_FALSE(sol->shaded);
    EXPECT_FALSE(sol->cast_shadow);
    EXPECT_NEAR(sol->position.y, 2.75f, 1e-5f);
    EXPECT_NEAR(sol->position.x, 107.4f - 1.45f, 1e-4f);
    ASSERT_NE(neon, nullptr);
    EXPECT_FALSE(neon->cast_shadow);
    ASSERT_TRUE(neon->material_override);
    EXPECT_TRUE(neon->material_override->unshaded);
}

TEST(MoonBase, IsBuiltForTheMoonRowOfTheMeadow) {
    const MeadowWorld& w = meadow_built();
    ASSERT_TRUE(w.moon);
    EXPECT_EQ(w.moon->b, moon_b(w));
    EXPECT_EQ(w.moon->w, &w);
    EXPECT_EQ(w.moon->set_pos, glm::vec3(102, 0, 18));
    // Every piece of the set and every rocket stands in the moon sector.
    EXPECT_EQ(w.biome_at(MoonBase::SET_C), moon_b(w));
    for (glm::vec2 rk : MoonBase::ROCKETS) EXPECT_EQ(w.biome_at(rk), moon_b(w));
}
