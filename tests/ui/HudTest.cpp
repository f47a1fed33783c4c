// The HUD shell: the eased money counter, the backpack pill, the bottom row, the tutorial card, the hint,
// the touch hit test and the window test.
#include <gtest/gtest.h>

#include <functional>

#include "actors/EmoteBubbles.h"
#include "actors/JumpButton.h"
#include "actors/Player.h"
#include "actors/TouchStick.h"
#include "engine/core/Env.h"
#include "kits/ColorOps.h"
#include "tests/engine/ui/Events.h"
#include "tests/ui/HudFixture.h"
#include "ui/CaseOpen.h"
#include "ui/EmoteWheel.h"
#include "ui/Inventory.h"
#include "ui/Minimap.h"
#include "ui/ProfileCard.h"

using hudtest::HudFixture;

namespace {

// Compares each channel with a tolerance of 0.002, because blended colours rarely match to the
// last bit.
bool near(glm::vec4 a, glm::vec4 b) {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec4(0.002f)));
}

}  // namespace

TEST_F(HudFixture, MoneyEasesTowardTheTargetAndSnapsWithinHalf) {
    make();
    EXPECT_EQ(hud->money_label->text, "0");
    game().money = 1e6;
    struct Step {
        int frames;  // frames run since the money changed
        const char* shows;
    };
    // 181K after one frame means about 18 percent of the gap was closed. Repeating that share
    // leaves less than 1 coin after 72 frames, still shown as 999K, and less than half a coin
    // after 73, which reads 1.0M.
    const Step steps[] = {{1, "181K"}, {72, "999K"}, {73, "1.0M"}};
    int done = 0;
    for (const Step& s : steps) {
        // Frame counts are totals since the change, so done carries over: the second step runs 71
        // more frames and the third just one.
        while (done < s.frames) {
            frame();
            ++done;
        }
        EXPECT_EQ(hud->money_label->text, s.shows) << "after " << s.frames << " frames";
    }
    frame();  // within 0.5 now: exactly the target
    // The raw value is compared because the label already reads 1.0M before the counter has truly
    // arrived.
    EXPECT_EQ(hud->_shown, 1e6);
}

TEST_F(HudFixture, BackpackPillShowsFullAndFillStates) {
    make();
    Game& g = game();
    int cap = g.bag_capacity();
    struct Case {
        int n;
        bool full;
        float k;
    };
    // k is the share of the bag that is full. It sets both the width of the fill and its colour.
    const Case cases[] = {{0, false, 0.0f}, {cap / 2, false, 0.5f}, {cap, true, 1.0f}};
    for (const Case& c : cases) {
        g.bag_n = c.n;
        // bag_n is written directly, so the signal has to be sent by hand for the pill to learn of
        // it.
        g.wallet_changed.emit();
        frame();
        const auto* st = hud->bag_pill->style.get();
        const auto* fill = hud->bag_fill->style.get();
        EXPECT_EQ(hud->bag_label->text, Game::fmt(c.n) + "/" + Game::fmt(cap));
        if (c.full) {
            EXPECT_TRUE(near(st->bg, glm::vec4(0.62f, 0.1f, 0.08f, 0.8f)));
            EXPECT_TRUE(near(st->border_color, UIKit::GOLD));
            // A full bag is shown by the red pill and gold border alone; the fill turns
            // transparent though it still spans the whole width.
            EXPECT_EQ(fill->bg.a, 0.0f);
        } else {
            EXPECT_TRUE(near(st->bg, UIKit::GLASS)) << c.n;
            // The blend weight is k squared, so the fill stays green for longer: at half full it
            // is only 0.25 of the way to orange.
            glm::vec4 want = ColorOps::mix(UIKit::GREEN, UIKit::ORANGE, c.k * c.k);
            want.a = 0.55f;
            EXPECT_TRUE(near(fill->bg, want)) << c.n;
        }
        // The fill is measured against the room inside the pill's margins, not its outer width. At
        // half full it covers half of that, give or take a pixel.
        float content = hud->bag_pill->size().x - st->margin_left - st->margin_right;
        EXPECT_NEAR(hud->bag_fill->size().x, c.k * content, 1.0f) << c.n;
    }
}

