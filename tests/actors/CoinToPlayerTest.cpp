// Pull flights toward a real figure: they end on its magnet tip while it walks, and stop quietly when the
// figure leaves the scene.
#include <gtest/gtest.h>

#include "actors/Coin.h"
#include "tests/actors/PlayerTestSupport.h"

using namespace engine;

using CoinToPlayer = playertest::PlayerEnv;

TEST_F(CoinToPlayer, FlightEndsOnTheWalkingPlayersTipOrQuietlyWhenItLeaves) {
    Player* p = add_player(true);
    p->set_remote_magnet(2);
    p->snap_to(3, 0, 0);
    auto* coin = tree.root()->add<Coin>();
    int landed = 0;
    glm::vec3 at(0);
    coin->collected.connect([&](Coin* c) {
        ++landed;
        at = c->global_position();
    });
    coin->launch(glm::vec3(0, 0.66f, 0), p, false, 4, 9, 1, 1.0, 1);
    EXPECT_TRUE(coin->beam_on());
    EXPECT_EQ(coin->rarity(), 2);
    coin->process(0.13);
    p->snap_to(5, 2, 0);
    coin->process(0.13);
    EXPECT_EQ(landed, 1);
    EXPECT_NEAR(glm::distance(at, p->tip_position()), 0.0f, 1e-4f);

    coin->launch(glm::vec3(0, 0.66f, 0), p, true, 4, 10);
    coin->process(0.05);
    tree.root()->remove_child(p);
    coin->process(0.05);
    EXPECT_FALSE(coin->active);
    EXPECT_EQ(landed, 1);
}
