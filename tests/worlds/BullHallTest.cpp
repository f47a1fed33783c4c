// The exchange hall's trading floor, facade, statue and outdoor props, the district's baked lamps and its
// coin grid, checked on the built meadow (read-only) or on a small unbuilt fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "MeadowBuilt.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "worlds/BullMarket.h"
#include "worlds/TickerBoard.h"

namespace {

constexpr float C0 = BullMarket::C0;

// Dereferences the district of the built meadow without a null check, and callers treat the result
// as read-only. Tests that need to build something use a PropFixture, so that no geometry,
// colliders or random draws are added to this one.
BullMarket& bull() {
    return *meadow_built().bull;
}

glm::vec2 P(float u, float v) {
    return BullMarket::P(u, v);
}

// The panel a board quad shows, from its first corner's atlas point.
int panel_of(const TickerBoard& t, size_t q) {
    // The atlas holds four panels per row, each 0.25 wide and 0.3125 high, with the first row
    // starting at 0.375. The point (0.5, 0.6875) gives column 2 and row 1, so panel 6. Rounding
    // rather than truncating keeps a coordinate a hair below its step from landing on the previous
    // panel. q must be the first of a quad's six vertices.
    const glm::vec2 uv = t.mesh->uv[q];
    return int(std::lround(uv.x * 4.0f)) + 4 * int(std::lround((uv.y - 0.375f) / 0.3125f));
}

// A builder on an unbuilt world: enough for one prop's geometry, colliders, obstacles and lamps.
struct PropFixture {
    // The builder keeps raw pointers to its sibling members, so the fixture has to stay in place:
    // a copy's builder would still write into the original's world and board.
    MeadowWorld w;
    BullMarket m;
    TickerBoard board;
    PropFixture() {
        // The fixed seed makes the random choices of a prop the same on each run.
        w.rng.seed(7);
        m.w = &w;
        m.rng = &w.rng;
        m.b = 0;
        m.board = &board;
    }
};

}  // namespace

// Finds the desks by collider shape alone, height 1.1 and depth 1.05, and groups them by row.
// Another box of that height and depth in the world would be counted as a desk and fail the row
// count or the seat lists.
TEST(BullHall, DeskRowsHoldTheirSeatsAroundTheAisles) {
    // One box collider per desk: its length is the seats times 1.7, centred 0.55 up, 0.05 toward +v.
    std::map<float, std::vector<std::pair<float, int>>> rows;
    MeadowWorld& w = meadow_built();
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        if (s.kind != engine::ShapeKind::Box || std::abs(s.size.y - 1.1f) > 1e-4f ||
            std::abs(s.size.z - 1.05f) > 1e-4f)
            continue;
        const glm::vec3 c = s.position();
        EXPECT_NEAR(c.y, 0.55f, 1e-4f);
        const float seats = s.size.x / 1.7f;
        EXPECT_NEAR(seats, std::round(seats), 1e-3f);
        // Undoes the 0.05 offset and rounds to a tenth, so that the float key equals the literal
        // in the table: a desk at z = -76.55 lands under 76.5. Without the rounding, desks of one
        // row could fall under slightly different keys.
        rows[std::round((-c.z - 0.05f) * 10.0f) / 10.0f].push_back({c.x, int(std::lround(seats))});
    }
    const struct {
        float v;
        std::vector<int> seats;
    } want[] = {{76.5f, {8, 4, 4, 8}}, {81.0f, {7, 4, 4, 7}}, {85.5f, {6, 4, 4, 6}}, {90.0f, {5, 4, 4, 5}}};
    ASSERT_EQ(rows.size(), 4u);
    int total = 0;
    for (const auto& r : want) {
        // Indexing adds an empty row when the key is missing, so a shifted row shows up as a wrong
        // seat list and then stops at the size check, before desks are indexed.
        auto desks = rows[r.v];
        // Pairs sort by x first, which puts the desks in west to east order whatever order their
        // colliders were added in.
        std::sort(desks.begin(), desks.end());
        std::vector<int> seats;
        for (const auto& d : desks) seats.push_back(d.second), total += d.second;
        EXPECT_EQ(seats, r.seats) << r.v;
        // Desks are centred in their spans: a centre aisle of at least 9.2 m over the red carpet, side
        // aisles of at least 4.8 m.
        ASSERT_EQ(desks.size(), 4u);
        // The x of a desk's west (-1) or east (1) end; 0.85 is half a seat's 1.7. A four-seat desk
        // centred at C0 - 8.1 ends at C0 - 4.7, and its mirror image starts at C0 + 4.7, which
        // leaves a 9.4 m centre aisle.
        auto end = [&](size_t i, float side) {
            return desks[i].first + side * 0.85f * float(desks[i].second);
        };
        EXPECT_GE(end(2, -1) - end(1, 1), 9.2f - 1e-3f);
        // The width alone would also pass for an aisle pushed to one side; this holds its west
        // edge clear of the centre line.
        EXPECT_LE(end(1, 1), C0 - 4.6f);
        EXPECT_GE(end(1, -1) - end(0, 1), 4.8f - 1e-3f);
        EXPECT_GE(end(3, -1) - end(2, 1), 4.8f - 1e-3f);
        EXPECT_NEAR(desks[1].first, C0 - 8.1f, 1e-3f);
        EXPECT_NEAR(desks[2].first, C0 + 8.1f, 1e-3f);
    }
    // 24 + 22 + 20 + 18 seats. The monitor test's limits rest on this sum: 84 times 3 is 252 and
    // 84 times 5 is 420.
    EXPECT_EQ(total, 84);
}

