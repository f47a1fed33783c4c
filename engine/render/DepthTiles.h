#pragma once
// The farthest depth of each 4 x 4 pixel tile of a view's depth buffer, and whether a box lies wholly behind
// it: every pixel its corners can reach on screen already holds something nearer than its nearest point.
// The answer is never "hidden" for a box the view could show a pixel of (boxes crossing the eye's plane,
// or reaching past the part of the view that was read, count as seen).
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/Types.h"

namespace engine {

class DepthTiles {
public:
    static constexpr int TILE = 4;
    // Window depths this much nearer than a box's nearest point are what hide it (a 24-bit buffer and the
    // driver's own rounding of the same transform stay well inside it).
    static constexpr float SLACK = 1e-5f;

    // Where a box shows on a view of this size: its pixel rectangle (x0, y0, x1, y1 inclusive, bottom-up,
    // within the view) and the window depth of its nearest point. False when it reaches behind the eye's
    // plane or lies wholly outside the view.
    static bool screen_rect(const AABB& box, const glm::mat4& view_proj, glm::ivec2 view, glm::ivec4& rect,
                            float& nearest);

    // Keeps the tiles over rect (x0, y0, x1, y1 inclusive, bottom-up, widened to whole tiles) of a view of
    // this size from depth, the window depths (0 to 1, as GL reads them back) of that widened rectangle,
    // row by row from its bottom.
    void build(const float* depth, glm::ivec2 view, glm::ivec4 rect);
    // The widened rectangle build wants for rect.
    static glm::ivec4 tile_rect(glm::ivec4 rect, glm::ivec2 view);

    // Whether what shows at rect, nearest at window depth nearest, is behind the depth that was built.
    bool hidden(glm::ivec4 rect, float nearest) const;

private:
    glm::ivec4 tiles_{0, 0, -1, -1};  // the tiles built, inclusive
    std::vector<float> far_;          // per tile of tiles_, row by row
};

}  // namespace engine
