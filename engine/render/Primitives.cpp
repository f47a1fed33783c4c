/*
 * Builds plane, quad, box, cylinder, sphere and torus meshes as non-indexed triangles on the CPU.
 * Each builder computes corners with their normals and uv and hands them to quad4, or straight to
 * tri for discs. Winding is settled in tri from the normals, so builders may list a face's corners
 * in either direction. Every builder ends with finish, which removes collapsed triangles and adds
 * the white colours that tri does not write.
 */
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PortableMath.h"

namespace engine::primitives {

namespace {

constexpr float kTau = 6.28318530717958647692f;

// Appends a triangle, ordered clockwise as seen from the side of its corner normals.
void tri(MeshData& d, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 na, glm::vec3 nb, glm::vec3 nc,
         glm::vec2 ua, glm::vec2 ub, glm::vec2 uc) {
    glm::vec3 cr = glm::cross(b - a, c - a);
    // The cross product points at a viewer who sees a, b, c counter-clockwise. With a at the
    // origin, b = (1, 0, 0), c = (0, 1, 0) and normals +z the dot product is 3, so b and c trade
    // places along with their normals and uv.
    if (glm::dot(cr, na + nb + nc) > 0.0f) {
        std::swap(b, c);
        std::swap(nb, nc);
        std::swap(ub, uc);
    }
    d.positions.insert(d.positions.end(), {a, b, c});
    d.normals.insert(d.normals.end(), {na, nb, nc});
    d.uv.insert(d.uv.end(), {ua, ub, uc});
}

struct V {
    glm::vec3 p, n;
    glm::vec2 uv;
};

// Corners must follow the outline, since the split runs along a to c. Where two neighbouring
// corners meet, as at a pole, one half collapses and the other still fills the gap.
void quad4(MeshData& d, const V& a, const V& b, const V& c, const V& e) {
    tri(d, a.p, b.p, c.p, a.n, b.n, c.n, a.uv, b.uv, c.uv);
    tri(d, a.p, c.p, e.p, a.n, c.n, e.n, a.uv, c.uv, e.uv);
}

void finish(MeshData& d) {
    // Drop triangles of no area (cone tips, poles).
    MeshData out;
    for (size_t i = 0; i + 2 < d.positions.size(); i += 3) {
        glm::vec3 cr = glm::cross(d.positions[i + 1] - d.positions[i], d.positions[i + 2] - d.positions[i]);
        // The cross product is twice the area, so this drops triangles below about 5e-8 square
        // units. The limit is absolute: a plane 0.0003 on a side would come out empty.
        if (glm::dot(cr, cr) < 1e-14f) continue;
        for (size_t k = 0; k < 3; ++k) {
            out.positions.push_back(d.positions[i + k]);
            out.normals.push_back(d.normals[i + k]);
            out.uv.push_back(d.uv[i + k]);
        }
    }
    out.colors.assign(out.positions.size(), glm::vec4(1.0f));
    d = std::move(out);
}

}  // namespace

MeshData plane(glm::vec2 size, int sx, int sz) {
    MeshData d;
    // sx and sz count the cuts, not the cells: sx = 1, sz = 0 gives two cells, four triangles.
    // Zero or negative means one cell along that side.
    int nx = std::clamp(sx, 0, 1024) + 1, nz = std::clamp(sz, 0, 1024) + 1;
    glm::vec3 up(0, 1, 0);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) {
            // Neighbouring cells derive a shared edge from the same fraction, so their vertices
            // match exactly and no crack opens.
            float u0 = float(i) / nx, u1 = float(i + 1) / nx, v0 = float(j) / nz, v1 = float(j + 1) / nz;
            auto at = [&](float u, float v) {
                return V{glm::vec3((u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y), up, {u, v}};
            };
            quad4(d, at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1));
        }
    finish(d);
    return d;
}

MeshData quad(glm::vec2 size) {
    MeshData d;
    glm::vec3 n(0, 0, 1);
    float w = size.x * 0.5f, h = size.y * 0.5f;
    quad4(d, V{{-w, h, 0}, n, {0, 0}}, V{{w, h, 0}, n, {1, 0}}, V{{w, -h, 0}, n, {1, 1}},
          V{{-w, -h, 0}, n, {0, 1}});
    finish(d);
    return d;
}

MeshData box(glm::vec3 size) {
    MeshData d;
    glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (int sgn = -1; sgn <= 1; sgn += 2) {
            glm::vec3 n(0.0f);
            n[axis] = float(sgn);
            // The other two axes follow in cyclic order: for axis 1 (y), s runs along z and t
            // along x. Every face has its own corners, which keeps normals flat and gives each
            // face the full 0 to 1 uv range.
            int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            auto at = [&](float s, float t) {
                glm::vec3 p(0.0f);
                p[axis] = sgn * h[axis];
                p[a1] = s * h[a1];
                p[a2] = t * h[a2];
                return V{p, n, {(s + 1) * 0.5f, (t + 1) * 0.5f}};
            };
            quad4(d, at(-1, -1), at(1, -1), at(1, 1), at(-1, 1));
        }
    finish(d);
    return d;
}

