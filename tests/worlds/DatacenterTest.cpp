// The datacenter: its frame and the fixed places of its build order, the rack rows, the lamps it appends
// for the bake, the floor around the RAM pit and at the sector's edges, the walls, the roof on its own
// render layer and the glow switch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/Random.h"
#include "engine/physics/StaticBody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "tests/worlds/MeadowBuilt.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace {

constexpr float PI = 3.14159265f;

// A world that holds only the home row and a "rig" row at `dir`, its datacenter frame set, unbuilt.
struct FrameOnly {
    MeadowWorld w;
    explicit FrameOnly(float dir = 270.0f) {
        w.biome_defs = {{"meadow", "Home", 90.0f, 0.0f, 0.0, 0xffffff, 0, 0},
                        {"rig", "AI Datacenter", dir, 0.0f, 0.0, 0xffffff, 0, 0}};
        w.datacenter().dc_frame(1);
    }
};

engine::MeshInstance3D* child_mesh(const engine::Node& parent, const std::string& name) {
    for (const auto& c : parent.children())
        if (c->name == name) return dynamic_cast<engine::MeshInstance3D*>(c.get());
    return nullptr;
}

// Frame coordinates (x, r) of a ground point.
glm::vec2 frame_of(const MeadowWorld& w, glm::vec2 p) {
    return {glm::dot(p, w.datacenter().side()), glm::dot(p, w.datacenter().fwd())};
}

}  // namespace

TEST(Datacenter, FrameFunctionsGiveTheStatedPoints) {
    EXPECT_NEAR(Datacenter::dc_half(100.0f), 41.421356f, 1e-4f);
    EXPECT_NEAR(Datacenter::dc_half(89.0f, 7.0f), 29.865f, 1e-3f);
    EXPECT_NEAR(Datacenter::dc_hall_hw(117.0f), 40.263f, 1e-3f);
    struct Fit {
        float x, r, e;
        bool fits;
    };
    const Fit fits[] = {
        {-40.0f, 100.0f, 1.6f, false},                              // 41.6 > 41.021
        {-39.0f, 100.0f, 1.6f, true},  {0.0f, 146.0f, 0.0f, true},  // 146 < 146.6
        {0.0f, 146.7f, 0.0f, false},  // past the inner face of the back wall less 0.4
        {30.0f, 140.0f, 1.0f, true},   {30.0f, 143.0f, 1.0f, false},
    };
    for (const Fit& f : fits)
        EXPECT_EQ(Datacenter::dc_fits(f.x, f.r, f.e), f.fits) << f.x << ", " << f.r << ", " << f.e;
    const glm::vec2 pit = Datacenter::ram_pit_frame();
    EXPECT_NEAR(pit.x, 30.566f, 1e-3f);
    EXPECT_NEAR(pit.y, 132.387f, 1e-3f);
}

TEST(Datacenter, FrameAxesFollowTheSectorWhateverItsDirection) {
    struct Case {
        float dir;
        glm::vec2 fwd, side;
        float yaw;
    };
    const Case cases[] = {
        {270.0f, {0, -1}, {1, 0}, PI}, {0.0f, {1, 0}, {0, 1}, PI / 2.0f}, {90.0f, {0, 1}, {-1, 0}, 0.0f}};
    for (const Case& c : cases) {
        FrameOnly f(c.dir);
        EXPECT_NEAR(glm::distance(f.w.datacenter().fwd(), c.fwd), 0.0f, 1e-5f) << c.dir;
        EXPECT_NEAR(glm::distance(f.w.datacenter().side(), c.side), 0.0f, 1e-5f) << c.dir;
        EXPECT_NEAR(std::abs(std::remainder(f.w.datacenter().yaw() - c.yaw, 2.0f * PI)), 0.0f, 1e-5f)
            << c.dir;
        // A prop turned by the sector's yaw has its local +z along the axis.
        EXPECT_NEAR(std::sin(f.w.datacenter().yaw()), f.w.datacenter().fwd().x, 1e-5f);
        EXPECT_NEAR(std::cos(f.w.datacenter().yaw()), f.w.datacenter().fwd().y, 1e-5f);
        const glm::vec2 p = f.w.datacenter().dc(3.0f, 80.0f);
        EXPECT_NEAR(glm::distance(p, c.side * 3.0f + c.fwd * 80.0f), 0.0f, 1e-4f);
        const glm::vec2 pc = f.w.datacenter().ram_pit_center();
        EXPECT_NEAR(glm::length(pc), 135.870f, 1e-2f);
        EXPECT_NEAR(glm::distance(pc, f.w.datacenter().dc(30.566f, 132.387f)), 0.0f, 1e-2f);
        ASSERT_EQ(f.w.datacenter().sector().size(), 4u);
        EXPECT_NEAR(glm::length(f.w.datacenter().sector()[0]), 50.0f, 1e-3f);
        EXPECT_NEAR(glm::length(f.w.datacenter().sector()[2]), 160.0f, 1e-3f);
    }
}

