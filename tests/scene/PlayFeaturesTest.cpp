// The live world's places and small games: the light blend, gates and signs, roofs, countdown texts and
// the piggy bank's count as tables; gifts, the festival chest, gates, the rebirth and the piggy bank
// through the scene on the meadow, offline and on a scripted play connection.
#include <cmath>

#include "MainFixture.h"
#include "actors/CoinField.h"
#include "actors/Gift.h"
#include "actors/Player.h"
#include "engine/render/Node3D.h"
#include "engine/render/ShaderProgram.h"
#include "engine/text/Label3D.h"
#include "kits/ColorOps.h"
#include "scene/BiomeLight.h"
#include "scene/Countdown.h"
#include "scene/Gates.h"
#include "scene/PiggyBank.h"
#include "ui/Hud.h"
#include "worlds/BiomeGates.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/Festival.h"
#include "worlds/GiantPiggy.h"
#include "worlds/LobbyLandmarks.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

using engine::Json;
using scenetest::expect_col;
using scenetest::MainFixture;

// The base light goes into blend() with scales 0.5 and 2.0, so a row with the dark weight alone
// must give ambient 0.2 * 0.5 = 0.1 and sun 0.28 * 2 = 0.56. The row with all weights at zero must
// hand the base colours and energies back. dc_k is 1 for the dc_dark and the bull mood but 0 for
// the dark one.
TEST(BiomeLight, OneHotWeightsGiveEachMood) {
    struct Case {
        float dark, dc, bull;
        float amb_e, sun_e;
        const char *amb, *sun;
        float dc_k;
    };
    const Case cases[] = {
        {0, 0, 0, 0.6f, 1.08f, "fff0e6", "ffdcb0", 0.0f},
        {1, 0, 0, 0.2f, 0.28f, "d6ecff", "9fb4ff", 0.0f},
        {0, 1, 0, 0.3f, 0.2f, "6a78e0", "6f7cff", 1.0f},
        {0, 0, 1, 0.5f, 0.42f, "ffc995", "ff9b55", 1.0f},
    };
    for (const Case& c : cases) {
        BiomeLight l;
        l.dark = c.dark;
        l.dc_dark = c.dc;
        l.bull = c.bull;
        auto m = l.blend(0.6f, ColorOps::hex("fff0e6"), 1.08f, ColorOps::hex("ffdcb0"), 0.5f, 2.0f);
        EXPECT_NEAR(m.amb_e, c.amb_e * 0.5f, 1e-5);
        EXPECT_NEAR(m.sun_e, c.sun_e * 2.0f, 1e-5);
        expect_col(m.amb_col, c.amb);
        expect_col(m.sun_col, c.sun);
        EXPECT_NEAR(m.dc_light_k, c.dc_k, 1e-6);
    }
}

TEST(BiomeLight, WeightsEaseOverOneAndAQuarterSecondsAndTorchesFlicker) {
    BiomeLight l;
    // Sixty steps of 1/60 s make one second, and 1 / 1.25 = 0.8 of the way. The bull weight moves
    // at the same speed, so it reaches its lower target of 0.55 after about 0.69 s and has to hold
    // there.
    for (int i = 0; i < 60; ++i) l.ease(1, 0, 0.55f, 1.0 / 60.0);
    EXPECT_NEAR(l.dark, 0.8f, 1e-4);
    EXPECT_NEAR(l.bull, 0.55f, 1e-6);  // never past its target
    for (int i = 0; i < 15; ++i) l.ease(1, 0, 0.55f, 1.0 / 60.0);
    EXPECT_NEAR(l.dark, 1.0f, 1e-5);
    // Seventy-five small steps add up to 1.25 s only within float rounding. One oversized step
    // must land on exactly 1, which the scene tests further down rely on when they compare weights
    // with EXPECT_EQ.
    l.ease(1, 0, 0.55f, 1.0);
    EXPECT_EQ(l.dark, 1.0f);
    // Half a second is sampled every 5 ms to catch both ends of the flicker, 5 % around 1.02, or
    // 0.969 to 1.071. The samples can miss the true peaks by a little, hence the wider tolerance.
    float lo = 9, hi = 0;
    for (int ms = 0; ms < 500; ms += 5) {
        lo = std::min(lo, l.cube_light_k(ms));
        hi = std::max(hi, l.cube_light_k(ms));
    }
    EXPECT_NEAR(lo, 1.02f * 0.95f, 2e-3);
    EXPECT_NEAR(hi, 1.02f * 1.05f, 2e-3);
    // With no dark weight the torch factor is exactly zero, whatever the time.
    EXPECT_EQ(BiomeLight().cube_light_k(1234), 0.0f);
}

