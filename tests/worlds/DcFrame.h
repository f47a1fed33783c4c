// Reading the datacenter's layout back in its own frame, for the tests of its rooms and props.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/physics/Shapes.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace dctest {

// A world point in the datacenter frame: x across the sector, r along its axis.
inline glm::vec2 frame_of(const MeadowWorld& w, glm::vec3 p) {
    const glm::vec2 g(p.x, p.z);
    return {glm::dot(g, w.datacenter().side()), glm::dot(g, w.datacenter().fwd())};
}

inline bool same_size(glm::vec3 a, glm::vec3 b) {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(1e-3f)));
}

// Colliders of one box size, by their frame position.
inline std::vector<glm::vec2> boxes_of(const MeadowWorld& w, glm::vec3 size) {
    std::vector<glm::vec2> at;
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const auto& s = w.collision->shape(i);
        if (s.kind == engine::ShapeKind::Box && same_size(s.size, size))
            at.push_back(frame_of(w, s.position()));
    }
    return at;
}

}  // namespace dctest
