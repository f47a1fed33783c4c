// The datacenter's props: the parts the game scene throws, the draw order of the props that later
// placements depend on, the layout of the halls' machines and the blinking lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "../engine/render/GLTestWindow.h"
#include "DcFrame.h"
#include "MeadowBuilt.h"
#include "engine/physics/Shapes.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

using dctest::boxes_of;
using dctest::frame_of;
using dctest::same_size;

TEST(DcProps, RamStickScaledForThrowingIsItsLongSize) {
    MeadowWorld w;
    Batcher b;
    w.datacenter().ram_stick(b, Low::xf(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(2.2f)));
    glm::vec3 lo(99.0f), hi(-99.0f);
    for (const glm::vec3& v : b.verts) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    EXPECT_NEAR(hi.x - lo.x, 0.924f, 1e-3f);
    EXPECT_NEAR(hi.z - lo.z, 0.22f, 1e-3f);
    EXPECT_NEAR(hi.y - lo.y, 0.04f * 2.2f, 0.01f);
    EXPECT_GE(lo.y, 0.0f);
}

// Later placements take their draws from the same stream, so a prop must consume exactly its share.
TEST(DcProps, CablesAndBoxStacksDrawTheirShare) {
    for (int n : {1, 5, 11}) {
        MeadowWorld w;
        w.rng.seed(77 + uint64_t(n));
        engine::Rng ref = w.rng;
        w.datacenter().dc_cable({3.0f, -60.0f}, n);
        for (int i = 0; i < 2 + 2 * n + 1; ++i) ref.randi();
        EXPECT_EQ(w.rng.randi(), ref.randi()) << "cable of " << n;
    }
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        MeadowWorld w;
        w.rng.seed(seed);
        engine::Rng ref = w.rng;
        engine::Rng peek = w.rng;
        const int n = int(peek.randi_range(2, 5));
        const int shapes = w.collision->shape_count();
        w.datacenter().dc_boxes({-8.0f, -70.0f});
        for (int i = 0; i < 1 + 2 * n + 2 * (n - 1); ++i) ref.randi();
        EXPECT_EQ(w.rng.randi(), ref.randi()) << "stack of " << n;
        // Its collider keeps to the world axes whatever the cartons' turns.
        ASSERT_EQ(w.collision->shape_count(), shapes + 1);
        const auto& s = w.collision->shape(shapes);
        EXPECT_NEAR(s.transform[0][0], 1.0f, 1e-6f);
        EXPECT_NEAR(s.transform[2][2], 1.0f, 1e-6f);
        EXPECT_NEAR(s.size.x, 1.2f, 1e-6f);
        EXPECT_NEAR(s.position().y, 0.5f, 1e-6f);
        ASSERT_FALSE(w.obstacles.empty());
        EXPECT_FLOAT_EQ(w.obstacles.back().r, 1.0f);
    }
}

TEST(DcProps, CartDrawsOnlyItsYawAndKeepsItsColliderOnTheWorldAxes) {
    for (uint64_t seed : {2u, 21u, 300u}) {
        MeadowWorld w;
        w.rng.seed(seed);
        engine::Rng ref = w.rng;
        const int shapes = w.collision->shape_count();
        w.datacenter().dc_cart({6.0f, -75.0f});
        ref.randi();
        EXPECT_EQ(w.rng.randi(), ref.randi()) << seed;
        ASSERT_EQ(w.collision->shape_count(), shapes + 1);
        const auto& sh = w.collision->shape(shapes);
        EXPECT_NEAR(sh.transform[0][0], 1.0f, 1e-6f);
        EXPECT_NEAR(sh.transform[2][2], 1.0f, 1e-6f);
        EXPECT_TRUE(same_size(sh.size, {1.1f, 0.9f, 1.1f}));
        EXPECT_NEAR(sh.position().y, 0.45f, 1e-6f);
        EXPECT_FLOAT_EQ(w.obstacles.back().r, 0.9f);
    }
}

TEST(DcProps, HallLayoutCounts) {
    MeadowWorld& w = meadow_built();
    // Air-conditioning cabinets: 6, 5 and 9 along the cross walls.
    std::map<int, int> cabinets;
    for (glm::vec2 f : boxes_of(w, {2.4f, 2.2f, 0.95f})) ++cabinets[int(std::lround(f.y * 100.0f))];
    EXPECT_EQ(cabinets, (std::map<int, int>{{8785, 6}, {9015, 5}, {11585, 9}}));
    // AI rigs in the training rows at r 124, 131 and 138; seven AI racks along the -x outer wall.
    std::map<int, int> rigs;
    for (glm::vec2 f : boxes_of(w, {2.6f, 1.95f, 1.1f})) ++rigs[int(std::lround(f.y))];
    EXPECT_EQ(rigs, (std::map<int, int>{{124, 13}, {131, 14}, {138, 12}}));
    const auto racks = boxes_of(w, {1.6f, 2.8f, 1.0f});
    EXPECT_EQ(racks.size(), 7u);
    for (glm::vec2 f : racks) EXPECT_NEAR(f.x, -Datacenter::dc_half(f.y, 1.8f), 1e-3f);
    // Gas bottle groups and tanks by the entrance, one of each on either side.
    const auto bottles = boxes_of(w, {2.8f, 2.0f, 0.7f});
    ASSERT_EQ(bottles.size(), 2u);
    EXPECT_NEAR(std::abs(bottles[0].x), 10.18f, 1e-3f);
    EXPECT_NEAR(bottles[0].x, -bottles[1].x, 1e-3f);
}

