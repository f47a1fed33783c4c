// The live world: its sector and coast geometry, biome map, walkability, lobby and landmark members,
// coin spots, and a build that is bit for bit the same world every time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <glm/gtc/constants.hpp>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "services/Game.h"
#include "worlds/BiomeGates.h"
#include "worlds/BlockLands.h"
#include "worlds/BorderRidges.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/Festival.h"
#include "worlds/FrozenRivers.h"
#include "worlds/GiantPiggy.h"
#include "worlds/LobbyLandmarks.h"
#include "worlds/MeadowCoinPoints.h"
#include "worlds/MeadowDigest.h"
#include "worlds/MeadowWorld.h"

namespace {

// One build shared by the read-only tests of this file (the build is the slow part).
MeadowWorld& built() {
    // The initialiser runs once, at the first call from whichever test comes first. The world is
    // never deleted, so it outlives the tests, and a test that changes it must put it back.
    static MeadowWorld* w = [] {
        auto* m = new MeadowWorld();
        const auto t0 = std::chrono::steady_clock::now();
        m->build();
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("[test] meadow build %.1f ms\n",
                    std::chrono::duration<double, std::milli>(t1 - t0).count());
        return m;
    }();
    return *w;
}

// Multiplying degrees by this gives radians; dividing radians by it gives degrees. Both uses occur
// below.
constexpr float DEG = glm::pi<float>() / 180.0f;
// The digest of the current generation (see DigestOfTheBuildIsFixed).
constexpr uint64_t MEADOW_DIGEST = 0x146b0699a0cf6cd5ull;

// Angles turn from +x towards +z: 90 gives (0, r), which is south on this map, and 270 gives (0,
// -r), north.
glm::vec2 at_deg(float deg, float r) {
    return {std::cos(deg * DEG) * r, std::sin(deg * DEG) * r};
}

}  // namespace

TEST(MeadowWorld, EastCoastBendsToTheRimAtTheStatedAlongDistances) {
    MeadowWorld& w = built();
    EXPECT_NEAR(w.east_l_wall, 161.4f, 0.1f);
    EXPECT_NEAR(w.east_l_out, 173.9f, 0.1f);
    // With a sideways offset of 0 the point lies on the coast line itself, so these two distances
    // are where that line crosses radius 150 and radius 162.
    const glm::vec2 pw = MeadowWorld::east_point(w.east_l_wall, 0.0f);
    const glm::vec2 po = MeadowWorld::east_point(w.east_l_out, 0.0f);
    EXPECT_NEAR(glm::length(pw), 150.0f, 0.01f);
    EXPECT_NEAR(glm::length(po), 162.0f, 0.01f);
    EXPECT_NEAR(std::atan2(pw.y, pw.x) / DEG, 49.5f, 0.1f);
    EXPECT_NEAR(std::atan2(po.y, po.x) / DEG, 50.8f, 0.1f);
    // coast_r takes radians and answers with the coast's distance from the origin in that
    // direction.
    EXPECT_NEAR(MeadowWorld::coast_r(22.5f * DEG), 44.54f, 0.01f);
    EXPECT_NEAR(MeadowWorld::coast_r(90.0f * DEG), 60.16f, 0.01f);
    EXPECT_NEAR(MeadowWorld::coast_r(157.5f * DEG), 47.47f, 0.01f);
    // east_frame undoes east_point: x comes back as the distance along the coast and y as the
    // signed offset from it.
    const glm::vec2 frame = MeadowWorld::east_frame(MeadowWorld::east_point(120.0f, -3.0f));
    EXPECT_NEAR(frame.x, 120.0f, 1e-3f);
    EXPECT_NEAR(frame.y, -3.0f, 1e-3f);
    // The range is half open, from -180 up to but not including 180: 190 - 360 = -170, and 540
    // lands on -180, not on 180.
    EXPECT_FLOAT_EQ(MeadowWorld::wrap_deg(190.0f), -170.0f);
    EXPECT_FLOAT_EQ(MeadowWorld::wrap_deg(-180.0f), -180.0f);
    EXPECT_FLOAT_EQ(MeadowWorld::wrap_deg(540.0f), -180.0f);
}

