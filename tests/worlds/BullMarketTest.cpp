/*
 * Checks the bull-market district against one fully built meadow world that the tests share, so
 * most of them only read state left by MeadowWorld::build(). Tests that need a bare or altered
 * district make their own BullMarket, and a private MeadowWorld if they add obstacles. District
 * coordinates (u, v) map to world x = u and z = -v, which is why heights aside the checks keep
 * negating z. Geometry is mostly found by scanning merged chunk meshes, colliders and lamps for
 * exact heights or sizes, so changing such a constant in the builder can leave a scan with nothing
 * to match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

// The world is built on the first call and never deleted; later calls get the same object. A test
// that changes it must put back whatever another test expects at its start.
MeadowWorld& built() {
    static MeadowWorld* w = [] {
        auto* m = new MeadowWorld();
        m->build();
        return m;
    }();
    return *w;
}

// Dereferences the pointer directly, so it relies on build() having created the district; the
// first test asserts that.
BullMarket& bull() {
    return *built().bull;
}

glm::vec2 P(float u, float v) {
    return BullMarket::P(u, v);
}

}  // namespace

TEST(BullMarket, IsBuiltForTheBullRowWithItsBoardAndSector) {
    MeadowWorld& w = built();
    ASSERT_TRUE(w.bull);
    EXPECT_EQ(w.biome_defs[size_t(bull().b)].id, "bull");
    ASSERT_TRUE(bull().board);
    EXPECT_EQ(bull().board->name, "TickerBoard");
    EXPECT_EQ(bull().board->parent(), &w);
    // GroundTilesStayInsideTheSector walks these four corners as a closed outline, so their order
    // matters as well as their number.
    ASSERT_EQ(bull()._sector.size(), 4u);
    EXPECT_NEAR(glm::length(bull()._sector[1]), 160.0f, 1e-3f);
}

// The side walls converge toward the back: the width drops by 37.279 between v = 72 and v = 117,
// about 0.83 for each metre of v.
TEST(BullMarket, HallCornersAndWidthsAreAsStated) {
    EXPECT_NEAR(BullMarket::uw(72.0f), 33.523f, 1e-3f);
    EXPECT_NEAR(BullMarket::ue(72.0f), 103.277f, 1e-3f);
    EXPECT_NEAR(BullMarket::ue(72.0f) - BullMarket::uw(72.0f), 69.753f, 1e-3f);
    EXPECT_NEAR(BullMarket::ue(117.0f) - BullMarket::uw(117.0f), 32.474f, 1e-3f);
}

TEST(BullMarket, MoodIsOneInTheHallAndItsMarginsAndZeroOutsideTheBiome) {
    const BullMarket& m = bull();
    struct Case {
        glm::vec2 p;
        float mood;
    } cases[] = {
        {P(BullMarket::C0, 71.5f), 1.0f},                 // just in front of the front wall
        {P(BullMarket::C0, 90.0f), 1.0f},                 // hall floor
        {P(BullMarket::uw(90.0f) - 0.8f, 90.0f), 1.0f},   // within 0.9 of the west wall line
        {P(BullMarket::uw(90.0f) - 1.0f, 90.0f), 0.55f},  // beyond it, still the district
        {P(60.0f, 40.0f), 0.55f},                         // the square
        {{0.0f, 0.0f}, 0.0f},                             // home meadow
        {P(200.0f, 200.0f), 0.0f},                        // sea beyond the rim
    };
    // The point is streamed on failure because all the cases share this one line.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(m.mood(c.p), c.mood) << c.p.x << "," << c.p.y;
}

TEST(BullMarket, CoinsLieOnTheHallFloorAndBeforeTheStepsOnly) {
    const BullMarket& m = bull();
    const float C0 = BullMarket::C0;
    EXPECT_FALSE(m.coin_ok(P(C0, 70.0f)));                            // the steps
    EXPECT_TRUE(m.coin_ok(P(C0, 73.0f)));                             // the hall floor
    // This point is inside the hall, 0.9 past the west wall line, and is still refused: coins need
    // more room from the wall than that.
    EXPECT_FALSE(m.coin_ok(P(BullMarket::uw(90.0f) + 0.9f, 90.0f)));  // against the wall
    // On the bisector (45 degrees in district coordinates), radius 51.9 is refused, 52.1 accepted.
    const float k = std::sqrt(0.5f);
    // Scaling by k puts both coordinates at 36.70 for radius 51.9 and at 36.84 for 52.1, so the
    // two points straddle the limit along the same ray.
    EXPECT_FALSE(m.coin_ok(P(51.9f * k, 51.9f * k)));
    EXPECT_TRUE(m.coin_ok(P(52.1f * k, 52.1f * k)));
    EXPECT_FALSE(m.coin_ok(P(100.0f, 100.0f)));  // outdoors north of the steps, beside the hall
    // Within 2.2 m of the south edge line.
    const glm::vec2 edge = BullMarket::RS(100.0f, 2.0f), inside = BullMarket::RS(100.0f, 2.4f);
    // RS takes a distance along the street and a distance from its south edge; 2.0 and 2.4 bracket
    // the 2.2 limit at the same place along it.
    EXPECT_FALSE(m.coin_ok(P(edge.x, edge.y)));
    EXPECT_TRUE(m.coin_ok(P(inside.x, inside.y)));
    EXPECT_FALSE(m.coin_ok({0.0f, 0.0f}));
}

TEST(BullMarket, GlowShowsOnlyAboveOneHundredth) {
    BullMarket& m = bull();
    ASSERT_TRUE(m.glow);
    // Needs the shared glow to be hidden still, so no earlier test may leave it lit.
    EXPECT_FALSE(m.glow->visible);
    // Exactly 0.01 must stay hidden: the threshold is strict, and 0.011 is the first value tried
    // above it.
    m.set_glow(0.01f);
    EXPECT_FALSE(m.glow->visible);
    m.set_glow(0.011f);
    EXPECT_TRUE(m.glow->visible);
    // std::get throws if the parameter holds another type, so this checks that intensity is stored
    // as a float as well as its value.
    EXPECT_EQ(std::get<float>(m.glow->material_override->params.at("intensity")), 0.011f);
    // Hides the glow again, since the district is shared with the other tests.
    m.set_glow(0.0f);
    BullMarket unbuilt;
    unbuilt.set_glow(1.0f);  // nothing to show yet
}

TEST(BullMarket, RandomFloorStaysOnTheFloorInFrontOfThePodium) {
    // A fixed seed makes the 200 samples the same on every run.
    engine::Rng r(5);
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 p = bull().random_floor(r);
        // An infinite x is how random_floor reports that it found no place, so the range checks
        // below would mean nothing for it.
        ASSERT_FALSE(std::isinf(p.x));
        const float u = p.x, v = -p.z;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_GE(v, 74.0f);
        EXPECT_LE(v, 109.5f);
        // Points keep 2 m from both slanted walls, whose position depends on v; the 1e-4 absorbs
        // float rounding at the limit.
        EXPECT_GE(u, BullMarket::uw(v) + 2.0f - 1e-4f);
        EXPECT_LE(u, BullMarket::ue(v) - 2.0f + 1e-4f);
    }
}

TEST(BullMarket, RandomFloorGivesUpAfterThirtyTriesOnACoveredFloor) {
    // A floor covered by obstacle circles a metre apart: no point is 0.7 m clear of them.
    MeadowWorld w;
    // An unbuilt district with only its world pointer set is enough here, and the private world
    // keeps the circles out of the shared one.
    BullMarket bm;
    bm.w = &w;
    // The point farthest from the grid's centres is the middle of a cell, 0.707 from four of them.
    // Less the radius of 0.5 that leaves 0.207 clear, well under the 0.7 required, so every try
    // must fail.
    for (float u = 28.0f; u < 110.0f; u += 1.0f)
        for (float v = 70.0f; v < 113.0f; v += 1.0f) w._add_obstacle(P(u, v), 0.5f, 0.0f);
    // Both generators start from the same seed: one is used by random_floor, the other is advanced
    // by hand as the reference.
    engine::Rng r(11), expect(11);
    EXPECT_TRUE(std::isinf(bm.random_floor(r).x));
    // Exactly 30 tries of two draws each, and nothing more.
    for (int i = 0; i < 60; ++i) expect.randf();
    // Comparing states catches a changed number of tries or an extra draw, either of which would
    // shift every later random choice made from the same generator.
    EXPECT_EQ(r.get_state(), expect.get_state());
    // One clear spot in the middle of the floor is found again.
    MeadowWorld open;
    // The same district now looks at a world where this test has placed no obstacles, while r
    // carries on from its advanced state.
    bm.w = &open;
    const glm::vec3 p = bm.random_floor(r);
    EXPECT_FALSE(std::isinf(p.x));
    EXPECT_TRUE(open.is_clear({p.x, p.z}, 0.7f));
}

TEST(BullMarket, PoolDiscFadesFromCentreToRimAndRunsClockwiseFromAbove) {
    BullMarket m;
    m._pool_disc({10.0f, -5.0f}, 2.0f, BullMarket::col(BullMarket::WARM, 0.3f));
    // 48 vertices are 16 triangles of three, each starting at the centre, so vertex 0 is opaque to
    // 0.3 and vertex 1 lies on the transparent rim.
    ASSERT_EQ(m.pool.verts.size(), 48u);
    EXPECT_FLOAT_EQ(m.pool.cols[0].a, 0.3f);
    EXPECT_FLOAT_EQ(m.pool.cols[1].a, 0.0f);
    EXPECT_FLOAT_EQ(m.pool.verts[0].y, 0.07f);
    const glm::vec3 a = m.pool.verts[0], b = m.pool.verts[1], c = m.pool.verts[2];
    // The rim angle rises from +x toward +z, which is clockwise on the minimap (x right, +z down).
    EXPECT_LT(glm::cross(b - a, c - a).y, 0.0f);
}

TEST(BullMarket, GroundTilesStayInsideTheSector) {
    MeadowWorld& w = built();
    const auto& s = bull()._sector;
    // A point is inside if it lies on the same side of all four edges, which holds only for a
    // convex outline with its corners in one consistent order. The cross product is distance times
    // edge length, so the -0.01 slack is 0.1 mm on a 100 m edge.
    auto inside = [&](glm::vec2 p) {
        for (size_t i = 0; i < 4; ++i) {
            const glm::vec2 a = s[i], e = s[(i + 1) % 4] - a;
            if (e.x * (p.y - a.y) - e.y * (p.x - a.x) < -0.01f) return false;
        }
        return true;
    };
    // North-east of the origin, beyond the home disc and outside the datacenter's tiled floor, the paving is
    // the only geometry at exactly 3 cm in the no-shadow chunks.
    size_t in_district = 0, outside = 0;
    for (const auto& c : w.children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
        if (!m || !m->mesh || m->name.rfind("Chunk_", 0) != 0 || m->cast_shadow) continue;
        for (glm::vec3 v : m->mesh->surface_data(0).positions) {
            if (v.y != 0.03f || v.x < 0.0f || v.z > 0.0f || glm::length(glm::vec2(v.x, v.z)) < 49.0f)
                continue;
            if (w.datacenter().biome() > 0 && w.biome_at({v.x, v.z}) == w.datacenter().biome()) continue;
            if (inside({v.x, v.z}))
                ++in_district;
            else
                ++outside;
        }
    }
    // At six vertices a tile this demands more than 1200 tiles, so the zero below cannot pass
    // merely because the filter matched nothing.
    EXPECT_GT(in_district, size_t(1200 * 6));
    EXPECT_EQ(outside, 0u);
}

TEST(BullMarket, HallWallsShowTheirPanelsInOrder) {
    const TickerBoard& t = *bull().board;
    std::vector<int> west, east;
    std::vector<std::pair<float, int>> back;
    for (size_t q = 0; q + 5 < t.mesh->pos.size(); q += 6) {
        // A negative uv2.x marks a panel quad; the board's other quads are skipped.
        if (t.mesh->uv2[q].x >= 0.0f) continue;
        const glm::vec2 uv = t.mesh->uv[q];
        // Turns the quad's first texture coordinate back into a panel number, four to a row. For
        // example (0.75, 0.375) gives 3 + 4 * 0 = 3, and (0, 0.6875) gives 0 + 4 * 1 = 4.
        const int panel = int(std::lround(uv.x * 4.0f)) + 4 * int(std::lround((uv.y - 0.375f) / 0.3125f));
        const glm::vec3 c = 0.5f * (t.mesh->pos[q] + t.mesh->pos[q + 2]);
        const float u = c.x, v = -c.z;
        // The back wall is tested first, so a panel there near a corner is not taken for a side
        // wall's.
        if (v > 116.0f)
            back.push_back({u, panel});
        else if (std::abs(u - BullMarket::uw(v)) < 0.5f)
            west.push_back(panel);
        else if (std::abs(u - BullMarket::ue(v)) < 0.5f)
            east.push_back(panel);
    }
    // Only the back wall is sorted, by rising u; the side walls are compared in the order their
    // quads were added to the mesh.
    std::sort(back.begin(), back.end());
    EXPECT_EQ(west, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(east, (std::vector<int>{6, 7, 0}));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].second, 1);
    EXPECT_EQ(back[1].second, 0);
    EXPECT_EQ(back[2].second, 2);
}

TEST(BullMarket, HallWallsCannotBeClimbed) {
    // Each of the three walls has one box collider 30 m high, centred half its thickness behind the face.
    MeadowWorld& w = built();
    int walls = 0;
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        if (s.kind != engine::ShapeKind::Box || s.size.y != 30.0f || s.size.x != BullMarket::WALL_T) continue;
        const glm::vec3 c(s.transform[3]);
        const float u = c.x, v = -c.z;
        // The side walls slant, so a 0.4 offset square to the wall is longer when measured along
        // u, hence the division by CS. The back wall faces straight along v and needs none.
        const bool west = std::abs(u - (BullMarket::uw(v) - 0.4f / BullMarket::CS)) < 0.05f;
        const bool east = std::abs(u - (BullMarket::ue(v) + 0.4f / BullMarket::CS)) < 0.05f;
        const bool back =
            std::abs(v - (BullMarket::VB + 0.4f)) < 0.05f && std::abs(u - BullMarket::C0) < 0.05f;
        if (west || east || back) ++walls;
        // A 30 m box centred at 15 reaches from the ground to 30, leaving no gap beneath.
        EXPECT_EQ(c.y, 15.0f);
    }
    EXPECT_EQ(walls, 3);
}

TEST(BullMarket, BellHangsAboveItsFootOnThePodiumWithItsSign) {
    const BullMarket& m = bull();
    EXPECT_NEAR(m.bell_pos.x, 63.4f, 1e-4f);
    EXPECT_NEAR(m.bell_pos.y, 1.2f, 1e-6f);
    EXPECT_NEAR(m.bell_pos.z, -114.9f, 1e-4f);
    ASSERT_TRUE(m.bell_node);
    const glm::vec3 hang(m.bell_rest[3]);
    EXPECT_NEAR(hang.y - m.bell_pos.y, 2.55f, 1e-5f);
    EXPECT_NEAR(hang.x, m.bell_pos.x, 1e-4f);
    EXPECT_NEAR(hang.z, m.bell_pos.z, 1e-4f);
    // The bell must be at rest here, so a test that rings the shared one has to let it settle.
    EXPECT_EQ(m.bell_node->local_transform(), m.bell_rest);
    // The clapper is the lowest point, 1.17 m below the hanging point (the mesh origin).
    float low = 1e9f;
    // With the hanging point 2.55 above the foot, a clapper 1.17 below it ends 1.38 above the
    // podium.
    for (glm::vec3 p : m.bell_node->mesh->surface_data(0).positions) low = std::min(low, p.y);
    EXPECT_NEAR(-low, 1.17f, 0.01f);  // the mesh hangs below its own origin
    ASSERT_TRUE(m.bell_label);
    EXPECT_EQ(m.bell_label->text, "OPENING BELL");
    EXPECT_EQ(m.bell_label->parent(), &built());
}

TEST(BullMarket, FourPostsAreLabelledInOrderAndTheCubeSpins) {
    const BullMarket& m = bull();
    ASSERT_EQ(m.post_labels.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m.post_labels[size_t(k)]->text, "POST " + std::to_string(k + 1));
        EXPECT_EQ(m.post_labels[size_t(k)]->font_size, 48);
        EXPECT_EQ(m.post_labels[size_t(k)]->color, BullMarket::col(0xffe08a));
    }
    ASSERT_EQ(m.board->spinners.size(), 1u);
    engine::Node3D* cube = m.board->spinners[0];
    // Only the change is compared, since the shared cube may already have turned; 0.7 over a step
    // of 2.0 is a rate of 0.35.
    const float before = cube->rotation.y;
    m.board->process(2.0);
    EXPECT_NEAR(cube->rotation.y - before, 0.7f, 1e-5f);
    EXPECT_EQ(cube->parent(), &built());
}

TEST(BullMarket, RoofAndItsTitleSitOnTheLayerTheMinimapLeavesOut) {
    const BullMarket& m = bull();
    ASSERT_TRUE(m.roof);
    EXPECT_EQ(m.roof->parent(), &built());
    EXPECT_TRUE(m.roof->visible);
    int meshes = 0, labels = 0;
    for (const auto& c : m.roof->children()) {
        auto* n = dynamic_cast<engine::Node3D*>(c.get());
        ASSERT_TRUE(n);
        EXPECT_EQ(n->layers, 2u);
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(n)) {
            ++meshes;
            EXPECT_FALSE(mi->cast_shadow);
            // Seen from above the roof covers the walls' outer faces at the front corners.
            float umin = 1e9f, umax = -1e9f;
            for (glm::vec3 p : mi->mesh->surface_data(0).positions)
                if (std::abs(-p.z - 71.0f) < 1e-3f && std::abs(p.y - BullMarket::ROOF_Y) < 1e-4f) {
                    umin = std::min(umin, p.x);
                    umax = std::max(umax, p.x);
                }
            // 0.866 is the full wall thickness of 0.8 measured along u across the slant, twice the
            // 0.4 / CS used for the wall colliders.
            EXPECT_NEAR(umin, BullMarket::uw(71.0f) - 0.866f, 0.01f);
            EXPECT_NEAR(umax, BullMarket::ue(71.0f) + 0.866f, 0.01f);
        }
        if (dynamic_cast<engine::Label3D*>(n)) ++labels;
    }
    EXPECT_EQ(meshes, 1);
    EXPECT_EQ(labels, 1);
}

TEST(BullMarket, TwentyFourChandeliersAndNoneAboveTheBigPost) {
    // Each chandelier registers one lamp; the two statue lamps come first.
    const auto& lamps = built().dc_lamps;
    std::vector<float> row101;
    int chandeliers = 0;
    for (const auto& l : lamps) {
        // The lamp height of 6.1 is what tells chandeliers from the other lamps in the shared
        // list.
        if (std::abs(l.pos.y - 6.1f) > 1e-4f) continue;
        ++chandeliers;
        if (std::abs(-l.pos.z - 101.0f) < 1e-3f) row101.push_back(l.pos.x - BullMarket::C0);
    }
    EXPECT_EQ(chandeliers, 24);
    // The row has a 9 m spacing about C0, and the place at offset 0 is the one left out. The
    // offsets are not sorted, so the lamps must be registered from west to east.
    ASSERT_EQ(row101.size(), 4u);
    EXPECT_NEAR(row101[0], -18.0f, 1e-3f);
    EXPECT_NEAR(row101[1], -9.0f, 1e-3f);
    EXPECT_NEAR(row101[2], 9.0f, 1e-3f);
    EXPECT_NEAR(row101[3], 18.0f, 1e-3f);
}

TEST(BullMarket, PaperLitterLiesOnTheHallFloorClearOfObstacles) {
    MeadowWorld& w = built();
    size_t sheets = 0;
    for (const auto& c : w.children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
        if (!m || !m->mesh || m->name.rfind("Chunk_", 0) != 0 || m->cast_shadow) continue;
        const auto& pos = m->mesh->surface_data(0).positions;
        for (size_t k = 0; k + 5 < pos.size(); k += 3) {
            // Litter is recognised by height alone: a narrow band between 0.045 and 0.049, with
            // vertices of both triangles level with each other.
            if (pos[k].y < 0.045f || pos[k].y > 0.049f || pos[k].y != pos[k + 1].y ||
                pos[k].y != pos[k + 4].y)
                continue;
            // A sheet is two triangles of one quad; its centre is the middle of the shared diagonal.
            const glm::vec3 mid = 0.5f * (pos[k] + pos[k + 2]);
            if (!bull().in_hall({mid.x, mid.z})) continue;
            ++sheets;
            EXPECT_TRUE(w.is_clear({mid.x, mid.z}, 0.19f));
            // Together with the loop's own step this skips the sheet's second triangle, so that a
            // sheet is counted once.
            k += 3;
        }
    }
    // The lower bound also proves that the height filter still finds the litter, without which the
    // clearance check would never run.
    EXPECT_GT(sheets, 60u);
    EXPECT_LE(sheets, 170u);
}
