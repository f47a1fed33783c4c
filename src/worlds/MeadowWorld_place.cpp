// Placement on free land, the home flora, spawn points, the collider point test and the coin spots.
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/Low.h"
#include "worlds/BlockLands.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/FrozenRivers.h"
#include "worlds/GiantPiggy.h"
#include "worlds/MeadowWorld.h"
#include "worlds/MoonBase.h"
#include "worlds/MoonCraters.h"
#include "worlds/PlanMath.h"

// Random points are proposed by rand_land, filtered by is_free or by looser tests, and turned into
// props, spawn points or coins. Solid props register an obstacle circle as they are made, so what
// is placed first limits what comes later. Special sectors are handed to their own builders, and
// two of those also supply regular coin grids. The collider test relies on a lookup grid filled on
// first use, so the collision shapes must be in place before in_collider is first called.
glm::vec2 MeadowWorld::rand_land(float margin, int b) {
    if (b <= 0) {
        for (int i = 0; i < 30; ++i) {
            const float a = _uniform(0.0f, TAU);
            const float deg = wrap_deg(a / DEG);
            const float reach = in_south(deg) ? std::max(R_START, coast_r(a)) : R_START;
            // The square root spreads points evenly by area: a draw of 0.25 lands at half the
            // reach, because the inner half of the radius holds a quarter of the disc.
            const glm::vec2 p = polar(a, (reach - margin) * std::sqrt(_unit()));
            if (biome_at(p) == 0) return p;
        }
        // Thirty misses end in this fixed point, which is returned without any biome or margin
        // test.
        return {0.0f, 1.5f};
    }
    const float dir = biome_defs[size_t(b)].dir;
    float a1 = SECTOR_HALF - 1.0f;
    // The sector facing within a degree of angle zero can be cut short by a wall; its upper angle
    // then stops one degree before the wall's point at R_START's side of the plan.
    if (std::abs(wrap_deg(dir)) <= 1.0f && east_l_wall > 0.0f) {
        const glm::vec2 e = east_point(east_l_wall, 0.0f);
        a1 = wrap_deg(pm::atan2(e.y, e.x) / DEG - dir) - 1.0f;
    }
    const float ang = dir + _uniform(-(SECTOR_HALF - 1.0f), a1);
    const float r0 = R_START + margin, r1 = 149.0f - margin;
    // Drawing the squared radius keeps the density even across the ring. With r0 = 60 and r1 = 140
    // a draw of 0.5 gives sqrt(3600 + 8000), about 107.7, not the midpoint 100. The result is not
    // checked against biome_at, so callers do that.
    const float rad = std::sqrt(r0 * r0 + (r1 * r1 - r0 * r0) * _unit());
    return polar(ang * DEG, rad);
}

// Treats the prop as a disc of radius r and rejects it on the first rule it breaks; r is added to
// each clearance, so the limits hold for the disc's edge.
bool MeadowWorld::is_free(glm::vec2 p, float r, float ice_gap, int b) const {
    if (biome_at(p) != b || coast_dist(p) < 1.8f + r) return false;
    if (b == 0) {
        const float d = glm::length(p);
        if (d < PLAZA_R + 2.0f + r) return false;
        // Outside the south the lobby ends at R_START, so the disc must stay 2 m inside it; in the
        // south only the coast test above limits it.
        if (!in_south(pm::atan2(p.y, p.x) / DEG) && d > R_START - 2.0f - r) return false;
    }
    if (_rivers->ice_dist(p) < ice_gap + r || path_dist(p) < 0.3f + r) return false;
    if (_craters->crater_at(p, r + 0.6f) >= 0) return false;
    // These circles already include their gap, so only r is added. They must have been filled by
    // _reserve_play_ground beforehand.
    for (const ObstacleCircle& o : _play_ground)
        if (glm::distance(p, glm::vec2(o.x, o.z)) < o.r + r) return false;
    if (b > 0 && glm::distance(p, gate_dir(b) * R_START) < 12.0f + r) return false;
    if (b > 0 && b == cube_b) {
        // Floor, not truncation, picks the cell, so x = -0.5 falls in cell -1. The column must be
        // known, 0 to 4 high and not in use; only the centre's cell is looked at.
        const Cell c{int(std::floor(p.x)), int(std::floor(p.y))};
        auto it = vox_h.find(c);
        if (it == vox_h.end() || it->second < 0 || it->second > 4 || vused.count(c)) return false;
    }
    return is_clear(p, r);
}

