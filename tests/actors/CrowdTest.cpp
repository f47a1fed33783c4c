// The crowd: one instanced set per part mesh for every shown remote figure, growth, looks, and figures
// leaving view.
#include <gtest/gtest.h>

#include "actors/Crowd.h"
#include "engine/render/Mesh.h"
#include "tests/actors/PlayerTestSupport.h"

using namespace engine;

namespace {

// The scene tree owns the crowd and the players, so the tests hold plain pointers to them. Nothing
// is drawn from the figures until a test calls update with its list.
class CrowdTest : public playertest::PlayerEnv {
protected:
    void SetUp() override {
        PlayerEnv::SetUp();
        crowd = tree.root()->add<Crowd>();
    }
    // Index -1 means no magnet or no backpack. Only x and z of p are used.
    Player* remote_at(glm::vec3 p, int magnet = -1, int bag = -1) {
        Player* r = add_player(true);
        r->set_remote_magnet(magnet);
        r->set_remote_bag(bag);
        r->snap_to(p.x, p.z, 0.0);
        return r;
    }
    Crowd* crowd = nullptr;
};

// A missing or hidden set counts as 0. Visibility is checked first, so a count left in a hidden
// set is not taken for drawn instances.
int drawn(const Crowd* c, const std::string& key) {
    MultiMeshInstance3D* mm = c->set_for(key);
    return mm && mm->visible ? mm->visible_count : 0;
}

// Nine figures need 18 legs, more than 16, so the capacity doubles to 32. instance_count is that
// capacity, while visible_count is the number in use.
TEST_F(CrowdTest, NineBareLeggedFiguresGrowTheLegSetFrom16To32) {
    std::vector<Player*> rs;
    for (int i = 0; i < 9; ++i) rs.push_back(remote_at({float(i) * 2, 0, 0}));
    crowd->update(rs);
    MultiMeshInstance3D* legs = crowd->set_for("leg");
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(legs->instance_count(), 32);
    EXPECT_EQ(legs->visible_count, 18);
    // Instance transforms are the part nodes' world transforms, figure by figure, left leg first.
    for (int i = 0; i < 9; ++i) {
        // Figure i fills slots 2i and 2i + 1, so figure 3 has its left leg in slot 6 and its right
        // leg in slot 7.
        EXPECT_EQ(legs->instance(2 * i).transform, rs[size_t(i)]->leg_l->global_transform());
        EXPECT_EQ(legs->instance(2 * i + 1).transform, rs[size_t(i)]->leg_r->global_transform());
        EXPECT_EQ(legs->instance(2 * i).color, glm::vec4(1.0f));
    }
    EXPECT_EQ(drawn(crowd, "bodyn"), 9);
    // Every set casts its part's stand-in, the round ones with fewer faces.
    for (const auto& [key, set] : crowd->sets()) {
        ASSERT_NE(set->shadow_mesh, nullptr) << key;
        EXPECT_LE(set->shadow_mesh->triangle_count(), set->mesh->triangle_count()) << key;
    }
    EXPECT_LT(legs->shadow_mesh->triangle_count(), legs->mesh->triangle_count());
}

// A set's key is the part's name followed by its table index, as in magnet1 and pack0. The figure
// with a magnet adds nothing to armr, while both figures add to arm.
TEST_F(CrowdTest, BareHandsAndNoBackpackAddNoInstances) {
    Player* bare = remote_at({0, 0, 0}, -1, -1);
    Player* kitted = remote_at({3, 0, 0}, 1, 0);
    crowd->update({bare, kitted});
    EXPECT_EQ(drawn(crowd, "magnet1"), 1);
    EXPECT_EQ(drawn(crowd, "pack0"), 1);
    EXPECT_EQ(drawn(crowd, "armr"), 1) << "only the bare-handed figure shows its right arm hanging";
    EXPECT_EQ(drawn(crowd, "arm"), 2);
    EXPECT_EQ(crowd->set_for("magnet1")->instance(0).transform, kitted->magnet_root->global_transform());
}

// Hidden figures stay in the list passed in, so update itself has to skip them.
TEST_F(CrowdTest, FiguresOutOfViewAreSkippedAndAllGoneHidesEverySet) {
    Player* a = remote_at({0, 0, 0}, 0, 0);
    Player* b = remote_at({5, 0, 0}, 0, 0);
    crowd->update({a, b});
    EXPECT_EQ(drawn(crowd, "leg"), 4);
    b->set_shown(false);
    crowd->update({a, b});
    EXPECT_EQ(drawn(crowd, "leg"), 2);
    a->set_shown(false);
    crowd->update({a, b});
    // Sets outlive the figures they were made for. Without this check the loop below would pass on
    // an empty map.
    EXPECT_GT(crowd->sets().size(), 0u);
    for (const auto& [key, mm] : crowd->sets()) EXPECT_FALSE(mm->visible) << key;
    EXPECT_EQ(crowd->drawn_sets(), 0);
}

// The third number of the look picks the shirt, hence shirt3. The set of the old body may remain,
// but it must no longer count as drawn.
TEST_F(CrowdTest, ALookChangeMovesTheFigureToOtherSets) {
    Player* a = remote_at({0, 0, 0}, 0, 0);
    crowd->update({a});
    a->set_remote_look(Json::array({2, 1, 3, 2}));
    crowd->update({a});
    EXPECT_EQ(drawn(crowd, "shirt3"), 1);
    EXPECT_EQ(drawn(crowd, "hat2"), 1);
    EXPECT_EQ(drawn(crowd, "bodyh"), 1);
    EXPECT_EQ(drawn(crowd, "body"), 0) << "the hatless body is no longer drawn";
}

// Magnet and shirt both alternate with i % 2, so forty figures show just two different looks. The
// leg count of 40 * 2 = 80 proves that the few sets still hold everyone.
TEST_F(CrowdTest, DrawsFollowTheVarietyOfLooksNotTheHeadcount) {
    std::vector<Player*> rs;
    for (int i = 0; i < 40; ++i) {
        Player* r = remote_at({float(i % 8), 0, float(i / 8)}, i % 2, 0);
        r->set_remote_look(Json::array({0, 0, 1 + i % 2, 0}));
        rs.push_back(r);
    }
    crowd->update(rs);
    // body, two shirts, leg, arm, two sleeves, two magnets, one pack: ten sets for forty figures.
    EXPECT_LE(crowd->drawn_sets(), 12);
    EXPECT_EQ(drawn(crowd, "leg"), 80);
}

// The indices are written straight into the fields, past the setters, so update has to bring them
// into range on its own.
TEST_F(CrowdTest, LooksPastShortenedTablesNeverIndexOutOfRange) {
    Player* a = remote_at({0, 0, 0}, 3, 2);
    a->magnet_idx = 999;  // as a stale look would leave it
    a->bag_idx = 999;
    a->look_idx = {99, 99, 99, 99};
    crowd->update({a});
    for (const auto& [key, mm] : crowd->sets()) {
        // Searching for 99 also catches 999, so one test covers the look, magnet and backpack
        // keys.
        EXPECT_EQ(key.find("99"), std::string::npos) << key;
        EXPECT_GT(mm->mesh->surface_count(), 0u) << key;
    }
    EXPECT_EQ(drawn(crowd, "magnet3"), 1);
}

}  // namespace
