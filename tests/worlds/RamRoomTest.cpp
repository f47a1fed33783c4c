// The RAM monster room: where the pit, the tables, the doors and the head stand for the game scene, the
// table lookup of the stomps, and the room's lamps, walls and storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DcFrame.h"
#include "MeadowBuilt.h"
#include "engine/physics/Shapes.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Batcher.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace {

using dctest::boxes_of;
using dctest::frame_of;
using dctest::same_size;

// Places a point by offsets in the table's own frame, while y is the absolute world height and not
// a height above the top. At yaw 0 it adds (along, across) to x and z; at a quarter turn, along =
// 1 moves the point by -1 in z and leaves x alone.
glm::vec3 on_table(const RamTable& t, float along, float across, float y) {
    const float c = std::cos(t.yaw), s = std::sin(t.yaw);
    // Local +x of a yaw is (cos, -sin) on the ground, local +z is (sin, cos).
    return {t.pos.x + along * c + across * s, y, t.pos.z - along * s + across * c};
}

}  // namespace

// The cases sit just either side of each limit: 1.59 along counts and 1.6 does not, 0.94 across
// counts and 0.95 does not. With the table at y 1.0, a height of 0.6 still counts and 0.59 is too
// low, while a point far above at 9.0 is still on the table.
TEST(RamRoom, TableAtCountsTheTopAndItsMargin) {
    MeadowWorld w;
    // In a world whose room has not been built, ram_pos.x is infinite. The next test relies on
    // that mark to tell that the shared world does have the room.
    EXPECT_TRUE(std::isinf(w.datacenter().ram_pos.x));
    EXPECT_EQ(w.datacenter().ram_table_at({0.0f, 1.0f, 0.0f}), -1);
    // The tables are put in by hand with no pile, so the lookup is tried on position and yaw
    // alone.
    w.datacenter().ram_tables.push_back({{0.0f, 1.0f, 0.0f}, 0.0f, nullptr});
    // The odd yaw makes the lookup turn the point into the table's frame. The case with 0.9 along
    // and 1.5 across fails only if the long and short sides are kept apart.
    w.datacenter().ram_tables.push_back({{20.0f, 1.0f, -7.0f}, 2.1f, nullptr});
    struct Case {
        int table;
        float along, across, y;
        int want;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, 1.0f, 0},    {0, 0.0f, 0.0f, 0.59f, -1},   {0, 0.0f, 0.0f, 0.6f, 0},
        {0, 1.59f, 0.94f, 1.0f, 0},  {0, -1.59f, -0.94f, 1.0f, 0}, {0, 1.6f, 0.0f, 1.0f, -1},
        {0, 0.0f, 0.95f, 1.0f, -1},  {0, 0.0f, 0.0f, 9.0f, 0},     {1, 1.5f, 0.9f, 1.02f, 1},
        {1, -1.5f, -0.9f, 1.02f, 1}, {1, 0.9f, 1.5f, 1.02f, -1},   {1, 1.7f, 0.0f, 1.0f, -1},
    };
    for (const Case& c : cases) {
        const glm::vec3 p = on_table(w.datacenter().ram_tables[size_t(c.table)], c.along, c.across, c.y);
        EXPECT_EQ(w.datacenter().ram_table_at(p), c.want)
            << "table " << c.table << " at " << c.along << ", " << c.across << " y " << c.y;
    }
}

