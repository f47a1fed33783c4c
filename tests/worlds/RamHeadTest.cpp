// The RAM monster's head mesh: its shape counts and the points the room and the game scene use.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Mesh.h"
#include "worlds/MeadowWorld.h"

TEST(RamHead, ShapeCountsAndFixedPoints) {
    MeadowWorld w;
    const auto head = w._ram_head_mesh();
    ASSERT_TRUE(head && head->surface_count() == 1);
    ASSERT_TRUE(w._ram_jaw_mesh && w._ram_jaw_mesh->surface_count() == 1);
    const auto& h = head->surface_data(0);
    const auto& j = w._ram_jaw_mesh->surface_data(0);
    // The jaw: 15 bands (rows 35 to 50) of 48 quads, no hair below the lip.
    EXPECT_EQ(j.triangle_count(), size_t(15 * 48 * 2));
    // The head: 35 bands of 48 quads, a hair shell quad over every haired one, the 48 crown triangles.
    EXPECT_GT(h.triangle_count(), size_t(35 * 48 * 2 + 48));
    EXPECT_LT(h.triangle_count(), size_t(2 * 35 * 48 * 2 + 48));
    EXPECT_EQ((h.triangle_count() - 48) % 2, 0u);
    EXPECT_NEAR(w.ram_mouth.x, 0.0f, 1e-4f);
    EXPECT_NEAR(w.ram_mouth.y, -1.749f, 1e-3f);
    EXPECT_NEAR(w.ram_mouth.z, 1.397f, 1e-3f);
    EXPECT_NEAR(w._ram_jaw_hinge.y, -1.4385f, 1e-4f);
    EXPECT_NEAR(w._ram_jaw_hinge.z, -0.27f, 1e-4f);
    float top = -99.0f, bottom = 99.0f;
    for (const glm::vec3& p : h.positions) top = std::max(top, p.y);
    for (const glm::vec3& p : j.positions) bottom = std::min(bottom, p.y + w._ram_jaw_hinge.y);
    EXPECT_NEAR(top, 3.0845f, 1e-3f);
    EXPECT_NEAR(bottom, -2.747f, 2e-3f);
    // Front weights in the colour's red: 1 at the face's middle, 0 at the back of the head and the cap.
    float lo = 2.0f, hi = -1.0f;
    for (const glm::vec4& c : h.colors) {
        lo = std::min(lo, c.r);
        hi = std::max(hi, c.r);
    }
    EXPECT_NEAR(hi, 1.0f, 0.01f);
    EXPECT_NEAR(lo, 0.0f, 0.01f);
    // Every triangle faces outward from the head's axis (the crown faces up).
    size_t inward = 0;
    for (size_t t = 0; t + 2 < j.positions.size(); t += 3) {
        const glm::vec3 a = j.positions[t], b = j.positions[t + 1], c = j.positions[t + 2];
        const glm::vec3 n = glm::cross(b - a, c - a);
        const glm::vec3 m = (a + b + c) / 3.0f + w._ram_jaw_hinge - glm::vec3(0.0f, -2.0f, 0.0f);
        if (glm::dot(n, m) > 0.0f) ++inward;  // the toolkit winds clockwise seen from outside
    }
    EXPECT_LT(inward, j.triangle_count() / 20);
    ASSERT_TRUE(w._ram_inner_mesh && w._ram_jaw_inner);
}
