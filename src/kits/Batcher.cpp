#include "kits/Batcher.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"

namespace {
constexpr float kTinyLen2 = 1e-24f;
constexpr float kTinyDet = 1e-12f;
}  // namespace

glm::mat3 Batcher::normal_matrix(const glm::mat4& t) {
    const glm::vec3 c0(t[0]), c1(t[1]), c2(t[2]);
    // Columns of the cofactor matrix: det(M) times the inverse transpose, and finite for every M.
    glm::mat3 cof(glm::cross(c1, c2), glm::cross(c2, c0), glm::cross(c0, c1));
    if (glm::dot(c0, glm::cross(c1, c2)) < 0.0f) cof = -cof;
    return cof;
}

glm::vec3 Batcher::transform_normal(const glm::mat3& n_mat, const glm::mat3& lin, glm::vec3 n) {
    glm::vec3 r = n_mat * n;
    float l2 = glm::dot(r, r);
    if (l2 > kTinyLen2 && std::isfinite(l2)) return r / std::sqrt(l2);
    r = lin * n;
    l2 = glm::dot(r, r);
    if (l2 > kTinyLen2 && std::isfinite(l2)) return r / std::sqrt(l2);
    return glm::vec3(0, 1, 0);
}

void Batcher::add(const FacetShape& s, const glm::mat4& t, glm::vec4 col) {
    const glm::vec4 lin = ColorOps::to_linear(col);
    const glm::mat3 nm = normal_matrix(t);
    const glm::mat3 l3(t);
    const size_t base = verts.size();
    const size_t count = s.v.size();
    // A flattening placement folds the shape into a sheet, which encloses nothing.
    if (s.solid && lin.a >= 1.0f && std::abs(glm::determinant(l3)) > kTinyDet)
        solids.push_back({base, count});
    verts.resize(base + count);
    norms.resize(base + count);
    cols.resize(base + count);
    for (size_t i = 0; i < count; ++i) {
        verts[base + i] = glm::vec3(t * glm::vec4(s.v[i], 1.0f));
        norms[base + i] = transform_normal(nm, l3, s.n[i]);
        const float k = s.k[i];
        cols[base + i] = glm::vec4(lin.r * k, lin.g * k, lin.b * k, lin.a);
    }
}

void Batcher::tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 col, glm::vec3 up) {
    glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, up) > 0.0f) {
        std::swap(b, c);
        n = -n;
    }
    const float l2 = glm::dot(n, n);
    const glm::vec3 stored = (l2 > kTinyLen2 && std::isfinite(l2)) ? -n / std::sqrt(l2) : glm::vec3(0.0f);
    const glm::vec4 lin = ColorOps::to_linear(col);
    verts.insert(verts.end(), {a, b, c});
    norms.insert(norms.end(), {stored, stored, stored});
    cols.insert(cols.end(), {lin, lin, lin});
}

void Batcher::quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 col, glm::vec3 up) {
    tri(a, b, c, col, up);
    tri(a, c, d, col, up);
}

void Batcher::merge(const Batcher& src, const glm::mat4& t) {
    const glm::mat3 nm = normal_matrix(t);
    const glm::mat3 l3(t);
    const size_t base = verts.size();
    const size_t count = src.verts.size();
    verts.resize(base + count);
    norms.resize(base + count);
    cols.resize(base + count);
    for (size_t i = 0; i < count; ++i) {
        verts[base + i] = glm::vec3(t * glm::vec4(src.verts[i], 1.0f));
        norms[base + i] = i < src.norms.size() ? transform_normal(nm, l3, src.norms[i]) : glm::vec3(0, 1, 0);
        cols[base + i] = i < src.cols.size() ? src.cols[i] : glm::vec4(1.0f);
    }
    if (std::abs(glm::determinant(l3)) <= kTinyDet) return;
    for (const Solid& so : src.solids)
        if (so.first + so.count <= count) solids.push_back({base + so.first, so.count});
}

