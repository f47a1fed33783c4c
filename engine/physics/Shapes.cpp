/*
 * Builds CollisionShape values for the four kinds and names the kinds; nothing is registered here,
 * and sizes and corners are stored as given until StaticBody::add_shape checks them.
 */
#include "engine/physics/Shapes.h"

#include <cmath>

namespace engine {

const char* shape_kind_name(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::Plane:
            return "plane";
        case ShapeKind::Cylinder:
            return "cylinder";
        case ShapeKind::Box:
            return "box";
        case ShapeKind::Triangles:
            return "triangles";
    }
    // Reached only by a value outside the enumerators.
    return "box";
}

CollisionShape CollisionShape::plane(glm::vec3 normal, float offset) {
    CollisionShape s;
    s.kind = ShapeKind::Plane;
    float len = glm::length(normal);
    // A near-zero normal falls back to the plane through the origin that faces up, with the offset
    // ignored.
    glm::vec3 n = len > 1e-6f ? normal / len : glm::vec3(0.0f, 1.0f, 0.0f);
    // A basis whose y is the normal.
    glm::vec3 helper = std::fabs(n.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    // The helper is never close to parallel with n, so the cross product keeps a usable length.
    // For n (0,1,0) the helper is (0,0,1), x becomes (1,0,0) and z (0,0,1).
    glm::vec3 x = glm::normalize(glm::cross(n, helper));
    glm::vec3 z = glm::cross(x, n);
    s.transform = glm::mat4(glm::vec4(x, 0.0f), glm::vec4(n, 0.0f), glm::vec4(z, 0.0f),
                            glm::vec4(n * (len > 1e-6f ? offset : 0.0f), 1.0f));
    return s;
}

CollisionShape CollisionShape::cylinder(glm::vec3 center, float radius, float height) {
    CollisionShape s;
    s.kind = ShapeKind::Cylinder;
    s.transform[3] = glm::vec4(center, 1.0f);
    s.size = glm::vec3(radius, height, radius);
    return s;
}

CollisionShape CollisionShape::box(const glm::mat4& transform, glm::vec3 full_size) {
    CollisionShape s;
    s.kind = ShapeKind::Box;
    s.transform = transform;
    s.size = full_size;
    return s;
}

CollisionShape CollisionShape::triangles(std::vector<glm::vec3> corners) {
    CollisionShape s;
    s.kind = ShapeKind::Triangles;
    s.corners = std::move(corners);
    return s;
}

}  // namespace engine
