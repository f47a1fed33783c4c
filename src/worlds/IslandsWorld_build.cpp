// The islands world's geometry: the sea and its decor, each island's land, decals and props, the bridges.
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/render/Primitives.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/IslandsWorld.h"

namespace {

// Plan points are vec2, so their y holds the world's z.
glm::vec2 dir_at(float angle) {
    return {pm::cos(angle), pm::sin(angle)};
}
glm::mat4 ground_xf(glm::vec2 p, float yaw) {
    return Low::xf({p.x, 0.0f, p.y}, {0.0f, yaw, 0.0f});
}

}  // namespace

// Makes the sea plane, a pale disc of shallows around each circle, and the lily pads. It needs the
// bridge spans already filled in, since pads keep away from them.
void IslandsWorld::_build_water() {
    auto sea_mesh = engine::Mesh::make();
    sea_mesh->add_surface(engine::primitives::plane({500.0f, 500.0f}),
                          engine::Material::unshaded_color(C_WATER));
    auto* sea = add<engine::MeshInstance3D>(sea_mesh);
    sea->name = "Sea";
    sea->position = {0.0f, WATER_Y, 0.0f};
    sea->cast_shadow = false;

    Batcher b;
    for (const IslandCircle& c : circles) {
        const float yaw = _unit() * TAU;
        // The shallows reach 2.4 m past the land and lie just above the sea plane, so the two
        // surfaces do not flicker against each other.
        Place::cyl(b, 18, {c.x, WATER_Y + 0.02f, c.z}, {c.r + 2.4f, 0.04f, c.r + 2.4f}, C_SHALLOW,
                   {0, yaw, 0});
    }
    int pads = 0;
    // The limit on tries ends the loop even when too few spots are free, so there may be fewer
    // than 46 pads.
    for (int tries = 0; tries < 600 && pads < 46 && !circles.empty(); ++tries) {
        const IslandCircle& c = circles[rng.randi() % circles.size()];
        const float angle = _unit() * TAU;
        const float dist = c.r + _uniform(1.0f, 7.0f);
        const glm::vec2 p = c.centre() + dir_at(angle) * dist;
        bool reject = _bridge_dist(p) < 2.0f;
        for (size_t i = 0; !reject && i < circles.size(); ++i) {
            reject = glm::distance(p, circles[i].centre()) < circles[i].r + 0.8f;
        }
        if (reject) continue;
        const float size = _uniform(0.35f, 0.9f);
        const float yaw = _unit() * TAU;
        const glm::vec4 col = _unit() < 0.6f ? C_LILY : C_LEAF2;
        Place::cyl(b, 9, {p.x, WATER_Y + 0.07f, p.y}, {size, 0.05f, size}, col, {0, yaw, 0});
        ++pads;
    }
    if (auto* m = b.instance(this, false)) m->name = "WaterDecor";
}

// Gathers one island into two batches, low ground cover and tall props. Each pass runs over all
// the circles before the next begins, and since every pass draws from the shared generator,
// reordering them changes the plants.
void IslandsWorld::_build_island(const std::vector<IslandCircle>& island) {
    Batcher ground, tall;
    for (const IslandCircle& c : island) _land(ground, c);
    _decals(ground, island);
    for (const IslandCircle& c : island) _rim_plants(ground, tall, c);
    for (const IslandCircle& c : island) _ground_cover(ground, tall, c);
    if (!island.empty()) _pillar_cluster(tall, island[0]);
    if (auto* m = ground.instance(this, false)) m->name = "IslandGround";
    if (auto* m = tall.instance(this, true)) m->name = "IslandProps";
}

