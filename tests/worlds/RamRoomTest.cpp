// The RAM monster room and the datacenter's props: the table lookup of the stomps, the parts the game scene
// throws, and the draw order of the props that later placements depend on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kits/Batcher.h"
#include "kits/Low.h"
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

TEST(DcProps, RamStickScaledForThrowingIsItsLongSize) {
    MeadowWorld w;
    Batcher b;
    w._ram_stick(b, Low::xf(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(2.2f)));
    glm::vec3 lo(99.0f), hi(-99.0f);
    for (const glm::vec3& v : b.verts) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    EXPECT_NEAR(hi.x - lo.x, 0.924f, 1e-3f);
    EXPECT_NEAR(hi.z - lo.z, 0.22f, 1e-3f);
    EXPECT_NEAR(hi.y - lo.y, 0.04f * 2.2f, 0.01f);
    EXPECT_GE(lo.y, 0.0f);
}

// Later placements take their draws from the same stream, so a prop must consume exactly its share.
TEST(DcProps, CablesAndBoxStacksDrawTheirShare) {
    for (int n : {1, 5, 11}) {
        MeadowWorld w;
        w.rng.seed(77 + uint64_t(n));
        engine::Rng ref = w.rng;
        w._dc_cable({3.0f, -60.0f}, n);
        for (int i = 0; i < 2 + 2 * n + 1; ++i) ref.randi();
        EXPECT_EQ(w.rng.randi(), ref.randi()) << "cable of " << n;
    }
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        MeadowWorld w;
        w.rng.seed(seed);
        engine::Rng ref = w.rng;
        engine::Rng peek = w.rng;
        const int n = int(peek.randi_range(2, 5));
        const int shapes = w.collision->shape_count();
        w._dc_boxes({-8.0f, -70.0f});
        for (int i = 0; i < 1 + 2 * n + 2 * (n - 1); ++i) ref.randi();
        EXPECT_EQ(w.rng.randi(), ref.randi()) << "stack of " << n;
        // Its collider keeps to the world axes whatever the cartons' turns.
        ASSERT_EQ(w.collision->shape_count(), shapes + 1);
        const auto& s = w.collision->shape(shapes);
        EXPECT_NEAR(s.transform[0][0], 1.0f, 1e-6f);
        EXPECT_NEAR(s.transform[2][2], 1.0f, 1e-6f);
        EXPECT_NEAR(s.size.x, 1.2f, 1e-6f);
        EXPECT_NEAR(s.position().y, 0.5f, 1e-6f);
        ASSERT_FALSE(w.obstacles.empty());
        EXPECT_FLOAT_EQ(w.obstacles.back().r, 1.0f);
    }
}
