// The moon sector: the crater plan, the crater bowls with their lips and collision, and the moon props.
#include "worlds/MoonCraters.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/MeadowWorld.h"
#include "worlds/MoonBase.h"
#include "worlds/PlanMath.h"

namespace {

constexpr int SEGS = 28;   // around a crater, shared with the ground's rim points
constexpr int RINGS = 11;  // from the rim (0) to the centre

}  // namespace

MoonCraters::MoonCraters(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

// The first match in plan order wins and the rim itself counts as outside. Planned craters keep 3
// m between rims, so up to a margin of 1.5 at most one can match; a list from set_craters has no
// such promise.
int MoonCraters::crater_at(glm::vec2 p, float margin) const {
    for (size_t i = 0; i < _craters.size(); ++i) {
        const Crater& c = _craters[i];
        if (glm::distance(p, glm::vec2(c.x, c.z)) < c.r + margin) return int(i);
    }
    return -1;
}

// A bad index gives level ground, so crater_at's -1 can be passed straight in. The bowl is a
// parabola: for r = 5 it is 1.8 deep at the centre and 1.35 deep at 2.5 m. Beyond the rim k stops
// at 1 and the height is 0. The drawn mesh adds small wobbles that this value leaves out.
float MoonCraters::crater_y(int i, glm::vec2 p) const {
    if (i < 0 || size_t(i) >= _craters.size()) return 0.0f;
    const Crater& c = _craters[size_t(i)];
    // Guards the division by r below.
    if (c.r <= 0.0f) return 0.0f;
    const float k = std::min(glm::distance(p, glm::vec2(c.x, c.z)) / c.r, 1.0f);
    return -CRATER_DEPTH * c.r * (1.0f - k * k);
}

// Candidates are drawn at random and dropped when they break a spacing rule, up to 600 tries for
// 18 craters, so the plan may hold fewer. Without a moon biome it stays empty. The list is cleared
// first, so planning again does not add to it.
void MoonCraters::plan_craters() {
    _craters.clear();
    const int mb = _w.biome_by_id("moon", true);
    if (mb < 0) return;
    // A stream of its own: the plan must not move when other builders change their draws.
    engine::Rng own(4711);
    const glm::vec2 gate = _w.gate_dir(mb) * MeadowWorld::R_START;
    const float lo = (_w.biome_defs[size_t(mb)].dir - MeadowWorld::SECTOR_HALF) * DEG;
    const glm::vec2 edge_n(-pm::sin(lo), pm::cos(lo));  // normal of the lower edge, into the sector
    for (int t = 0; t < 600 && _craters.size() < 18; ++t) {
        // Three values are drawn before any test, so a rejected candidate uses up as much of the
        // stream as an accepted one. Changing a rule below alters which candidates pass, not the
        // candidates themselves.
        const float a = float(own.randf_range(-21.0, 45.0)) * DEG;
        const float d = float(own.randf_range(62.0, 140.0));
        const float r = float(own.randf_range(2.8, 6.0));
        const glm::vec2 p = polar(a, d);
        // Each margin is measured from the rim, so r is added: a crater of radius 4 needs its
        // centre 19 m from the landing set.
        if (glm::distance(p, MoonBase::SET_C) < r + 15.0f) continue;
        if (glm::distance(p, gate) < r + 12.0f) continue;
        // The edge line passes through the origin, so the dot product is the signed distance from
        // it in metres. Points beyond the edge come out negative and are dropped too.
        if (glm::dot(p, edge_n) < r + 27.0f) continue;
        bool bad = false;
        for (glm::vec2 rk : MoonBase::ROCKETS) bad = bad || glm::distance(p, rk) < r + 11.0f;
        // Twelve points on a circle 3.5 m outside the rim stand in for the whole outline; each
        // must lie in the moon biome and 5 m inside the wall radius.
        for (int k = 0; k < 12 && !bad; ++k) {
            const glm::vec2 q = p + polar(TAU * float(k) / 12.0f, r + 3.5f);
            bad = _w.biome_at(q) != mb || glm::length(q) > MeadowWorld::R_WALL - 5.0f;
        }
        // The lips reach 1.3 m out from each rim, so a 3 m gap leaves at least 0.4 m between two
        // of them.
        for (const Crater& c : _craters) bad = bad || glm::distance(p, glm::vec2(c.x, c.z)) < r + c.r + 3.0f;
        if (!bad) _craters.push_back({p.x, p.y, r});
    }
}

// Needs the plan to exist already. Wobble, shade, pebbles and rocks all draw from the shared
// generator, so adding, dropping or reordering a draw changes every later crater and whatever
// draws after this step.
void MoonCraters::build_craters() {
    const glm::vec4 rim_lit = world_rgb(0xaeb2bd), floor_dk = world_rgb(0x6a6e7b), lip = world_rgb(0xc4c8d2);
    const glm::vec4 lip_out = ColorOps::darken(lip, 0.05f), pebble = ColorOps::darken(lip, 0.1f);
    const glm::vec4 rock = world_rgb(0x62667a);
    for (const Crater& cr : _craters) {
        const glm::vec2 c(cr.x, cr.z);
        const float r = cr.r, deep = CRATER_DEPTH * r;
        float wob[RINGS + 1][SEGS][2] = {};
        // Rows 1 to 10 are the inner ones, RINGS - 1. Row 0 keeps zero wobble so the rim stays a
        // true circle at height 0 and meets the lip without a gap.
        for (int j = 1; j <= 10; ++j) {
            for (int k = 0; k < SEGS; ++k) {
                wob[j][k][0] = _uniform(-0.07f, 0.07f);
                wob[j][k][1] = _uniform(-0.06f, 0.06f);
            }
        }
        // Wrapping k makes the last column reuse the first one's wobble and close the seam. Row 0
        // is the rim and row RINGS has radius 0, so all its points fall on the centre. For r = 5,
        // row 5 without wobble lies at radius 2.73 and height -1.26.
        auto grid = [&](int k, int j) {
            const int kk = k % SEGS;
            const float rad = r * (1.0f - float(j) / float(RINGS)) * (1.0f + wob[j][kk][0]);
            const float q = std::min(rad / r, 1.0f);
            const glm::vec2 g = c + polar(TAU * float(kk) / float(SEGS), rad);
            return glm::vec3(g.x, -deep * (1.0f - q * q) * (1.0f + wob[j][kk][1]), g.y);
        };
        Batcher& flat = _w.chunk(c, false);
        Batcher& solid = _w.chunk(c, true);
        // The corners that are drawn are also gathered here, three per triangle, so collision
        // follows the wobbled surface and not the plain parabola.
        std::vector<glm::vec3> col;
        for (int j = 0; j < RINGS; ++j) {
            for (int k = 0; k < SEGS; ++k) {
                const glm::vec3 a0 = grid(k, j), a1 = grid(k + 1, j), b0 = grid(k, j + 1),
                                b1 = grid(k + 1, j + 1);
                // d is the quad's mean depth, 0 at the rim and 1 at the floor; the clamp is needed
                // because wobble can push points below deep. The smooth curve then favours the rim
                // colour near the top: d = 0.25 mixes in only 0.16 of the floor colour.
                const float d = std::clamp(0.5f * (-a0.y - b1.y) / deep, 0.0f, 1.0f);
                glm::vec4 cc = ColorOps::mix(rim_lit, floor_dk, d * d * (3.0f - 2.0f * d));
                const glm::vec2 mid = 0.5f * (glm::vec2(a0.x, a0.z) + glm::vec2(b1.x, b1.z)) - c;
                const float ml = glm::length(mid);
                // A painted light: quads on the side toward (-0.5, 0.8) get a positive value and
                // those opposite a negative one. It fades to nothing with depth through the factor
                // 1 - d.
                const float lit =
                    ml > 0.0f ? std::clamp(glm::dot(mid / ml, glm::vec2(-0.5f, 0.8f)), -1.0f, 1.0f) : 0.0f;
                cc = ColorOps::lighten(cc, 0.06f * (1.0f - d) * lit);
                cc = ColorOps::darken(cc, _uniform(0.0f, 0.03f));
                // In the innermost row b0 and b1 are the same point, so a second triangle would
                // have no area.
                if (j == RINGS - 1) {
                    flat.tri(a0, a1, b0, cc);
                    col.insert(col.end(), {a0, a1, b0});
                } else {
                    flat.tri(a0, a1, b1, cc);
                    flat.tri(a0, b1, b0, cc);
                    col.insert(col.end(), {a0, a1, b1, a0, b1, b0});
                }
            }
        }
        // The lip: a low ring raised on the ground around the rim.
        auto ring = [&](int k, float rad, float y) {
            const glm::vec2 g = c + polar(TAU * float(k % SEGS) / float(SEGS), rad);
            return glm::vec3(g.x, y, g.y);
        };
        // The inner circle repeats the bowl's row 0. The crest lies 0.35 m out at height 0.14, and
        // the outer edge ends at 0.01, just above level ground.
        for (int k = 0; k < SEGS; ++k) {
            const glm::vec3 i0 = ring(k, r, 0.0f), i1 = ring(k + 1, r, 0.0f);
            const glm::vec3 c0 = ring(k, r + 0.35f, 0.14f), c1 = ring(k + 1, r + 0.35f, 0.14f);
            const glm::vec3 o0 = ring(k, r + 1.3f, 0.01f), o1 = ring(k + 1, r + 1.3f, 0.01f);
            flat.quad(i0, i1, c1, c0, lip);
            flat.quad(c0, c1, o1, o0, lip_out);
            col.insert(col.end(), {i0, i1, c1, i0, c1, c0, c0, c1, o1, c0, o1, o0});
            // Pebbles go to k = 0, 5, 10, 15, 20 and 25, six per crater, at 0.5 to 1.1 m from the
            // rim, which is the outer slope of the lip.
            if (k % 5 == 0) {
                const float e = _uniform(0.5f, 1.1f);
                const float s = _uniform(0.18f, 0.35f);
                const float yaw = _uniform(0.0f, TAU);
                const glm::vec2 g = c + polar(TAU * float(k) / float(SEGS), r + e);
                Place::dome(solid, 7, 3, {g.x, 0.05f, g.y}, {1.4f * s, s, s}, pebble, {0, yaw, 0});
            }
        }
        _w.col_tris(col);
        const int n = _int(1, 3);
        for (int i = 0; i < n; ++i) {
            // Up to 0.45 r from the centre the bowl still has about 80 percent of its depth, so
            // the rocks stay on the floor. height_at supplies the bowl's height, and a lift of
            // only 0.2 s leaves them partly buried.
            const float a = _uniform(0.0f, TAU);
            const float dist = _uniform(0.0f, 0.45f * r);
            const float s = _uniform(0.2f, 0.45f);
            const float tilt = _unit();
            const float yaw = _uniform(0.0f, TAU);
            const glm::vec2 g = c + polar(a, dist);
            Place::sph(solid, 6, 4, {g.x, _w.height_at(g) + 0.2f * s, g.y}, {s, 0.7f * s, 0.9f * s}, rock,
                       {tilt, yaw, 0});
        }
    }
}

void MoonCraters::_moon_rock(Batcher& b, const glm::mat4& t, float s) {
    // The draws are separate statements because C++ leaves the order of evaluating function
    // arguments open, which could change the sequence between compilers.
    const float rx = _unit();
    const float ry = _uniform(0.0f, TAU);
    const float rz = 0.4f * _unit();
    put(b, t, Low::sph(7, 4), {0, 0.15f * s, 0}, {rx, ry, rz}, glm::vec3(0.65f, 0.45f, 0.55f) * s,
        world_rgb(0x6f7380));
}

void MoonCraters::_dish(Batcher& b, const glm::mat4& t) {
    const glm::vec4 metal = world_rgb(0x8a94a6);
    put(b, t, Low::cyl(6), {0, 0.6f, 0}, {}, {0.1f, 1.2f, 0.1f}, metal);
    put(b, t, Low::sph(12, 3, true), {0, 1.35f, 0}, {0.9f, 0, 0}, {0.75f, 0.25f, 0.75f}, world_rgb(0xe6eaf0));
    put(b, t, Low::cyl(5), {0, 1.7f, -0.25f}, {0.9f, 0, 0}, {0.04f, 0.6f, 0.04f}, metal);
}

// Offsets and sizes both scale with s, so the pair keeps its shape and the main crystal's lower
// tip stays at ground level. Only the main one is turned at random.
void MoonCraters::_diamond_crystal(Batcher& b, const glm::mat4& t, float s) {
    const float yaw = _uniform(0.0f, TAU);
    put(b, t, Low::sph(4, 2), glm::vec3(0, 0.6f, 0) * s, {0, yaw, 0}, glm::vec3(0.28f, 0.6f, 0.28f) * s,
        world_rgb(0x8ff4ff));
    put(b, t, Low::sph(4, 2), glm::vec3(0.25f, 0.35f, 0.1f) * s, {0.4f, 0, 0.3f},
        glm::vec3(0.14f, 0.32f, 0.14f) * s, world_rgb(0xbff8ff));
}

// The three passes share one generator with their callbacks, so their order is part of the layout.
// In the rock pass s is drawn before the rock's own three angles.
void MoonCraters::scatter(int b) {
    _w.place(
        30, 0.8f,
        [&](glm::vec2 p, const glm::mat4& t) {
            const float s = _uniform(0.6f, 1.4f);
            _moon_rock(_w.chunk(p, true), t, s);
            // The obstacle grows with the rock; dishes and crystals below use fixed sizes whatever
            // their scale.
            _w._add_obstacle(p, 0.55f * s, 0.6f * s);
        },
        0.8f, b);
    _w.place(
        5, 1.0f,
        [&](glm::vec2 p, const glm::mat4& t) {
            _dish(_w.chunk(p, true), t);
            _w._add_obstacle(p, 0.5f, 2.0f);
        },
        0.8f, b);
    _w.place(
        18, 0.5f,
        [&](glm::vec2 p, const glm::mat4& t) {
            const float s = _uniform(0.7f, 1.2f);
            _diamond_crystal(_w.chunk(p, true), t, s);
            _w._add_obstacle(p, 0.3f, 1.2f);
        },
        0.8f, b);
}