void IslandsWorld::_land(Batcher& b, const IslandCircle& c) {
    // The stone base runs from -0.35 down to 0.95 below the water level, so its lower end stays
    // hidden.
    const float depth = -WATER_Y + 0.6f;
    const float base_yaw = _unit() * TAU;
    Place::cyl(b, 9, {c.x, -0.35f - depth / 2.0f, c.z}, {0.94f * c.r, depth, 0.94f * c.r}, C_STONE,
               {0, base_yaw, 0});
    const float top_yaw = _unit() * TAU;
    // The turf is 0.5 thick and centred at -0.25, which puts its top at ground height zero and
    // sinks its bottom 0.15 into the stone.
    Place::cyl(b, 13, {c.x, -0.25f, c.z}, {c.r, 0.5f, c.r}, C_GRASS, {0, top_yaw, 0}, 0.985f);
    const int n = int(std::floor(1.7f * c.r));
    const glm::vec4 stones[3] = {C_STONE, C_STONE_D, C_STONE_L};
    for (int k = 0; k < n; ++k) {
        // Rocks are spaced evenly and then nudged: a circle of radius 6 gets ten, 36 degrees
        // apart, each moved by up to about 9 degrees.
        const float angle = TAU * float(k) / float(n) + _uniform(-0.15f, 0.15f);
        const float size = _uniform(0.8f, 1.5f);
        const glm::vec2 p = c.centre() + dir_at(angle) * (c.r - 0.35f * size + _uniform(-0.1f, 0.3f));
        const float top = _uniform(-0.55f, -0.18f);
        // The height is taken from the rock's top, so each one ends half a metre below the water
        // wherever its top lies.
        const float h = top - WATER_Y + 0.5f;
        const glm::vec4 col = stones[rng.randi() % 3];
        const float yaw = _unit() * TAU;
        Place::cyl(b, 6, {p.x, top - h / 2.0f, p.y}, {size, h, size}, col, {0, yaw, 0});
    }
}

// Lays dirt patches near each circle's middle, then a trail from the centre toward each bridge
// that starts there. The running _decal_y starts over for each island.
void IslandsWorld::_decals(Batcher& b, const std::vector<IslandCircle>& island) {
    _decal_y = 0.0f;
    for (const IslandCircle& c : island) {
        // A circle of radius 8.5 gets 2 + 2 = 4 patches, the third of them darker.
        const int n = 2 + int(std::floor(c.r / 3.0f));
        for (int k = 0; k < n; ++k) {
            const float angle = _unit() * TAU;
            const glm::vec2 p = c.centre() + dir_at(angle) * _uniform(0.0f, 0.45f * c.r);
            const float pr = _uniform(0.3f * c.r, 0.55f * c.r);
            const float yaw = _unit() * TAU;
            const float stretch = _uniform(0.85f, 1.15f);
            Place::cyl(b, 8, {p.x, _next_decal_y(), p.y}, {pr * stretch, 0.03f, pr},
                       k % 3 == 2 ? C_DIRT_D : C_DIRT, {0, yaw, 0});
        }
    }
    for (const BridgeSpan& s : bridges) {
        for (const IslandCircle& c : island) {
            glm::vec2 other;
            // Exact comparison works because _bridge_between copies the centres unchanged into the
            // span; a span whose ends were altered would get no trail.
            if (c.centre() == s.a) {
                other = s.b;
            } else if (c.centre() == s.b) {
                other = s.a;
            } else {
                continue;
            }
            const glm::vec2 dir = glm::normalize(other - c.centre());
            // A radius of 6.5 gives five patches, from the centre out to 4.8 m.
            const int n = int(std::floor(c.r / 1.2f));
            for (int k = 0; k < n; ++k) {
                const glm::vec2 p = c.centre() + dir * (1.2f * float(k));
                const float yaw = _unit() * TAU;
                Place::cyl(b, 7, {p.x, _next_decal_y(), p.y}, {1.4f, 0.03f, 1.4f}, C_DIRT, {0, yaw, 0});
            }
        }
    }
}

