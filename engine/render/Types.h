#pragma once
// Small value types of the renderer: bounding boxes, view frusta, colours and per-frame statistics.
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

struct AABB {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool valid = false;  // false: holds nothing

    void expand(glm::vec3 p);
    void merge(const AABB& o);
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    // The box around this box's corners under m.
    AABB transformed(const glm::mat4& m) const;
    // How far p is from the box (0 inside it).
    float distance_to(glm::vec3 p) const { return glm::distance(glm::clamp(p, min, max), p); }
    // The box grown by m on every side; itself for a margin that is not a positive finite length.
    AABB widened(float m) const {
        if (!valid || !(m > 0.0f) || !std::isfinite(m)) return *this;
        return {min - glm::vec3(m), max + glm::vec3(m), true};
    }
};

// Six planes (x, y, z = inward normal, w = offset); a point p is inside when dot(n, p) + w >= 0 for all.
struct Frustum {
    std::array<glm::vec4, 6> planes{};
    static Frustum from_matrix(const glm::mat4& view_proj);
    bool intersects(const AABB& box) const;
    bool contains(glm::vec3 p) const;
};

struct RenderStats {
    int draw_calls = 0;
    int64_t triangles = 0;
    int objects = 0;  // drawables that passed culling
    int culled = 0;   // drawables left out by the frustum
    int shadow_draw_calls = 0;
    int64_t shadow_triangles = 0;  // drawn into the shadow map
    int depth_draw_calls = 0;
    int64_t depth_triangles = 0;  // drawn by the depth pre-pass
    int64_t vertex_bytes = 0;     // GPU vertex memory of every mesh alive
    int mesh_count = 0;           // meshes with GPU buffers

    void add_frame(const RenderStats& o);
};

// sRGB (IEC 61966-2-1) to linear on r, g and b; alpha unchanged.
glm::vec4 srgb_to_linear(glm::vec4 c);
float srgb_to_linear(float x);
float linear_to_srgb(float x);
// "rrggbb" (optionally with a leading '#') to an sRGB colour with alpha 1; fallback when malformed.
glm::vec4 color_hex(const char* hex, glm::vec4 fallback = glm::vec4(1.0f));

// The transform of Low.xf: scale, then turn about z, then x, then y, then move.
glm::mat4 compose_transform(glm::vec3 pos, glm::vec3 rot, glm::vec3 scl);
glm::mat3 euler_basis(glm::vec3 rot);

}  // namespace engine
