// The islands world: its bridges, walkable land, spawn and coin points, and a build that is the same
// world on every run.
#include <gtest/gtest.h>

#include <limits>

#include "tests/worlds/WorldsTestSupport.h"
#include "worlds/IslandsWorld.h"

namespace {

// Each test makes its own build, so drawing from the generator or comparing two worlds in one test
// leaves the others untouched.
struct Built {
    IslandsWorld w;
    Built() { w.build(); }
};

}  // namespace

TEST(IslandsWorld, BridgesJoinTheClosestCirclesOfEachPair) {
    Built b;
    const std::pair<glm::vec2, glm::vec2> want[] = {
        {{4.5f, -3.5f}, {-1.5f, -22}}, {{4.5f, -3.5f}, {23, -5}}, {{-4.5f, 3.5f}, {-17, 16}},
        {{-1.5f, -22}, {-20, -16}},    {{3, -25}, {25, -29}},     {{23, -5}, {29, -25}},
        {{25, -1}, {21, 19}},          {{-21.5f, 12}, {-37, -1}}, {{-20, -16}, {-37, -1}},
    };
    ASSERT_EQ(b.w.bridges.size(), 9u);
    // Exact comparison by index fixes the order of the bridges as well as which end is a and which
    // is b.
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(b.w.bridges[i].a, want[i].first) << i;
        EXPECT_EQ(b.w.bridges[i].b, want[i].second) << i;
    }
    EXPECT_EQ(b.w.lobby_circles, 3);
    EXPECT_EQ(b.w.circles.size(), 16u);
}

TEST(IslandsWorld, WalkableLandEndsInsideTheRimAndBridgesAreNarrow) {
    Built b;
    const BridgeSpan& s = b.w.bridges[7];  // over open water
    const glm::vec2 mid = (s.a + s.b) * 0.5f;
    // The span's direction turned by a quarter and scaled to length 1, so mid + perp * d lies d
    // metres off the centre line: 1.0 is still on the bridge, 1.1001 is off it.
    const glm::vec2 perp = glm::normalize(glm::vec2(-(s.b - s.a).y, (s.b - s.a).x));
    struct Case {
        glm::vec2 p;
        bool walkable;
    };
    const Case cases[] = {
        {{0, -7.6f}, true}, {{0, -7.7f}, false}, {mid + perp * 1.0f, true}, {mid + perp * 1.1001f, false},
        {{60, 60}, false},  {{-37, -1}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(b.w.is_walkable(c.p), c.walkable) << c.p.x << "," << c.p.y;
    // The lobby reaches further out than the walkable land does: 8.9 from the origin is still
    // lobby, while to the north walking already ends between 7.6 and 7.7.
    EXPECT_TRUE(b.w.in_lobby({0, 8.9f}));
    EXPECT_FALSE(b.w.in_lobby({0, 9.1f}));
    EXPECT_FALSE(b.w.in_lobby({3, -25}));
}

TEST(IslandsWorld, BuildsTheSameWorldEveryTime) {
    Built a, b;
    size_t verts = 0, tris = 0;
    EXPECT_EQ(worldtest::mesh_hash(a.w, &verts, &tris), worldtest::mesh_hash(b.w));
    EXPECT_GT(tris, 10000u);
    EXPECT_EQ(worldtest::layout_hash(a.w), worldtest::layout_hash(b.w));
    // Equal generator states mean that both builds made the same draws, even where a draw left no
    // trace in the meshes or the layout.
    EXPECT_EQ(a.w.rng.get_state(), b.w.rng.get_state());
    // Pinned: a changed draw order or a changed rule moves a prop, a collider or an obstacle.
    EXPECT_EQ(a.w.collision->shape_count(), 74);
    EXPECT_EQ(a.w.obstacles.size(), 41u);
    EXPECT_EQ(worldtest::layout_hash(a.w), 923954720u);
}

TEST(IslandsWorld, CoinPointsAreSpreadOffTheLobbyAndLeaveTheGeneratorAlone) {
    Built b;
    const uint64_t state = b.w.rng.get_state();
    auto spots = b.w.coin_spots();
    EXPECT_EQ(b.w.rng.get_state(), state);
    EXPECT_EQ(b.w.coin_spots().size(), spots.size());
    EXPECT_LE(spots.size(), 260u);
    EXPECT_GT(spots.size(), 150u);
    for (size_t i = 0; i < spots.size(); ++i) {
        const glm::vec2 p(spots[i].x, spots[i].z);
        EXPECT_EQ(spots[i].type, 0);
        EXPECT_FALSE(b.w.in_lobby(p)) << i;
        EXPECT_TRUE(b.w.is_walkable(p)) << i;
        // With j below i each pair is measured once.
        for (size_t j = 0; j < i; ++j) EXPECT_GE(glm::distance(p, glm::vec2(spots[j].x, spots[j].z)), 1.1f);
    }
    // The build continues as if nothing had been drawn.
    engine::Rng r;
    // A second generator, set to the state saved before any coin call, foretells the value the
    // world's own generator must still give after coin_points has run.
    r.set_state(state);
    const uint32_t next = r.randi();
    b.w.coin_points(260, 4242);
    EXPECT_EQ(b.w.rng.randi(), next);
}

TEST(IslandsWorld, SpawnPointsFallBackToTheFirstCircle) {
    Built b;
    // A point at infinity with radius 0 rules out no candidate, so these draws test walkability
    // and clearance alone.
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 50; ++i) {
        glm::vec2 p = b.w.random_spawn_point({inf, inf}, 0.0f, true);
        EXPECT_TRUE(b.w.is_walkable(p));
        EXPECT_TRUE(b.w.is_clear(p, 0.45f));
    }
    // Every candidate within the avoided disc: the centre of circle 0, also when skipping the lobby.
    EXPECT_EQ(b.w.random_spawn_point({0, 0}, 1000.0f), glm::vec2(0, 0));
    EXPECT_EQ(b.w.random_spawn_point({0, 0}, 1000.0f, true), glm::vec2(0, 0));
    // A disc of 30 still leaves land outside it, such as the bridge end at (-37, -1), so here a
    // real candidate must come back and not the fallback.
    glm::vec2 near = b.w.random_spawn_point({0, 0}, 30.0f);
    EXPECT_GE(glm::length(near), 30.0f);
}
