#pragma once
// The small maths the world builders share: points of the ground plan (x, z as a vec2) lifted to 3D,
// directions and rings on the plan, placements standing on it, and parts added to a batch in a model's
// frame t.
#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/FacetShape.h"
#include "kits/Low.h"

// The plan point p at height y.
inline glm::vec3 v3(glm::vec2 p, float y) {
    return {p.x, y, p.y};
}
// The plan point at angle a (radians from +x toward +z) and distance r from the origin.
inline glm::vec2 polar(float a, float r) {
    return {pm::cos(a) * r, pm::sin(a) * r};
}
// The plan direction at deg degrees from +x toward +z.
inline glm::vec2 unit_deg(float deg) {
    return {pm::cos(deg * DEG), pm::sin(deg * DEG)};
}
// Standing on the plan point p at height y, turned yaw about the vertical.
inline glm::mat4 at_ground(glm::vec2 p, float yaw, float y = 0.0f) {
    return Low::xf(v3(p, y), {0.0f, yaw, 0.0f});
}
// A box of extent size centred on at, turned rot, in the frame t.
inline void box(Batcher& b, const glm::mat4& t, glm::vec3 at, glm::vec3 size, glm::vec4 c,
                glm::vec3 rot = glm::vec3(0.0f)) {
    b.add(Low::box(), t * Low::xf(at, rot, size), c);
}
// The shape s at pos, turned rot and scaled to size, in the frame t.
inline void put(Batcher& b, const glm::mat4& t, const FacetShape& s, glm::vec3 pos, glm::vec3 rot,
                glm::vec3 size, glm::vec4 col) {
    b.add(s, t * Low::xf(pos, rot, size), col);
}