// Picks the monitors out of the shared board mesh by their quad size, 0.45 by 0.28, and reads
// their panels in mesh order. That order matters, since the panel cycle runs on from seat to seat.
TEST(BullHall, MonitorsCycleTheirPanelsAndTiltBackFacingTheChairs) {
    const TickerBoard& t = *bull().board;
    std::vector<int> panels;
    // Quads are six vertices long. Adding 5 to q, rather than subtracting from the unsigned size,
    // keeps an empty mesh from wrapping round to a huge limit.
    for (size_t q = 0; q + 5 < t.mesh->pos.size(); q += 6) {
        const glm::vec3 a = t.mesh->pos[q], b = t.mesh->pos[q + 1], d = t.mesh->pos[q + 5];
        if (std::abs(glm::length(b - a) - 0.45f) > 1e-3f || std::abs(glm::length(d - a) - 0.28f) > 1e-3f)
            continue;
        panels.push_back(panel_of(t, q));
        // Corners run top-left, top-right, ..., bottom-left; the face looks along right x up.
        const glm::vec3 n = -glm::normalize(glm::cross(b - a, d - a));
        // The expected normal is (0, 0.12, 1) scaled to length one, 0.0144 being 0.12 squared:
        // about 0.119 up and 0.993 along +z.
        EXPECT_NEAR(n.z, 1.0f / std::sqrt(1.0f + 0.0144f), 1e-3f);  // toward -v, where the chairs are
        EXPECT_NEAR(n.y, 0.12f / std::sqrt(1.0f + 0.0144f), 1e-3f);
    }
    // Three per seat, five at the tall ones.
    EXPECT_GE(panels.size(), 252u);
    EXPECT_LE(panels.size(), 420u);
    // A tall seat adds two monitors to the basic three, so the excess over 252 has to be even; ten
    // tall seats would give 272.
    EXPECT_EQ((panels.size() - 252) % 2, 0u);
    // Steps of 7 modulo 8 run 0, 7, 6, 5, 4, 3, 2, 1 and start again, so eight monitors in a row
    // show eight different panels.
    for (size_t p = 0; p < panels.size(); ++p) ASSERT_EQ(panels[p], int(p * 7 % 8)) << p;
}

