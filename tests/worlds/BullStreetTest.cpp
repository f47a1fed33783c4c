// The stock-market district's outside: the south wall and the street, the skyline, the square and the gate
// arch, read from one built meadow (and a bare district builder for the window grid).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "tests/worlds/MeadowBuilt.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

using BM = BullMarket;

BullMarket& bull() {
    return *meadow_built().bull;
}

// Street coordinates (s, d) of a world point.
glm::vec2 street_of(glm::vec3 p) {
    const float u = p.x, v = -p.z;
    return {BM::CS * u + BM::SN * v, BM::_south_d(u, v)};
}

bool in_box(const engine::CollisionShape& s, glm::vec3 p) {
    const glm::vec3 l = glm::inverse(s.transform) * glm::vec4(p, 1.0f);
    return std::abs(l.x) <= s.size.x / 2 && std::abs(l.y) <= s.size.y / 2 && std::abs(l.z) <= s.size.z / 2;
}

bool blocked(glm::vec3 p) {
    const World& w = meadow_built();
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        if (s.kind == engine::ShapeKind::Box && in_box(s, p)) return true;
    }
    return false;
}

// Every vertex of the world's plain (no-shadow) chunk meshes at exactly height y.
std::vector<glm::vec3> flat_at(float y) {
    std::vector<glm::vec3> out;
    for (const auto& c : meadow_built().children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
        if (!m || !m->mesh || m->name.rfind("Chunk_", 0) != 0 || m->cast_shadow) continue;
        for (glm::vec3 v : m->mesh->surface_data(0).positions)
            if (v.y == y) out.push_back(v);
    }
    return out;
}

std::vector<const engine::CollisionShape*> boxes_of_height(float h) {
    std::vector<const engine::CollisionShape*> out;
    const World& w = meadow_built();
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        if (s.kind == engine::ShapeKind::Box && s.size.y == h) out.push_back(&s);
    }
    return out;
}

}  // namespace

TEST(BullStreet, WallBarriersAndArchPiersCloseWhatTheyShouldUpToThirtyMetres) {
    const float k = std::sqrt(0.5f);
    // The arch: centre (35.638, 35.638) in district coordinates, the opening runs across the bisector.
    auto arch = [&](float across, float y) {
        const glm::vec2 c(35.638f, 35.638f), side(-k, k);
        const glm::vec2 q = c + side * across;
        return BM::V(q.x, y, q.y);
    };
    struct Case {
        const char* what;
        glm::vec3 p;
        bool closed;
    } cases[] = {
        {"barrier west, near lane", BM::_rs_pt(57.8f, 5.0f, 1.0f), true},
        {"barrier west, far lane, high", BM::_rs_pt(57.8f, 12.0f, 29.0f), true},
        {"barrier east", BM::_rs_pt(142.2f, 8.6f, 1.0f), true},
        {"south sidewalk past the barrier", BM::_rs_pt(57.8f, 2.0f, 1.0f), false},
        {"north sidewalk past the barrier", BM::_rs_pt(57.8f, 15.0f, 1.0f), false},
        {"south wall start", BM::_rs_pt(51.5f, 0.5f, 1.0f), true},
        {"south wall end, high", BM::_rs_pt(146.5f, 0.5f, 29.5f), true},
        {"south sidewalk by the wall", BM::_rs_pt(99.0f, 1.2f, 1.0f), false},
        {"arch opening on the axis", arch(0.0f, 1.0f), false},
        {"arch opening by a pier", arch(3.1f, 1.0f), false},
        {"arch pier", arch(3.5f, 1.0f), true},
        {"arch pier top", arch(-6.3f, 29.0f), true},
    };
    for (const Case& c : cases) EXPECT_EQ(blocked(c.p), c.closed) << c.what;
}

