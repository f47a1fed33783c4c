// A whole offline progression on the packaged economy, with no scene: the rules alone.
#include <gtest/gtest.h>

#include <cmath>

#include "GameTestSupport.h"

using engine::Json;

namespace {

class GameProgression : public gametest::GameEnv {
protected:
    void SetUp() override {
        GameEnv::SetUp();
        ASSERT_TRUE(g.load_economy_from(engine::data_path("data/economy.json"),
                                        engine::data_path("data/coin_points.json"), ""));
        g.level_switch.connect([this](std::string l, bool c) { switches.push_back({l, c}); });
    }
    // Pulls coins of the given type until the backpack is full, as the scene does, then sells.
    void trip(int type = 0) {
        int guard = 0;
        while (!g.bag_full() && guard++ < 100000) {
            double v = g.coin_value(type);
            g.add_to_bag(v, int(v));
        }
        g.deposit();
        engine::end_frame();
    }
    void earn(double amount, int type = 0) {
        int guard = 0;
        while (g.money < amount && guard++ < 100000) trip(type);
        ASSERT_GE(g.money, amount);
    }
    Game g;
    std::vector<std::pair<std::string, bool>> switches;
};

TEST_F(GameProgression, FromTheTutorialToARebirth) {
    EXPECT_EQ(g.level, "tutorial");
    // Tutorial: pockets and bare hands, then the first magnet and backpack.
    earn(g.MAGNETS[0].cost);
    ASSERT_TRUE(g.buy("magnet", 0));
    earn(g.BACKPACKS[0].cost);
    ASSERT_TRUE(g.buy("bag", 0));
    EXPECT_TRUE(switches.empty());
    for (int i = 0; i < g.TUTORIAL_COINS; ++i) g.add_to_bag(1, 1);
    engine::end_frame();
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0], (std::pair<std::string, bool>{"main", true}));
    g.level = "main";  // the scene's level switch
    g.save_game();

    // Upgrades.
    for (int t = 1; t <= 3; ++t) {
        earn(g.MAGNETS[size_t(t)].cost);
        ASSERT_TRUE(g.buy("magnet", t)) << t;
    }
    earn(g.BACKPACKS[1].cost);
    ASSERT_TRUE(g.buy("bag", 1));
    earn(g.HATS[1].cost);
    ASSERT_TRUE(g.buy("hat", 1));
    earn(g.SHOES[1].cost);
    ASSERT_TRUE(g.buy("shoes", 1));
    EXPECT_GT(g.move_speed(), g.RUN_SPEED);
    g.equip("magnet", 2);
    EXPECT_EQ(g.magnet, 2);
    g.equip("magnet", 3);

    // A chest and its pet.
    earn(g.CHESTS[0].cost);
    int won = -1, uid = -1;
    g.chest_opened.connect([&](int, int t, int u) {
        won = t;
        uid = u;
    });
    ASSERT_TRUE(g.buy_chest(0));
    ASSERT_GE(won, 0);
    g.equip_pet(uid);
    EXPECT_EQ(g.pet_eq_types(), (std::vector<int>{won}));
    EXPECT_EQ(g.pet(), won);

    // The first biome, and its coins.
    earn(g.BIOMES[1].cost);
    g.unlock_biome(1);
    ASSERT_TRUE(g.is_biome_unlocked(1));
    int rare = g.BIOMES[1].coins[1];
    EXPECT_EQ(g.type_biome(rare), 1);
    double before = g.money;
    trip(rare);
    EXPECT_GT(g.money, before);

    // Gifts and timed rewards.
    double gift = g.open_gift_offline(0);
    EXPECT_GE(gift, g.GIFT.min);
    EXPECT_EQ(g.open_gift_offline(0), 0.0);
    EXPECT_GT(g.gift_wait(0), 0.0);
    EXPECT_GT(g.open_fest_offline(), 0.0);
    EXPECT_GT(g.open_piggy_offline(), 0.0);
    EXPECT_GT(g.open_ram_offline(), 0.0);
    EXPECT_GT(g.open_ore_offline(), 0.0);
    EXPECT_GT(g.end_bell_offline(40), 0.0);
    clk.advance(g.GIFT.respawn_sec);
    EXPECT_GT(g.open_gift_offline(0), 0.0);

    // Rebirth, with the administrator's money.
    double fest_ready = g.gift_ready["fest"];
    g.admin("money", g.rebirth_cost() + 3 * g.REBIRTH.token_per);
    double tokens = g.rebirth_tokens_gain();
    ASSERT_TRUE(g.rebirth_offline());
    EXPECT_EQ(g.rebirths, 1);
    EXPECT_DOUBLE_EQ(g.rebirth_tokens, tokens);
    EXPECT_EQ(g.magnet, 0);
    EXPECT_EQ(g.unlocked_biomes, (std::vector<int>{0}));
    EXPECT_EQ(g.pet_eq_types(), (std::vector<int>{won}));
    EXPECT_DOUBLE_EQ(g.gift_ready["fest"], fest_ready);
    EXPECT_DOUBLE_EQ(g.rebirth_mult(), 2.0);
    // Worth taking: the same backpack now sells for twice as much.
    g.add_to_bag(10, 10);
    g.deposit();
    EXPECT_DOUBLE_EQ(g.money, std::floor(10 * 2.0 * g.pet_sell()));

    // The whole progress survives a save and a new start.
    g.save_game();
    Game h;
    ASSERT_TRUE(h.load_economy_from(engine::data_path("data/economy.json"),
                                    engine::data_path("data/coin_points.json"), ""));
    h.load_game();
    EXPECT_EQ(h.level, "main");
    EXPECT_EQ(h.rebirths, 1);
    EXPECT_EQ(h.pets, g.pets);
    EXPECT_EQ(h.pet_eq, g.pet_eq);
    EXPECT_DOUBLE_EQ(h.money, g.money);
    EXPECT_EQ(h.gift_ready, g.gift_ready);
}

}  // namespace
