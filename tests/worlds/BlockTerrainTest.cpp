// The block biome's ground: the height rules at fixed points, faces and colliders of a small fixture,
// the mine plan, the pads and the paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/Noise.h"
#include "engine/physics/StaticBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "tests/worlds/MeadowBuilt.h"
#include "worlds/BlockLands.h"
#include "worlds/MeadowWorld.h"
#include "worlds/VoxelKit.h"

namespace {

constexpr float DEG = glm::pi<float>() / 180.0f;

MeadowWorld::Cell cell_at(float deg, float r) {
    return {int(std::floor(std::cos(deg * DEG) * r)), int(std::floor(std::sin(deg * DEG) * r))};
}

}  // namespace

TEST(BlockTerrain, ColumnHeightsFollowTheRuleOfTheirPlace) {
    MeadowWorld& w = meadow_built();
    ASSERT_GT(w.cube_b, 0);
    const float dir = w.biome_defs[size_t(w.cube_b)].dir;  // the datacenter lies at dir + 45
    struct Case {
        const char* what;
        float deg, r;
        int lo, hi;
    };
    // The datacenter edge is at dir + 22.5; arc distances at r = 100: 1 m = 0.573 degrees.
    const Case cases[] = {
        {"datacenter lane", dir + 22.5f - 0.5f / 100.0f / DEG, 100, 0, 0},
        {"2 m inside the datacenter edge", dir + 22.5f - 2.0f / 100.0f / DEG, 100, 4, 6},
        {"5 m inside the datacenter edge", dir + 22.5f - 5.0f / 100.0f / DEG, 100, 3, 5},
        {"side wall", dir - 22.5f + 2.0f / 100.0f / DEG, 100, 7, 9},
        {"back wall", dir - 5.0f, 148.5f, 9, 14},
        {"front wall beside the gate", dir + 8.0f, 51.5f, 6, 8},
        {"gate lane", dir + 1.0f, 54.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const int h = w.blocks().calc_vox_h(cell_at(c.deg, c.r));
        EXPECT_GE(h, c.lo) << c.what;
        EXPECT_LE(h, c.hi) << c.what;
    }
    // The open ground comes from the noise, 0 to 4; the datacenter test is infinite without a neighbour.
    int lo = 99, hi = -1;
    for (int i = 0; i < 40; ++i) {
        const int h = w.blocks().calc_vox_h(cell_at(dir - 10.0f + float(i) * 0.5f, 70.0f + float(i)));
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_GE(hi, 1);
    EXPECT_LE(hi, 4);
    for (const auto& [c, h] : w.vox_h) {
        ASSERT_GE(h, 0);
        ASSERT_LE(h, 14) << c.first << "," << c.second;
    }
    EXPECT_EQ(w.vox_h_at({0.0f, 0.0f}), -1);
}

TEST(BlockTerrain, FacesOnlyTowardLowerNeighboursAndTallWallsCollideHigh) {
    MeadowWorld w;
    w.vox_h = {{{0, 0}, 6}, {{1, 0}, 6}, {{0, 1}, 5}, {{5, 5}, 0}};
    w.blocks().voxel_faces({{0, 0}, {1, 0}, {0, 1}, {5, 5}});
    ASSERT_EQ(w.blocks().vchunk_count(), 1u);
    const VoxMesh& vm = w.blocks().vchunk_mesh(0, 0);
    // Tops: 4. (0,0): -x 6, -z 6, +z 1 layer above the 5 = 13; (1,0): +x 6, -z 6, +z 6 = 18;
    // (0,1): +x 5, -x 5, +z 5 = 15 (its -z neighbour is higher); (5,5): none.
    EXPECT_EQ(vm.verts.size(), size_t(4 + 13 + 18 + 15) * 6);
    ASSERT_EQ(w.collision->shape_count(), 1);
    float top6 = 0.0f, top5 = 0.0f;
    for (const glm::vec3& p : w.collision->shape(0).corners) {
        if (p.z < 1.0f && p.x < 0.5f) top6 = std::max(top6, p.y);
        if (p.z > 1.5f) top5 = std::max(top5, p.y);
    }
    EXPECT_EQ(top6, 30.0f);
    EXPECT_EQ(top5, 5.0f);
}

TEST(BlockTerrain, WithoutABlockRowNothingIsBuilt) {
    MeadowWorld w;
    w.biome_defs = {{"meadow", "Home", 90, 0, 0, 0, 0, 1}};
    w.cube_b = -1;
    w.blocks().build_voxel_terrain();
    EXPECT_TRUE(w.vox_h.empty());
    EXPECT_TRUE(w.blocks().vchunk_count() == 0);
    EXPECT_TRUE(w.blocks().tower_os().empty());
    EXPECT_TRUE(w.blocks().lamp_spots().empty());
    EXPECT_EQ(w.blocks().forge_o(), BlockLands::NO_CELL);
    EXPECT_EQ(w.blocks().mine_mouth(), BlockLands::NO_CELL);
    EXPECT_EQ(w.collision->shape_count(), 0);
}

TEST(BlockTerrain, MinePlanDigsTheLayoutBehindTheMouth) {
    MeadowWorld& w = meadow_built();
    const auto [mx, mz] = w.blocks().mine_mouth();
    ASSERT_NE(w.blocks().mine_mouth(), BlockLands::NO_CELL);
    EXPECT_LT(glm::length(glm::vec2(float(mx) + 0.5f, float(mz) + 0.5f)), 146.0f);
    EXPECT_GE(glm::length(glm::vec2(float(mx) + 0.5f, float(mz) - 0.5f)), 146.0f);
    EXPECT_EQ(w.mine_fp.size(), size_t(23 * 46));
    EXPECT_EQ(w.blocks().mine_cells().size(), 603u);
    EXPECT_EQ(w.biome_at({float(mx) + 0.5f, float(mz) - 40.5f}), w.cube_b);
    struct Probe {
        int dx, dz, h;
    };
    // Ore spots stand on the floors the raised rows give; uncarved rock is 3 in the tunnel part, 6 behind.
    const Probe probes[] = {{-6, -30, 0}, {6, -39, 1}, {8, -42, 2}, {10, -45, 3}, {-2, -44, 1},
                            {0, -45, 2},  {0, -3, 0},  {5, -3, 3},  {0, -40, 0},  {11, -40, 6}};
    for (const Probe& p : probes) EXPECT_EQ(w.vox_h.at({mx + p.dx, mz + p.dz}), p.h) << p.dx << "," << p.dz;
    EXPECT_EQ(w.blocks().mine_tile().at({mx + 10, mz - 45}), std::make_pair(int(PLANKS), int(PLANKS)));
    // The lane up to the mouth is level; the rock behind the footprint is high and reserved.
    EXPECT_EQ(w.vox_h.at({mx, mz + 2}), 0);
    const MeadowWorld::Cell behind{mx, mz - 49};
    EXPECT_GE(w.vox_h.at(behind), 12);
    EXPECT_TRUE(w.vused.count(behind));
}

TEST(BlockTerrain, PadsAreLevelAndReservedAndPathsKeepOffThem) {
    MeadowWorld& w = meadow_built();
    struct Pad {
        MeadowWorld::Cell o;
        int wd, d;
    };
    const Pad pads[] = {
        {w.blocks().forge_o(), 10, 8}, {w.blocks().cottage_o(), 7, 7}, {w.blocks().farm_o(), 13, 7}};
    for (const Pad& p : pads) {
        ASSERT_NE(p.o, BlockLands::NO_CELL);
        for (int i = 0; i < p.wd; ++i)
            for (int j = 0; j < p.d; ++j) {
                const MeadowWorld::Cell c{p.o.first + i, p.o.second + j};
                EXPECT_TRUE(w.vused.count(c));
                EXPECT_FALSE(w.blocks().vpath().count(c));
                auto it = w.vox_h.find(c);
                if (it != w.vox_h.end() && it->second < 6) {
                    EXPECT_EQ(it->second, 0);
                }
            }
    }
    ASSERT_EQ(w.blocks().tower_os().size(), 3u);
    EXPECT_EQ(w.blocks().lamp_spots().size(), 6u);
    ASSERT_FALSE(w.blocks().vpath().empty());
    for (const MeadowWorld::Cell& c : w.blocks().vpath()) ASSERT_EQ(w.vox_h.at(c), 0);
    // The path from the gate reaches the forge's door, and the path grid sees it.
    const glm::vec2 door(float(w.blocks().forge_o().first) + 3.5f, float(w.blocks().forge_o().second) + 7.6f);
    EXPECT_LT(w.path_dist(door), 0.1f);
}

TEST(BlockTerrain, OpenGroundHeightsComeFromTheNoiseAtFixedCells) {
    MeadowWorld& w = meadow_built();
    // Cells of the open ground, clear of the walls, the gate lane and the datacenter edge: their heights
    // are clamp(floor((n - 0.08) * 6), 0, 4) with n = N(x, z) + 0.35 N(2.7 x + 50, 2.7 z) at the centre.
    struct Case {
        MeadowWorld::Cell c;
        int h;
    };
    const Case cases[] = {
        {{-110, -83}, 0}, {{-103, -92}, 0}, {{-96, -74}, 1}, {{-89, -101}, 1}, {{-110, -56}, 2},
        {{-89, -83}, 2},  {{-110, -65}, 3}, {{-89, -56}, 3}, {{-68, -101}, 4}, {{-54, -56}, 4},
    };
    const engine::SimplexNoise n(33, 0.045);
    for (const Case& k : cases) {
        const glm::vec2 p(float(k.c.first) + 0.5f, float(k.c.second) + 0.5f);
        ASSERT_EQ(w.biome_at(p), w.cube_b) << k.c.first << "," << k.c.second;
        const double v = n.get(p.x, p.y) + 0.35 * n.get(2.7 * p.x + 50.0, 2.7 * p.y);
        const int want = std::clamp(int(std::floor((v - 0.08) * 6.0)), 0, 4);
        EXPECT_EQ(w.blocks().calc_vox_h(k.c), want) << k.c.first << "," << k.c.second;
        EXPECT_EQ(w.blocks().calc_vox_h(k.c), k.h) << k.c.first << "," << k.c.second;
    }
}
