#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