TEST(Datacenter, WithoutARigRowNothingIsBuiltAndThePitIsUnset) {
    MeadowWorld w;
    w.biome_defs = {{"meadow", "Home", 90.0f, 0.0f, 0.0, 0xffffff, 0, 0},
                    {"cube", "Blocks", 225.0f, 0.0f, 0.0, 0xffffff, 0, 0}};
    EXPECT_TRUE(MeadowWorld::is_unset(w.datacenter().ram_pit_center()));
    EXPECT_EQ(w.datacenter().biome(), 0);
    EXPECT_EQ(w.datacenter().dc_roof, nullptr);
    w.datacenter().set_dc_glow(1.0f);  // no glow layer: nothing happens
    EXPECT_EQ(w.datacenter().dc_glow, nullptr);
}

TEST(Datacenter, RackRowsHoldTheirSlotsInFourRuns) {
    const int slots[10] = {19, 20, 25, 27, 33, 33, 44, 46, 53, 53};
    int total = 0;
    for (int i = 0; i < 10; ++i) {
        const float rr = Datacenter::DC_ROWS[i];
        const auto runs = Datacenter::dc_rack_runs(rr);
        ASSERT_EQ(runs.size(), 4u) << rr;
        int n = 0;
        const float hw = Datacenter::dc_hall_hw(rr);
        for (auto [a, b] : runs) {
            n += b - a + 1;
            // No slot of a run stands in the central aisle or in line with a side doorway.
            for (int k = a; k <= b; ++k) {
                const float x = -hw + 1.2f * float(k);
                EXPECT_GE(std::abs(x), 2.4f);
                EXPECT_GE(std::abs(std::abs(x) - 0.24f * rr), 1.4f);
                EXPECT_LE(x, hw);
            }
        }
        EXPECT_EQ(n, slots[i]) << rr;
        total += n;
    }
    EXPECT_EQ(total, 353);
}

TEST(Datacenter, RackFrontsFaceEachOtherAcrossTheColdAisles) {
    MeadowWorld& w = meadow_built();
    ASSERT_GT(w.datacenter().biome(), 0);
    ASSERT_NE(w.datacenter().dc_glow, nullptr);
    // The near edge of each row's floor strip (alpha 0.42) lies 0.55 m on the racks' front side.
    std::map<int, int> near_r;  // r in cm -> vertices
    const auto& d = w.datacenter().dc_glow->mesh->surface_data(0);
    for (size_t i = 0; i < d.positions.size(); ++i)
        if (std::abs(d.colors[i].a - 0.42f) < 1e-4f)
            ++near_r[int(std::lround(100.0f * frame_of(w, {d.positions[i].x, d.positions[i].z}).y))];
    std::map<int, int> want;
    for (int i = 0; i < 10; ++i) {
        const float rr = Datacenter::DC_ROWS[i];
        want[int(std::lround(100.0f * (rr + (i % 2 == 0 ? 0.55f : -0.55f))))] =
            4 * 3;  // 4 runs, 3 near vertices
    }
    EXPECT_EQ(near_r, want);
}