TEST_F(HudFixture, BottomRowMakesRoomForTheJumpButton) {
    struct Case {
        glm::vec2 viewport;
        bool jump;
        float card_w, overlap;
        bool bag_icon;
    };
    // Only the narrow screen with a jump button has the two overlapping, by 116 px. At 1280 wide
    // the button clears the centred card, and without a button nothing is in the way.
    const Case cases[] = {
        {{720, 1280}, true, 540, 116, false},
        {{1280, 720}, true, 540, 0, true},
        {{720, 1280}, false, 540, 0, true},
    };
    for (const Case& c : cases) {
        // The fixture is restarted by hand so that each case builds a new HUD. The third case
        // relies on this also clearing the jump button switch, since it expects no overlap.
        TearDown();
        SetUp();
        // Set after the restart and before make(), so that the new HUD is built with the switch in
        // place.
        if (c.jump) engine::set_env("QUILLORY_DEV_JUMPBTN", "1");
        make(true, c.viewport);
        hud->set_teleport_visible(true);
        for (int i = 0; i < 20; ++i) frame();
        EXPECT_EQ(hud->_card_w, c.card_w);
        EXPECT_EQ(hud->_overlap, c.overlap);
        // The overlap is added to the right margin only. The card keeps its 540 px and its content
        // moves left, out from under the button; the bag icon gives up its place for this.
        EXPECT_EQ(hud->tp_panel->style->margin_right, hud->tp_panel->style->margin_left + c.overlap);
        EXPECT_EQ(hud->tut_panel->style->margin_right, hud->tut_panel->style->margin_left + c.overlap);
        EXPECT_EQ(hud->tp_bag_icon->visible, c.bag_icon);
        EXPECT_FLOAT_EQ(hud->tp_panel->size().x, c.card_w);
    }
}

TEST_F(HudFixture, TutorialStepsPopAndRecordOnceEach) {
    make(false);
    game().level = "tutorial";
    hud->set_tutorial("Walk to the coins", "Hold and drag");
    frame();
    EXPECT_TRUE(hud->tut_panel->visible);
    EXPECT_LT(hud->tut_panel->scale.x, 1.0f);  // popping in
    // Repeating the same title and subtitle must not record the step again, so callers may send
    // the current step as often as they like.
    hud->set_tutorial("Walk to the coins", "Hold and drag");
    EXPECT_EQ(tracked("tutorial_step"), 1);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FLOAT_EQ(hud->tut_panel->scale.x, 1.0f);

    // The title identifies the step. A changed subtitle updates the text but neither restarts the
    // pop nor records anything.
    hud->set_tutorial("Walk to the coins", "Now sell");
    frame();
    EXPECT_EQ(hud->tut_panel->scale.x, 1.0f);  // no pop for a new subtitle
    EXPECT_EQ(hud->_tut_sub->text, "Now sell");
    EXPECT_EQ(tracked("tutorial_step"), 1);

    // An empty title hides the card and also forgets the step, so the same title afterwards counts
    // as a new one and the total rises to 2. An empty subtitle hides only its own line.
    hud->set_tutorial("", "");
    EXPECT_FALSE(hud->tut_panel->visible);
    hud->set_tutorial("Walk to the coins", "");
    EXPECT_TRUE(hud->tut_panel->visible);
    EXPECT_FALSE(hud->_tut_sub->visible);
    EXPECT_EQ(tracked("tutorial_step"), 2);
}

TEST_F(HudFixture, HideHintFadesOnlyOnce) {
    make();
    ASSERT_TRUE(hud->hint->visible);
    // hide_hint() is called on every frame. If each call started the fade over, the hint could not
    // reach 0 in the 30 frames of the second loop.
    for (int i = 0; i < 20; ++i) {
        hud->hide_hint();
        frame();
    }
    EXPECT_TRUE(hud->hint->visible);
    EXPECT_LT(hud->hint->modulate.a, 1.0f);
    for (int i = 0; i < 30; ++i) {
        hud->hide_hint();
        frame();
    }
    EXPECT_FALSE(hud->hint->visible);
    EXPECT_EQ(hud->hint->modulate.a, 0.0f);
    // The finished fade left the alpha at 0. Making the hint visible again does not restore it,
    // and that is what makes the next call do nothing.
    hud->hint->visible = true;
    hud->hide_hint();  // a hint that is not fully opaque is left alone
    frame();
    EXPECT_TRUE(hud->hint->visible);
}

