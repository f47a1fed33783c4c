/*
 * Plain lookups on positions and text, with no state kept: the locked gate near a point, a
 * signpost's wording and a rectangle test.
 */
#include "scene/Gates.h"

#include <algorithm>
#include <cctype>

#include "services/Game.h"

namespace Gates {

int gate_at(const std::vector<glm::vec2>& pos, glm::vec2 me, float r_start,
            const std::function<bool(int)>& unlocked) {
    int at = 0;
    // Measured from the origin, so a player outside the meadow gets 0 even beside a locked gate.
    if (glm::length(me) >= r_start + 0.5f) return 0;
    for (size_t b = 1; b < pos.size(); ++b) {
        if (unlocked(int(b))) continue;
        if (glm::length(me - pos[b]) < NEAR) at = int(b);
    }
    return at;
}

std::string sign_text(const std::string& name, bool unlocked, double cost) {
    std::string up = name;
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return up + "\n" + (unlocked ? std::string("UNLOCKED") : "$" + Game::fmt(cost));
}

}  // namespace Gates

namespace Roofs {

bool inside(glm::vec4 rect, glm::vec2 p) {
    // min and max let a rectangle with a negative width or depth work too.
    float x0 = std::min(rect.x, rect.x + rect.z) - MARGIN, x1 = std::max(rect.x, rect.x + rect.z) + MARGIN;
    float z0 = std::min(rect.y, rect.y + rect.w) - MARGIN, z1 = std::max(rect.y, rect.y + rect.w) + MARGIN;
    return p.x >= x0 && p.x <= x1 && p.y >= z0 && p.y <= z1;
}

}  // namespace Roofs