TEST(Datacenter, LampsAreAppendedInBuildOrderWithTheirColoursAndHeights) {
    MeadowWorld& w = meadow_built();
    struct Group {
        glm::vec3 col;
        float y;
        size_t count;
        bool warm;
    };
    auto rgb = [](uint32_t h) { return glm::vec3(world_rgb(h)); };
    // Offices first (six a side), then the halls' centre line, cold aisles, side aisles and training area.
    const Group groups[] = {{rgb(0xffe2b8), 2.7f, 12, true},
                            {rgb(0xdbe8ff), 2.9f, 8, false},
                            {rgb(0x9fd0ff), 2.9f, 10, false},
                            {rgb(0xdbe8ff), 2.9f, 12, false},
                            {rgb(0xd9b8ff), 2.9f, 6, false}};
    size_t i = 0;
    for (const Group& g : groups) {
        for (size_t k = 0; k < g.count; ++k, ++i) {
            ASSERT_LT(i, w.dc_lamps.size());
            const BakedLamp& l = w.dc_lamps[i];
            EXPECT_EQ(l.col, g.col) << i;
            EXPECT_NEAR(l.pos.y, g.y, 1e-5f) << i;
            EXPECT_EQ(l.warm(), g.warm) << i;
            EXPECT_EQ(l.energy, 1.0f);
            EXPECT_EQ(w.biome_at({l.pos.x, l.pos.z}), w.datacenter().biome()) << i;
        }
    }
    // The office lamps sit in the middle of offices 10.167 m deep from r 56, 3.5 m in from the side edge.
    for (int k = 0; k < 6; ++k) {
        const glm::vec2 f = frame_of(w, {w.dc_lamps[size_t(k)].pos.x, w.dc_lamps[size_t(k)].pos.z});
        const float rm = 56.0f + (float(k) + 0.5f) * 61.0f / 6.0f;
        EXPECT_NEAR(f.y, rm, 1e-3f);
        EXPECT_NEAR(f.x, -(Datacenter::dc_half(rm) - 3.5f), 1e-3f);
    }
    // The centre line: r 55 to 111 in steps of 8 on x 0.
    for (int k = 0; k < 8; ++k) {
        const glm::vec2 f = frame_of(w, {w.dc_lamps[12 + size_t(k)].pos.x, w.dc_lamps[12 + size_t(k)].pos.z});
        EXPECT_NEAR(f.x, 0.0f, 1e-3f);
        EXPECT_NEAR(f.y, 55.0f + 8.0f * float(k), 1e-3f);
    }
}

TEST(Datacenter, BakedLampsLightTheAislesCoolAndTheOfficesWarm) {
    MeadowWorld& w = meadow_built();
    // The floor tiles under a lamp carry its light in the second UV: cool light only under the aisle lamp
    // at (0, 63), warm light in the first office on the -x side.
    const float rm = 56.0f + 0.5f * 61.0f / 6.0f;
    auto light_at = [&](glm::vec2 at) {
        glm::vec2 most(0.0f);
        for (const auto& c : w.children()) {
            auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
            if (!m || !m->mesh || m->name.rfind("Chunk_", 0) != 0) continue;
            const auto& d = m->mesh->surface_data(0);
            for (size_t i = 0; i < d.positions.size() && i < d.uv2.size(); ++i) {
                const glm::vec2 p(d.positions[i].x, d.positions[i].z);
                if (d.positions[i].y != 0.03f || glm::distance(p, at) > 1.5f) continue;
                most = glm::max(most, d.uv2[i]);
            }
        }
        return most;
    };
    const glm::vec2 aisle = light_at(w.datacenter().dc(0.0f, 63.0f));
    EXPECT_GT(aisle.x, 0.3f);
    EXPECT_EQ(aisle.y, 0.0f);
    const glm::vec2 office = light_at(w.datacenter().dc(-(Datacenter::dc_half(rm) - 3.5f), rm));
    EXPECT_GT(office.y, 0.3f);
}

TEST(Datacenter, FloorLeavesThePitOpenAndStaysInsideTheSector) {
    MeadowWorld& w = meadow_built();
    const glm::vec2 pit = w.datacenter().ram_pit_center();
    float nearest = 1e9f;
    size_t grout = 0, outside = 0;
    const auto& s = w.datacenter().sector();
    auto inside = [&](glm::vec2 p) {
        for (size_t i = 0; i < 4; ++i) {
            const glm::vec2 a = s[i], e = s[(i + 1) % 4] - a;
            const float cross = e.x * (p.y - a.y) - e.y * (p.x - a.x);
            if (cross < -0.01f) return false;  // the quad runs counter-clockwise in (x, z)
        }
        return true;
    };
    for (const auto& c : w.children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
        if (!m || !m->mesh || m->name.rfind("Chunk_", 0) != 0 || m->cast_shadow) continue;
        for (glm::vec3 v : m->mesh->surface_data(0).positions) {
            const glm::vec2 p(v.x, v.z);
            if (v.y == 0.03f && glm::distance(p, pit) < 20.0f)
                nearest = std::min(nearest, glm::distance(p, pit));
            if (v.y == 0.02f && w.biome_at(p * 0.98f) == w.datacenter().biome()) {
                ++grout;
                if (!inside(p)) ++outside;
            }
        }
    }
    // Tiles whose nearest point lies 3.05 m or more from the pit centre are laid, closer ones are not.
    EXPECT_GE(nearest, 3.05f);
    EXPECT_LT(nearest, 3.05f + 2.0f * 1.415f);
    EXPECT_GT(grout, 100u);
    EXPECT_EQ(outside, 0u);
}

