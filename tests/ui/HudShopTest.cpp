// The shop panel: info lines, row states, the scroll to the next tier and the HUD's own touch scrolling.
#include <gtest/gtest.h>

#include "engine/ui/Widgets.h"
#include "kits/ColorOps.h"
#include "tests/engine/ui/Events.h"
#include "tests/services/GameTestSupport.h"
#include "tests/ui/HudFixture.h"
#include "ui/CaseOpen.h"
#include "ui/ItemIcon.h"
#include "ui/MoneyIcon.h"

using engine::Json;
using hudtest::HudFixture;
using test_events::drag;
using test_events::touch;

namespace {

// The small economy with ten magnets and the example rows of the shop's tables.
Json shop_economy() {
    // Starts from the shared small economy and replaces just the tables the shop reads. Magnets
    // cost 100 to 1000 in steps of 100, and only tier 1 has a multiplier above 1, so only its info
    // line gets a second row.
    Json e = gametest::small_economy();
    Json mags = Json::array();
    for (int i = 0; i < 10; ++i)
        mags.push_back({{"name", "m" + std::to_string(i)},
                        {"cost", 100.0 * (i + 1)},
                        {"range", 6},
                        {"rate", 1.5},
                        {"mult", i == 1 ? 3 : 1},
                        {"size", 1.0},
                        {"body", "ff0000"},
                        {"tip", "ffffff"},
                        {"laser", "0000ff"}});
    e["magnets"] = mags;
    // The bonuses 0.125 and 0.145 fall on 12.5 and 14.5 percent, the halves that show which way
    // the info line rounds.
    e["hats"] = Json::array({{{"name", "none"}, {"cost", 0}, {"sell_bonus", 0.0}},
                             {{"name", "h1"}, {"cost", 50}, {"sell_bonus", 0.125}},
                             {{"name", "h2"}, {"cost", 500}, {"sell_bonus", 0.145}},
                             {{"name", "h3"}, {"cost", 5000}, {"sell_bonus", 0.5}}});
    e["shoes"] = Json::array({{{"name", "plain"}, {"cost", 0}, {"speed", 1.0}},
                              {{"name", "fast"}, {"cost", 20}, {"speed", 1.25}}});
    // The chest info lines print pet names, so the first three pets get short known ones. The base
    // table must already hold at least three.
    e["pets"][0]["name"] = "A";
    e["pets"][1]["name"] = "B";
    e["pets"][2]["name"] = "C";
    // Prices 100, 50, 100, 50 give two pairs of ties for the ordering test. The weights of c0 add
    // up to 4, so its shares are 1/4, 1/4 and 2/4; those of c1 add up to 0, which would divide by
    // zero if not handled apart.
    e["chests"] = Json::array({{{"name", "c0"}, {"cost", 100}, {"pets", {{0, 1.0}, {1, 1.0}, {2, 2.0}}}},
                               {{"name", "c1"}, {"cost", 50}, {"pets", {{1, 0.0}, {2, 0.0}}}},
                               {{"name", "c2"}, {"cost", 100}, {"pets", {{0, 1.0}}}},
                               {{"name", "c3"}, {"cost", 50}, {"pets", {{0, 1.0}}}}});
    return e;
}

}  // namespace

TEST_F(HudFixture, InfoLinesFollowTheirKinds) {
    make();
    use_economy(shop_economy());
    struct Case {
        const char* kind;
        int tier;
        const char* line;
    };
    // Tier 0 of hats and shoes has its own wording instead of "+0%", and a tier beyond the table,
    // such as magnet 99, gives an empty line rather than reading out of range.
    const Case cases[] = {
        {"magnet", 0, "Range 6.0m   1.5 coins/s"},
        {"magnet", 1, "Range 6.0m   1.5 coins/s\nx3 coins per pickup!"},
        {"bag", 1, "Carries 50 coins"},
        {"hat", 0, "Your own head!"},
        {"hat", 1, "+13% money when you sell"},
        {"hat", 2, "+15% money when you sell"},  // 14.5 rounds away from zero
        {"shoes", 0, "Free and breezy"},
        {"shoes", 1, "+25% walking speed"},
        {"pet", 0, "A 25%, B 25%, C 50%"},
        {"pet", 1, "B 0%, C 100%"},  // weights summing to 0: the draw always gives the last pet
        {"magnet", 99, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Hud::info_line(c.kind, c.tier), c.line) << c.kind << c.tier;
}

TEST_F(HudFixture, PercentRoundsHalvesAwayFromZero) {
    make();
    // 0.125 is exact in binary but 0.145 is not, so scaling it by 100 may land just under 14.5;
    // the result must be 15 all the same. Negative halves mirror the positive ones, and -0.145
    // gives -15.
    const std::pair<double, int> cases[] = {{0.145, 15},   {0.125, 13}, {0.124, 12},
                                            {-0.145, -15}, {0.0, 0},    {1.0, 100}};
    for (auto [f, want] : cases) EXPECT_EQ(Hud::percent(f), want) << f;
}

TEST_F(HudFixture, PetRowsFollowCostKeepingTableOrderOnTies) {
    make();
    use_economy(shop_economy());
    // Chests 1 and 3 cost 50, chests 0 and 2 cost 100. Within each price the lower index stays
    // first, so the sort must be stable.
    EXPECT_EQ(Hud::chest_order(), (std::vector<int>{1, 3, 0, 2}));
    hud->open_shop("pet");
    frame();
    std::vector<int> shown;
    // Each child of the list is matched back to its tier by pointer, so what is compared is the
    // order on screen and not the order in which rows stores its entries.
    for (size_t i = 0; i < hud->shop_list->child_count(); ++i)
        for (auto& [tier, r] : hud->rows)
            if (r.card_panel == hud->shop_list->child(i)) shown.push_back(tier);
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 0, 2}));
}