TEST(Gates, LockedGateFromTheHomeSideLastMatchWins) {
    // Index 0 is the home place and is not a gate, which lets gate_at() use 0 as its answer for no
    // gate.
    std::vector<glm::vec2> pos = {{0, 0}, {0, 49}, {3, 49}, {30, 30}};
    // The callback answers whether a gate is unlocked, so a constant false leaves every gate
    // locked.
    auto locked = [](int) { return false; };
    struct Case {
        glm::vec2 me;
        bool b2_unlocked;
        int want;
    };
    // From (-2, 46) gate 1 is 3.6 m away and gate 2 is 5.8 m, so only the first is in reach. From
    // (1.5, 46) both are 3.35 m away and the unlocked one drops out. (0, 50.6) is just 1.6 m from
    // gate 1 but lies outside the home radius of 50.
    const Case cases[] = {
        {{-2, 46}, false, 1},    // only gate 1
        {{1.5f, 46}, true, 1},   // gate 2 unlocked
        {{0, 50.6f}, false, 0},  // beyond the home meadow
        {{10, 10}, false, 0},
    };
    // Gate 1 is the nearer one here, 3 m against 4.2 m, so the answer 2 shows that list order
    // decides and not distance.
    EXPECT_EQ(Gates::gate_at(pos, {0, 46}, 50.0f, locked), 2);  // within 5 m of both: the last wins
    for (const Case& c : cases) {
        int got = Gates::gate_at(pos, c.me, 50.0f, [&](int b) { return b == 2 && c.b2_unlocked; });
        EXPECT_EQ(got, c.want) << c.me.x << "," << c.me.y;
    }
}

