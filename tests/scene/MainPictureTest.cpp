// The play scene drawn into a hidden window under the test display: the intro flight, the tutorial with
// its HUD, a sale with its coins and popup, the guide arrow, the shop close-up and another player beside
// the local one. Each picture is checked where the rule shows (and saved as PNG under the folder named by
// QUILLORY_TEST_SHOTS, for looking at).
#include <SDL2/SDL.h>

#include "MainFixture.h"
#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Files.h"
#include "engine/platform/Image.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/text/Label3D.h"
#include "ui/Hud.h"
#include "worlds/MeadowWorld.h"

using engine::Json;

namespace {

constexpr int W = 720, H = 1280;

engine::Window* window() {
    static std::unique_ptr<engine::Window> w = [] {
        engine::WindowConfig cfg;
        cfg.width = W;
        cfg.height = H;
        cfg.hidden = true;
        cfg.vsync = false;
        return engine::Window::open(cfg);
    }();
    return w.get();
}

class MainPicture : public scenetest::MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        ASSERT_NE(window(), nullptr) << "needs a display (run under xvfb-run)";
        ui.set_window_size({W, H}, {W, H});
    }
    // Draws the scene and the interface; returns the picture (saved when asked).
    engine::Image shoot(const std::string& name) {
        window()->make_current();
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
    engine::RenderStats stats;
};

bool greenish(glm::u8vec4 c) {
    return c.g > 150 && c.g > c.r + 40 && c.g > c.b + 20;
}

}  // namespace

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
    start(true, "main");
    welcome(
        {{"pos", {0.0, 1.5}},
         {"players",
          Json::array({Json::array({21, "Bo", 2.0, 1.5, 0.0, 1, 0.0, 0, 1, 1, 1, 1, Json::array({0})})})}});
    frames(20);
    ASSERT_EQ(main->remotes.count(21), 1u);
    EXPECT_TRUE(main->remotes[21]->shown);
    shoot("remote");
    EXPECT_GT(stats.draw_calls, 0);
}

TEST_F(MainPicture, FestivalChestLabelCountsDownAfterTheOpening) {
    start(false);
    frame();
    auto* w = dynamic_cast<MeadowWorld*>(main->world);
    ASSERT_TRUE(w && w->fest_label);
    main->player->teleport(glm::vec3(w->fest_pos.x, 0, w->fest_pos.y + 4.0f));
    frames(30);
    main->hud->fest_open_pressed.emit();
    frames(30);
    EXPECT_NE(w->fest_label->text.find("FESTIVAL CHEST\n"), std::string::npos);
    EXPECT_TRUE(w->fest_label->is_visible_in_tree());
    shoot("festival");
}

TEST_F(MainPicture, PiggyBankBurstsInAShowerOfCoins) {
    start(false);
    frame();
    auto* w = dynamic_cast<MeadowWorld*>(main->world);
    ASSERT_TRUE(w && std::isfinite(w->piggy_pos.x));
    main->player->teleport(glm::vec3(w->piggy_pos.x, 0, w->piggy_pos.z + 6.0f));
    frames(30);
    size_t before = main->child_count();
    for (int i = 0; i < game().PIGGY.stomps; ++i) main->_piggy_stomp();
    frames(12);
    EXPECT_GE(main->child_count(), before + size_t(5 * (game().PIGGY.stomps - 1) + 35));
    shoot("piggy_burst");
}