TEST(MeadowWorld, BiomeMapFollowsCoastSectorsAndRim) {
    MeadowWorld& w = built();
    // Rows: 0 meadow, 1 penny 180, 2 cube 225, 3 rig 270, 4 bull 315, 5 moon 0.
    struct Case {
        glm::vec2 p;
        int b;
        const char* what;
    };
    // Several rows come in pairs that close in on a border: 60 and 60.5 around the south coast at
    // 60.16, 49.9 and 50.1 around the home disc of 50, 161 and 163 around the rim at 162. (86.6,
    // 50) and (76.6, 64.3) both lie 100 m out, at 30 and 40 degrees, with the bent coast between
    // them.
    const Case cases[] = {
        {{0, 0}, 0, "origin"},
        {{0, 60}, 0, "inside the south coast"},
        {{0, 60.5f}, -1, "just past the south coast"},
        {{0, -49.9f}, 0, "home disc, north"},
        {{0, -50.1f}, 3, "sector at 270"},
        {{0, -161}, 3, "sector at 270, near the rim"},
        {{0, -163}, -1, "beyond the rim"},
        {{86.6f, 50}, 5, "land behind the east bend"},
        {{76.6f, 64.3f}, -1, "sea beyond the bent coast"},
        {{-120, 40}, 1, "west side band, land side"},
        {{-130, 60}, -1, "west side band, sea side"},
        {at_deg(180, 100), 1, "penny sector"},
        {at_deg(225, 100), 2, "cube sector"},
        {at_deg(315, 100), 4, "bull sector"},
        {at_deg(0, 100), 5, "moon sector"},
        {at_deg(90, 120), -1, "open sea south"},
        {{200, 0}, -1, "far outside"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.biome_at(c.p), c.b) << c.what << " (" << c.p.x << ", " << c.p.y << ")";
    EXPECT_EQ(w.map_bounds(), glm::vec4(-174, -178, 348, 348));
}

TEST(MeadowWorld, BiomeMapWithOnlyTheHomeRowIsHomeOrSea) {
    // biome_at works without a build; the rows of biome_defs are enough for it.
    MeadowWorld w;
    w.biome_defs = {{"meadow", "Home", 90, 0, 0, 0, 0, 1}};
    EXPECT_EQ(w.biome_at({0, 0}), 0);
    // 55 m south is past the home disc but short of the coast, and still home. The same ground to
    // the north belongs to a sector, so without a sector row it counts as sea.
    EXPECT_EQ(w.biome_at({0, 55}), 0);
    EXPECT_EQ(w.biome_at({0, -60}), -1);
    EXPECT_EQ(w.biome_at(at_deg(200, 120)), -1);
}

TEST(MeadowWorld, MineFootprintBelongsToTheBlockBiome) {
    MeadowWorld w;
    w.biome_defs = built().biome_defs;
    // No build has run on this world, so the row of the block biome is set by hand to match the
    // borrowed table.
    w.cube_b = 2;
    EXPECT_EQ(w.biome_at({10.5f, 2.5f}), 0);
    // A footprint entry is a one-metre cell named by its lower corner: {10, 2} holds (10.5, 2.5)
    // but not (11.5, 2.5). It wins over the home disc, which would answer 0 here.
    w.mine_fp.insert({10, 2});
    EXPECT_EQ(w.biome_at({10.5f, 2.5f}), 2);
    EXPECT_EQ(w.biome_at({11.5f, 2.5f}), 0);
}

TEST(MeadowWorld, WalkableKeepsOffTheCoastLineAndOutOfLockedSectors) {
    MeadowWorld& w = built();
    // Due south the coast lies at 60.16 m: half a metre inside it is the last walkable step.
    const float c = MeadowWorld::coast_r(90.0f * DEG);
    EXPECT_TRUE(w.is_walkable({0, c - 0.7f}));
    EXPECT_FALSE(w.is_walkable({0, c - 0.3f}));
    EXPECT_FALSE(w.is_walkable({0, c + 0.3f}));
    EXPECT_TRUE(w.is_walkable(at_deg(270, 100)));  // not in a scene: every biome counts as unlocked

    auto owned = std::make_unique<MeadowWorld>();
    // The tree takes ownership below, so the raw pointer is what remains to reach the world with.
    MeadowWorld* m = owned.get();
    m->biome_defs = w.biome_defs;
    Game g;
    g.unlocked_biomes = {0};
    m->game = &g;
    // Declared after g, the tree and the world in it are destroyed first, while the Game that the
    // world points to still exists.
    engine::SceneTree tree;
    tree.root()->add_child(std::move(owned));
    EXPECT_TRUE(m->is_walkable({0, 0}));
    EXPECT_FALSE(m->is_walkable(at_deg(270, 100)));
    // The set is read at each call, so unlocking a biome opens its land without a rebuild or a
    // notice to the world.
    g.unlocked_biomes = {0, 3};
    EXPECT_TRUE(m->is_walkable(at_deg(270, 100)));
    // Past the rim there is no biome, and no unlock can make that walkable.
    EXPECT_FALSE(m->is_walkable({0, -200}));
}

TEST(MeadowWorld, SegmentGridAnswersNinetyNineWhereNoSegmentReaches) {
    MeadowWorld::SegGrid g;
    // The last argument is the half width, and distances count from the edge: (5, 3) is 3 from the
    // centre line and gives 3 - 1 = 2, (5, 0.5) gives -0.5, which is inside.
    MeadowWorld::grid_add(g, {0, 0}, {10, 0}, 1.0f);
    EXPECT_FLOAT_EQ(MeadowWorld::grid_dist(g, {5, 3}), 2.0f);
    EXPECT_FLOAT_EQ(MeadowWorld::grid_dist(g, {5, 0.5f}), -0.5f);
    EXPECT_FLOAT_EQ(MeadowWorld::grid_dist(g, {100, 100}), 99.0f);
    // By geometry this would be 29, but the segment is not entered in that part of the grid. So 99
    // means "nothing near" and must not be read as a distance.
    EXPECT_FLOAT_EQ(MeadowWorld::grid_dist(g, {5, 30}), 99.0f);
}

TEST(MeadowWorld, RiversPondsAndBridgesArePlannedAsStated) {
    MeadowWorld& w = built();
    ASSERT_EQ(w.frozen_rivers().rivers().size(), 2u);
    EXPECT_EQ(w.frozen_rivers().rivers()[0].pts.size(), 36u);
    EXPECT_EQ(w.frozen_rivers().rivers()[1].pts.size(), 32u);
    EXPECT_NEAR(w.frozen_rivers().rivers()[0].pts.back().x, -35.5f, 0.3f);
    EXPECT_NEAR(w.frozen_rivers().rivers()[0].pts.back().y, 37.0f, 0.3f);
    EXPECT_EQ(w.frozen_rivers().ponds().size(), 3u);
    // A negative distance means on the ice, so the river's own line has to give one.
    EXPECT_LT(w.frozen_rivers().ice_dist(w.frozen_rivers().rivers()[0].pts[10]), 0.0f);
    EXPECT_LT(w.frozen_rivers().ice_dist({12, -30}), 0.0f);
    ASSERT_FALSE(w.frozen_rivers().bridges().empty());
    for (const BridgeSpan& s : w.frozen_rivers().bridges()) {
        const glm::vec2 mid = 0.5f * (s.a + s.b);
        // The deck starts level with the ground at both ends and is highest, 0.32, in the middle.
        EXPECT_NEAR(w.height_at(s.a), 0.0f, 1e-5f);
        EXPECT_NEAR(w.height_at(s.b), 0.0f, 1e-5f);
        EXPECT_NEAR(w.height_at(mid), 0.32f, 1e-4f);
        const glm::vec2 perp = glm::normalize(glm::vec2(-(s.b - s.a).y, (s.b - s.a).x));
        // 1.35 m to the side of the middle is off the deck, and the height falls straight back to
        // the ground's 0.
        EXPECT_FLOAT_EQ(w.height_at(mid + perp * 1.35f), 0.0f);
    }
}

TEST(MeadowWorld, LobbyPathsAndLandmarks) {
    MeadowWorld& w = built();
    // One gate path per biome row, then plaza to market, then market to festival.
    ASSERT_EQ(w.paths.size(), w.biome_defs.size() - 1 + 2);
    for (size_t b = 1; b < w.biome_defs.size(); ++b) {
        // Row 0 is home and has no gate, so the path of row b is stored at b - 1.
        const auto& p = w.paths[b - 1];
        ASSERT_EQ(p.size(), 32u);
        // A path starts 9.5 m from the origin, inside the lobby, and stops at 48.25, a little
        // short of the gates at 50.
        EXPECT_NEAR(glm::length(p.front()), 9.5f, 1e-4f);
        EXPECT_NEAR(glm::length(p.back()), 48.25f, 1e-3f);
        const glm::vec2 d = w.gate_dir(int(b));
        // The dot product of two unit directions is 1 only when they agree, so the path ends
        // straight in front of its gate.
        EXPECT_NEAR(glm::dot(glm::normalize(p.back()), d), 1.0f, 1e-6f);
    }
    EXPECT_EQ(w.paths[w.biome_defs.size() - 1].size(), 5u);
    EXPECT_TRUE(w.in_lobby({0, 0}));
    // The lobby's edge around the origin lies between 10.7 and 10.9 m. The market has a disc of
    // its own that counts as lobby too.
    EXPECT_TRUE(w.in_lobby({10.7f, 0}));
    EXPECT_FALSE(w.in_lobby({-10.9f, 0}));
    EXPECT_TRUE(w.in_lobby(MeadowWorld::MARKET_C + glm::vec2(10.2f, 0)));
    // Gifts: the arch, the pillar towers, the coin towers.
    ASSERT_FALSE(w.gifts.empty());
    EXPECT_FLOAT_EQ(w.gifts[0].y, 3.5f);
    for (size_t i = 1; i < w.gifts.size(); ++i) {
        // Gifts standing in the block biome are left out of the height check; the others share one
        // height.
        if (w.biome_at({w.gifts[i].x, w.gifts[i].z}) != w.cube_b) {
            EXPECT_FLOAT_EQ(w.gifts[i].y, 4.26f);
        }
    }
    EXPECT_GE(w.towers.size(), 6u);
    EXPECT_EQ(w.lobby().rebirth_pos, glm::vec2(16, 10));
    EXPECT_FLOAT_EQ(w.lobby().rebirth_r, 2.2f);
    EXPECT_EQ(w.fest_pos, glm::vec2(-15, 38));
    ASSERT_NE(w.festival().fest_label, nullptr);
    EXPECT_EQ(w.festival().fest_label->text, "FESTIVAL CHEST");
    ASSERT_NE(w.piggy().piggy_node, nullptr);
    EXPECT_FLOAT_EQ(w.piggy().piggy_pos.y, 5.6f);
    EXPECT_EQ(w.biome_at({w.piggy().piggy_pos.x, w.piggy().piggy_pos.z}), 1);
    ASSERT_NE(w.piggy().piggy_label, nullptr);
    EXPECT_EQ(w.piggy().piggy_label->text, "GIANT PIGGY BANK");
}

TEST(MeadowWorld, ScatteredPropsKeepOffThePadsAndZonesAPlayerStepsOn) {
    MeadowWorld& w = built();
    struct Pad {
        std::string what;
        glm::vec2 c;
        float r;
    };
    // The rebirth zone is tested slightly wider than its radius, and the shops are added from the
    // world's own table, so a new shop is covered without a change here.
    std::vector<Pad> pads = {{"sell pad", w.deposit_pos, w.deposit_r},
                             {"rebirth zone", w.lobby().rebirth_pos, w.lobby().rebirth_r + 0.15f},
                             {"festival chest ring", w.fest_pos, 3.2f}};
    for (const auto& [kind, z] : w.shops) pads.push_back({"shop " + kind, z.pos, z.r});
    // The props are batched into the chunk meshes, the pads into meshes of their own; path pebbles and
    // decals lie lower than 0.15 m.
    for (const Pad& pad : pads) {
        int above = 0;
        for (const auto& c : w.children()) {
            auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
            // rfind with position 0 can match only at the start of the name, so this keeps the
            // meshes whose name begins with "Chunk_".
            if (!m || !m->mesh || m->name.rfind("Chunk_", 0) != 0) continue;
            for (size_t s = 0; s < m->mesh->surface_count(); ++s)
                for (const glm::vec3& v : m->mesh->surface_data(s).positions)
                    if (glm::distance(glm::vec2(v.x, v.z), pad.c) < pad.r + 0.3f && v.y > 0.15f) ++above;
        }
        // Zero would also come out if no chunk mesh were found, so the name prefix above has to
        // stay in step with the build.
        EXPECT_EQ(above, 0) << pad.what;
        EXPECT_FALSE(w.is_free(pad.c, 0.0f, 0.0f, w.biome_at(pad.c))) << pad.what;
        // The reserved ground reaches at least half a metre past the pad's radius, which keeps the
        // body of a prop off the edge as well as its centre.
        EXPECT_FALSE(w.is_free(pad.c + glm::vec2(pad.r + 0.5f, 0.0f), 0.0f, 0.0f, w.biome_at(pad.c)))
            << pad.what;
    }
    for (const GiftSpot& g : w.gifts) {
        const glm::vec2 p(g.x, g.z);
        EXPECT_FALSE(w.is_free(p + glm::vec2(0.7f, 0.0f), 0.0f, 0.0f, w.biome_at(p))) << g.x << "," << g.z;
    }
}

TEST(MeadowWorld, GatesStandInTheirSectorsAndShowTheirLock) {
    MeadowWorld& w = built();
    ASSERT_EQ(w.biome_gates().gates().size(), w.biome_defs.size());
    EXPECT_EQ(w.biome_gates().gates()[0].barrier, nullptr);
    // The gates keep a slot for home, without a barrier, but the signs do not: the sign of gate b
    // is signs()[b - 1].
    ASSERT_EQ(w.biome_gates().signs().size(), w.biome_defs.size() - 1);
    for (size_t b = 1; b < w.biome_gates().gates().size(); ++b) {
        const GateRecord& g = w.biome_gates().gates()[b];
        EXPECT_NEAR(glm::length(g.pos), 50.0f, 1e-4f);
        // A gate stands at radius 50, on the border of the home disc. Scaling by 1.05 moves the
        // point to 52.5, clearly inside the gate's own sector.
        EXPECT_EQ(w.biome_at(g.pos * 1.05f), int(b));
        ASSERT_NE(g.label, nullptr);
        EXPECT_TRUE(g.barrier->visible);
        EXPECT_FALSE(w.biome_gates().signs()[b - 1].label->visible);
    }
    EXPECT_EQ(w.biome_gates().gates()[1].label->text, "PIGGY FIELDS\nLOCKED  -  $3K");
    w.set_gate_open(1, true);
    EXPECT_EQ(w.biome_gates().gates()[1].label->text, "PIGGY FIELDS");
    EXPECT_FALSE(w.biome_gates().gates()[1].barrier->visible);
    // Besides testing the way back, this returns the shared world to its locked look for the tests
    // that follow.
    w.set_gate_open(1, false);
    EXPECT_TRUE(w.biome_gates().gates()[1].barrier->visible);
    // Home has no barrier, and 99 and -1 are no rows at all. The calls have to return without
    // touching a gate.
    w.set_gate_open(0, true);
    w.set_gate_open(99, true);
    w.set_gate_open(-1, true);
    // The spots report what is unlocked, not how the barrier looks: gate 1 was closed just above,
    // yet its spot is not locked.
    const auto spots = w.gate_spots();
    ASSERT_EQ(spots.size(), w.biome_defs.size() - 1);
    for (const GateSpot& s : spots) EXPECT_FALSE(s.locked);  // outside a scene every biome is open
    struct Fmt {
        double n;
        const char* s;
    };
    // One decimal is kept only when it is not zero (1000 gives 1K, 2500 gives 2.5K), and T is the
    // last suffix, so 1.5e15 is written as 1500T.
    for (const Fmt& f : {Fmt{250, "250"}, Fmt{1000, "1K"}, Fmt{2500, "2.5K"}, Fmt{3e9, "3B"},
                         Fmt{2.5e6, "2.5M"}, Fmt{1.5e15, "1500T"}})
        EXPECT_EQ(BiomeGates::fmt(f.n), f.s) << f.n;
}

TEST(MeadowWorld, CoinSpotsKeepTheirCountsSpacingAndClearings) {
    MeadowWorld& w = built();
    const uint64_t before = w.rng.get_state();
    const auto spots = w.coin_spots();
    EXPECT_EQ(w.rng.get_state(), before);
    int per[16] = {};
    for (const CoinSpot& s : spots) {
        const int b = w.biome_at({s.x, s.z});
        // This must stop the test before the count below: a coin in the sea has biome -1, which
        // would index in front of the array.
        ASSERT_GE(b, 0);
        ++per[b];
        if (b == 0) {
            EXPECT_GE(glm::length(glm::vec2(s.x, s.z)), MeadowWorld::COIN_FREE_R);
            EXPECT_TRUE(s.type == 0 || s.type == 1);
        }
    }
    EXPECT_EQ(per[0], MeadowWorld::COIN_COUNT);
    // The block biome's buildings, trees and walls leave too little room for every try to find a spot.
    for (size_t b = 1; b < w.biome_defs.size(); ++b) {
        if (int(b) == w.cube_b)
            EXPECT_GE(per[b], MeadowWorld::BIOME_COINS * 9 / 10) << b;
        else
            EXPECT_EQ(per[b], MeadowWorld::BIOME_COINS) << b;
    }
    // The stock-market district and the datacenter pick their coins from grids of their own, without the
    // spacing test.
    auto gridded = [&](const CoinSpot& s) {
        const int b = w.biome_at({s.x, s.z});
        return (w.bull && b == w.bull->b) || (w.datacenter().biome() > 0 && b == w.datacenter().biome());
    };
    for (size_t i = 0; i < spots.size(); ++i)
        for (size_t j = i + 1; j < spots.size(); ++j)
            if (!gridded(spots[i]) && !gridded(spots[j])) {
                ASSERT_GE(glm::distance(glm::vec2(spots[i].x, spots[i].z), glm::vec2(spots[j].x, spots[j].z)),
                          MeadowWorld::COIN_SPACING)
                    << i << " " << j;
            }
    // Since the generator's state does not move, a second call must return the same coins in the
    // same order, equal to the last bit.
    const auto again = w.coin_spots();
    ASSERT_EQ(again.size(), spots.size());
    for (size_t i = 0; i < spots.size(); ++i)
        EXPECT_TRUE(again[i].x == spots[i].x && again[i].z == spots[i].z);
}

TEST(MeadowWorld, GroundHasNoTriangleInTheSea) {
    MeadowWorld& w = built();
    ASSERT_GT(w._ground_tris.size(), 3000u);
    for (size_t i = 0; i + 2 < w._ground_tris.size(); i += 3) {
        // The centroid is tested and not the corners, because a corner may lie on the coast line
        // itself, where rounding could tip the answer to the sea.
        const glm::vec3 m = (w._ground_tris[i] + w._ground_tris[i + 1] + w._ground_tris[i + 2]) / 3.0f;
        ASSERT_GE(w.biome_at({m.x, m.z}), 0) << m.x << "," << m.z;
    }
}

TEST(MeadowWorld, BuildsTheSameWorldEveryTime) {
    // The second build runs in the same process, so anything the first one left behind in static
    // data and fed into the layout would show as a different digest.
    MeadowWorld other;
    other.build();
    const uint64_t a = MeadowDigest::of(built()), b = MeadowDigest::of(other);
    EXPECT_EQ(a, b);
    std::printf("[test] meadow digest %016llx\n", (unsigned long long)a);
}

TEST(MeadowWorld, CommittedCoinPointsFileIsTheCurrentGeneration) {
    // The game and the stand-in server number the spots by row: a layout change must come with a new
    // file (tools/coinpoints), or the two would disagree with the world about where coin i lies.
    auto text = engine::read_file(engine::data_path("data/coin_points.json"));
    ASSERT_TRUE(text);
    auto file = engine::json_parse(*text);
    // The parse result is dereferenced below, so a missing or malformed file must end the test
    // here.
    ASSERT_TRUE(file);
    const engine::Json now = MeadowCoinPoints::make(built(), 0);
    EXPECT_TRUE(MeadowCoinPoints::same_rows(*file, now))
        << "data/coin_points.json is stale: run build/tools/coinpoints/quillory-coinpoints";
    EXPECT_GE(engine::jint(engine::jget(*file, "ver"), 0), 2);
    // The file's own text round-trips through its writer.
    EXPECT_TRUE(MeadowCoinPoints::same_rows(*engine::json_parse(MeadowCoinPoints::text(now)), now));
}

TEST(MeadowWorld, CoinPointsCarryWhereEachSmallGameIsPlayed) {
    // The stand-in judges the small games from these rows: each circle holds the places the game scene
    // plays it from, and names the biome that must be unlocked.
    MeadowWorld& w = built();
    const engine::Json marks = MeadowCoinPoints::make(w, 0)["landmarks"];
    // A landmark row holds x, z, the radius and the index of its biome row, in that order. The
    // 0.01 allows for rounding at the rim of the circle.
    auto holds = [&](const char* name, glm::vec2 p) {
        const engine::Json& r = marks[name];
        return glm::length(p - glm::vec2(r[0].get<float>(), r[1].get<float>())) <= r[2].get<float>() + 0.01f;
    };
    auto biome = [&](const char* name) { return w.biome_defs[marks[name][3].get<size_t>()].id; };
    const glm::vec3 piggy = w.piggy().piggy_pos;
    EXPECT_TRUE(holds("piggy", {piggy.x + 2.8f, piggy.z - 3.5f}));
    EXPECT_EQ(biome("piggy"), "penny");
    for (const RamTable& t : w.datacenter().ram_tables) {
        EXPECT_TRUE(holds("ram", {t.pos.x, t.pos.z}));
    }
    EXPECT_EQ(biome("ram"), "rig");
    for (const OreBlock& b : w.blocks().ore_blocks) {
        // 0.7 on both axes is about 1 m from the block's position, so the circle has to reach past
        // the blocks to where a player would stand.
        EXPECT_TRUE(holds("ore", {b.pos.x + 0.7f, b.pos.z + 0.7f}));
    }
    EXPECT_EQ(biome("ore"), "cube");
    ASSERT_TRUE(w.bull);
    EXPECT_TRUE(holds("bell", {w.bull->bell_pos.x + 2.3f, w.bull->bell_pos.z}));
    // The circle must also have a limit: 9 m from the bell is too far to count.
    EXPECT_FALSE(holds("bell", {w.bull->bell_pos.x + 9.0f, w.bull->bell_pos.z}));
    engine::Rng r(7);
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 p = w.bull->random_floor(r);
        // random_floor may answer with a point that is not finite; such a draw names no place and
        // is skipped.
        if (std::isfinite(p.x)) {
            EXPECT_TRUE(holds("bell_hall", {p.x, p.z}));
        }
    }
    EXPECT_EQ(biome("bell"), "bull");
    EXPECT_EQ(biome("bell_hall"), "bull");
}