TEST(Gates, SignTextsAndRoofMargin) {
    EXPECT_EQ(Gates::sign_text("Block Biome", true, 100), "BLOCK BIOME\nUNLOCKED");
    // The price goes through Game::fmt on both sides, so a change of the number format does not
    // break this test.
    EXPECT_EQ(Gates::sign_text("Moon", false, 2500000), "MOON\n$" + Game::fmt(2500000));
    // The roof spans 0 to 4 and 0 to 2, and the margin is 0.2 on each side: -0.19 is still under
    // it and -0.21 is not. The corner point (4.19, 2.19) counts as inside, so the margin is not
    // rounded off at corners.
    glm::vec4 r(0, 0, 4, 2);
    struct Case {
        glm::vec2 p;
        bool in;
    };
    for (const Case& c : {Case{{2, 1}, true}, Case{{-0.19f, 1}, true}, Case{{-0.21f, 1}, false},
                          Case{{4.19f, 2.19f}, true}, Case{{2, 2.21f}, false}})
        EXPECT_EQ(Roofs::inside(r, c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST(Countdown, LabelsRoundTheWaitUp) {
    // 3909 s is 1 * 3600 + 5 * 60 + 9. Minutes and seconds are padded to two digits here.
    EXPECT_EQ(Countdown::hms(3909), "1h 05m 09s");
    EXPECT_EQ(Countdown::ms(125), "2m 05s");
    // A part of a second counts as a whole one, so 124.2 reads as 125. A label therefore does not
    // show zero while some wait is left.
    EXPECT_EQ(Countdown::ms(124.2), "2m 05s");
    // ms() has no hour part, so a full hour stays at 60 minutes.
    EXPECT_EQ(Countdown::ms(3600), "60m 00s");
    EXPECT_EQ(Countdown::ms(NAN), "0m 00s");
    EXPECT_EQ(Main::fest_label_text(3909), "FESTIVAL CHEST\n1h 05m 09s");
    EXPECT_EQ(Main::fest_label_text(0), "FESTIVAL CHEST\nREADY!");
    // Zero, negative, NaN and fractional rules all become 1, which makes the result usable as a
    // divisor or a target count.
    for (double v : {0.0, -3.0, double(NAN), 0.5}) EXPECT_EQ(Countdown::at_least_one(v), 1) << v;
    EXPECT_EQ(Countdown::at_least_one(7), 7);
}

// stomp() takes the remaining refill wait and the number of landings needed. Nine landings spill,
// the tenth bursts and sets the count back to zero in the same call.
TEST(PiggyBank, TenLandingsPayOnceAndARefillOnlySquashes) {
    PiggyBank p;
    int bursts = 0, spills = 0;
    for (int i = 0; i < 10; ++i) {
        auto s = p.stomp(0, 10);
        bursts += s == PiggyBank::Stomp::BURST;
        spills += s == PiggyBank::Stomp::SPILL;
    }
    EXPECT_EQ(bursts, 1);
    EXPECT_EQ(spills, 9);
    EXPECT_EQ(p.count, 0);
    // While 30 s of refill remain, a landing gives only the squash and is not counted towards the
    // next burst.
    EXPECT_EQ(p.stomp(30, 10), PiggyBank::Stomp::SQUASH);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.label(125, 10), "GIANT PIGGY BANK\nREFILLS IN 2m 05s");
    p.stomp(0, 10);
    EXPECT_EQ(p.label(0, 10), "GIANT PIGGY BANK\nJUMP ON IT!  1/10");
    // a rule without "stomps" counts every landing as a burst, never divides by zero
    PiggyBank q;
    // A need of 0 is raised to 1, so the first landing bursts and the label reads 0/1.
    EXPECT_EQ(q.stomp(0, 0), PiggyBank::Stomp::BURST);
    EXPECT_EQ(q.label(0, 0), "GIANT PIGGY BANK\nJUMP ON IT!  0/1");
    // The offsets are judged per axis, as on a rectangle: 2.8 by 3.5 m off the centre is still on
    // top, while 3.0 m along x or 3.7 m along z is off. Feet may sink 0.3 m below the top but not
    // 0.5 m.
    glm::vec3 top(10, 5.6f, 20);
    struct Case {
        glm::vec3 p;
        bool on;
    };
    for (const Case& c :
         {Case{{12.8f, 5.6f, 23.5f}, true}, Case{{13.0f, 5.6f, 20}, false}, Case{{10, 5.6f, 23.7f}, false},
          Case{{10, 5.1f, 20}, false}, Case{{10, 5.3f, 20}, true}})
        EXPECT_EQ(PiggyBank::on_top(top, c.p), c.on);
    // A landing is the change from off to on. Starting out on top does not count, nor does staying
    // there.
    Landing l;
    EXPECT_FALSE(l.step(true));
    EXPECT_FALSE(l.step(false));
    EXPECT_TRUE(l.step(true));
    EXPECT_FALSE(l.step(true));
}

namespace {

// Gives null when the live world is of another type, so the tests assert the result before they
// use it.
MeadowWorld* meadow(Main* m) {
    return dynamic_cast<MeadowWorld*>(m->world);
}

}  // namespace

TEST_F(MainFixture, OfflineGiftPaysOnceAndHidesForItsCooldown) {
    start(false);
    frame();
    ASSERT_FALSE(main->gifts.empty());
    Gift* gb = main->gifts[0];
    Game& g = game();
    double money = g.money;
    main->player->teleport(gb->base);
    frame();
    EXPECT_NEAR(g.money, money + g.gift_reward(), 1e-6);
    EXPECT_FALSE(gb->available);
    double paid = g.money;
    // The player still stands on the box during these frames, so a payment that was not held back
    // by the cooldown would show up here.
    frames(30);
    EXPECT_DOUBLE_EQ(g.money, paid);
    EXPECT_GT(g.gift_wait(0), 0);
}

TEST_F(MainFixture, AGiftRuleWithoutRespawnTimeNeverPaysOnEveryFrame) {
    start(false);
    frame();
    ASSERT_FALSE(main->gifts.empty());
    Gift* gb = main->gifts[0];
    Game& g = game();
    g.GIFT.respawn_sec = 0.0;
    double money = g.money;
    main->player->teleport(gb->base);
    frames(30);  // half a second standing on the box
    EXPECT_NEAR(g.money, money + g.gift_reward(), 1e-6);
    EXPECT_FALSE(gb->available);
    frames(60);
    // The player never left the box, so it may already have been claimed again by the time of this
    // check. Either a waiting box or a second payment proves that it returned.
    EXPECT_TRUE(gb->available || g.money > money + g.gift_reward()) << "it comes back";
}

TEST_F(MainFixture, OnlineGiftRepliesBringTheBoxBackOrIgnoreABadId) {
    start(true);
    welcome({{"pos", {0.0, 1.5}}});
    ASSERT_FALSE(main->gifts.empty());
    Gift* gb = main->gifts[0];
    main->player->teleport(gb->base);
    // Empties the list of sent messages, so that the count below covers only the frame in which
    // the player touches the box.
    take_sent();
    frame();
    auto sent = take_sent();
    ASSERT_EQ(sent_of(sent, "g").size(), 1u);
    EXPECT_EQ(sent_of(sent, "g")[0]["id"], 0);
    // Online the claim only hides the box and marks it pending; the server's reply decides what
    // follows.
    EXPECT_TRUE(gb->pending);
    EXPECT_FALSE(gb->visible);
    // Stepping away first keeps the box from being claimed again in the moment a reply makes it
    // available.
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    // Neither id belongs to the claimed box, so both replies must leave its pending claim as it
    // is.
    deliver({{"t", "gr"}, {"id", 99}, {"ok", true}, {"amount", 50}, {"cd", 100}});
    deliver({{"t", "gr"}, {"id", -1}, {"ok", true}, {"amount", 50}, {"cd", 100}});
    EXPECT_TRUE(gb->pending);
    // A refusal with no cooldown puts the box back at once, in contrast to the paid reply below.
    deliver({{"t", "gr"}, {"id", 0}, {"ok", false}, {"cd", 0}});
    EXPECT_TRUE(gb->available);
    EXPECT_FALSE(gb->pending);
    // A paid claim without a cooldown keeps the box away a moment rather than claiming it again at once.
    main->player->teleport(gb->base);
    frame();
    ASSERT_TRUE(gb->pending);
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    deliver({{"t", "gr"}, {"id", 0}, {"ok", true}, {"amount", 50}, {"cd", 0}});
    EXPECT_FALSE(gb->available);
    frames(70);
    EXPECT_TRUE(gb->available);
}

TEST_F(MainFixture, GateWindowOpensAtALockedGateAndStaysClosedOnceDismissed) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->biome_gates().gates().size(), 1u);
    // Keeps the gate's direction but moves the point to 2 m inside the meadow's rim, on the side
    // from which gates open their window.
    glm::vec2 at = w->biome_gates().gates()[1].pos *
                   ((MeadowWorld::R_START - 2.0f) / glm::length(w->biome_gates().gates()[1].pos));
    main->player->teleport(glm::vec3(at.x, 0, at.y));
    frame();
    ASSERT_TRUE(main->hud->gate_panel->visible);
    // The gate is read back from the window and not assumed to be 1, because with several gates in
    // reach the last one wins.
    int b = main->hud->gate_b;
    EXPECT_GT(b, 0);
    main->hud->close_gate();
    // The player is still in reach of the gate, so without the remembered dismissal the window
    // would be back on the next frame.
    frames(3);
    EXPECT_FALSE(main->hud->gate_panel->visible);
    EXPECT_EQ(main->_gate_dismissed, b);
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    frame();
    // Walking out of reach sets the dismissal to 0, which stands for no gate, and so the next
    // visit opens the window again.
    EXPECT_EQ(main->_gate_dismissed, 0);
    main->player->teleport(glm::vec3(at.x, 0, at.y));
    frame();
    EXPECT_TRUE(main->hud->gate_panel->visible);
    // Buying the unlock hides the window and opens the gate; it never opens again there.
    ASSERT_NE(w->biome_gates().gates()[size_t(b)].barrier, nullptr);
    EXPECT_TRUE(w->biome_gates().gates()[size_t(b)].barrier->visible);
    Game& g = game();
    g.money = g.BIOMES[size_t(b)].cost + 1;
    // The unlock is bought directly in the rules, not through the window, so the scene has to
    // notice the change by itself in the following frames.
    g.unlock_biome(b);
    frames(2);
    EXPECT_FALSE(main->hud->gate_panel->visible);
    EXPECT_FALSE(w->biome_gates().gates()[size_t(b)].barrier->visible);
}

