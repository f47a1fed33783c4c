// The exchange hall's trading floor: four rows of desks with ticker monitors, keyboards, handsets and
// loose chairs, cut by a centre aisle over the red carpet and two side aisles.
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "kits/Low.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

constexpr float SEAT = 1.7f;
constexpr uint32_t KEYS = 0x1d1f24, CHAIR = 0x1f2229;

}  // namespace

void BullMarket::_bullpen() {
    for (float v : {76.5f, 81.0f, 85.5f, 90.0f}) {
        const float spans[4][2] = {{uw(v + 0.6f) + 2.2f, C0 - 16.4f},
                                   {C0 - 11.6f, C0 - 4.6f},
                                   {C0 + 4.6f, C0 + 11.6f},
                                   {C0 + 16.4f, ue(v + 0.6f) - 2.2f}};
        for (const auto& s : spans) {
            const int seats = int(std::floor((s[1] - s[0]) / SEAT));
            if (seats > 0) _desk(0.5f * (s[0] + s[1]), v, seats);
        }
    }
}

// Desk-local frame (the placement X): +x runs toward -u, +z toward +v, where the front panel stands; the
// traders sit on the -z side.
void BullMarket::_desk(float u, float v, int seats) {
    const float len = float(seats) * SEAT;
    Batcher& bt = _ch(u, v);
    const glm::mat4 t = X(u, 0.0f, v);
    const glm::vec4 top = col(DESK), panel = darkened(col(DESK), 0.2f);
    _bx(bt, t, {0.0f, 0.73f, 0.0f}, {len, 0.06f, 1.0f}, top);
    _bx(bt, t, {0.0f, 0.36f, 0.48f}, {len, 0.72f, 0.04f}, panel);
    for (float side : {-1.0f, 1.0f})
        _bx(bt, t, {side * (len / 2 - 0.02f), 0.36f, 0.0f}, {0.04f, 0.72f, 1.0f}, panel);
    _bx(bt, t, {0.0f, 0.775f, -0.49f}, {len, 0.03f, 0.03f}, col(BRASS));
    w->col_box(t * Low::xf({0.0f, 0.55f, 0.05f}), {len, 1.1f, 1.05f});
    for (float d = 0.0f; d <= len + 1e-3f; d += 1.2f) w->_add_obstacle(P(u - len / 2 + d, v), 0.75f, 0.0f);
    _pool_disc(P(u, v - 0.6f), std::min(len / 2, 4.0f), glm::vec4(0.45f, 0.75f, 1.0f, 0.12f));

    for (int i = 0; i < seats; ++i) {
        // The +u end is at local x = -len / 2.
        const float x = -len / 2 + 0.85f + SEAT * float(i);
        const bool tall = rng->randf() < 0.5;
        auto monitor = [&](glm::vec3 at) { _monitor(bt, t, at, (_monitors++ * 7) % 8); };
        for (int k = -1; k <= 1; ++k) monitor({x + 0.52f * float(k), 1.06f, 0.3f});
        if (tall)
            for (float s : {-0.26f, 0.26f}) monitor({x + s, 1.43f, 0.33f});
        _bx(bt, t, {x, 0.77f, -0.12f}, {0.48f, 0.02f, 0.16f}, col(KEYS));
        if (rng->randf() < 0.35) _bx(bt, t, {x + 0.45f, 0.79f, -0.25f}, {0.2f, 0.06f, 0.24f}, col(DARK));
        const float shift = float(rng->randf_range(-0.15, 0.15));
        const float dist = 0.95f + float(rng->randf_range(0.0, 0.25));
        const float turn = float(rng->randf_range(-0.5, 0.5));
        const glm::mat4 c = t * Low::xf({x + shift, 0.0f, -dist}, {0.0f, turn, 0.0f});
        _bx(bt, c, {0.0f, 0.24f, 0.0f}, {0.06f, 0.48f, 0.06f}, col(DARK));
        _bx(bt, c, {0.0f, 0.5f, 0.0f}, {0.5f, 0.07f, 0.48f}, col(CHAIR));
        _bx(bt, c, {0.0f, 0.88f, -0.23f}, {0.48f, 0.6f, 0.06f}, col(CHAIR));
    }
}

void BullMarket::_monitor(Batcher& bt, const glm::mat4& t, glm::vec3 at, int panel) {
    _bx(bt, t, at + glm::vec3(0.0f, -0.27f, 0.03f), {0.05f, 0.22f, 0.05f}, col(DARK));
    // The screen faces the chair (-z) with its top tilted back: up is (0, 1, 0.12) in the desk's frame.
    const glm::mat4 m = t * Low::xf(at, {pm::atan(0.12f), 0.0f, 0.0f});
    _bx(bt, m, {0.0f, 0.0f, 0.02f}, {0.5f, 0.32f, 0.04f}, col(BEZEL));
    const glm::mat3 r(m);
    const glm::vec3 c(m * glm::vec4(0.0f, 0.0f, -0.005f, 1.0f));
    board->add_panel_t(c, r * glm::vec3(-1.0f, 0.0f, 0.0f), r * glm::vec3(0.0f, 1.0f, 0.0f), 0.45f, 0.28f,
                       panel);
}