// The count is a goal, not a promise: 25 props get at most 200 draws, and a crowded area ends with
// fewer. Obstacles are not registered here, so a make callback for something solid must do it.
void MeadowWorld::place(int count, float r, const MakeFn& make, float ice_gap, int b) {
    int placed = 0, tries = 0;
    while (placed < count && tries < 8 * count) {
        ++tries;
        const glm::vec2 p = rand_land(2.5f, b);
        if (!is_free(p, r, ice_gap, b)) continue;
        const float yaw = _uniform(0.0f, TAU);
        make(p, Low::xf(v3(p, 0.0f), {0, yaw, 0}));
        ++placed;
    }
}

// Groves come first, then single trees, rocks and stumps, and the small plants last. Only the
// solid kinds register obstacles, so this order lets the later plants be tested against them.
void MeadowWorld::_scatter_props() {
    for (int g = 0; g < 10; ++g) {
        const glm::vec2 c = rand_land(10.0f);
        // A centre too near the plaza drops the whole grove, so fewer than ten may appear.
        if (glm::length(c) < PLAZA_R + 8.0f) continue;
        const int n = _int(7, 13);
        // One bias per grove makes its trees lean towards one kind: at 0.9 about nine in ten are
        // pines.
        const float pine_bias = _unit();
        int trees = 0;
        for (int t = 0; t < 3 * n && trees < n; ++t) {
            const float a = _uniform(0.0f, TAU);
            const glm::vec2 p = c + polar(a, _uniform(0.0f, 8.0f));
            const float s = _uniform(0.9f, 1.35f);
            if (!is_free(p, 0.9f * s)) continue;
            ++trees;
            const glm::mat4 tf = Low::xf(v3(p, 0.0f), {0, _uniform(0.0f, TAU), 0});
            Batcher& b = chunk(p, true);
            if (_unit() < pine_bias) {
                // Near ice the second draw is skipped by short-circuit; reordering the two
                // conditions would shift all later random results.
                const bool snowy = _rivers->ice_dist(p) < 7.0f || _unit() < 0.25f;
                _pine(b, tf, s, snowy);
                _add_obstacle(p, 0.38f * s);
            } else {
                _round_tree(b, tf, s);
                _add_obstacle(p, 0.4f * s);
            }
        }
        for (int k = 0; k < 6; ++k) {
            const float a = _uniform(0.0f, TAU);
            const glm::vec2 p = c + polar(a, _uniform(2.0f, 10.0f));
            if (!is_free(p, 0.5f, 0.3f)) continue;
            const bool bush = _unit() < 0.5f;
            const glm::mat4 tf = Low::xf(v3(p, 0.0f), {0, _uniform(0.0f, TAU), 0});
            if (bush)
                _bush(chunk(p, false), tf, _uniform(0.8f, 1.2f));
            else
                _fern(chunk(p, false), tf, _uniform(0.9f, 1.3f));
        }
    }
    // The 1 m footprint is tested before the size is drawn; the largest trunk circle, 0.4 * 1.3 =
    // 0.52, still fits inside it.
    place(25, 1.0f, [&](glm::vec2 p, const glm::mat4& t) {
        const float s = _uniform(0.9f, 1.3f);
        if (_unit() < 0.5f)
            _round_tree(chunk(p, true), t, s);
        else
            _pine(chunk(p, true), t, s, _rivers->ice_dist(p) < 7.0f);
        _add_obstacle(p, 0.4f * s);
    });
    place(40, 0.7f, [&](glm::vec2 p, const glm::mat4& t) {
        const float s = _uniform(0.6f, 1.25f);
        _rock(chunk(p, true), t, s, _rivers->ice_dist(p) < 6.0f);
        _add_obstacle(p, 0.5f * s, 0.55f * s);
    });
    place(15, 0.7f, [&](glm::vec2 p, const glm::mat4& t) {
        const float h = _stump(chunk(p, true), t);
        _add_obstacle(p, 0.62f, h);
    });
    // With radius 0 only the point itself has to be free, and as no obstacle is added these plants
    // may overlap one another.
    place(
        100, 0.0f, [&](glm::vec2 p, const glm::mat4& t) { _bush(chunk(p, false), t, _uniform(0.7f, 1.15f)); },
        0.3f);
    place(
        90, 0.0f, [&](glm::vec2 p, const glm::mat4& t) { _fern(chunk(p, false), t, _uniform(0.8f, 1.3f)); },
        0.3f);
    place(
        70, 0.0f, [&](glm::vec2 p, const glm::mat4& t) { _flower(chunk(p, false), t, _uniform(0.7f, 1.2f)); },
        0.3f);
    place(
        500, 0.0f, [&](glm::vec2 p, const glm::mat4& t) { _tuft(chunk(p, false), t, _uniform(0.8f, 1.3f)); },
        0.2f);
    place(
        70, 0.0f, [&](glm::vec2 p, const glm::mat4& t) { _pebble(chunk(p, false), t, _uniform(0.2f, 0.4f)); },
        0.2f);
}

