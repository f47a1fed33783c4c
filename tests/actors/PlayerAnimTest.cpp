#include <gtest/gtest.h>

#include <cmath>

#include "tests/actors/PlayerTestSupport.h"

namespace {

using PlayerAnim = playertest::PlayerEnv;

}  // namespace

TEST_F(PlayerAnim, EmotesPoseForTheirDurationAndOutsideIndicesDoNothing) {
    Player* p = add_player(false, true);
    p->play_emote(99);
    p->play_emote(-1);
    EXPECT_EQ(p->emote, -1);
    p->play_emote(0);  // wave, 1.5 s
    EXPECT_EQ(p->emote, 0);
    for (int i = 0; i < 10; ++i) tree.process(0.05);
    // Half a second in the pose is blended fully: the left arm is raised high.
    EXPECT_LT(p->arm_l->rotation.z, -2.0f);
    for (int i = 0; i < 21; ++i) tree.process(0.05);
    EXPECT_EQ(p->emote, -1);
    tree.process(0.05);
    EXPECT_GT(p->arm_l->rotation.z, -0.2f);
    // A second emote during the first restarts the time.
    p->play_emote(1);
    tree.process(0.5);
    p->play_emote(1);
    EXPECT_FLOAT_EQ(p->emote_t, 0.0f);
    tree.process(0.3);
    EXPECT_GT(p->model->position.y, -1e-6f);  // cheer hops
}

TEST_F(PlayerAnim, EveryPoseKeepsTheRightHandOnTheMagnet) {
    Player* p = add_player(false, true);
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
    tree.process(0.0);
    EXPECT_NEAR(p->magnet_root->scale.x, rest * 1.22f, 1e-4);
    tree.process(0.125);
    EXPECT_NEAR(p->magnet_root->scale.x, rest * (1 + 0.22f * 0.5f), 1e-4);
    tree.process(0.2);
    EXPECT_NEAR(p->magnet_root->scale.x, rest, 1e-5);
}

TEST_F(PlayerAnim, MagnetPointLiesAheadAlongTheFacing) {
    game().magnet = 3;  // size 1.4
    Player* p = add_player(false, true);
    p->position = {2, 0, 3};
    p->model->rotation.y = 3.14159265f / 2;  // facing -x
    const float reach = (0.62f + 0.62f * 1.4f) * Player::MODEL_SCALE;
    glm::vec2 m = p->magnet_point();
    EXPECT_NEAR(m.x, 2 - reach, 1e-4);
    EXPECT_NEAR(m.y, 3, 1e-4);
    game().magnet = -1;
    EXPECT_EQ(p->magnet_point(), glm::vec2(2, 3));
}

TEST_F(PlayerAnim, IdlePoseBreathesWithoutWalking) {
    Player* p = add_player(false, true);
    for (int i = 0; i < 30; ++i) tree.process(0.05);
    EXPECT_EQ(p->vel, glm::vec3(0.0f));
    EXPECT_TRUE(p->grounded);
    EXPECT_FLOAT_EQ(p->move_amt, 0.0f);
    const float b = std::sin(1.9f * 1.5f);
    EXPECT_NEAR(p->body->position.y, 0.72f + 0.018f * b, 1e-4);
    EXPECT_NEAR(p->arm_l->rotation.x, 0.04f * b, 1e-4);
    EXPECT_EQ(p->ring, nullptr);
}
