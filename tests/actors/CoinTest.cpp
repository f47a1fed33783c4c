// Flying coins (pull flights that follow a moving tip, sale flights, the quiet end when the target is
// freed, the beam) and gift boxes (reach, hiding, the pop-in).
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "actors/Coin.h"
#include "actors/Gift.h"
#include "engine/render/Mesh.h"
#include "tests/services/GameTestSupport.h"

using namespace engine;

namespace {

// The fixture steps one coin by hand, outside any scene tree, and counts its landings through the
// collected signal, so a flight that ends quietly leaves landed at 0.
class CoinTest : public gametest::GameEnv {
protected:
    void SetUp() override {
        GameEnv::SetUp();
        load(g);
        coin.game = &g;
        // The position is copied while the signal is being emitted, so landed_at holds the point
        // of landing whatever happens to the coin afterwards.
        coin.collected.connect([this](Coin* c) {
            ++landed;
            landed_at = c->position;
        });
    }
    // The clock moves before the coin, so code that reads the time during process sees the end of
    // the step.
    void frame(double dt) {
        clk.advance(dt);
        coin.process(dt);
    }
    // The returned function holds a bare pointer to n and must not be called once n is freed.
    Coin::TipFn tip_of(Node3D* n) {
        return [n] { return n->position + glm::vec3(0, 1, -1); };
    }
    Game g;
    Coin coin;
    int landed = 0;
    glm::vec3 landed_at{0};
};

// The fourth component is 1 so that the matrix's translation applies to the point.
glm::vec3 apply(const glm::mat4& m, glm::vec3 p) {
    return glm::vec3(m * glm::vec4(p, 1));
}

TEST_F(CoinTest, PullFlightFollowsTheMovingTipAndLandsOnIt) {
    auto figure = std::make_unique<Node3D>();
    figure->position = glm::vec3(5, 0, 0);
    coin.launch({0, 0.66f, 0}, figure.get(), tip_of(figure.get()), 0, false, 7, 42, 1, 2.5, 2);
    EXPECT_TRUE(coin.active);
    EXPECT_EQ(coin.spot, 7);
    EXPECT_EQ(coin.seq, 42);
    EXPECT_EQ(coin.units, 2);
    frame(0.13);
    // Halfway: e(0.5) = 0.35 * 0.25 * 1.5 + 0.65 * 0.25, plus the 0.7 m rise.
    glm::vec3 tip = figure->position + glm::vec3(0, 1, -1);
    float e = 0.35f * 0.25f * 1.5f + 0.65f * 0.25f;
    glm::vec3 want = glm::vec3(0, 0.66f, 0) + (tip - glm::vec3(0, 0.66f, 0)) * e + glm::vec3(0, 0.7f, 0);
    EXPECT_NEAR(glm::distance(coin.position, want), 0.0f, 1e-4f);
    EXPECT_NEAR(coin.scale.x, 0.7f, 1e-5f);
    EXPECT_EQ(landed, 0);
    // Moving the figure between the two steps shows that the tip is read anew: the landing point
    // is (8, 1, 2), not the tip seen at launch.
    figure->position = glm::vec3(8, 0, 3);  // the player walks on
    frame(0.13);
    EXPECT_EQ(landed, 1);
    EXPECT_FALSE(coin.active);
    EXPECT_FALSE(coin.visible);
    EXPECT_NEAR(glm::distance(landed_at, figure->position + glm::vec3(0, 1, -1)), 0.0f, 1e-4f);
    frame(0.13);
    EXPECT_EQ(landed, 1) << "a landed coin stays idle";
}

// Destroying the figure in mid-flight leaves the tip function with a dangling pointer, so the coin
// has to notice the lost target before asking for the tip. The last step of 1 s is longer than a
// whole flight and proves that no late landing is reported.
TEST_F(CoinTest, FreedTargetEndsTheFlightQuietly) {
    auto figure = std::make_unique<Node3D>();
    coin.launch({0, 0.66f, 0}, figure.get(), tip_of(figure.get()), 0, false, 1, -1);
    frame(0.05);
    EXPECT_TRUE(coin.active);
    figure.reset();
    frame(0.05);
    EXPECT_FALSE(coin.active);
    EXPECT_FALSE(coin.visible);
    EXPECT_EQ(landed, 0);
    frame(1.0);
    EXPECT_EQ(landed, 0);
}

// No frame runs here: the scale of 0.8 is already set by launch itself.
TEST_F(CoinTest, GhostFlightsAreDrawnSmaller) {
    auto figure = std::make_unique<Node3D>();
    coin.launch({0, 0, 0}, figure.get(), tip_of(figure.get()), 0, true, 1, -1);
    EXPECT_FLOAT_EQ(coin.scale.x, 0.8f);
    EXPECT_TRUE(coin.ghost);
}

// Magnet index -1 stands for bare hands. The 0.1 s step leaves the coin still in flight, so the
// hidden beam is not just the result of a landing.
TEST_F(CoinTest, BareHandsPullWithoutABeam) {
    auto figure = std::make_unique<Node3D>();
    coin.launch({0, 0, 0}, figure.get(), tip_of(figure.get()), -1, false, 1, -1);
    frame(0.1);
    EXPECT_FALSE(coin.beam_on());
    EXPECT_FALSE(coin.beam_node()->visible);
}

// Figure and coin share a root here because the beam is checked through global transforms.
TEST_F(CoinTest, BeamRunsFromTheTipToTheCoin) {
    Node root;
    auto* figure = root.add<Node3D>();
    figure->position = glm::vec3(0, 0, -4);
    auto* c = root.add<Coin>();
    c->game = &g;
    c->launch({2, 0.66f, 3}, figure, tip_of(figure), 1, false, 1, -1);
    clk.advance(0.1);
    c->process(0.1);
    ASSERT_TRUE(c->beam_on());
    ASSERT_TRUE(c->beam_node()->visible);
    glm::vec3 tip = figure->position + glm::vec3(0, 1, -1);
    // Applying the whole transform to both cap centres checks the beam's position, direction and
    // length at once.
    glm::mat4 glow = c->glow_node()->global_transform();
    // The unit cylinder's end caps sit at y = -0.5 (tip side) and +0.5 (coin side).
    EXPECT_NEAR(glm::distance(apply(glow, {0, -0.5f, 0}), tip), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(apply(glow, {0, 0.5f, 0}), c->global_position()), 0.0f, 1e-3f);
    // Radius 0.16 times the flicker for the glow, 0.06 for the core.
    float flicker = 1.0f + 0.18f * std::sin(70.0f * 0.1f);
    // The length of the matrix's first column is the scale across the beam, whichever way the beam
    // points. At 0.1 s the flicker is 1 + 0.18 * sin(7) = 1.118, which gives about 0.179 for the
    // glow and 0.067 for the core.
    EXPECT_NEAR(glm::length(glm::vec3(glow[0])), 0.16f * flicker, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(c->core_node()->global_transform()[0])), 0.06f * flicker, 1e-4f);
    EXPECT_EQ(c->glow_node()->material_override, Coin::_beam_mat(glm::vec4(0, 0, 1, 1), 0.45f));
}

