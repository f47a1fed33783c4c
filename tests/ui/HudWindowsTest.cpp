// The windows inside a real HUD: the menu switches the emote wheel off, the chest screen's CLOSE refreshes
// the inventory underneath, the profile card's CHANGE OUTFIT opens the inventory on the shirt tab. The
// inventory's icons are rendered before its first open.
#include "actors/Player.h"
#include "tests/engine/render/GLTestWindow.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/CaseOpen.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "ui/IconCache.h"
#include "ui/Inventory.h"
#include "ui/ProfileCard.h"
#include "ui/SceneRoot.h"
#include "ui/Slot.h"

using namespace test_events;

namespace {

class HudRoot : public SceneRoot {
public:
    std::vector<engine::Node3D*> minimap_hide_nodes() override { return {}; }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

class HudWindowsTest : public wintest::WindowEnv {
protected:
    void SetUp() override {
        WindowEnv::SetUp();
        start();
        scene = add(std::make_unique<HudRoot>());
        hud = scene->add<Hud>();
        scene->hud = hud;
        frame();
    }
    HudRoot* scene = nullptr;
    Hud* hud = nullptr;
};

TEST_F(HudWindowsTest, TheMenuSwitchesTheEmoteWheelOff) {
    REQUIRE_GL();
    EmoteWheel* w = hud->emote_wheel;
    ASSERT_NE(w, nullptr);
    w->btn_c = glm::vec2(600, 600);
    w->show();
    hud->open_menu();
    ASSERT_TRUE(hud->menu_open);
    EXPECT_FALSE(w->_on_touch(touch(0, true, w->btn_c)));
    EXPECT_FALSE(w->open);
    hud->close_menu();
    EXPECT_TRUE(w->_on_touch(touch(0, true, w->btn_c)));
    EXPECT_TRUE(w->open);
}

TEST_F(HudWindowsTest, ChestCloseRefreshesTheOpenInventoryAndChangeOutfitOpensShirts) {
    REQUIRE_GL();
    // The windows as the HUD makes them: `hud` set before each is added, in this order.
    auto make = [this](auto w) {
        w->hud = hud;
        auto* raw = w.get();
        hud->add_child(std::move(w));
        return raw;
    };
    if (!hud->inventory) hud->inventory = make(std::make_unique<Inventory>());
    if (!hud->profile) hud->profile = make(std::make_unique<ProfileCard>());
    if (!hud->case_open) hud->case_open = make(std::make_unique<CaseOpen>());
    Game& g = game();
    g.money = 1e9;
    hud->inventory->open();
    hud->inventory->pick_pet_slot(0);
    hud->case_open->buy_and_open(0);
    ASSERT_EQ(g.pets.size(), 1u);
    hud->case_open->close_btn->pressed.emit();
    EXPECT_FALSE(hud->case_open->visible);
    // The new pet is listed right after the no-pet tile.
    auto* first_pet = dynamic_cast<Slot*>(hud->inventory->bag_grid->child(1));
    ASSERT_NE(first_pet, nullptr);
    EXPECT_EQ(first_pet->uid, g.pets[0].uid);
    EXPECT_FALSE(first_pet->blank);
    hud->inventory->close();
    EXPECT_FALSE(hud->menu_open);
    hud->profile->open(net().sid);
    hud->profile->action_btn->pressed.emit();
    EXPECT_FALSE(hud->profile->visible);
    EXPECT_TRUE(hud->menu_open);
    EXPECT_EQ(hud->inventory->kind, "shirt");
}

}  // namespace

namespace {

// The pictures of what the inventory shows on opening are rendered in the frames after the HUD starts, so
// the first open finds them all ready.
TEST_F(HudWindowsTest, TheInventorysIconsAreReadyBeforeItsFirstOpen) {
    REQUIRE_GL();
    hud->icons->headless = false;  // the fixture's HUD may be older than the test window
    Game& g = game();
    g.own_max["hat"] = 2;
    g.hat = 2;
    g.own_max["shoes"] = 1;
    g.shoes = 1;
    g.shirt = 1;
    g.pants = 2;
    g.own_max["magnet"] = 3;
    g.magnet = 1;
    for (int i = 0; i < 8; ++i) frame();
    ASSERT_FALSE(hud->inventory->visible);
    std::vector<std::string> keys = {"hat2", "shoes1", "shirt1", "pants2"};
    for (int tier : Inventory::owned("magnet"))
        if (tier >= 0) keys.push_back("magnet" + std::to_string(tier));
    for (const std::string& k : keys) EXPECT_EQ(hud->icons->_cache.count(k), 1u) << k;
    EXPECT_TRUE(hud->icons->_queue.empty());
}

}  // namespace