// Scatters plants and rocks over the outer fifth of a circle. Spots in a neighbouring circle, near
// a bridge, near the world's origin or near a lobby feature are dropped, not tried again, so busy
// circles end up sparser.
void IslandsWorld::_rim_plants(Batcher& ground, Batcher& tall, const IslandCircle& c) {
    const int tries = int(std::floor(2.6f * c.r));
    for (int i = 0; i < tries; ++i) {
        const float a = _unit() * TAU;
        glm::vec2 p = c.centre() + dir_at(a) * (c.r * _uniform(0.8f, 1.0f));
        if (_in_other_circle(p, c) || _bridge_dist(p) < 2.6f || glm::length(p) < 3.5f ||
            _near_lobby_feature(p, 1.5f) || _keep_clear(p)) {
            continue;
        }
        const float yaw = _unit() * TAU;
        float roll = _unit();
        // Palms and leafy trees only on the side of the circle toward -z.
        if (pm::sin(a) > -0.25f && roll >= 0.5f && roll < 0.8f) roll = _uniform(0.0f, 0.5f);
        if (roll < 0.32f) {
            _fern(ground, ground_xf(p, yaw), _uniform(0.9f, 1.4f));
        } else if (roll < 0.5f) {
            _bush(ground, ground_xf(p, yaw), _uniform(0.8f, 1.2f));
        } else if (roll < 0.7f) {
            const float s = _uniform(0.9f, 1.3f);
            const glm::vec2 out = glm::normalize(p - c.centre());
            // A palm is moved out to the very rim, so it must be tested against the neighbouring
            // circles a second time.
            p = c.centre() + out * (c.r * _uniform(0.96f, 1.04f));
            if (_in_other_circle(p, c)) continue;
            // This yaw points the palm's local -z away from the circle's centre.
            _palm(tall, ground_xf(p, pm::atan2(-out.x, -out.y)), s);
            _prop_obstacle(p, 0.35f * s);
        } else if (roll < 0.8f) {
            const float s = _uniform(0.9f, 1.25f);
            _round_tree(tall, ground_xf(p, yaw), s);
            _prop_obstacle(p, 0.4f * s);
        } else if (roll < 0.92f) {
            const float s = _uniform(0.6f, 1.2f);
            _rock(tall, ground_xf(p, yaw), s);
            _prop_obstacle(p, 0.5f * s);
        } else {
            _flower(ground, ground_xf(p, yaw), _uniform(1.0f, 1.5f));
        }
    }
}

// Spreads small plants evenly over the inner 78% of a circle's radius. Within 4 m of the world's
// origin only tufts and pebbles appear: a roll of 0.75 or more there places nothing.
void IslandsWorld::_ground_cover(Batcher& ground, Batcher& tall, const IslandCircle& c) {
    const int tries = int(std::floor(2.2f * c.r));
    for (int i = 0; i < tries; ++i) {
        const float angle = _unit() * TAU;
        const glm::vec2 p = c.centre() + dir_at(angle) * (0.78f * c.r * std::sqrt(_unit()));
        if (_bridge_dist(p) < 1.6f || _near_lobby_feature(p, 1.2f) ||
            glm::distance(p, glm::vec2(0, 3)) < 1.5f || _keep_clear(p)) {
            continue;
        }
        const float yaw = _unit() * TAU;
        const float roll = _unit();
        const bool away = glm::length(p) > 4.0f;
        if (roll < 0.6f) {
            _tuft(ground, ground_xf(p, yaw), _uniform(0.8f, 1.3f));
        } else if (roll < 0.75f) {
            _pebble(ground, ground_xf(p, yaw), _uniform(0.2f, 0.4f));
        } else if (roll < 0.88f && away) {
            _flower(ground, ground_xf(p, yaw), _uniform(0.6f, 0.9f));
        } else if (away) {
            _stump(tall, ground_xf(p, yaw));
            _prop_obstacle(p, 0.62f);
        }
    }
}

