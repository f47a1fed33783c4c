// The lobby's layout: the paths to every gate and to the market and festival, the ground kept clear
// south of the plaza, and the play ground no scattered prop may cover.
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/Festival.h"
#include "worlds/FrozenRivers.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

void MeadowWorld::_make_paths() {
    for (size_t b = 1; b < biome_defs.size(); ++b) {
        const float a0 = gate_deg(int(b)) * DEG;
        std::vector<glm::vec2> line;
        for (int i = 0; i < 32; ++i) {
            const float r = PLAZA_R - 1.0f + 1.25f * float(i);
            if (r >= R_START - 0.5f) break;
            const float wig =
                0.12f * pm::sin(0.11f * r + 3.0f * a0) * std::clamp((44.0f - r) / 20.0f, 0.0f, 1.0f);
            line.push_back(polar(a0 + wig, r));
        }
        for (size_t i = 0; i + 1 < line.size(); ++i) grid_add(path_grid, line[i], line[i + 1], 1.2f);
        paths.push_back(std::move(line));
    }
}

void MeadowWorld::_make_south_paths() {
    auto add_line = [&](glm::vec2 a, glm::vec2 b) {
        const float len = glm::distance(a, b);
        const int n = std::max(2, int(len / 1.25f));
        const glm::vec2 d = (b - a) / len;
        const glm::vec2 side(d.y, -d.x);
        std::vector<glm::vec2> line;
        for (int i = 0; i <= n; ++i) {
            const float t = float(i) / float(n);
            line.push_back(a + (b - a) * t + side * (0.6f * pm::sin(TAU * t) * pm::sin(PI * t)));
        }
        for (size_t i = 0; i + 1 < line.size(); ++i) grid_add(path_grid, line[i], line[i + 1], 1.2f);
        paths.push_back(std::move(line));
    };
    add_line({0.0f, PLAZA_R - 1.0f}, {0.0f, MARKET_C.y - MARKET_R + 1.0f});
    if (FESTIVAL && !is_unset(fest_pos))
        add_line(MARKET_C + glm::vec2(-9.0f, 2.5f), fest_pos + glm::vec2(4.0f, -1.0f));
}

void MeadowWorld::_reserve_south() {
    _add_obstacle(MARKET_C, MARKET_R + 1.0f, 0.0f);
    if (FESTIVAL && !is_unset(fest_pos)) {
        _add_obstacle(fest_pos, 4.2f, 0.0f);
        _add_obstacle(_festival->snowman_pos(), 3.6f, 0.0f);
        _add_obstacle(_festival->big_tree_pos(), 3.0f, 0.0f);
    }
}

// Round paving stones scattered over a disc, at least 1.5 m apart; each placed stone draws its size, turn and
// which of the two colours, in that order.

void MeadowWorld::_build_paths() {
    for (const auto& line : paths) {
        for (size_t i = 0; i < line.size(); ++i) {
            const glm::vec2 p = line[i];
            Batcher& b = chunk(p, false);
            const float r = _uniform(1.15f, 1.45f);
            const float yaw = _unit() * TAU;
            const float across = r * _uniform(0.85f, 1.15f);
            const glm::vec4 col = _unit() < 0.8f ? C_DIRT : C_DIRT_D;
            Place::cyl(b, 7, v3(p, float(i % 4) * 0.0025f), {across, 0.02f, r}, col, {0, yaw, 0});
            if (_unit() < 0.25f) {
                const glm::vec2 q = p + glm::vec2{_uniform(-1.6f, 1.6f), _uniform(-1.6f, 1.6f)};
                const float s = _uniform(0.15f, 0.3f);
                _pebble(b, Low::xf(v3(q, 0.0f)), s);
            }
        }
    }
}

void MeadowWorld::_reserve_play_ground() {
    constexpr float GAP = 0.6f;  // a prop's edge stays this far off the ground a player plays on
    _play_ground.clear();
    auto keep = [&](glm::vec2 c, float r) { _play_ground.push_back({c.x, c.y, r + GAP}); };
    keep(deposit_pos, deposit_r);
    for (const auto& [kind, z] : shops) {
        keep(z.pos, z.r);
        keep(z.pos + glm::vec2(0.0f, -2.4f), 2.2f);  // the stall behind the zone
    }
    if (const engine::Json* rb = engine::jobj(_econ, "rebirth")) {
        const glm::vec2 c(float(engine::jreal(*rb, "x", 0.0)), float(engine::jreal(*rb, "z", 0.0)));
        keep(c, float(engine::jreal(*rb, "r", 1.8)) + 0.15f);
        keep(c + glm::vec2(0.0f, -2.7f), 2.4f);  // the board
    }
    if (FESTIVAL && !is_unset(fest_pos)) {
        float fr = 3.0f;
        if (const engine::Json* f = engine::jobj(_econ, "festival")) fr = float(engine::jreal(*f, "r", 3.0));
        keep(fest_pos, fr + 0.2f);
    }
    for (const GiftSpot& g : gifts) keep({g.x, g.z}, 0.8f);
}
