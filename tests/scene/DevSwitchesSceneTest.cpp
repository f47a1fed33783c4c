// The developer switches applied by the play scene at start: offline they set the state in their order
// (clamped to the economy's tiers), online the offline ones change nothing.
#include <cmath>

#include "MainFixture.h"
#include "actors/Player.h"

using scenetest::MainFixture;

namespace {

class DevSwitchesScene : public MainFixture {
protected:
    void TearDown() override {
        for (const auto& [k, v] : switches) engine::set_env(k, std::nullopt);
        MainFixture::TearDown();
    }
    void set_switches() {
        for (const auto& [k, v] : switches) engine::set_env(k, v);
    }
    std::vector<std::pair<std::string, std::string>> switches = {
        {"QUILLORY_DEV_CASE", "0"},     {"QUILLORY_START", "3.5,-2"},   {"QUILLORY_DEV_MAGNET", "99"},
        {"QUILLORY_DEV_UNLOCK", "1"},   {"QUILLORY_DEV_BAGTIER", "-5"}, {"QUILLORY_DEV_BAG", "full"},
        {"QUILLORY_DEV_MONEY", "1234"}, {"QUILLORY_DEV_GATE", "1"},
    };
};

TEST_F(DevSwitchesScene, OfflineTheStateSwitchesActInTheirOrderAndClampToTheTables) {
    set_switches();
    start(false);
    frames(3);
    Game& g = game();
    EXPECT_EQ(g.magnet, int(g.MAGNETS.size()) - 1) << "99 wears the last magnet";
    EXPECT_EQ(g.bag_tier, -1) << "-5 wears none";
    EXPECT_EQ(g.bag_n, g.bag_capacity());
    EXPECT_NEAR(main->player->position.x, 3.5f, 0.05f);
    EXPECT_NEAR(main->player->position.z, -2.0f, 0.05f);
    // The test biome is appended after every biome was unlocked, so it stays locked.
    ASSERT_FALSE(g.BIOMES.empty());
    EXPECT_EQ(g.BIOMES.back().id, "test");
    EXPECT_EQ(g.BIOMES.back().cost, 5000.0);
    int last = int(g.BIOMES.size()) - 1;
    EXPECT_FALSE(g.is_biome_unlocked(last));
    for (int b = 0; b < last; ++b) EXPECT_TRUE(g.is_biome_unlocked(b)) << b;
    EXPECT_EQ(g.money, 1234.0);
}

TEST_F(DevSwitchesScene, OnlineTheOfflineSwitchesChangeNothing) {
    set_switches();
    start(true);
    welcome({{"pos", {10.0, 12.0}},
             {"st", {{"money", 50}, {"magnet", 0}, {"bag_tier", 0}, {"bag", {0, 0}}, {"biomes", {0}}}}});
    frames(80);
    Game& g = game();
    EXPECT_EQ(g.magnet, 0);
    EXPECT_EQ(g.bag_tier, 0);
    EXPECT_LT(g.bag_n, g.bag_capacity());
    EXPECT_EQ(g.money, 50.0);
    EXPECT_EQ(g.unlocked_biomes, std::vector<int>{0});
    EXPECT_NEAR(main->player->position.x, 10.0f, 0.5f);
    EXPECT_NEAR(main->player->position.z, 12.0f, 0.5f);
    // The chest switch spends currency: nothing is bought online.
    auto sent = take_sent();
    EXPECT_TRUE(sent_of(sent, "bc").empty());
    EXPECT_TRUE(sent_of(sent, "oc").empty());
    // The gate switch is not an offline one.
    EXPECT_EQ(g.BIOMES.back().id, "test");
}

}  // namespace