TEST_F(MainFixture, GateWindowOpensOnlyFromTheHomeSide) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->biome_gates().gates().size(), 1u);
    glm::vec2 g1 = w->biome_gates().gates()[1].pos, dir = g1 / glm::length(g1);
    // Within 5 m of the gate: on the home side it opens, one metre beyond the meadow's rim it does not.
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    frame();
    glm::vec2 out = dir * (MeadowWorld::R_START + 1.0f);
    // Makes sure the gate is near enough here, so that the closed window below can only come from
    // being on the far side.
    ASSERT_LT(glm::length(out - g1), 5.0f);
    main->player->teleport(glm::vec3(out.x, 0, out.y));
    frame();
    EXPECT_FALSE(main->hud->gate_panel->visible);
    glm::vec2 in = dir * (MeadowWorld::R_START - 4.5f);
    main->player->teleport(glm::vec3(in.x, 0, in.y));
    frame();
    EXPECT_TRUE(main->hud->gate_panel->visible);
    // Walking away from every locked gate hides it without a dismissal.
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    frame();
    EXPECT_FALSE(main->hud->gate_panel->visible);
    EXPECT_EQ(main->_gate_dismissed, 0);
}

TEST_F(MainFixture, FestivalLabelAndOfflineOpening) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_TRUE(w && w->festival().fest_label && std::isfinite(w->fest_pos.x));
    // fest_pos is a point on the ground, so its y becomes the world's z.
    main->player->teleport(glm::vec3(w->fest_pos.x + 1.0f, 0, w->fest_pos.y + 1.0f));
    frame();
    EXPECT_EQ(w->festival().fest_label->text, "FESTIVAL CHEST\nREADY!");
    EXPECT_TRUE(main->hud->fest_panel->visible);
    double money = game().money;
    // Stands for a press of the button. Offline the payment and the closing of the window happen
    // within this call, before another frame runs.
    main->hud->fest_open_pressed.emit();
    EXPECT_GT(game().money, money);
    EXPECT_FALSE(main->hud->fest_panel->visible);
    frames(20);
    EXPECT_NE(w->festival().fest_label->text.find("FESTIVAL CHEST\n"), std::string::npos);
    EXPECT_NE(w->festival().fest_label->text.find("h "), std::string::npos);
    // The player has not moved from the chest, so the running wait alone must keep the window
    // shut.
    EXPECT_FALSE(main->hud->fest_panel->visible);
}

