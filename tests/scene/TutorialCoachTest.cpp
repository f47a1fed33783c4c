/*
 * Puts a loaded Game into a chosen state and compares the tutorial's title, subtitle and arrow
 * with what that state should produce. The tests write money, bag and ownership fields directly
 * and go through one helper, which supplies two fixed stalls in place of a level. Asking for a
 * prompt is not purely a read: once both items are owned it also stores the starting coin total in
 * the game.
 */
#include "../services/GameTestSupport.h"
#include "scene/TutorialCoach.h"

namespace {

using gametest::GameEnv;

// The lookup finds a stall for whatever kind it is asked: the bag 10 to the right of the origin,
// anything else 10 to the left, so the sign of `to.x` tells which one the arrow chose.
TutorialCoach::Prompt ask(Game& g, const std::string& open_shop = "", glm::vec2 player = {0, 0}) {
    return TutorialCoach::prompt(g, open_shop, player, [](const std::string& kind) {
        TutorialCoach::Zone z;
        z.pos = kind == "bag" ? glm::vec2(10, 0) : glm::vec2(-10, 0);
        z.r = 2.0f;
        z.title = kind == "bag" ? "BACKPACKS" : "MAGNETS";
        return std::optional<TutorialCoach::Zone>(z);
    });
}

class TutorialCoachTest : public GameEnv {};

TEST_F(TutorialCoachTest, PromptTable) {
    Game g;
    load(g);
    struct Case {
        double money;
        int bag_n;
        double bag_v;
        int bag_tier;
        const char* open;
        const char* title;
        const char* sub;
    };
    // no backpack yet; the backpack costs 10, the hands hold 10
    const Case cases[] = {
        {0, 0, 0, -1, "", "Walk into a coin to pick it up",
         "Hold anywhere & drag to move. No magnet yet: you have to touch the coin!"},
        {0, 3, 3, -1, "", "Collect coins and sell them", "$10 for a backpack"},
        {0, 1, 10, -1, "", "Take the coin to SELL", "Your hands are full!"},
        {0, 10, 10, -1, "", "Take your coins to SELL", "Your hands are full!"},
        {12, 0, 0, -1, "", "Go to the BACKPACKS", "You have enough money for a backpack!"},
        {12, 0, 0, -1, "bag", "Buy the b0!", "Tap the green price button."},
        {5, 0, 0, -1, "", "Collect coins and sell them", "$10 for a backpack"},
    };
    // One Game serves all rows, so each row writes all four fields and nothing carries over from
    // the row before.
    for (const Case& c : cases) {
        g.money = c.money;
        g.bag_n = c.bag_n;
        g.bag_v = c.bag_v;
        g.bag_tier = c.bag_tier;
        auto p = ask(g, c.open);
        EXPECT_EQ(p.title, c.title) << c.money << " " << c.bag_n;
        EXPECT_EQ(p.sub, c.sub) << c.money << " " << c.bag_n;
    }
}

TEST_F(TutorialCoachTest, ArrowPointsAtTheAffordableStallUntilInside) {
    Game g;
    load(g);
    g.money = 50;
    auto p = ask(g, "", {0, 0});
    EXPECT_TRUE(p.redirect);
    EXPECT_TRUE(p.show);
    EXPECT_NEAR(p.to.x, 10.0f, 1e-5f);
    p = ask(g, "", {8.5f, 0});  // 1.5 m from the centre: inside r - 0.3
    EXPECT_FALSE(p.show);
    // Now 1.9 m from the centre: within the stall's radius of 2 but outside the 1.7 m limit, so
    // the arrow is back.
    p = ask(g, "", {8.1f, 0});
    EXPECT_TRUE(p.show);
    g.own_max["bag"] = 0;  // now the magnet
    p = ask(g, "", {0, 0});
    EXPECT_EQ(p.title, "Go to the MAGNETS");
    EXPECT_EQ(p.sub, "You have enough money for a magnet!");
    EXPECT_NEAR(p.to.x, -10.0f, 1e-5f);
}

TEST_F(TutorialCoachTest, CountStartsOnceBothAreOwnedAndNeverShowsMoreThanTheTarget) {
    Game g;
    load(g);
    g.own_max["bag"] = 0;
    g.own_max["magnet"] = 0;
    g.bag_tier = 0;
    g.magnet = 0;
    g.total = 40;
    // -1 means the count has not started; the first prompt replaces it with the current total.
    // From 40, a total of 95 makes 55 collected, which the text caps at 20.
    g.tut_start = -1;
    auto p = ask(g);
    EXPECT_EQ(g.tut_start, 40);
    EXPECT_EQ(p.title, "Collect 20 coins with your magnet!");
    EXPECT_EQ(p.sub, "0 / 20   -   it pulls coins in from a distance");
    EXPECT_FALSE(p.redirect);
    g.total = 95;
    p = ask(g);
    EXPECT_EQ(p.sub, "20 / 20   -   it pulls coins in from a distance");
    // A full bag takes over the title even though the target is reached, and the progress moves to
    // the subtitle.
    g.bag_n = g.bag_capacity();
    p = ask(g);
    EXPECT_EQ(p.title, "Take your coins to SELL");
    EXPECT_EQ(p.sub, "Then collect more: 20 / 20 coins");
}

}  // namespace
