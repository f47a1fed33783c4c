// Resting coins: the nearest query's order and strictness, locked and vanished coin types, respawn
// timing with the pop-in, and how the instanced sets are cut.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors/CoinField.h"
#include "actors/World.h"
#include "tests/services/GameTestSupport.h"

using namespace engine;

namespace {

class CoinFieldTest : public gametest::GameEnv {
protected:
    void SetUp() override {
        GameEnv::SetUp();
        load(g);
        field.game = &g;
    }
    // One frame of the field: the clock moves, then the field's frame step.
    void frame(double dt) {
        clk.advance(dt);
        field.process(dt);
    }
    Game g;
    CoinField field;
};

TEST_F(CoinFieldTest, EmptyListMakesNoSetsAndFindsNothing) {
    field.setup({});
    EXPECT_EQ(field.set_count(), 0);
    EXPECT_EQ(field.nearest({0, 0}, 50.0f), -1);
    field.respawn_all();
    frame(0.1);
}

TEST_F(CoinFieldTest, SpotTypesAreClampedIntoTheTable) {
    field.setup({{1, 1, 9}, {2, 2, -3}, {3, 3, 2}});
    EXPECT_EQ(field.type_of(0), 3);  // four coin types
    EXPECT_EQ(field.type_of(1), 0);
    EXPECT_EQ(field.type_of(2), 2);
}

TEST_F(CoinFieldTest, NearestIsStrictlyWithinTheRange) {
    field.setup({{3, 4, 0}});
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), -1) << "exactly r away is not found";
    EXPECT_EQ(field.nearest({0, 0}, 5.001f), 0);
    // A range that reaches past the neighbouring cells still finds far coins.
    field.setup({{20, 0, 0}});
    EXPECT_EQ(field.nearest({0, 0}, 21.0f), 0);
    EXPECT_EQ(field.nearest({0, 0}, 19.0f), -1);
}

TEST_F(CoinFieldTest, EqualDistancesGoToTheFirstInScanOrder) {
    // p lies in cell 1; one coin in cell 0 (x offset -1), one in cell 1 (offset 0), equally near.
    field.setup({{7, 3, 0}, {5, 3, 0}});
    EXPECT_EQ(field.nearest({6, 3}, 3.0f), 1);
    // Within one cell the lower spot index wins; a nearer coin always wins.
    field.setup({{1, 1, 0}, {1, 1, 0}, {2.5f, 1, 0}});
    EXPECT_EQ(field.nearest({2, 1}, 3.0f), 2);
    EXPECT_EQ(field.nearest({0.5f, 1}, 3.0f), 0);
}

TEST_F(CoinFieldTest, WildRangesNeitherStallNorMisorder) {
    // Equal distances in cells x -1 / z -1 and x 0: the scan order holds on the walk of filled cells too.
    field.setup({{7, -3, 0}, {5, -3, 0}, {-40, 90, 0}});
    EXPECT_EQ(field.nearest({6, -3}, 3.0f), 1);
    EXPECT_EQ(field.nearest({6, -3}, 1e30f), 1);
    EXPECT_EQ(field.nearest({6, -3}, std::numeric_limits<float>::infinity()), 1);
    EXPECT_EQ(field.nearest({6, -3}, std::nanf("")), -1);
    EXPECT_EQ(field.nearest({std::nanf(""), 0}, 5.0f), -1);
    EXPECT_EQ(field.nearest({6, -3}, -1.0f), -1);
    // A spot that is not a number rests at the origin.
    field.setup({{std::nanf(""), 2, 0}});
    EXPECT_EQ(field.world_pos(0), glm::vec3(0, CoinField::HOVER_Y, 0));
}

TEST_F(CoinFieldTest, NearestSkipsTakenCoins) {
    field.setup({{1, 0, 0}, {2, 0, 0}});
    field.take(0, 10.0);
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), 1);
    field.take(1, 10.0);
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), -1);
}

TEST_F(CoinFieldTest, LockedBiomeCoinIsDrawnButNotFoundUntilUnlocked) {
    field.setup({{1, 0, 2}});  // type 2 belongs to biome 1, locked
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), -1);
    EXPECT_FLOAT_EQ(field.shown_scale(0), 1.0f);
    g.unlocked_biomes.push_back(1);
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), -1) << "only refresh_open reads the unlocks";
    field.refresh_open();
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), 0);
}

TEST_F(CoinFieldTest, TypePastAShortenedTableReadsClosed) {
    field.setup({{1, 0, 3}, {2, 0, 0}});
    g.COIN_TYPES.resize(2);  // a server economy with fewer coin types
    field.refresh_open();
    EXPECT_FALSE(field.is_open_type(3));
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), 1);
    EXPECT_EQ(field.type_of(0), 3);
}