TEST(BullHall, DistrictLampsAreWarmAndBakedIntoTheHallFloor) {
    MeadowWorld& w = meadow_built();
    int district = 0;
    for (const BakedLamp& l : w.dc_lamps) {
        // The lamp list is shared with other parts of the world, so lamps are assigned to the
        // district by the biome under them.
        if (w.biome_at({l.pos.x, l.pos.z}) != bull().b) continue;
        ++district;
        EXPECT_TRUE(l.warm());
        EXPECT_GE(l.energy, 0.4f);
        EXPECT_LE(l.energy, 0.7f);
    }
    EXPECT_GE(district, 26);  // the 24 chandeliers and the two statue lamps at least
    // The floor under the chandelier at (C0 - 9, 85) carries warm light and no cool light.
    int lit = 0;
    for (const auto& c : w.children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
        if (!m || !m->mesh || m->name.rfind("Chunk_", 0) != 0) continue;
        const auto& d = m->mesh->surface_data(0);
        // The loop below indexes uv2 by vertex, and a mesh that no light reached may have none, so
        // the sizes must agree first.
        ASSERT_EQ(d.uv2.size(), d.positions.size());
        for (size_t i = 0; i < d.positions.size(); ++i) {
            const glm::vec3 p = d.positions[i];
            // Keeps floor vertices in a 2 m square around the chandelier's foot; v is -z, hence
            // the sign.
            if (p.y > 0.05f || std::abs(p.x - (C0 - 9.0f)) > 1.0f || std::abs(-p.z - 85.0f) > 1.0f) continue;
            // x is the cool channel and y the warm one. The exact zero means that not even a faint
            // cool lamp may reach this floor.
            EXPECT_EQ(d.uv2[i].x, 0.0f);
            if (d.uv2[i].y > 0.0f) ++lit;
        }
    }
    // Also fails when no vertex fell inside the square, in which case the checks in the loop would
    // have passed without testing anything.
    EXPECT_GT(lit, 0);
}

TEST(BullHall, DistrictCoinsLieOnItsGridInCandidateOrderWhereCoinsMayLie) {
    MeadowWorld& w = meadow_built();
    const BullMarket& m = bull();
    int count = 0, in_hall = 0, rare = 0;
    // Starts below the grid, so the first coin passes the order check.
    glm::vec2 last(-1.0f);
    for (const CoinSpot& s : w.coin_spots()) {
        const glm::vec2 p(s.x, s.z);
        if (w.biome_at(p) != m.b) continue;
        ++count;
        const float u = s.x, v = -s.z;
        // Grid rows lie 2.6 apart from v = 28 and columns 2.2 apart from u = 20. A coin at u = 42,
        // v = 54 has i = 10 and k = 10; one off the grid gives a fraction.
        const float i = (v - 28.0f) / 2.6f, k = (u - 20.0f) / 2.2f;
        EXPECT_NEAR(i, std::round(i), 1e-3f) << u << "," << v;
        EXPECT_NEAR(k, std::round(k), 1e-3f) << u << "," << v;
        // The placement conditions are asked again of the finished world, so an obstacle or
        // collider added on top of a coin after it was laid would fail here too.
        EXPECT_TRUE(m.coin_ok(p));
        EXPECT_TRUE(w.is_clear(p, 0.6f));
        EXPECT_FALSE(w.in_collider(p, 0.7f, 0.5f));
        // Row by row (v), and along each row by u.
        EXPECT_TRUE(v > last.y + 1e-3f || (std::abs(v - last.y) < 1e-3f && u > last.x)) << u << "," << v;
        // Holds (u, v), not world (x, z). After (42, 54) the next coin may be at (44.2, 54) or
        // anywhere in the row at 56.6, but not at (39.8, 54).
        last = {u, v};
        in_hall += m.in_hall(p);
        rare += s.type == w.biome_defs[size_t(m.b)].coin_rare;
    }
    // The district must fill its whole quota, so the grid needs at least that many spots passing
    // the conditions above.
    EXPECT_EQ(count, MeadowWorld::BIOME_COINS);
    EXPECT_GT(in_hall, 40);
    EXPECT_LT(in_hall, count - 40);
    EXPECT_NEAR(double(rare) / count, 0.15, 0.05);
}

