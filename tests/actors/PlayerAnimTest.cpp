/*
 * Steps figures through the tree with chosen frame times and compares joints, scales and alphas
 * with values worked out by hand. Showcase figures serve for poses, the magnet and breathing;
 * figures of the play world serve for the bubble, the range ring and turning on the spot. A frame
 * of zero length is used where a state has to be applied without letting it decay. The tests write
 * straight into the shared game state and the class-wide bubble handle, so each sets what it needs
 * before it looks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "actors/EmoteBubbles.h"
#include "kits/ColorOps.h"
#include "tests/actors/PlayerTestSupport.h"

namespace {

using PlayerAnim = playertest::PlayerEnv;

}  // namespace

TEST_F(PlayerAnim, EmotesPoseForTheirDurationAndOutsideIndicesDoNothing) {
    Player* p = add_player(false, true);
    // Indices past either end must leave the figure at -1, its value for no emote.
    p->play_emote(99);
    p->play_emote(-1);
    EXPECT_EQ(p->emote, -1);
    p->play_emote(0);  // wave, 1.5 s
    EXPECT_EQ(p->emote, 0);
    for (int i = 0; i < 10; ++i) tree.process(0.05);
    // Half a second in the pose is blended fully: the left arm is raised high.
    EXPECT_LT(p->arm_l->rotation.z, -2.0f);
    // 31 steps of 0.05 s make 1.55 s, one step past the 1.5 s of the wave, so rounding in the sum
    // can't keep it alive.
    for (int i = 0; i < 21; ++i) tree.process(0.05);
    EXPECT_EQ(p->emote, -1);
    tree.process(0.05);
    EXPECT_GT(p->arm_l->rotation.z, -0.2f);
    // A second emote during the first restarts the time.
    p->play_emote(1);
    tree.process(0.5);
    p->play_emote(1);
    // The restart comes 0.5 s into the first run; without the reset the time would still read 0.5
    // here.
    EXPECT_FLOAT_EQ(p->emote_t, 0.0f);
    tree.process(0.3);
    EXPECT_GT(p->model->position.y, -1e-6f);  // cheer hops
}

TEST_F(PlayerAnim, EveryPoseKeepsTheRightHandOnTheMagnet) {
    Player* p = add_player(false, true);
    // Each emote gets 0.4 s. The wave lasts 1.5 s, so the next one cuts into it, and the hand has
    // to hold still through that change as well.
    for (int e = 0; e < int(game().EMOTES.size()); ++e) {
        p->play_emote(e);
        for (int i = 0; i < 8; ++i) {
            tree.process(0.05);
            EXPECT_NEAR(p->arm_r->rotation.x, 0.0f, 1e-6) << e;
            EXPECT_TRUE(std::isfinite(p->body->rotation.y));
        }
    }
}

TEST_F(PlayerAnim, MagnetPulsesOnACoinAndEasesBack) {
    game().magnet = 0;
    Player* p = add_player(false, true);
    tree.process(0.016);
    const float rest = p->magnet_root->scale.x;
    p->on_coin_caught();
    // A zero step shows the pulse at its full 22 % before any of it fades.
    tree.process(0.0);
    EXPECT_NEAR(p->magnet_root->scale.x, rest * 1.22f, 1e-4);
    // The pulse fades at 4 a second: after 0.125 s half is left, a scale of 1.11 times rest.
    tree.process(0.125);
    EXPECT_NEAR(p->magnet_root->scale.x, rest * (1 + 0.22f * 0.5f), 1e-4);
    // 0.325 s in all is past the 0.25 s the pulse lasts. It has to stop at zero, or the magnet
    // would shrink below its rest size.
    tree.process(0.2);
    EXPECT_NEAR(p->magnet_root->scale.x, rest, 1e-5);
}

TEST_F(PlayerAnim, MagnetPointLiesAheadAlongTheFacing) {
    game().magnet = 3;  // size 1.4
    Player* p = add_player(false, true);
    p->position = {2, 0, 3};
    p->model->rotation.y = 3.14159265f / 2;  // facing -x
    // Before the model scale this is 0.62 + 0.868 = 1.488 m.
    const float reach = (0.62f + 0.62f * 1.4f) * Player::MODEL_SCALE;
    // The point lies on the ground plane: its y is the world's z.
    glm::vec2 m = p->magnet_point();
    EXPECT_NEAR(m.x, 2 - reach, 1e-4);
    EXPECT_NEAR(m.y, 3, 1e-4);
    // Without a magnet there is no reach, and the point is the figure's own place.
    game().magnet = -1;
    EXPECT_EQ(p->magnet_point(), glm::vec2(2, 3));
}

TEST_F(PlayerAnim, IdlePoseBreathesWithoutWalking) {
    Player* p = add_player(false, true);
    for (int i = 0; i < 30; ++i) tree.process(0.05);
    EXPECT_EQ(p->vel, glm::vec3(0.0f));
    EXPECT_TRUE(p->grounded);
    EXPECT_FLOAT_EQ(p->move_amt, 0.0f);
    // 30 steps of 0.05 s give 1.5 s, and sin(2.85) is about 0.29: the body rises some 5 mm and the
    // arm turns about 0.01 rad.
    const float b = std::sin(1.9f * 1.5f);
    EXPECT_NEAR(p->body->position.y, 0.72f + 0.018f * b, 1e-4);
    EXPECT_NEAR(p->arm_l->rotation.x, 0.04f * b, 1e-4);
    EXPECT_EQ(p->ring, nullptr);
}

TEST_F(PlayerAnim, EmotesShowTheirBubbleWhileTheOverlayLives) {
    // Held by pointer so that the test can end the overlay while the figures live on.
    auto overlay = std::make_unique<EmoteBubbles>();
    Player::bubbles = overlay.get();
    Player* p = add_player();
    Player* show = add_player(false, true);
    p->play_emote(1);  // "Yay!", 2 s
    ASSERT_EQ(overlay->items().size(), 1u);
    EXPECT_EQ(overlay->items()[0].text, "Yay!");
    EXPECT_DOUBLE_EQ(overlay->items()[0].dur, 2.0 + 0.6);
    EXPECT_EQ(overlay->items()[0].color, ColorOps::hex("3a8fd8"));
    p->play_emote(2);  // empty "say": pose only, the earlier bubble stays
    EXPECT_EQ(p->emote, 2);
    EXPECT_EQ(overlay->items()[0].text, "Yay!");
    show->play_emote(0);  // showcase figures never ask for a bubble
    EXPECT_EQ(overlay->items().size(), 1u);
    // The overlay goes with its scene; the class-wide handle never dangles.
    overlay.reset();
    EXPECT_EQ(Player::bubbles.get(), nullptr);
    // With the overlay gone the pose must still start, just without a bubble.
    p->play_emote(0);
    EXPECT_EQ(p->emote, 0);
}

TEST_F(PlayerAnim, RangeRingCirclesThePullAreaAndFadesTowardItsWantedVisibility) {
    game().magnet = 0;  // range 3
    Player* p = add_player();
    p->position = {1, 0, 2};
    tree.process(0.016);
    const glm::vec2 m = p->magnet_point();
    // The ring hangs under the figure, so its place is the pull point less the figure's (1, 2).
    EXPECT_NEAR(p->ring->position.x, m.x - 1, 1e-5);
    EXPECT_NEAR(p->ring->position.z, m.y - 2, 1e-5);
    EXPECT_FLOAT_EQ(p->ring->position.y, 0.15f);
    EXPECT_FLOAT_EQ(p->ring_fill->position.y, 0.13f);
    // Fades at 4 a second: hidden a quarter second after it is no longer wanted.
    p->range_shown = 0.0f;
    tree.process(0.125);
    EXPECT_NEAR(p->_range_vis, 0.5f, 1e-4);
    EXPECT_TRUE(p->ring->visible);
    tree.process(0.125);
    EXPECT_FALSE(p->ring->visible);
    EXPECT_FALSE(p->ring_fill->visible);
    struct Case {
        double range;
        float fill_k;
    };
    // Up to 5 m the fill has its whole alpha; from 33.3 m on, 0.15 of it.
    p->range_shown = 1.0f;
    // One second is four times what the fade needs, so visibility is back at 1 and only the range
    // changes the alpha below.
    tree.process(1.0);
    for (const Case c : {Case{3.0, 1.0f}, Case{5.0, 1.0f}, Case{10.0, 0.5f}, Case{40.0, 0.15f}}) {
        game().MAGNETS[0].range = c.range;
        // Keeps a coin's pulse from mixing into the alpha. At 10 m the fill then has 0.07 * 0.5 =
        // 0.035.
        p->pulse = 0.0f;
        tree.process(0.0);
        EXPECT_NEAR(p->ring_fill->material_override->albedo.a, 0.07f * c.fill_k, 1e-5) << c.range;
    }
}

TEST_F(PlayerAnim, StandingStillTurnsTowardTheShopView) {
    Player* p = add_player();
    p->face_yaw = 0.5f;
    for (int i = 0; i < 120; ++i) tree.process(1.0 / 60);
    EXPECT_NEAR(p->model->rotation.y, 0.5f, 1e-3);
    EXPECT_FALSE(p->has_moved);
    // Not a number stands for no wanted facing, so the figure has to keep the yaw it has.
    p->face_yaw = std::nanf("");
    p->model->rotation.y = 2.0f;
    tree.process(1.0 / 60);
    EXPECT_FLOAT_EQ(p->model->rotation.y, 2.0f);
}
