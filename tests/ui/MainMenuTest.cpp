// The menu scene: start-up, the hand-over to the game scene, the developer switches, the cards' transitions
// and the stage's touches.
#include "MainMenuFixture.h"

using namespace menutest;

namespace {

// Drives the menu scene through the fixture and checks what can be seen from outside: node state,
// the scene the host ends on, queued analytics events and counts of live objects. A test sets its
// switches, calls start(), acts through signals, the menu's own methods or routed touches, and
// then steps frames, because scene changes and timers move on with the loop. The guest sign-in
// waits until a test answers it; tests that don't care leave it waiting or go offline. The last
// tests guard against leftovers between scenes and check a developer switch.
TEST_F(MenuFixture, StartUpLeavesPlayBuildsTheScreensAndSignsInStateShows) {
    start();
    MainMenu* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(net().status, Net::AUTH);
    EXPECT_EQ(m->chip_name->text, "Connecting...");
    EXPECT_EQ(m->cards.size(), 4u);
    EXPECT_FALSE(m->modal->visible);
    EXPECT_NE(m->cam, nullptr);
    sign_in();
    frame();
    EXPECT_EQ(m->chip_name->text, "Ann");
    EXPECT_EQ(m->profile_name->text, "Ann");
    // The layout ran at the end of the first frame and placed the camera.
    EXPECT_GT(m->cam->position.z, 5.0f);
    EXPECT_EQ(m->start_button->text, "START GAME");
}

TEST_F(MenuFixture, StartGameHandsOverOnceAfterTwoFramesWithTheVeil) {
    start();
    MainMenu* m = menu();
    // Three requests in a row, two direct and one through the button, must count as one start.
    m->_start_game();
    m->_start_game();
    m->start_button->pressed.emit();
    ASSERT_NE(m->loading, nullptr);
    EXPECT_TRUE(m->loading->visible);
    EXPECT_EQ(events("game_start"), 1);
    EXPECT_EQ(engine::jstr(last_event("game_start")->at("properties"), "level", ""), game().level);
    // The menu is still the scene after two frames, which gives the veil time to be drawn, and the
    // third frame brings the game scene.
    frame();
    EXPECT_EQ(host->scene(), m);
    frame();
    EXPECT_EQ(host->scene(), m);
    frame();
    EXPECT_EQ(host->scene_name(), MainMenu::GAME_SCENE);
    // Another second of frames gives a repeated hand-over the chance to show itself.
    run(1.0);
    EXPECT_EQ(games_made, 1);
    EXPECT_EQ(events("game_start"), 1);
}

TEST_F(MenuFixture, AutostartCountsAcrossReloadsAndPressesOnlyOnce) {
    engine::set_env("QUILLORY_MENU_AUTOSTART", "1");
    start();
    run(1.0);
    EXPECT_EQ(games_made, 0);
    menu()->start_button->pressed.emit();  // pressed while the timer runs: still one hand-over
    run(1.0);
    EXPECT_EQ(games_made, 1);
    EXPECT_EQ(events("game_start"), 1);
    // The counter belongs to the class, so the menus built below see that the one autostart has
    // been used.
    EXPECT_EQ(MainMenu::_autostarts, 1);
    // Back to the menu (the game scene's MAIN MENU) and a reload: neither starts by itself.
    host->change_scene(MainMenu::SCENE);
    run(3.0);
    host->reload_scene();
    run(3.0);
    EXPECT_EQ(host->scene_name(), MainMenu::SCENE);
    EXPECT_EQ(games_made, 1);
    // One from start(), one from the return and one from the reload.
    EXPECT_EQ(menus_made, 3);
}

TEST_F(MenuFixture, SkipMenuGoesStraightToPlayEveryTimeWithoutLeavingPlay) {
    engine::set_env("QUILLORY_SKIP_MENU", "1");
    start();
    // The single frame inside start() both enters the menu and replaces it with the game scene.
    EXPECT_EQ(host->scene_name(), MainMenu::GAME_SCENE);
    EXPECT_EQ(games_made, 1);
    // Set by hand as a marker: leaving play on the way through the menu would clear it.
    net().want_play = true;
    host->change_scene(MainMenu::SCENE);
    frame();
    EXPECT_EQ(host->scene_name(), MainMenu::GAME_SCENE);
    EXPECT_EQ(games_made, 2);
    EXPECT_TRUE(net().want_play);  // Net.leave was not called on the way through
}

TEST_F(MenuFixture, OnlyASetStartOrSkipSwitchSkipsTheMenu) {
    start();
    ASSERT_EQ(host->scene_name(), MainMenu::SCENE);
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool skips;
    };
    // A skip switch set to 0 still skips, since its value is not read as yes or no.
    const Case cases[] = {
        {"QUILLORY_START", "", false},     {"QUILLORY_SKIP_MENU", "", false}, {"QUILLORY_START", "3,4", true},
        {"QUILLORY_SKIP_MENU", "0", true}, {"QUILLORY_SKIP_MENU", "1", true},
    };
    for (const Case& c : cases) {
        engine::set_env(c.name, c.value);
        host->change_scene(MainMenu::SCENE);
        frame();
        EXPECT_EQ(host->scene_name(), c.skips ? MainMenu::GAME_SCENE : MainMenu::SCENE)
            << c.name << "=" << c.value.value_or("(unset)");
        // Cleared after its case, so that the next one tests a single switch.
        engine::set_env(c.name, std::nullopt);
    }
}