TEST(BullHall, DoorwaysAreTheOnlyWayIntoTheHall) {
    MeadowWorld& w = meadow_built();
    const struct {
        const char* where;
        glm::vec2 p;
        float y;
        bool blocked;
    } cases[] = {
        {"west doorway", P(C0 - 14.0f, 71.5f), 2.0f, false},
        {"centre doorway", P(C0, 71.5f), 4.3f, false},
        {"east doorway", P(C0 + 14.0f, 71.5f), 2.0f, false},
        {"lintel over the centre doorway", P(C0, 71.5f), 5.0f, true},
        {"front wall between doorways", P(C0 - 7.0f, 71.5f), 2.0f, true},
        {"front wall at its west end", P(BullMarket::uw(72.0f) - 0.5f, 71.5f), 2.0f, true},
        {"over the front wall", P(C0 + 7.0f, 71.5f), 29.0f, true},
        {"over the west wall", P(BullMarket::uw(95.0f) - 0.4f / BullMarket::CS, 95.0f), 29.0f, true},
        {"over the back wall", P(C0, 117.4f), 29.0f, true},
        {"on the steps between columns", P(C0 - 17.6f, 69.3f), 0.1f, false},
    };
    // Zero margin tests the bare point. The centre doorway is free at 4.3 m and blocked at 5, so
    // its lintel begins in between; the probes at 29 m require the walls to keep blocking far
    // above the doorways.
    for (const auto& c : cases) EXPECT_EQ(w.in_collider(c.p, 0.0f, c.y), c.blocked) << c.where;
}

TEST(BullHall, ColonnadeStandsOnTheStepsInTenColumns) {
    MeadowWorld& w = meadow_built();
    std::vector<float> us;
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        // Exact comparison suits stored literals. The collider's radius of 0.65 is a little wider
        // than the drawn shaft's 0.6, so a search by the drawn radius would find nothing.
        if (s.kind != engine::ShapeKind::Cylinder || s.size.x != 0.65f || s.size.y != 8.0f) continue;
        EXPECT_NEAR(-s.position().z, 69.6f, 1e-4f);
        us.push_back(s.position().x);
    }
    ASSERT_EQ(us.size(), 10u);
    std::sort(us.begin(), us.end());
    // Nine gaps of 4.4 span 39.6, which puts the outer columns at C0 - 19.8 and C0 + 19.8,
    // symmetric about the centre.
    for (size_t k = 0; k < us.size(); ++k) EXPECT_NEAR(us[k], C0 - 19.8f + 4.4f * float(k), 1e-4f);
}

// Builds the front on a fixture and measures the vertices themselves, since the cylinder colliders
// have one radius and cannot show a taper.
TEST(BullHall, ColumnShaftsTaperFromPointSixToPointFiveTwoEight) {
    PropFixture f;
    f.m._exchange_front();
    for (int k = 0; k < 10; ++k) {
        const glm::vec2 c = P(C0 - 19.8f + 4.4f * float(k), 69.6f);
        float foot = 0.0f, top = 0.0f;
        for (const glm::vec3& p : f.w.chunk(c, true).verts) {
            const float r = glm::distance(glm::vec2(p.x, p.z), c);
            // Drops the rest of the facade in the same chunk; the limit must stay above the foot's
            // 0.6 and well below the 4.4 between columns.
            if (r > 0.7f) continue;
            // The largest distance at a given height is the ring's radius, so vertices nearer the
            // axis do no harm. With no vertex at that height it stays 0 and the check fails.
            if (std::abs(p.y - 0.45f) < 1e-3f) foot = std::max(foot, r);
            if (std::abs(p.y - 7.55f) < 1e-3f) top = std::max(top, r);
        }
        EXPECT_NEAR(foot, 0.6f, 1e-3f) << k;
        EXPECT_NEAR(top, 0.528f, 1e-3f) << k;
    }
}

TEST(BullHall, FacadeTitleIsFixedAndReadsFromTheSquare) {
    engine::Label3D* title = nullptr;
    for (engine::Label3D* l : meadow_built().labels())
        if (l->text == "BULL  MARKET  EXCHANGE") title = l;
    // Stops here when the text has changed, because the lines below dereference the pointer.
    ASSERT_TRUE(title);
    EXPECT_EQ(title->billboard, engine::Billboard::OFF);
    EXPECT_EQ(title->font_size, 120);
    EXPECT_EQ(title->outline_size, 18);
    EXPECT_FALSE(title->cast_shadow);
    EXPECT_EQ(title->rotation, glm::vec3(0.0f));  // a label's face looks along +z, toward the square
    EXPECT_NEAR(glm::distance(title->position, BullMarket::V(C0, 8.7f, 68.08f)), 0.0f, 1e-4f);
}