TEST(Datacenter, OuterWallsGetPilastersEverySixMetresAndTallColliders) {
    struct Case {
        float len;
        int pilasters;
    };
    const Case cases[] = {{11.0f, 0}, {12.0f, 1}, {24.0f, 3}, {30.0f, 4}};
    for (const Case& c : cases) {
        FrameOnly f;
        const glm::vec2 a(-10.0f, -80.0f), b = a + glm::vec2(0.0f, -c.len);
        f.w.datacenter().dc_outer(a, b, {1.0f, 0.0f});
        size_t tris = 0;
        for (auto& [key, pair] : f.w.chunks) tris += pair[1].triangle_count();
        EXPECT_EQ(tris, size_t(12 * (2 + c.pilasters))) << c.len;  // body, coping, pilasters
        ASSERT_EQ(f.w.collision->shape_count(), 1);
        const auto& box = f.w.collision->shape(0);
        EXPECT_FLOAT_EQ(box.size.y, 30.0f);
        EXPECT_NEAR(box.size.z, c.len + Datacenter::DC_OUT_T, 1e-4f);
        // The wall stands outside the segment: its centre lies half its thickness away from inward.
        EXPECT_NEAR(box.position().x, a.x - Datacenter::DC_OUT_T / 2.0f, 1e-4f);
        const int n = int(std::floor(c.len + Datacenter::DC_OUT_T));
        EXPECT_EQ(f.w.obstacles.size(), size_t(2 * (n + 1))) << c.len;
    }
}

TEST(Datacenter, InnerWallsAreClimbableOnlyAcrossTheSector) {
    struct Case {
        glm::vec2 a, c;
        float h;
        const char* what;
    };
    FrameOnly f;
    const MeadowWorld& w = f.w;
    const Case cases[] = {
        {w.datacenter().dc(-19.56f, 89.0f), w.datacenter().dc(-1.8f, 89.0f), 3.6f, "cross wall"},
        {w.datacenter().dc(0.0f, 120.6f), w.datacenter().dc(0.0f, 147.0f), 30.0f,
         "wall along x 0 behind the halls"},
        {w.datacenter().dc(0.0f, 147.5f), w.datacenter().dc(3.0f, 147.4f), 30.0f, "starts beyond 147 m"},
        {w.datacenter().dc(20.0f, 60.0f), w.datacenter().dc(22.0f, 65.5f), 30.0f,
         "ends 5.5 m apart in radius"},
    };
    for (const Case& k : cases) {
        FrameOnly g;
        g.w.datacenter().dc_wall(k.a, k.c);
        ASSERT_EQ(g.w.collision->shape_count(), 1) << k.what;
        EXPECT_FLOAT_EQ(g.w.collision->shape(0).size.y, k.h) << k.what;
        EXPECT_NEAR(g.w.collision->shape(0).size.z, glm::distance(k.a, k.c) + 0.6f, 1e-4f) << k.what;
    }
}