TEST(RamRoom, PitAndTablesStandWhereTheGameLooks) {
    MeadowWorld& w = meadow_built();
    ASSERT_FALSE(std::isinf(w.datacenter().ram_pos.x));
    // A ground point as a vec2 keeps world z in its y, which is why pc.y is compared with
    // ram_pos.z here and below.
    const glm::vec2 pc = w.datacenter().ram_pit_center();
    EXPECT_NEAR(w.datacenter().ram_pos.x, pc.x, 1e-4f);
    EXPECT_NEAR(w.datacenter().ram_pos.z, pc.y, 1e-4f);
    EXPECT_FLOAT_EQ(w.datacenter().ram_pos.y, 1.0f);
    EXPECT_NEAR(glm::length(pc), 135.870f, 2e-3f);
    // The frame coordinates describe the same point: the root of 30.566 squared plus 132.387
    // squared is 135.870, the distance from the origin checked above.
    const glm::vec2 f = frame_of(w, w.datacenter().ram_pos);
    EXPECT_NEAR(f.x, 30.566f, 2e-3f);
    EXPECT_NEAR(f.y, 132.387f, 2e-3f);

    // Seven tables stand 360 / 7 = 51.429 degrees apart, starting half a step round at 25.714, so
    // table 3 lands on exactly 180.
    const float want_deg[7] = {25.714f, 77.143f, 128.571f, 180.0f, 231.429f, 282.857f, 334.286f};
    ASSERT_EQ(w.datacenter().ram_tables.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const RamTable& t = w.datacenter().ram_tables[i];
        const glm::vec2 d = glm::vec2(t.pos.x, t.pos.z) - pc;
        EXPECT_NEAR(glm::length(d), Datacenter::RAM_RING, 1e-3f);
        float deg = std::atan2(d.y, d.x) * 180.0f / 3.14159265f;
        // atan2 answers within -180 to 180, so table 4 comes out as -128.571 and is wrapped to
        // 231.429. Table 3 may come out as either -180 or 180, and both end up as 180.
        if (deg < 0.0f) deg += 360.0f;
        EXPECT_NEAR(deg, want_deg[i], 2e-3f) << "table " << i;
        EXPECT_FLOAT_EQ(t.pos.y, 1.0f);
        // Its long side is tangent to the ring.
        const glm::vec2 along(std::cos(t.yaw), -std::sin(t.yaw));
        EXPECT_NEAR(glm::dot(along, d), 0.0f, 1e-3f);
        // Each table's own centre must give back its own index, so no other table may claim that
        // point first.
        EXPECT_EQ(w.datacenter().ram_table_at(t.pos), int(i));
        ASSERT_NE(t.pile, nullptr);
        EXPECT_TRUE(t.pile->visible);
        EXPECT_NEAR(glm::distance(t.pile->position, t.pos), 0.0f, 1e-4f);
        ASSERT_TRUE(t.pile->mesh);
        // 22 sticks a pile.
        Batcher one;
        // One stick is built on its own to measure its vertices, so the check depends on the
        // number of sticks and not on the shape of a stick.
        w.datacenter().ram_stick(one, glm::mat4(1.0f));
        EXPECT_EQ(t.pile->mesh->surface_data(0).positions.size(), 22 * one.vertex_count());
    }
    // Table 3 lies straight along world -x from the pit, so its x alone shows how far out the ring
    // is.
    EXPECT_LT(w.datacenter().ram_tables[3].pos.x, pc.x - 7.9f);
    // A landing in the pit or between tables is no stomp.
    EXPECT_EQ(w.datacenter().ram_table_at({pc.x, 1.0f, pc.y}), -1);
}

