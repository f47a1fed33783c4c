// Pets: slots made and freed by sync, the formation and its snap, separation, the wall probe and detours,
// falling onto the ground, floating whales and showcase followers; and no rays without a physics space.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "actors/Pet.h"
#include "actors/World.h"
#include "engine/physics/StaticBody.h"
#include "tests/actors/PlayerTestSupport.h"

using namespace engine;

namespace {

// Drives followers by hand on a remote owner. The owner's list holds handles to pets that live in
// the tree, so a test changes slots through Pet::sync and then steps them with frames(). There is
// no physics space here unless a test adds one.
class PetTest : public playertest::PlayerEnv {
protected:
    void SetUp() override {
        PlayerEnv::SetUp();
        // Pet ids are row numbers in this table, so the edits give id 4 the floating kind and id 6
        // an effect. The tests below rely on those two numbers.
        Json e = playertest::economy();
        e["pets"][4]["kind"] = "whale";
        e["pets"][6]["rarity"] = 3;
        ASSERT_TRUE(game().set_remote_economy(e, "pets"));
        owner = add_player(true);
        owner->snap_to(0, 0, 0);
    }
    // The index isn't checked, and a pointer taken here is good only while sync keeps that slot.
    Pet* pet(size_t i) { return owner->pet_nodes[i].get(); }
    // The clock moves before the pets do, so each one sees the time of its own frame. Slots are
    // stepped in index order, and a handle whose pet is gone is skipped.
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int k = 0; k < n; ++k) {
            advance(dt);
            for (auto& w : owner->pet_nodes)
                if (Pet* p = w.get()) p->process(dt);
        }
    }
    // Drops the height; the y of the result is the world's z.
    static glm::vec2 flat(glm::vec3 p) { return {p.x, p.z}; }
    Player* owner = nullptr;
};

TEST_F(PetTest, SyncMakesAndFreesSlotsAtTheEndOnly) {
    Pet::sync(owner, {-1, 3}, tree.root());
    ASSERT_EQ(owner->pet_nodes.size(), 2u);
    EXPECT_FALSE(pet(0)->visible) << "an empty slot is hidden";
    EXPECT_TRUE(pet(1)->visible);
    EXPECT_EQ(pet(1)->pet_id, 3);
    EXPECT_EQ(pet(1)->index, 1);
    frames(1);
    // Slot 1 stands left-behind of an owner facing -z, scaled for the play world.
    EXPECT_NEAR(glm::distance(flat(pet(1)->global_position()), glm::vec2(-1.05f, 0.45f) * 1.3f), 0.0f, 1e-3f);
    // The 1.3 applies to the body as well as to the spot, so (-1.05, 0.45) above becomes x -1.365,
    // z 0.585.
    EXPECT_EQ(pet(1)->scale, glm::vec3(1.3f));
    glm::vec3 still = pet(0)->global_position();
    frames(5);
    EXPECT_EQ(pet(0)->global_position(), still) << "an empty slot stands still";

    // Grows the list by one and fills slot 0, which was empty until now.
    Pet::sync(owner, {2, 3, 4}, tree.root());
    Pet* keep0 = pet(0);
    Pet* keep2 = pet(2);
    frames(30);
    glm::vec3 at0 = keep0->global_position(), at2 = keep2->global_position();
    // Only the middle id differs. No frame runs before the checks, so the neighbours' places can
    // be compared exactly: a rebuilt neighbour would show as a new pointer or a jump.
    Pet::sync(owner, {2, 5, 4}, tree.root());
    EXPECT_EQ(pet(0), keep0);
    EXPECT_EQ(pet(2), keep2);
    EXPECT_EQ(pet(1)->pet_id, 5);
    EXPECT_EQ(keep0->global_position(), at0);
    EXPECT_EQ(keep2->global_position(), at2);

    // The handles go at once, but the nodes stay in the tree until the frame ends.
    Pet::sync(owner, {}, tree.root());
    EXPECT_TRUE(owner->pet_nodes.empty());
    tree.advance_frame(0.0);  // the end of the frame frees them
    EXPECT_EQ(tree.root()->find_as<Pet>("Pet"), nullptr);
}

TEST_F(PetTest, RarePetsCarryTheirEffect) {
    Pet::sync(owner, {6, 1}, tree.root());
    EXPECT_NE(pet(0)->effect, nullptr);
    EXPECT_EQ(pet(1)->effect, nullptr);
    // Changing the id in place has to drop the effect too, as the node itself is kept.
    pet(0)->set_pet(1);
    EXPECT_EQ(pet(0)->effect, nullptr);
}

