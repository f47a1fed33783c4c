/*
 * Checks the parts a rarity effect builds, their colours and their motion, all without drawing
 * anything. Each test puts effects into its own scene tree through make_fx and reads the parts'
 * nodes and materials directly. Where motion or colour over time matters, tree.process moves the
 * effect's own clock, and the expected values are worked out from that time.
 */
#include <gtest/gtest.h>

#include "actors/RarityFX.h"
#include "engine/core/Node.h"
#include "engine/render/Mesh.h"
#include "kits/ColorOps.h"

namespace {

// Rarity, colour and radius are set before add_child, since the parts are expected to exist as
// soon as this returns. The tree owns the effect.
RarityFX* make_fx(engine::SceneTree& tree, int rarity, glm::vec4 color = glm::vec4(1, 0, 0, 1),
                  float r = 0.5f) {
    auto fx = std::make_unique<RarityFX>();
    fx->rarity = rarity;
    fx->color = color;
    fx->radius = r;
    return static_cast<RarityFX*>(tree.root()->add_child(std::move(fx)));
}

}  // namespace

TEST(RarityFX, PartsGrowWithRarity) {
    engine::SceneTree tree;
    struct Case {
        int rarity;
        bool glow, aura, halo;
        size_t gems;
    };
    // Glow starts at rarity 2, halo at 4 and aura at 5. Gems come in pairs from 3 on: 2, 4, 6.
    // Rarity 7 gives the same parts as 5, so higher values are capped.
    const Case cases[] = {{0, false, false, false, 0}, {1, false, false, false, 0},
                          {2, true, false, false, 0},  {3, true, false, false, 2},
                          {4, true, false, true, 4},   {5, true, true, true, 6},
                          {7, true, true, true, 6}};
    for (const auto& c : cases) {
        RarityFX* fx = make_fx(tree, c.rarity);
        EXPECT_EQ(fx->glow != nullptr, c.glow) << c.rarity;
        EXPECT_EQ(fx->aura != nullptr, c.aura) << c.rarity;
        EXPECT_EQ(fx->halo != nullptr, c.halo) << c.rarity;
        EXPECT_EQ(fx->gems.size(), c.gems) << c.rarity;
        // One material per part: rarity 4 has a glow, a halo and four gems, which makes 6.
        size_t parts = size_t(c.glow) + size_t(c.aura) + size_t(c.halo) + c.gems;
        EXPECT_EQ(fx->materials().size(), parts);
        for (auto* g : fx->gems) EXPECT_FALSE(g->cast_shadow);
    }
}

TEST(RarityFX, SharesMeshesButNotColours) {
    engine::SceneTree tree;
    RarityFX* a = make_fx(tree, 3, glm::vec4(1, 0, 0, 1));
    RarityFX* b = make_fx(tree, 3, glm::vec4(0, 0, 1, 1));
    // Meshes are compared by pointer: equal effects share the geometry, while each part's colour
    // sits in its own override. A shared override would let one effect recolour another.
    EXPECT_EQ(a->glow->mesh, b->glow->mesh);
    EXPECT_EQ(a->gems[0]->mesh, b->gems[1]->mesh);
    EXPECT_NE(a->glow->material_override, b->glow->material_override);
    // The glow keeps the given colour but takes a fixed alpha of 0.35; the gems are lightened
    // instead and stay opaque.
    EXPECT_EQ(a->glow->material_override->albedo, glm::vec4(1, 0, 0, 0.35f));
    EXPECT_EQ(b->glow->material_override->albedo, glm::vec4(0, 0, 1, 0.35f));
    EXPECT_EQ(a->gems[0]->material_override->albedo, ColorOps::lighten(glm::vec4(1, 0, 0, 1), 0.35f));
}

TEST(RarityFX, PartsMoveWithTheClock) {
    engine::SceneTree tree;
    RarityFX* fx = make_fx(tree, 4, glm::vec4(1), 2.0f);
    EXPECT_NEAR(fx->gems[1]->position.z, 2.0f * 1.15f, 1e-5);  // gem 1 of 4 at a quarter turn
    tree.process(0.25);
    const float t = 0.25f;
    // At t = 0.25 the sine is sin(1) = 0.841, so the scale is about 2 * 0.4005 = 0.801. The halo
    // has turned 0.375 rad and the orbit 0.55 rad.
    EXPECT_NEAR(fx->glow->scale.x, 2.0f * (0.35f + 0.06f * std::sin(4 * t)), 1e-5);
    EXPECT_NEAR(fx->halo->rotation.y, 1.5f * t, 1e-5);
    EXPECT_NEAR(fx->orbit->rotation.y, 2.2f * t, 1e-5);
    // After a step, rarity 4 still shows its own colour; the test below has rarity 5 cycling
    // through hues.
    EXPECT_EQ(fx->halo->material_override->albedo, glm::vec4(1, 1, 1, 0.6f));
    tree.process(std::nan(""));  // a frame time that is not a number does not move the clock
    EXPECT_DOUBLE_EQ(fx->clock(), 0.25);
}

TEST(RarityFX, RainbowRecoloursEveryPartKeepingItsAlpha) {
    engine::SceneTree tree;
    RarityFX* fx = make_fx(tree, 5);
    tree.process(2.0);
    // A single step from zero puts the effect's clock at exactly 2.0, so the colours can be
    // compared without a tolerance.
    const glm::vec4 c = RarityFX::rainbow(2.0);
    for (const auto& m : fx->materials()) {
        EXPECT_EQ(glm::vec3(m->albedo), glm::vec3(c));
    }
    EXPECT_FLOAT_EQ(fx->glow->material_override->albedo.a, 0.35f);
    EXPECT_FLOAT_EQ(fx->aura->material_override->albedo.a, 0.12f);
    for (auto* g : fx->gems) {
        EXPECT_FLOAT_EQ(g->material_override->albedo.a, 1.0f);
        EXPECT_EQ(g->material_override->blend, engine::BlendMode::OPAQUE);
    }
    // Hue 0 is red; one full cycle takes 1 / 0.15 s.
    EXPECT_EQ(RarityFX::rainbow(0.0), glm::vec4(1, 0.4f, 0.4f, 1));
    // At 0.15 cycles per second the hues are 0.15 and 1.15, which wrap to the same colour apart
    // from rounding.
    const glm::vec4 a = RarityFX::rainbow(1.0), b = RarityFX::rainbow(1.0 + 1.0 / 0.15);
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4);
}
