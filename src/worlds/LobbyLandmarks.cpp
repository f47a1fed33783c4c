// The lobby's landmarks: the plaza and market squares, the standing-stone climb, the pillar towers and
// the rebirth board.
#include "worlds/LobbyLandmarks.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/FrozenRivers.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

glm::vec4 shade(glm::vec4 c, float f) {
    // Lightened by f (negative darkens by -f).
    if (f >= 0.0f) return glm::vec4(glm::vec3(c) + (glm::vec3(1.0f) - glm::vec3(c)) * f, 1.0f);
    return glm::vec4(glm::vec3(c) * (1.0f + f), 1.0f);
}

}  // namespace

LobbyLandmarks::LobbyLandmarks(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

// Scatters stones by trial: a point too near an accepted one is dropped, until enough stones lie
// or the tries run out. A dropped try takes two draws from the shared generator and an accepted
// one five, so changing the numbers here shifts what is drawn later in the build.
void LobbyLandmarks::_paving_stones(Batcher& b, glm::vec2 centre, float radius, int tries, size_t most,
                                    uint32_t col_a, uint32_t col_b) {
    std::vector<glm::vec2> stones;
    for (int t = 0; t < tries && stones.size() < most; ++t) {
        const float a = _unit() * TAU;
        // The square root spreads points evenly over the area: a draw of 0.25 lands at half the
        // reach, whose circle holds a quarter of the area. The 0.8 margin exceeds the largest
        // stone radius, 0.68, so stones stay inside the circle.
        const float d = (radius - 0.8f) * std::sqrt(_unit());
        const glm::vec2 p = centre + polar(a, d);
        bool near = false;
        // Two of the largest stones need 1.36 between their centres, so 1.5 keeps them from
        // touching.
        for (glm::vec2 q : stones) near = near || glm::distance(p, q) < 1.5f;
        if (near) continue;
        stones.push_back(p);
        const float r = _uniform(0.45f, 0.68f);
        const float yaw = _unit() * TAU;
        const glm::vec4 col = _unit() < 0.5f ? world_rgb(col_a) : world_rgb(col_b);
        Place::cyl(b, 6, v3(p, 0.012f), {r, 0.06f, r}, col, {0, yaw, 0});
    }
}

void LobbyLandmarks::build_plaza() {
    Batcher flat, tall;
    Place::cyl(flat, 32, {0, 0, 0}, {MeadowWorld::PLAZA_R + 0.5f, 0.06f, MeadowWorld::PLAZA_R + 0.5f},
               World::C_STONE_L);
    Place::cyl(flat, 32, {0, 0.005f, 0}, {MeadowWorld::PLAZA_R, 0.06f, MeadowWorld::PLAZA_R},
               world_rgb(0xcfd2da), {0, 0.05f, 0});
    for (int k = 0; k < 48; ++k) {
        const float a0 = TAU * float(k) / 48.0f, a1 = TAU * float(k + 1) / 48.0f;
        // The layers are stacked with small steps so that their top surfaces do not coincide: the
        // two discs end at 0.03 and 0.035, this fan lies at 0.037 and the paving stones end at
        // 0.042.
        flat.tri({0, 0.037f, 0}, v3(polar(a0, MeadowWorld::PLAZA_R), 0.037f),
                 v3(polar(a1, MeadowWorld::PLAZA_R), 0.037f), world_rgb(0xcfd2da));
    }
    _paving_stones(flat, glm::vec2(0.0f), MeadowWorld::PLAZA_R, 700, 110, 0xb9bdc8, 0xdfe2e8);
    for (int k = 0; k < 10; ++k) {
        const float a = TAU * float(k) / 10.0f + 0.2f;
        const glm::vec2 p = polar(a, MeadowWorld::PLAZA_R + 0.1f);
        // A lantern too close to a path or a feature is left out, not moved. Its position uses no
        // random draw, so a gap leaves the draws for the flowers below unchanged.
        if (_w.path_dist(p) < 1.2f || _w._near_lobby_feature(p, 0.6f)) continue;
        Place::cyl(tall, 6, v3(p, 0.9f), {0.13f, 1.8f, 0.13f}, World::C_WOOD_D);
        Place::box(tall, v3(p, 1.9f), {0.34f, 0.36f, 0.34f}, world_rgb(0x3a3f4d), {0, a, 0});
        Place::box(tall, v3(p, 1.9f), {0.26f, 0.26f, 0.36f}, world_rgb(0xffe28a), {0, a, 0});
        Place::cone(tall, 4, v3(p, 2.2f), {0.3f, 0.24f, 0.3f}, world_rgb(0x3a3f4d), {0, a + 0.78f, 0});
        _w._add_obstacle(p, 0.22f, 2.3f);
    }
    for (int k = 0; k < 14; ++k) {
        const float a = _unit() * TAU;
        const glm::vec2 p = polar(a, MeadowWorld::PLAZA_R + _uniform(1.0f, 2.2f));
        if (_w.path_dist(p) < 0.6f || _w.frozen_rivers().river_dist(p) < 1.0f) continue;
        const float yaw = _unit() * TAU;
        const float s = _uniform(0.8f, 1.1f);
        _w._flower(flat, Low::xf(v3(p, 0.0f), {0, yaw, 0}), s);
    }
    if (auto* m = flat.instance(&_w, false)) m->name = "Plaza";
    if (auto* m = tall.instance(&_w, true)) m->name = "PlazaLanterns";
}

void LobbyLandmarks::build_market() {
    Batcher b;
    const glm::vec3 c = v3(MeadowWorld::MARKET_C, 0.0f);
    Place::cyl(b, 32, c, {MeadowWorld::MARKET_R + 0.5f, 0.06f, MeadowWorld::MARKET_R + 0.5f},
               World::C_STONE_L);
    for (int k = 0; k < 48; ++k) {
        const float a0 = TAU * float(k) / 48.0f, a1 = TAU * float(k + 1) / 48.0f;
        b.tri(c + glm::vec3(0, 0.037f, 0),
              v3(MeadowWorld::MARKET_C + polar(a0, MeadowWorld::MARKET_R), 0.037f),
              v3(MeadowWorld::MARKET_C + polar(a1, MeadowWorld::MARKET_R), 0.037f), world_rgb(0xd6d0c4));
    }
    _paving_stones(b, MeadowWorld::MARKET_C, MeadowWorld::MARKET_R, 600, 90, 0xc4bcae, 0xe6e0d4);
    for (int k = 0; k < 10; ++k) {
        const float a = TAU * float(k) / 10.0f + 0.3f;
        const glm::vec2 p = MeadowWorld::MARKET_C + polar(a, MeadowWorld::MARKET_R + 0.1f);
        if (_w.path_dist(p) < 1.2f || _w._near_lobby_feature(p, 0.6f)) continue;
        Place::cyl(b, 6, v3(p, 0.9f), {0.1f, 1.8f, 0.1f}, World::C_WOOD_D);
        Place::box(b, v3(p, 1.9f), {0.32f, 0.36f, 0.32f}, World::C_YELLOW);
        Place::cone(b, 4, v3(p, 2.2f), {0.3f, 0.25f, 0.3f}, World::C_WOOD_D, {0, PI / 4.0f, 0});
        _w.col_cyl(p, 0.15f, 1.8f);
        if (MeadowWorld::FESTIVAL) _w.torches.push_back(v3(p, 1.9f));
    }
    if (auto* m = b.instance(&_w, true)) m->name = "Market";
}

void LobbyLandmarks::_standing_stone(Batcher& b, glm::vec2 p, float yaw, float h, float w, float d) {
    const glm::vec3 rot(0, yaw, 0);
    Place::box(b, v3(p, h / 2.0f), {w, h, d}, h > 1.2f ? World::C_STONE : World::C_STONE_L, rot);
    Place::box(b, v3(p, 0.12f), {w + 0.2f, 0.24f, d + 0.2f}, World::C_STONE_D, rot);
    Place::box(b, v3(p, h + 0.02f), {0.8f * w, 0.05f, 0.8f * d}, World::C_GRASS_D, rot);
    // The collider covers the body alone; the wider plinth and the grass cap are only drawn.
    _w.col_box(Low::xf(v3(p, h / 2.0f), rot), {w, h, d});
    _w._add_obstacle(p, 0.6f * std::max(w, d), 0.0f);
}

void LobbyLandmarks::build_parkour() {
    Batcher b;
    const glm::vec2 c(0.0f, -2.5f);
    for (const ParkourStone& s : PARKOUR) {
        const glm::vec2 p = c + polar(s.angle * DEG, 6.0f);
        const glm::vec2 to_c = c - p;
        _standing_stone(b, p, pm::atan2(to_c.x, to_c.y), s.h, s.w, s.d);
    }
    const glm::vec2 p = c + polar(342.0f * DEG, 6.0f);
    const glm::vec2 to_c = c - p;
    // The quarter turn lays the gateway's long axis along the radius: the uprights stand 4.4 and
    // 7.6 from c, and the opening faces along the ring of stones.
    const float yaw = pm::atan2(to_c.x, to_c.y) + PI / 2.0f;
    const glm::vec2 side(pm::cos(yaw), -pm::sin(yaw));
    _standing_stone(b, p - 1.6f * side, yaw, 2.9f, 0.9f, 0.9f);
    _standing_stone(b, p + 1.6f * side, yaw, 2.9f, 0.9f, 0.9f);
    // The lintel spans heights 2.9 to 3.5, so it rests on the 2.9 uprights, and the gift is placed
    // at its top.
    Place::box(b, v3(p, 3.2f), {4.3f, 0.6f, 1.0f}, World::C_STONE, {0, yaw, 0});
    Place::box(b, v3(p, 3.51f), {4.1f, 0.04f, 0.85f}, world_rgb(0xa9b0bd), {0, yaw, 0});
    _w.col_box(Low::xf(v3(p, 3.2f), {0, yaw, 0}), {4.3f, 0.6f, 1.0f});
    _w.gifts.push_back({p.x, 3.5f, p.y});
    if (auto* m = b.instance(&_w, true)) m->name = "Parkour";
}

void LobbyLandmarks::build_towers() {
    // A generator of its own with a fixed seed keeps this search, whose number of draws varies,
    // from shifting the shared one.
    engine::Rng tr(6060);
    for (int i = 0; i < TOWER_COUNT; ++i) {
        const float base = TAU * float(i) / float(TOWER_COUNT) + 0.5f;
        bool found = false;
        glm::vec2 spot{0.0f};
        for (int k = 0; k < 80 && !found; ++k) {
            // k / 20 is an integer division, so the first 20 tries stay on the base bearing and
            // later ones swing up to 0.35 radians, about 20 degrees, to either side. Bases are 60
            // degrees apart, so neighbours keep about 20 degrees between them. Try 0 uses TOWER_R
            // exactly; the others range from 30.4 to 47.5.
            const float a = base + float(tr.randf_range(-0.35, 0.35)) * float(std::min(1, k / 20));
            const float r = k == 0 ? TOWER_R : TOWER_R * float(tr.randf_range(0.8, 1.25));
            const glm::vec2 p = polar(a, r);
            if (_w.biome_at(p) != 0 || glm::length(p) > MeadowWorld::R_START - 9.0f ||
                _w.coast_dist(p) < 8.0f || _w.frozen_rivers().ice_dist(p) < 4.0f || _w.path_dist(p) < 3.0f ||
                !_w.is_clear(p, 3.5f))
                continue;
            spot = p;
            found = true;
        }
        // After 80 failed tries the tower is dropped, so the tower list can gain fewer than
        // TOWER_COUNT entries and its indices need not match i.
        if (!found) continue;
        // The value is unused, but the draw advances the sequence; without it the later towers
        // could move.
        tr.randf();
        const glm::mat4 t = Low::xf(v3(spot, 0.0f), {0, MeadowWorld::TOWER_YAW_DEG * DEG, 0});
        _w._pillars(_w.chunk(spot, true), t, false, MeadowWorld::TOWER_H_SCALE);
        _w._add_obstacle(spot, 2.6f, 0.0f);
        _w.gifts.push_back({spot.x, MeadowWorld::TOWER_TOP + 0.1f, spot.y});
        _w.towers.push_back(t);
    }
}

void LobbyLandmarks::build_rebirth_board() {
    const engine::Json* rb = engine::jobj(_w._econ, "rebirth");
    if (!rb) return;
    rebirth_pos = {float(engine::jreal(*rb, "x", 0.0)), float(engine::jreal(*rb, "z", 0.0))};
    rebirth_r = float(engine::jreal(*rb, "r", 1.8));
    // The board stands 2.7 from the zone's centre towards -z. Its base is 1.4 deep, so the front
    // edge is 2.0 from that centre, and the zone's rim at the default radius ends at 1.95.
    const glm::vec2 bp = rebirth_pos + glm::vec2(0.0f, -2.7f);
    const glm::vec3 o = v3(bp, 0.0f);
    Batcher b;
    const glm::vec4 pil = world_rgb(0x4a4258), gold = world_rgb(0xffd23f), purple = world_rgb(0x8a5ce8);
    Place::box(b, o + glm::vec3(0, 0.15f, 0), {4.4f, 0.3f, 1.4f}, World::C_STONE_L);
    for (float sx : {-1.75f, 1.75f}) {
        Place::box(b, o + glm::vec3(sx, 1.85f, 0), {0.6f, 3.4f, 0.7f}, pil);
        Place::box(b, o + glm::vec3(sx, 3.6f, 0), {0.8f, 0.2f, 0.85f}, gold);
        Place::box(b, o + glm::vec3(sx, 0.45f, 0), {0.8f, 0.3f, 0.85f}, shade(pil, -0.2f));
    }
    Place::box(b, o + glm::vec3(0, 3.85f, 0), {4.4f, 0.5f, 0.9f}, shade(pil, 0.1f));
    Place::box(b, o + glm::vec3(0, 3.85f, 0.47f), {3.6f, 0.16f, 0.04f}, gold);
    // The panel exactly fills the gap between the posts: their inner faces are at 1.75 - 0.3 =
    // 1.45 on each side, and it is 2.9 wide.
    Place::box(b, o + glm::vec3(0, 1.95f, -0.1f), {2.9f, 3.0f, 0.2f}, world_rgb(0x221a33));
    const float radii[3] = {1.05f, 0.7f, 0.35f};
    const glm::vec4 discs[3] = {world_rgb(0x3b2a66), shade(purple, 0.2f), world_rgb(0xe8dcff)};
    // Turned a quarter about x, the discs face along z. Each smaller one sits 0.03 further
    // forward, so the front faces at 0.06, 0.09 and 0.12 leave rings of the larger discs visible.
    for (int k = 0; k < 3; ++k)
        Place::cyl(b, 24, o + glm::vec3(0, 2.0f, 0.03f + 0.03f * float(k)), {radii[k], 0.06f, radii[k]},
                   discs[k], {PI / 2.0f, 0, 0});
    for (int k = 0; k < 16; ++k) {
        const float a = TAU * float(k) / 16.0f;
        // Turning each piece by a keeps its long side along the circle. Sixteen pieces of 0.42
        // nearly fill the 6.9 circumference, and the even count lets the two colours alternate all
        // the way round.
        Place::box(b, o + glm::vec3(1.1f * pm::cos(a), 2.0f + 1.1f * pm::sin(a), 0.1f), {0.12f, 0.42f, 0.12f},
                   k % 2 == 0 ? gold : purple, {0, 0, a});
    }
    _w.col_box(Low::xf(o + glm::vec3(0, 2.0f, 0)), {4.4f, 4.0f, 1.0f});
    _w._add_obstacle(bp, 2.4f, 0.0f);
    const glm::vec3 z = v3(rebirth_pos, 0.0f);
    Place::cyl(b, 20, z + glm::vec3(0, 0.05f, 0), {rebirth_r + 0.15f, 0.08f, rebirth_r + 0.15f},
               World::C_STONE_L);
    Place::cyl(b, 20, z + glm::vec3(0, 0.08f, 0), {rebirth_r, 0.06f, rebirth_r}, shade(purple, 0.3f));
    if (auto* m = b.instance(&_w, true)) m->name = "RebirthBoard";
    auto* l = _w.label("REBIRTH", {bp.x, 4.7f, bp.y}, 64, world_rgb(0xffe9a8), world_rgb(0x3b2a66));
    l->outline_size = 18;
    l->pixel_size = 0.011f;
}