TEST(Datacenter, RoofSitsOnLayerTwoAndItsUnitsDrawOncePerCandidatePlace) {
    FrameOnly f;
    f.w.rng.seed(99);
    f.w.datacenter().build_dc_roof(1, nullptr);
    ASSERT_NE(f.w.datacenter().dc_roof, nullptr);
    // 137 candidate places outside the two free lanes, one draw each.
    engine::Rng ref;
    ref.seed(99);
    for (int i = 0; i < 137; ++i) ref.randf();
    EXPECT_EQ(f.w.rng.get_state(), ref.get_state());
    size_t parts = 0;
    for (const auto& c : f.w.datacenter().dc_roof->children()) {
        auto* n = dynamic_cast<engine::Node3D*>(c.get());
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->layers, 2u) << n->name;
        ++parts;
    }
    EXPECT_EQ(parts, 3u);
    auto* slab = child_mesh(*f.w.datacenter().dc_roof, "DcRoofSlab");
    ASSERT_NE(slab, nullptr);
    EXPECT_FALSE(slab->cast_shadow);
    for (glm::vec3 v : slab->mesh->surface_data(0).positions) EXPECT_GE(v.y, 7.72f - 1e-4f);
    auto* neon = child_mesh(*f.w.datacenter().dc_roof, "DcRoofNeon");
    ASSERT_NE(neon, nullptr);
    const size_t units = (neon->mesh->surface_data(0).triangle_count() - 12) / 12;
    EXPECT_GT(units, 90u);
    EXPECT_LT(units, 137u);
    engine::Label3D* title = nullptr;
    for (const auto& c : f.w.datacenter().dc_roof->children())
        if (auto* l = dynamic_cast<engine::Label3D*>(c.get())) title = l;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "AI DATACENTER");
    EXPECT_EQ(title->billboard, engine::Billboard::OFF);
    const glm::vec2 at = f.w.datacenter().dc(0.0f, 57.0f);
    EXPECT_NEAR(glm::distance(glm::vec2(title->position.x, title->position.z), at), 0.0f, 1e-4f);
}

TEST(Datacenter, GlowShowsOnlyAboveOneHundredth) {
    MeadowWorld& w = meadow_built();
    ASSERT_NE(w.datacenter().dc_glow, nullptr);
    w.datacenter().set_dc_glow(0.01f);
    EXPECT_FALSE(w.datacenter().dc_glow->visible);
    w.datacenter().set_dc_glow(0.011f);
    EXPECT_TRUE(w.datacenter().dc_glow->visible);
    EXPECT_EQ(std::get<float>(w.datacenter().dc_glow->material_override->params.at("intensity")), 0.011f);
    w.datacenter().set_dc_glow(0.0f);
    EXPECT_FALSE(w.datacenter().dc_glow->visible);
    // The strips of facing rows mirror each other and beams are seen from all sides: both faces drawn,
    // as added light that hides nothing behind it.
    const auto& m = *w.datacenter().dc_glow->material_override;
    EXPECT_EQ(m.cull, engine::CullMode::NONE);
    EXPECT_EQ(m.blend, engine::BlendMode::ADDITIVE);
    EXPECT_FALSE(m.depth_write);
    EXPECT_FALSE(w.datacenter().dc_glow->cast_shadow);
}

TEST(Datacenter, SignsFaceTheirWayOrTurnWithTheCamera) {
    FrameOnly f;
    f.w.datacenter().dc_sign({0, 2, 0}, "TURNING", 40, 0xa05cff);
    f.w.datacenter().dc_sign({0, 2, 0}, "FIXED", 40, 0xa05cff, -f.w.datacenter().fwd());
    auto* turning = dynamic_cast<engine::Label3D*>(f.w.find("Label_TURNING", false));
    auto* fixed = dynamic_cast<engine::Label3D*>(f.w.find("Label_FIXED", false));
    ASSERT_TRUE(turning && fixed);
    EXPECT_EQ(turning->billboard, engine::Billboard::Y_AXIS);
    EXPECT_EQ(fixed->billboard, engine::Billboard::OFF);
    // Its readable side (local +z) looks back toward the entrance.
    EXPECT_NEAR(std::sin(fixed->rotation.y), -f.w.datacenter().fwd().x, 1e-5f);
    EXPECT_NEAR(std::cos(fixed->rotation.y), -f.w.datacenter().fwd().y, 1e-5f);
    EXPECT_FALSE(fixed->cast_shadow);
    EXPECT_EQ(fixed->outline_size, 16);
}

