// The Delaunay triangulation: every circumcircle empty, the hull covered, duplicates dropped, and the
// same triangles in the same order on a cocircular grid (where only exact predicates decide).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Delaunay.h"
#include "engine/core/Random.h"

namespace {

double area2(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

TEST(Delaunay, CircumcirclesAreEmptyAndTheHullIsCovered) {
    engine::Rng r(7);
    std::vector<glm::vec2> pts;
    for (int i = 0; i < 400; ++i)
        pts.push_back({float(r.randf_range(-50, 50)), float(r.randf_range(-50, 50))});
    pts.push_back({-60, -60});
    pts.push_back({60, -60});
    pts.push_back({60, 60});
    pts.push_back({-60, 60});
    const auto tris = engine::delaunay(pts);
    double total = 0;
    for (const auto& t : tris) {
        const glm::dvec2 a = pts[size_t(t[0])], b = pts[size_t(t[1])], c = pts[size_t(t[2])];
        ASSERT_GT(area2(a, b, c), 0.0);  // counter-clockwise
        total += area2(a, b, c) / 2;
        // Circumcentre and radius; no input point strictly inside (with a small tolerance).
        const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
        const glm::dvec2 o(
            (glm::dot(a, a) * (b.y - c.y) + glm::dot(b, b) * (c.y - a.y) + glm::dot(c, c) * (a.y - b.y)) / d,
            (glm::dot(a, a) * (c.x - b.x) + glm::dot(b, b) * (a.x - c.x) + glm::dot(c, c) * (b.x - a.x)) / d);
        const double rr = glm::distance(o, a);
        for (const glm::vec2& p : pts) ASSERT_GE(glm::distance(o, glm::dvec2(p)), rr - 1e-6);
    }
    EXPECT_NEAR(total, 120.0 * 120.0, 1e-3);
}

TEST(Delaunay, CocircularGridIsTriangulatedOnceAndTheSameEveryTime) {
    std::vector<glm::vec2> pts;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) pts.push_back({float(x), float(y)});
    pts.push_back({3, 3});  // a duplicate: left out
    const auto a = engine::delaunay(pts), b = engine::delaunay(pts);
    EXPECT_EQ(a.size(), 2u * 81u);
    EXPECT_EQ(a, b);
    for (const auto& t : a)
        for (int i : t) EXPECT_NE(i, 100);
    EXPECT_TRUE(engine::delaunay({{0, 0}, {1, 0}}).empty());
}