TEST_F(MenuFixture, PanelAndYawSwitchesApplyAtStart) {
    engine::set_env("QUILLORY_MENU_PANEL", "options");
    engine::set_env("QUILLORY_MENU_YAW", "1.25");
    start();
    EXPECT_EQ(menu()->open_key, "options");
    EXPECT_TRUE(menu()->cards["options"]->visible);
    // Exact equality works because 1.25 has an exact binary form and the avatar does not start to
    // swing back until it has been idle for a while; start() has run only one frame.
    EXPECT_DOUBLE_EQ(menu()->turn.yaw, 1.25);
}

TEST_F(MenuFixture, CardsFollowTheTransitionTable) {
    start();
    sign_in();
    frame();
    MainMenu* m = menu();
    // Joins the keys of the visible cards, so two cards open at once give a longer string that
    // matches no step. A hidden modal gives an empty one, whatever the cards say.
    auto shown = [m] {
        std::string k;
        for (auto& [key, c] : m->cards)
            if (c->visible && m->modal->visible) k += key;
        return k;
    };
    struct Step {
        std::function<void()> act;
        const char* expect;
    };
    // Looked up when the step runs, not when the table is built.
    auto edit_button = [m] { return dynamic_cast<engine::Button*>(m->cards["profile"]->find("edit_name")); };
    // Each step starts from the state the one before left, so their order matters. BACK on EDIT
    // returns to PROFILE and CANCEL on DELETE returns to OPTIONS, while an unknown key opens
    // nothing.
    std::vector<Step> steps = {
        {[m] { m->chip->pressed.emit(); }, "profile"},
        {[edit_button] { edit_button()->pressed.emit(); }, "edit"},
        {[this] { press("BACK"); }, "profile"},
        {[this] { press("CLOSE"); }, ""},
        {[m] { m->options_button->pressed.emit(); }, "options"},
        {[m] { dynamic_cast<engine::Button*>(m->cards["options"]->find("delete_profile"))->pressed.emit(); },
         "delete"},
        {[this] { press("CANCEL"); }, "options"},
        {[m] {
             // Only the visible BACK of OPTIONS: the EDIT card's BACK is hidden.
             for (auto& c : m->cards["options"]->find("column")->children())
                 if (auto* b = dynamic_cast<engine::Button*>(c.get()); b && b->text == "BACK")
                     b->pressed.emit();
         },
         ""},
        {[m] { m->_open("profile"); }, "profile"},
        {[m] { m->dim->close_requested.emit(); }, ""},
        {[m] { m->_open("nothing"); }, ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        frame();
        EXPECT_EQ(shown(), steps[i].expect) << "step " << i;
        // The menu's own record must agree with what is on screen.
        EXPECT_EQ(m->open_key, steps[i].expect) << "step " << i;
    }
}

TEST_F(MenuFixture, OpeningACardPopsItAndPlacesIt) {
    start();
    MainMenu* m = menu();
    m->_open("delete");
    engine::PanelContainer* card = m->cards["delete"];
    // The pop starts at 0.85 within the call itself, before any frame; 0.3 s later it has reached
    // full size.
    EXPECT_FLOAT_EQ(card->scale.x, 0.85f);
    run(0.3);
    EXPECT_FLOAT_EQ(card->scale.x, 1.0f);
    // Called by hand, as this test does not attach the interface to the loop.
    ui->layout();
    glm::vec2 sz = card->size();
    // Centred: a card 600 wide in a view of 720 starts at x = 60.
    EXPECT_NEAR(card->position().x, (720 - sz.x) / 2, 0.5);
    EXPECT_NEAR(card->position().y, (1280 - sz.y) / 2, 0.5);
    EXPECT_FLOAT_EQ(sz.x, 600);
    // Its height is what the wrapped warning needs at the card's width, not the word-per-line height.
    EXPECT_LT(sz.y, 700);
    m->_open("edit");
    ui->layout();
    // EDIT is not centred but sits 90 below the top edge.
    EXPECT_FLOAT_EQ(m->cards["edit"]->position().y, 90);
}

TEST_F(MenuFixture, TheStageTakesFreeTouchesOnlyAndTheHintFadesAtTheFirstDrag) {
    start();
    MainMenu* m = menu();
    ui->layout();
    m->_layout();
    // The second pass gives the controls the places the menu's layout has just chosen; the touch
    // on the button is aimed by its final rectangle.
    ui->layout();
    auto touch = [&](int finger, bool down, glm::vec2 at) {
        engine::InputEvent ev;
        ev.type = engine::InputType::TOUCH;
        ev.finger = finger;
        ev.pressed = down;
        ev.position = at;
        // Goes straight to the interface, not through the input queue, so the effect can be
        // checked without a frame.
        ui->route_event(ev);
    };
    auto drag = [&](int finger, glm::vec2 at, glm::vec2 rel) {
        engine::InputEvent ev;
        ev.type = engine::InputType::DRAG;
        ev.finger = finger;
        ev.position = at;
        ev.relative = rel;
        ui->route_event(ev);
    };
    // On START GAME: a control takes it (released off the button, so nothing starts).
    glm::vec2 on_button = m->start_button->global_rect().center();
    touch(0, true, on_button);
    // -1 means that no finger holds the avatar.
    EXPECT_EQ(m->turn.finger, -1);
    touch(0, false, {360, 700});
    ASSERT_EQ(m->loading, nullptr);
    // On the open stage: the avatar turns.
    double yaw0 = m->turn.yaw;
    touch(1, true, {360, 700});
    EXPECT_EQ(m->turn.finger, 1);
    drag(1, {460, 700}, {100, 0});
    // A drag across the full width turns by 7 radians, so 100 of 720 gives about 0.97.
    EXPECT_NEAR(m->turn.yaw, yaw0 + 100 * 7.0 / 720, 1e-6);
    // The finger stays down, so only the hint's fade moves on here and the avatar neither coasts
    // nor swings back.
    run(0.5);
    EXPECT_FALSE(m->hint->visible);
    touch(1, false, {460, 700});
    // With a card open the stage ignores touches.
    m->_open("options");
    touch(0, true, {360, 1200});
    EXPECT_EQ(m->turn.finger, -1);
}

TEST_F(MenuFixture, OptionTogglesFlipTheSettingAndTheirFace) {
    start();
    MainMenu* m = menu();
    for (const char* key : {"sound", "music", "vibration", "range_always", "analytics"}) {
        engine::Button* b = m->toggles[key];
        ASSERT_NE(b, nullptr) << key;
        // Expectations come from the current setting, so the test does not depend on which options
        // start switched on.
        bool before = game().settings[key];
        EXPECT_EQ(b->text, before ? "ON" : "OFF") << key;
        b->pressed.emit();
        // No frame runs in between: setting and text must both change within the press.
        EXPECT_EQ(game().settings[key], !before) << key;
        EXPECT_EQ(b->text, !before ? "ON" : "OFF") << key;
    }
}

}  // namespace

