// The tutorial world: its lobby, coins and the spots kept free come from the tutorial level.
#include <gtest/gtest.h>

#include "tests/worlds/WorldsTestSupport.h"
#include "worlds/TutorialWorld.h"

TEST(TutorialWorld, LobbyAndCoinsComeFromTheTutorialLevel) {
    TutorialWorld w;
    w.build();
    EXPECT_EQ(w.deposit_pos, glm::vec2(0, -5));
    EXPECT_FLOAT_EQ(w.deposit_r, 2.2f);
    ASSERT_EQ(w.shops.size(), 2u);
    EXPECT_EQ(w.shops[0].first, "magnet");
    EXPECT_EQ(w.shops[0].second.pos, glm::vec2(-6, 3));
    EXPECT_FLOAT_EQ(w.shops[1].second.r, 2.0f);
    // The level replaces the lobby values, but sections such as hats must remain in the same
    // table.
    EXPECT_TRUE(w._econ.contains("hats"));  // still the whole packaged file
    EXPECT_TRUE(w._econ.contains("deposit"));
    auto coins = w.coin_spots();
    ASSERT_EQ(coins.size(), 43u);
    EXPECT_FLOAT_EQ(coins[0].x, -2.61f);
    EXPECT_EQ(coins[0].type, 1);
    EXPECT_EQ(coins[1].type, 0);
    EXPECT_EQ(w.map_bounds(), glm::vec4(-20, -16, 40, 40));
    EXPECT_EQ(w.lobby_circles, 0);
    // With no lobby circles even the origin counts as outside the lobby.
    EXPECT_FALSE(w.in_lobby({0, 0}));
    EXPECT_TRUE(w.bridges.empty());
    EXPECT_TRUE(w.is_walkable({0, 10}));
    EXPECT_FALSE(w.is_walkable({0, 13}));
}

TEST(TutorialWorld, PropsKeepOffTheCoinsAndTheStart) {
    TutorialWorld w;
    w.build();
    const glm::vec2 spawn(0, 10);
    int pillars = 0, stumps = 0;
    for (const ObstacleCircle& o : w.obstacles) {
        const glm::vec2 p(o.x, o.z);
        float need_coin = 0.0f, need_spawn = 0.0f;
        // The exact radius tells the kinds of prop apart: 1.5 for pillars and 0.62 for stumps.
        // Changing either radius in the world without changing it here would skip those props
        // without a failure.
        if (o.r == 1.5f) {
            ++pillars;
            need_coin = 3.3f;
            need_spawn = 4.2f;
        } else if (o.r == 0.62f) {
            ++stumps;
            need_coin = 1.1f;
            need_spawn = 2.0f;
        } else {
            continue;
        }
        for (const CoinSpot& c : w.coin_spots()) EXPECT_GE(glm::distance(p, glm::vec2(c.x, c.z)), need_coin);
        EXPECT_GE(glm::distance(p, spawn), need_spawn);
    }
    // The start is at (0, 10), so these points are 1.9 and 2.1 away and the limit lies between.
    // The optional margin of 0.5 widens it enough to take in the second point.
    EXPECT_TRUE(w._keep_clear({0, 11.9f}));
    EXPECT_FALSE(w._keep_clear({0, 12.1f}));
    EXPECT_TRUE(w._keep_clear({0, 12.1f}, 0.5f));
    EXPECT_TRUE(w._keep_clear({-2.61f + 1.0f, -2.03f}));
}

TEST(TutorialWorld, BuildsTheSameWorldEveryTime) {
    TutorialWorld a, b;
    a.build();
    b.build();
    EXPECT_EQ(worldtest::mesh_hash(a), worldtest::mesh_hash(b));
    EXPECT_EQ(worldtest::layout_hash(a), worldtest::layout_hash(b));
    // The fixed number also catches changes that affect both builds alike. Moving, adding or
    // reordering a collider or obstacle alters it. The mesh hash has no such number, as it depends
    // on exact float bits.
    EXPECT_EQ(worldtest::layout_hash(a), 489648779u);
}
