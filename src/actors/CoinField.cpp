/*
 * Keeps the resting coins of a map: draws them as instanced sets, finds the nearest one that can
 * be taken, and brings taken ones back after a delay. A coin is known by its index in the spot
 * list, which addresses all the per-coin arrays; _set_of and _slot lead from it to the drawn
 * instance. setup() must run first, then take() hides a coin and starts its timer, and process()
 * revives it and plays the pop. Which types are open is cached, so refresh_open() has to be called
 * when a biome unlocks.
 */
#include "actors/CoinField.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <tuple>

#include "actors/Coin.h"
#include "actors/World.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "services/Game.h"
#include "services/Services.h"

using namespace engine;

CoinField::CoinField() : Node3D("CoinField") {}

Game* CoinField::_g() const {
    if (game) return game;
    Services* s = Services::current();
    return s ? &s->game() : nullptr;
}

// Runs from 0 at k = 0 to 1 at k = 1 and overshoots on the way: about 1.09 at k = 0.5, with a peak
// near 1.1.
float CoinField::pop_curve(float k) {
    const float c = 1.70158f;
    float m = k - 1.0f;
    return 1.0f + (c + 1.0f) * m * m * m + c * m * m;
}

void CoinField::setup(const std::vector<CoinSpot>& spots, HeightFn height_at) {
    // The old set nodes leave the tree before their pointers are dropped, so setup() can be called
    // again for another map.
    for (auto* s : _sets) remove_child(s);
    _sets.clear();
    _grid.clear();
    _respawn_at.clear();
    _popping.clear();
    size_t n = spots.size();
    points.assign(n, glm::vec2(0));
    heights.assign(n, 0.0f);
    types.assign(n, 0);
    alive.assign(n, 0);
    _slot.assign(n, 0);
    _set_of.assign(n, 0);

    Game* g = _g();
    int n_types = g ? int(g->COIN_TYPES.size()) : 1;
    std::map<std::tuple<int, int, int>, int> set_index;  // key -> index in first-appearance order
    std::vector<int> set_type, set_size;
    for (size_t i = 0; i < n; ++i) {
        CoinSpot s = spots[i];
        // A spot off the number line (bad data) rests at the origin rather than poisoning the grid.
        if (!std::isfinite(s.x) || !std::isfinite(s.z)) s.x = s.z = 0.0f;
        s.x = std::clamp(s.x, -1e6f, 1e6f);
        s.z = std::clamp(s.z, -1e6f, 1e6f);
        points[i] = glm::vec2(s.x, s.z);
        heights[i] = height_at ? height_at(points[i]) : 0.0f;
        int t = std::clamp(s.type, 0, std::max(n_types - 1, 0));
        types[i] = uint8_t(std::min(t, 255));
        // One set per chunk and type, since a set has a single mesh and is culled as a whole.
        // Three coins of types 0, 1, 0 in one chunk get sets 0, 1, 0 and slots 0, 0, 1.
        auto key = std::make_tuple(int(std::floor(s.x / CHUNK)), int(std::floor(s.z / CHUNK)), t);
        auto [it, fresh] = set_index.emplace(key, int(set_type.size()));
        if (fresh) {
            set_type.push_back(t);
            set_size.push_back(0);
        }
        _set_of[i] = it->second;
        _slot[i] = set_size[size_t(it->second)]++;
        _grid[_cell_key(_cell_of(s.x), _cell_of(s.z))].push_back(int(i));
    }
    if (!_material) {
        _material = Material::with_shader("coin");
        _material->cull = CullMode::NONE;
    }
    // Sets are added in index order, so the numbers in _set_of index _sets directly. The instance
    // counts are final by now, which is why the nodes are made only after the loop over the spots.
    for (size_t k = 0; k < set_type.size(); ++k) {
        auto* mm = add<MultiMeshInstance3D>();
        mm->name = "Coins";
        mm->mesh = Coin::shared_mesh(set_type[k], g);
        mm->far_mesh = Coin::far_mesh(set_type[k], g);
        mm->far_distance = FAR_DETAIL;
        // Popping coins grow past full size for a moment.
        mm->cull_margin = Coin::motion_reach(set_type[k]) * 1.2f;
        mm->material_override = _material;
        mm->cast_shadow = false;
        mm->set_instance_count(set_size[k]);
        _sets.push_back(mm);
    }
    refresh_open();
    // The fixed seed gives each coin the same custom value whenever the same spot list is set up.
    Rng rng(99);
    for (size_t i = 0; i < n; ++i) {
        MultiMeshInstance3D* mm = _sets[size_t(_set_of[i])];
        mm->set_custom(_slot[i], glm::vec4(float(rng.randf()), 0, 0, 0));
        mm->set_color(_slot[i], glm::vec4(1.0f));
        _show(int(i), 1.0f);
        alive[i] = 1;
    }
}

// The world is only asked for heights during this call; without one the coins rest at height 0.
void CoinField::setup(const std::vector<CoinSpot>& spots, const World* world) {
    if (!world) {
        setup(spots, HeightFn());
        return;
    }
    setup(spots, [world](glm::vec2 p) { return world->height_at(p); });
}