MeshData cylinder(float top_r, float bottom_r, float height, int seg, int rings, bool cap_top,
                  bool cap_bottom) {
    MeshData d;
    seg = std::clamp(seg, 3, 1024);
    rings = std::clamp(rings, 0, 1024);
    float hh = height * 0.5f;
    // Side normal tilts with the slope of the side.
    float slope = height != 0.0f ? (bottom_r - top_r) / height : 0.0f;
    // At i = seg the position returns to the start but u is 1, not 0, so the texture does not run
    // backwards across the last segment. For top_r 0, bottom_r 1 and height 2 the slope is 0.5,
    // and (1, 0.5) is perpendicular to the side's (1, -2).
    auto corner = [&](int i, int r) {
        float a = kTau * float(i) / float(seg);
        float t = float(r) / float(rings + 1);  // 0 top, 1 bottom
        float rad = top_r + (bottom_r - top_r) * t;
        glm::vec3 dir(pm::sin(a), 0.0f, pm::cos(a));
        glm::vec3 n = glm::normalize(glm::vec3(dir.x, slope, dir.z));
        return V{glm::vec3(dir.x * rad, hh - height * t, dir.z * rad), n, {float(i) / seg, t}};
    };
    for (int r = 0; r <= rings; ++r)
        for (int i = 0; i < seg; ++i)
            quad4(d, corner(i, r), corner(i + 1, r), corner(i + 1, r + 1), corner(i, r + 1));
    auto cap = [&](float y, float rad, glm::vec3 n) {
        glm::vec3 c(0, y, 0);
        for (int i = 0; i < seg; ++i) {
            float a0 = kTau * float(i) / seg, a1 = kTau * float(i + 1) / seg;
            glm::vec3 p0(pm::sin(a0) * rad, y, pm::cos(a0) * rad),
                p1(pm::sin(a1) * rad, y, pm::cos(a1) * rad);
            tri(d, c, p0, p1, n, n, n, {0.5f, 0.5f}, {0.5f + 0.5f * pm::sin(a0), 0.5f + 0.5f * pm::cos(a0)},
                {0.5f + 0.5f * pm::sin(a1), 0.5f + 0.5f * pm::cos(a1)});
        }
    };
    // A zero radius needs no cap: the side already closes to a point there.
    if (cap_top && top_r > 0.0f) cap(hh, top_r, {0, 1, 0});
    if (cap_bottom && bottom_r > 0.0f) cap(-hh, bottom_r, {0, -1, 0});
    finish(d);
    return d;
}

MeshData sphere(float radius, int seg, int rings, bool hemi) {
    MeshData d;
    seg = std::clamp(seg, 3, 1024);
    rings = std::clamp(rings, 1, 1024);
    int rows = rings + 1;  // latitude bands
    auto corner = [&](int i, int r) {
        float a = kTau * float(i) / float(seg);
        float v = float(r) / float(rows);  // 0 top pole, 1 bottom pole (hemisphere: the equator)
        // A full sphere sweeps 180 degrees from pole to pole, a hemisphere 90, so its last row
        // lies at y = 0 and the origin is the centre of its flat side.
        float phi = (hemi ? 0.5f : 1.0f) * 3.14159265358979f * v;
        glm::vec3 n(pm::sin(phi) * pm::sin(a), pm::cos(phi), pm::sin(phi) * pm::cos(a));
        return V{n * radius, n, {float(i) / seg, v}};
    };
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < seg; ++i)
            quad4(d, corner(i, r), corner(i + 1, r), corner(i + 1, r + 1), corner(i, r + 1));
    // Closes the open side with a disc facing down, reusing the rim's positions and uv but not its
    // outward normals, so the edge stays sharp.
    if (hemi) {
        glm::vec3 n(0, -1, 0), c(0.0f);
        for (int i = 0; i < seg; ++i) {
            V a = corner(i, rows), b = corner(i + 1, rows);
            tri(d, c, a.p, b.p, n, n, n, {0.5f, 0.5f}, a.uv, b.uv);
        }
    }
    finish(d);
    return d;
}

MeshData torus(float inner_r, float outer_r, int rings, int ring_segments) {
    MeshData d;
    rings = std::clamp(rings, 3, 1024);
    ring_segments = std::clamp(ring_segments, 3, 1024);
    // Radii 0.5 and 1 give a tube of radius 0.25 around a circle of radius 0.75. The absolute
    // value lets the two radii come in either order.
    float tube = std::abs(outer_r - inner_r) * 0.5f;
    float mid = (outer_r + inner_r) * 0.5f;
    auto corner = [&](int i, int j) {
        float a = kTau * float(i) / rings, b = kTau * float(j) / ring_segments;
        glm::vec3 dir(pm::sin(a), 0.0f, pm::cos(a));
        // b = 0 lies on the outer rim and a quarter turn on top of the tube; the normal is unit
        // length because dir is horizontal and unit itself.
        glm::vec3 n = dir * pm::cos(b) + glm::vec3(0, pm::sin(b), 0);
        return V{dir * mid + n * tube, n, {float(i) / rings, float(j) / ring_segments}};
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < ring_segments; ++j)
            quad4(d, corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1));
    finish(d);
    return d;
}

}  // namespace engine::primitives