TEST(RamRoom, DoorsCoverThePitAndSlideClearOfIt) {
    MeadowWorld& w = meadow_built();
    const glm::vec2 pc(w.datacenter().ram_pos.x, w.datacenter().ram_pos.z);
    ASSERT_EQ(w.datacenter().ram_doors.size(), 2u);
    const glm::vec3 dir = w.datacenter().ram_door_dir;
    EXPECT_NEAR(dir.x, w.datacenter().side().x, 1e-6f);
    EXPECT_NEAR(dir.z, w.datacenter().side().y, 1e-6f);
    EXPECT_FLOAT_EQ(dir.y, 0.0f);
    // The doors' triangles on the ground, each door slid by `slide` along its opening direction.
    auto ground_tris = [&](size_t i, float slide) {
        engine::MeshInstance3D* d = w.datacenter().ram_doors[i];
        // A scratch instance with the same mesh is moved instead of the door, so the built world
        // keeps its doors shut.
        engine::MeshInstance3D moved(d->mesh);
        // The doors part in opposite directions: door 0 slides against ram_door_dir and door 1
        // along it.
        moved.position = d->position + dir * slide * (i == 0 ? -1.0f : 1.0f);
        moved.rotation = d->rotation;
        const glm::mat4 t = moved.local_transform();
        std::vector<glm::vec2> out;
        for (const glm::vec3& v : d->mesh->surface_data(0).positions) {
            const glm::vec4 q = t * glm::vec4(v, 1.0f);
            out.push_back({q.x, q.z});
        }
        return out;
    };
    // Tells whether a ground point lies under any triangle, reading three positions in a row as
    // one triangle. Points on an edge count as covered.
    auto covered = [](const std::vector<glm::vec2>& tris, glm::vec2 p) {
        for (size_t k = 0; k + 2 < tris.size(); k += 3) {
            const glm::vec2 a = tris[k], b = tris[k + 1], c = tris[k + 2];
            // The sign tells which side of the edge u-v the point is on. Accepting all three signs
            // alike, positive or negative, makes the winding irrelevant. A triangle standing
            // upright flattens to a line; its three values then sum to zero, so a point off that
            // line gets mixed signs and is not covered.
            auto side = [](glm::vec2 u, glm::vec2 v, glm::vec2 q) {
                return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
            };
            const float s0 = side(a, b, p), s1 = side(b, c, p), s2 = side(c, a, p);
            if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
        }
        return false;
    };
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(w.datacenter().ram_doors[i]->position.y, 0.09f, 1e-6f);
    const auto d0 = ground_tris(0, 0.0f), d1 = ground_tris(1, 0.0f);
    // The same doors, each slid 3.45 outward to the open position.
    const auto o0 = ground_tris(0, 3.45f), o1 = ground_tris(1, 3.45f);
    int missed = 0, door0_wrong_side = 0, open_over_pit = 0;
    for (float x = -3.1f; x <= 3.1f; x += 0.1f)
        for (float z = -3.1f; z <= 3.1f; z += 0.1f) {
            const glm::vec2 p = pc + glm::vec2(x, z);
            const float r = glm::length(glm::vec2(x, z));
            // Signed distance from the seam through the pit's centre, positive on the side door 1
            // opens towards.
            const float along = glm::dot(glm::vec2(x, z), glm::vec2(dir.x, dir.z));
            if (r < 3.1f && !covered(d0, p) && !covered(d1, p)) ++missed;
            // Door 0 closes the -x half; its chevrons reach a little over the seam.
            if (along > 0.3f && covered(d0, p)) ++door0_wrong_side;
            // Only the pit itself must be free once the doors are open, while the closed doors are
            // checked over the full 3.1 disc.
            if (r < Datacenter::RAM_PIT_R && (covered(o0, p) || covered(o1, p))) ++open_over_pit;
        }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(door0_wrong_side, 0);
    EXPECT_EQ(open_over_pit, 0);
}

TEST(RamRoom, HeadWaitsInThePitWithItsJawAndMouth) {
    MeadowWorld& w = meadow_built();
    ASSERT_NE(w.datacenter().ram_head, nullptr);
    ASSERT_NE(w.datacenter().ram_jaw, nullptr);
    EXPECT_EQ(w.datacenter().ram_head->parent(), &w);
    EXPECT_NEAR(w.datacenter().ram_head->position.x, w.datacenter().ram_pos.x, 1e-5f);
    EXPECT_NEAR(w.datacenter().ram_head->position.z, w.datacenter().ram_pos.z, 1e-5f);
    EXPECT_FLOAT_EQ(w.datacenter().ram_head->position.y, 0.0f);
    // The jaw hangs from the head, so its position is the hinge in the head's own space, and
    // moving the head carries the jaw and both inner mouth parts with it.
    EXPECT_EQ(w.datacenter().ram_jaw->parent(), w.datacenter().ram_head);
    EXPECT_NEAR(glm::distance(w.datacenter().ram_jaw->position, w.datacenter().ram_jaw_hinge()), 0.0f, 1e-6f);
    ASSERT_EQ(w.datacenter().ram_mouth_inside.size(), 2u);
    EXPECT_EQ(w.datacenter().ram_mouth_inside[0]->parent(), w.datacenter().ram_head);
    EXPECT_EQ(w.datacenter().ram_mouth_inside[1]->parent(), w.datacenter().ram_jaw);
    EXPECT_NEAR(w.datacenter().ram_mouth.y, -1.749f, 1e-3f);
    // Sunk to -6.5 while full, the whole head stays under the black plane at -3.4.
    float top = -99.0f;
    for (const glm::vec3& p : w.datacenter().ram_head->mesh->surface_data(0).positions)
        top = std::max(top, p.y);
    // With the crown at 3.0845, sinking by 6.5 puts it at -3.4155, just under the plane.
    EXPECT_LT(top - 6.5f, -Datacenter::RAM_PIT_DEPTH + 0.05f);
    ASSERT_NE(w.datacenter().ram_label, nullptr);
    EXPECT_EQ(w.datacenter().ram_label->text, "RAM MONSTER");
    EXPECT_FALSE(w.datacenter().ram_label->depth_test);
    EXPECT_EQ(w.datacenter().ram_label->billboard, engine::Billboard::FACING);
    EXPECT_EQ(w.datacenter().ram_label->font_size, 56);
    EXPECT_EQ(w.datacenter().ram_label->outline_size, 16);
    EXPECT_FLOAT_EQ(w.datacenter().ram_label->pixel_size, 0.011f);
    EXPECT_FALSE(w.datacenter().ram_label->cast_shadow);
    EXPECT_NEAR(w.datacenter().ram_label->position.y, 6.2f, 1e-6f);
    // The player can never walk into the pit.
    EXPECT_FALSE(w.is_clear({w.datacenter().ram_pos.x, w.datacenter().ram_pos.z}, 0.1f));
}