TEST_F(HudFixture, IsBlockingFollowsTheOrderedControls) {
    make();
    glm::vec2 avatar = hud->avatar_btn->global_rect().center();
    glm::vec2 settings = hud->menu_btn->global_rect().center();
    glm::vec2 open_ground(360, 700);
    EXPECT_TRUE(hud->is_blocking(avatar));
    EXPECT_TRUE(hud->is_blocking(settings));
    EXPECT_FALSE(hud->is_blocking(open_ground));
    EXPECT_FALSE(hud->is_blocking(hud->money_pill->global_rect().center()));  // the top bar never blocks

    hud->set_tutorial("Step", "");
    frame();
    // The tutorial card does not block either, so a walk may begin with a finger on it.
    EXPECT_FALSE(hud->is_blocking(hud->tut_panel->global_rect().center()));

    hud->set_teleport_visible(true);
    // The card pops in, so its rectangle is read only after the animation has had time to finish.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_TRUE(hud->is_blocking(hud->tp_panel->global_rect().center()));
    hud->set_teleport_visible(false);

    hud->open_menu();
    EXPECT_TRUE(hud->is_blocking(open_ground));
    EXPECT_TRUE(hud->window_open());
    hud->close_menu();
    EXPECT_FALSE(hud->is_blocking(open_ground));
    EXPECT_FALSE(hud->window_open());

    hud->open_rebirth();
    frame();
    EXPECT_TRUE(hud->is_blocking(hud->rebirth_panel->global_rect().center()));
    // The rebirth panel blocks just its own area, yet window_open() is true: the two functions
    // answer different questions, and a window may be open while touches beside it still steer.
    EXPECT_FALSE(hud->is_blocking(glm::vec2(360, 300)));
    EXPECT_TRUE(hud->window_open());
    hud->_rb_confirm->visible = true;
    EXPECT_TRUE(hud->is_blocking(glm::vec2(360, 300)));  // the confirmation blocks everywhere
    hud->_rb_confirm->visible = false;
    // The panel is hidden by its flag before the shop opens, so the last checks see the shop
    // alone.
    hud->rebirth_panel->visible = false;

    hud->open_shop("magnet");
    frame();
    EXPECT_TRUE(hud->is_blocking(hud->panel->global_rect().center()));
    EXPECT_TRUE(hud->window_open());
}

