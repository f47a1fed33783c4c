// The RAM monster room: where the pit, the tables, the doors and the head stand for the game scene, the
// table lookup of the stomps, and the room's lamps, walls and storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MeadowBuilt.h"
#include "engine/physics/Shapes.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Batcher.h"
#include "worlds/MeadowWorld.h"

namespace {

glm::vec3 on_table(const RamTable& t, float along, float across, float y) {
    const float c = std::cos(t.yaw), s = std::sin(t.yaw);
    // Local +x of a yaw is (cos, -sin) on the ground, local +z is (sin, cos).
    return {t.pos.x + along * c + across * s, y, t.pos.z - along * s + across * c};
}

}  // namespace

TEST(RamRoom, TableAtCountsTheTopAndItsMargin) {
    MeadowWorld w;
    EXPECT_TRUE(std::isinf(w.ram_pos.x));
    EXPECT_EQ(w.ram_table_at({0.0f, 1.0f, 0.0f}), -1);
    w.ram_tables.push_back({{0.0f, 1.0f, 0.0f}, 0.0f, nullptr});
    w.ram_tables.push_back({{20.0f, 1.0f, -7.0f}, 2.1f, nullptr});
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
        const glm::vec3 p = on_table(w.ram_tables[size_t(c.table)], c.along, c.across, c.y);
        EXPECT_EQ(w.ram_table_at(p), c.want)
            << "table " << c.table << " at " << c.along << ", " << c.across << " y " << c.y;
    }
}
