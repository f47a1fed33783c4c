#include "kits/Batcher.h"

#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"

namespace {
constexpr float kTinyLen2 = 1e-24f;
}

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
