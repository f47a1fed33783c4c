/*
 * Checks how a look, given as row numbers into the economy's tables, becomes mesh keys, cached
 * meshes and nodes on the joints. Remote figures take their rows from messages that may hold
 * anything, which the setters clamp; the local figure reads the game's tiers and redraws when
 * stats_changed is emitted. The mesh caches are shared by all figures and depend on the tables, so
 * a new economy has to empty them and bring every stored row back into range. The last test runs
 * that whole path.
 */
#include <gtest/gtest.h>

#include "actors/PartMeshes.h"
#include "actors/RarityFX.h"
#include "engine/render/Mesh.h"
#include "kits/OutfitModels.h"
#include "tests/actors/PlayerTestSupport.h"

using engine::Json;

namespace {

using Keys = std::vector<std::string>;
using PlayerModel = playertest::PlayerEnv;

// Looks at direct children only. Counting them shows an old effect left beside a new one, which
// the figure's single pointer would hide.
int effects_under(engine::Node* n) {
    int k = 0;
    for (size_t i = 0; i < n->child_count(); ++i) k += dynamic_cast<RarityFX*>(n->child(i)) ? 1 : 0;
    return k;
}

}  // namespace

TEST_F(PlayerModel, LookKeysFollowHatShirtPantsShoesAndBareHands) {
    // The look holds hat, shoes, shirt and pants in that order; the third case shows that row 0
    // adds no key of its own.
    struct Case {
        std::array<int, 4> look;
        int magnet;
        Keys body, legs, arms, arms_r;
    };
    // A hat adds "h" to the body key and bare hands (magnet -1) add "n", so both give "bodyhn".
    // Bare hands also fill the right arm's list, which is otherwise empty. The keys are compared
    // in order.
    const Case cases[] = {
        {{3, 0, 2, 0}, 2, {"bodyh", "shirt2", "hat3"}, {"leg"}, {"arm", "sleeve2"}, {}},
        {{0, 4, 2, 1},
         -1,
         {"bodyn", "shirtn2", "pants1"},
         {"leg", "legp1", "shoe4"},
         {"arm", "sleeve2"},
         {"armr", "sleever2"}},
        {{0, 0, 0, 0}, 0, {"body"}, {"leg"}, {"arm"}, {}},
        {{1, 0, 0, 0}, -1, {"bodyhn", "hat1"}, {"leg"}, {"arm"}, {"armr"}},
    };
    Player* p = add_player(false, true, true);
    for (const auto& c : cases) {
        p->look_idx = c.look;
        p->magnet_idx = c.magnet;
        EXPECT_EQ(p->body_keys(), c.body);
        EXPECT_EQ(p->leg_keys(), c.legs);
        EXPECT_EQ(p->arm_keys(), c.arms);
        EXPECT_EQ(p->arm_r_keys(), c.arms_r);
    }
}

TEST_F(PlayerModel, SharedMeshIsOneObjectPerKeyAndUnknownKindsAreEmpty) {
    auto a = Player::shared_mesh("body");
    EXPECT_EQ(a, Player::shared_mesh("body"));
    EXPECT_GT(a->triangle_count(), 0);
    // An unknown kind gives a real object without triangles, so callers needn't test for null.
    auto u = Player::shared_mesh("teapot3");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->triangle_count(), 0);
    EXPECT_EQ(u, Player::shared_mesh("teapot3"));  // cached as well
    // A row past its table gives an empty mesh, never a read past the end.
    EXPECT_EQ(Player::shared_mesh("hat99")->triangle_count(), 0);
    // This number is 2^32 + 3: cut to 32 bits it would become 3 and show a real magnet.
    EXPECT_EQ(Player::shared_mesh("magnet4294967299")->triangle_count(), 0);
    EXPECT_GT(Player::shared_mesh("shirtfull2")->triangle_count(),
              Player::shared_mesh("shirt2")->triangle_count());
    EXPECT_GT(Player::shared_mesh("pantsfull1")->triangle_count(),
              Player::shared_mesh("pants1")->triangle_count());
    EXPECT_EQ(PartMeshes::kind_of("pack12"), "pack");
    EXPECT_EQ(PartMeshes::index_of("pack12"), 12);
    // A key without digits counts as row 0.
    EXPECT_EQ(PartMeshes::index_of("leg"), 0);
}

