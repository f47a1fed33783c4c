// A stable fingerprint of a built world: its mesh arrays in child order, its colliders and obstacles.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "actors/World.h"
#include "engine/core/Hash.h"

namespace worldtest {

inline uint32_t mix_floats(uint32_t h, const float* v, size_t n) {
    std::string bytes(reinterpret_cast<const char*>(v), n * sizeof(float));
    return engine::hash_combine(h, engine::hash32(bytes));
}

// Exact bits of every vertex position and colour of every mesh child.
inline uint32_t mesh_hash(const World& w, size_t* vertices = nullptr, size_t* triangles = nullptr) {
    uint32_t h = 0;
    size_t nv = 0;
    for (const auto& c : w.children()) {
        auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
        if (!m || !m->mesh) continue;
        for (size_t s = 0; s < m->mesh->surface_count(); ++s) {
            const auto& d = m->mesh->surface_data(s);
            h = mix_floats(h, &d.positions[0].x, d.positions.size() * 3);
            h = mix_floats(h, &d.colors[0].x, d.colors.size() * 4);
            nv += d.positions.size();
        }
    }
    if (vertices) *vertices = nv;
    if (triangles) *triangles = nv / 3;
    return h;
}

// Colliders and obstacles rounded to the millimetre, so the figure survives float noise in the last bit.
inline uint32_t layout_hash(const World& w) {
    uint32_t h = 0;
    auto add = [&](float v) { h = engine::hash_combine(h, uint32_t(int32_t(std::lround(v * 1000.0f)))); };
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        h = engine::hash_combine(h, uint32_t(s.kind));
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 3; ++row) add(s.transform[col][row]);
        add(s.size.x);
        add(s.size.y);
        add(s.size.z);
        for (glm::vec3 p : s.corners) {
            add(p.x);
            add(p.y);
            add(p.z);
        }
    }
    for (const ObstacleCircle& o : w.obstacles) {
        add(o.x);
        add(o.z);
        add(o.r);
    }
    return h;
}

}  // namespace worldtest