TEST(BullHall, BullStatueKeepsItsProportionsAtEveryScale) {
    for (float s : {0.95f, 1.0f, 1.1f, 2.1f}) {
        Batcher bt;
        // The identity transform leaves the vertices in the statue's own coordinates, so the
        // bounds read directly as its size.
        BullMarket::_bull(bt, glm::mat4(1.0f), s);
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (glm::vec3 p : bt.verts) lo = glm::min(lo, p), hi = glm::max(hi, p);
        // The tolerance grows with the scale so that the check is equally strict for small and
        // large statues: at 2.1 the height is 3.78, give or take 0.063.
        const float tol = 0.03f * s;
        EXPECT_NEAR(hi.x - lo.x, 1.2f * s, tol) << s;
        EXPECT_NEAR(hi.x + lo.x, 0.0f, 1e-3f) << s;  // symmetric about its spine
        EXPECT_NEAR(lo.y, 0.0f, 1e-4f) << s;         // standing on the origin
        EXPECT_NEAR(hi.y, 1.8f * s, tol) << s;
        EXPECT_NEAR(lo.z, -1.5f * s, tol) << s;  // the head toward local -z
        EXPECT_NEAR(hi.z, 1.66f * s, tol) << s;
    }
}

TEST(BullHall, PodiumBullsStandOnTheHallFloorBesideThePodium) {
    PropFixture f;
    f.m._podium();
    for (float su : {C0 - 11.5f, C0 + 11.5f}) {
        // Plinth, gold top and bull: everything drawn over the statue's footprint.
        float lo = 1e9f, hi = -1e9f;
        for (const glm::vec3& p : f.w.chunk(P(su, 114.4f), true).verts)
            if (std::abs(p.x - su) < 0.85f && std::abs(-p.z - 114.4f) < 1.55f)
                lo = std::min(lo, p.y), hi = std::max(hi, p.y);
        EXPECT_NEAR(lo, 0.0f, 1e-4f) << su << ": the plinth stands on the floor";
        // The bull's feet are at 0.95 and its height is 1.8 times its scale of 0.95, or 1.71, so
        // the top comes to 2.66.
        EXPECT_NEAR(hi, 0.95f + 1.8f * 0.95f, 0.05f) << su << ": the bull stands on the 0.9 m plinth";
        int boxes = 0;
        for (int i = 0; i < f.w.collision->shape_count(); ++i) {
            const auto& s = f.w.collision->shape(i);
            if (s.kind != engine::ShapeKind::Box ||
                glm::distance(s.size, glm::vec3(1.6f, 2.4f, 3.0f)) > 1e-4f)
                continue;
            if (glm::distance(glm::vec2(s.position().x, s.position().z), P(su, 114.4f)) > 1e-3f) continue;
            ++boxes;
            EXPECT_NEAR(s.position().y - 1.2f, 0.0f, 1e-4f) << su << ": the collider rises from the floor";
        }
        // Without the count, a missing or resized collider would go unnoticed, as the loop would
        // skip everything.
        EXPECT_EQ(boxes, 1) << su;
    }
}

