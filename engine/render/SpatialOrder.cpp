#include "engine/render/SpatialOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace engine {

namespace {

bool finite(glm::vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

glm::vec3 face_areas(glm::vec3 s) {
    return {s.y * s.z, s.x * s.z, s.x * s.y};
}

// Per triangle, the tier of its piece (0: a large piece, t + 1: small, upright faces of at most DETAIL[t])
// and the face areas of its piece's box. Pieces are the triangles joined through corners at the very same
// position.
struct Pieces {
    std::vector<uint8_t> tier;
    std::vector<glm::vec3> area;
};
Pieces detail_tiers(const MeshData& d, const std::vector<uint32_t>& corner) {
    const size_t n = d.positions.size() / 3;
    std::vector<uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    auto root = [&](uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    // Each vertex joins its triangle to that of the first vertex at its position.
    constexpr uint32_t NONE = ~0u;
    std::vector<uint32_t> first_tri;
    first_tri.reserve(n * 3);
    for (size_t v = 0; v < n * 3; ++v) {
        const uint32_t id = corner[v];
        if (id >= first_tri.size()) first_tri.resize(size_t(id) + 1, NONE);
        if (first_tri[id] == NONE) {
            first_tri[id] = uint32_t(v / 3);
            continue;
        }
        const uint32_t a = root(first_tri[id]), c = root(uint32_t(v / 3));
        if (a != c) parent[std::max(a, c)] = std::min(a, c);
    }
    std::vector<AABB> piece(n);
    std::vector<uint8_t> broken(n, 0);
    for (size_t t = 0; t < n; ++t) {
        const uint32_t r = root(uint32_t(t));
        for (size_t v = 0; v < 3; ++v) {
            const glm::vec3 p = d.positions[3 * t + v];
            if (finite(p))
                piece[r].expand(p);
            else
                broken[r] = 1;
        }
    }
    Pieces out;
    out.tier.assign(n, 0);
    out.area.assign(n, glm::vec3(0.0f));
    for (size_t t = 0; t < n; ++t) {
        const uint32_t r = root(uint32_t(t));
        if (broken[r] || !piece[r].valid) continue;
        out.area[t] = face_areas(piece[r].size());
        if (glm::length(piece[r].size()) > SpatialOrder::DETAIL_ACROSS) continue;
        const float upright = out.area[t].x + out.area[t].z;
        for (size_t k = 0; k < SpatialOrder::DETAIL.size(); ++k)
            if (upright <= SpatialOrder::DETAIL[k]) out.tier[t] = uint8_t(k + 1);
    }
    return out;
}

}  // namespace

std::vector<glm::vec3> SpatialOrder::distinct_positions(const std::vector<glm::vec3>& positions,
                                                        std::vector<uint32_t>& index) {
    std::vector<glm::vec3> out;
    index.resize(positions.size());
    // Open addressing on the positions' bits: equal bits, one entry (-0 and 0 stay apart, which only
    // shares less).
    size_t cap = 16;
    while (cap < positions.size() * 2) cap *= 2;
    std::vector<uint32_t> table(cap, UINT32_MAX);
    for (size_t i = 0; i < positions.size(); ++i) {
        uint32_t b[3];
        std::memcpy(b, &positions[i], sizeof b);
        uint64_t h = (uint64_t(b[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(b[1]) * 0xC2B2AE3D27D4EB4Full) ^
                     (uint64_t(b[2]) * 0x165667B19E3779F9ull);
        size_t at = size_t(h ^ (h >> 29)) & (cap - 1);
        while (table[at] != UINT32_MAX && std::memcmp(&out[table[at]], b, sizeof b) != 0)
            at = (at + 1) & (cap - 1);
        if (table[at] == UINT32_MAX) {
            table[at] = uint32_t(out.size());
            out.push_back(positions[i]);
        }
        index[i] = table[at];
    }
    return out;
}

std::vector<uint32_t> SpatialOrder::triangles(const MeshData& d, std::vector<MeshCluster>& clusters,
                                              const std::vector<uint32_t>* corner) {
    clusters.clear();
    const size_t n = d.positions.size() / 3;
    if (n < MIN_TRIANGLES) return {};
    AABB all;
    for (const glm::vec3& p : d.positions)
        if (finite(p)) all.expand(p);
    if (!all.valid) return {};
    const glm::vec3 size = all.size();
    if (!(size.x > 1.5f * CELL || size.z > 1.5f * CELL)) return {};
    const int nx = int(std::clamp(std::ceil(size.x / CELL), 1.0f, float(MAX_CELLS)));
    const int nz = int(std::clamp(std::ceil(size.z / CELL), 1.0f, float(MAX_CELLS)));
    // The cell along one axis, clamped in floating point first (a vertex far off or not a number lands in an
    // edge cell).
    auto cell_of = [](float v, float lo, int n) {
        const float f = std::floor((v - lo) / CELL);
        return std::isfinite(f) ? int(std::clamp(f, 0.0f, float(n - 1))) : 0;
    };
    // Sorted by cell, then by tier within the cell (large pieces first, the smallest last).
    constexpr uint32_t TIERS = uint32_t(DETAIL.size()) + 1;
    std::vector<uint32_t> own;
    if (!corner || corner->size() != d.positions.size()) {
        distinct_positions(d.positions, own);
        corner = &own;
    }
    const Pieces pieces = detail_tiers(d, *corner);
    const std::vector<uint8_t>& tier = pieces.tier;
    std::vector<uint32_t> key(n);
    std::vector<uint32_t> start(size_t(nx * nz) * TIERS + 1, 0);
    for (size_t t = 0; t < n; ++t) {
        const glm::vec3 c = (d.positions[3 * t] + d.positions[3 * t + 1] + d.positions[3 * t + 2]) / 3.0f;
        const uint32_t cell = uint32_t(cell_of(c.z, all.min.z, nz) * nx + cell_of(c.x, all.min.x, nx));
        key[t] = cell * TIERS + tier[t];
        ++start[key[t] + 1];
    }
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<uint32_t> order(n);
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t t = 0; t < n; ++t) order[next[key[t]]++] = uint32_t(t);
    for (size_t cell = 0; cell < size_t(nx * nz); ++cell) {
        const uint32_t lo = start[cell * TIERS], hi = start[(cell + 1) * TIERS];
        if (lo == hi) continue;
        MeshCluster c;
        c.first = int(lo * 3);
        c.count = int((hi - lo) * 3);
        for (uint32_t k = 1; k < TIERS; ++k) c.detail_first[k - 1] = int(start[cell * TIERS + k] * 3);
        for (uint32_t i = lo; i < hi; ++i) {
            const size_t t = order[i];
            AABB tri;
            for (size_t v = 0; v < 3; ++v) {
                const glm::vec3 p = d.positions[3 * t + v];
                if (finite(p)) tri.expand(p);
            }
            c.box.merge(tri);
            for (uint32_t k = 0; k < tier[t]; ++k)
                c.detail_area[k] = glm::max(c.detail_area[k], pieces.area[t]);
        }
        clusters.push_back(c);
    }
    if (clusters.size() < 2) {
        clusters.clear();
        return {};
    }
    return order;
}

float SpatialOrder::pixels_covered(glm::vec3 face_area, const AABB& box, glm::vec3 eye, float pixel) {
    if (!box.valid || !(pixel > 0.0f)) return INFINITY;
    const float near = box.distance_to(eye);
    if (!(near > 0.0f)) return INFINITY;
    // A box seen along the unit direction v covers |v.x| yz + |v.y| xz + |v.z| xy of the plane across it.
    // Each |v| component is at most the box's farthest reach on that axis over the nearest distance; the
    // largest cover of a unit v within those bounds leans toward the largest faces (the bounds met in turn).
    const glm::vec3 reach = glm::max(glm::abs(box.min - eye), glm::abs(box.max - eye));
    const glm::vec3 bound = glm::min(reach / near, glm::vec3(1.0f));
    glm::vec3 v(0.0f);
    bool fixed[3] = {false, false, false};
    for (int round = 0; round < 3; ++round) {
        float left = 1.0f, free_len = 0.0f;
        for (int i = 0; i < 3; ++i) {
            if (fixed[i])
                left -= v[i] * v[i];
            else
                free_len += face_area[i] * face_area[i];
        }
        free_len = std::sqrt(free_len);
        const float r = std::sqrt(std::max(left, 0.0f));
        bool clipped = false;
        for (int i = 0; i < 3; ++i) {
            if (fixed[i]) continue;
            v[i] = free_len > 0.0f ? face_area[i] / free_len * r : r;
            if (v[i] > bound[i]) {
                v[i] = bound[i];
                fixed[i] = clipped = true;
            }
        }
        if (!clipped) break;
    }
    const float area = glm::dot(glm::min(v, bound), face_area);
    const float px = near * pixel;
    return area / (px * px);
}

int SpatialOrder::drawn_vertices(const MeshCluster& c, glm::vec3 eye, float pixel) {
    if (pixel > 0.0f)
        for (size_t k = 0; k < DETAIL.size(); ++k) {
            const int from = c.detail_first[k];
            if (from >= c.first + c.count) break;
            if (pixels_covered(c.detail_area[k], c.box, eye, pixel) < DETAIL_PIXELS) return from - c.first;
        }
    return c.count;
}

}  // namespace engine