TEST_F(PetTest, SixthSlotSharesSpotZeroAndIsPushedApart) {
    Pet::sync(owner, {1, 1, 1, 1, 1, 1}, tree.root());
    frames(1);
    // Both snap onto the same spot; the same point parts along the slot index's direction.
    frames(120);
    // 120 frames are 2 s, time enough for a slow push to open the gap.
    float d = glm::distance(flat(pet(0)->global_position()), flat(pet(5)->global_position()));
    EXPECT_GT(d, 0.3f);
}

TEST_F(PetTest, TwoFollowersOnOnePointPartAlongTheirSlotDirection) {
    Pet::sync(owner, {1, 1, 1, 1, 1, 1}, tree.root());
    frames(1);
    Pet* a = pet(0);
    Pet* b = pet(5);
    // With no distance between the two there is no direction to push along, so the slot index has
    // to supply one.
    b->set_global_position(a->global_position());
    glm::vec3 before = b->global_position();
    advance(0.1);
    // Only the second pet is stepped. The first stays put, and the whole movement measured is the
    // push on slot 5.
    b->process(0.1);
    glm::vec3 moved = b->global_position() - before;
    // Pushed along the unit x axis turned by 5 rad about the vertical.
    glm::vec2 want(std::cos(5.0f), -std::sin(5.0f));
    // The wanted direction is about (0.28, 0.96) in x and z. A dot product over 0.99 allows some 8
    // degrees of error, and a pet that didn't move fails as well, since normalizing zero gives no
    // number.
    EXPECT_GT(glm::dot(glm::normalize(flat(moved)), want), 0.99f);
}

TEST_F(PetTest, OwnerFarAwaySnapsTheFollowerOntoItsSpot) {
    Pet::sync(owner, {1}, tree.root());
    frames(10);
    // The arguments are x, z, yaw and height, which is why the wanted point below starts from (30,
    // 5, 20).
    owner->snap_to(30, 20, 0, 5.0);
    frames(1);
    glm::vec3 want = glm::vec3(30, 5, 20) + Pet::SHOW_SPOTS[0] * 1.3f;
    EXPECT_NEAR(glm::distance(pet(0)->global_position(), want), 0.0f, 0.05f);
    EXPECT_EQ(pet(0)->vspeed, 0.0f) << "no fall from the old place";
}

TEST_F(PetTest, WithoutAPhysicsSpaceNoRaysAreCast) {
    Pet::sync(owner, {1}, tree.root());
    frames(1);
    // Gives the follower somewhere to go, so that a count of 0 rays doesn't come merely from
    // standing still.
    owner->snap_to(3, 0, 0);
    frames(1);
    EXPECT_EQ(pet(0)->rays, 0);
    // With nothing to hit, the ground is taken to be at the height asked about, and the two calls
    // below let the step through unchanged.
    EXPECT_EQ(pet(0)->ground_at({1, 2, 3}), 2.0f);
    EXPECT_FALSE(pet(0)->blocked({1, 0, 0}, 1.0f));
    EXPECT_EQ(pet(0)->steer({0.1f, 0, 0}, 5.0f), glm::vec3(0.1f, 0, 0));
}

// Adds a floor plane at y 0 in a space that the ground and the followers share.
class PetWorldTest : public PetTest {
protected:
    void SetUp() override {
        PetTest::SetUp();
        space = std::make_shared<PhysicsSpace>();
        ground = tree.root()->add<StaticBody>("Ground", space);
        ground->add_shape(CollisionShape::plane({0, 1, 0}, 0.0f));
    }
    // Call it after sync: it reaches only the slots that exist by then, and pets made later have
    // no space.
    void follow_in_world() {
        for (auto& w : owner->pet_nodes) w.get()->space = space;
    }
    std::shared_ptr<PhysicsSpace> space;
    StaticBody* ground = nullptr;
};

TEST_F(PetWorldTest, FallsOntoTheGroundAndSettledFollowersCastNoRays) {
    Pet::sync(owner, {1}, tree.root());
    follow_in_world();
    frames(1);
    pet(0)->set_global_position(pet(0)->global_position() + glm::vec3(0, 3, 0));
    pet(0)->settled = false;  // as a step off a ledge would leave it
    frames(1);
    EXPECT_LT(pet(0)->vspeed, 0.0f);
    // 1.5 s covers the 3 m fall; the 2 s after it let the follower settle before its rays are
    // read.
    frames(90);
    EXPECT_NEAR(pet(0)->global_position().y, 0.0f, 1e-3f);
    frames(120);
    EXPECT_TRUE(pet(0)->settled);
    EXPECT_EQ(pet(0)->rays, 0);
}