MultiMeshInstance3D* CoinField::set_of(int i) const {
    if (i < 0 || size_t(i) >= _set_of.size()) return nullptr;
    return _sets[size_t(_set_of[size_t(i)])];
}

glm::vec3 CoinField::world_pos(int i) const {
    if (i < 0 || size_t(i) >= points.size()) return glm::vec3(0.0f);
    glm::vec2 p = points[size_t(i)];
    return glm::vec3(p.x, HOVER_Y + heights[size_t(i)], p.y);
}

void CoinField::_show(int i, float s) {
    glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), world_pos(i)), glm::vec3(s));
    _sets[size_t(_set_of[size_t(i)])]->set_transform(_slot[size_t(i)], m);
}

float CoinField::shown_scale(int i) const {
    MultiMeshInstance3D* mm = set_of(i);
    // Coins are scaled evenly and never rotated here, so the length of the first column is the
    // scale.
    return mm ? glm::length(glm::vec3(mm->instance(_slot[size_t(i)]).transform[0])) : 0.0f;
}

// The instance slot stays reserved and is merely drawn at scale 0. Dropping a running pop matters,
// as process() would otherwise draw the coin again. Taking a coin that is already gone restarts
// its timer.
void CoinField::take(int i, double respawn_in) {
    if (i < 0 || size_t(i) >= alive.size()) return;
    alive[size_t(i)] = 0;
    _popping.erase(i);
    _show(i, 0.0f);
    _respawn_at[i] = engine::clock().now() + respawn_in;
}

int CoinField::nearest(glm::vec2 p, float r) const {
    // Written as a negated test so that a NaN range is refused as well.
    if (!(r > 0.0f) || !std::isfinite(p.x) || !std::isfinite(p.y) || _grid.empty()) return -1;
    // Keeps the cell numbers within int range for a far-off point.
    p = glm::clamp(p, glm::vec2(-1e7f), glm::vec2(1e7f));
    int best = -1;
    float best_d = r * r;
    auto visit = [&](const std::vector<int>& cell) {
        for (int i : cell) {
            if (!alive[size_t(i)] || !is_open_type(types[size_t(i)])) continue;
            glm::vec2 d = points[size_t(i)] - p;
            float dd = glm::dot(d, d);
            // Strictly less, so a coin exactly at distance r is not found and the first one
            // visited wins a tie.
            if (dd < best_d) {
                best_d = dd;
                best = i;
            }
        }
    };
    // A range from the data can be huge: past the number of filled cells, walk those instead (the map's
    // order is the same x-then-z scan order), so a wild range never stalls the frame.
    double reach_d = std::ceil(double(r) / CELL);
    double span = 2.0 * reach_d + 1.0;
    // With 100 filled cells a reach of 4 probes 81 cells, while a reach of 5 would need 121 and
    // walks the map instead. An infinite range also ends up here, before the cast to int.
    if (span * span > double(_grid.size())) {
        for (const auto& [key, cell] : _grid) visit(cell);
        return best;
    }
    int reach = int(reach_d);
    int cx = int(std::floor(p.x / CELL)), cz = int(std::floor(p.y / CELL));
    for (int dx = -reach; dx <= reach; ++dx) {
        for (int dz = -reach; dz <= reach; ++dz) {
            auto it = _grid.find(_cell_key(cx + dx, cz + dz));
            if (it != _grid.end()) visit(it->second);
        }
    }
    return best;
}

// Without a game there is a single type and it is open. The result only affects what nearest()
// returns; coins of closed types are still drawn.
void CoinField::refresh_open() {
    Game* g = _g();
    size_t n = g ? g->COIN_TYPES.size() : 1;
    // A type index past a table that has since become shorter reads as closed (is_open_type).
    _type_open.assign(n, g ? 0 : 1);
    if (!g) return;
    for (size_t t = 0; t < n; ++t) _type_open[t] = g->is_biome_unlocked(g->type_biome(int(t))) ? 1 : 0;
}

// Clears timers and pops first, so process() neither revives a coin twice nor shrinks one shown at
// full size.
void CoinField::respawn_all() {
    _respawn_at.clear();
    _popping.clear();
    for (size_t i = 0; i < alive.size(); ++i) {
        alive[i] = 1;
        _show(int(i), 1.0f);
    }
}

void CoinField::process(double dt) {
    if (!_respawn_at.empty()) {
        double now = engine::clock().now();
        for (auto it = _respawn_at.begin(); it != _respawn_at.end();) {
            if (now >= it->second) {
                // The coin can be taken again as soon as its pop begins, not when it ends.
                alive[size_t(it->first)] = 1;
                _popping[it->first] = 0.0;
                it = _respawn_at.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto it = _popping.begin(); it != _popping.end();) {
        double t = it->second + dt;
        if (t >= POP_TIME) {
            _show(it->first, 1.0f);
            it = _popping.erase(it);
        } else {
            it->second = t;
            // The lower bound keeps the scale above zero at the start of the curve, which begins
            // at 0.
            _show(it->first, std::max(pop_curve(float(t / POP_TIME)), 0.01f));
            ++it;
        }
    }
}