// Each part's shadow caster: the same parts with fewer faces (as many for parts of boxes), within the part's
// own bounds give or take the corners of its coarser facets; a row past its table casts nothing.
TEST_F(PlayerModel, CastersHaveFewerFacesWithinThePartsBounds) {
    for (const char* key : {"body", "bodyhn", "arm", "armr", "leg", "shirtfull2", "sleever1", "pantsfull1",
                            "legp1", "hat5", "shoe1", "magnet3", "pack2"}) {
        auto mesh = Player::shared_mesh(key);
        auto caster = PartMeshes::caster(key);
        ASSERT_NE(caster, nullptr) << key;
        EXPECT_EQ(caster, PartMeshes::caster(key)) << key << ": cached";
        EXPECT_GT(caster->triangle_count(), 0) << key;
        // Parts of boxes alone keep every face.
        const std::string kind = PartMeshes::kind_of(key);
        if (kind == "shoe" || kind == "pack" || kind == "magnet") {
            EXPECT_LE(caster->triangle_count(), mesh->triangle_count()) << key;
        } else {
            EXPECT_LT(caster->triangle_count(), mesh->triangle_count()) << key;
        }
        const engine::AABB a = mesh->aabb(), c = caster->aabb();
        // 5 % of the part's extent on each axis plus 1 cm: a part 1 m high may be overshot by 6 cm
        // at either end.
        const glm::vec3 slack = 0.05f * (a.max - a.min) + glm::vec3(0.01f);
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(c.min, a.min - slack)) &&
                    glm::all(glm::lessThanEqual(c.max, a.max + slack)))
            << key;
    }
    EXPECT_EQ(PartMeshes::caster("hat99")->triangle_count(), 0);
    EXPECT_EQ(PartMeshes::caster("teapot")->triangle_count(), 0);
}

TEST_F(PlayerModel, RemoteLookIsClampedAndCarriesPets) {
    Player* p = add_player(true);
    // Fewer than four entries are ignored as a whole; the 1 and 2 are not taken over.
    p->set_remote_look(Json::array({1, 2}));
    EXPECT_EQ(p->look_idx, (std::array<int, 4>{0, 0, 0, 0}));
    p->pet_ids = {4};
    // 99 comes down to the last hat and -5 up to 0. With no fifth entry the pets stay as they
    // were.
    p->set_remote_look(Json::array({99, -5, 1, 1}));
    EXPECT_EQ(p->look_idx, (std::array<int, 4>{int(game().HATS.size()) - 1, 0, 1, 1}));
    EXPECT_EQ(p->pet_ids, (std::vector<int>{4}));
    // A bare number in fifth place is read as a list of one pet.
    p->set_remote_look(Json::array({0, 0, 0, 0, 7}));
    EXPECT_EQ(p->pet_ids, (std::vector<int>{7}));
    // Bad entries become empty slots (-1) instead of being dropped, so the pets after them keep
    // their places; 1.5 is cut to 1.
    p->set_remote_look(Json::array({0, 0, 0, 0, Json::array({2, 999, -3, "x", 1.5})}));
    EXPECT_EQ(p->pet_ids, (std::vector<int>{2, -1, -1, -1, 1}));
    // The length comes from the sender, so it is capped before slots are made from it.
    p->set_remote_look(Json::array({0, 0, 0, 0, Json(std::vector<int>(5000, 1))}));
    EXPECT_EQ(p->pet_ids.size(), Player::MAX_PET_SLOTS);
    // Text and null count as 0. The huge values have to be clamped before they become an int,
    // since converting a number outside int's range is undefined.
    p->set_remote_look(Json::array({"a", nullptr, 1e300, -1e300}));
    EXPECT_EQ(p->look_idx, (std::array<int, 4>{0, 0, int(game().SHIRTS.size()) - 1, 0}));
    // Bags and magnets go down to -1, for none, while the look stops at 0.
    p->set_remote_bag(-7);
    EXPECT_EQ(p->bag_idx, -1);
    p->set_remote_magnet(1000);
    EXPECT_EQ(p->magnet_idx, int(game().MAGNETS.size()) - 1);
}

