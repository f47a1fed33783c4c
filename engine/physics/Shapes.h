#pragma once
// Collision shapes and query results of the collision layer. All positions are world metres, y up.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace engine {

enum class ShapeKind { Plane, Cylinder, Box, Triangles };
// "plane", "cylinder", "box", "triangles".
const char* shape_kind_name(ShapeKind kind);

// One shape entry of a static body, readable after it was added.
struct CollisionShape {
    ShapeKind kind = ShapeKind::Box;
    // Placement: the shape's centre and orientation (rotation and translation only). A plane passes
    // through the translation with the transformed +y as its normal; a cylinder stands along local y.
    glm::mat4 transform{1.0f};
    // Box: full extents. Cylinder: (radius, height, radius). Plane and triangles: zero.
    glm::vec3 size{0.0f};
    // Triangles: world corners, three per triangle; both faces collide.
    std::vector<glm::vec3> corners;

    glm::vec3 position() const { return glm::vec3(transform[3]); }

    // The infinite plane {p : dot(normal, p) = offset}, solid on the side the normal points away from.
    static CollisionShape plane(glm::vec3 normal, float offset);
    // An upright cylinder whose centre is `center`.
    static CollisionShape cylinder(glm::vec3 center, float radius, float height);
    static CollisionShape box(const glm::mat4& transform, glm::vec3 full_size);
    static CollisionShape triangles(std::vector<glm::vec3> corners);
};

class StaticBody;

// What a ray, a sweep or a slide step touched.
struct Hit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // faces the query (against the ray or the motion)
    float fraction = 0.0f;               // along the ray or the motion, 0..1
    ShapeKind kind = ShapeKind::Box;
    std::optional<glm::vec3> shape_position;  // box and cylinder centres; none for planes and soups
    const StaticBody* body = nullptr;
    int shape = -1;  // index of the entry in its body at the time of the query
};

}  // namespace engine