TEST_F(HudFixture, TheEmoteWheelTheMinimapAndTheJumpButtonBlockTheStick) {
    engine::set_env("QUILLORY_DEV_JUMPBTN", "1");
    make();
    auto* map = hud->overlay->add<Minimap>();
    map->picture = engine::Texture::wrap(0, {4, 4}, false);  // the map hits only once it has a picture
    hud->minimap = map;
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(hud->jump_btn->visible);
    using glm::vec2;
    const vec2 jump = hud->jump_btn->global_rect().center();
    const float jump_r = hud->jump_btn->global_rect().size.x * 0.5f;
    const vec2 emote = hud->emote_wheel->btn_c;
    // A function rather than a stored point, because toggling the map changes its position and
    // size; the jump and emote buttons stay put and are read once.
    auto map_c = [&] { return map->position() + map->centre(); };
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<vec2()> point;
        bool blocks;
    };
    // The pairs of distances enclose each limit. The open wheel ends between 190 and 192 px from
    // its centre; the small map, with a radius of 95, reaches 7 but not 9 px past its rim; the
    // jump button reaches 11 but not 13 px past its circle.
    const std::vector<Case> cases = {
        {"emote button", [] {}, [&] { return emote; }, true},
        {"beside the emote button", [] {}, [&] { return emote - vec2(57, 0); }, false},
        {"open wheel, 190 out", [&] { hud->emote_wheel->_set_open(true); },
         [&] { return hud->emote_wheel->wheel_c() + vec2(0, 190); }, true},
        {"open wheel, 192 out", [&] { hud->emote_wheel->_set_open(true); },
         [&] { return hud->emote_wheel->wheel_c() + vec2(0, 192); }, false},
        {"small map, 7 past its rim", [] {}, [&] { return map_c() + vec2(-95 - 7, 0); }, true},
        {"small map, 9 past its rim", [] {}, [&] { return map_c() + vec2(-95 - 9, 0); }, false},
        {"large map, off the small circle", [&] { map->toggle(); }, [&] { return map_c() + vec2(-250, 0); },
         true},
        {"jump button, 11 past its circle", [] {}, [&] { return jump + vec2(-jump_r - 11, 0); }, true},
        {"jump button, 13 past its circle", [] {}, [&] { return jump + vec2(-jump_r - 13, 0); }, false},
        {"hidden jump button", [&] { hud->jump_btn->visible = false; }, [&] { return jump; }, false},
    };
    for (const Case& c : cases) {
        c.setup();
        // Lets the wheel or map finish opening before the point is worked out, since c.point() is
        // evaluated only after this.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(hud->is_blocking(c.point()), c.blocks) << c.name;
        // Puts the wheel, map and jump button back after each case, so that no case depends on the
        // one before it.
        hud->emote_wheel->_set_open(false);
        if (map->expanded) map->toggle();
        hud->jump_btn->visible = true;
        for (int i = 0; i < 30; ++i) frame();
    }

    // A second finger on the held jump button or on the large map being panned never takes the stick.
    auto second_finger = [&](vec2 first, vec2 second) {
        // The first finger stays down while the second lands and drags 80 px upward, enough to
        // move the stick if it had been taken.
        engine::InputEvent a = test_events::touch(0, true, first), b = test_events::touch(1, true, second),
                           d = test_events::drag(1, second + vec2(0, -80), vec2(0, -80));
        ui->route_event(a);
        ui->route_event(b);
        ui->route_event(d);
        // Read while both fingers are down, because lifting them would release the stick and hide
        // the result.
        const bool walked = hud->joystick->is_active() || hud->joystick->output != vec2(0);
        engine::InputEvent ua = test_events::touch(0, false, first),
                           ub = test_events::touch(1, false, second);
        // Both fingers are lifted again so that the next call starts with nothing held.
        ui->route_event(ub);
        ui->route_event(ua);
        return walked;
    };
    // The second finger lands 5 px outside the jump button's circle, within the margin of the
    // cases above, where a thumb may easily slip.
    EXPECT_FALSE(second_finger(jump, jump + vec2(-jump_r - 5, 0)));
    EXPECT_FALSE(hud->jump_btn->is_held());
    map->toggle();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(second_finger(map_c() + vec2(0, 100), map_c() + vec2(-200, 0)));
    // Elsewhere a finger does take it.
    map->toggle();
    for (int i = 0; i < 30; ++i) frame();
    // The counter-check: the same gesture on open ground does reach the stick, which shows that
    // the helper can return true and the two results before it mean something.
    EXPECT_TRUE(second_finger(jump, vec2(300, 800)));
}

TEST_F(HudFixture, SellCardPopsAndEmitsTeleport) {
    make();
    int pressed = 0;
    hud->teleport_pressed.connect([&] { ++pressed; });
    hud->set_teleport_visible(true);
    frame();
    // One frame in, the pop is still below full size; 30 frames later it has ended at exactly 1.
    EXPECT_LT(hud->tp_panel->scale.x, 1.0f);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FLOAT_EQ(hud->tp_panel->scale.x, 1.0f);
    hud->tp_btn->pressed.emit();
    EXPECT_EQ(pressed, 1);
}