TEST(MeadowWorld, DigestOfTheBuildIsFixed) {
    // Every client must build this exact world; a deliberate layout change updates the number (and the
    // coin-point file).
    EXPECT_EQ(MeadowDigest::of(built()), MEADOW_DIGEST);
}

TEST(MeadowWorld, TheTallRockBehindACliffPostWearsASnowConeOfFourFifthsItsRadius) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        MeadowWorld w;
        // The ridge code draws from the world's generator, so each seed gives a rock of another
        // size, and the ratio has to hold for each.
        w.rng.seed(seed);
        w.ridges().cliff_wall(270.0f, 270.0f);  // one post and the rock behind it
        std::vector<glm::vec3> all, snow;
        // Snow by its hue: the facets' shading scales a colour as a whole.
        const glm::vec4 sl = ColorOps::to_linear(MeadowWorld::C_SNOW);
        // Dividing by blue cancels a common factor: snow shaded to half its brightness keeps the
        // same r/b and g/b. Testing blue first avoids a division by zero.
        auto is_snow = [&](glm::vec4 c) {
            return c.b > 0.0f && std::abs(c.r / c.b - sl.r / sl.b) < 0.02f &&
                   std::abs(c.g / c.b - sl.g / sl.b) < 0.02f;
        };
        // No build has run, so the geometry is still in the chunks' vertex lists, two per cell,
        // and both are searched.
        for (auto& [cell, pair] : w.chunks)
            for (int k = 0; k < 2; ++k)
                for (size_t i = 0; i < pair[k].verts.size(); ++i) {
                    all.push_back(pair[k].verts[i]);
                    if (is_snow(pair[k].cols[i])) snow.push_back(pair[k].verts[i]);
                }
        ASSERT_FALSE(snow.empty());
        // The rock's cone is the highest snow; its apex stands over the rock's axis.
        glm::vec3 apex = snow[0];
        for (const glm::vec3& v : snow)
            if (v.y > apex.y) apex = v;
        // The direction from the origin through the rock's axis points away from the post, which
        // stands on the inner side.
        const glm::vec2 q(apex.x, apex.z), out = glm::normalize(q);
        float cone_r = 0.0f, rock_r = 0.0f;
        for (const glm::vec3& v : snow)
            if (std::abs(v.y - (apex.y - 2.2f)) < 1e-3f)
                cone_r = std::max(cone_r, glm::distance(glm::vec2(v.x, v.z), q));
        // The rock's foot ring, on its far side from the post.
        for (const glm::vec3& v : all)
            if (std::abs(v.y + 0.2f) < 1e-3f && glm::dot(glm::vec2(v.x, v.z) - q, out) > 0.0f)
                rock_r = std::max(rock_r, glm::distance(glm::vec2(v.x, v.z), q));
        // rock_r stays 0 if no foot vertex matched, so this also guards the division below.
        ASSERT_GT(rock_r, 2.1f) << seed;
        EXPECT_NEAR(cone_r / rock_r, 0.8f, 1e-3f) << seed;
    }
}

