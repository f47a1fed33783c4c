/*
 * Lays out the islands and their bridges and answers where one can stand, spawn or find coins. The
 * build flattens the island table into one list of circles and derives the bridge spans from it
 * before any geometry is made, because the water, plants and bridges all query both. Walkability
 * is the union of slightly shrunken circles and strips along the spans. Spawn points are sampled
 * from the circles and filtered through that test, and coin points are spawn points thinned by
 * distance. Sampling and building share one generator, so the order of draws matters.
 */
#include "worlds/IslandsWorld.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <limits>

#include "engine/core/PortableMath.h"

IslandsWorld::IslandsWorld() {
    name = "IslandsWorld";
}

const std::vector<std::vector<IslandCircle>>& IslandsWorld::ISLANDS() {
    static const std::vector<std::vector<IslandCircle>> table = {
        {{0, 0, 8.5f}, {4.5f, -3.5f, 6.0f}, {-4.5f, 3.5f, 5.5f}},
        {{3, -25, 6.5f}, {-1.5f, -22, 5.0f}},
        {{23, -5, 6.0f}, {25, -1, 4.5f}},
        {{-17, 16, 6.5f}, {-21.5f, 12, 4.5f}},
        {{-20, -16, 6.0f}},
        {{25, -29, 6.5f}, {29, -25, 4.5f}},
        {{21, 19, 7.0f}, {16, 23, 4.5f}},
        {{-37, -1, 6.5f}, {-40, 3.5f, 4.5f}},
    };
    return table;
}

const std::vector<std::pair<int, int>>& IslandsWorld::BRIDGE_PAIRS() {
    static const std::vector<std::pair<int, int>> pairs = {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5},
                                                           {2, 5}, {2, 6}, {3, 7}, {4, 7}};
    return pairs;
}

// The gap is the centre distance less both radii. For islands 0 and 1 the side circles at (4.5,
// -3.5) and (-1.5, -22) win with about 8.45, against 8.55 from the main circle at the origin. An
// empty island yields a span of zero length at the origin.
BridgeSpan IslandsWorld::_bridge_between(const std::vector<IslandCircle>& i,
                                         const std::vector<IslandCircle>& j) {
    BridgeSpan best;
    float best_gap = std::numeric_limits<float>::infinity();
    for (const IslandCircle& a : i) {
        for (const IslandCircle& b : j) {
            float gap = glm::distance(a.centre(), b.centre()) - a.r - b.r;
            if (gap < best_gap) {
                best_gap = gap;
                best = {a.centre(), b.centre()};
            }
        }
    }
    return best;
}

void IslandsWorld::_set_islands(std::vector<std::vector<IslandCircle>> table) {
    islands = std::move(table);
    circles.clear();
    // Keeping the table's order puts the first island's circles at the front, which lobby_circles
    // relies on.
    for (const auto& island : islands) circles.insert(circles.end(), island.begin(), island.end());
}

void IslandsWorld::build() {
    rng.seed(SEED);
    _set_islands(ISLANDS());
    lobby_circles = int(islands[0].size());
    _load_lobby();
    col_flat_floor();
    for (auto [i, j] : BRIDGE_PAIRS())
        bridges.push_back(_bridge_between(islands[size_t(i)], islands[size_t(j)]));
    _build_water();
    for (const auto& island : islands) _build_island(island);
    _build_bridges();
    _build_lobby();
}

float IslandsWorld::_bridge_dist(glm::vec2 p) const {
    float d = std::numeric_limits<float>::infinity();
    for (const BridgeSpan& s : bridges) d = std::min(d, _seg_dist(p, s.a, s.b));
    return d;
}

// A circle of radius 8.5 is walkable out to 7.65. Bridges add 1.1 m on each side of the centre
// line, and since that line runs to the circle centres it also carries the player across the
// closed rim.
bool IslandsWorld::is_walkable(glm::vec2 p) const {
    for (const IslandCircle& c : circles) {
        if (glm::distance(p, c.centre()) < c.r - WALK_MARGIN) return true;
    }
    return _bridge_dist(p) < BRIDGE_WALK_W / 2.0f;
}