TEST_F(HudFixture, TheShopListAndTheSellCardTakeTurnsOverTheirBand) {
    make();
    int sells = 0;
    hud->teleport_pressed.connect([&] { ++sells; });
    auto settle = [&] {
        for (int i = 0; i < 30; ++i) frame();
    };
    // the card first, then the list: the list's third row lies under the card's band
    game().money = 1000;  // the rows' prices can be paid
    hud->set_teleport_visible(true);
    settle();
    EXPECT_TRUE(hud->tp_panel->visible);
    // Recorded while the card is showing, because opening the list hides it.
    const engine::Rect2 band = hud->tp_panel->global_rect();
    hud->open_shop("bag");
    settle();
    ASSERT_TRUE(hud->panel->visible);
    // Checked before rows[2] is used, as indexing a map with a missing key would quietly add an
    // empty entry.
    ASSERT_TRUE(hud->rows.count(2));
    engine::Button* third = hud->rows[2].btn;
    const engine::Rect2 row = third->global_rect();
    // The rest of the test has meaning only if the two really share some area; if the layout
    // changes so that they don't, it stops here.
    ASSERT_GT(band.intersection(row).size.x * band.intersection(row).size.y, 0.0f);
    EXPECT_FALSE(hud->tp_panel->visible);
    // a click there presses the row, never SELL
    int row_presses = 0;
    third->pressed.connect([&] { ++row_presses; });
    // The click goes to the middle of the shared area, where either control could have taken it.
    const glm::vec2 at = band.intersection(row).center();
    engine::InputEvent down = test_events::mouse(true, at), up = test_events::mouse(false, at);
    ui->route_event(down);
    ui->route_event(up);
    EXPECT_EQ(row_presses, 1);
    EXPECT_EQ(sells, 0);
    // the card comes back, with its pop, once the list closes
    hud->close_shop();
    // The card is visible again after the first frame; its pop is measured one frame later.
    frame();
    EXPECT_TRUE(hud->tp_panel->visible);
    frame();
    EXPECT_LT(hud->tp_panel->scale.x, 1.0f);
    // the list first, then the card: it waits; walking out of the zone hides the list and shows the card
    hud->set_teleport_visible(false);
    hud->open_shop("bag");
    hud->set_teleport_visible(true);
    frame();
    EXPECT_FALSE(hud->tp_panel->visible);
    // The panel is hidden directly, without close_shop(). The card must therefore follow the
    // panel's visibility and not wait for the closing signal.
    hud->panel->visible = false;
    frame();
    EXPECT_TRUE(hud->tp_panel->visible);
    hud->set_teleport_visible(false);
    frame();
    EXPECT_FALSE(hud->tp_panel->visible);
}

TEST_F(HudFixture, NoShopListOpensUnderTheCelebration) {
    make();
    hud->open_shop("bag");
    frame();
    // Starting the celebration closes an open list and clears shop_kind. While the banner is up a
    // further open_shop() is refused outright, so no kind is left set for a panel nobody sees.
    hud->celebrate("WELL DONE!", "Time for the real world!");
    frame();
    EXPECT_FALSE(hud->panel->visible);
    EXPECT_EQ(hud->shop_kind, "");
    hud->open_shop("bag");  // the player walks into a stall while the banner is up
    frame();
    EXPECT_FALSE(hud->panel->visible);
    EXPECT_EQ(hud->shop_kind, "");
}

TEST_F(HudFixture, CelebrationHidesTheTutorialAndDimsTheScreen) {
    make();
    hud->set_tutorial("Step", "");
    hud->celebrate("WELL DONE!", "Off to the meadow");
    // Checked before any frame has run: the tutorial card goes at once, not with the fade of the
    // banner.
    EXPECT_FALSE(hud->tut_panel->visible);
    ASSERT_NE(hud->celebration, nullptr);
    for (int i = 0; i < 40; ++i) frame();
    // The cast requires celebration to be a ColorRect. After 40 frames its dimming has settled at
    // 0.55, so the world stays partly visible behind it.
    EXPECT_NEAR(static_cast<engine::ColorRect*>(hud->celebration)->color.a, 0.55f, 1e-4);
    // STOP makes the banner keep pointer events from the controls behind it.
    EXPECT_EQ(hud->celebration->mouse_filter, engine::MouseFilter::STOP);
}

TEST_F(HudFixture, AnOpenProfileCardBlocksEverywhereTheChestScreenDoesNot) {
    make();
    glm::vec2 open_ground(360, 700);
    hud->case_open->visible = true;  // shown: touches outside the listed controls still steer
    EXPECT_FALSE(hud->is_blocking(open_ground));
    EXPECT_TRUE(hud->window_open());
    hud->case_open->visible = false;
    hud->open_profile(net().sid);
    frame();
    ASSERT_TRUE(hud->profile->visible);
    EXPECT_TRUE(hud->is_blocking(open_ground));
    // A point close to the lower left corner, to show that the blocking is not limited to the
    // card's own rectangle.
    EXPECT_TRUE(hud->is_blocking(glm::vec2(5, 1270)));
    EXPECT_TRUE(hud->window_open());
}