// Tries 20 points on a ring at 86% of the radius and builds one cluster at the first free one; if
// none is free, the island goes without.
void IslandsWorld::_pillar_cluster(Batcher& tall, const IslandCircle& m) {
    for (int i = 0; i < 20; ++i) {
        const glm::vec2 p = m.centre() + dir_at(_unit() * TAU) * (0.86f * m.r);
        if (_in_other_circle(p, m) || _bridge_dist(p) < 3.5f || glm::length(p) < 5.0f ||
            _near_lobby_feature(p, 3.0f) || _keep_clear(p, 2.2f)) {
            continue;
        }
        _pillars(tall, ground_xf(p, _unit() * TAU));
        _prop_obstacle(p, 1.5f);
        return;
    }
}

void IslandsWorld::_build_bridges() {
    Batcher b;
    for (const BridgeSpan& s : bridges) _bridge(b, s);
    if (auto* m = b.instance(this, true)) m->name = "Bridges";
}

// Lays planks only where the span crosses water, then fits beams, end posts and piles to the
// stretch they cover. The span itself runs between circle centres, so much of it lies over land.
void IslandsWorld::_bridge(Batcher& b, const BridgeSpan& span) {
    const glm::vec2 dir = glm::normalize(span.b - span.a);
    const glm::vec2 perp(-dir.y, dir.x);
    const float yaw = pm::atan2(dir.x, dir.y);
    const float total = glm::distance(span.a, span.b);
    float first = -1.0f, last = -1.0f;
    int k = 0;
    // A step of 0.52 with planks 0.46 deep leaves gaps of 0.06.
    for (float d = 0.0f; d < total; d += 0.52f) {
        const glm::vec2 p = span.a + dir * d;
        bool over_land = false;
        for (const IslandCircle& c : circles) {
            // Land counts from 0.15 inside the rim, so the end planks can overlap the turf
            // slightly.
            if (glm::distance(p, c.centre()) < c.r - 0.15f) {
                over_land = true;
                break;
            }
        }
        if (over_land) continue;
        // No distance is negative, so -1 marks that no plank has been laid yet.
        if (first < 0.0f) first = d;
        last = d;
        const float y = -0.07f + _uniform(-0.03f, 0.03f);
        const float rx = _uniform(-0.03f, 0.03f);
        const float ry = yaw + _uniform(-0.05f, 0.05f);
        const float w = 2.7f + _uniform(-0.2f, 0.2f);
        Place::box(b, {p.x, y, p.y}, {w, 0.16f, 0.46f}, k % 3 == 1 ? C_WOOD_L : C_WOOD, {rx, ry, 0});
        ++k;
    }
    // When the circles overlap along the whole span there are no planks, and first and last would
    // still be -1.
    if (k == 0) return;
    // The beams reach past the outer planks: planks from 5.72 to 13.0 give beams from 5.12 to
    // 13.6, a length of 8.48.
    first -= 0.6f;
    last += 0.6f;
    const glm::vec2 mid = span.a + dir * ((first + last) / 2.0f);
    const float length = last - first;
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec2 sp = mid + perp * (1.2f * side);
        Place::box(b, {sp.x, -0.27f, sp.y}, {0.22f, 0.25f, length}, C_WOOD_D, {0, yaw, 0});
        for (float d : {first + 0.3f, last - 0.3f}) {
            const glm::vec2 q = span.a + dir * d + perp * (1.35f * side);
            Place::cyl(b, 6, {q.x, 0.25f, q.y}, {0.16f, 1.0f, 0.16f}, C_WOOD_D);
        }
        // Piles start 2 m in and stop 1 m short of the far end. A length of 8.48 gets them at 2.0
        // and 5.2 from the start, on each side.
        for (float d = first + 2.0f; d < last - 1.0f; d += 3.2f) {
            const glm::vec2 q = span.a + dir * d + perp * (1.1f * side);
            Place::cyl(b, 6, {q.x, -2.1f, q.y}, {0.2f, 3.6f, 0.2f}, C_TRUNK);
        }
    }
}
