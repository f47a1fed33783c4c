#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Primitives.h"
#include "engine/render/SpatialOrder.h"

namespace {

using engine::MeshCluster;
using engine::MeshData;
using engine::SpatialOrder;

// A flat ground of w x d metres in 1 m squares (two triangles each), starting at (x0, 0, z0).
MeshData ground(int w, int d, float x0 = 0.0f, float z0 = 0.0f) {
    MeshData m;
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x) {
            glm::vec3 a(x0 + x, 0, z0 + z), b(x0 + x + 1, 0, z0 + z), c(x0 + x, 0, z0 + z + 1),
                e(x0 + x + 1, 0, z0 + z + 1);
            m.positions.insert(m.positions.end(), {a, b, c, b, e, c});
        }
    return m;
}

TEST(SpatialOrder, RunsCoverEveryTriangleOnceAndBoundTheirOwn) {
    const MeshData m = ground(40, 24, -13.0f, 5.0f);
    std::vector<MeshCluster> runs;
    const std::vector<uint32_t> order = SpatialOrder::triangles(m, runs);
    ASSERT_EQ(order.size(), m.triangle_count());
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i) << "not a permutation";
    // 40 x 24 m in 8 m cells: 5 x 3 runs, back to back over the whole buffer.
    ASSERT_EQ(runs.size(), 15u);
    int next = 0;
    for (const MeshCluster& r : runs) {
        EXPECT_EQ(r.first, next);
        EXPECT_GT(r.count, 0);
        EXPECT_EQ(r.count % 3, 0);
        next = r.first + r.count;
        EXPECT_LE(r.box.size().x, SpatialOrder::CELL + 1.0f);
        EXPECT_LE(r.box.size().z, SpatialOrder::CELL + 1.0f);
        for (int v = r.first; v < r.first + r.count; ++v) {
            const glm::vec3 p = m.positions[3 * size_t(order[size_t(v / 3)]) + size_t(v % 3)];
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, r.box.min)) &&
                        glm::all(glm::lessThanEqual(p, r.box.max)))
                << "vertex " << v << " outside its run's bounds";
        }
    }
    EXPECT_EQ(next, int(m.positions.size()));
}

TEST(SpatialOrder, SmallNarrowOrBrokenMeshesKeepTheirOrder) {
    struct Case {
        const char* what;
        MeshData mesh;
    } cases[] = {
        {"too few triangles", ground(12, 6)},         // 144 triangles
        {"within one cell's width", ground(11, 11)},  // 242 triangles over 11 m
    };
    for (auto& k : cases) {
        std::vector<MeshCluster> runs{MeshCluster{}};
        EXPECT_TRUE(SpatialOrder::triangles(k.mesh, runs).empty()) << k.what;
        EXPECT_TRUE(runs.empty()) << k.what;
    }
    // A vertex far off or not a number lands in an edge cell instead of indexing out of the grid.
    MeshData m = ground(40, 8);
    m.positions[0] = glm::vec3(NAN, 0, NAN);
    m.positions[7] = glm::vec3(1e30f, 0, -1e30f);
    std::vector<MeshCluster> runs;
    const std::vector<uint32_t> order = SpatialOrder::triangles(m, runs);
    ASSERT_EQ(order.size(), m.triangle_count());
    int vertices = 0;
    for (const MeshCluster& r : runs) vertices += r.count;
    EXPECT_EQ(vertices, int(m.positions.size()));
}

// A ground of 32 x 8 m (one piece of 1 m squares) strewn with pebbles, one flat 0.2 m box in the middle of
// every square.
MeshData strewn_ground() {
    MeshData m = ground(32, 8);
    const MeshData pebble = engine::primitives::box({0.2f, 0.04f, 0.2f});
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 32; ++x)
            for (const glm::vec3& p : pebble.positions)
                m.positions.push_back(p + glm::vec3(x + 0.5f, 0.03f, z + 0.5f));
    return m;
}

TEST(SpatialOrder, SmallPiecesComeLastInTheirRun) {
    const MeshData m = strewn_ground();
    std::vector<MeshCluster> runs;
    const std::vector<uint32_t> order = SpatialOrder::triangles(m, runs);
    ASSERT_EQ(order.size(), m.triangle_count());
    ASSERT_EQ(runs.size(), 4u);
    for (const MeshCluster& r : runs) {
        const int from = r.detail_first[0];
        EXPECT_GT(from, r.first);
        EXPECT_LT(from, r.first + r.count);
        for (int v = r.first; v < r.first + r.count; ++v) {
            const bool pebble = m.positions[3 * size_t(order[size_t(v / 3)]) + size_t(v % 3)].y > 0.0f;
            EXPECT_EQ(pebble, v >= from) << "vertex " << v << " of the run from " << r.first;
        }
        // The pebbles' boxes: 0.2 x 0.04 x 0.2 m.
        EXPECT_NEAR(r.detail_area[0].y, 0.04f, 1e-4f);
        EXPECT_NEAR(r.detail_area[0].x, 0.008f, 1e-4f);
    }
}

// The pebbles of a run are left out only where each would cover less than a pixel or two; the ground stays.
TEST(SpatialOrder, FarViewsLeaveOutOnlyPiecesTooSmallToSee) {
    const MeshData m = strewn_ground();
    std::vector<MeshCluster> runs;
    SpatialOrder::triangles(m, runs);
    ASSERT_FALSE(runs.empty());
    const MeshCluster& r = runs.front();  // x 0..8, z 0..8
    const int ground_only = r.detail_first[0] - r.first;
    const float pixel = 2.0f * std::tan(glm::radians(37.0f)) / 1280.0f;  // a phone's portrait view
    struct Case {
        const char* what;
        glm::vec3 eye;
        float pixel;
        int vertices;
    } cases[] = {
        {"beside the run", {4, 1.7f, 12}, pixel, r.count},
        {"50 m off, eye level", {4, 3, 58}, pixel, r.count},
        {"100 m off, eye level", {4, 3, 108}, pixel, ground_only},
        {"100 m above", {4, 100, 4}, pixel, r.count},
        {"an orthogonal view", {4, 3, 108}, 0.0f, r.count},
        {"inside the run's bounds", {4, 0.01f, 4}, pixel, r.count},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpatialOrder::drawn_vertices(r, c.eye, c.pixel), c.vertices) << c.what;
}

// Distinct positions: equal ones share an index, in order of first use.
TEST(SpatialOrder, DistinctPositionsShareIndices) {
    const std::vector<glm::vec3> in = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-0.0f, 0, 0}};
    std::vector<uint32_t> index;
    const std::vector<glm::vec3> out = SpatialOrder::distinct_positions(in, index);
    ASSERT_EQ(out.size(), 4u);  // -0 keeps its own entry: equal bits only
    EXPECT_EQ(index, (std::vector<uint32_t>{0, 1, 0, 2, 1, 3}));
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[index[i]], in[i]);
    std::vector<glm::vec3> many;
    for (int i = 0; i < 5000; ++i) many.push_back({float(i % 100), 0, float(i / 100)});
    many.insert(many.end(), many.begin(), many.end());
    EXPECT_EQ(SpatialOrder::distinct_positions(many, index).size(), 5000u);
    EXPECT_EQ(index[5000 + 4321], 4321u);
}

}  // namespace