bool IslandsWorld::in_lobby(glm::vec2 p) const {
    for (int i = 0; i < lobby_circles && i < int(circles.size()); ++i) {
        if (glm::distance(p, circles[size_t(i)].centre()) < circles[size_t(i)].r + 0.5f) return true;
    }
    return false;
}

// Picks a circle with a chance proportional to its area, then a point inside it, for up to 40
// tries.
glm::vec2 IslandsWorld::random_spawn_point(glm::vec2 avoid, float avoid_r, bool skip_lobby) {
    if (circles.empty()) return glm::vec2(0.0f);
    const size_t first = skip_lobby ? std::min(size_t(std::max(lobby_circles, 0)), circles.size()) : 0;
    float total = 0.0f;
    for (size_t i = first; i < circles.size(); ++i) total += circles[i].r * circles[i].r;
    for (int attempt = 0; attempt < 40 && first < circles.size(); ++attempt) {
        float pick = _unit() * total;
        size_t chosen = first;
        for (size_t i = first; i < circles.size(); ++i) {
            // Radii 6 and 4.5 weigh 36 and 20.25, so the larger circle is chosen about 64% of the
            // time.
            pick -= circles[i].r * circles[i].r;
            if (pick <= 0.0f) {
                chosen = i;
                break;
            }
        }
        const IslandCircle& c = circles[chosen];
        // The square root spreads points evenly over the disc; without it they would crowd around
        // the centre.
        const float dist = (c.r - WALK_MARGIN - 0.4f) * std::sqrt(_unit());
        const float angle = _unit() * glm::two_pi<float>();
        const glm::vec2 p = c.centre() + glm::vec2(pm::cos(angle), pm::sin(angle)) * dist;
        if (glm::distance(p, avoid) < avoid_r) continue;
        if (is_walkable(p) && is_clear(p, 0.45f)) return p;
    }
    // The fallback ignores avoid and skip_lobby, so it can lie in the lobby.
    return circles[0].centre();
}

std::vector<glm::vec2> IslandsWorld::coin_points(int count, uint64_t seed) {
    const uint64_t saved = rng.get_state();
    rng.seed(seed);
    std::vector<glm::vec2> out;
    const glm::vec2 far(std::numeric_limits<float>::infinity());
    for (int tries = 0; tries < 20 * count && int(out.size()) < count; ++tries) {
        glm::vec2 p = random_spawn_point(far, 0.0f, true);
        // This drops the lobby centre that random_spawn_point falls back to.
        if (in_lobby(p)) continue;
        bool crowded = false;
        for (glm::vec2 q : out) {
            if (glm::distance(p, q) < 1.1f) {
                crowded = true;
                break;
            }
        }
        if (!crowded) out.push_back(p);
    }
    rng.set_state(saved);
    return out;
}

std::vector<CoinSpot> IslandsWorld::coin_spots() {
    std::vector<CoinSpot> out;
    for (glm::vec2 p : coin_points(260, 4242)) out.push_back({p.x, p.y, 0});
    return out;
}

// Reserves nothing here; a derived world overrides it to hold ground free of props.
bool IslandsWorld::_keep_clear(glm::vec2, float) const {
    return false;
}

bool IslandsWorld::_in_other_circle(glm::vec2 p, const IslandCircle& self) const {
    for (const IslandCircle& c : circles) {
        // The values are compared as well as the address, so a copy of a circle still counts as
        // itself.
        if (&c == &self || (c.x == self.x && c.z == self.z && c.r == self.r)) continue;
        if (glm::distance(p, c.centre()) < 0.8f * c.r) return true;
    }
    return false;
}

void IslandsWorld::_prop_obstacle(glm::vec2 p, float r) {
    bool touches = is_walkable(p);
    for (size_t i = 0; !touches && i < circles.size(); ++i) {
        // A prop standing outside the walkable ring still counts when its radius r reaches into
        // it.
        touches = glm::distance(p, circles[i].centre()) < circles[i].r - WALK_MARGIN + r;
    }
    if (touches) _add_obstacle(p, r);
}
