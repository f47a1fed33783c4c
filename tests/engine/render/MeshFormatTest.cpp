/*
 * Checks how mesh data is packed into vertex bytes and how generated primitives are wound, without
 * a GPU. The layout is chosen from the data first, and the packer then writes by that layout. The
 * tests read fields back at fixed offsets: position at 0, normal at 12, colour at 16 and the uv
 * sets after the colour. The sizes depend on the values, so a single vertex can change the stride
 * of the whole mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/packing.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"

namespace {

engine::MeshData triangle() {
    engine::MeshData d;
    d.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    d.normals.assign(3, glm::vec3(0, 0, 1));
    // The 1.5 and the alpha of 0.5 do not fit the four-byte colour, so this mesh uses half floats:
    // 12 bytes of position, 4 of normal and 8 of colour make the stride of 24.
    d.colors = {{1.5f, 0.25f, 0.0f, 0.5f}, {1, 1, 1, 1}, {0.001f, 0.002f, 0.003f, 1}};
    return d;
}

// Reads three signed 10-bit fields, x in the lowest bits. A field of 1023 means -1 and gives
// -1/511; 512 means -512, which falls just below -1 and is clamped.
glm::vec3 unpack_normal(uint32_t v) {
    auto s = [](uint32_t bits) {
        int x = int(bits & 1023u);
        if (x >= 512) x -= 1024;
        return std::max(float(x) / 511.0f, -1.0f);
    };
    return {s(v), s(v >> 10), s(v >> 20)};
}

TEST(MeshFormat, PackedVertexIs24BytesUnlessUvChannelsCarryData) {
    engine::MeshData d = triangle();
    EXPECT_EQ(engine::vertex_layout_for(d).stride, 24);
    d.uv2.assign(3, glm::vec2(0.0f));  // a batch that nobody baked light into commits zeros
    EXPECT_EQ(engine::vertex_layout_for(d).stride, 24);
    // One value other than zero is enough to store the set for each vertex, as two half floats: 24
    // + 4 = 28.
    d.uv2[1] = {0.3f, 0.0f};
    EXPECT_EQ(engine::vertex_layout_for(d).stride, 28);
    d.uv.assign(3, glm::vec2(0.5f));
    EXPECT_EQ(engine::vertex_layout_for(d).stride, 32);
    // Two entries for three positions, so this set is left out, while uv2 still counts: back to
    // 28.
    d.uv.resize(2);  // wrong length: ignored
    EXPECT_EQ(engine::vertex_layout_for(d).stride, 28);
}

TEST(MeshFormat, OpaqueColoursOfTheUsualRangePackIntoFourBytes) {
    const float top = engine::VertexLayout::kColourRange;
    // The packed form has two bits for alpha, so 0 and 1 survive exactly but 0.3 would not. The
    // colour channels must lie between 0 and the top of the range, which itself still fits; NaN
    // does not qualify.
    struct Case {
        glm::vec4 c;
        bool packed;
    } cases[] = {{{0.2f, 0.4f, 0.6f, 1.0f}, true},   {{0.0f, 0.0f, 0.0f, 0.0f}, true},
                 {{1.07f, 1.0f, 0.9f, 1.0f}, true},  {{top, top, top, 1.0f}, true},
                 {{0.5f, 0.5f, 0.5f, 0.3f}, false},  {{top + 0.01f, 0.5f, 0.5f, 1.0f}, false},
                 {{-0.1f, 0.5f, 0.5f, 1.0f}, false}, {{NAN, 0.5f, 0.5f, 1.0f}, false}};
    for (const Case& k : cases) {
        engine::MeshData d = triangle();
        // Only the third colour varies, which shows that one unsuitable vertex moves the whole
        // mesh to the wider form. With uv2 the stride is 12 + 4 + 4 + 4 = 24 when packed and 28
        // otherwise.
        d.colors = {{0.001f, 0.002f, 0.003f, 1.0f}, {1, 1, 1, 1}, k.c};
        d.uv2.assign(3, glm::vec2(0.3f));
        const auto l = engine::vertex_layout_for(d);
        EXPECT_EQ(l.col_packed, k.packed) << k.c.r << " " << k.c.a;
        ASSERT_EQ(l.stride, k.packed ? 24 : 28);
        const auto bytes = engine::pack_vertices(d, l);
        // The second uv set follows the colour wherever the colour ends.
        uint16_t h[2];
        // Read from the second vertex, so a wrong stride would show up as well as a wrong offset.
        std::memcpy(h, &bytes[size_t(l.stride) + size_t(l.uv_offset())], 4);
        EXPECT_NEAR(glm::unpackHalf1x16(h[0]), 0.3f, 1e-3f);
        if (!k.packed) continue;
        for (size_t i = 0; i < 3; ++i) {
            uint32_t pc;
            std::memcpy(&pc, &bytes[i * size_t(l.stride) + 16], 4);
            const glm::vec4 got = glm::unpackUnorm3x10_1x2(pc);
            // Channels are stored as fractions of top in 1023 steps, so rounding is off by at most
            // half a step.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c] * top, d.colors[i][c], 0.5f * top / 1023.0f);
            EXPECT_EQ(got.a, d.colors[i].a);
        }
    }
    // No colours at all: white, packed.
    engine::MeshData bare;
    bare.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // 12 bytes of position, 4 of normal and 4 of packed colour.
    EXPECT_EQ(engine::vertex_layout_for(bare).stride, 20);
}

TEST(MeshFormat, UvSetsThatRunFarKeepFullPrecision) {
    engine::MeshData d = triangle();
    d.uv = {{0.25f, 1.0f}, {0.5f, 0.75f}, {1.0f, 0.0f}};
    d.uv2 = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    auto l = engine::vertex_layout_for(d);
    EXPECT_FALSE(l.uv_full);
    EXPECT_FALSE(l.uv2_full);
    EXPECT_EQ(l.stride, 32);
    // A ticker strip: u far past a few units, where half floats step by 1/32.
    d.uv[1] = {1234.567f, 0.5f};
    l = engine::vertex_layout_for(d);
    EXPECT_TRUE(l.uv_full);
    EXPECT_FALSE(l.uv2_full);
    // The first set now takes two full floats and the second stays at two half floats: 24 + 8 + 4
    // = 36. Each set is judged by its own values.
    ASSERT_EQ(l.stride, 36);
    auto bytes = engine::pack_vertices(d, l);
    glm::vec2 uv;
    std::memcpy(&uv, &bytes[36 + 24], 8);
    // Equality is exact because full floats are copied. Near 1234 half floats step by whole units,
    // so the fraction would be lost.
    EXPECT_EQ(uv, d.uv[1]);
    uint16_t h[2];
    std::memcpy(h, &bytes[36 + 32], 4);
    EXPECT_NEAR(glm::unpackHalf1x16(h[0]), d.uv2[1].x, 1e-3f);
}

TEST(MeshFormat, PackingKeepsColoursAboveOneAndNormalsWithinPrecision) {
    engine::MeshData d = triangle();
    d.normals[1] = glm::normalize(glm::vec3(0.3f, -0.5f, 0.8f));
    // A NaN normal must not reach the packed data; the check below expects (0, 1, 0) in its place.
    d.normals[2] = glm::vec3(NAN, 0, 0);
    auto l = engine::vertex_layout_for(d);
    auto bytes = engine::pack_vertices(d, l);
    ASSERT_EQ(bytes.size(), 3u * 24u);
    glm::vec3 p;
    std::memcpy(&p, &bytes[24], 12);
    EXPECT_EQ(p, d.positions[1]);
    for (int i = 0; i < 3; ++i) {
        uint32_t pn;
        std::memcpy(&pn, &bytes[size_t(i) * 24 + 12], 4);
        glm::vec3 want = i == 2 ? glm::vec3(0, 1, 0) : d.normals[size_t(i)];
        glm::vec3 got = unpack_normal(pn);
        // One step of a 10-bit channel is about 0.002, so rounding all three axes still stays well
        // under this limit.
        EXPECT_NEAR(glm::length(got - want), 0.0f, 0.004f) << i;
        uint16_t h[4];
        std::memcpy(h, &bytes[size_t(i) * 24 + 16], 8);
        for (int k = 0; k < 4; ++k) {
            float c = glm::unpackHalf1x16(h[k]);
            EXPECT_NEAR(c, d.colors[size_t(i)][k], std::abs(d.colors[size_t(i)][k]) * 1e-3f + 1e-6f);
        }
    }
}

TEST(MeshFormat, MissingNormalsBecomeOutwardFaceNormals) {
    engine::MeshData d;
    // Clockwise seen from +z: (b - a) x (c - a) points to -z, so the face is seen from +z.
    d.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    auto l = engine::vertex_layout_for(d);
    auto bytes = engine::pack_vertices(d, l);
    uint32_t pn;
    std::memcpy(&pn, &bytes[12], 4);
    EXPECT_NEAR(glm::length(unpack_normal(pn) - glm::vec3(0, 0, 1)), 0.0f, 0.004f);
}

TEST(MeshFormat, MeshCountsAndBoundsWithoutGpu) {
    auto m = engine::Mesh::make();
    engine::MeshData d = triangle();
    d.positions.push_back({5, 5, 5});  // a stray vertex is cut off
    m->add_surface(d, nullptr);
    // An empty surface still takes a slot: the surface count becomes 2, while triangles and bytes
    // stay as they were.
    m->add_surface(engine::MeshData{}, nullptr);
    EXPECT_EQ(m->surface_count(), 2u);
    EXPECT_EQ(m->triangle_count(), 1);
    // Three vertices of 24 bytes. The stray fourth is left out here and also out of the bounds,
    // whose maximum stays at 1 rather than 5.
    EXPECT_EQ(m->vertex_bytes(), 72);
    EXPECT_EQ(m->aabb().min, glm::vec3(0, 0, 0));
    EXPECT_EQ(m->aabb().max, glm::vec3(1, 1, 0));
    // An index past the last surface gives empty data.
    EXPECT_EQ(m->surface_data(7).positions.size(), 0u);
}

// Every primitive: clockwise seen from the side its normals point to, no NaN, no empty triangles.
TEST(Primitives, TrianglesAreClockwiseSeenFromTheirNormalSide) {
    namespace P = engine::primitives;
    struct Case {
        const char* name;
        engine::MeshData d;
        // A lower bound, checked with "at least"; a box, for example, needs two triangles on each
        // of six faces, 12 in all.
        size_t min_tris;
    };
    const Case cases[] = {
        {"plane", P::plane({2, 3}, 1, 2), 12},
        {"quad", P::quad({1, 1}), 2},
        {"box", P::box({1, 2, 3}), 12},
        {"cylinder", P::cylinder(1, 1, 2, 8), 32},
        {"open cylinder", P::cylinder(1, 1, 1, 12, 0, false, false), 24},
        {"cone", P::cylinder(0, 1, 1, 6), 12},
        {"sphere", P::sphere(1, 8, 4), 50},
        {"dome", P::sphere(1, 8, 3, true), 30},
        {"torus", P::torus(0.5f, 0.62f, 32, 4), 256},
    };
    for (const auto& c : cases) {
        const auto& d = c.d;
        // The data is a plain triangle list without indices, so each three positions form one
        // face.
        ASSERT_EQ(d.positions.size() % 3, 0u) << c.name;
        EXPECT_GE(d.positions.size() / 3, c.min_tris) << c.name;
        ASSERT_EQ(d.normals.size(), d.positions.size()) << c.name;
        for (size_t i = 0; i < d.positions.size(); i += 3) {
            glm::vec3 cr =
                glm::cross(d.positions[i + 1] - d.positions[i], d.positions[i + 2] - d.positions[i]);
            // Smooth normals may differ from the face's own direction, so the three are summed and
            // only the side they point to is compared.
            glm::vec3 n = d.normals[i] + d.normals[i + 1] + d.normals[i + 2];
            // A zero cross product means a triangle collapsed to a line or point, as can easily
            // arise at a sphere's pole or a cone's tip.
            ASSERT_GT(glm::length(cr), 0.0f) << c.name << " tri " << i / 3;
            // For clockwise corners the cross product points away from the viewer, so against
            // outward normals the dot product must be negative.
            ASSERT_LT(glm::dot(cr, n), 0.0f) << c.name << " tri " << i / 3;
            for (int k = 0; k < 3; ++k) ASSERT_FALSE(std::isnan(d.normals[i + k].x)) << c.name;
        }
    }
    // Open cylinder: no cap faces at all.
    for (const auto& n : P::cylinder(1, 1, 1, 12, 0, false, false).normals) EXPECT_NEAR(n.y, 0.0f, 1e-6f);
}

}  // namespace
