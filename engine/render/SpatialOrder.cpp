#include "engine/render/SpatialOrder.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<uint32_t> SpatialOrder::triangles(const MeshData& d, std::vector<MeshCluster>& clusters) {
    clusters.clear();
    const size_t n = d.positions.size() / 3;
    if (n < MIN_TRIANGLES) return {};
    AABB all;
    for (const glm::vec3& p : d.positions)
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) all.expand(p);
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
    std::vector<uint32_t> cell(n);
    std::vector<uint32_t> start(size_t(nx * nz) + 1, 0);
    for (size_t t = 0; t < n; ++t) {
        const glm::vec3 c = (d.positions[3 * t] + d.positions[3 * t + 1] + d.positions[3 * t + 2]) / 3.0f;
        cell[t] = uint32_t(cell_of(c.z, all.min.z, nz) * nx + cell_of(c.x, all.min.x, nx));
        ++start[cell[t] + 1];
    }
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<uint32_t> order(n);
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t t = 0; t < n; ++t) order[next[cell[t]]++] = uint32_t(t);
    for (size_t k = 0; k + 1 < start.size(); ++k) {
        if (start[k] == start[k + 1]) continue;
        MeshCluster c;
        c.first = int(start[k] * 3);
        c.count = int((start[k + 1] - start[k]) * 3);
        for (uint32_t i = start[k]; i < start[k + 1]; ++i)
            for (int v = 0; v < 3; ++v) {
                const glm::vec3 p = d.positions[3 * size_t(order[i]) + size_t(v)];
                if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) c.box.expand(p);
            }
        clusters.push_back(c);
    }
    if (clusters.size() < 2) {
        clusters.clear();
        return {};
    }
    return order;
}

}  // namespace engine
