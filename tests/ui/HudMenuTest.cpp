// The pause menu: its cards, the settings toggles, the coin sound, the administrator card and the
// two-press profile reset.
#include <gtest/gtest.h>

#include "tests/ui/HudFixture.h"
#include "ui/Inventory.h"

using hudtest::HudFixture;

// Reopening must not remember the last card. The administrator card is left showing when the menu
// closes, so the second open_menu() has to bring the main card back and hide the other two.
TEST_F(HudFixture, MenuOpensOnItsMainCard) {
    make();
    hud->open_menu();
    EXPECT_TRUE(hud->menu_open);
    EXPECT_TRUE(hud->_admin_btn->visible);  // offline: every action applies locally
    hud->_admin_btn->pressed.emit();
    EXPECT_FALSE(hud->_card(hud->_menu_main)->visible);
    EXPECT_TRUE(hud->_card(hud->_menu_admin)->visible);
    hud->close_menu();
    EXPECT_FALSE(hud->menu_open);
    hud->open_menu();
    EXPECT_TRUE(hud->_card(hud->_menu_main)->visible);
    EXPECT_FALSE(hud->_card(hud->_menu_admin)->visible);
    EXPECT_FALSE(hud->_card(hud->_menu_opts)->visible);
}

TEST_F(HudFixture, AdminEntryFollowsTheServersRoles) {
    // With false the game runs as an online client, so the administrator entry depends on the
    // roles held rather than being shown to everyone.
    make(false);
    hud->open_menu();
    EXPECT_FALSE(hud->_admin_btn->visible);
    hud->close_menu();
    game().roles = {"admin"};
    // The roles are changed while the menu is closed and checked after reopening, so this covers
    // open_menu() reading them afresh, not an already open menu reacting.
    hud->open_menu();
    EXPECT_TRUE(hud->_admin_btn->visible);
}

TEST_F(HudFixture, AdminMoneyButtonsReadTheirAmounts) {
    make();
    // Buttons are looked up by caption, which makes the number format part of the check: one
    // decimal below a hundred units (+10.0K), none from there on (+100K).
    for (const char* t : {"+1000", "+10.0K", "+100K", "+1.0M", "+10.0M", "+100M", "+1.0B"})
        EXPECT_NE(hudtest::find_button(hud->_menu_admin, t), nullptr) << t;
    double before = game().money;
    hudtest::find_button(hud->_menu_admin, "+10.0K")->pressed.emit();
    EXPECT_EQ(game().money, before + 10000);
}

TEST_F(HudFixture, CoinSoundWrapsToTheFirst) {
    make();
    // Index 7 is the last sound, so one press must give 0 rather than 8, and the caption must
    // follow in the same press.
    game().coin_sound = 7;
    hud->_coin_btn->pressed.emit();
    EXPECT_EQ(game().coin_sound, 0);
    EXPECT_EQ(hud->_coin_btn->text, "COIN SOUND: CLASSIC");
}

TEST_F(HudFixture, TogglesFlipTheirSetting) {
    make();
    // The starting value is read instead of assumed, so the test holds whichever way the setting
    // begins.
    bool was = game().settings["sound"];
    engine::Button* b = hud->_toggles.at("sound");
    EXPECT_EQ(b->text, was ? "ON" : "OFF");
    b->pressed.emit();
    EXPECT_EQ(game().settings["sound"], !was);
    EXPECT_EQ(b->text, was ? "OFF" : "ON");
}

TEST_F(HudFixture, ResetProfileNeedsTwoPressesWithinThreeSeconds) {
    make();
    // The 500 coins show whether a reset really ran: they must survive a lone press whose time ran
    // out, and drop to 0 only on a confirmed one.
    game().money = 500;
    hud->open_menu();
    hud->_reset_btn->pressed.emit();
    EXPECT_EQ(hud->_reset_btn->text, "TAP AGAIN TO RESET");
    for (int i = 0; i < 190; ++i) frame();  // a little over 3 s
    EXPECT_EQ(hud->_reset_btn->text, "RESET PROFILE");
    EXPECT_EQ(game().money, 500);

    // The earlier press has expired, so this one counts as a first press again and the next, a
    // frame later, confirms it.
    hud->_reset_btn->pressed.emit();
    frame();
    hud->_reset_btn->pressed.emit();
    EXPECT_EQ(hud->_reset_btn->text, "RESET PROFILE");
    EXPECT_EQ(game().money, 0);
    EXPECT_FALSE(hud->menu_open);
    for (int i = 0; i < 190; ++i) frame();  // the first press's timer is gone
    EXPECT_EQ(hud->_reset_btn->text, "RESET PROFILE");
}

TEST_F(HudFixture, HideUiClosesTheMenuFirst) {
    make();
    hud->open_menu();
    bool menu_open_when_hidden = true;
    // Emitting the signal runs the handler directly, so the administrator card need not be
    // showing.
    hudtest::find_button(hud->_menu_admin, "HIDE UI (H / 3 fingers: back)")->pressed.emit();
    menu_open_when_hidden = hud->menu_open;
    EXPECT_FALSE(menu_open_when_hidden);
    EXPECT_TRUE(scene->ui_hidden);
    EXPECT_FALSE(hud->visible);
}

TEST_F(HudFixture, MainMenuEntryNotifies) {
    make();
    int n = 0;
    hud->main_menu_pressed.connect([&] { ++n; });
    hud->open_menu();
    hudtest::find_button(hud->_menu_main, "MAIN MENU")->pressed.emit();
    EXPECT_EQ(n, 1);
    // The entry only notifies its listeners; leaving the menu open is their concern, not the
    // HUD's.
    EXPECT_TRUE(hud->menu_open);
}

TEST_F(HudFixture, EscapeWithTheInventoryOpenClosesItAndLeavesTheMenuClosed) {
    make();
    int closed = 0;
    hud->shop_closed.connect([&] { ++closed; });
    hud->open_shop("magnet");
    hud->open_inventory();  // what the inventory button does
    EXPECT_EQ(closed, 1);
    // The inventory also counts as menu_open, although the pause menu's own layer stays hidden.
    // That is why close_menu() has to put the inventory away too, without revealing the layer
    // behind it.
    EXPECT_TRUE(hud->menu_open);
    EXPECT_TRUE(hud->inventory->visible);
    EXPECT_FALSE(hud->menu_layer->visible);
    frame();
    hud->close_menu();  // the game scene's answer to Escape while menu_open
    EXPECT_FALSE(hud->inventory->visible);
    EXPECT_FALSE(hud->menu_layer->visible);
    EXPECT_FALSE(hud->menu_open);
}