TEST_F(MainFixture, TheRebirthWindowOpensOnTheCircleAndStaysClosedOnceDismissedUntilStepOff) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_TRUE(w && std::isfinite(w->lobby().rebirth_pos.x));
    Hud* hud = main->hud;
    glm::vec2 c = w->lobby().rebirth_pos;
    // Sets the position and runs just the rebirth check, so no other part of the frame can move
    // the player between the steps.
    auto go = [&](float dx) {
        main->player->position = glm::vec3(c.x + dx, 0.0f, c.y);
        main->_update_rebirth();
    };
    go(w->lobby().rebirth_r + 0.2f);  // within the 0.3 m margin
    ASSERT_NE(hud->rebirth_panel, nullptr);
    EXPECT_TRUE(hud->rebirth_panel->visible);
    hud->close_rebirth();
    go(0.0f);
    EXPECT_FALSE(hud->rebirth_panel->visible) << "dismissed while on the circle";
    // 0.4 m past the radius is beyond the margin, so this counts as leaving the circle and clears
    // the dismissal.
    go(w->lobby().rebirth_r + 0.4f);
    go(0.0f);
    EXPECT_TRUE(hud->rebirth_panel->visible) << "stepped off and on again";
    // Leaving closes the window and its confirmation.
    if (hud->_rb_confirm) hud->_rb_confirm->visible = true;
    go(w->lobby().rebirth_r + 0.4f);
    EXPECT_FALSE(hud->rebirth_panel->visible);
    if (hud->_rb_confirm) {
        EXPECT_FALSE(hud->_rb_confirm->visible);
    }
    // Never over an open shop window.
    hud->panel->visible = true;
    go(0.0f);
    EXPECT_FALSE(hud->rebirth_panel->visible);
}

TEST_F(MainFixture, OfflineRebirthResetsTheSmallGamesAndReturnsToTheSpawn) {
    start(false);
    frame();
    Game& g = game();
    // The 5 on top of the price must go too, since the rebirth sets the money to zero and does not
    // just subtract the cost.
    g.money = g.rebirth_cost() + 5;
    // With a step of 1 the first rebirth brings the multiplier to 2, which fixes the popup text
    // looked for below.
    g.REBIRTH.mult_step = 1.0;
    // Each small game is put into a used state first, because a reset of untouched values would
    // prove nothing.
    main->piggy.count = 4;
    main->ram.count = 3;
    main->gifts[0]->hide_for(500);
    ASSERT_FALSE(main->field->alive.empty());
    main->field->take(0, 1000);
    main->player->teleport(glm::vec3(30, 0, 30));
    main->_do_rebirth();
    EXPECT_EQ(g.rebirths, 1);
    EXPECT_EQ(g.money, 0.0);
    EXPECT_EQ(main->piggy.count, 0);
    EXPECT_EQ(main->ram.count, 0);
    EXPECT_TRUE(main->gifts[0]->available);
    EXPECT_TRUE(main->field->is_alive(0));
    // level_spawn() gives a ground point, so its y is compared with the player's z.
    glm::dvec2 s = g.level_spawn();
    EXPECT_NEAR(main->player->position.x, s.x, 1e-4);
    EXPECT_NEAR(main->player->position.z, s.y, 1e-4);
    bool popup = false;
    for (engine::Label3D* l : main->popups->labels)
        if (l->visible && l->text == "REBIRTH!  x2 MONEY") popup = true;
    EXPECT_TRUE(popup);
    // a second one without the money changes nothing
    main->player->teleport(glm::vec3(30, 0, 30));
    // The first rebirth left no money, so this call must return before it moves the player or
    // resets anything.
    main->_do_rebirth();
    EXPECT_EQ(g.rebirths, 1);
    EXPECT_NEAR(main->player->position.x, 30.0f, 1e-4);
}

TEST_F(MainFixture, OnlineRebirthReplyWithoutAPointPlacesAtTheDefault) {
    start(true);
    welcome({{"pos", {10.0, 10.0}}});
    Game& g = game();
    // Puts all five waits far into the future, so that each one the reply clears can be told from
    // those it leaves alone.
    g.piggy_ready_at = g.ram_ready_at = g.ore_ready_at = g.fest_ready_at = g.bell_ready_at = 1e12;
    main->ram.count = 5;
    // The refusal carries a point on purpose: the player must stay at 10 and not be placed at 5.
    deliver({{"t", "rbr"}, {"ok", false}, {"x", 5}, {"z", 5}});
    EXPECT_NEAR(main->player->position.x, 10.0f, 1e-4);
    EXPECT_EQ(g.ram_ready_at, 1e12) << "a refused rebirth changes nothing";
    deliver({{"t", "rbr"}, {"ok", true}});
    EXPECT_NEAR(main->player->position.x, 0.0f, 1e-4);
    EXPECT_NEAR(main->player->position.z, 1.5f, 1e-4);
    // The piggy bank, the RAM monster and the ore vein are ready at once; the chest and the bell keep theirs.
    struct Case {
        const char* game;
        double ready_at;
    };
    // The chest and the bell have 1e12 taken off, so an untouched wait gives 0 as well and one
    // check serves both the cleared and the kept ones.
    for (const Case& c :
         {Case{"piggy", g.piggy_ready_at}, Case{"ram", g.ram_ready_at}, Case{"ore", g.ore_ready_at},
          Case{"fest", g.fest_ready_at - 1e12}, Case{"bell", g.bell_ready_at - 1e12}})
        EXPECT_EQ(c.ready_at, 0.0) << c.game;
    EXPECT_EQ(main->ram.count, 0);
}