void MeadowWorld::_scatter_biomes() {
    for (size_t b = 1; b < biome_defs.size(); ++b) {
        if (biome_defs[b].id == "penny") _piggy->scatter(int(b));
        if (biome_defs[b].id == "cube") _blocks->cube_scatter(int(b));
        if (biome_defs[b].id == "rig") _datacenter->build(int(b));
        if (biome_defs[b].id == "bull") {
            bull = std::make_unique<BullMarket>();
            bull->build(*this, int(b));
        }
        if (biome_defs[b].id == "moon") {
            moon = std::make_unique<MoonBase>();
            // The base is built before the craters are scattered, so its obstacle circles are
            // already registered by then.
            moon->build(*this, int(b));
            _craters->scatter(int(b));
        }
    }
}

// Gives up after 60 draws and returns a fixed point near the centre, which then ignores avoid,
// avoid_r and skip_lobby.
glm::vec2 MeadowWorld::random_spawn_point(glm::vec2 avoid, float avoid_r, bool skip_lobby) {
    for (int i = 0; i < 60; ++i) {
        const glm::vec2 p = rand_land(4.0f);
        if (glm::distance(p, avoid) < avoid_r) continue;
        if (skip_lobby && glm::length(p) < COIN_FREE_R) continue;
        if (is_walkable(p) && is_clear(p, 0.45f)) return p;
    }
    return {0.0f, 1.5f};
}

// Lists each box and cylinder in every 8 m cell its bounding square touches; other kinds are left
// out. A radius of 3.5 at x = 7 spans 3.5 to 10.5 and so enters columns 0 and 1.
void MeadowWorld::_build_col_grid() {
    _col_grid.clear();
    for (int i = 0; i < collision->shape_count(); ++i) {
        const engine::CollisionShape& s = collision->shape(i);
        float radius;
        // Half the full diagonal covers the box however it is turned.
        if (s.kind == engine::ShapeKind::Box)
            radius = 0.5f * glm::length(s.size);
        else if (s.kind == engine::ShapeKind::Cylinder)
            radius = s.size.x;
        else
            continue;
        const glm::vec3 o = s.position();
        for (int x = int(std::floor((o.x - radius) / 8.0f)); x <= int(std::floor((o.x + radius) / 8.0f)); ++x)
            for (int z = int(std::floor((o.z - radius) / 8.0f)); z <= int(std::floor((o.z + radius) / 8.0f));
                 ++z)
                _col_grid[{x, z}].push_back(i);
    }
}

// Shapes added after the grid was filled go unseen until _build_col_grid runs again.
bool MeadowWorld::in_collider(glm::vec2 p, float pad, float y) {
    if (_col_grid.empty()) _build_col_grid();
    auto it = _col_grid.find({int(std::floor(p.x / 8.0f)), int(std::floor(p.y / 8.0f))});
    if (it == _col_grid.end()) return false;
    const glm::vec4 q(p.x, y, p.y, 1.0f);
    for (int i : it->second) {
        const engine::CollisionShape& s = collision->shape(i);
        // In the shape's own frame a rotated box becomes a plain comparison with its half sizes.
        const glm::vec3 lq = glm::vec3(glm::inverse(s.transform) * q);
        if (s.kind == engine::ShapeKind::Box) {
            if (std::abs(lq.x) < 0.5f * s.size.x + pad && std::abs(lq.y) < 0.5f * s.size.y + pad &&
                std::abs(lq.z) < 0.5f * s.size.z + pad)
                return true;
        } else if (std::sqrt(lq.x * lq.x + lq.z * lq.z) < s.size.x + pad &&
                   std::abs(lq.y) < 0.5f * s.size.y + pad) {
            return true;
        }
    }
    return false;
}