size_t Batcher::drop_enclosed() {
    struct Hull {
        size_t first, count;
        std::vector<glm::vec4> planes;  // outward normal, offset: inside where dot(n, p) < w
        glm::vec3 lo, hi;
        float eps;
    };
    std::vector<Hull> hulls;
    const size_t n_tris = verts.size() / 3;
    for (const Solid& so : solids) {
        // Ranges that direct edits of the arrays left broken or unaligned are skipped.
        if (so.count < 12 || so.first % 3 != 0 || so.count % 3 != 0 || so.first + so.count > n_tris * 3)
            continue;
        Hull h{so.first, so.count, {}, verts[so.first], verts[so.first], 0.0f};
        glm::vec3 centre(0.0f);
        for (size_t i = so.first; i < so.first + so.count; ++i) {
            centre += verts[i];
            h.lo = glm::min(h.lo, verts[i]);
            h.hi = glm::max(h.hi, verts[i]);
        }
        centre /= float(so.count);
        const glm::vec3 ext = h.hi - h.lo;
        const float size = std::max({ext.x, ext.y, ext.z});
        if (!(size > 0.0f) || !std::isfinite(size)) continue;
        h.eps = 1e-4f * size;
        for (size_t i = so.first; i < so.first + so.count; i += 3) {
            glm::vec3 nrm = glm::cross(verts[i + 1] - verts[i], verts[i + 2] - verts[i]);
            const float len = glm::length(nrm);
            if (!(len > 1e-6f * size * size)) continue;
            nrm /= len;
            float w = glm::dot(nrm, verts[i]);
            if (glm::dot(nrm, centre) > w) {
                nrm = -nrm;
                w = -w;
            }
            h.planes.emplace_back(nrm, w);
        }
        if (h.planes.size() >= 4) hulls.push_back(std::move(h));
    }
    solids.clear();
    if (hulls.empty()) return 0;

    auto inside = [](const Hull& h, glm::vec3 p) {
        if (glm::any(glm::lessThan(p, h.lo)) || glm::any(glm::greaterThan(p, h.hi))) return false;
        for (const glm::vec4& pl : h.planes)
            if (!(glm::dot(glm::vec3(pl), p) < pl.w - h.eps)) return false;
        return true;
    };
    const bool with_uv2 = uv2.size() == verts.size();
    size_t kept = 0;
    for (size_t t = 0; t < n_tris; ++t) {
        const size_t v0 = 3 * t;
        bool hidden = false;
        for (const Hull& h : hulls) {
            if (v0 >= h.first && v0 < h.first + h.count) continue;  // its own surface
            if (inside(h, verts[v0]) && inside(h, verts[v0 + 1]) && inside(h, verts[v0 + 2])) {
                hidden = true;
                break;
            }
        }
        if (hidden) continue;
        if (kept != t) {
            for (size_t c = 0; c < 3; ++c) {
                verts[3 * kept + c] = verts[v0 + c];
                if (v0 + c < norms.size()) norms[3 * kept + c] = norms[v0 + c];
                if (v0 + c < cols.size()) cols[3 * kept + c] = cols[v0 + c];
                if (with_uv2) uv2[3 * kept + c] = uv2[v0 + c];
            }
        }
        ++kept;
    }
    const size_t dropped = n_tris - kept;
    if (dropped == 0) return 0;
    // A trailing unfinished triangle goes with the rest of the cut.
    verts.resize(3 * kept);
    norms.resize(std::min(norms.size(), 3 * kept));
    cols.resize(std::min(cols.size(), 3 * kept));
    if (with_uv2) uv2.resize(3 * kept);
    return dropped;
}

engine::MeshData Batcher::to_mesh_data() {
    engine::MeshData m;
    if (verts.empty()) return m;
    if (uv2.size() != verts.size()) uv2.assign(verts.size(), glm::vec2(0.0f));
    m.positions = verts;
    m.normals = norms;
    m.colors = cols;
    m.uv2 = uv2;
    // Direct appends may leave an array short or a triangle unfinished; the mesh never reads past either.
    const size_t n = m.positions.size() / 3 * 3;
    m.positions.resize(n);
    m.normals.resize(n, glm::vec3(0, 1, 0));
    m.colors.resize(n, glm::vec4(1.0f));
    m.uv2.resize(n, glm::vec2(0.0f));
    return m;
}

std::shared_ptr<engine::Mesh> Batcher::commit() {
    auto mesh = engine::Mesh::make();
    if (verts.empty()) return mesh;
    mesh->add_surface(to_mesh_data(), Low::material());
    return mesh;
}

engine::MeshInstance3D* Batcher::instance(engine::Node* parent, bool shadows) {
    auto* node = parent->add<engine::MeshInstance3D>(commit());
    node->cast_shadow = shadows;
    return node;
}
