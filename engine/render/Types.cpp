/*
 * Does the geometry behind culling, converts colours between sRGB and linear light, and builds
 * object transforms. Boxes start out invalid and grow point by point; merge, transformed and
 * intersects treat an invalid box as empty. A frustum is taken from a view-projection matrix and
 * then tested against boxes or points.
 */
#include "engine/render/Types.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

void AABB::expand(glm::vec3 p) {
    if (!valid) {
        min = max = p;
        valid = true;
        return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void AABB::merge(const AABB& o) {
    if (!o.valid) return;
    expand(o.min);
    expand(o.max);
}

// m must be affine, as w is dropped once the centre is moved. Half extents (2, 1, 0) turned a
// quarter about z meet the columns (0, 1, 0) and (-1, 0, 0), so r becomes (1, 2, 0).
AABB AABB::transformed(const glm::mat4& m) const {
    AABB out;
    if (!valid) return out;
    // Arvo's method: the new box from the basis columns applied to the extent.
    glm::vec3 c = glm::vec3(m * glm::vec4(center(), 1.0f));
    glm::vec3 e = size() * 0.5f;
    glm::vec3 r{0.0f};
    for (int i = 0; i < 3; ++i) r += glm::abs(glm::vec3(m[i])) * e[i];
    out.min = c - r;
    out.max = c + r;
    out.valid = true;
    return out;
}

Frustum Frustum::from_matrix(const glm::mat4& vp) {
    Frustum f;
    glm::vec4 row[4];
    // glm stores columns, so each row is gathered across them. A point is in view when -w <= x <=
    // w, and likewise for y and z, so row 3 plus or minus another row gives each plane.
    for (int i = 0; i < 4; ++i) row[i] = glm::vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]);
    f.planes[0] = row[3] + row[0];
    f.planes[1] = row[3] - row[0];
    f.planes[2] = row[3] + row[1];
    f.planes[3] = row[3] - row[1];
    f.planes[4] = row[3] + row[2];
    f.planes[5] = row[3] - row[2];
    for (auto& p : f.planes) {
        float l = glm::length(glm::vec3(p));
        if (l > 0.0f) p /= l;
    }
    return f;
}

bool Frustum::intersects(const AABB& b) const {
    if (!b.valid) return false;
    for (const auto& p : planes) {
        glm::vec3 n(p);
        // If the corner farthest along the normal is behind a plane, the whole box is. A box
        // outside near an edge of the frustum can still pass, so the test errs towards keeping.
        glm::vec3 far_corner(n.x >= 0 ? b.max.x : b.min.x, n.y >= 0 ? b.max.y : b.min.y,
                             n.z >= 0 ? b.max.z : b.min.z);
        if (glm::dot(n, far_corner) + p.w < 0.0f) return false;
    }
    return true;
}

bool Frustum::contains(glm::vec3 q) const {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), q) + p.w < 0.0f) return false;
    return true;
}

// vertex_bytes and mesh_count are totals of what is alive, so they are not summed over frames.
void RenderStats::add_frame(const RenderStats& o) {
    draw_calls += o.draw_calls;
    triangles += o.triangles;
    objects += o.objects;
    culled += o.culled;
    shadow_draw_calls += o.shadow_draw_calls;
    shadow_triangles += o.shadow_triangles;
    depth_draw_calls += o.depth_draw_calls;
    depth_triangles += o.depth_triangles;
}

float srgb_to_linear(float x) {
    return x < 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float x) {
    if (x <= 0.0f) return 0.0f;
    return x < 0.0031308f ? x * 12.92f : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

glm::vec4 srgb_to_linear(glm::vec4 c) {
    return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a};
}

glm::vec4 color_hex(const char* hex, glm::vec4 fallback) {
    if (!hex) return fallback;
    if (*hex == '#') ++hex;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        // A string that ends early fails on its terminator, so nothing past it is read. #ff8000
        // gives (1, 0.502, 0).
        char c = hex[i];
        if (c >= '0' && c <= '9')
            v[i] = c - '0';
        else if (c >= 'a' && c <= 'f')
            v[i] = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v[i] = c - 'A' + 10;
        else
            return fallback;
    }
    if (hex[6] != '\0') return fallback;
    return {(v[0] * 16 + v[1]) / 255.0f, (v[2] * 16 + v[3]) / 255.0f, (v[4] * 16 + v[5]) / 255.0f, 1.0f};
}

// glm::rotate multiplies on the right, so the last turn written, about z, reaches a vector first.
// Angles are in radians.
glm::mat3 euler_basis(glm::vec3 r) {
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), r.y, glm::vec3(0, 1, 0));
    m = glm::rotate(m, r.x, glm::vec3(1, 0, 0));
    m = glm::rotate(m, r.z, glm::vec3(0, 0, 1));
    return glm::mat3(m);
}

glm::mat4 compose_transform(glm::vec3 pos, glm::vec3 rot, glm::vec3 scl) {
    glm::mat3 b = euler_basis(rot);
    glm::mat4 m(1.0f);
    for (int i = 0; i < 3; ++i) m[i] = glm::vec4(b[i] * scl[i], 0.0f);
    m[3] = glm::vec4(pos, 1.0f);
    return m;
}

}  // namespace engine
