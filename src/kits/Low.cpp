#include "kits/Low.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Hash.h"
#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"

namespace {

constexpr float kTau = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// Below 3 sides a closed shape has no volume; above this nothing in the game asks for more.
constexpr int kMinSeg = 3;
constexpr int kMaxSeg = 256;

void push_tri(engine::MeshData& m, glm::vec3 a, glm::vec3 na, glm::vec3 b, glm::vec3 nb, glm::vec3 c,
              glm::vec3 nc) {
    m.positions.insert(m.positions.end(), {a, b, c});
    m.normals.insert(m.normals.end(), {na, nb, nc});
}

// Corner i of a ring: the first on +z, then turning toward +x.
glm::vec3 ring_dir(int i, int seg) {
    const float a = kTau * static_cast<float>(i % seg) / static_cast<float>(seg);
    return {pm::sin(a), 0.0f, pm::cos(a)};
}

FacetShape solid(FacetShape s) {
    s.solid = true;
    return s;
}

}  // namespace

std::shared_ptr<engine::Material> Low::material() {
    static const std::shared_ptr<engine::Material> world = engine::Material::with_shader("world");
    return world;
}

std::shared_ptr<engine::Material> Low::plain_material() {
    static const std::shared_ptr<engine::Material> plain = engine::Material::with_shader("plain");
    return plain;
}

std::map<std::string, FacetShape, std::less<>>& Low::_shapes() {
    static std::map<std::string, FacetShape, std::less<>> shapes;
    return shapes;
}

engine::MeshData Low::_source_box() {
    engine::MeshData m;
    // Per face the outward normal N and two axes with U x V = N; walking -U-V, -U+V, +U+V, +U-V is
    // clockwise seen from outside.
    const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const glm::vec3 faces[6][3] = {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}};
    for (const auto& f : faces) {
        const glm::vec3 n = f[0], u = f[1] * 0.5f, v = f[2] * 0.5f, c = n * 0.5f;
        const glm::vec3 a = c - u - v, b = c - u + v, cc = c + u + v, d = c + u - v;
        push_tri(m, a, n, b, n, cc, n);
        push_tri(m, a, n, cc, n, d, n);
    }
    return m;
}

engine::MeshData Low::_source_cyl(int seg, float top) {
    seg = std::clamp(seg, kMinSeg, kMaxSeg);
    engine::MeshData m;
    const glm::vec3 up(0, 1, 0), down(0, -1, 0);
    const glm::vec3 tc(0, 0.5f, 0), bc(0, -0.5f, 0);
    for (int i = 0; i < seg; ++i) {
        const glm::vec3 di = ring_dir(i, seg), dj = ring_dir(i + 1, seg);
        const glm::vec3 ti = di * top + tc, tj = dj * top + tc;
        const glm::vec3 bi = di + bc, bj = dj + bc;
        // Side normals lean with the slope so a cone's sides still point out.
        const glm::vec3 ni = glm::normalize(di + up * (1.0f - top));
        const glm::vec3 nj = glm::normalize(dj + up * (1.0f - top));
        push_tri(m, ti, ni, tj, nj, bj, nj);
        push_tri(m, ti, ni, bj, nj, bi, ni);
        push_tri(m, tc, up, tj, up, ti, up);
        push_tri(m, bc, down, bi, down, bj, down);
    }
    return m;
}

engine::MeshData Low::_source_sph(int seg, int rings, bool hemi) {
    seg = std::clamp(seg, kMinSeg, kMaxSeg);
    rings = std::clamp(rings, 1, kMaxSeg);
    const int bands = rings + 1;
    std::vector<float> polar;
    for (int j = 0; j <= bands; ++j) {
        const float th = kPi * static_cast<float>(j) / static_cast<float>(bands);
        if (hemi && 2 * j > bands) break;
        polar.push_back(th);
    }
    if (hemi && 2 * (static_cast<int>(polar.size()) - 1) != bands) polar.push_back(kPi * 0.5f);

    auto point = [&](size_t j, int i) {
        const glm::vec3 d = ring_dir(i, seg);
        const float s = (j == 0) ? 0.0f : pm::sin(polar[j]);
        // The dome's last row is its rim on the floor plane.
        const float y = (hemi && j + 1 == polar.size()) ? 0.0f : pm::cos(polar[j]);
        return glm::vec3(d.x * s, y, d.z * s);
    };
    engine::MeshData m;
    for (size_t j = 1; j < polar.size(); ++j) {
        for (int i = 0; i < seg; ++i) {
            glm::vec3 tl = point(j - 1, i), tr = point(j - 1, i + 1);
            glm::vec3 bl = point(j, i), br = point(j, i + 1);
            if (!hemi && j == polar.size() - 1) bl = br = glm::vec3(0, -1, 0);
            push_tri(m, tl, tl, tr, tr, br, br);
            push_tri(m, tl, tl, br, br, bl, bl);
        }
    }
    if (hemi) {
        const glm::vec3 c(0.0f), down(0, -1, 0);
        for (int i = 0; i < seg; ++i) {
            glm::vec3 pi = ring_dir(i, seg), pj = ring_dir(i + 1, seg);
            push_tri(m, c, down, pi, down, pj, down);
        }
    }
    return m;
}

