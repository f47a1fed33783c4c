/*
 * Tests whether a box on screen lies behind depth that has already been read back. The box's
 * corners become a pixel rectangle and a nearest depth through screen_rect, build reduces a
 * rectangle of depth to one farthest value per tile, and hidden compares the two. The tiles stay
 * until the next build, so build must run before hidden can answer true. Doubtful cases come out
 * as seen.
 */
#include "engine/render/DepthTiles.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool DepthTiles::screen_rect(const AABB& box, const glm::mat4& view_proj, glm::ivec2 view, glm::ivec4& rect,
                             float& nearest) {
    if (!box.valid || view.x <= 0 || view.y <= 0) return false;
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    float z = INFINITY;
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 p((c & 1) ? box.max.x : box.min.x, (c & 2) ? box.max.y : box.min.y,
                          (c & 4) ? box.max.z : box.min.z);
        const glm::vec4 q = view_proj * glm::vec4(p, 1.0f);
        // A corner at or behind the eye's plane: the box's picture is not bounded by its corners.
        if (!(q.w > 1e-4f)) return false;
        const glm::vec3 n = glm::vec3(q) / q.w;
        lo = glm::min(lo, glm::vec2(n));
        hi = glm::max(hi, glm::vec2(n));
        z = std::min(z, n.z);
    }
    // An infinite or NaN term makes the sum non-finite, so this one test covers all five before
    // the casts to int below.
    if (!std::isfinite(lo.x + lo.y + hi.x + hi.y + z)) return false;
    // A pixel of slack each way for the rasteriser's own rounding.
    const glm::vec2 size(view);
    const glm::vec2 p0 = glm::floor((lo * 0.5f + 0.5f) * size) - 1.0f;
    const glm::vec2 p1 = glm::floor((hi * 0.5f + 0.5f) * size) + 1.0f;
    if (p1.x < 0.0f || p1.y < 0.0f || p0.x >= size.x || p0.y >= size.y) return false;
    rect = glm::ivec4(int(std::max(p0.x, 0.0f)), int(std::max(p0.y, 0.0f)),
                      int(std::min(p1.x, size.x - 1.0f)), int(std::min(p1.y, size.y - 1.0f)));
    nearest = z * 0.5f + 0.5f;
    return true;
}

// For x from 5 to 10 in a view 11 wide, tiles 1 to 2 give 4 to 10: the last tile is cut at the
// view's edge.
glm::ivec4 DepthTiles::tile_rect(glm::ivec4 rect, glm::ivec2 view) {
    const glm::ivec4 t = glm::ivec4(rect.x, rect.y, rect.z, rect.w) / TILE;
    return glm::ivec4(t.x * TILE, t.y * TILE, std::min((t.z + 1) * TILE, view.x) - 1,
                      std::min((t.w + 1) * TILE, view.y) - 1);
}

void DepthTiles::build(const float* depth, glm::ivec2 view, glm::ivec4 rect) {
    const glm::ivec4 px = tile_rect(rect, view);
    tiles_ = px / TILE;
    const int tw = tiles_.z - tiles_.x + 1, th = tiles_.w - tiles_.y + 1;
    // With the range empty at -1, hidden answers false for rectangles within a view.
    if (tw <= 0 || th <= 0 || !depth) {
        tiles_ = glm::ivec4(0, 0, -1, -1);
        return;
    }
    // Zero is the nearest window depth, so the maximum below can replace it with the depths read.
    far_.assign(size_t(tw) * size_t(th), 0.0f);
    const int w = px.z - px.x + 1;
    for (int y = px.y; y <= px.w; ++y) {
        const float* row = depth + size_t(y - px.y) * size_t(w);
        float* out = far_.data() + size_t((y / TILE) - tiles_.y) * size_t(tw);
        for (int t = 0; t < tw; ++t) {
            const float* p = row + t * TILE;
            const int n = std::min(TILE, w - t * TILE);
            float f = out[t];
            for (int k = 0; k < n; ++k) f = std::max(f, p[k]);
            out[t] = f;
        }
    }
}

bool DepthTiles::hidden(glm::ivec4 rect, float nearest) const {
    const glm::ivec4 t = rect / TILE;
    if (t.x < tiles_.x || t.y < tiles_.y || t.z > tiles_.z || t.w > tiles_.w) return false;
    const int tw = tiles_.z - tiles_.x + 1;
    const float limit = nearest - SLACK;
    for (int y = t.y; y <= t.w; ++y) {
        const float* row = far_.data() + size_t(y - tiles_.y) * size_t(tw);
        // A single tile that is not clearly nearer settles it as seen; the negated comparison
        // sends NaN the same way.
        for (int x = t.x; x <= t.z; ++x)
            if (!(row[x - tiles_.x] < limit)) return false;
    }
    return true;
}

}  // namespace engine