TEST(BullStreet, LaneDashesLeaveTheCrossingsFree) {
    // Dash starts along the lane at d = 6.1: 5 m apart from 58, none starting within 4.5 of a crossing.
    std::set<int> starts;
    for (glm::vec3 p : flat_at(0.052f)) {
        const glm::vec2 sd = street_of(p);
        if (std::abs(sd.y - 6.03f) < 0.01f) starts.insert(int(std::lround(sd.x * 10.0f)));
    }
    struct Case {
        float s;
        bool drawn;
    } cases[] = {{58.0f, false}, {63.0f, false}, {68.0f, true},  {73.0f, true},
                 {78.0f, false}, {83.0f, true},  {138.0f, true}, {143.0f, false}};
    for (const Case& c : cases) EXPECT_EQ(starts.count(int(std::lround(c.s * 10.0f))) == 1, c.drawn) << c.s;
    EXPECT_EQ(starts.size(), 28u);  // 14 dashes, two ends each
}

TEST(BullStreet, ParkedCarsHaveTheirCollidersAndObstacles) {
    struct Case {
        float s, d, height, length;
    } cases[] = {{64.0f, 4.9f, 1.5f, 4.3f},   {92.0f, 4.9f, 1.5f, 4.3f},  {134.0f, 4.9f, 2.3f, 4.6f},
                 {128.0f, 12.3f, 1.5f, 4.3f}, {110.0f, 7.2f, 1.5f, 4.3f}, {88.0f, 10.0f, 1.5f, 4.3f}};
    const World& w = meadow_built();
    for (const Case& c : cases) {
        int found = 0;
        for (int i = 0; i < w.collision->shape_count(); ++i) {
            const auto& s = w.collision->shape(i);
            const glm::vec2 sd = street_of(s.position());
            if (s.kind != engine::ShapeKind::Box || glm::length(sd - glm::vec2(c.s, c.d)) > 0.01f) continue;
            ++found;
            EXPECT_FLOAT_EQ(s.size.y, c.height);
            EXPECT_FLOAT_EQ(s.size.z, c.length);
            EXPECT_NEAR(s.position().y, c.height / 2, 1e-4f);
        }
        EXPECT_EQ(found, 1) << c.s;
        int circles = 0;
        for (const ObstacleCircle& o : w.obstacles) {
            const glm::vec2 sd = street_of({o.x, 0.0f, o.z});
            if (o.r == 1.1f && std::abs(sd.y - c.d) < 0.01f && std::abs(sd.x - c.s) < 1.45f) ++circles;
        }
        EXPECT_EQ(circles, 3) << c.s;
    }
}

TEST(BullStreet, EveryEvenMetreOfTheSouthWallRailingKeepsPlacementAway) {
    // A post's obstacle depends on its distance from the wall's start, cut to whole metres.
    std::set<int> posts;
    for (const ObstacleCircle& o : meadow_built().obstacles) {
        const glm::vec2 sd = street_of({o.x, 0.0f, o.z});
        if (o.r == 0.8f && std::abs(sd.y - 0.5f) < 0.01f)
            posts.insert(int(std::lround((sd.x - 51.0f) / 0.9f)));
    }
    struct Case {
        int post;  // distance 0.9 * post
        bool kept;
    } cases[] = {{0, true},   {1, true},  {2, false},  {3, true},   {10, false},
                 {11, false}, {12, true}, {105, true}, {106, false}};
    for (const Case& c : cases) EXPECT_EQ(posts.count(c.post) == 1, c.kept) << c.post;
    EXPECT_EQ(*posts.rbegin(), 105);
}

TEST(BullStreet, WindowRowsStopBeforeTheCornice) {
    // A bare builder on an unbuilt meadow: every window is one quad, lit in neon or dark in a chunk.
    struct Case {
        float h, span;
        size_t windows;
    } cases[] = {
        {9.0f, 6.0f, 0},    // the first row at 9.2 would reach the cornice
        {11.0f, 6.0f, 3},   // one row at 9.2, three columns
        {13.55f, 6.0f, 3},  // the row at 12.0 needs more than 13.6
        {13.65f, 6.0f, 6},
        {13.65f, 4.0f, 4},  // two columns: a third at 1.9 would come within 0.7 of the edge
    };
    for (const Case& c : cases) {
        MeadowWorld m;
        BullMarket d;
        d.w = &m;
        d.rng = &m.rng;
        d._windows(glm::vec3(0.0f), {1.0f, 0.0f}, c.span, 9.2f, c.h, {0.0f, 1.0f});
        size_t verts = d.neon.vertex_count();
        for (const auto& cell : m.chunks)
            verts += cell.second[0].vertex_count() + cell.second[1].vertex_count();
        EXPECT_EQ(verts, c.windows * 6) << c.h << " " << c.span;
    }
}