TEST_F(HudFixture, ScrollTargetIsTheTierAfterTheEquippedOne) {
    // The four cases fit min(owned + 1, count - 1): nothing equipped goes to tier 0, tier 3 to 4,
    // the last tier stays at 9, and an empty table gives -1, meaning no row to scroll to.
    const struct { int owned, count, want; } cases[] = {{-1, 10, 0}, {3, 10, 4}, {9, 10, 9}, {-1, 0, -1}};
    for (auto c : cases) EXPECT_EQ(Hud::scroll_target(c.owned, c.count), c.want) << c.owned;

    make();
    use_economy(shop_economy());
    game().magnet = 3;
    game().own_max["magnet"] = 3;
    hud->open_shop("magnet");
    // The scroll is put off by a frame after the shop opens, so one frame is not enough before
    // reading positions.
    frame();
    frame();
    engine::Rect2 view = hud->shop_scroll->global_rect();
    engine::Rect2 row = hud->rows[4].card_panel->global_rect();
    EXPECT_GT(hud->shop_scroll->scroll(), 0.0f);
    // Row 4 has to lie wholly inside the view, with half a pixel of slack for rounding at either
    // edge.
    EXPECT_GE(row.pos.y, view.pos.y - 0.5f);
    EXPECT_LE(row.end().y, view.end().y + 0.5f);
}

TEST_F(HudFixture, RowStatesFollowOwnershipAndMoney) {
    make();
    use_economy(shop_economy());
    Game& g = game();
    // Wearing hat 2 with own_max at 2 makes tiers 0 to 2 owned, while 100 coins cannot pay the
    // 5000 of tier 3. One opening thus shows owned, worn and unaffordable rows together.
    g.hat = 2;
    g.own_max["hat"] = 2;
    g.money = 100;
    hud->open_shop("hat");
    frame();
    struct Want {
        int tier;
        const char* label;
        bool enabled, blue, coin;
    };
    // Only the rows named in the list are checked, so later calls can name just the rows that
    // should have changed.
    auto check = [&](std::initializer_list<Want> wants) {
        for (const Want& w : wants) {
            const ShopRowRefs& r = hud->rows.at(w.tier);
            EXPECT_EQ(r.cost->text, w.label) << w.tier;
            EXPECT_EQ(!r.btn->disabled, w.enabled) << w.tier;
            EXPECT_EQ(r.blue, w.blue) << w.tier;
            EXPECT_EQ(r.coin->visible, w.coin) << w.tier;
        }
    };
    check({{0, "EQUIP", true, true, false},
           {1, "EQUIP", true, true, false},
           {2, "EQUIPPED", false, false, false},
           {3, "5000", false, false, true}});
    EXPECT_EQ(hud->rows.at(2).card->bg, ColorOps::hex("f1ffef"));
    EXPECT_EQ(hud->rows.at(2).card->border_color, ColorOps::hex("4fd35a"));

    g.equip("hat", 0);  // offline: at once, with stats_changed
    check({{0, "EQUIPPED", false, false, false}, {2, "EQUIP", true, true, false}});
    g.money = 6000;
    // Money is written straight into the field, which tells nobody; without this signal the rows
    // would keep their old state. At 6000 the row of tier 3 becomes enabled but keeps its price,
    // coin and non-blue look, since it is still a purchase.
    g.wallet_changed.emit();
    check({{3, "5000", true, false, true}});
}