TEST_F(PlayerModel, RemoteFigureHasJointsButNoMeshesOfItsOwn) {
    Player* p = add_player(true);
    p->magnet_idx = 1;
    p->set_remote_magnet(1);
    ASSERT_NE(p->magnet_root, nullptr);
    EXPECT_EQ(p->blob, nullptr);
    EXPECT_EQ(p->pack_mesh, nullptr);
    // The node is there to carry the pose, but it holds no mesh.
    EXPECT_EQ(p->magnet_mesh->mesh, nullptr);
    EXPECT_EQ(p->ring, nullptr);
    EXPECT_EQ(p->body->child_count(), 4u);  // arm_l, arm_r, magnet_root, pack_root: no look meshes
}

TEST_F(PlayerModel, LocalFigureWearsGameLookWithRarityEffectsAndRing) {
    game().magnet = 2;
    game().bag_tier = 2;
    game().hat = 1;
    Player* p = add_player();
    ASSERT_NE(p->ring, nullptr);
    EXPECT_NE(p->magnet_mesh->mesh, nullptr);
    ASSERT_NE(p->magnet_fx, nullptr);
    // The rarity comes from the table row and need not equal the tier: bag row 2 has rarity 3.
    EXPECT_EQ(p->magnet_fx->rarity, 2);
    // Hanging under the magnet's joint, the effect moves and turns with it.
    EXPECT_EQ(p->magnet_fx->parent(), p->magnet_root);
    ASSERT_NE(p->pack_fx, nullptr);
    EXPECT_EQ(p->pack_fx->rarity, 3);
    EXPECT_EQ(p->body->find("hat1", false) != nullptr, true);
    // The joints hold one instance per key, both legs the same mesh.
    auto* l = static_cast<engine::MeshInstance3D*>(p->leg_l->find("leg", false));
    auto* r = static_cast<engine::MeshInstance3D*>(p->leg_r->find("leg", false));
    ASSERT_TRUE(l && r);
    EXPECT_EQ(l->mesh, r->mesh);

    // A magnet of rarity 1 has no effect; changing it releases the old effect first.
    game().magnet = 1;
    game().stats_changed.emit();
    EXPECT_EQ(p->magnet_fx, nullptr);
    EXPECT_EQ(effects_under(p->magnet_root), 0);
    game().magnet = 3;
    game().stats_changed.emit();
    // The second signal changes nothing, and must not stack another effect on the joint.
    game().stats_changed.emit();
    EXPECT_EQ(effects_under(p->magnet_root), 1);
    // A look change only swaps instances: hats gone, shoes added.
    game().hat = 0;
    game().shoes = 1;
    game().stats_changed.emit();
    EXPECT_EQ(p->body->find("hat1", false), nullptr);
    EXPECT_NE(p->leg_r->find("shoe1", false), nullptr);
}

TEST_F(PlayerModel, BareHandedPlacementUsesNoMagnetRowAndHalfMetreBack) {
    game().magnet = -1;
    Player* p = add_player();
    EXPECT_EQ(p->magnet_mesh->mesh, nullptr);
    EXPECT_FLOAT_EQ(PartMeshes::magnet_back(-1), 0.5f);
    // Row -1 doesn't exist in the magnet table; the size for bare hands comes from a row of its
    // own.
    const float s = float(game().NO_MAGNET.size);
    const float ahead = (0.62f + 0.62f * s) - 0.5f;
    // The yaw is half the angle from the hand to the point ahead. With a size of 1, ahead is 0.74,
    // the angle about 0.43 rad and the yaw 0.215.
    const float yaw = 0.5f * std::atan2(0.34f, ahead);
    EXPECT_NEAR(p->magnet_root->rotation.y, yaw, 1e-5);
    EXPECT_NEAR(p->magnet_root->rotation.z, 3.14159265f / 2, 1e-5);
    // Shifts the magnet along its yaw so that the grip, not its middle, sits in the hand. The
    // shift grows with the size.
    const float d = -(0.5f - Player::MAG_GRIP) * s;
    const glm::vec3 want = OutfitModels::HAND_R + glm::vec3(d * std::sin(yaw), 0.0f, d * std::cos(yaw));
    EXPECT_NEAR(glm::distance(p->magnet_root->position, want), 0.0f, 1e-5);
    EXPECT_TRUE(p->arm_r->find("armr", false) != nullptr);
}