TEST(MeadowWorld, TheSnowmansScarfAndHatBandWearTheFestiveRed) {
    MeadowWorld& w = built();
    const engine::MeshInstance3D* fest = nullptr;
    for (const auto& c : w.children())
        if (c->name == "Festival") fest = dynamic_cast<const engine::MeshInstance3D*>(c.get());
    ASSERT_TRUE(fest && fest->mesh);
    const glm::vec4 red = ColorOps::to_linear(ColorOps::hex("e8413a"));
    // The snowman stands at a fixed offset from the festival: (-15, 38) + (-6, -2.5) = (-21,
    // 35.5).
    const glm::vec2 sp = w.fest_pos + glm::vec2(-6.0f, -2.5f);
    // The hat is tilted: its band's axis passes through the tilted centre.
    const glm::vec3 hat = glm::vec3(Low::xf({}, {-0.08f, 0.0f, 0.05f}) * glm::vec4(0.0f, 8.5f, 0.0f, 1.0f));
    struct Band {
        const char* what;
        glm::vec2 axis;
        float y0, y1, r0, r1;
    };
    // Each band is picked out as a ring: a range of heights, and a range of distances from its
    // axis.
    const Band bands[] = {
        {"scarf", sp, 6.1f, 6.5f, 1.2f, 1.4f},
        {"hat band", sp + glm::vec2(hat.x, hat.z), hat.y - 0.25f, hat.y + 0.25f, 0.9f, 1.1f}};
    for (const Band& band : bands) {
        int reds = 0;
        for (size_t s = 0; s < fest->mesh->surface_count(); ++s) {
            const auto& d = fest->mesh->surface_data(s);
            for (size_t i = 0; i < d.positions.size(); ++i) {
                const glm::vec3 v = d.positions[i];
                const float r = glm::distance(glm::vec2(v.x, v.z), band.axis);
                const glm::vec4 c = d.colors[i];
                // White, grey and dark vertices in the same ring have red and green close
                // together; asking for four times as much red as green leaves the band alone.
                if (v.y < band.y0 || v.y > band.y1 || r < band.r0 || r > band.r1 || c.r < 4.0f * c.g)
                    continue;
                ++reds;
                // The facets' shading scales the colour as a whole: compare its hue.
                EXPECT_NEAR(c.g / c.r, red.g / red.r, 0.004f) << band.what;
                EXPECT_NEAR(c.b / c.r, red.b / red.r, 0.004f) << band.what;
            }
        }
        // Without this count the test would pass when no red vertex was found, as the hue checks
        // would never run.
        EXPECT_GT(reds, 100) << band.what;
    }
}