TEST_F(HudFixture, EachOfTheHudsButtonsOpensItsWindowWhenClicked) {
    make();
    hud->minimap = hud->overlay->add<Minimap>();  // the inventory button stands under it
    frame();
    frame();
    struct Case {
        const char* name;
        // A pointer to member lets the table name a button of the HUD, which is then looked up
        // when its case runs.
        engine::Button* Hud::*button;
        std::function<bool()> opened;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"avatar: own profile card", &Hud::avatar_btn, [&] { return hud->profile->visible; },
         [&] { hud->profile->close(); }},
        {"settings: pause menu", &Hud::menu_btn,
         [&] { return hud->menu_open && hud->menu_layer->visible && hud->_card(hud->_menu_main)->visible; },
         [&] { hud->close_menu(); }},
        {"chest icon: inventory", &Hud::inv_btn, [&] { return hud->menu_open && hud->inventory->visible; },
         [&] { hud->inventory->close(); }},
    };
    for (const Case& c : cases) {
        engine::Button* b = hud->*c.button;
        // A hidden button could not receive the click, so this stops the test before the later
        // checks mislead.
        ASSERT_TRUE(b && b->is_visible_in_tree()) << c.name;
        EXPECT_FALSE(c.opened()) << c.name;
        const glm::vec2 at = b->global_rect().center();
        // The clicks are routed through the whole interface instead of emitting pressed, so a
        // control lying over the button would make the case fail.
        engine::InputEvent down = test_events::mouse(true, at), up = test_events::mouse(false, at);
        EXPECT_TRUE(ui->route_event(down)) << c.name;
        EXPECT_TRUE(ui->route_event(up)) << c.name;
        frame();
        EXPECT_TRUE(c.opened()) << c.name;
        c.close();
        // The next button is clicked only after the closed window has had a few frames to go away.
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_FALSE(c.opened()) << c.name;
    }
}

TEST_F(HudFixture, InventoryAndEmoteButtonsStandUnderTheMinimap) {
    make();
    EXPECT_FALSE(hud->inv_btn->visible);  // no minimap yet: not placed
    auto* map = hud->overlay->add<Minimap>();
    hud->minimap = map;
    frame();
    frame();
    // circle_rect() is relative to the map, so the map's position is added before comparing it
    // with the button's place.
    engine::Rect2 r = map->circle_rect();
    glm::vec2 at = map->position();
    EXPECT_TRUE(hud->inv_btn->visible);
    EXPECT_TRUE(hud->emote_wheel->visible);
    // The button's right edge stands 4 px beyond the circle and its top 16 px below it; the emote
    // button is then centred on the same vertical line.
    EXPECT_FLOAT_EQ(hud->inv_btn->rect().end().x, at.x + r.end().x + 4.0f);
    EXPECT_FLOAT_EQ(hud->inv_btn->rect().pos.y, at.y + r.end().y + 16.0f);
    EXPECT_FLOAT_EQ(hud->emote_wheel->btn_c.x, hud->inv_btn->rect().center().x);
    EXPECT_TRUE(hud->is_blocking(hud->inv_btn->global_rect().center()));
    hud->open_menu();
    frame();
    // Both buttons leave the screen while the menu is open.
    EXPECT_FALSE(hud->inv_btn->visible);
    EXPECT_FALSE(hud->emote_wheel->visible);
}

TEST_F(HudFixture, TutorialCardRisesAboveAnOpenShop) {
    make();
    hud->set_tutorial("Buy a magnet!", "");
    frame();
    EXPECT_EQ(hud->tut_panel->offset_bottom, Hud::BOTTOM_ROW_BOTTOM);
    hud->open_shop("magnet");
    frame();
    frame();
    float panel_top = hud->panel->rect().pos.y;
    // The offset is counted from the overlay's bottom edge, so it is negative. With the panel's
    // top at 800 on a 1280 px overlay it is 800 - 1280 - 12 = -492, and the card's top edge lies
    // 150 px higher, at -642.
    EXPECT_FLOAT_EQ(hud->tut_panel->offset_bottom, panel_top - hud->overlay->size().y - 12.0f);
    EXPECT_FLOAT_EQ(hud->tut_panel->offset_top, hud->tut_panel->offset_bottom - 150.0f);
    // The same 12 px gap checked on the final rectangle, in case the offsets are right but the
    // layout is not.
    EXPECT_LE(hud->tut_panel->rect().end().y, panel_top - 12.0f + 0.5f);
}

