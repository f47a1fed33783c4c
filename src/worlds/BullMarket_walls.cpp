// The exchange hall's side and back walls: wainscot, pilasters, ticker screens and strips inside.
#include <algorithm>

#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

// A direction of district coordinates as a world ground direction (v runs along -z).
glm::vec2 world_dir(glm::vec2 d) {
    return {d.x, -d.y};
}

}  // namespace

void BullMarket::_hall_walls() {
    _hall_wall({uw(71.0f), 71.0f}, {uw(VB), VB}, {CS, -SN}, {9.0f, 21.0f, 33.0f}, 0, 3);
    _hall_wall({ue(71.0f), 71.0f}, {ue(VB), VB}, {-CS, -SN}, {9.0f, 21.0f, 33.0f}, 3, 6);
    _hall_wall({uw(VB) - 0.8f, VB}, {ue(VB) + 0.8f, VB}, {0.0f, -1.0f}, {}, 5, 0, 12.8f);
    const glm::vec2 front(0.0f, 1.0f);  // facing -v: toward the hall's front, world +z
    const float v = 116.88f;
    const struct {
        float du;
        int panel;
    } big[] = {{0.0f, 0}, {-8.1f, 1}, {8.1f, 2}};
    for (const auto& s : big) _screen(V(C0 + s.du, 4.5f, v), front, 7.7f, 4.8f, s.panel, 0x0e1014);
    _strip(V(C0, 1.55f, 116.9f), front, ue(VB) - uw(VB) - 1.0f, 0.42f, 1, 0.05f);
}

void BullMarket::_hall_wall(glm::vec2 a, glm::vec2 c, glm::vec2 inward, const std::vector<float>& screens,
                            int row, int first_panel, float clear) {
    const float L = glm::length(c - a);
    const glm::vec2 d = (c - a) / L, mid = 0.5f * (a + c);
    // Everything along the wall sits on a line parallel to the inner face, `in` metres into the hall.
    auto along = [&](float in, float y, glm::vec3 size, glm::vec4 colour, bool shadows = true) {
        const glm::vec2 off = inward * in;
        _bx(_ch(mid.x + off.x, mid.y + off.y, shadows), _seg_t(a + off, c + off, y), glm::vec3(0.0f), size,
            colour);
    };
    along(-WALL_T / 2, HALL_H / 2, {WALL_T, HALL_H, L + WALL_T}, col(LIME));
    {
        const glm::vec2 off = inward * (-WALL_T / 2);
        w->col_box(_seg_t(a + off, c + off, 15.0f), {WALL_T, 30.0f, L + WALL_T});
    }
    along(0.04f, 1.2f, {0.08f, 2.4f, L - 0.4f}, col(WALNUT));
    along(0.1f, 2.45f, {0.1f, 0.1f, L - 0.4f}, col(GOLD));
    along(0.1f, 7.85f, {0.2f, 0.3f, L - 0.2f}, col(LIME_D));

    for (float z = -L / 2 + 3.0f; z < L / 2 - 2.0f; z += 6.0f) {
        const bool by_screen = std::any_of(screens.begin(), screens.end(),
                                           [&](float s) { return std::abs(s - L / 2 - z) < 3.4f; });
        if (by_screen || std::abs(z) <= clear) continue;
        const glm::vec2 p = mid + d * z + inward * 0.155f;
        _bx(_ch(p.x, p.y), _seg_t(p - d, p + d, HALL_H / 2), glm::vec3(0.0f), {0.25f, HALL_H, 0.7f},
            col(LIME_D));
    }
    const glm::vec2 n = world_dir(inward);
    for (size_t k = 0; k < screens.size(); ++k) {
        const glm::vec2 p = a + d * screens[k] + inward * 0.11f;
        _screen(V(p.x, 4.95f, p.y), n, 5.2f, 3.25f, (first_panel + int(k)) % 8);
    }
    _strip(V(mid.x, 6.95f, mid.y), n, L - 1.0f, 0.55f, row, 0.04f);
    for (float t = 0.0f; t <= L; t += 1.0f) {
        const glm::vec2 p = a + d * t + inward * 0.4f;
        // The wall's box collider already stops the player; the circles only keep placement off it.
        w->_add_obstacle(P(p.x, p.y), 0.6f, 0.0f);
    }
}
