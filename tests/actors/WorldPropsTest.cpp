// The prop kit: each builder's draws from the world generator, in the stated order and number, and the
// same props from the same generator state.
#include <gtest/gtest.h>

#include <functional>

#include "actors/World.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"

namespace {

constexpr uint64_t SEED = 777;

// How many 32-bit draws the generator moved on from `start`.
int draws_since(uint64_t start, uint64_t now) {
    engine::Rng r;
    r.set_state(start);
    for (int n = 0; n < 1000; ++n) {
        if (r.get_state() == now) return n;
        r.randi();
    }
    return -1;
}

// The centre of the triangles [from, from + count) of a batch.
glm::vec3 centroid(const Batcher& b, size_t from, size_t count) {
    glm::vec3 c(0.0f);
    for (size_t i = from * 3; i < (from + count) * 3; ++i) c += b.verts[i];
    return c / float(count * 3);
}

size_t tris(const FacetShape& s) {
    return s.triangle_count();
}

}  // namespace

TEST(WorldProps, EveryBuilderDrawsItsStatedNumberOfValues) {
    struct Case {
        const char* name;
        std::function<void(World&, Batcher&)> build;
        // Expected draws, given a generator that replays the builder's own draws.
        std::function<int(engine::Rng&)> expect;
    };
    const glm::mat4 t = Low::xf({3, 0, -2}, {0, 0.7f, 0});
    const Case cases[] = {
        {"palm", [&](World& w, Batcher& b) { w._palm(b, t, 1.1f); }, [](engine::Rng&) { return 1 + 7 * 3; }},
        {"round_tree", [&](World& w, Batcher& b) { w._round_tree(b, t, 1.0f); },
         [](engine::Rng&) { return 18; }},
        {"pine", [&](World& w, Batcher& b) { w._pine(b, t, 1.0f, false); }, [](engine::Rng&) { return 3; }},
        {"pine_snowy", [&](World& w, Batcher& b) { w._pine(b, t, 1.0f, true); },
         [](engine::Rng&) { return 3; }},
        {"fern", [&](World& w, Batcher& b) { w._fern(b, t, 1.0f); },
         [](engine::Rng& r) { return 1 + 3 * int(r.randi_range(6, 8)); }},
        {"bush", [&](World& w, Batcher& b) { w._bush(b, t, 1.0f); }, [](engine::Rng&) { return 12; }},
        {"rock", [&](World& w, Batcher& b) { w._rock(b, t, 1.0f); },
         [](engine::Rng& r) {
             for (int i = 0; i < 3; ++i) r.randf();
             return r.randf() < 0.6 ? 6 : 4;
         }},
        {"rock_snowy", [&](World& w, Batcher& b) { w._rock(b, t, 1.0f, true); },
         [](engine::Rng& r) {
             for (int i = 0; i < 4; ++i) r.randf();
             return r.randf() < 0.6 ? 7 : 5;
         }},
        {"pebble", [&](World& w, Batcher& b) { w._pebble(b, t, 0.3f); }, [](engine::Rng&) { return 0; }},
        {"tuft", [&](World& w, Batcher& b) { w._tuft(b, t, 1.0f); }, [](engine::Rng&) { return 6; }},
        {"flower", [&](World& w, Batcher& b) { w._flower(b, t, 1.0f); }, [](engine::Rng&) { return 1; }},
        {"stump", [&](World& w, Batcher& b) { w._stump(b, t); }, [](engine::Rng&) { return 1; }},
        {"pillars", [&](World& w, Batcher& b) { w._pillars(b, t); },
         [](engine::Rng& r) { return 1 + 3 * int(r.randi_range(6, 8)); }},
        {"pillars_bare", [&](World& w, Batcher& b) { w._pillars(b, t, false); },
         [](engine::Rng&) { return 0; }},
    };
    for (const Case& c : cases) {
        for (uint64_t seed : {SEED, SEED + 1, SEED + 2}) {
            World w1, w2;
            w1.rng.seed(seed);
            w2.rng.seed(seed);
            const uint64_t start = w1.rng.get_state();
            Batcher b1, b2;
            c.build(w1, b1);
            c.build(w2, b2);
            engine::Rng replay;
            replay.set_state(start);
            EXPECT_EQ(draws_since(start, w1.rng.get_state()), c.expect(replay)) << c.name << " seed " << seed;
            EXPECT_GT(b1.triangle_count(), 0u) << c.name;
            EXPECT_EQ(b1.verts, b2.verts) << c.name;
            EXPECT_EQ(b1.cols, b2.cols) << c.name;
        }
    }
}

