// The world base: strict zone and pad queries, the obstacle grid's neighbour-cell rule, colliders, the
// lobby read from the packaged file and the default gate spots.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/World.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/text/Label3D.h"
#include "kits/Low.h"
#include "services/Game.h"
#include "tests/services/GameTestSupport.h"

using engine::ShapeKind;

// The two shop zones overlap: magnet covers x from 8 to 12 and bag from 9 to 13. At x = 12 the
// distance to magnet is exactly 2, which is not inside, so the search falls through to bag at
// distance 1. At x = 13 bag fails in the same way and the answer is the empty string.
TEST(World, ZoneAndPadQueriesAreStrictAndFollowTheShopOrder) {
    World w;
    w.deposit_pos = {0, 5};
    w.deposit_r = 2.0f;
    w.shops = {{"magnet", {{10, 0}, 2.0f, "MAGNETS"}}, {"bag", {{11, 0}, 2.0f, "BACKPACKS"}}};
    struct Case {
        glm::vec2 p;
        const char* shop;
        bool deposit;
    };
    const Case cases[] = {
        {{10, 0}, "magnet", false},    {{12, 0}, "bag", false},  // exactly at the magnet zone's radius
        {{10.5f, 0}, "magnet", false},                           // inside both: the first listed wins
        {{13, 0}, "", false},          {{0, 5}, "", true},      {{0, 7}, "", false}, {{0, 6.99f}, "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.shop_at(c.p), c.shop) << c.p.x << "," << c.p.y;
        EXPECT_EQ(w.in_deposit(c.p), c.deposit) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(w.stall_pos("bag"), glm::vec2(11, -2.4f));
    // The stall stands at (11, -2.4), so this point is 2.1 away. The next one is 2.6 away: outside
    // at margin 0, but inside once a margin of 0.5 raises the limit to 2.7.
    EXPECT_TRUE(w._near_lobby_feature({11, -4.5f}, 0.0f));  // within 2.2 of the stall
    EXPECT_FALSE(w._near_lobby_feature({11, -5.0f}, 0.0f));
    EXPECT_TRUE(w._near_lobby_feature({11, -5.0f}, 0.5f));
}

TEST(World, ObstaclesAreSeenFromTheNeighbouringCellsOnly) {
    World w;
    w._add_obstacle({16, 0}, 20.0f, 0.0f);
    // Its centre is two cells away: not considered, although the discs overlap.
    EXPECT_TRUE(w.is_clear({0, 0}, 1.0f));
    // This point is in the cell next to the obstacle's, so the same obstacle now counts: 7.5
    // between centres against 20 + 1 for the radii. A radius larger than a cell is therefore seen
    // only from near its centre.
    EXPECT_FALSE(w.is_clear({8.5f, 0}, 1.0f));
    w._add_obstacle({-0.5f, 3}, 1.0f, 0.0f);
    // Cells are found by rounding down, not towards zero. With truncation, x = -0.5 would share
    // cell 0 with small positive values.
    EXPECT_EQ(World::_obs_cell({-0.5f, 3}), std::make_pair(-1, 0));
    // The grid stores indices into obstacles; 1 is the second one added.
    ASSERT_EQ(w._obs_grid.at({-1, 0}), std::vector<int>{1});
    // The centres are 1.9 apart and the radii add up to 2. The big obstacle, three cells away,
    // plays no part here.
    EXPECT_FALSE(w.is_clear({-0.5f, 4.9f}, 1.0f));
    EXPECT_TRUE(w.is_clear({-0.5f, 5.0f}, 1.0f));  // touching is clear: the test is strict
    EXPECT_EQ(w.collision->shape_count(), 0);      // height 0: no collider

    // With no height given, the collider is 3 high, and its centre lies at 1.5 so that it stands
    // on the ground.
    w._add_obstacle({4, 4}, 0.5f);
    ASSERT_EQ(w.collision->shape_count(), 1);
    const auto& cyl = w.collision->shape(0);
    EXPECT_EQ(cyl.kind, ShapeKind::Cylinder);
    EXPECT_EQ(cyl.position(), glm::vec3(4, 1.5f, 4));
    EXPECT_EQ(cyl.size, glm::vec3(0.5f, 3.0f, 0.5f));
    // An obstacle is listed with or without a collider, so there are three here against one shape,
    // and an index into one list does not fit the other.
    ASSERT_EQ(w.obstacles.size(), 3u);
    EXPECT_EQ(w.obstacles[2].r, 0.5f);
}

TEST(World, PushOutMovesOneDiscOutOfTheObstacles) {
    World w;
    w._add_obstacle({2, 2}, 1.0f, 0.0f);
    // At the exact centre there is no direction to push along, so +x is the fallback: 2 + 1 + 0.5
    // = 3.5.
    glm::vec2 q = w.push_out({2, 2}, 0.5f);  // from the exact centre: along +x
    EXPECT_NEAR(q.x, 3.5f, 1e-5f);
    EXPECT_NEAR(q.y, 2.0f, 1e-5f);
    // Off centre by 0.5, the disc ends at the sum of the radii, 1.5, from the obstacle's centre.
    q = w.push_out({2, 2.5f}, 0.5f);
    EXPECT_NEAR(glm::distance(q, glm::vec2(2, 2)), 1.5f, 1e-5f);
    // A disc that touches nothing comes back unchanged, hence the exact comparison.
    EXPECT_EQ(w.push_out({6, 6}, 0.5f), glm::vec2(6, 6));
}

TEST(World, CollidersAreEntriesOfTheOneBody) {
    World w;
    ASSERT_EQ(w.child(0), w.collision);
    EXPECT_EQ(w.collision->name, "Collision");
    EXPECT_EQ(w.collision->layer(), 1u);
    EXPECT_EQ(w.collision->mask(), 1u);
    // Each col_ call returns the index of the shape it appended to the shared body. An empty
    // triangle list appends nothing and gives -1, so the floor after it still gets index 0.
    EXPECT_EQ(w.col_tris({}), -1);
    EXPECT_EQ(w.collision->shape_count(), 0);
    EXPECT_EQ(w.col_flat_floor(), 0);
    // The cylinder starts at height 1 and is 2 high, so its centre is at 1 + 2 / 2 = 2 and its top
    // at 3, where the ray below meets it. The second coordinate of the flat position becomes z.
    EXPECT_EQ(w.col_cyl({1, 2}, 0.5f, 2.0f, 1.0f), 1);
    EXPECT_EQ(w.collision->shape(1).position(), glm::vec3(1, 2, 2));
    EXPECT_EQ(w.col_box(Low::xf({0, 1, 0}, {0, 0.5f, 0}), {1, 2, 3}), 2);
    EXPECT_EQ(w.collision->shape(2).size, glm::vec3(1, 2, 3));
    EXPECT_EQ(w.col_wall_loop({{0, 0}, {4, 0}, {4, 4}}, 0.0f, 2.0f), 3);
    const auto& loop = w.collision->shape(3);
    EXPECT_EQ(loop.kind, ShapeKind::Triangles);
    ASSERT_EQ(loop.corners.size(), 18u);  // two triangles per edge, the last edge closing the loop
    // Corners 12 to 17 belong to the third edge, which runs from the last point back to the first.
    EXPECT_EQ(loop.corners[12], glm::vec3(4, 0, 4));
    EXPECT_EQ(loop.corners[13], glm::vec3(0, 0, 0));
    // The body answers queries: a ray onto the cylinder's top.
    auto hit = w.collision->space()->ray({1, 9, 2}, {1, 0.5f, 2}, 1);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, 3.0f, 1e-3f);
}

TEST(World, SegmentDistanceClampsToTheEnds) {
    struct Case {
        glm::vec2 p;
        float d;
    };
    // The second and third points lie beyond the ends, so the nearest end counts: (-3, 4) is 5
    // from the origin, and (13, 0) is 3 from (10, 0) although it lies on the segment's line.
    for (Case c : {Case{{5, 1}, 1.0f}, Case{{-3, 4}, 5.0f}, Case{{13, 0}, 3.0f}, Case{{10, -2}, 2.0f}}) {
        EXPECT_NEAR(World::_seg_dist(c.p, {0, 0}, {10, 0}), c.d, 1e-5f);
    }
}

TEST(World, LobbyComesFromThePackagedFileWithItsLabelsAndStallColliders) {
    World w;
    w._load_lobby();
    EXPECT_EQ(w.deposit_pos, glm::vec2(0.0f, 5.5f));
    EXPECT_FLOAT_EQ(w.deposit_r, 2.3f);
    ASSERT_EQ(w.shops.size(), 5u);
    EXPECT_EQ(w.shops[0].first, "magnet");
    EXPECT_EQ(w.shops[4].first, "shoes");
    EXPECT_EQ(w.shops[4].second.title, "SHOES");
    ASSERT_TRUE(w._econ.contains("hats"));
    w._build_lobby();
    std::vector<std::string> texts;
    for (engine::Label3D* l : w.labels()) texts.push_back(l->text);
    // The deposit's label comes first, then the stall titles in the order of shops.
    EXPECT_EQ(texts, (std::vector<std::string>{"SELL", "MAGNETS", "BACKPACKS", "HATS", "PETS", "SHOES"}));
    ASSERT_NE(w.deposit_ring, nullptr);
    EXPECT_EQ(w.deposit_ring->scale, glm::vec3(1, 0.3f, 1));
    // Each stall: an obstacle of radius 1.4 without collider, then a 2.8 x 2.8 x 1.15 box.
    ASSERT_EQ(w.collision->shape_count(), 5);
    // Five shapes and five obstacles mean that the deposit adds neither, so index i stands for the
    // same stall in shops, obstacles and shapes.
    ASSERT_EQ(w.obstacles.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        glm::vec2 sp = w.stall_pos(w.shops[size_t(i)].first);
        EXPECT_EQ(w.obstacles[size_t(i)].x, sp.x);
        EXPECT_EQ(w.obstacles[size_t(i)].z, sp.y);
        EXPECT_EQ(w.obstacles[size_t(i)].r, 1.4f);
        const auto& box = w.collision->shape(i);
        EXPECT_EQ(box.kind, ShapeKind::Box);
        EXPECT_EQ(box.size, glm::vec3(2.8f, 2.8f, 1.15f));
        // The box is centred at half its height of 2.8, so it rests on the ground.
        EXPECT_EQ(box.position(), glm::vec3(sp.x, 1.4f, sp.y));
    }
}

TEST(World, DefaultQueriesAndGateSpots) {
    World w;
    EXPECT_TRUE(w.is_walkable({123, -4}));
    EXPECT_EQ(w.height_at({5, 5}), 0.0f);
    EXPECT_EQ(w.random_spawn_point({0, 0}, 3.0f), glm::vec2(0.0f));
    EXPECT_TRUE(w.coin_spots().empty());
    EXPECT_TRUE(w.gift_spots().empty());
    EXPECT_FALSE(w.in_lobby({0, 0}));
    EXPECT_EQ(w.map_bounds(), glm::vec4(-90, -90, 180, 180));

    Game g;
    g.BIOMES.resize(4);
    g.BIOMES[0].gate_pos = glm::dvec2(1, 2);
    g.BIOMES[2].gate_pos = glm::dvec2(-3, 4);  // row 1 has an angle only: skipped
    g.BIOMES[3].gate_pos = glm::dvec2(5, 6);
    // Rows up to the current biome are open and later ones locked, so row 2 is open and row 3 is
    // not.
    g.biome = 2;
    w.game = &g;
    EXPECT_TRUE(w.gate_spots().empty());  // not in a scene
    engine::SceneTree tree;
    auto owned = std::make_unique<World>();
    World* in_tree = owned.get();
    in_tree->game = &g;
    // The tree takes ownership and in_tree stays usable as long as the tree lives. The game is
    // declared before the tree, so it outlives the world that points to it.
    tree.root()->add_child(std::move(owned));
    auto gates = in_tree->gate_spots();
    ASSERT_EQ(gates.size(), 3u);
    // Skipped rows leave no gap: gates[1] comes from row 2, so the row has to be read from the
    // biome field, not from the position in the list.
    EXPECT_EQ(gates[1].pos, glm::vec2(-3, 4));
    EXPECT_EQ(gates[1].biome, 2);
    EXPECT_FALSE(gates[1].locked);
    EXPECT_TRUE(gates[2].locked);
    EXPECT_FALSE(gates[0].locked);
}

TEST(World, StallsWithMissingTableRowsLeaveTheirGoodsOut) {
    std::vector<std::string> lines;
    engine::set_log_sink([&](bool, const std::string& line) { lines.push_back(line); });
    World w;
    // hats has only rows 0 to 2, chests is empty and there is no shoes table at all. A short table
    // and an absent one are treated alike.
    w._econ = engine::Json::parse(R"({"hats": [{}, {}, {"model": "cap", "color": "3a8fd8"}], "chests": []})");
    w.shops = {{"hat", {{0, 0}, 2.0f, "HATS"}},
               {"pet", {{6, 0}, 2.0f, "PETS"}},
               {"shoes", {{12, 0}, 2.0f, "SHOES"}},
               {"odd", {{18, 0}, 2.0f, "ODD"}}};
    w._build_lobby();
    // The sink refers to the local lines, so it is removed before that goes out of scope.
    engine::set_log_sink({});
    // Hat rows 4 and 5, chest rows 0, 2, 4 and shoe rows 2, 4, 6 are missing: one line each.
    EXPECT_EQ(lines.size(), 8u);
    // rfind with start 0 can match only at the beginning, which makes this a prefix test.
    for (const auto& l : lines) EXPECT_EQ(l.rfind("[world] lobby: no row", 0), 0u) << l;
    // One label for the deposit and one for each of the four stalls. Missing goods cost a stall
    // neither its label nor its collider.
    EXPECT_EQ(w.labels().size(), 5u);
    EXPECT_EQ(w.collision->shape_count(), 4);
    EXPECT_NE(w.find("Stall_odd", false), nullptr);  // an unknown kind: blue awning, backpacks on show
}