// Cooling in a sector that points anywhere: the cabinet rows keep their counts and each cabinet turns its
// front (local -z) toward the cross wall it stands by; bottles and tanks stand inside the entrance.
TEST(DcProps, CoolingKeepsItsRowsAndFrontsWhateverTheSectorsDirection) {
    struct Row {
        float r;
        int cabinets;
        float front_along_fwd;
    };
    const Row rows[] = {{87.85f, 6, 1.0f}, {90.15f, 5, -1.0f}, {115.85f, 9, 1.0f}};
    for (float dir : {270.0f, 0.0f, 90.0f, 157.5f}) {
        MeadowWorld w;
        w.biome_defs = {{"meadow", "Home", 90.0f, 0.0f, 0.0, 0xffffff, 0, 0},
                        {"rig", "AI Datacenter", dir, 0.0f, 0.0, 0xffffff, 0, 0}};
        w.datacenter().dc_frame(1);
        w.datacenter().dc_cooling(w.datacenter().yaw(), Datacenter::dc_hall_hw);
        std::map<int, int> count;
        int bottles = 0, tanks = 0;
        for (int i = 0; i < w.collision->shape_count(); ++i) {
            const auto& sh = w.collision->shape(i);
            const glm::vec2 f = frame_of(w, sh.position());
            if (sh.kind == engine::ShapeKind::Cylinder) {
                ++tanks;
                EXPECT_NEAR(std::abs(f.x), 14.7f, 1e-3f) << dir;
                EXPECT_NEAR(f.y, 55.5f, 1e-3f) << dir;
                EXPECT_NEAR(sh.size.x, 0.9f, 1e-6f);
                EXPECT_NEAR(sh.size.y, 3.2f, 1e-6f);
                continue;
            }
            if (same_size(sh.size, {2.8f, 2.0f, 0.7f})) {
                ++bottles;
                EXPECT_NEAR(std::abs(f.x), 10.18f, 1e-3f) << dir;
                EXPECT_NEAR(f.y, 55.0f, 1e-3f) << dir;
                continue;
            }
            ASSERT_TRUE(same_size(sh.size, {2.4f, 2.2f, 0.95f})) << sh.size.x << " " << sh.size.z;
            const glm::vec3 front = -glm::vec3(sh.transform[2]);
            const float along = glm::dot(glm::vec2(front.x, front.z), w.datacenter().fwd());
            bool found = false;
            for (const Row& row : rows) {
                if (std::abs(f.y - row.r) > 1e-3f) continue;
                found = true;
                ++count[int(std::lround(row.r * 100.0f))];
                EXPECT_NEAR(along, row.front_along_fwd, 1e-4f) << "row " << row.r << " dir " << dir;
                // Clear of the central and the side aisles.
                EXPECT_GT(std::abs(f.x), 4.0f);
                EXPECT_GT(std::abs(std::abs(f.x) - 0.24f * f.y), 3.4f);
            }
            EXPECT_TRUE(found) << "cabinet at r " << f.y;
        }
        EXPECT_EQ(count, (std::map<int, int>{{8785, 6}, {9015, 5}, {11585, 9}})) << dir;
        EXPECT_EQ(bottles, 2);
        EXPECT_EQ(tanks, 2);
    }
}

