// The landmarks' small games through the scene on the meadow: the opening bell's run from ring to reward,
// the ore vein's hits, breaks and regrowth, and the roofs that hide while the player is under them;
// offline and on a scripted play connection.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "MainFixture.h"
#include "actors/Player.h"
#include "engine/physics/StaticBody.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/ColorOps.h"
#include "scene/Countdown.h"
#include "scene/Gates.h"
#include "scene/OpeningBell.h"
#include "ui/Hud.h"
#include "worlds/BlockLands.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

using engine::Json;
using scenetest::expect_col;
using scenetest::MainFixture;

namespace {

// The drawn scale of an ore block's instance.
float block_scale(const OreBlock& b) {
    // Column 1 is the instance's Y axis; its length is the scale along it, whatever the rotation.
    return glm::length(glm::vec3(b.mm->instance(b.i).transform[1]));
}

class LandmarksTest : public MainFixture {
protected:
    // Starts without a server, keeps the meadow in w and unlocks each biome once; clearing the
    // list first avoids duplicates. Tests that start online skip this and must set w themselves.
    void start_offline() {
        start(false);
        frame();
        w = main->_meadow();
        ASSERT_NE(w, nullptr);
        Game& g = game();
        g.unlocked_biomes.clear();
        for (int i = 0; i < int(g.BIOMES.size()); ++i) g.unlocked_biomes.push_back(i);
    }
    BullMarket* bull() { return main->_bull(); }
    void stand(glm::vec3 p) {
        main->player->teleport(p);
        frames(3);
    }
    // The next frame sees a landing where the player stands.
    void land_next() {
        // A landing is the step from not grounded to grounded. Both trackers are made to forget
        // the ground and the player is marked as standing, so the single frame that follows sees
        // that step for the ore and the bell alike.
        main->ore.landing.was_grounded = false;
        main->bell.landing.was_grounded = false;
        main->player->grounded = true;
        frame();
    }
    MeadowWorld* w = nullptr;
};

// --- opening bell ---

TEST_F(LandmarksTest, ABellRunOfflineDropsTokensScoresAndPaysItsShareThenCoolsDown) {
    start_offline();
    BullMarket* bm = bull();
    if (!bm) GTEST_SKIP() << "no district with a bell";
    Game& g = game();
    // Shortened before the ring, so the whole run fits into the frames played below at 60 a
    // second.
    g.BELL.secs = 6.0;
    stand(bm->bell_pos + glm::vec3(1.2f, 0.3f, 1.2f));
    land_next();
    ASSERT_TRUE(main->bell.on) << "a landing beside the ready bell starts a run";
    EXPECT_EQ(main->bell.swing > 0.9f, true);
    EXPECT_EQ(main->_bell_meshes.size(), 3u);
    ASSERT_NE(bm->board, nullptr);
    frame();
    EXPECT_GT(bm->board->session_left, 5.0);
    EXPECT_EQ(bm->board->session_target, 40);
    if (!bm->post_labels.empty()) {
        EXPECT_NE(bm->post_labels[0]->text.find("BULL RUN 0:0"), std::string::npos)
            << bm->post_labels[0]->text;
        EXPECT_EQ(bm->post_labels[0]->font_size, 64);
    }
    // Tokens drop every 0.42 s onto the hall floor and hover once landed.
    frames(60);
    ASSERT_FALSE(main->_bell_tokens.empty());
    EXPECT_LE(main->_bell_tokens.size(), size_t(OpeningBell::MAX));
    // Checks the landing spots, so tokens still in the air count too.
    for (const auto& tk : main->_bell_tokens) EXPECT_TRUE(bm->in_hall({tk.land.x, tk.land.z}));

    main->_bell_test = true;  // every landed token counts as grabbed
    // Read before the run ends, so the difference is the payout.
    double m0 = g.money;
    frames(6 * 60);
    EXPECT_FALSE(main->bell.on);
    EXPECT_TRUE(main->_bell_tokens.empty());
    EXPECT_EQ(bm->board->session_left, -1.0);
    EXPECT_GT(g.money, m0);
    // The wait is already running: about 7 s of frames have passed since the ring and the run took
    // 6, hence the wide tolerance.
    EXPECT_NEAR(g.bell_wait(), g.BELL.cooldown_sec, 3.0);
    for (size_t k = 0; k < bm->post_labels.size(); ++k) {
        EXPECT_EQ(bm->post_labels[k]->text, "POST " + std::to_string(k + 1));
        expect_col(bm->post_labels[k]->color, "ffe08a");
        EXPECT_EQ(bm->post_labels[k]->font_size, 48);
    }
    frames(20);
    ASSERT_NE(bm->bell_label, nullptr);
    // Both sides use the current wait, so the text must have been refreshed for the second now
    // showing.
    EXPECT_EQ(bm->bell_label->text, "OPENING BELL\nRINGS AGAIN IN " + Countdown::ms(g.bell_wait()));
    // A ring while it cools down only swings it.
    double paid = g.money;
    main->_bell_ring();
    EXPECT_FALSE(main->bell.on);
    // Four seconds leave room for a late payout to show up.
    frames(4 * 60);
    EXPECT_EQ(g.money, paid);
}

TEST_F(LandmarksTest, TheBellPaysItsShareOfTheTargetAndTheScoreNeverGoesBelowZero) {
    start_offline();
    BullMarket* bm = bull();
    if (!bm) GTEST_SKIP() << "no district with a bell";
    Game& g = game();
    stand(bm->bell_pos + glm::vec3(1.2f, 0.3f, 1.2f));
    // The score a run ends with -> money gained.
    auto run = [&](int score) {
        // Clears the cooldown left by the previous run; otherwise the ring would only swing the
        // bell.
        g.gift_ready.erase("bell");
        main->_bell_ring();
        EXPECT_TRUE(main->bell.on);
        main->bell.score = score;
        // Less than one frame, so the next frame ends the run and no new token has time to change
        // the score set above.
        main->bell.left = 0.001;
        double m0 = g.money;
        frame();
        EXPECT_FALSE(main->bell.on);
        return g.money - m0;
    };
    double full = run(40);
    ASSERT_GT(full, 0);
    struct Case {
        int score;
        double share;
    };
    // The share is score / 40, held between 0.15 and 1: 60 is capped at 1, 20 gives 0.5, and 4
    // gives 0.1, which is raised to 0.15. The payout also has the floor g.BELL.min.
    for (const Case& c : {Case{60, 1.0}, Case{4, 0.15}, Case{0, 0.15}, Case{20, 0.5}})
        EXPECT_NEAR(run(c.score), std::max(g.BELL.min, full * c.share), 1.0) << c.score;

    // A bear grabbed at a score of 2 takes it to 0 and shows the red -3.
    g.gift_ready.erase("bell");
    main->_bell_ring();
    main->bell.score = 2;
    glm::vec3 me = main->player->position;
    auto* node = main->add<engine::MeshInstance3D>(main->_bell_meshes[2]);
    // Its fall time is already complete and it lies 0.3 beside the player, so the next frame can
    // grab it. 2 - 3 would be -1, and the score stops at 0.
    main->_bell_tokens.push_back({node, 2, OpeningBell::FALL, me + glm::vec3(0.3f, 0.5f, 0)});
    frame();
    EXPECT_EQ(main->bell.score, 0);
    // Only the pointer is compared; the node itself may no longer exist.
    for (const auto& tk : main->_bell_tokens) EXPECT_NE(tk.node, node) << "the grabbed bear is gone";
    bool red = false;
    for (engine::Label3D* l : main->popups->labels)
        if (l->visible && l->text == "-3") red = true;
    EXPECT_TRUE(red);
}

TEST_F(LandmarksTest, OnlineTheBellAsksOnceRunsOnTheReplyAndSendsTheScore) {
    start(true);
    welcome({{"pos", {0.0, 1.5}}});
    BullMarket* bm = bull();
    if (!bm) GTEST_SKIP() << "no district with a bell";
    Game& g = game();
    g.BELL.secs = 2.0;
    // Empties the outbox, so the counts below cover just what the ring sends.
    take_sent();
    main->_bell_ring();
    auto sent = take_sent();
    ASSERT_EQ(sent_of(sent, "bs").size(), 1u);
    EXPECT_EQ(engine::jstr(sent.front(), "t", ""), "u");  // the forced pose goes first
    main->_bell_ring();
    EXPECT_TRUE(sent_of(take_sent(), "bs").empty()) << "a ring while the request waits only swings";
    EXPECT_FALSE(main->bell.on);
    deliver({{"t", "bsr"}, {"ok", true}, {"cd", 0}});
    EXPECT_TRUE(main->bell.on);
    main->bell.score = 7;
    // Three seconds outlast the two-second run, so the score goes out by itself.
    frames(3 * 60);
    EXPECT_FALSE(main->bell.on);
    sent = take_sent();
    auto be = sent_of(sent, "be");
    ASSERT_EQ(be.size(), 1u);
    // The default of -1 tells a field that was not sent from a score of 0.
    EXPECT_EQ(engine::jint(be[0], "n", -1), 7);
    double money = g.money;
    deliver({{"t", "ber"}, {"ok", true}, {"amount", 900}, {"cd", 2700}});
    // The wait comes from the reply's cd and not from the local cooldown setting.
    EXPECT_NEAR(g.bell_wait(), 2700, 0.1);
    EXPECT_EQ(g.money, money);  // online the money comes with the server's state
    bool popup = false;
    for (engine::Label3D* l : main->popups->labels)
        if (l->visible && l->text == "+" + Game::fmt(900)) popup = true;
    EXPECT_TRUE(popup);
    // A refused start keeps the bell idle.
    g.bell_ready_at = 0;
    main->_bell_ring();
    deliver({{"t", "bsr"}, {"ok", false}, {"cd", 30}});
    EXPECT_FALSE(main->bell.on);
    // The pending flag must drop on a refusal too, or the bell would go on waiting for an answer
    // that has already come.
    EXPECT_FALSE(main->bell.asked);
}

// --- ore vein ---

TEST_F(LandmarksTest, ThreeLandingsBreakAGoldBlockAndAFourthHitsNothing) {
    start_offline();
    if (!main->_ore_world()) GTEST_SKIP() << "no mine";
    // The sizes below hold for three hits per block, so another count must stop the test here.
    ASSERT_EQ(main->_ore_need(), 3);
    const OreBlock& b = w->blocks().ore_blocks[0];
    ASSERT_EQ(b.kind, 0);
    stand(b.pos + glm::vec3(0, 1.0f, 0));
    // Each hit takes a third of a tenth off the block: 1 - 0.1 / 3 = 0.96667, then 1 - 0.2 / 3 =
    // 0.93333. The third hit breaks it, and the scale drops to almost nothing.
    const float sizes[] = {0.96667f, 0.93333f};
    for (float s : sizes) {
        land_next();
        EXPECT_NEAR(block_scale(b), s, 1e-3);
    }
    EXPECT_TRUE(w->collision->is_shape_enabled(b.cs));
    main->player->teleport(b.pos + glm::vec3(0, 1.0f, 0));
    land_next();
    EXPECT_EQ(main->ore.hits[0], 3);
    EXPECT_EQ(main->_ore_broken(), 1);
    EXPECT_LT(block_scale(b), 0.001f);
    // Collision goes with the block, so nothing holds the player up there any more; the next
    // landing needs another teleport.
    EXPECT_FALSE(w->collision->is_shape_enabled(b.cs));
    main->player->teleport(b.pos + glm::vec3(0, 1.0f, 0));
    land_next();
    EXPECT_EQ(main->ore.hits[0], 3);
    EXPECT_EQ(main->_ore_broken(), 1);
    // Neighbours must not pick up hits from landings on block 0.
    for (size_t i = 1; i < main->ore.hits.size(); ++i) EXPECT_EQ(main->ore.hits[i], 0) << i;
}

TEST_F(LandmarksTest, WalkingIntoABlockHitsItAtMostEveryPushInterval) {
    start_offline();
    if (!main->_ore_world()) GTEST_SKIP() << "no mine";
    const OreBlock& b = w->blocks().ore_blocks[0];
    stand(b.pos + glm::vec3(0, 0.3f, 1.2f));
    // The player stands 1.2 away on the +z side, so pushing towards -z walks into the block. No
    // landing is faked here; the hits come from the contact.
    main->player->force_dir = glm::vec2(0, -1);
    frames(30);  // 0.5 s: a first hit and at most one more
    EXPECT_GE(main->ore.hits[0], 1);
    EXPECT_LE(main->ore.hits[0], 2);
    frames(60);
    EXPECT_EQ(main->ore.hits[0], 3);
    EXPECT_FALSE(w->collision->is_shape_enabled(b.cs));
    main->player->force_dir = glm::vec2(0);
}

TEST_F(LandmarksTest, BreakingTheWholeVeinPaysHidesItAndItGrowsBackWhole) {
    start_offline();
    if (!main->_ore_world()) GTEST_SKIP() << "no mine";
    Game& g = game();
    stand(w->blocks().ore_pos + glm::vec3(0, 0.3f, 4.0f));
    double m0 = g.money;
    int need = main->_ore_need();
    for (size_t i = 0; i < w->blocks().ore_blocks.size(); ++i)
        for (int k = 0; k < need; ++k) main->_ore_hit(int(i));
    EXPECT_GT(g.money, m0);
    EXPECT_NEAR(g.ore_wait(), g.ORE.cooldown_sec, 1.0);
    frames(20);
    EXPECT_FALSE(main->ore.shown);
    ASSERT_NE(w->blocks().ore_label, nullptr);
    EXPECT_EQ(w->blocks().ore_label->text, "ORE VEIN\nGROWS BACK IN " + Countdown::ms(g.ore_wait()));
    double paid = g.money;
    main->_ore_hit(0);  // a broken vein takes no hits
    EXPECT_EQ(g.money, paid);
    // Moves the test clock past the cooldown in one step; the frames after it let the scene notice
    // and restore the vein.
    clk.advance(g.ORE.cooldown_sec + 1);
    frames(20);
    EXPECT_TRUE(main->ore.shown);
    for (const OreBlock& b : w->blocks().ore_blocks) {
        EXPECT_NEAR(block_scale(b), 1.0f, 1e-4);
        EXPECT_TRUE(w->collision->is_shape_enabled(b.cs));
    }
    EXPECT_EQ(main->_ore_broken(), 0);
    EXPECT_EQ(w->blocks().ore_label->text,
              "ORE VEIN\nMINE THE ORE!  0/" + std::to_string(w->blocks().ore_blocks.size()));
}

TEST_F(LandmarksTest, OnlineTheLastBreakClaimsAndARefusalWithoutCooldownRestoresTheVein) {
    start(true);
    welcome({{"pos", {0.0, 1.5}}});
    // Fetched here because start_offline, which normally sets w, is not used online.
    w = main->_meadow();
    if (!main->_ore_world()) GTEST_SKIP() << "no mine";
    main->player->teleport(w->blocks().ore_pos + glm::vec3(0, 0.3f, 4.0f));
    frames(3);
    take_sent();
    auto break_all = [&] {
        for (size_t i = 0; i < w->blocks().ore_blocks.size(); ++i)
            for (int k = 0; k < main->_ore_need(); ++k) main->_ore_hit(int(i));
    };
    break_all();
    auto sent = take_sent();
    // One claim for the whole vein, not one per block, with the pose sent ahead of it.
    ASSERT_EQ(sent_of(sent, "om").size(), 1u);
    EXPECT_EQ(engine::jstr(sent.front(), "t", ""), "u");
    // Refused with nothing to wait for, so the blocks have to come back at once instead of staying
    // broken.
    deliver({{"t", "omr"}, {"ok", false}, {"cd", 0}});
    frame();
    EXPECT_TRUE(main->ore.shown);
    EXPECT_EQ(main->_ore_broken(), 0);
    EXPECT_NEAR(block_scale(w->blocks().ore_blocks[0]), 1.0f, 1e-4);
    // Works only if the refusal also cleared the hit counts, since broken blocks take no more
    // hits.
    break_all();
    deliver({{"t", "omr"}, {"ok", true}, {"amount", 400}, {"cd", 1800}});
    frame();
    EXPECT_FALSE(main->ore.shown);
    EXPECT_NEAR(game().ore_wait(), 1800, 0.1);
    bool popup = false;
    for (engine::Label3D* l : main->popups->labels)
        if (l->visible && l->text == "+" + Game::fmt(400)) popup = true;
    EXPECT_TRUE(popup);
}

// --- roofs ---

TEST_F(LandmarksTest, RoomRoofsHideWhileThePlayerIsUnderThemAndComeBackBeyondTheMargin) {
    start_offline();
    if (w->blocks().rooms.empty()) GTEST_SKIP() << "no block biome";
    for (const RoomRoof& r : w->blocks().rooms) {
        ASSERT_NE(r.roof, nullptr);
        // x and y hold the low corner in world x and z; z and w hold the width and depth.
        glm::vec4 q = r.rect;
        float mid_z = q.y + q.w * 0.5f, mid_x = q.x + q.z * 0.5f;
        struct Case {
            glm::vec2 p;
            bool hidden;
        };
        // The roof reaches a little past its rect: 0.15 outside still hides it and 0.3 outside
        // does not. This is tried at the low x edge and at the far z edge.
        for (const Case& c :
             {Case{{mid_x, mid_z}, true}, Case{{q.x - 0.15f, mid_z}, true}, Case{{q.x - 0.3f, mid_z}, false},
              Case{{mid_x, q.y + q.w + 0.15f}, true}, Case{{mid_x, q.y + q.w + 0.3f}, false}}) {
            main->player->position = glm::vec3(c.p.x, 0.0f, c.p.y);
            // Called directly after setting the position, so no physics frame can move the player
            // off the tested point.
            main->_update_rooms();
            EXPECT_EQ(r.roof->visible, !c.hidden) << r.roof->name << " at " << c.p.x << "," << c.p.y;
        }
    }
    // The roofs of the others stay while the player stands in one room.
    const RoomRoof& first = w->blocks().rooms[0];
    main->player->position = glm::vec3(first.rect.x + 0.5f, 0.0f, first.rect.y + 0.5f);
    main->_update_rooms();
    EXPECT_FALSE(first.roof->visible);
    // Rooms may overlap, so one that also contains this point is left out; its roof may rightly be
    // hidden.
    for (size_t i = 1; i < w->blocks().rooms.size(); ++i)
        if (!Roofs::inside(w->blocks().rooms[i].rect, {first.rect.x + 0.5f, first.rect.y + 0.5f})) {
            EXPECT_TRUE(w->blocks().rooms[i].roof->visible) << i;
        }
}

}  // namespace