TEST(MeadowWorld, InColliderPadsBoxesAndCylindersAndSeesOnlyItsCell) {
    MeadowWorld w;
    w.col_box(glm::mat4(1.0f), {2, 2, 2});  // x, y and z from -1 to 1
    w.col_cyl({20, 20}, 1.0f, 3.0f);
    struct Case {
        glm::vec2 p;
        float y;
        bool inside;
    };
    // The pad of 0.45 widens each shape on its sides and in height. The box ends at 1 + 0.45 =
    // 1.45, so 1.4 is inside and 1.5 outside. The cylinder's side ends at 21.45 and its top at
    // 3.45, and -0.5 is just below its padded foot at -0.45.
    const Case cases[] = {
        {{1.4f, 0}, 0.5f, true}, {{1.5f, 0}, 0.5f, false},  {{0, 0}, 1.4f, true},
        {{0, 0}, 1.5f, false},   {{21.4f, 20}, 1.0f, true}, {{21.5f, 20}, 1.0f, false},
        {{20, 20}, 3.4f, true},  {{20, 20}, -0.5f, false},  {{60, 60}, 0.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.in_collider(c.p, 0.45f, c.y), c.inside) << c.p.x << "," << c.p.y << "," << c.y;
    // The grid is made at the first call: a later collider is not seen.
    w.col_cyl({40, 40}, 1.0f, 3.0f);
    EXPECT_FALSE(w.in_collider({40, 40}));
}

TEST(MeadowWorld, ClimbStonesRiseByHalfAMetreToTheArchLintel) {
    MeadowWorld& w = built();
    // Each standing stone's box collider top is its row's height; the lintel's top carries gift 0.
    std::vector<float> tops;
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const engine::CollisionShape& s = w.collision->shape(i);
        if (s.kind != engine::ShapeKind::Box) continue;
        const glm::vec3 c = s.position();
        // Only boxes within 6.5 m of the arch are taken, so that a box of the same height
        // elsewhere cannot stand in for a missing stone.
        if (glm::distance(glm::vec2(c.x, c.z), glm::vec2(0, -2.5f)) > 6.5f) continue;
        // The position is the box's centre, so half the height is added to get the surface a
        // player stands on.
        tops.push_back(c.y + 0.5f * s.size.y);
    }
    for (const LobbyLandmarks::ParkourStone& st : LobbyLandmarks::PARKOUR) {
        bool found = false;
        for (float t : tops) found = found || std::abs(t - st.h) < 1e-4f;
        EXPECT_TRUE(found) << st.h;
    }
    bool lintel = false;
    // 3.5 is also the height of gift 0, so the climb ends at the level where that gift lies.
    for (float t : tops) lintel = lintel || std::abs(t - 3.5f) < 1e-4f;
    EXPECT_TRUE(lintel);
}