TEST_F(HudFixture, ChestRowsShowHeldChests) {
    make();
    use_economy(shop_economy());
    Game& g = game();
    g.money = 0;
    hud->open_shop("pet");
    frame();
    EXPECT_EQ(hud->rows.at(0).have->text, "Opens right away!");
    EXPECT_EQ(hud->rows.at(0).cost->text, "100");
    EXPECT_TRUE(hud->rows.at(0).btn->disabled);
    // Two chests of kind 0 are held while the player has no money. Opening a held chest costs
    // nothing, so the button must be enabled and the coin beside the label hidden.
    g.chests = {2, 0, 0, 0};
    g.stats_changed.emit();
    EXPECT_EQ(hud->rows.at(0).have->text, "You have 2 unopened!");
    EXPECT_EQ(hud->rows.at(0).cost->text, "OPEN (2)");
    EXPECT_FALSE(hud->rows.at(0).btn->disabled);
    EXPECT_FALSE(hud->rows.at(0).coin->visible);
}

TEST_F(HudFixture, OfflinePurchasePopsTheRow) {
    make();
    use_economy(shop_economy());
    game().money = 1000;
    hud->open_shop("magnet");
    frame();
    hud->rows.at(0).btn->pressed.emit();
    EXPECT_EQ(game().magnet, 0);
    // Read without running a frame: the pop has to start within the press itself.
    EXPECT_GT(hud->rows.at(0).card_panel->scale.x, 1.0f);
    EXPECT_EQ(hud->rows.at(0).cost->text, "EQUIPPED");
}

TEST_F(HudFixture, OnlinePurchaseSendsAndKeepsThePrice) {
    make(false);
    use_economy(shop_economy());
    game().money = 1000;
    hud->open_shop("magnet");
    frame();
    hud->rows.at(0).btn->pressed.emit();
    // Online, the press changes nothing locally: the magnet stays at -1, the row does not pop and
    // the price remains, because the purchase is not applied before an answer arrives.
    EXPECT_EQ(game().magnet, -1);
    EXPECT_EQ(hud->rows.at(0).card_panel->scale.x, 1.0f);
    EXPECT_EQ(hud->rows.at(0).cost->text, "100");
}

TEST_F(HudFixture, TouchScrollStartsBeyondFourteenPixelsAndIgnoresPressesRightAfter) {
    make();
    use_economy(shop_economy());
    // Enough for any magnet, so a press that changes nothing can only have been ignored, not
    // refused for lack of money.
    game().money = 1e6;
    hud->open_shop("magnet");
    frame();
    frame();
    // The two frames above let the opening scroll happen first; otherwise it could still move the
    // list after this line sets it to the top.
    hud->shop_scroll->set_scroll(0);
    glm::vec2 p = hud->shop_scroll->global_rect().center();

    // 14 px and a lift: no scroll, the row's press goes through.
    engine::InputEvent first = touch(0, true, p);
    ui->route_event(first);
    engine::InputEvent d = drag(0, p + glm::vec2(0, -14), glm::vec2(0, -14));
    ui->route_event(d);
    // Exactly 14 px is still a tap. The limit must be passed, not just reached.
    EXPECT_FALSE(hud->_sc_dragging);
    EXPECT_EQ(hud->shop_scroll->scroll(), 0.0f);
    engine::InputEvent up = touch(0, false, p + glm::vec2(0, -14));
    ui->route_event(up);
    int before = game().magnet;
    // The row handler is called directly, straight after the lift. A tap must not start the 200 ms
    // pause that follows a drag.
    hud->_press_row(0);
    EXPECT_NE(game().magnet, before);

    // Further: a drag; a press within 200 ms of the lift is ignored, later ones are not.
    engine::InputEvent down = touch(0, true, p);
    ui->route_event(down);
    // Four moves of 20 px. The first already passes the limit, and the final scroll of 80 shows
    // that the opening 14 px are not lost. The clock advances between moves because a speed can
    // only be measured over elapsed time.
    for (int i = 1; i <= 4; ++i) {
        clk.advance(0.016);
        engine::InputEvent m = drag(0, p + glm::vec2(0, -20.0f * float(i)), glm::vec2(0, -20));
        ui->route_event(m);
    }
    EXPECT_TRUE(hud->_sc_dragging);
    EXPECT_EQ(hud->shop_scroll->scroll(), 80.0f);
    EXPECT_GT(hud->_sc_vel, 0.0f);
    engine::InputEvent lift = touch(0, false, p + glm::vec2(0, -80));
    ui->route_event(lift);
    int magnet = game().magnet;
    // 0.1 s after the lift falls inside the 200 ms pause; the further 0.15 s makes 0.25 s, past
    // it, and the same press then buys and equips tier 5.
    clk.advance(0.1);
    hud->_press_row(5);
    EXPECT_EQ(game().magnet, magnet);
    clk.advance(0.15);
    hud->_press_row(5);
    EXPECT_EQ(game().magnet, 5);
}