TEST(Datacenter, OfficesLineBothSideEdgesInSixRoomsEach) {
    FrameOnly f;
    MeadowWorld& w = f.w;
    w.datacenter().dc_offices(w.datacenter().yaw());
    const float depth = 61.0f / 6.0f;  // 10.167 m from r 56 to 117
    // Partitions 7.6 m long (7 m plus the wall's thickness) at the six office starts and at r 117, desks
    // 1.6 m in from the edge at each office's middle, both sides.
    std::map<std::pair<int, int>, int> partitions, desks;  // (x, r) in cm -> count
    auto key = [](glm::vec2 f) {
        return std::make_pair(int(std::lround(f.x * 100)), int(std::lround(f.y * 100)));
    };
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        const glm::vec3 c = s.position();
        const glm::vec2 fr = frame_of(w, {c.x, c.z});
        if (std::abs(s.size.z - 7.6f) < 1e-3f) ++partitions[key(fr)];
        if (s.size == glm::vec3(2.2f, 0.8f, 1.0f)) {
            EXPECT_NEAR(c.y, 0.4f, 1e-5f);
            ++desks[key(fr)];
        }
    }
    std::map<std::pair<int, int>, int> want_p, want_d;
    for (float s : {-1.0f, 1.0f}) {
        for (int k = 0; k <= 6; ++k) {
            const float r = 56.0f + depth * float(k);
            ++want_p[key({s * (Datacenter::dc_half(r) - 3.5f), r})];
        }
        for (int k = 0; k < 6; ++k) {
            const float rm = 56.0f + depth * (float(k) + 0.5f);
            ++want_d[key({s * (Datacenter::dc_half(rm) - 1.6f), rm})];
        }
    }
    EXPECT_EQ(partitions, want_p);
    EXPECT_EQ(desks, want_d);
    // Each office: a partition, a front in two parts around its doorway, a desk; plus the last partition.
    EXPECT_EQ(w.collision->shape_count(), 2 * (6 * 4 + 1));
    // Warm lamps at 3.0, baked 0.3 lower, in the middle of each office 3.5 m in from the edge.
    ASSERT_EQ(w.dc_lamps.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        const BakedLamp& l = w.dc_lamps[i];
        const float s = i < 6 ? -1.0f : 1.0f, rm = 56.0f + depth * (float(i % 6) + 0.5f);
        EXPECT_TRUE(l.warm());
        EXPECT_NEAR(l.pos.y, 2.7f, 1e-5f);
        const glm::vec2 fr = frame_of(w, {l.pos.x, l.pos.z});
        EXPECT_NEAR(fr.x, s * (Datacenter::dc_half(rm) - 3.5f), 1e-3f);
        EXPECT_NEAR(fr.y, rm, 1e-3f);
    }
}

TEST(Datacenter, WallsColumnsSignAndLedsStandAtTheirFramePlaces) {
    MeadowWorld& w = meadow_built();
    struct Wall {
        float x0, x1, r, h;
    };
    // The cross wall at r 89 and the halls' back wall at r 117, with doorways 3.6 wide at x 0 and
    // +-0.24 r; the outer pieces at r 117 end more than 5 m apart in radius and are not climbable.
    const Wall walls[] = {{-29.865f, -23.16f, 89, 3.6f}, {-19.56f, -1.8f, 89, 3.6f},
                          {1.8f, 19.56f, 89, 3.6f},      {23.16f, 29.865f, 89, 3.6f},
                          {-48.463f, -29.88f, 117, 30},  {-26.28f, -1.8f, 117, 3.6f},
                          {1.8f, 26.28f, 117, 3.6f},     {29.88f, 48.463f, 117, 30}};
    auto has_box = [&](glm::vec2 at, glm::vec3 size) {
        for (int i = 0; i < w.collision->shape_count(); ++i) {
            const auto& s = w.collision->shape(i);
            const glm::vec3 c = s.position();
            if (glm::distance(frame_of(w, {c.x, c.z}), at) < 2e-3f && glm::distance(s.size, size) < 2e-3f)
                return true;
        }
        return false;
    };
    for (const Wall& k : walls) {
        const float L = k.x1 - k.x0 + 0.6f;
        const glm::vec2 mid(0.5f * (k.x0 + k.x1), k.r);
        EXPECT_TRUE(has_box(mid, {0.6f, k.h, L})) << k.x0 << ".." << k.x1 << " at " << k.r;
    }
    EXPECT_TRUE(has_box({0.0f, 0.5f * (120.6f + 147.0f)}, {0.6f, 30.0f, 26.4f + 0.6f}));
    // Columns in the hot aisles at r 75 and 103, the +-0.36 r candidates left out.
    for (glm::vec2 c : {glm::vec2(-9, 75), glm::vec2(9, 75), glm::vec2(-12.36f, 103), glm::vec2(12.36f, 103)})
        EXPECT_TRUE(has_box(c, {0.7f, 3.6f, 0.7f})) << c.x << ", " << c.y;
    EXPECT_FALSE(has_box({-27.0f, 75.0f}, {0.7f, 3.6f, 0.7f}));
    // The training area's sign on the back wall, 2.4 high.
    auto* sign = dynamic_cast<engine::Label3D*>(w.find("Label_AI TRAINING", false));
    ASSERT_NE(sign, nullptr);
    const glm::vec2 at = frame_of(w, {sign->position.x, sign->position.z});
    EXPECT_NEAR(at.x, -14.539f, 1e-3f);
    EXPECT_NEAR(at.y, 116.65f, 1e-3f);
    EXPECT_FLOAT_EQ(sign->position.y, 2.4f);
    // Floor LEDs: 29 positions from r 53 in steps of 2.2 on both sides of the central aisle, each with a
    // halo 1.1 m wide in the glow layer.
    std::map<int, int> halos;  // LED position -> halo vertices
    const auto& d = w.datacenter().dc_glow->mesh->surface_data(0);
    for (size_t i = 0; i < d.positions.size(); ++i) {
        const glm::vec2 fr = frame_of(w, {d.positions[i].x, d.positions[i].z});
        if (std::abs(d.positions[i].y - 0.06f) > 1e-5f || std::abs(d.colors[i].a - 0.35f) > 1e-5f) continue;
        if (std::abs(std::abs(fr.x) - 1.9f) > 0.56f || fr.y < 52.0f || fr.y > 117.0f) continue;
        ++halos[int(std::lround((fr.y - 53.0f) / 2.2f))];  // a strip runs 0.9 m from its start
    }
    ASSERT_EQ(halos.size(), 29u);
    for (const auto& [r, n] : halos) EXPECT_EQ(n, 2 * 6) << r;
}