TEST_F(HudFixture, WithoutATouchScreenTheJumpButtonNeverShows) {
    make();
    for (int i = 0; i < 3; ++i) frame();
    // The jump button switch is not set here, so the button stays off and the bottom row reserves
    // no room for it.
    EXPECT_FALSE(hud->_jump_enabled);
    EXPECT_FALSE(hud->jump_btn->visible);
    EXPECT_EQ(hud->_overlap, 0.0f);
}

TEST_F(HudFixture, PendingTimersTweensAndNotificationsOutliveNothing) {
    make();
    hud->open_shop("magnet");  // the scroll to the next tier waits a frame
    hud->open_menu();
    hud->_reset_btn->pressed.emit();  // a 3 s timer
    hud->_coin_btn->pressed.emit();   // a 0.35 s echo
    hud->set_teleport_visible(true);  // tweens on cards
    hud->celebrate("WELL DONE!", "");
    // The scene's pointer is cleared before the HUD is removed and the fixture's after it, because
    // the frames that follow must not reach it through either.
    scene->hud = nullptr;
    scene->remove_child(hud);  // the scene goes away with everything pending
    hud = nullptr;
    // Runs well past the 3 s timer and the 0.35 s echo, so that everything pending comes due after
    // the HUD is gone.
    for (int i = 0; i < 240; ++i) frame();
    game().money += 5;
    // A handler still connected on behalf of the removed HUD would be called here. Getting to the
    // end without a crash is the result being tested.
    game().wallet_changed.emit();
    game().stats_changed.emit();
    game().biomes_changed.emit();
    SUCCEED();
}

TEST_F(HudFixture, PlayersReachTheBubblesOnlyWhileTheHudLives) {
    make();
    // Players reach the bubbles through a shared handle that does not keep them alive: it must
    // turn null once the HUD that holds them is removed.
    ASSERT_NE(Player::bubbles.get(), nullptr);
    EXPECT_TRUE(hud->is_ancestor_of(Player::bubbles.get()));
    scene->hud = nullptr;
    scene->remove_child(hud);
    hud = nullptr;
    EXPECT_EQ(Player::bubbles.get(), nullptr);
}

TEST_F(HudFixture, SafeAreaInsetsScaleFromWindowPointsToTheViewport) {
    struct Case {
        glm::vec2 viewport;
        glm::ivec2 window;
        engine::IRect safe;
        glm::vec4 want;
    };
    // Insets are left, top, right, bottom. In the second case the scale is 720 / 360 = 2: the top
    // is 22 * 2 = 44, the bottom (640 - 22 - 600) * 2 = 36. In the third it is 2276 / 1280, about
    // 1.78, so 44 points become 78.2. A window of size 0 gives no insets instead of a division by
    // zero.
    const Case cases[] = {
        {{720, 1280}, {360, 640}, {0, 0, 360, 640}, {0, 0, 0, 0}},
        {{720, 1280}, {360, 640}, {0, 22, 360, 600}, {0, 44, 0, 36}},  // notch and home bar
        {{2276, 1280}, {1280, 720}, {44, 0, 1192, 700}, {78.2f, 0, 78.2f, 35.6f}},
        {{720, 1280}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        glm::vec4 got = Hud::safe_insets(c.viewport, c.window, c.safe);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 0.1f) << i;
    }
}

TEST_F(HudFixture, RailSwitchMovesTheSettingsButtonLeft) {
    // Set before make(), so that the HUD is laid out with the switch already on.
    engine::set_env("QUILLORY_DEV_RAIL", "1");
    make();
    EXPECT_TRUE(Hud::duo_outer());
    // On the 720 px wide screen the button's right edge normally keeps 34 px from the side; the
    // switch moves it further left by CAMERA_SHIFT.
    EXPECT_FLOAT_EQ(hud->menu_btn->global_rect().end().x, 720.0f - 34.0f - Hud::CAMERA_SHIFT);
    // The environment belongs to the whole process, so the switch is removed to keep it from
    // reaching tests that run later.
    engine::set_env("QUILLORY_DEV_RAIL", std::nullopt);
}