#include "actors/Pet.h"
#include "actors/Player.h"

namespace {

TEST_F(MenuFixture, EquippingAPetWhileTheMenuShowsAddsItOnThePedestal) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    start();
    MainMenu* m = menu();
    ASSERT_NE(m->player, nullptr);
    EXPECT_TRUE(m->player->showcase);
    EXPECT_EQ(m->player->parent(), m->pivot);
    auto live_pets = [m] {
        int n = 0;
        // The handle gives null once its pet is gone, and a negative pet_id is not counted, so
        // this is the number of real pets.
        for (auto& w : m->player->pet_nodes)
            if (Pet* p = w.get(); p && p->pet_id >= 0) ++n;
        return n;
    };
    EXPECT_EQ(live_pets(), 0);
    // The pet joins the owned list before slot 0 refers to it; -1 further down empties the slot
    // again.
    game().pets.push_back(PetEntry{1, 0});
    game().set_pet_slot(0, 1);
    frame();
    EXPECT_EQ(live_pets(), 1);
    for (auto& w : m->player->pet_nodes)
        if (Pet* p = w.get()) {
            // Pets hang on the same pivot as the player, so they turn together with it.
            EXPECT_EQ(p->parent(), m->pivot);
        }
    game().set_pet_slot(0, -1);
    frame();
    EXPECT_EQ(live_pets(), 0);
}