TEST(BullStreet, FrontRowScreensStandOnTheLowRoofsAndOnTheTallFacades) {
    // The four panels nearest the origin are the front row's: the two south of the arch stand on the roof
    // 0.6 m behind the meadow face (radius 51.0), the two north of it on the facade at 6.9 m.
    const TickerBoard& t = *bull().board;
    std::vector<glm::vec3> front;
    for (size_t q = 0; q + 5 < t.mesh->pos.size(); q += 6) {
        if (t.mesh->uv2[q].x >= 0.0f) continue;
        const glm::vec3 c = 0.5f * (t.mesh->pos[q] + t.mesh->pos[q + 2]);
        if (glm::length(glm::vec2(c.x, c.z)) < 53.0f) front.push_back(c);
    }
    ASSERT_EQ(front.size(), 4u);
    for (glm::vec3 c : front) {
        const float r = glm::length(glm::vec2(c.x, c.z));
        const float deg = glm::degrees(std::atan2(-c.z, c.x));
        if (deg < 45.0f) {
            EXPECT_NEAR(r, 51.0f, 0.02f);
            EXPECT_GT(c.y, 5.4f + 0.5f + 1.9f);
        } else {
            EXPECT_NEAR(r, 50.4f - 0.16f - 0.01f, 0.02f);
            EXPECT_FLOAT_EQ(c.y, 6.9f);
        }
    }
}

TEST(BullStreet, TowerRowsEndWhereTheirRunsEnd) {
    // East row: 16 m deep, [8, 11] long, until the run along the hall's wall reaches 48 m.
    // Back row: 13 m deep behind the hall, [9, 12] wide, until a building would start at u >= 90.637.
    std::vector<float> east;
    std::vector<std::pair<float, float>> back;
    for (const auto* s : boxes_of_height(30.0f)) {
        if (s->size.x == 16.0f) east.push_back(s->size.z);
        if (s->size.z == 13.0f && std::abs(-s->position().z - 124.5f) < 1e-3f)
            back.push_back({s->position().x - s->size.x / 2, s->size.x});
    }
    ASSERT_GE(east.size(), 5u);
    float run = 0.0f;
    for (float l : east) {
        EXPECT_LT(run, 48.0f);
        EXPECT_GE(l, 8.0f);
        EXPECT_LE(l, 11.0f);
        run += l;
    }
    EXPECT_GE(run, 48.0f);
    std::sort(back.begin(), back.end());
    ASSERT_GE(back.size(), 3u);
    EXPECT_NEAR(back.front().first, 57.162f, 1e-3f);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_LT(back[i].first, 90.637f);
        if (i + 1 < back.size()) {
            EXPECT_NEAR(back[i + 1].first, back[i].first + back[i].second, 1e-3f);
        }
    }
    EXPECT_GE(back.back().first + back.back().second, 90.637f);
}

TEST(BullStreet, StatueFacesTheGate) {
    // The bull's collider (1.6 x 3.6 x 5.2, centred 2.4 up) turns with it: its local front points at the
    // gate.
    const engine::CollisionShape* bull_box = nullptr;
    for (const auto* s : boxes_of_height(3.6f))
        if (s->size.x == 1.6f && s->size.z == 5.2f) bull_box = s;
    ASSERT_TRUE(bull_box);
    const glm::vec3 at = bull_box->position();
    EXPECT_NEAR(at.x, BM::C0 - 16.0f, 1e-4f);
    EXPECT_NEAR(-at.z, 55.5f, 1e-4f);
    EXPECT_NEAR(at.y, 2.4f, 1e-5f);
    const glm::vec3 front = glm::normalize(-glm::vec3(bull_box->transform[2]));
    const glm::vec3 gate = BM::V(35.355f, 0.0f, 35.355f);
    const glm::vec3 to_gate = glm::normalize(glm::vec3(gate.x - at.x, 0.0f, gate.z - at.z));
    EXPECT_GT(glm::dot(front, to_gate), 0.9999f);
}

