// The play scene drawn into a hidden window under the test display: the intro flight, the tutorial with
// its HUD, a sale with its coins and popup, the guide arrow, the shop close-up, another player beside
// the local one, and the small games (festival label, piggy burst, bull run, ore break, RAM feeding). Each
// picture is checked where the rule shows (and saved as PNG under the folder named by QUILLORY_TEST_SHOTS,
// for looking at).
#include <SDL2/SDL.h>

#include "MainFixture.h"
#include "SceneTestSupport.h"
#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/EmoteBubbles.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Files.h"
#include "engine/platform/Image.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/text/Label3D.h"
#include "engine/ui/Widgets.h"
#include "ui/Hud.h"
#include "worlds/BlockLands.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/Festival.h"
#include "worlds/GiantPiggy.h"
#include "worlds/MeadowWorld.h"

using engine::Json;

namespace {

constexpr int W = scenetest::PICTURE_W, H = scenetest::PICTURE_H;

class MainPicture : public scenetest::MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        ASSERT_NE(scenetest::picture_window(), nullptr) << "needs a display (run under xvfb-run)";
        ui.set_window_size({W, H}, {W, H});
    }
    // Draws the scene and the interface; returns the picture (saved when asked).
    engine::Image shoot(const std::string& name) {
        scenetest::picture_window()->make_current();
        auto& r = engine::Renderer::get();
        r.render_frame(tree.root(), {W, H}, glm::vec4(0, 0, 0, 1));
        stats = r.stats();
        ui.render();
        engine::Image img = engine::read_framebuffer();
        if (auto d = engine::env("QUILLORY_TEST_SHOTS"); d && !d->empty())
            engine::write_atomic(*d + "/" + name + ".png", engine::encode_png(img));
        return img;
    }
    glm::ivec2 px(glm::vec3 world) const {
        glm::vec2 p = main->cam->project(world, glm::vec2(W, H));
        return {int(p.x), int(p.y)};
    }
    // Online in the home meadow, with another player (sid 21) x metres east of the local one.
    Player* online_beside(const char* name, float x) {
        start(true, "main");
        welcome({{"pos", {0.0, 1.5}},
                 {"players", Json::array({Json::array({21, name, double(x), 1.5, 0.0, 1, 0.0, 0, 1, 1, 1, 1,
                                                       Json::array({0})})})}});
        frames(20);
        return main->remotes.count(21) ? main->remotes[21] : nullptr;
    }
    engine::RenderStats stats;
};

bool greenish(glm::u8vec4 c) {
    return c.g > 150 && c.g > c.r + 40 && c.g > c.b + 20;
}

TEST_F(MainPicture, IntroFlightLooksOverTheSea) {
    engine::set_env("QUILLORY_SKIP_MENU", std::nullopt);
    start(false, "main", false);
    frames(120, 1.0 / 60.0);  // 2 s of the 5 s flight
    ASSERT_TRUE(main->camera.intro_running());
    EXPECT_GT(main->cam->position.y, 30.0f);
    auto img = shoot("intro");
    EXPECT_GT(stats.draw_calls, 0);
    EXPECT_GT(stats.triangles, 1000);
    (void)img;
}

TEST_F(MainPicture, TutorialWithItsHud) {
    start(false, "tutorial");
    frames(30);
    auto img = shoot("tutorial");
    EXPECT_GT(stats.triangles, 1000);
    EXPECT_TRUE(main->hud->tut_panel && main->hud->tut_panel->is_visible_in_tree());
    (void)img;
}

TEST_F(MainPicture, SaleFliesCoinsToThePadWithItsPopup) {
    start(false, "tutorial");
    frames(5);
    game().bag_n = 12;
    game().bag_v = 12;
    main->player->teleport(glm::vec3(main->world->deposit_pos.x, 0, main->world->deposit_pos.y));
    frame();
    main->_coin_burst(main->player->position + glm::vec3(2, 1, 0), 12, 2.5f);
    frames(12);
    shoot("sale");
    EXPECT_GT(main->popups->labels.size(), 0u);
    EXPECT_TRUE(main->popups->labels[0]->visible);
}

