// The voxel kit: tile rectangles, the quad winding, cube and cross face counts, commit, and the atlas.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "worlds/VoxelKit.h"

TEST(VoxelKit, TileRectanglesFollowTheAtlasGrid) {
    EXPECT_EQ(VoxelKit::uv_rect(GRASS_TOP), glm::vec4(0, 0, 0.125f, 0.2f));
    // The atlas has eight columns and five rows, so 0.25 / 0.125 is column 2 and 0.8 / 0.2 is row
    // 4.
    const glm::vec4 chest = VoxelKit::uv_rect(CHEST_TOP);
    EXPECT_FLOAT_EQ(chest.x, 0.25f);
    EXPECT_FLOAT_EQ(chest.y, 0.8f);
}

TEST(VoxelKit, QuadsOfEitherWindingFaceTheirNormal) {
    VoxMesh a, b;
    a.face({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, STONE);
    // Swapping the two edges reverses their cross product, so face must pick the vertex order from
    // the normal it is given and not from the order of the edges.
    b.face({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, STONE);
    for (VoxMesh* m : {&a, &b}) {
        ASSERT_EQ(m->verts.size(), 6u);
        for (int t = 0; t < 2; ++t) {
            const glm::vec3 c0 = m->verts[3 * t], c1 = m->verts[3 * t + 1], c2 = m->verts[3 * t + 2];
            // Clockwise seen from +y: the right-hand normal points away from the viewer.
            EXPECT_LT(glm::dot(glm::cross(c1 - c0, c2 - c0), glm::vec3(0, 1, 0)), 0.0f);
        }
    }
    // The tile's top row lies along the o + v edge.
    VoxMesh w;
    w.face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, DIRT);
    const glm::vec4 r = VoxelKit::uv_rect(DIRT);
    const glm::vec2 atlas(VoxelKit::COLS * VoxelKit::TILE, VoxelKit::ROWS * VoxelKit::TILE);
    for (size_t i = 0; i < w.verts.size(); ++i) {
        // The tolerance is a twentieth of a texel. Corners must be pulled in slightly, because
        // flooring a coordinate exactly on the far edge would land in the neighbouring tile.
        EXPECT_NEAR(w.uvs[i].y, w.verts[i].y > 0.5f ? r.y : r.y + r.w, 0.05f / atlas.y);
        // Every corner's nearest texel belongs to the tile, also on its far edges.
        const glm::ivec2 texel(glm::floor(w.uvs[i] * atlas));
        EXPECT_GE(texel.x, int(std::lround(r.x * atlas.x)));
        EXPECT_LT(texel.x, int(std::lround((r.x + r.z) * atlas.x)));
        EXPECT_GE(texel.y, int(std::lround(r.y * atlas.y)));
        EXPECT_LT(texel.y, int(std::lround((r.y + r.w) * atlas.y)));
    }
}

TEST(VoxelKit, CubesCrossesAndCommit) {
    VoxMesh m;
    m.cube({0, 0, 0}, {1, 2, 1}, GRASS_TOP, GRASS_SIDE);
    // Without a bottom tile the cube has five faces of six vertices. The fifth argument in the
    // next cube adds the bottom, so 36 more make 66, and a cross adds two quads for 78.
    EXPECT_EQ(m.verts.size(), 30u);
    EXPECT_FLOAT_EQ(m.cols[0].r, 1.0f);
    // Shade is baked into the vertex colours by face: the top comes first at full brightness,
    // sides get 0.8 or 0.88, and the bottom comes last with 0.6.
    EXPECT_FLOAT_EQ(m.cols[6].r, 0.8f);
    EXPECT_FLOAT_EQ(m.cols[18].r, 0.88f);
    m.cube({2, 0, 0}, {1, 1, 1}, STONE, STONE, DIRT);
    EXPECT_EQ(m.verts.size(), 66u);
    EXPECT_FLOAT_EQ(m.cols.back().r, 0.6f);
    m.cross({5, 0, 5}, TALL_GRASS);
    EXPECT_EQ(m.verts.size(), 78u);

    auto mesh = m.commit();
    ASSERT_EQ(mesh->surface_count(), 1u);
    const auto& d = mesh->surface_data(0);
    ASSERT_EQ(d.uv2.size(), d.positions.size());
    for (glm::vec2 u : d.uv2) EXPECT_EQ(u, glm::vec2(0.0f));
    // An empty mesh still commits to a valid object, just one without surfaces.
    EXPECT_EQ(VoxMesh().commit()->surface_count(), 0u);
    VoxMesh p;
    p.plants = true;
    p.cross({0, 0, 0}, FLOWER_RED);
    // The plants flag must be set before commit, which chooses the material. Equality here means
    // one shared plant material, not a copy per mesh.
    EXPECT_EQ(p.commit()->surface_material(0), VoxelKit::plant_material());
    EXPECT_FLOAT_EQ(VoxelKit::plant_material()->alpha_scissor, 0.5f);
}

TEST(VoxelKit, AtlasIsTheSameEveryTimeWithClearPlantPixels) {
    const engine::Image a = VoxelKit::_atlas(), b = VoxelKit::_atlas();
    ASSERT_EQ(a.width, 128);
    ASSERT_EQ(a.height, 80);
    EXPECT_EQ(a.rgba, b.rgba);
    // Tiles are 16 pixels wide and run row by row: tile 39 is column 7, row 4, the last one in the
    // atlas.
    auto px = [&](int tile, int x, int y) { return a.at(16 * (tile % 8) + x, 16 * (tile / 8) + y); };
    EXPECT_EQ(px(RAIL, 0, 0).a, 0);
    EXPECT_EQ(px(RAIL, 2, 0), glm::u8vec4(0x7a, 0x80, 0x88, 255));
    EXPECT_EQ(px(TALL_GRASS, 1, 0).a, 0);
    EXPECT_EQ(px(FLOWER_BLUE, 0, 0).a, 0);
    EXPECT_EQ(px(FLOWER_RED, 7, 5), glm::u8vec4(0x2a, 0x2a, 0x2a, 255));
    EXPECT_EQ(px(GLASS, 0, 3), glm::u8vec4(0xe0, 0xf4, 0xff, 255));
    EXPECT_EQ(px(STONE, 3, 3).a, 255);
    EXPECT_EQ(px(39, 5, 5), glm::u8vec4(255, 0, 255, 255));
}