TEST_F(MainFixture, TenPiggyStompsPayOnceOfflineThenTheLabelCountsDown) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_TRUE(w && w->piggy().piggy_label && std::isfinite(w->piggy().piggy_pos.x));
    Game& g = game();
    double money = g.money;
    int need = g.PIGGY.stomps;
    ASSERT_GT(need, 1);
    // Calls the landing handler directly, without jumping. One landing short of the goal must not
    // pay anything yet.
    for (int i = 0; i < need - 1; ++i) main->_piggy_stomp();
    EXPECT_DOUBLE_EQ(g.money, money);
    main->_piggy_stomp();
    EXPECT_GT(g.money, money);
    double paid = g.money;
    // 12 m from the centre is well clear of the top, so the player's own position adds no landing
    // while the label catches up.
    main->player->teleport(glm::vec3(w->piggy().piggy_pos.x, 0, w->piggy().piggy_pos.z + 12));
    frames(20);
    EXPECT_NE(w->piggy().piggy_label->text.find("REFILLS IN"), std::string::npos)
        << w->piggy().piggy_label->text;
    // A whole round of landings during the refill neither pays nor leaves a count behind for the
    // next one.
    for (int i = 0; i < need; ++i) main->_piggy_stomp();
    EXPECT_DOUBLE_EQ(g.money, paid);
    EXPECT_EQ(main->piggy.count, 0);
}

TEST_F(MainFixture, OnlinePiggyBurstAsksTheServerAndItsReplyPays) {
    start(true);
    welcome({{"pos", {0.0, 1.5}}});
    Game& g = game();
    take_sent();
    for (int i = 0; i < g.PIGGY.stomps; ++i) main->_piggy_stomp();
    auto sent = take_sent();
    // The landings before the burst send no claim; the whole round asks the server once.
    EXPECT_EQ(sent_of(sent, "pb").size(), 1u);
    EXPECT_EQ(sent_of(sent, "u").size(), 1u);
    // The reply's cd becomes the refill wait. The tolerance leaves room for the clock running on
    // between the reply and the check.
    deliver({{"t", "pbr"}, {"ok", true}, {"amount", 700}, {"cd", 125}});
    EXPECT_NEAR(g.piggy_wait(), 125, 0.1);
}

TEST_F(MainFixture, ANewWelcomeForgetsALostBellRequestAndARefusedOreClaimRestoresTheVein) {
    start(true);
    welcome({{"pos", {0.0, 1.5}}});
    // ring() marks the request as asked. If its reply were lost with the old connection, the mark
    // would stay set, so a new welcome has to clear it.
    EXPECT_EQ(main->bell.ring(0, false, true), OpeningBell::Ring::ASK);
    welcome({{"pos", {0.0, 1.5}}});
    EXPECT_FALSE(main->bell.asked);
    main->bell.asked = true;
    deliver({{"t", "bsr"}, {"ok", false}, {"cd", 30}});
    EXPECT_FALSE(main->bell.asked);
    EXPECT_NEAR(game().bell_wait(), 30, 0.1);
    // The vein restores itself in the frame that hands the refusal over.
    if (main->_ore_world()) {
        // Giving every entry the full number of hits makes the whole vein count as broken, the
        // state in which a claim waits for its reply.
        main->ore.hits.assign(main->ore.hits.size(), main->_ore_need());
        deliver({{"t", "omr"}, {"ok", false}, {"cd", 0}});
        EXPECT_TRUE(main->ore.shown);
        EXPECT_EQ(main->_ore_broken(), 0);
    }
}

TEST_F(MainFixture, ShopZonesOpenCloseStayDismissedAndHandOverWhenOverlapping) {
    start(false);
    frame();
    // Taken by reference, so the circles moved below are the very ones the scene checks on each
    // frame.
    auto& shops = main->world->shops;
    ASSERT_GE(shops.size(), 2u);
    std::string a = shops[0].first, b = shops[1].first;
    // two overlapping circles far from every stall of the world
    shops[0].second.pos = glm::vec2(-30, 0);
    shops[0].second.r = 3.0f;
    shops[1].second.pos = glm::vec2(-26, 0);
    shops[1].second.r = 3.0f;
    auto go = [&](float x) {
        main->player->teleport(glm::vec3(x, 0, 0));
        frame();
    };
    go(-30);
    EXPECT_EQ(main->hud->shop_kind, a);
    main->hud->close_shop();  // the close button: dismissed while inside
    frames(3);
    EXPECT_EQ(main->_shop_dismissed, a);
    EXPECT_EQ(main->hud->shop_kind, "");
    go(-29);
    EXPECT_EQ(main->hud->shop_kind, "");
    // The second centre is nearer, 1.5 m against 2.5 m, yet the first zone keeps the player. Its
    // dismissal therefore also keeps the second shop shut until the player has left the first
    // circle.
    go(-27.5f);  // in both: the first zone still, dismissed
    EXPECT_EQ(main->hud->shop_kind, "");
    go(-25);  // only the second: it opens
    EXPECT_EQ(main->hud->shop_kind, b);
    go(-10);  // walked out: closed without a dismissal
    EXPECT_EQ(main->hud->shop_kind, "");
    EXPECT_EQ(main->_shop_dismissed, "");
    go(-30);
    EXPECT_EQ(main->hud->shop_kind, a);
}

