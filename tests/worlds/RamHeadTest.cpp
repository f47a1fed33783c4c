// The RAM monster's head mesh: its shape counts and the points the room and the game scene use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "engine/render/Mesh.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

TEST(RamHead, ShapeCountsAndFixedPoints) {
    MeadowWorld w;
    const auto head = w.datacenter().ram_head_mesh();
    ASSERT_TRUE(head && head->surface_count() == 1);
    ASSERT_TRUE(w.datacenter().ram_jaw_mesh() && w.datacenter().ram_jaw_mesh()->surface_count() == 1);
    const auto& h = head->surface_data(0);
    const auto& j = w.datacenter().ram_jaw_mesh()->surface_data(0);
    // The jaw: 15 bands (rows 35 to 50) of 48 quads, no hair below the lip.
    EXPECT_EQ(j.triangle_count(), size_t(15 * 48 * 2));
    // The head: 35 bands of 48 quads, a hair shell quad over every haired one, the 48 crown triangles.
    EXPECT_GT(h.triangle_count(), size_t(35 * 48 * 2 + 48));
    EXPECT_LT(h.triangle_count(), size_t(2 * 35 * 48 * 2 + 48));
    EXPECT_EQ((h.triangle_count() - 48) % 2, 0u);
    EXPECT_NEAR(w.datacenter().ram_mouth.x, 0.0f, 1e-4f);
    EXPECT_NEAR(w.datacenter().ram_mouth.y, -1.749f, 1e-3f);
    EXPECT_NEAR(w.datacenter().ram_mouth.z, 1.397f, 1e-3f);
    EXPECT_NEAR(w.datacenter().ram_jaw_hinge().y, -1.4385f, 1e-4f);
    EXPECT_NEAR(w.datacenter().ram_jaw_hinge().z, -0.27f, 1e-4f);
    float top = -99.0f, bottom = 99.0f;
    for (const glm::vec3& p : h.positions) top = std::max(top, p.y);
    for (const glm::vec3& p : j.positions) bottom = std::min(bottom, p.y + w.datacenter().ram_jaw_hinge().y);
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
        const glm::vec3 m =
            (a + b + c) / 3.0f + w.datacenter().ram_jaw_hinge() - glm::vec3(0.0f, -2.0f, 0.0f);
        if (glm::dot(n, m) > 0.0f) ++inward;  // the toolkit winds clockwise seen from outside
    }
    EXPECT_LT(inward, j.triangle_count() / 20);
    ASSERT_TRUE(w.datacenter().ram_inner_mesh() && w.datacenter().ram_jaw_inner());
}

TEST(RamHead, RingsCloseWithoutASeamAndTheJawMeetsTheHeadAtTheLip) {
    MeadowWorld w;
    const auto head = w.datacenter().ram_head_mesh();
    const auto& h = head->surface_data(0);
    const auto& j = w.datacenter().ram_jaw_mesh()->surface_data(0);
    // Wherever two corners share a position they carry one normal, picture coordinate and front weight:
    // column 48 repeats column 0. The collapsed bottom of the cap and the crown point are left out.
    auto same_corners = [](const engine::MeshData& d, glm::vec3 offset) {
        std::map<std::tuple<long, long, long>, size_t> first;
        size_t clashes = 0;
        for (size_t i = 0; i < d.positions.size(); ++i) {
            const glm::vec3 p = d.positions[i] + offset;
            if (p.y < -2.74f || p.y > 3.08f) continue;
            const auto k =
                std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
            auto [it, fresh] = first.emplace(k, i);
            if (fresh) continue;
            const size_t a = it->second;
            if (glm::distance(d.normals[a], d.normals[i]) > 1e-4f ||
                glm::distance(d.uv[a], d.uv[i]) > 1e-4f || std::abs(d.colors[a].r - d.colors[i].r) > 1e-4f)
                ++clashes;
        }
        return clashes;
    };
    EXPECT_EQ(same_corners(h, glm::vec3(0.0f)), 0u);
    EXPECT_EQ(same_corners(j, w.datacenter().ram_jaw_hinge()), 0u);
    // The jaw's first row, put back at the hinge, is the head's last row: (0.5 - 0.807) 5.5 = -1.6885.
    const float lip_y = -1.6885f;
    auto lip_row = [&](const engine::MeshData& d, glm::vec3 offset) {
        std::set<std::pair<long, long>> row;
        for (const glm::vec3& q : d.positions) {
            const glm::vec3 p = q + offset;
            if (std::abs(p.y - lip_y) < 1e-4f) row.insert({std::lround(p.x * 1e3), std::lround(p.z * 1e3)});
        }
        return row;
    };
    const auto upper = lip_row(h, glm::vec3(0.0f)), lower = lip_row(j, w.datacenter().ram_jaw_hinge());
    EXPECT_EQ(upper.size(), 48u);
    EXPECT_EQ(upper, lower);
    // The mouth's insides are sized from mw = 0.55 face_hw(35) = 0.7887: upper teeth 1.3 mw wide, lower
    // teeth 1.2 mw (the light parts, f2efe6), the dark throat's half width mw.
    const float mw = 0.7887f;
    auto widest = [](const engine::MeshData& d, bool teeth) {
        float x = 0.0f;
        for (size_t i = 0; i < d.positions.size(); ++i)
            if ((d.colors[i].g > 0.5f) == teeth) x = std::max(x, std::abs(d.positions[i].x));
        return x;
    };
    const auto& inner = w.datacenter().ram_inner_mesh()->surface_data(0);
    const auto& jaw_in = w.datacenter().ram_jaw_inner()->surface_data(0);
    EXPECT_NEAR(widest(inner, true), 0.65f * mw, 1e-4f);
    EXPECT_NEAR(widest(jaw_in, true), 0.6f * mw, 1e-4f);
    // The faceted throat reaches its radius mw at most.
    EXPECT_LE(widest(inner, false), mw + 1e-4f);
    EXPECT_GE(widest(inner, false), 0.95f * mw);
}