TEST_F(HudFixture, FlingGlidesUntilSlowAndATouchStopsIt) {
    make();
    use_economy(shop_economy());
    hud->open_shop("magnet");
    frame();
    frame();
    hud->shop_scroll->set_scroll(0);
    // The fling state is written by hand. _sc_pos is set along with the scroll so that the glide
    // starts from the place actually shown.
    hud->_sc_pos = 0;
    hud->_sc_vel = 600;
    frame();
    float after_one = hud->shop_scroll->scroll();
    EXPECT_GT(after_one, 0.0f);
    // The limit of 600 frames ends the loop even if the speed never falls below 15.
    for (int i = 0; i < 600 && std::abs(hud->_sc_vel) >= 15.0f; ++i) frame();
    float stopped = hud->shop_scroll->scroll();
    frame();
    EXPECT_EQ(hud->shop_scroll->scroll(), stopped);  // below 15 px/s nothing moves

    hud->shop_scroll->set_scroll(0);
    hud->_sc_pos = 0;
    hud->_sc_vel = 600;
    // Touching down is enough to stop the glide; no drag or lift is needed, and the next frame
    // must not move the list.
    engine::InputEvent t = touch(0, true, hud->shop_scroll->global_rect().center());
    ui->route_event(t);
    EXPECT_EQ(hud->_sc_vel, 0.0f);
    frame();
    EXPECT_EQ(hud->shop_scroll->scroll(), 0.0f);
}

TEST_F(HudFixture, ClosingTheShopEmitsAndOpeningTheMenuClosesIt) {
    make();
    int closed = 0;
    hud->shop_closed.connect([&] { ++closed; });
    hud->open_shop("bag");
    EXPECT_EQ(hud->shop_kind, "bag");
    hud->open_menu();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(hud->shop_kind, "");
    EXPECT_FALSE(hud->panel->visible);
    hud->close_menu();
    // The shop is already closed here, yet the count goes from 1 to 2. Listeners of shop_closed
    // must therefore cope with being told when no shop was open.
    hud->close_shop();  // emits whether or not it was shown
    EXPECT_EQ(closed, 2);
}

TEST_F(HudFixture, PetRowsOpenHeldChestsOrBuyOne) {
    make();
    use_economy(shop_economy());
    Game& g = game();
    g.money = 1000;
    hud->open_shop("pet");
    frame();
    // Rows are keyed by the chest's index in the table, not by place in the list: chest 3 is shown
    // second but is still rows.at(3), at a price of 50.
    hud->rows.at(3).btn->pressed.emit();  // none held: bought and opened
    EXPECT_EQ(hud->case_open->chest, 3);
    EXPECT_TRUE(hud->case_open->visible);
    EXPECT_EQ(g.money, 1000 - 50);
}

TEST_F(HudFixture, WheelOverTheListScrollsNinetyPixelsAndIsConsumed) {
    make();
    use_economy(shop_economy());
    hud->open_shop("magnet");
    frame();
    frame();
    hud->shop_scroll->set_scroll(0);
    // A leftover glide would carry the list on past the 90 px of the wheel step, so the wheel has
    // to cancel it.
    hud->_sc_vel = 300;
    engine::InputEvent w;
    w.type = engine::InputType::MOUSE_WHEEL;
    w.wheel = glm::vec2(0, -1);  // toward the user: down the list
    w.position = hud->shop_scroll->global_rect().center();
    EXPECT_TRUE(ui->route_event(w));
    EXPECT_EQ(hud->shop_scroll->scroll(), 90.0f);
    EXPECT_EQ(hud->_sc_vel, 0.0f);
    w.wheel = glm::vec2(0, 1);
    ui->route_event(w);
    EXPECT_EQ(hud->shop_scroll->scroll(), 0.0f);
    w.position = glm::vec2(10, 10);  // outside the list: left alone
    // The handler is called directly, so the result is its own: false leaves the event to others.
    EXPECT_FALSE(hud->_shop_input(w));
}