TEST(WorldProps, DrawsLandWhereTheirOrderSays) {
    World w;
    const float s = 1.2f;
    // Round tree: per sphere x, extra height, z, radius, then two turns.
    w.rng.seed(SEED);
    engine::Rng r = w.rng;
    Batcher tree;
    w._round_tree(tree, glm::mat4(1.0f), s);
    const float x = float(r.randf_range(-0.5, 0.5)), y = 1.7f + float(r.randf_range(0.0, 0.6)),
                z = float(r.randf_range(-0.5, 0.5));
    glm::vec3 c = centroid(tree, tris(Low::cyl(7, 0.75f)), tris(Low::sph(7, 5)));
    EXPECT_NEAR(glm::distance(c, glm::vec3(x, y, z) * s), 0.0f, 1e-3f);

    // Bush: per sphere x, z, radius, yaw, at height 0.3 s.
    w.rng.seed(SEED);
    r = w.rng;
    Batcher bush;
    w._bush(bush, glm::mat4(1.0f), s);
    const float bx = float(r.randf_range(-0.5, 0.5)), bz = float(r.randf_range(-0.5, 0.5));
    c = centroid(bush, 0, tris(Low::sph(7, 4)));
    EXPECT_NEAR(glm::distance(c, glm::vec3(bx, 0.3f, bz) * s), 0.0f, 1e-3f);

    // Palm: the lean, drawn first, bends the trunk; the knot sits on the trunk's top.
    w.rng.seed(SEED);
    r = w.rng;
    Batcher palm;
    w._palm(palm, glm::mat4(1.0f), s);
    const float lean = float(r.randf_range(0.35, 0.6)), g = 2.3f * s / 4.0f;
    glm::vec3 q(0.0f);
    for (int i = 0; i < 4; ++i) {
        const float tilt = lean * float(i + 1) / 4.0f;
        q += glm::vec3(0, std::cos(tilt), -std::sin(tilt)) * g;
    }
    c = centroid(palm, palm.triangle_count() - tris(Low::sph(5, 3)), tris(Low::sph(5, 3)));
    EXPECT_NEAR(glm::distance(c, q + glm::vec3(0, -0.1f, 0)), 0.0f, 1e-3f);

    // Stump: its one draw is the height.
    w.rng.seed(SEED);
    r = w.rng;
    Batcher stump;
    const float top = w._stump(stump, glm::mat4(1.0f));
    EXPECT_FLOAT_EQ(top, float(r.randf_range(0.4, 0.8)) + 0.08f);
    for (uint64_t seed = 0; seed < 50; ++seed) {
        w.rng.seed(seed);
        const float h = w._stump(stump, glm::mat4(1.0f));
        EXPECT_TRUE(h >= 0.48f && h <= 0.88f) << h;
    }

    // Fern: the frond count first, from 6 to 8.
    w.rng.seed(SEED);
    r = w.rng;
    Batcher fern;
    w._fern(fern, glm::mat4(1.0f), 1.0f);
    EXPECT_EQ(fern.triangle_count(), size_t(r.randi_range(6, 8)) * tris(Low::sph(6, 3)));
}

TEST(WorldProps, LowPillarsTurnToSandCapsAndCarryTheFernLower) {
    World w;
    w.rng.seed(SEED);
    Batcher b;
    w._pillars(b, Low::xf({10, 0, 4}, {0, 1.0f, 0}), true, 0.5f);
    // Bodies and caps: 8 shapes; the first body is pale stone now that it is 1.6 high.
    const glm::vec4 pale = ColorOps::to_linear(World::C_STONE_L);
    const glm::vec4 first = b.cols[0];
    EXPECT_NEAR(first.r / first.b, pale.r / pale.b, 1e-3f);
    ASSERT_EQ(w.collision->shape_count(), 4);
    EXPECT_NEAR(w.collision->shape(0).size.y, 1.7f, 1e-5f);
    EXPECT_NEAR(w.collision->shape(0).size.x, 0.92f * 0.8f, 1e-5f);
    EXPECT_EQ(w.collision->shape(0).position(), glm::vec3(10, 0.85f, 4));
    // The fern sits on the tallest pillar, now 1.6 high.
    const size_t fern_from = 8 * tris(Low::cyl(6));
    float lowest = 1e9f;
    for (size_t i = fern_from * 3; i < b.verts.size(); ++i) lowest = std::min(lowest, b.verts[i].y);
    EXPECT_GT(lowest, 1.6f);
    EXPECT_LT(lowest, 1.8f);
}

TEST(WorldProps, DecalsStackUpwardInSteps) {
    World w;
    EXPECT_FLOAT_EQ(w._next_decal_y(), 0.0025f);
    for (int i = 0; i < 8; ++i) w._next_decal_y();
    EXPECT_NEAR(w._next_decal_y(), 0.025f, 1e-6f);
}
