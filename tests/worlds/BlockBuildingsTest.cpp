// The block biome's buildings, roofs, mine and ore vein, and the light bake: their numbers as the build
// leaves them, and small fixtures for the roof layers and the bake's falloff.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>

#include "engine/core/Env.h"
#include "engine/physics/StaticBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "tests/worlds/MeadowBuilt.h"
#include "worlds/BlockLands.h"
#include "worlds/LightBake.h"
#include "worlds/MeadowWorld.h"
#include "worlds/VoxelKit.h"

namespace {

// The game scene hides a roof while the player's (x, z) lies in its rectangle grown by 0.2.
bool hides(const RoomRoof& r, glm::vec2 p) {
    return p.x > r.rect.x - 0.2f && p.x < r.rect.x + r.rect.z + 0.2f && p.y > r.rect.y - 0.2f &&
           p.y < r.rect.y + r.rect.w + 0.2f;
}

}  // namespace

TEST(BlockBuildings, RoomRoofsCoverTheInsidesAndHideFromInTheDoorway) {
    MeadowWorld& w = meadow_built();
    ASSERT_EQ(w.blocks().rooms.size(), 3u);  // forge, cottage, mine
    const auto [fx, fz] = w.blocks().forge_o();
    EXPECT_EQ(w.blocks().rooms[0].rect, glm::vec4(float(fx + 1), float(fz + 1), 4.0f, 5.0f));
    EXPECT_EQ(w.blocks().rooms[1].rect, glm::vec4(float(w.blocks().cottage_o().first + 1),
                                                  float(w.blocks().cottage_o().second + 1), 5.0f, 4.0f));
    const auto [mx, mz] = w.blocks().mine_mouth();
    EXPECT_EQ(w.blocks().rooms[2].rect, glm::vec4(float(mx - 11), float(mz - 46), 23.0f, 46.0f));
    // The forge's door is cell (3, 6) of its room: the roof hides 0.8 m into the doorway, not on the step.
    const float door_x = float(fx) + 3.5f, door_z = float(fz) + 6.0f;
    struct Case {
        float z;
        bool hidden;
    };
    const Case cases[] = {
        {door_z - 1.0f, true}, {door_z + 0.15f, true}, {door_z + 0.25f, false}, {door_z + 1.5f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(hides(w.blocks().rooms[0], {door_x, c.z}), c.hidden) << c.z - door_z;
    // In front of the mine mouth the mine's roof stays shown.
    EXPECT_FALSE(hides(w.blocks().rooms[2], {float(mx) + 0.5f, float(mz) + 0.5f}));
    EXPECT_TRUE(hides(w.blocks().rooms[2], {float(mx) + 0.5f, float(mz) - 0.5f}));
    for (const RoomRoof& r : w.blocks().rooms) {
        ASSERT_NE(r.roof, nullptr);
        EXPECT_EQ(r.roof->parent(), &w);
    }
}

TEST(BlockBuildings, SteppedRoofLayersAndTheirColliders) {
    MeadowWorld w;
    w.blocks().room_roof({0, 0}, 6, 7, 4);
    ASSERT_EQ(w.blocks().rooms.size(), 1u);
    // Layers 8 x 9 and 6 x 7 (frames), 4 x 5 (frame), 2 x 3 (solid), one box collider each.
    ASSERT_EQ(w.collision->shape_count(), 4);
    const glm::vec3 sizes[4] = {{8, 1, 9}, {6, 1, 7}, {4, 1, 5}, {2, 1, 3}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(w.collision->shape(k).size, sizes[k]) << k;
        EXPECT_FLOAT_EQ(w.collision->shape(k).position().y, 4.5f + float(k));
    }
    // The blocks went into the roof's own mesh, none into the chunk meshes: 30 + 22 + 14 + 6 blocks.
    EXPECT_TRUE(w.blocks().vchunk_count() == 0);
    auto* node = dynamic_cast<engine::MeshInstance3D*>(w.blocks().rooms[0].roof);
    ASSERT_TRUE(node && node->mesh);
    EXPECT_EQ(node->mesh->surface_data(0).positions.size(), size_t(30 + 22 + 14 + 6) * 5 * 6);
}

TEST(BlockBuildings, OreVeinBlocksByKindInTableOrder) {
    MeadowWorld& w = meadow_built();
    const auto [mx, mz] = w.blocks().mine_mouth();
    ASSERT_EQ(w.blocks().ore_blocks.size(), 12u);
    struct Row {
        int dx, dz, kind;
        float y;
    };
    const Row rows[12] = {{-6, -30, 0, 0}, {6, -30, 0, 0},  {3, -35, 0, 0},  {-9, -32, 0, 0},
                          {6, -39, 0, 1},  {-2, -44, 0, 1}, {-3, -38, 0, 0}, {-3, -33, 1, 0},
                          {9, -34, 1, 0},  {8, -42, 1, 2},  {0, -45, 1, 2},  {10, -45, 2, 3}};
    int per_kind[3] = {0, 0, 0};
    for (size_t i = 0; i < 12; ++i) {
        const OreBlock& b = w.blocks().ore_blocks[i];
        EXPECT_EQ(b.pos, glm::vec3(float(mx + rows[i].dx) + 0.5f, rows[i].y, float(mz + rows[i].dz) + 0.5f))
            << i;
        EXPECT_EQ(b.kind, rows[i].kind) << i;
        EXPECT_EQ(b.i, per_kind[b.kind]++) << i;
        ASSERT_NE(b.mm, nullptr);
        EXPECT_EQ(b.mm->instance(b.i).transform[3], glm::vec4(b.pos, 1.0f));
        EXPECT_EQ(w.collision->shape(b.cs).position(), b.pos + glm::vec3(0, 0.5f, 0));
    }
    EXPECT_EQ(w.blocks().ore_blocks[0].mm->instance_count(), 7);
    EXPECT_EQ(w.blocks().ore_blocks[7].mm->instance_count(), 4);
    EXPECT_EQ(w.blocks().ore_blocks[11].mm->instance_count(), 1);
    EXPECT_EQ(w.blocks().ore_pos, glm::vec3(float(mx) + 0.5f, 0.0f, float(mz) - 35.5f));
    ASSERT_EQ(w.blocks().ore_meshes.size(), 3u);
    for (const auto& m : w.blocks().ore_meshes) {
        const auto& d = m->surface_data(0);
        EXPECT_EQ(d.positions.size(), 30u);  // top and four sides
        EXPECT_EQ(d.uv2.front(), glm::vec2(0.0f, 0.7f));
    }
    ASSERT_NE(w.blocks().ore_label, nullptr);
    EXPECT_EQ(w.blocks().ore_label->text, "ORE VEIN");
    // Roof heights stay between the floor of their section and 15.
    for (const MeadowWorld::Cell& c : w.mine_fp) {
        const int h = w.blocks().mine_roof_h(c);
        ASSERT_GE(h, c.second > mz - 25 ? 4 : 7);
        ASSERT_LE(h, 15);
    }
}

TEST(BlockBuildings, TorchesTreesAndLampPostsOfTheBlockBiome) {
    MeadowWorld& w = meadow_built();
    ASSERT_EQ(w.pool_r.size() <= w.torches.size(), true);
    int posts = 0;
    for (size_t i = 0; i < w.pool_r.size(); ++i) {
        if (w.pool_r[i] <= 0.0f) continue;
        ++posts;
        const glm::vec3 t = w.torches[i];
        const float hy = float(std::max(w.vox_h_at({t.x, t.z}), 0));
        EXPECT_FLOAT_EQ(t.y, hy + 3.9f);
    }
    EXPECT_EQ(posts, 6);
    // Rooms' ceiling lights, door lights, lava, watchtower, frames and mine torches: all inside the biome.
    int in_cube = 0;
    for (const glm::vec3& t : w.torches) in_cube += w.biome_at({t.x, t.z}) == w.cube_b;
    EXPECT_GT(in_cube, 68 + 6);
    EXPECT_GE(w.gifts.size(), 5u);  // watchtower, three jump towers, mine
    auto* flames = dynamic_cast<engine::MeshInstance3D*>(w.find("TorchFlames", false));
    ASSERT_NE(flames, nullptr);
    EXPECT_FALSE(flames->cast_shadow);
}

TEST(BlockBuildings, WithoutABlockBiomeNoBuildingMineOrOre) {
    MeadowWorld w;
    w.cube_b = -1;
    w.blocks().build_voxel_features();
    EXPECT_TRUE(w.blocks().rooms.empty());
    EXPECT_TRUE(w.blocks().ore_blocks.empty());
    EXPECT_TRUE(std::isinf(w.blocks().ore_pos.x));
    EXPECT_EQ(w.collision->shape_count(), 0);
}

TEST(LightBake, FalloffFacingAndChannels) {
    // A torch 3 m above an upward face adds 2.4 (1 - 3/6.5)^3 = 0.3747 to warm; seen edge-on 0.4 of it.
    const std::vector<LightBake::BakeLight> torch = {{{0.5f, 3.0f, 0.5f}, 6.5f, 0.0f, 2.4f, 3.0f}};
    const std::vector<LightBake::BakeLight> lamp = {{{0.5f, 4.5f, 0.5f}, 9.0f, 1.3f, 0.0f, 2.0f}};
    struct Case {
        const std::vector<LightBake::BakeLight>* lights;
        glm::vec3 normal;
        glm::vec2 want;
    };
    const Case cases[] = {
        {&torch, {0, 1, 0}, {0.0f, 0.3747f}},
        {&torch, {1, 0, 0}, {0.0f, 0.4f * 0.3747f}},
        {&torch, {0, -1, 0}, {0.0f, 0.0f}},
        {&lamp, {0, 1, 0}, {0.25f * 1.3f, 0.0f}},
    };
    for (const Case& c : cases) {
        std::vector<glm::vec3> verts = {{0.5f, 0, 0.5f}}, norms = {c.normal};
        std::vector<glm::vec2> uv2;
        const int lit = LightBake::bake_mesh(verts, norms, uv2, {0, 0}, *c.lights, true);
        EXPECT_EQ(lit, c.want.x + c.want.y > 0.0f ? 1 : 0);
        const glm::vec2 got = uv2.empty() ? glm::vec2(0.0f) : uv2[0];
        EXPECT_NEAR(got.x, c.want.x, 1e-4f);
        EXPECT_NEAR(got.y, c.want.y, 1e-4f);
    }
    // Batches are sampled per triangle: all three corners carry one pair.
    std::vector<glm::vec3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, tn(3, glm::vec3(0, 1, 0));
    std::vector<glm::vec2> uv2;
    EXPECT_EQ(LightBake::bake_mesh(tri, tn, uv2, {0, 0}, torch, false), 1);
    ASSERT_EQ(uv2.size(), 3u);
    EXPECT_EQ(uv2[0], uv2[2]);
    // A light in another chunk far away leaves the mesh as it was.
    uv2.clear();
    EXPECT_EQ(LightBake::bake_mesh(tri, tn, uv2, {5, 5}, torch, false), 0);
    EXPECT_TRUE(uv2.empty());
}

TEST(LightBake, LampColoursBakeWarmOrCool) {
    auto rgb = [](uint32_t h) {
        return glm::vec3(float((h >> 16) & 255) / 255.0f, float((h >> 8) & 255) / 255.0f,
                         float(h & 255) / 255.0f);
    };
    struct Case {
        uint32_t col;
        bool warm;
    };
    const Case cases[] = {{0xffe2b8, true},  {0xffc97e, true},  {0xdbe8ff, false},
                          {0x9fd0ff, false}, {0xd9b8ff, false}, {0xcfe6ff, false}};
    for (const Case& c : cases)
        EXPECT_EQ((BakedLamp{{0, 0, 0}, rgb(c.col), 1.0f}.warm()), c.warm) << std::hex << c.col;
    EXPECT_FALSE((BakedLamp{{0, 0, 0}, {1.0f, 0.0f, 0.95f}, 1.0f}.warm()));
}

TEST(LightBake, BlockBiomeMeshesCarryTorchLight) {
    MeadowWorld& w = meadow_built();
    size_t lit = 0;
    for (const auto& c : w.children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
        if (!m || !m->mesh || m->name.rfind("Blocks_", 0) != 0) continue;
        for (const glm::vec2& e : m->mesh->surface_data(0).uv2) lit += e.y > 0.0f;
    }
    EXPECT_GT(lit, 1000u);
}

TEST(LightBake, FacingCutOffRangeEdgeAndCellLists) {
    // One vertex at (0.5, 0, 0.5) of chunk (0, 0); a torch 2 m from it in a direction whose dot product with
    // the vertex normal is `facing`. att = (1 - 2/6.5)^3 = 0.3314, times 2.4 and clamp(0.6 facing + 0.4).
    const float att = std::pow(1.0f - 2.0f / 6.5f, 3.0f) * 2.4f;
    struct Case {
        const char* what;
        glm::vec3 light;
        float facing;
        float warm;
    };
    const glm::vec3 v(0.5f, 0.0f, 0.5f);
    const Case cases[] = {
        {"turned to the light", v + glm::vec3(0, 2, 0), 1.0f, att},
        {"edge-on", v + glm::vec3(0, 2, 0), 0.0f, 0.4f * att},
        {"turned away by -0.65", v + glm::vec3(0, 2, 0), -0.65f, 0.01f * att},
        {"turned away by -0.7", v + glm::vec3(0, 2, 0), -0.7f, 0.0f},
        {"exactly at range", v + glm::vec3(0, 6.5f, 0), 1.0f, 0.0f},
        {"just inside range", v + glm::vec3(0, 6.4f, 0), 1.0f, 2.4f * std::pow(0.1f / 6.5f, 3.0f)},
    };
    for (const Case& c : cases) {
        // A normal at angle acos(facing) from the direction to the light, tilted in the x-y plane.
        const glm::vec3 d = glm::normalize(c.light - v);
        const glm::vec3 side = glm::normalize(glm::cross(d, glm::vec3(0, 0, 1)));
        const glm::vec3 n = c.facing * d + std::sqrt(1.0f - c.facing * c.facing) * side;
        std::vector<glm::vec3> verts = {v}, norms = {n};
        std::vector<glm::vec2> uv2;
        const std::vector<LightBake::BakeLight> lights = {{c.light, 6.5f, 0.0f, 2.4f, 3.0f}};
        const int lit = LightBake::bake_mesh(verts, norms, uv2, {0, 0}, lights, true);
        EXPECT_EQ(lit, c.warm > 0.0f ? 1 : 0) << c.what;
        EXPECT_NEAR(uv2.empty() ? 0.0f : uv2[0].y, c.warm, 1e-5f) << c.what;
    }
    // Two lamps add up per channel: a cool one 4.5 m above (0.25 e) and a warm one 3 m above.
    {
        std::vector<glm::vec3> verts = {v}, norms = {{0, 1, 0}};
        std::vector<glm::vec2> uv2;
        const std::vector<LightBake::BakeLight> lights = {{v + glm::vec3(0, 4.5f, 0), 9.0f, 1.0f, 0, 2},
                                                          {v + glm::vec3(0, 3.0f, 0), 9.0f, 0, 1.0f, 2},
                                                          {v + glm::vec3(0, 6.0f, 0), 9.0f, 1.0f, 0, 2}};
        ASSERT_EQ(LightBake::bake_mesh(verts, norms, uv2, {0, 0}, lights, true), 1);
        EXPECT_NEAR(uv2[0].x, 0.25f + 1.0f / 9.0f, 1e-5f);
        EXPECT_NEAR(uv2[0].y, 4.0f / 9.0f, 1e-5f);
    }
    // A point beyond the chunk's grown square takes the edge cell, whose list holds only lights within
    // range of that cell: a torch 1.5 m from the point but 7.5 m from the cell gives nothing.
    {
        std::vector<glm::vec3> verts = {{-10.0f, 0.0f, 2.0f}}, norms = {{0, 1, 0}};
        std::vector<glm::vec2> uv2;
        const std::vector<LightBake::BakeLight> far = {{{-11.5f, 0.0f, 2.0f}, 6.5f, 0, 2.4f, 3}};
        EXPECT_EQ(LightBake::bake_mesh(verts, norms, uv2, {0, 0}, far, true), 0);
        const std::vector<LightBake::BakeLight> near = {{{-9.0f, 0.0f, 2.0f}, 6.5f, 0, 2.4f, 3}};
        EXPECT_EQ(LightBake::bake_mesh(verts, norms, uv2, {0, 0}, near, true), 1);
    }
}

TEST(LightBake, LampsAndBlockBiomeTorchesBecomeBakeLights) {
    MeadowWorld& w = meadow_built();
    const auto lights = w.light_bake().bake_light_list();
    ASSERT_GE(lights.size(), w.dc_lamps.size());
    // Every lamp in list order: range 9, exponent 2, its energy in its own channel.
    for (size_t i = 0; i < w.dc_lamps.size(); ++i) {
        const BakedLamp& l = w.dc_lamps[i];
        const auto& b = lights[i];
        EXPECT_EQ(b.pos, l.pos);
        EXPECT_EQ(b.range, 9.0f);
        EXPECT_EQ(b.exponent, 2.0f);
        EXPECT_EQ(b.cool, l.warm() ? 0.0f : l.energy) << i;
        EXPECT_EQ(b.warm, l.warm() ? l.energy : 0.0f) << i;
    }
    // Then the torches of the block biome only, 0.3 above their point, lamp posts 2.35 below theirs.
    size_t k = w.dc_lamps.size(), home = 0, posts = 0;
    for (size_t i = 0; i < w.torches.size(); ++i) {
        const glm::vec3 t = w.torches[i];
        if (w.biome_at({t.x, t.z}) != w.cube_b) {
            home += w.biome_at({t.x, t.z}) == 0;
            continue;
        }
        ASSERT_LT(k, lights.size());
        const auto& b = lights[k++];
        const bool post = i < w.pool_r.size() && w.pool_r[i] > 0.0f;
        posts += post;
        EXPECT_NEAR(b.pos.y, t.y + (post ? -2.35f : 0.3f), 1e-5f) << i;
        EXPECT_EQ(glm::vec2(b.pos.x, b.pos.z), glm::vec2(t.x, t.z));
        EXPECT_EQ(b.range, 6.5f);
        EXPECT_EQ(b.cool, 0.0f);
        EXPECT_EQ(b.warm, 2.4f);
        EXPECT_EQ(b.exponent, 3.0f);
    }
    EXPECT_EQ(k, lights.size());
    EXPECT_EQ(posts, 6u);
    EXPECT_GT(home, 0u);  // the market's lanterns: listed, never baked
}

TEST(LightBake, NoFlamesNoFlameNodeAndNoLightsNoChannel) {
    MeadowWorld w;
    w.blocks().build_torch_glow();
    EXPECT_EQ(w.find("TorchFlames", false), nullptr);
    w.chunk({1.0f, 1.0f}, false).quad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, glm::vec4(1.0f));
    w.light_bake().bake_lights();
    for (auto& [key, pair] : w.chunks) EXPECT_TRUE(pair[0].uv2.empty());
}

TEST(LightBake, TimingLineOnlyWhenAskedFor) {
    // One cool lamp over a quad of two triangles; the torch list counts every point, baked or not.
    auto bake = [](const char* switch_value) {
        MeadowWorld w;
        w.dc_lamps.push_back({{1.0f, 2.0f, 1.0f}, {0.86f, 0.91f, 1.0f}, 1.0f});
        w.torches.push_back({0.0f, 1.9f, 20.0f});
        w.chunk({1.0f, 1.0f}, false).quad({0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, glm::vec4(1.0f));
        engine::set_env("QUILLORY_DEV_BAKETIME",
                        switch_value ? std::optional<std::string>(switch_value) : std::nullopt);
        testing::internal::CaptureStdout();
        w.light_bake().bake_lights();
        engine::set_env("QUILLORY_DEV_BAKETIME", std::nullopt);
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(bake(nullptr), "");
    EXPECT_EQ(bake(""), "");
    const std::string line = bake("1");
    EXPECT_TRUE(std::regex_match(
        line, std::regex(R"(\[bake\] 1 lamps \(1 torches\), 2 \+ 0 voxel triangles lit, \d+ ms\n)")))
        << line;
}

TEST(BlockBuildings, LampPostsStandOnTheirCellAndFlagTheirLightPoint) {
    struct Case {
        glm::vec2 p;
        int cell_h;  // -1: no block cell there
        float ground;
    };
    const Case cases[] = {{{3.3f, 4.8f}, 2, 2.0f}, {{-7.9f, 1.2f}, 0, 0.0f}, {{20.5f, 20.5f}, -1, 0.0f}};
    for (const Case& c : cases) {
        MeadowWorld w;
        const MeadowWorld::Cell cell{int(std::floor(c.p.x)), int(std::floor(c.p.y))};
        if (c.cell_h >= 0) w.vox_h[cell] = c.cell_h;
        w.torches.push_back({0, 1, 0});  // an earlier light point, not a post's
        w.blocks().lamp_post(c.p);
        const glm::vec2 centre(float(cell.first) + 0.5f, float(cell.second) + 0.5f);
        ASSERT_EQ(w.torches.size(), 2u);
        EXPECT_EQ(w.torches[1], glm::vec3(centre.x, c.ground + 3.9f, centre.y));
        ASSERT_EQ(w.pool_r.size(), 2u);
        EXPECT_EQ(w.pool_r[0], 0.0f);
        EXPECT_GT(w.pool_r[1], 0.0f);
        // The post from the ground up 3 m, the head from 3 to 4 m above it.
        ASSERT_EQ(w.collision->shape_count(), 2);
        EXPECT_EQ(w.collision->shape(0).size, glm::vec3(0.3f, 3.0f, 0.3f));
        EXPECT_EQ(w.collision->shape(0).position(), glm::vec3(centre.x, c.ground + 1.5f, centre.y));
        EXPECT_EQ(w.collision->shape(1).position(), glm::vec3(centre.x, c.ground + 3.5f, centre.y));
        // Four tilted flames of two boxes each.
        EXPECT_EQ(w.blocks().flames().vertex_count(), size_t(4 * 2 * 36));
    }
}