// An AI rig draws, shelf by shelf, its power light, its accent colour and one light per card, and
// lays them into the blink and neon layers in that order.
TEST(DcProps, AiRigDrawsItsLightsAndAccentsShelfByShelf) {
    const uint32_t accents[4] = {0xff3df0, 0x3df6ff, 0x8a5cff, 0x3dff8a};
    for (uint64_t seed : {3u, 40u, 512u}) {
        MeadowWorld w;
        w.rng.seed(seed);
        engine::Rng ref = w.rng;
        std::vector<float> want_blink;
        std::vector<glm::vec4> want_accent;
        for (int shelf = 0; shelf < 2; ++shelf) {
            want_blink.push_back(float(ref.randf()));
            want_accent.push_back(world_rgb(accents[ref.randi() % 4u]));
            for (int card = 0; card < 8; ++card) want_blink.push_back(float(ref.randf()));
        }
        w.datacenter().ai_rig({4.0f, -90.0f}, 0.3f);
        EXPECT_EQ(w.rng.randi(), ref.randi()) << seed;
        // One colour per light, in the order the lights were added.
        std::vector<float> got_blink;
        for (const glm::vec4& c : w.datacenter().blink().cols)
            if (got_blink.empty() || got_blink.back() != c.a) got_blink.push_back(c.a);
        ASSERT_EQ(got_blink.size(), want_blink.size()) << seed;
        for (size_t i = 0; i < want_blink.size(); ++i) EXPECT_FLOAT_EQ(got_blink[i], want_blink[i]) << i;
        // The neon strips of a shelf carry its accent (the batch keeps linear colours with a facet shade);
        // the first half of the strips is shelf 0's.
        const size_t n = w.datacenter().neon().cols.size();
        ASSERT_GT(n, 0u);
        for (size_t i = 0; i < n; ++i) {
            const glm::vec3 want =
                glm::normalize(glm::vec3(ColorOps::to_linear(want_accent[i < n / 2 ? 0 : 1])));
            const glm::vec3 got = glm::normalize(glm::vec3(w.datacenter().neon().cols[i]));
            EXPECT_NEAR(glm::distance(got, want), 0.0f, 1e-4f) << i;
        }
        const auto& sh = w.collision->shape(w.collision->shape_count() - 1);
        EXPECT_TRUE(same_size(sh.size, {2.6f, 1.95f, 1.1f}));
        EXPECT_NEAR(sh.position().y, 0.975f, 1e-5f);
        EXPECT_FLOAT_EQ(w.obstacles.back().r, 1.5f);
    }
}

// Where no spot is clear, each loose-goods try draws only its position and the pallet jack only its x.
TEST(DcProps, StorageTriesThatAreNotClearDrawNothingFurther) {
    MeadowWorld w;
    for (float x = 16.0f; x <= 30.0f; x += 1.0f)
        for (float r = 114.0f; r <= 150.0f; r += 1.0f) w._add_obstacle(w.datacenter().dc(x, r), 1.0f, 0.0f);
    w.rng.seed(9);
    engine::Rng ref = w.rng;
    const int shapes = w.collision->shape_count();
    const size_t obstacles = w.obstacles.size();
    // Wide enough to be a room, too narrow for a shelf beside the middle aisle.
    w.datacenter().dc_storage(20.0f, 25.5f, 0.0f);
    for (int i = 0; i < 10 * 2 + 1; ++i) ref.randi();
    EXPECT_EQ(w.rng.randi(), ref.randi());
    EXPECT_EQ(w.collision->shape_count(), shapes);
    EXPECT_EQ(w.obstacles.size(), obstacles);
}

TEST(DcProps, NarrowStorageRoomGetsNothing) {
    MeadowWorld w;
    w.rng.seed(5);
    engine::Rng ref = w.rng;
    const int shapes = w.collision->shape_count();
    w.datacenter().dc_storage(20.0f, 24.9f, 0.0f);
    EXPECT_EQ(w.collision->shape_count(), shapes);
    EXPECT_TRUE(w.obstacles.empty());
    EXPECT_EQ(w.rng.randi(), ref.randi());
}

namespace {

// The green of a quad drawn by the blink program with the light value `alpha`, at time t.
int blink_green(float alpha, double t) {
    engine::RenderTarget rt({8, 8});
    rt.add<engine::Camera3D>()->position = {0, 0, 2};
    engine::MeshData d = engine::primitives::quad({4, 4});
    d.colors.assign(d.positions.size(), glm::vec4(0.2f, 0.6f, 0.2f, alpha));
    auto mesh = engine::Mesh::make();
    auto mat = engine::Material::with_shader("blink");
    mat->unshaded = true;
    mesh->add_surface(std::move(d), mat);
    rt.add<engine::MeshInstance3D>(mesh);
    engine::Renderer::get().time = t;
    engine::Renderer::get().render_target(rt);
    return rt.read_pixels().at(4, 4).g;
}

}  // namespace

TEST(DcProps, BlinkLightsBlinkOutOfStep) {
    REQUIRE_GL();
    ASSERT_TRUE(engine::ShaderProgram::get("blink")->ready()) << engine::ShaderProgram::get("blink")->error();
    const float lights[3] = {0.1f, 0.45f, 0.8f};
    std::vector<int> pattern[3];
    for (int i = 0; i < 3; ++i) {
        std::vector<int> g;
        for (int s = 0; s < 40; ++s) g.push_back(blink_green(lights[i], 0.1 * s));
        const int lo = *std::min_element(g.begin(), g.end()), hi = *std::max_element(g.begin(), g.end());
        for (int v : g) pattern[i].push_back(v > (lo + hi) / 2 ? 1 : 0);
        // Lit, it reads as a light; dark, it is dimmed well below it.
        EXPECT_GT(hi, 200) << "light " << lights[i];
        EXPECT_LT(lo, hi / 2) << "light " << lights[i];
    }
    engine::Renderer::get().time = 0.0;
    EXPECT_NE(pattern[0], pattern[1]);
    EXPECT_NE(pattern[1], pattern[2]);
}