TEST_F(MainPicture, GuideArrowPointsToThePadWhenTheBagIsFull) {
    start(false, "tutorial");
    frames(5);
    Game& g = game();
    g.bag_n = g.bag_capacity();
    g.bag_v = g.bag_n;
    main->player->teleport(glm::vec3(main->world->deposit_pos.x + 7.0f, 0, main->world->deposit_pos.y));
    frames(40);
    ASSERT_TRUE(main->_arrow->visible);
    auto img = shoot("arrow");
    glm::ivec2 p = px(main->_arrow->position);
    int green = 0;
    for (int dy = -12; dy <= 12; dy += 3)
        for (int dx = -12; dx <= 12; dx += 3) green += greenish(img.at(p.x + dx, p.y + dy)) ? 1 : 0;
    EXPECT_GT(green, 3);
}

TEST_F(MainPicture, ShopCloseUp) {
    start(false, "tutorial");
    frames(5);
    const ShopZone* z = main->world->shop("bag");
    ASSERT_NE(z, nullptr);
    main->player->teleport(glm::vec3(z->pos.x, 0, z->pos.y));
    frames(60);
    ASSERT_EQ(main->hud->shop_kind, "bag");
    EXPECT_NEAR(main->camera.shop_k, 1.0, 1e-9);
    EXPECT_LT(glm::length(main->cam->position - main->player->position), 7.0f);
    // the resting coins between the lens and the figure would fill the picture
    for (size_t i = 0; i < main->field->points.size(); ++i)
        if (glm::length(main->field->points[i] - glm::vec2(z->pos.x, z->pos.y + 3.0f)) < 3.0f)
            main->field->take(int(i), 100.0);
    frame();
    shoot("shop");
}

TEST_F(MainPicture, AnotherPlayerBesideTheLocalOne) {
    Player* bo = online_beside("Bo", 2.0f);
    ASSERT_NE(bo, nullptr);
    EXPECT_TRUE(bo->shown);
    shoot("remote");
    EXPECT_GT(stats.draw_calls, 0);
}

// Pixels of the bubble's cream box and of its navy border and outline in the band above a screen point
// (the box spans 16 to 78 px above its tail point at rest scale 1, 0.72 to 1.15 by distance).
struct BubbleInk {
    int cream = 0, navy = 0;
};
BubbleInk bubble_ink(const engine::Image& img, glm::ivec2 p) {
    auto near = [](glm::u8vec4 c, int r, int g, int b) {
        return std::abs(c.r - r) <= 6 && std::abs(c.g - g) <= 6 && std::abs(c.b - b) <= 6;
    };
    BubbleInk ink;
    for (int dy = 0; dy <= 95; ++dy)
        for (int dx = -40; dx <= 40; ++dx) {
            const glm::u8vec4 c = img.at(p.x + dx, p.y - dy);
            ink.cream += near(c, 0xff, 0xf6, 0xe3);
            ink.navy += near(c, 0x1c, 0x25, 0x47);
        }
    return ink;
}

TEST_F(MainPicture, EmotesPutABubbleOverTheirFigureOnScreen) {
    Player* bo = online_beside("Bo", 4.0f);
    ASSERT_NE(bo, nullptr);
    auto head = [](const Player* p) { return p->global_position() + glm::vec3(0, EmoteBubbles::HEAD_Y, 0); };
    const glm::ivec2 me_at = px(head(main->player)), bo_at = px(head(bo));
    ASSERT_GT(std::abs(me_at.x - bo_at.x), 80) << "the two bands must not overlap";
    const engine::Image before = shoot("bubbles_none");
    main->player->play_emote(0);
    deliver({{"t", "em"}, {"sid", 21}, {"e", 1}});
    frames(30);  // past the pop-in
    ASSERT_EQ(Player::bubbles->items().size(), 2u);
    const engine::Image img = shoot("bubbles");
    for (const auto& [who, at] : {std::pair{"own figure", me_at}, std::pair{"other player", bo_at}}) {
        const BubbleInk was = bubble_ink(before, at), ink = bubble_ink(img, at);
        std::printf("[test] %s cream %d -> %d, navy %d -> %d\n", who, was.cream, ink.cream, was.navy,
                    ink.navy);
        EXPECT_GT(ink.cream, was.cream + 1000) << who;
        EXPECT_GT(ink.navy, was.navy + 500) << who;
    }
}

TEST_F(MainPicture, FestivalChestLabelCountsDownAfterTheOpening) {
    start(false);
    frame();
    auto* w = dynamic_cast<MeadowWorld*>(main->world);
    ASSERT_TRUE(w && w->festival().fest_label);
    main->player->teleport(glm::vec3(w->fest_pos.x, 0, w->fest_pos.y + 4.0f));
    frames(30);
    main->hud->fest_open_pressed.emit();
    frames(30);
    EXPECT_NE(w->festival().fest_label->text.find("FESTIVAL CHEST\n"), std::string::npos);
    EXPECT_TRUE(w->festival().fest_label->is_visible_in_tree());
    shoot("festival");
}

