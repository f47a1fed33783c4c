// The gate, festival and rebirth dialogs and the rebirth confirmation.
#include <gtest/gtest.h>

#include "tests/services/GameTestSupport.h"
#include "tests/ui/HudFixture.h"

using engine::Json;
using hudtest::HudFixture;

namespace {

// Changes the small economy where the dialogs show it: the coin values become the +5 and +12.5K of
// gate 1, the missing colour of biome 1 tests the white title, and mult_step drives the rebirth
// line.
Json dialog_economy(double mult_step) {
    Json e = gametest::small_economy();
    e["coin_types"][2]["value"] = 5;
    e["coin_types"][3]["value"] = 12500;
    e["biomes"][1].erase("color");
    e["biomes"][2]["color"] = "3a8fd8";
    e["rebirth"]["mult_step"] = mult_step;
    return e;
}

// Takes only the labels directly under the box, in child order; labels deeper down need a call on
// their own parent.
std::vector<std::string> texts(const engine::Node* box) {
    std::vector<std::string> out;
    for (const auto& ch : box->children())
        if (auto* l = dynamic_cast<const engine::Label*>(ch.get())) out.push_back(l->text);
    return out;
}

}  // namespace

TEST_F(HudFixture, GateButtonFollowsMoneyAndHidesOnceUnlocked) {
    make();
    use_economy(dialog_economy(1.0));
    Game& g = game();
    int closed = 0;
    hud->gate_closed.connect([&] { ++closed; });
    // One short of the price of 1000.
    g.money = 999;
    hud->open_gate(1);
    EXPECT_EQ(hud->gate_b, 1);
    EXPECT_EQ(hud->_gate_title->text, "TWO");
    EXPECT_EQ(hud->_gate_title->color, glm::vec4(1.0f));  // no colour: white
    EXPECT_EQ(hud->_gate_btn->text, "NEED MORE");
    EXPECT_TRUE(hud->_gate_btn->disabled);
    EXPECT_EQ(hud->_gate_price->text, "1000");
    std::vector<std::string> coins;
    for (const auto& e : hud->_gate_coins->children())
        for (const auto& s : texts(e.get())) coins.push_back(s);
    EXPECT_EQ(coins, (std::vector<std::string>{"+5", "+12.5K"}));

    g.money = 1000;
    // Setting money directly notifies nobody, so the signal is sent by hand to make the open
    // dialog refresh.
    g.wallet_changed.emit();
    EXPECT_EQ(hud->_gate_btn->text, "UNLOCK");
    EXPECT_FALSE(hud->_gate_btn->disabled);
    hud->_gate_btn->pressed.emit();  // offline: unlocked at once
    EXPECT_TRUE(g.is_biome_unlocked(1));
    EXPECT_FALSE(hud->gate_panel->visible);
    // Unlocking hides the panel without gate_closed; that signal is for a gate closed through
    // close_gate.
    EXPECT_EQ(closed, 0);

    hud->open_gate(2);
    hud->close_gate();
    EXPECT_EQ(closed, 1);
    hud->close_gate();  // already hidden: no second notification
    EXPECT_EQ(closed, 1);
}

TEST_F(HudFixture, FestivalOpenEmitsOnceUntilReopened) {
    make();
    int opened = 0;
    hud->fest_open_pressed.connect([&] { ++opened; });
    hud->open_fest();
    EXPECT_EQ(hud->_fest_reward->text, "+" + Game::fmt(game().fest_reward()));
    hud->_fest_btn->pressed.emit();
    // Emitting the signal directly gets past the disabled button, so the handler itself has to
    // ignore the second press.
    hud->_fest_btn->pressed.emit();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(hud->_fest_btn->disabled);
    hud->open_fest();
    EXPECT_FALSE(hud->_fest_btn->disabled);
}

TEST_F(HudFixture, RebirthLinesAndConfirmation) {
    struct Case {
        double step;
        std::string mult_line;
    };
    // The multiplier is 1 + rebirths x step. With 3 rebirths a step of 1.0 gives 4 and then 5; a
    // step of 0.5 gives 2.5, shown as x2, and then 3.
    const Case cases[] = {{1.0, "Money multiplier:  x4  ->  x5"}, {0.5, "Money multiplier:  x2  ->  x3"}};
    for (const Case& c : cases) {
        // Each case gets a fresh fixture, torn down before it is set up again. The HUD of the last
        // case stays for the checks after the loop.
        TearDown();
        SetUp();
        make();
        use_economy(dialog_economy(c.step));
        game().rebirths = 3;
        hud->open_rebirth();
        std::vector<std::string> lines = texts(hud->_rb_lines);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "Rebirths:  3  ->  4");
        EXPECT_EQ(lines[1], c.mult_line);
        EXPECT_EQ(lines[3], "YOU KEEP:  pets");
        EXPECT_EQ(hud->_rb_btn->text, "NEED MORE");
        EXPECT_TRUE(hud->_rb_btn->disabled);
    }
    // Money equal to the cost is already enough.
    game().money = game().rebirth_cost();
    game().wallet_changed.emit();
    EXPECT_EQ(hud->_rb_btn->text, "REBIRTH");
    hud->_rb_btn->pressed.emit();
    EXPECT_TRUE(hud->_rb_confirm->visible);
    // Stays false if the signal never comes, so the check covers both its arrival and the order,
    // hiding first.
    bool hidden_first = false;
    hud->rebirth_confirmed.connect([&] { hidden_first = !hud->_rb_confirm->visible; });
    engine::Button* yes = nullptr;
    std::function<void(engine::Node*)> find = [&](engine::Node* n) {
        if (auto* b = dynamic_cast<engine::Button*>(n); b && b->text == "YES, REBIRTH!") yes = b;
        for (const auto& ch : n->children()) find(ch.get());
    };
    find(hud->_rb_confirm);
    ASSERT_NE(yes, nullptr);
    yes->pressed.emit();
    EXPECT_TRUE(hidden_first);
    EXPECT_TRUE(hud->rebirth_panel->visible);  // the scene hides it when the rebirth is done
}