TEST_F(MainFixture, WalkingIntoTheBlockBiomeDimsTheLightOverOneAndAQuarterSeconds) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_NE(w, nullptr);
    if (w->cube_b <= 0) GTEST_SKIP() << "this economy has no block biome";
    glm::vec2 p = w->biome_dir(w->cube_b) * 90.0f;
    // Confirms that the chosen point really lies in the biome before the light is judged by it.
    ASSERT_EQ(w->biome_at(p), w->cube_b);
    main->player->teleport(glm::vec3(p.x, w->height_at(p), p.y));
    // Half a second gives a weight of about 0.4. A light that jumped straight to its goal would
    // fail the check below.
    frames(30);
    EXPECT_LT(main->light.dark, 0.6f);
    // Together 1.5 s, more than the 1.25 s needed, so the weight has to sit on exactly 1.
    frames(60);
    EXPECT_EQ(main->light.dark, 1.0f);
    EXPECT_NEAR(main->env->environment->ambient_energy, 0.2f * main->_amb_k, 1e-5);
    // The flicker moves the value by up to 1.02 * 0.05 = 0.051, so the tolerance has to take in
    // the whole swing.
    EXPECT_NEAR(engine::shader_global_float("cube_light_k", 0), 1.02f, 0.052f);
    EXPECT_NEAR(engine::shader_global_float("dc_light_k", -1), 0.0f, 1e-6);
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    frames(90);
    EXPECT_EQ(main->light.dark, 0.0f);
    EXPECT_NEAR(main->env->environment->ambient_energy, 0.6f * main->_amb_k, 1e-5);
    if (w->datacenter().biome() <= 0) return;
    glm::vec2 q = w->biome_dir(w->datacenter().biome()) * 90.0f;
    main->player->teleport(glm::vec3(q.x, w->height_at(q), q.y));
    frames(90);
    EXPECT_EQ(main->light.dc_dark, 1.0f);
    EXPECT_NEAR(engine::shader_global_float("dc_light_k", -1), 1.0f, 1e-6);
    EXPECT_NEAR(main->sun->energy, 0.2f * main->_sun_k, 1e-5);
}

TEST_F(MainFixture, TheDatacenterTurnsItsFloorGlowOnAndLosesItsRoofWhileThePlayerIsInside) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_NE(w, nullptr);
    if (w->cube_b <= 0 || w->datacenter().biome() <= 0 || !w->datacenter().dc_roof ||
        !w->datacenter().dc_glow)
        GTEST_SKIP() << "no datacenter";
    // Reads the glow's strength from the material. A missing value gives -1, which fails the
    // checks below and cannot pass for a glow of 0.
    auto glow = [&] {
        auto it = w->datacenter().dc_glow->material_override->params.find("intensity");
        return it == w->datacenter().dc_glow->material_override->params.end() ? -1.0f
                                                                              : std::get<float>(it->second);
    };
    EXPECT_TRUE(w->datacenter().dc_roof->visible);
    EXPECT_FALSE(w->datacenter().dc_glow->visible);
    glm::vec2 q = w->biome_dir(w->datacenter().biome()) * 90.0f;
    ASSERT_EQ(w->biome_at(q), w->datacenter().biome());
    main->player->teleport(glm::vec3(q.x, w->height_at(q), q.y));
    frames(2);
    EXPECT_FALSE(w->datacenter().dc_roof->visible) << "hidden as soon as the player is in";
    EXPECT_TRUE(main->_in_dc);
    // With the two frames before, 47 / 60 / 1.25 gives a weight of about 0.63, in the middle of
    // the range checked here.
    frames(45);  // 0.78 s: the glow follows the weight on its way up
    EXPECT_GT(glow(), 0.5f);
    EXPECT_LT(glow(), 0.9f);
    EXPECT_NEAR(glow(), main->light.dc_dark, 1e-6);
    frames(45);
    EXPECT_EQ(glow(), 1.0f);
    EXPECT_TRUE(w->datacenter().dc_glow->visible);
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    // The roof and the inside flag follow the player's place at once, while the glow fades with
    // the light weight and its node is hidden only at the end.
    frames(2);
    EXPECT_TRUE(w->datacenter().dc_roof->visible);
    EXPECT_FALSE(main->_in_dc);
    frames(90);
    EXPECT_EQ(glow(), 0.0f);
    EXPECT_FALSE(w->datacenter().dc_glow->visible);
    // A live world without a block biome keeps the normal light everywhere, in the datacenter too.
    w->cube_b = 0;
    main->player->teleport(glm::vec3(q.x, w->height_at(q), q.y));
    frames(90);
    EXPECT_EQ(main->light.dc_dark, 0.0f);
    EXPECT_NEAR(main->env->environment->ambient_energy, 0.6f * main->_amb_k, 1e-5);
    EXPECT_NEAR(main->sun->energy, 1.08f * main->_sun_k, 1e-5);
}