// A beam that changes colour as it flies cannot use the cached materials, since recolouring one
// would tint other beams that share it. The rarity is raised before launch so that this flight
// picks it up.
TEST_F(CoinTest, HighRarityBeamsRecolourMaterialsOfTheirOwn) {
    g.MAGNETS[2].rarity = 5;
    auto figure = std::make_unique<Node3D>();
    coin.launch({2, 0.66f, 3}, figure.get(), tip_of(figure.get()), 2, false, 1, -1);
    frame(0.1);
    EXPECT_EQ(coin.rarity(), 5);
    auto glow = coin.glow_node()->material_override;
    EXPECT_NE(glow, Coin::_beam_mat(glm::vec4(1), 0.45f)) << "the shared white material stays white";
    EXPECT_FLOAT_EQ(glow->albedo.a, 0.45f);
    EXPECT_FLOAT_EQ(coin.core_node()->material_override->albedo.a, 0.95f);
    EXPECT_EQ(Coin::_beam_mat(glm::vec4(1), 0.45f)->albedo, glm::vec4(1, 1, 1, 0.45f));
    // The next flight reuses the same three materials.
    frame(1.0);
    coin.launch({2, 0.66f, 3}, figure.get(), tip_of(figure.get()), 2, false, 1, -1);
    EXPECT_EQ(coin.glow_node()->material_override, glow);
}