TEST(RamRoom, RoomLightsWallsAndStorage) {
    MeadowWorld& w = meadow_built();
    const float sx = 30.566f, pr = 132.387f;
    int spots = 0, storage = 0;
    for (const BakedLamp& l : w.dc_lamps) {
        const glm::vec2 f = frame_of(w, l.pos);
        // The lamps are told apart by energy and colour. The height expected below is 3.0 + 2 *
        // 2.1 / 11.907, about 3.353.
        if (l.energy == 1.3f && glm::distance(l.col, glm::vec3(world_rgb(0xcfe6ff))) < 1e-4f) {
            ++spots;
            // Over the pit side of the table ring, 1.8 above and 2 m back along the beam from the aim.
            EXPECT_NEAR(l.pos.y,
                        1.2f + 1.8f - 2.0f * (1.2f - 3.3f) / glm::length(glm::vec3(10.6f, 2.1f, 5.0f)),
                        1e-3f);
            EXPECT_LT(glm::distance(f, glm::vec2(sx, pr)), 3.0f);
        }
        if (glm::distance(l.col, glm::vec3(world_rgb(0xffe9c8))) < 1e-4f) {
            ++storage;
            EXPECT_NEAR(f.y, pr, 1e-3f);
            // Both lie beyond the side walls at 19.566 and 41.566, one in each storage room.
            EXPECT_TRUE(std::abs(f.x - 9.783f) < 2e-3f || std::abs(f.x - 48.201f) < 2e-3f) << f.x;
        }
    }
    EXPECT_EQ(spots, 4);
    EXPECT_EQ(storage, 2);
    // Side walls along x = sx -+ 11 are too tall to climb, with a doorway on the pit's line.
    // A wall's box runs half its thickness past each end, so the 3.6 m doorway stays 3.0 m clear.
    int side_walls = 0;
    // The large start values fail the checks below if no wall is found on that side.
    float clear_left = 99.0f, clear_right = 99.0f;
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        const glm::vec2 f = frame_of(w, s.position());
        // The thickness must be the box's x size, which drops walls running the other way, and the
        // next line keeps those on the two side wall lines from 117 outward.
        if (s.kind != engine::ShapeKind::Box || std::abs(s.size.x - Datacenter::DC_WALL_T) > 1e-4f) continue;
        if (std::abs(std::abs(f.x - sx) - 11.0f) > 0.01f || f.y < 117.0f) continue;
        ++side_walls;
        EXPECT_FLOAT_EQ(s.size.y, 30.0f);
        float& clear = f.x < sx ? clear_left : clear_right;
        // Distance from the doorway's middle line to the wall's near end; the smallest on each
        // side is the half width left open.
        clear = std::min(clear, std::abs(f.y - pr) - 0.5f * s.size.z);
    }
    // Two walls on each side, one either side of the doorway.
    EXPECT_EQ(side_walls, 4);
    EXPECT_NEAR(clear_left, 1.8f - 0.5f * Datacenter::DC_WALL_T, 2e-3f);
    EXPECT_NEAR(clear_right, 1.8f - 0.5f * Datacenter::DC_WALL_T, 2e-3f);
    // Shelving: 30 in the left storage room, 9 in the right one.
    int left = 0, right = 0;
    // Boxes are picked by their size alone, so another box of exactly this size would be counted
    // as a shelf too.
    for (glm::vec2 f : boxes_of(w, {2.3f, 2.2f, 0.85f})) (f.x < sx ? left : right) += 1;
    EXPECT_EQ(left, 30);
    EXPECT_EQ(right, 9);
}