TEST_F(CoinFieldTest, TakenCoinComesBackWithAPopIn) {
    field.setup({{1, 0, 0}});
    field.take(0, 5.0);
    EXPECT_FALSE(field.is_alive(0));
    EXPECT_FLOAT_EQ(field.shown_scale(0), 0.0f);
    for (int i = 0; i < 39; ++i) frame(0.125);  // 4.875 s
    EXPECT_FALSE(field.is_alive(0));
    EXPECT_FLOAT_EQ(field.shown_scale(0), 0.0f);
    frame(0.125);  // 5.0 s: back, small, its pop-in has run one frame
    EXPECT_TRUE(field.is_alive(0));
    EXPECT_EQ(field.nearest({0, 0}, 5.0f), 0);
    EXPECT_NEAR(field.shown_scale(0), CoinField::pop_curve(0.125f / 0.35f), 1e-4f);
    EXPECT_LT(field.shown_scale(0), 1.0f);
    frame(0.125);
    EXPECT_GT(field.shown_scale(0), 1.0f) << "the pop overshoots";
    frame(0.1);  // 0.35 s of pop
    EXPECT_FLOAT_EQ(field.shown_scale(0), 1.0f);
}

TEST_F(CoinFieldTest, TakingATakenCoinSchedulesItFromNow) {
    field.setup({{1, 0, 0}});
    field.take(0, 5.0);
    frame(3.0);
    field.take(0, 5.0);
    frame(3.0);
    EXPECT_FALSE(field.is_alive(0));
    frame(2.0);
    EXPECT_TRUE(field.is_alive(0));
}

TEST(CoinFieldPop, BackOutCurvePeaksNearOnePointOne) {
    float peak = 0, at = 0;
    for (int i = 0; i <= 1000; ++i) {
        float k = i / 1000.0f, v = CoinField::pop_curve(k);
        if (v > peak) {
            peak = v;
            at = k;
        }
    }
    EXPECT_NEAR(peak, 1.10f, 0.005f);
    EXPECT_NEAR(at, 0.58f, 0.02f);
    EXPECT_NEAR(CoinField::pop_curve(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(CoinField::pop_curve(1.0f), 1.0f, 1e-6f);
}

TEST_F(CoinFieldTest, RespawnAllDuringAPopLeavesEveryCoinWhole) {
    field.setup({{1, 0, 0}, {2, 0, 0}});
    field.take(0, 0.5);
    field.take(1, 60.0);
    frame(0.25);
    frame(0.25);
    ASSERT_TRUE(field.is_alive(0));
    ASSERT_NE(field.shown_scale(0), 1.0f) << "in its pop-in";
    field.respawn_all();
    for (int i : {0, 1}) {
        EXPECT_TRUE(field.is_alive(i));
        EXPECT_FLOAT_EQ(field.shown_scale(i), 1.0f);
    }
    frame(60.0);
    EXPECT_FLOAT_EQ(field.shown_scale(0), 1.0f) << "no return stays scheduled and no pop plays";
    EXPECT_FLOAT_EQ(field.shown_scale(1), 1.0f);
}

TEST_F(CoinFieldTest, CoinsRestOverTheGroundHeight) {
    field.setup({{4, 5, 0}, {-1, -1, 0}}, [](glm::vec2 p) { return p.x > 0 ? 2.0f : 0.0f; });
    EXPECT_NEAR(field.world_pos(0).y, 2.66f, 1e-5f);
    EXPECT_NEAR(field.world_pos(1).y, CoinField::HOVER_Y, 1e-6f);
    glm::mat4 m = field.set_of(0)->instance(field.slot_of(0)).transform;
    EXPECT_EQ(glm::vec3(m[3]), glm::vec3(4, 2.66f, 5));
    World flat;  // the base world's ground is height 0 everywhere
    field.setup({{4, 5, 0}}, &flat);
    EXPECT_NEAR(field.world_pos(0).y, CoinField::HOVER_Y, 1e-6f);
    field.setup({{4, 5, 0}}, static_cast<const World*>(nullptr));
    EXPECT_NEAR(field.world_pos(0).y, CoinField::HOVER_Y, 1e-6f);
    m = field.set_of(0)->instance(field.slot_of(0)).transform;
    EXPECT_EQ(glm::vec3(m[3]), glm::vec3(4, CoinField::HOVER_Y, 5));
}

TEST_F(CoinFieldTest, OneSetPerChunkAndTypeInOrderOfFirstAppearance) {
    field.setup({{1, 1, 0}, {40, 1, 0}, {2, 2, 1}, {3, 3, 0}, {-1, 1, 0}});
    // chunks (0,0,t0), (1,0,t0), (0,0,t1), and (-1,0,t0) for the negative x
    EXPECT_EQ(field.set_count(), 4);
    EXPECT_EQ(field.set_of(0), field.set_of(3));
    EXPECT_EQ(field.slot_of(0), 0);
    EXPECT_EQ(field.slot_of(3), 1);
    EXPECT_NE(field.set_of(0), field.set_of(1));
    EXPECT_NE(field.set_of(0), field.set_of(2));
    EXPECT_NE(field.set_of(0), field.set_of(4));
    EXPECT_EQ(field.set_of(0)->instance_count(), 2);
    // Per-coin random values in [0, 1), white instance colours.
    for (int i = 0; i < 5; ++i) {
        const auto& in = field.set_of(i)->instance(field.slot_of(i));
        EXPECT_GE(in.custom.x, 0.0f);
        EXPECT_LT(in.custom.x, 1.0f);
        EXPECT_EQ(in.color, glm::vec4(1.0f));
    }
    EXPECT_FALSE(field.set_of(0)->cast_shadow);
}

}  // namespace