TEST(Datacenter, CoinsLieOnTheFrameGridRowByRowClearOfRacksAndWalls) {
    MeadowWorld& w = meadow_built();
    ASSERT_GT(w.datacenter().biome(), 0);
    const std::vector<CoinSpot> spots = w.coin_spots();
    int count = 0, rare = 0;
    glm::vec2 last(-1e9f);
    for (const CoinSpot& s : spots) {
        const glm::vec2 p(s.x, s.z);
        if (w.biome_at(p) != w.datacenter().biome()) continue;
        ++count;
        const glm::vec2 f = frame_of(w, p);
        // Rows every 2.6 m from 53 m along the axis, spots every 2.2 m across it from the centre line.
        const float i = (f.y - 53.0f) / 2.6f, k = f.x / 2.2f;
        EXPECT_NEAR(i, std::round(i), 1e-3f) << f.x << "," << f.y;
        EXPECT_NEAR(k, std::round(k), 1e-3f) << f.x << "," << f.y;
        EXPECT_LT(f.y, MeadowWorld::R_WALL - 3.0f);
        EXPECT_LE(std::abs(f.x), Datacenter::dc_half(f.y, 2.0f) + 1e-3f);
        EXPECT_TRUE(w.is_clear(p, 0.6f));
        EXPECT_FALSE(w.in_collider(p, 0.7f, w.height_at(p) + 0.5f));
        // Picked in candidate order: row by row, and across each row from -x to +x.
        EXPECT_TRUE(f.y > last.y + 1e-3f || (std::abs(f.y - last.y) < 1e-3f && f.x > last.x))
            << f.x << "," << f.y;
        last = f;
        rare += s.type == w.biome_defs[size_t(w.datacenter().biome())].coin_rare;
    }
    EXPECT_EQ(count, MeadowWorld::BIOME_COINS);
    EXPECT_NEAR(double(rare) / count, 0.15, 0.05);
    // Spread over the whole building, from the entrance to the rooms behind the halls.
    float r_lo = 1e9f, r_hi = -1e9f;
    for (const CoinSpot& s : spots)
        if (w.biome_at({s.x, s.z}) == w.datacenter().biome()) {
            r_lo = std::min(r_lo, frame_of(w, {s.x, s.z}).y);
            r_hi = std::max(r_hi, frame_of(w, {s.x, s.z}).y);
        }
    EXPECT_LT(r_lo, 60.0f);
    EXPECT_GT(r_hi, 130.0f);
}