TEST(BullHall, OutdoorPropsAddTheirCollidersObstaclesAndLamps) {
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so a row can carry its own
        // build call.
        void (*build)(BullMarket&);
        engine::ShapeKind kind;
        glm::vec3 size;  // box: full size; cylinder: (radius, height, radius)
        float obstacle_r;
        size_t lamps;
        bool draws;
    } props[] = {
        {"street lamp",
         [](BullMarket& m) { m._street_lamp(90.0f, 40.0f); },
         engine::ShapeKind::Cylinder,
         {0.15f, 4.2f, 0.15f},
         0.4f,
         1,
         false},
        {"planter",
         [](BullMarket& m) { m._planter(90.0f, 40.0f); },
         engine::ShapeKind::Box,
         {1.5f, 0.6f, 1.5f},
         1.1f,
         0,
         true},
        {"kiosk",
         [](BullMarket& m) { m._kiosk(90.0f, 40.0f); },
         engine::ShapeKind::Cylinder,
         {1.3f, 3.2f, 1.3f},
         1.7f,
         0,
         true},
        {"flagpole",
         [](BullMarket& m) { m._flag(90.0f, 40.0f, BullMarket::col(0x2fbf6a)); },
         engine::ShapeKind::Cylinder,
         {0.1f, 7.0f, 0.1f},
         0.35f,
         0,
         false},
    };
    for (const auto& p : props) {
        // A new fixture per prop starts the colliders, obstacles and lamps from zero, which is
        // what makes the exact counts below valid.
        PropFixture f;
        const uint64_t before = f.w.rng.get_state();
        p.build(f.m);
        ASSERT_EQ(f.w.collision->shape_count(), 1) << p.name;
        const auto& s = f.w.collision->shape(0);
        EXPECT_EQ(s.kind, p.kind) << p.name;
        EXPECT_NEAR(glm::distance(s.size, p.size), 0.0f, 1e-4f) << p.name;
        EXPECT_NEAR(glm::distance(glm::vec2(s.position().x, s.position().z), P(90.0f, 40.0f)), 0.0f, 1e-4f);
        // For boxes and cylinders alike size.y is the full height and the position is the centre:
        // the 3.2 m kiosk is centred at 1.6.
        EXPECT_NEAR(s.position().y - 0.5f * p.size.y, 0.0f, 1e-4f) << p.name << ": stands on the ground";
        ASSERT_EQ(f.w.obstacles.size(), 1u) << p.name;
        // Obstacle circles are wider than the colliders: the planter's 1.1 reaches just past its
        // box corner, which is 1.06 from the centre.
        EXPECT_FLOAT_EQ(f.w.obstacles[0].r, p.obstacle_r) << p.name;
        EXPECT_EQ(f.w.dc_lamps.size(), p.lamps) << p.name;
        // A prop that starts or stops drawing random numbers shifts the sequence for whatever uses
        // the same generator after it, so the choice is pinned for each one.
        EXPECT_EQ(f.w.rng.get_state() != before, p.draws) << p.name;
        EXPECT_FALSE(f.w.chunk(P(90.0f, 40.0f), true).verts.empty()) << p.name;
    }
}

TEST(BullHall, StreetLampLightsFromUnderItsGlobe) {
    PropFixture f;
    f.m._street_lamp(90.0f, 40.0f);
    ASSERT_EQ(f.w.dc_lamps.size(), 1u);
    EXPECT_NEAR(glm::distance(f.w.dc_lamps[0].pos, BullMarket::V(90.0f, 4.1f, 40.0f)), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(f.w.dc_lamps[0].energy, 0.55f);
    EXPECT_TRUE(f.w.dc_lamps[0].warm());
    EXPECT_FALSE(f.m.neon.verts.empty());  // the globe glows
    // 48 vertices make 16 triangles. The assert also guards the index below, which reads a vertex
    // 3.2 m from the post toward +x, just above the ground.
    ASSERT_EQ(f.m.pool.verts.size(), 48u);
    EXPECT_NEAR(glm::distance(f.m.pool.verts[1], glm::vec3(93.2f, 0.07f, -40.0f)), 0.0f, 1e-4f);
}

TEST(BullHall, KioskScreensFaceTheFourDiagonals) {
    PropFixture f;
    f.m._kiosk(90.0f, 40.0f);
    const auto& pos = f.board.mesh->pos;
    std::vector<glm::vec2> faces;
    for (size_t q = 0; q + 5 < pos.size(); q += 6) {
        const glm::vec3 a = pos[q], b = pos[q + 1], d = pos[q + 5];
        // Width alone tells the screens from other quads on the board.
        if (std::abs(glm::length(b - a) - 0.85f) > 1e-3f) continue;
        const glm::vec3 n = -glm::normalize(glm::cross(b - a, d - a));
        faces.push_back({n.x, n.z});
        // The first and third corners are diagonally opposite, so their mean height is the height
        // of the screen's centre.
        EXPECT_NEAR(0.5f * (a.y + pos[q + 2].y), 1.25f, 1e-4f);
    }
    ASSERT_EQ(faces.size(), 4u);
    const float k = std::sqrt(0.5f);
    const glm::vec2 want[4] = {{k, k}, {k, -k}, {-k, -k}, {-k, k}};
    // The order counts, a quarter turn from one screen to the next. As the wanted directions have
    // length one in x and z, a tilted screen would fall short and fail, so this also proves the
    // screens upright.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(glm::distance(faces[size_t(i)], want[i]), 0.0f, 1e-4f) << i;
}