TEST_F(MenuFixture, TurningTheDeviceRunsTheLayoutAgain) {
    start();
    MainMenu* m = menu();
    frame();
    EXPECT_TRUE(m->last_layout.portrait);
    ui->set_window_size({1280, 720}, {1280, 720});
    frame();
    EXPECT_FALSE(m->last_layout.portrait);
    // The middle is read from the interface, which may use another size than the window's 1280.
    EXPECT_FLOAT_EQ(m->last_layout.logo_pos.x, ui->viewport_size().x / 2);
    EXPECT_GT(m->cam->position.x, 0.5f);  // shifted so the avatar stands in the left half
}

}  // namespace

namespace {

TEST_F(MenuFixture, TenTripsThroughTheMenuLeaveNothingOfItBehind) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    // Eleven menus are entered in this test, and the timer check below needs an autostart timer in
    // each of the last ten. An allowance of 1 would be used up too early.
    engine::set_env("QUILLORY_MENU_AUTOSTART", "100");
    start(false);
    // One trip first: the class-wide caches (part meshes, coin meshes, fonts) are made and stay.
    host->change_scene(MainMenu::SCENE);
    frame();
    host->change_scene(MainMenu::GAME_SCENE);
    frame();
    struct Count {
        int64_t nodes;
        size_t timers, tweens, links;
        bool operator==(const Count&) const = default;
    };
    auto count = [this] {
        // These signals belong to objects that outlive the menu, so a connection left behind would
        // call into a destroyed scene.
        size_t links = net().account_changed.connection_count() + net().status_changed.connection_count() +
                       game().stats_changed.connection_count() + game().economy_changed.connection_count() +
                       ui->viewport_resized.connection_count();
        return Count{engine::Node::live_count(), engine::live_timer_count(), engine::live_tween_count(),
                     links};
    };
    // Taken while the game scene is up, so its single node is part of the base and every trip must
    // end in that scene too.
    Count base = count();
    for (int i = 0; i < 10; ++i) {
        host->change_scene(MainMenu::SCENE);
        frame();
        MainMenu* m = menu();
        ASSERT_NE(m, nullptr);
        m->_open("profile");  // a pop tween, the autostart timer and every connection are live now
        Count busy = count();
        // Proves that the counters really see the menu; without these checks the equality below
        // could hold for counters that never move.
        EXPECT_GT(busy.nodes, base.nodes + 50);
        EXPECT_GT(busy.links, base.links);
        EXPECT_GT(busy.timers, base.timers);
        EXPECT_GT(busy.tweens, base.tweens);
        host->change_scene(MainMenu::GAME_SCENE);
        frame();
        // Exact equality: even one leftover node, timer, tween or connection fails, and the trip
        // number shows when it began.
        EXPECT_EQ(count(), base) << "trip " << i;
    }
}

}  // namespace

namespace {

TEST_F(MenuFixture, DevMagnetSetsTheOfflineMagnetClampedBeforeTheAvatarIsBuilt) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    engine::set_env("QUILLORY_DEV_MAGNET", "999");
    start();
    // 999 is cut down to the last valid index.
    EXPECT_EQ(game().magnet, int(game().MAGNETS.size()) - 1);
    engine::set_env("QUILLORY_DEV_MAGNET", "-7");
    // The new menu reads the switch again. The magnet stands at the top index by now, so the -1
    // below must come from clamping -7 and not from the starting value.
    host->reload_scene();
    frame();
    EXPECT_EQ(game().magnet, -1);
}

TEST_F(MenuFixture, DevMagnetIsIgnoredOnline) {
    // SetUp has cleared the offline switch, so the services start online and the magnet keeps its
    // starting value of -1.
    engine::set_env("QUILLORY_DEV_MAGNET", "2");
    start();
    EXPECT_EQ(game().magnet, -1);
}

}  // namespace
