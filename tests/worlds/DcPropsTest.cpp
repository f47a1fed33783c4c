// The datacenter's props: the parts the game scene throws, the draw order of the props that later
// placements depend on, the layout of the halls' machines and the blinking lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "../engine/render/GLTestWindow.h"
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
#include "kits/Low.h"
#include "worlds/MeadowWorld.h"

namespace {

// A world point in the datacenter frame: x across the sector, r along its axis.
glm::vec2 frame_of(const MeadowWorld& w, glm::vec3 p) {
    const glm::vec2 g(p.x, p.z);
    return {glm::dot(g, w._dc_side), glm::dot(g, w._dc_fwd)};
}

bool same_size(glm::vec3 a, glm::vec3 b) {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(1e-3f)));
}

// Colliders of one box size, by their frame position.
std::vector<glm::vec2> boxes_of(const MeadowWorld& w, glm::vec3 size) {
    std::vector<glm::vec2> at;
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        if (s.kind == engine::ShapeKind::Box && same_size(s.size, size))
            at.push_back(frame_of(w, s.position()));
    }
    return at;
}

}  // namespace

TEST(DcProps, RamStickScaledForThrowingIsItsLongSize) {
    MeadowWorld w;
    Batcher b;
    w._ram_stick(b, Low::xf(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(2.2f)));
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
        w._dc_cable({3.0f, -60.0f}, n);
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
        w._dc_boxes({-8.0f, -70.0f});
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
    for (glm::vec2 f : racks) EXPECT_NEAR(f.x, -MeadowWorld::_dc_half(f.y, 1.8f), 1e-3f);
    // Gas bottle groups and tanks by the entrance, one of each on either side.
    const auto bottles = boxes_of(w, {2.8f, 2.0f, 0.7f});
    ASSERT_EQ(bottles.size(), 2u);
    EXPECT_NEAR(std::abs(bottles[0].x), 10.18f, 1e-3f);
    EXPECT_NEAR(bottles[0].x, -bottles[1].x, 1e-3f);
}

TEST(DcProps, NarrowStorageRoomGetsNothing) {
    MeadowWorld w;
    w.rng.seed(5);
    engine::Rng ref = w.rng;
    const int shapes = w.collision->shape_count();
    w._dc_storage(20.0f, 24.9f, 0.0f);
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