TEST_F(MainPicture, PiggyBankBurstsInAShowerOfCoins) {
    start(false);
    frame();
    auto* w = dynamic_cast<MeadowWorld*>(main->world);
    ASSERT_TRUE(w && std::isfinite(w->piggy().piggy_pos.x));
    main->player->teleport(glm::vec3(w->piggy().piggy_pos.x, 0, w->piggy().piggy_pos.z + 6.0f));
    frames(30);
    size_t before = main->child_count();
    for (int i = 0; i < game().PIGGY.stomps; ++i) main->_piggy_stomp();
    frames(12);
    EXPECT_GE(main->child_count(), before + size_t(5 * (game().PIGGY.stomps - 1) + 35));
    shoot("piggy_burst");
}

TEST_F(MainPicture, BullRunTokensRainOnTheTradingFloor) {
    start(false);
    frame();
    BullMarket* bm = main->_bull();
    if (!bm) GTEST_SKIP() << "no district with a bell";
    Game& g = game();
    g.unlocked_biomes.clear();
    for (int i = 0; i < int(g.BIOMES.size()); ++i) g.unlocked_biomes.push_back(i);
    main->player->teleport(bm->bell_pos + glm::vec3(1.2f, 0.3f, 1.2f));
    frames(30);
    main->_bell_ring();
    ASSERT_TRUE(main->bell.on);
    frames(4 * 60);
    EXPECT_GE(main->_bell_tokens.size(), 5u);
    EXPECT_NE(main->hud->_tut_title->text.find("BULL RUN!"), std::string::npos);
    shoot("bell_session");
}

TEST_F(MainPicture, AnOreBlockBreaksIntoChipsAndCoins) {
    start(false);
    frame();
    MeadowWorld* w = main->_ore_world();
    if (!w) GTEST_SKIP() << "no mine";
    main->player->teleport(w->blocks().ore_pos + glm::vec3(0, 0.3f, 4.0f));
    frames(40);
    for (int k = 0; k < main->_ore_need(); ++k) main->_ore_hit(0);
    main->_ore_hit(1);
    frames(5);  // the chips are in the air
    EXPECT_EQ(main->_ore_broken(), 1);
    shoot("ore_break");
}

TEST_F(MainPicture, TheRamMonsterRisesAndChewsAStickFromItsTable) {
    start(false);
    frame();
    MeadowWorld* w = main->_ram_world();
    if (!w || w->datacenter().ram_tables.empty() || !w->datacenter().ram_head) GTEST_SKIP() << "no RAM room";
    Game& g = game();
    g.unlocked_biomes.clear();
    for (int i = 0; i < int(g.BIOMES.size()); ++i) g.unlocked_biomes.push_back(i);
    // Stand on the table nearest the camera's side, facing the pit.
    size_t ti = 0;
    for (size_t i = 1; i < w->datacenter().ram_tables.size(); ++i)
        if (w->datacenter().ram_tables[i].pos.z > w->datacenter().ram_tables[ti].pos.z) ti = i;
    glm::vec3 top = w->datacenter().ram_tables[ti].pos;
    main->player->teleport(top + glm::vec3(0, 0.2f, 0));
    frames(60);
    int fed = main->ram.count;  // landing on the table may have fed it already
    for (int i = 0; i < 3; ++i) {
        main->_ram_feed(int(ti));
        frames(40);
    }
    main->_ram_feed(int(ti));
    frames(14);  // the last stick is on its way to the raised head
    EXPECT_EQ(main->ram.count, fed + 4);
    EXPECT_GT(w->datacenter().ram_head->position.y, 1.0f);
    shoot("ram_feeding");
    // Full: it sinks and the hatch closes over the pit.
    double m0 = g.money;
    while (g.money == m0 && g.ram_wait() <= 0) main->_ram_feed(int(ti));
    frames(6 * 60);
    EXPECT_GT(g.ram_wait(), 0.0);
    EXPECT_LT(w->datacenter().ram_head->position.y, -6.0f);
    for (engine::MeshInstance3D* d : w->datacenter().ram_doors) EXPECT_TRUE(d->visible);
    ASSERT_NE(w->datacenter().ram_label, nullptr);
    EXPECT_EQ(w->datacenter().ram_label->text.rfind("RAM MONSTER\nFULL - HUNGRY IN ", 0), 0u);
    shoot("ram_full");
}

}  // namespace