FacetShape Low::_flatten(const engine::MeshData& source, uint32_t seed, float jitter) {
    FacetShape out;
    engine::Rng rng;
    rng.seed(seed);
    const bool smooth = source.normals.size() == source.positions.size();
    const size_t tris = source.positions.size() / 3;
    out.v.reserve(tris * 3);
    out.n.reserve(tris * 3);
    out.k.reserve(tris * 3);
    for (size_t t = 0; t < tris; ++t) {
        const glm::vec3 a = source.positions[3 * t], b = source.positions[3 * t + 1],
                        c = source.positions[3 * t + 2];
        glm::vec3 n = glm::cross(b - a, c - a);
        if (glm::dot(n, n) < 1e-10f) continue;
        n = glm::normalize(n);
        if (smooth) {
            const glm::vec3 s = source.normals[3 * t] + source.normals[3 * t + 1] + source.normals[3 * t + 2];
            if (glm::dot(n, s) < 0.0f) n = -n;
        }
        const float k = 1.0f + static_cast<float>(rng.randf_range(-jitter, jitter));
        out.v.insert(out.v.end(), {a, b, c});
        out.n.insert(out.n.end(), {n, n, n});
        out.k.insert(out.k.end(), {k, k, k});
    }
    return out;
}

const FacetShape& Low::box() {
    auto& shapes = _shapes();
    auto it = shapes.find(std::string_view("box"));
    if (it == shapes.end()) it = shapes.emplace("box", solid(_flatten(_source_box(), 7u, 0.03f))).first;
    return it->second;
}

const FacetShape& Low::cyl(int seg, float top) {
    if (!std::isfinite(top)) top = 1.0f;
    const std::string key = engine::strf("cyl%d_%.2f", seg, static_cast<double>(top));
    auto& shapes = _shapes();
    auto it = shapes.find(key);
    if (it == shapes.end()) {
        FacetShape s = _flatten(_source_cyl(seg, top), engine::hash32(key), 0.07f);
        // A negative top radius crosses the sides over into an hourglass, which is not convex.
        s.solid = top >= 0.0f;
        it = shapes.emplace(key, std::move(s)).first;
    }
    return it->second;
}

const FacetShape& Low::cyl_standing(int seg) {
    const FacetShape& whole = cyl(seg);
    const std::string key = engine::strf("cyl%d_1.00_standing", seg);
    auto& shapes = _shapes();
    auto it = shapes.find(key);
    if (it == shapes.end()) {
        FacetShape kept;
        for (size_t i = 0; i + 2 < whole.v.size(); i += 3) {
            if (whole.n[i].y < -0.5f) continue;
            kept.v.insert(kept.v.end(), whole.v.begin() + long(i), whole.v.begin() + long(i) + 3);
            kept.n.insert(kept.n.end(), whole.n.begin() + long(i), whole.n.begin() + long(i) + 3);
            kept.k.insert(kept.k.end(), whole.k.begin() + long(i), whole.k.begin() + long(i) + 3);
        }
        it = shapes.emplace(key, std::move(kept)).first;
    }
    return it->second;
}

const FacetShape& Low::sph(int seg, int rings, bool hemi) {
    const std::string key = engine::strf("sph%d_%d_%s", seg, rings, hemi ? "true" : "false");
    auto& shapes = _shapes();
    auto it = shapes.find(key);
    if (it == shapes.end())
        it = shapes.emplace(key, solid(_flatten(_source_sph(seg, rings, hemi), engine::hash32(key), 0.07f)))
                 .first;
    return it->second;
}

glm::mat4 Low::xf(glm::vec3 pos, glm::vec3 rot, glm::vec3 scl) {
    const float cx = pm::cos(rot.x), sx = pm::sin(rot.x);
    const float cy = pm::cos(rot.y), sy = pm::sin(rot.y);
    const float cz = pm::cos(rot.z), sz = pm::sin(rot.z);
    // Column-major: m[col][row].
    const glm::mat3 rx(1, 0, 0, 0, cx, sx, 0, -sx, cx);
    const glm::mat3 ry(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
    const glm::mat3 rz(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
    const glm::mat3 r = ry * rx * rz;
    glm::mat4 m(1.0f);
    for (int c = 0; c < 3; ++c) m[c] = glm::vec4(r[c] * scl[c], 0.0f);
    m[3] = glm::vec4(pos, 1.0f);
    return m;
}

std::vector<std::string> Low::keys() {
    std::vector<std::string> out;
    for (const auto& [key, shape] : _shapes()) out.push_back(key);
    return out;
}

const FacetShape* Low::find(std::string_view key) {
    auto& shapes = _shapes();
    auto it = shapes.find(key);
    return it == shapes.end() ? nullptr : &it->second;
}