TEST_F(MainFixture, SignpostsShowTheirBiomeOnlyWhileThePlayerIsClose) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_TRUE(w && !w->biome_gates().signs().empty());
    const SignRecord& s = w->biome_gates().signs()[0];
    ASSERT_NE(s.label, nullptr);
    const BiomeDef& row = game().BIOMES[size_t(s.b)];
    // The sign shows within about 4.5 m: 4.4 m away is near enough, and 4.6 m further down is not.
    glm::vec2 p = s.pos + glm::vec2(0, 4.4f);
    main->player->teleport(glm::vec3(p.x, w->height_at(p), p.y));
    frame();
    EXPECT_TRUE(s.label->visible);
    EXPECT_EQ(s.label->text, Gates::sign_text(row.name, false, row.cost));
    // Adds the biome to the unlocked list without a purchase. The sign must pick its text up from
    // the rules on the next frame.
    game().unlocked_biomes.push_back(s.b);
    frame();
    EXPECT_NE(s.label->text.find("\nUNLOCKED"), std::string::npos);
    p = s.pos + glm::vec2(0, 4.6f);
    main->player->teleport(glm::vec3(p.x, w->height_at(p), p.y));
    frame();
    EXPECT_FALSE(s.label->visible);
}

TEST_F(MainFixture, TheExchangeHallWarmsTheLightAndLosesItsRoofWhileThePlayerIsInside) {
    start(false);
    frame();
    MeadowWorld* w = meadow(main);
    ASSERT_NE(w, nullptr);
    if (!w->bull || w->cube_b <= 0) GTEST_SKIP() << "no district or no block biome";
    BullMarket* bm = w->bull.get();
    // a point of the district where the mood is that of the hall
    glm::vec2 hall(INFINITY);
    for (float r = 60; r < 150 && !std::isfinite(hall.x); r += 2)
        for (float a = -40; a <= 40 && !std::isfinite(hall.x); a += 2) {
            // Turns the district's direction by a degrees and scales it by r, which searches a fan
            // of 40 degrees to either side, from 60 to 148 m out, in steps of 2.
            glm::vec2 d = w->biome_dir(bm->b);
            float c = std::cos(glm::radians(a)), s = std::sin(glm::radians(a));
            glm::vec2 p = glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c) * r;
            if (bm->in_hall(p) && bm->mood(p) > 0.99f) hall = p;
        }
    if (!std::isfinite(hall.x)) GTEST_SKIP() << "the hall is not built yet";
    main->player->teleport(glm::vec3(hall.x, 0, hall.y));
    frames(90);
    EXPECT_EQ(main->light.bull, 1.0f);
    // The hall shares this shader value with the datacenter, as the bull row of the light table
    // shows.
    EXPECT_NEAR(engine::shader_global_float("dc_light_k", -1), 1.0f, 1e-6);
    if (bm->roof) {
        EXPECT_FALSE(bm->roof->visible);
    }
    if (bm->board) {
        EXPECT_TRUE(bm->board->active());
    }
    main->player->teleport(glm::vec3(0, 0, 1.5f));
    frames(90);
    EXPECT_EQ(main->light.bull, 0.0f);
    if (bm->roof) {
        EXPECT_TRUE(bm->roof->visible);
    }
}

namespace {

// The tutorial card's count as coins land, offline (the rules count them) and online (the backpack's
// prediction carries it until the server's next record).
TEST_F(MainFixture, TheTutorialCardCountsCoinsAsTheyLand) {
    for (bool online : {false, true}) {
        if (online) {  // a fresh scene and services for the second run
            TearDown();
            SetUp();
        }
        start(online, "tutorial");
        Game& g = game();
        if (online) {
            // The record starts with an empty bag but a total of 7, so the card's opening 0 / 20
            // shows that it does not take the total for its count.
            welcome({{"level", "tutorial"},
                     {"st",
                      {{"magnet", 0},
                       {"bag_tier", 0},
                       {"own", {0, 0, 0, 0}},
                       {"total", 7.0},
                       {"bag", {0, 0.0}}}}});
        } else {
            // Clears the offline upgrades so that both runs start from the same tier 0 and magnet
            // 0.
            g.own_max["bag"] = g.own_max["magnet"] = 0;
            g.bag_tier = g.magnet = 0;
        }
        frame();
        ASSERT_TRUE(main->tutorial) << online;
        // rfind() from position 0 can match only at the very start, so this checks how the text
        // begins and leaves the rest of it open.
        EXPECT_EQ(main->hud->_tut_sub->text.rfind("0 / 20", 0), 0u) << online << main->hud->_tut_sub->text;
        for (int64_t seq = 1; seq <= 2; ++seq) {
            if (online) {
                // Online a coin is first registered under its number and counts once that pull has
                // landed. No server message arrives between here and the check, so the 2 comes
                // from the client's own prediction.
                g.register_pull(seq, 1.0, 1);
                g.pull_landed(seq);
            } else {
                g.add_to_bag(1.0, 1);
            }
        }
        frame();
        EXPECT_EQ(main->hud->_tut_sub->text.rfind("2 / 20", 0), 0u) << online << main->hud->_tut_sub->text;
    }
}

}  // namespace