TEST_F(PlayerModel, NewEconomyEmptiesTheCacheAndReclampsStoredTiers) {
    // Kept across the change of tables, to compare with what the cache gives afterwards.
    auto body = Player::shared_mesh("body");
    auto hat = Player::shared_mesh("hat5");
    EXPECT_GT(hat->triangle_count(), 0);
    const float back3 = PartMeshes::magnet_back(3);
    Player* remote = add_player(true);
    // All rows here are valid in the full tables but lie past the end of the short ones.
    remote->set_remote_look(Json::array({5, 4, 7, 4, Json::array({7, 6})}));
    remote->set_remote_magnet(3);
    remote->set_remote_bag(2);
    game().hat = 5;
    game().magnet = 3;
    game().bag_tier = 2;
    Player* local = add_player();
    ASSERT_NE(local->magnet_fx, nullptr);

    // The server's copy is shorter: one row each, so every stored tier above it must come down.
    Json small = playertest::economy();
    small["hats"] = Json::array({small["hats"][0], small["hats"][1]});
    small["shoes"] = Json::array({small["shoes"][0]});
    small["shirts"] = Json::array({small["shirts"][0], small["shirts"][1]});
    small["pants"] = Json::array({small["pants"][0]});
    small["magnets"] = Json::array({small["magnets"][0]});
    // A size set apart from the rest, so that the scale checked at the end can only come from the
    // new row.
    small["magnets"][0]["size"] = 2.0;
    small["backpacks"] = Json::array({small["backpacks"][0]});
    small["pets"] = Json::array({small["pets"][0], small["pets"][1]});
    // The chest names just pets 0 and 1, the two rows that are left.
    small["chests"] = Json::array({{{"name", "c"}, {"cost", 1}, {"pets", {{0, 1.0}, {1, 1.0}}}}});
    ASSERT_TRUE(game().set_remote_economy(small, "short"));

    EXPECT_NE(Player::shared_mesh("body"), body);
    EXPECT_EQ(Player::shared_mesh("hat5")->triangle_count(), 0);
    EXPECT_EQ(PartMeshes::caster("hat5")->triangle_count(), 0)
        << "the casters were built from the old tables";
    // Two hats and two shirts leave row 1 as the last, one row of shoes and pants leaves 0: {5, 4,
    // 7, 4} becomes {1, 0, 1, 0}.
    EXPECT_EQ(remote->look_idx, (std::array<int, 4>{1, 0, 1, 0}));
    EXPECT_EQ(remote->magnet_idx, 0);
    EXPECT_EQ(remote->bag_idx, 0);
    // Pets are not clamped like clothes: an id past the table empties its slot, as the last row
    // would be a different pet.
    EXPECT_EQ(remote->pet_ids, (std::vector<int>{-1, -1}));
    // The magnet came down to 0 and not to -1, so the body key has no "n".
    EXPECT_EQ(remote->body_keys(), (Keys{"bodyh", "shirt1", "hat1"}));
    // The local figure reads Game's tiers against the new tables and redrew from them.
    EXPECT_EQ(local->magnet_index(), 0);
    EXPECT_EQ(local->bag_index(), 0);
    // Game's hat was set to 5; read through the figure it is 1, the last row left.
    EXPECT_EQ(local->look()[0], 1);
    EXPECT_EQ(local->magnet_fx, nullptr);
    EXPECT_NE(local->body->find("hat1", false), nullptr);
    // The back extent was worked out again for the new magnet row.
    (void)back3;
    auto m0 = Player::shared_mesh("magnet0");
    EXPECT_FLOAT_EQ(PartMeshes::magnet_back(0), m0->aabb().max.z);
    // The new size has reached the joint, so the local figure was placed again and not only given
    // new meshes.
    EXPECT_FLOAT_EQ(local->magnet_root->scale.x, 2.0f);
}