TEST(MeadowWorld, TheWorldTableMakesItForTheHomeMeadowsId) {
    auto w = World::create("meadow");
    // The cast gives null for any other kind of world, so the next line checks the type as well as
    // that something was made.
    auto* m = dynamic_cast<MeadowWorld*>(w.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->child_count(), 1u);  // unbuilt: the collision body alone
    // Before a build the landmark positions hold markers and not a place: code that runs early has
    // to test for them before measuring a distance.
    EXPECT_TRUE(MeadowWorld::is_unset(m->fest_pos));
    EXPECT_TRUE(std::isinf(m->piggy().piggy_pos.x));
}

TEST(MeadowWorld, PlacementGivesUpAfterItsTriesWhenNoLandIsFree) {
    // A mine footprint over the whole home disc makes every point block biome: no home land at all.
    MeadowWorld w;
    w.biome_defs = built().biome_defs;
    w.cube_b = 2;
    // From -70 to 70 the cells cover the home disc of 50 and also the southern land out to the
    // coast at 60.16.
    for (int x = -70; x <= 70; ++x)
        for (int z = -70; z <= 70; ++z) w.mine_fp.insert({x, z});
    w.rng.seed(5);
    // The fixed point (0, 1.5) is returned after the last miss, although it is not free land here
    // either, so a caller cannot take the result as proof of a free spot.
    EXPECT_EQ(w.rand_land(3.0f), glm::vec2(0.0f, 1.5f));  // 30 misses, two draws each
    engine::Rng ref(5);
    // The reference generator repeats the draws by count alone: 30 misses of two draws are 60.
    // Equal states then prove that rand_land stopped exactly there.
    for (int i = 0; i < 60; ++i) ref.randi();
    EXPECT_EQ(w.rng.get_state(), ref.get_state());
    int made = 0;
    // The callback runs only for a point that was found, so none of the five wanted props is made.
    w.place(5, 0.0f, [&](glm::vec2, const glm::mat4&) { ++made; });
    EXPECT_EQ(made, 0);
    // Eight tries for each of the five props are 40, and 40 times 60 is 2400 more draws, with none
    // spent on a prop that was not placed.
    for (int i = 0; i < 8 * 5 * 60; ++i) ref.randi();  // 40 tries of 30 misses each, then it stops
    EXPECT_EQ(w.rng.get_state(), ref.get_state());
}