TEST_F(PetWorldTest, AWallNearTheSpotMakesItWaitAndFartherItTurnsAside) {
    Pet::sync(owner, {1}, tree.root());
    follow_in_world();
    frames(1);
    Pet* p = pet(0);
    // A wall across x = 0.3 between the follower and the owner's spot.
    ground->add_shape(
        CollisionShape::box(glm::translate(glm::mat4(1.0f), glm::vec3(0.3f, 1, 0)), {0.2f, 2, 8}));
    // The wall is 0.2 m thick and fills x 0.2 to 0.4, so the follower starts 0.5 m from its near
    // face.
    const glm::vec3 start(-0.3f, 0, 0.39f);
    p->set_global_position(start);  // 1.6 m short of the spot: it waits
    advance(0.05);
    p->process(0.05);
    EXPECT_NEAR(p->global_position().x, start.x, 1e-4f);
    EXPECT_NEAR(p->global_position().z, start.z, 1e-4f);

    owner->snap_to(3, 0, 0);  // the spot moves 3 m on: it turns aside
    p->set_global_position(start);
    // Clears what the first half may have left, so the side is chosen afresh in this step.
    p->detour_timer = 0.0f;
    advance(0.05);
    p->process(0.05);
    glm::vec3 step = p->global_position() - start;
    EXPECT_GT(glm::length(flat(step)), 0.01f);
    // A turn of 1 rad off the x axis gives z/x = tan 1 = 1.56, well above the 0.5 asked. The
    // absolute values accept either side.
    EXPECT_GT(std::fabs(step.z), 0.5f * std::fabs(step.x)) << "the step turned 1 rad or more off the wall";
    // The full 0.8 s is still there after a step of 0.05 s: the step that chooses a detour doesn't
    // count it down.
    EXPECT_NEAR(p->detour_timer, 0.8f, 1e-6f);
}

TEST_F(PetTest, InAPlayWorldTheOwnersWorldGivesTheGround) {
    auto* world = tree.root()->add<World>();
    world->col_box(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.5f, 0)), {40, 1, 40});  // top at y 1
    // The followers get no space of their own here; the ground has to be found through the owner's
    // world.
    owner->world = Weak<World>(world);
    owner->snap_to(0, 0, 0, 1.0);
    Pet::sync(owner, {1}, tree.root());
    frames(1);
    EXPECT_GT(pet(0)->rays, 0);
    EXPECT_NEAR(pet(0)->global_position().y, 1.0f, 1e-3f);
    EXPECT_NEAR(pet(0)->ground_at({3, 1.2f, 3}), 1.0f, 1e-3f);
}

TEST_F(PetTest, WhalesFloatAndBobWhileOthersSit) {
    Pet::sync(owner, {4, 1}, tree.root());
    // Both start outside the range of the bob, so the first frame replaces them.
    float lo = 10, hi = -10;
    for (int i = 0; i < 240; ++i) {
        frames(1);
        lo = std::min(lo, pet(0)->model->position.y);
        hi = std::max(hi, pet(0)->model->position.y);
        EXPECT_EQ(pet(1)->model->position.y, 0.0f);
    }
    // The bob runs 0.05 either side of 0.45, and the 4 s sampled must reach both ends to within
    // 0.01.
    EXPECT_NEAR(lo, 0.40f, 0.01f);
    EXPECT_NEAR(hi, 0.50f, 0.01f);
}

TEST_F(PetTest, ShowcaseFollowersStandOnUnscaledSpotsAndTurnWithTheAvatar) {
    Player* figure = add_player(false, true);
    Pet::sync(figure, {1, 2}, tree.root());
    figure->model->rotation.y = 1.2f;
    // frames() steps only the owner's pets, so this figure's are stepped directly.
    for (auto& w : figure->pet_nodes) w.get()->process(0.016);
    Pet* b = figure->pet_nodes[1].get();
    glm::vec3 s = Pet::SHOW_SPOTS[1];
    // The spot turned by the avatar's yaw, without the 1.3 of the play world: (-1.05, 0.45) at 1.2
    // rad comes to about x 0.04, z 1.14.
    glm::vec3 want(s.x * std::cos(1.2f) + s.z * std::sin(1.2f), 0,
                   -s.x * std::sin(1.2f) + s.z * std::cos(1.2f));
    EXPECT_NEAR(glm::distance(b->global_position(), figure->global_position() + want), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(b->rotation.y, 1.2f);
    EXPECT_EQ(b->scale, glm::vec3(1.0f));
}

}  // namespace