TEST(BullStreet, WalkTilesStopAtTheSidewalkAndTheSteps) {
    size_t n = 0, clipped = 0;
    for (glm::vec3 p : flat_at(0.055f)) {
        const float u = p.x, v = -p.z;
        if (std::abs(u - BM::C0) > 5.5f || v < 30.0f || v > 80.0f) continue;
        ++n;
        EXPECT_GE(BM::_south_d(u, v), BM::WALK_D - 1e-3f);
        EXPECT_LE(v, BM::STEPS_V);
        EXPECT_LE(std::abs(u - BM::C0), 5.0f);
        if (std::abs(BM::_south_d(u, v) - BM::WALK_D) < 1e-3f) ++clipped;
    }
    EXPECT_GT(n, 5u * 12u * 6u);
    EXPECT_GT(clipped, 0u);
}

TEST(BullStreet, HoardingClosesTheStreetEndWithSeventeenObstacles) {
    int circles = 0;
    for (const ObstacleCircle& o : meadow_built().obstacles) {
        const glm::vec2 sd = street_of({o.x, 0.0f, o.z});
        if (o.r == 0.6f && std::abs(sd.x - 143.9f) < 0.01f) ++circles;
    }
    EXPECT_EQ(circles, 17);
    EXPECT_TRUE(blocked(BM::_rs_pt(143.9f, 0.1f, 29.0f)));  // the collider reaches 0.2 past each end
    EXPECT_TRUE(blocked(BM::_rs_pt(143.9f, 15.5f, 1.0f)));  // the north sidewalk's end
}

TEST(BullStreet, LabelsOfTheStreetSquareAndArch) {
    struct Case {
        std::string text;
        int count, size, outline;
        float pixel;
        uint32_t fill, edge;
        bool turns;
    } cases[] = {
        {"ROAD CLOSED", 2, 40, 8, 0.012f, 0xff7a1a, 0x2a1505, true},
        {"WALL ST\nBROAD ST", 1, 46, 8, 0.012f, 0xf4f4ee, 0x0f3d22, true},
        {"WALL ST\nWILLIAM ST", 1, 46, 8, 0.012f, 0xf4f4ee, 0x0f3d22, true},
        {"POST NO BILLS", 1, 40, 8, 0.012f, 0xf4f4ee, 0x10213d, true},
        {"BULL  MARKET", 1, 110, 16, 0.011f, 0xffd76a, 0x5a3c10, false},
    };
    const auto labels = meadow_built().labels();
    for (const Case& c : cases) {
        int n = 0;
        for (const engine::Label3D* l : labels) {
            if (l->text != c.text) continue;
            ++n;
            EXPECT_EQ(l->font_size, c.size) << c.text;
            EXPECT_EQ(l->outline_size, c.outline) << c.text;
            EXPECT_FLOAT_EQ(l->pixel_size, c.pixel) << c.text;
            EXPECT_EQ(l->color, BM::col(c.fill)) << c.text;
            EXPECT_EQ(l->outline_color, BM::col(c.edge)) << c.text;
            EXPECT_EQ(l->billboard, c.turns ? engine::Billboard::Y_AXIS : engine::Billboard::OFF) << c.text;
            EXPECT_FALSE(l->cast_shadow) << c.text;
        }
        EXPECT_EQ(n, c.count) << c.text;
    }
}

TEST(BullStreet, ArchTitleFacesTheMeadowOnTheAttic) {
    const engine::Label3D* title = nullptr;
    for (const engine::Label3D* l : meadow_built().labels())
        if (l->text == "BULL  MARKET") title = l;
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->position.y, 13.9f, 1e-4f);
    // The quad shows its text toward its local +z: that must look back along the bisector.
    const float a = title->rotation.y;
    const glm::vec2 faces(std::sin(a), std::cos(a)), meadow(-std::sqrt(0.5f), std::sqrt(0.5f));
    EXPECT_GT(glm::dot(faces, meadow), 0.9999f);
    // 0.02 in front of the attic's meadow face (1.7 before the arch's centre plane on the bisector).
    const glm::vec2 c = BM::P(35.638f, 35.638f);
    EXPECT_NEAR(glm::dot(glm::vec2(title->position.x, title->position.z) - c, meadow), 1.72f, 1e-3f);
}