// No value means the biome has no grid and coin_spots scatters at random; an empty grid means no
// coins at all.
std::optional<std::vector<glm::vec2>> MeadowWorld::_coin_grid(int b) {
    // Rows 2.6 m apart along the sector, spots 2.2 m apart across it.
    std::vector<glm::vec2> grid;
    if (bull && b == bull->b) {
        for (int i = 0; 28.0f + 2.6f * float(i) < 118.0f; ++i)
            for (int k = 0; 20.0f + 2.2f * float(k) < 136.0f; ++k) {
                const glm::vec2 p = BullMarket::P(20.0f + 2.2f * float(k), 28.0f + 2.6f * float(i));
                if (bull->coin_ok(p) && is_clear(p, 0.6f) && !in_collider(p, 0.7f, 0.5f)) grid.push_back(p);
            }
        return grid;
    }
    if (_datacenter->biome() > 0 && b == _datacenter->biome()) {
        for (int i = 0; R_START + 3.0f + 2.6f * float(i) < R_WALL - 3.0f; ++i) {
            const float rr = R_START + 3.0f + 2.6f * float(i), hw = Datacenter::dc_half(rr, 2.0f);
            // Starts at a multiple of 2.2 so that one column runs down the middle: hw = 10 gives
            // -8.8 to 8.8, nine columns.
            const float x0 = -std::floor(hw / 2.2f) * 2.2f;
            for (int k = 0; x0 + 2.2f * float(k) <= hw; ++k) {
                const glm::vec2 p = _datacenter->dc(x0 + 2.2f * float(k), rr);
                if (biome_at(p) == b && is_clear(p, 0.6f) && !in_collider(p, 0.7f, height_at(p) + 0.5f))
                    grid.push_back(p);
            }
        }
        return grid;
    }
    return std::nullopt;
}

std::vector<CoinSpot> MeadowWorld::coin_spots() {
    // A fixed seed makes the coin draws independent of earlier use of rng; the saved state is put
    // back at the end so later draws are unaffected.
    const uint64_t saved = rng.get_state();
    rng.seed(4243);
    std::map<Cell, std::vector<glm::vec2>> spacing;
    auto cell_of = [](glm::vec2 p) {
        return Cell{int(std::floor(p.x / COIN_SPACING)), int(std::floor(p.y / COIN_SPACING))};
    };
    std::vector<CoinSpot> out;
    for (size_t b = 0; b < biome_defs.size(); ++b) {
        const int want = b == 0 ? COIN_COUNT : BIOME_COINS;
        const MeadowBiome& row = biome_defs[b];
        int kept = 0;
        if (const auto grid = _coin_grid(int(b))) {
            // A fractional stride spreads the coins over the whole grid: 250 spots for 100 coins
            // step by 2.5 and take 0, 2, 5, 7. With too few spots the stride is 1 and the loop
            // stops at the end.
            const double stride = std::max(1.0, double(grid->size()) / double(want));
            for (size_t i = 0; kept < want; ++i, ++kept) {
                const size_t at = size_t(double(i) * stride);
                if (at >= grid->size()) break;
                const glm::vec2 p = (*grid)[at];
                out.push_back({p.x, p.y, _unit() < 0.15f ? row.coin_rare : row.coin_common});
            }
            continue;
        }
        for (int t = 0; t < 40 * want && kept < want; ++t) {
            const glm::vec2 p = rand_land(2.5f, int(b));
            const float d = glm::length(p);
            if (biome_at(p) != int(b) || (b == 0 && d < COIN_FREE_R) || coast_dist(p) < 2.0f ||
                !is_clear(p, 0.6f) || in_collider(p, 0.7f, height_at(p) + 0.5f))
                continue;
            if (int(b) == cube_b && vox_h_at(p) > 1) continue;
            const Cell c = cell_of(p);
            bool near = false;
            // Cells are COIN_SPACING wide, so any coin that is too close must lie in these nine.
            // The map is shared by all scattered biomes, which keeps the spacing across their
            // borders.
            for (int dx = -1; dx <= 1 && !near; ++dx) {
                for (int dz = -1; dz <= 1 && !near; ++dz) {
                    auto it = spacing.find({c.first + dx, c.second + dz});
                    if (it == spacing.end()) continue;
                    for (glm::vec2 q : it->second)
                        if (glm::distance(p, q) < COIN_SPACING) near = true;
                }
            }
            if (near) continue;
            spacing[c].push_back(p);
            ++kept;
            float share = 0.15f;
            if (b == 0) {
                // The rare share climbs from 3% at the edge of the coin-free disc to 22% 35 m
                // further out, so 17.5 m gives 12.5%; standing on ice adds ten points.
                share = glm::mix(0.03f, 0.22f, std::clamp((d - COIN_FREE_R) / 35.0f, 0.0f, 1.0f));
                if (_rivers->ice_dist(p) < 0.0f) share += 0.1f;
            }
            out.push_back({p.x, p.y, _unit() < share ? row.coin_rare : row.coin_common});
        }
    }
    rng.set_state(saved);
    return out;
}