TEST_F(CoinTest, SaleFlightArcsToTheDestinationAndCountsAsGhost) {
    coin.value = 9.0;
    coin.launch_to({0, 1, 0}, {4, 0, 0}, 2);
    EXPECT_TRUE(coin.ghost);
    EXPECT_EQ(coin.spot, -1);
    frame(0.225);  // k = 0.5: a quarter of the way, 1.6 m up
    EXPECT_NEAR(coin.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(coin.position.y, 1.0f - 0.25f + 1.6f, 1e-4f);
    EXPECT_NEAR(coin.scale.x, 0.75f, 1e-5f);
    EXPECT_EQ(landed, 0);
    frame(0.225);
    EXPECT_EQ(landed, 1);
    EXPECT_NEAR(glm::distance(landed_at, glm::vec3(4, 0, 0)), 0.0f, 1e-4f);
    EXPECT_TRUE(coin.ghost);
    EXPECT_EQ(coin.value, 0.0);
    EXPECT_FALSE(coin.beam_node()->visible);
}

// The size is 1 + 0.12 * type with the type capped at 4: type 3 gives 1.36, and types 4 and 7 both
// give 1.48.
TEST_F(CoinTest, CoinMeshesGrowTwelvePercentPerTypeUpToFour) {
    auto width = [&](int t) { return Coin::shared_mesh(t, &g)->aabb().size().x; };
    EXPECT_NEAR(width(3) / width(0), 1.36f, 1e-3f);
    EXPECT_NEAR(width(4) / width(0), 1.48f, 1e-3f);
    EXPECT_NEAR(width(7) / width(0), 1.48f, 1e-3f);
    EXPECT_EQ(Coin::shared_mesh(2, &g), Coin::shared_mesh(2, &g));
    EXPECT_NE(Coin::shared_mesh(4, &g), Coin::shared_mesh(7, &g)) << "cached under the type as passed";
}

// Comparing pointers shows that colour and alpha are both part of the cache key: equal pairs share
// one material, and another alpha gets its own.
TEST_F(CoinTest, BeamMaterialsAreCachedByColourAndAlpha) {
    auto a = Coin::_beam_mat(glm::vec4(1, 0, 0, 1), 0.45f);
    EXPECT_EQ(a, Coin::_beam_mat(glm::vec4(1, 0, 0, 1), 0.45f));
    EXPECT_NE(a, Coin::_beam_mat(glm::vec4(1, 0, 0, 1), 0.55f));
    EXPECT_FALSE(a->depth_test);
    EXPECT_EQ(a->blend, BlendMode::ADDITIVE);
    EXPECT_EQ(a->render_priority, 5);
}

// The gift reads the global clock, so each test installs its own manual one. TearDown takes it out
// again before the member is destroyed, or the global pointer would dangle.
class GiftTest : public ::testing::Test {
protected:
    void SetUp() override { set_clock(&clk); }
    void TearDown() override { set_clock(nullptr); }
    void frame(double dt) {
        clk.advance(dt);
        gift.process(dt);
    }
    ManualClock clk{50.0};
    Gift gift;
};

// With base height 2 the box's centre is at 2.5, and the player's point is at 1.9 + 0.6 = 2.5, so
// d alone is the distance. The reach is strict: 1.19 touches and 1.2 does not. A pending box
// refuses the touch even while it is available.
TEST_F(GiftTest, TouchedWithinReachOnlyWhileAvailable) {
    gift.base = glm::vec3(0, 2, 0);
    // The player's lifted point (+0.6) level with the box's lifted centre (+0.5).
    auto at = [&](float d) { return glm::vec3(d, 1.9f, 0); };
    struct Case {
        float d;
        bool avail, pending, touch;
    };
    const std::vector<Case> cases = {
        {1.19f, true, false, true},
        {1.2f, true, false, false},
        {0.2f, true, true, false},
        {0.2f, false, false, false},
    };
    for (const Case& c : cases) {
        gift.available = c.avail;
        gift.pending = c.pending;
        EXPECT_EQ(gift.touches(at(c.d)), c.touch) << c.d << " " << c.avail << c.pending;
    }
}

// The box returns in the step that reaches 5.0 s, starting at scale 0.2.
TEST_F(GiftTest, HiddenBoxComesBackWithAPopIn) {
    gift.hide_for(5.0);
    EXPECT_FALSE(gift.visible);
    frame(4.9);
    EXPECT_FALSE(gift.available);
    frame(0.1);
    EXPECT_TRUE(gift.available);
    EXPECT_TRUE(gift.visible);
    EXPECT_NEAR(gift.scale.x, 0.2f, 1e-6f);
    float peak = 0;
    // Seven steps of 0.05 s cover the 0.35 s pop. The peak is kept because the overshoot lies
    // between the start and the final scale of exactly 1.
    for (int i = 0; i < 7; ++i) {
        frame(0.05);
        peak = std::max(peak, gift.scale.x);
    }
    EXPECT_GT(peak, 1.0f);
    EXPECT_FLOAT_EQ(gift.scale.x, 1.0f);
}

// A delay of zero still hides the box until process runs. Touching at the base itself is well in
// reach, as the lifted points are only 0.1 apart, so the first refusal comes from availability.
TEST_F(GiftTest, HideForZeroLastsUntilTheNextUpdate) {
    gift.hide_for(0.0);
    EXPECT_FALSE(gift.visible);
    EXPECT_FALSE(gift.touches(gift.base));
    frame(0.016);
    EXPECT_TRUE(gift.available);
    EXPECT_TRUE(gift.touches(gift.base));
}

// The 10 s step goes far past the 1 s delay, yet a pending box ignores its timer.
// set_available(true) ends the wait, clears pending and shows the box.
TEST_F(GiftTest, PendingBoxWaitsForTheServer) {
    gift.hide_for(1.0);
    gift.pending = true;
    frame(10.0);
    EXPECT_FALSE(gift.available);
    gift.set_available(true);
    EXPECT_FALSE(gift.pending);
    EXPECT_TRUE(gift.visible);
}

}  // namespace
