// The scenery that closes the sectors: the rim ring, coast corners, border ridges, the cliff wall with its
// invisible wall, the background mountains and the block biome's rock slopes.
#include "worlds/BorderRidges.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// Scaled by 0.6 this gives 1.56, the sideways offset of a ridge on a border with "rig".
constexpr float DC_OUT_T = 2.6f;

glm::vec4 toward_white(glm::vec4 c, float f) {
    // A negative amount moves away from white.
    return f >= 0.0f ? ColorOps::lighten(c, f) : ColorOps::darken(c, -f);
}

const glm::vec4 MOUNTAIN[4] = {world_rgb(0x8d8f9c), world_rgb(0x7d7f8c), world_rgb(0x9a9caa),
                               world_rgb(0x878a99)};
const glm::vec4 CLIFF[4] = {world_rgb(0x8a8c99), world_rgb(0x7b7d8a), world_rgb(0x969aa8),
                            world_rgb(0x84889a)};

// One rock slope: a band of pillars along pts, leaning toward outs, from its own generator.
void rock_slope(MeadowWorld& w, const std::vector<glm::vec2>& pts, const std::vector<glm::vec2>& outs,
                bool taper0, bool taper1, uint64_t seed) {
    if (pts.size() < 2) return;
    engine::Rng r(seed);
    auto U = [&](float a, float b) { return float(r.randf_range(a, b)); };
    const float phase = U(0.0f, TAU);
    std::vector<float> along(pts.size(), 0.0f);
    // Running length along pts, so that a distance u can be turned back into a segment and a
    // fraction of it.
    for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + glm::distance(pts[i - 1], pts[i]);
    const float total = along.back();
    // Height factor from 0 to 1 that rises or falls over 4 units at a tapered end. With taper0, u
    // = 1 gives 0.25, which the smoothing curve turns into 0.0625 * 2.5 = 0.16.
    auto ramp = [&](float u) {
        float rp = 1.0f;
        if (taper0) rp = std::min(rp, std::clamp(u / 4.0f, 0.0f, 1.0f));
        if (taper1) rp = std::min(rp, std::clamp((total - u) / 4.0f, 0.0f, 1.0f));
        return rp * rp * (3.0f - 2.0f * rp);
    };
    // Two sine waves make the width wander, and the lower clamp keeps it at 0.55 * 4.6 = 2.53 or
    // more. phase is drawn once, so the pillars and the collision outline get the same width at
    // the same u.
    auto width = [&](float u) {
        return BorderRidges::SLOPE_W * std::clamp(0.85f + 0.3f * pm::sin(0.33f * u + phase) +
                                                      0.18f * pm::sin(0.87f * u + 2.0f * phase),
                                                  0.55f, 1.35f);
    };
    auto frame = [&](float u, glm::vec2& base, glm::vec2& out) {
        // The walk ends at the last segment at the latest, so s + 1 stays a valid index even when
        // u equals total.
        size_t s = 0;
        while (s + 2 < pts.size() && along[s + 1] < u) ++s;
        // The floor avoids a division by zero where two points coincide.
        const float seg = std::max(along[s + 1] - along[s], 0.0001f);
        const float f = std::clamp((u - along[s]) / seg, 0.0f, 1.0f);
        base = glm::mix(pts[s], pts[s + 1], f);
        out = glm::mix(outs[s], outs[s + 1], f);
        const float l = glm::length(out);
        // Blending two different unit directions gives a shorter vector, and opposite ones can
        // cancel out, so the result is normalised with a fixed direction for the zero case.
        out = l > 0.0f ? out / l : glm::vec2(1.0f, 0.0f);
    };
    struct Row {
        float dist, h0, h1, r0, r1;
    };
    // The rows get lower and thinner going outward. dist is a share of the band's width, h0 to h1
    // a share of SLOPE_H, r0 to r1 a radius. Before the taper the first row is 0.95 * 7.6 = 7.2 to
    // 1.25 * 7.6 = 9.5 high, the last 1.4 to 2.9.
    const Row rows[3] = {{0.08f, 0.95f, 1.25f, 1.5f, 2.1f},
                         {0.42f, 0.5f, 0.78f, 1.1f, 1.6f},
                         {0.72f, 0.18f, 0.38f, 0.75f, 1.15f}};
    for (float u = 0.6f; u < total; u += U(1.3f, 1.9f)) {
        glm::vec2 base, out;
        frame(u, base, out);
        const glm::vec2 tan(-out.y, out.x);
        const float rp = ramp(u), wv = width(u);
        for (int j = 0; j < 3; ++j) {
            // The draw is made for the outer row alone, which loses about 30 percent of its
            // pillars.
            if (j == 2 && float(r.randf()) < 0.3f) continue;
            const Row& row = rows[j];
            const float dist = (row.dist + U(-0.35f, 0.35f)) * wv;
            const float h = U(row.h0, row.h1) * BorderRidges::SLOPE_H * rp;
            // The base is sunk by 0.3, so a pillar this low, near a tapered end, would barely
            // show.
            if (h < 0.4f) continue;
            const float rad = U(row.r0, row.r1) * glm::mix(0.6f, 1.0f, rp);
            const glm::vec2 p = base + out * dist + tan * U(-0.4f, 0.4f);
            const glm::vec4 pick = CLIFF[r.randi() % 4];
            const glm::vec4 col = ColorOps::darken(pick, U(0.0f, 0.1f));
            // Random values are drawn in statements of their own because C++ leaves the evaluation
            // order of function arguments open: inside the call, one seed could give different
            // slopes on different compilers.
            const float tx = U(-0.06f, 0.06f), yaw = U(0.0f, TAU), tz = U(-0.06f, 0.06f);
            const float top = U(0.78f, 0.92f);
            Batcher& b = w.chunk(p, false);
            Place::cyl(b, 6, v3(p, h / 2.0f - 0.3f), {rad, h, rad}, col, {tx, yaw, tz}, top);
            // The pillar's top is at h - 0.3 and the cap, 0.7 high, is centred at h - 0.15, so it
            // sinks 0.2 into the rock and rises 0.5 above it.
            if (j < 2 && h > 2.0f) {
                const bool snow = j == 0 && float(r.randf()) < 0.45f;
                const float cy = U(0.0f, TAU);
                Place::cyl(b, 6, v3(p, h - 0.15f), {0.85f * rad, 0.7f, 0.85f * rad},
                           snow ? World::C_SNOW : ColorOps::lighten(col, 0.1f), {0, cy, 0}, 0.6f);
            }
        }
        // Loose boulders lie at 80 to 95 percent of the width, and only where the taper leaves
        // more than half the height.
        if (float(r.randf()) < 0.35f && rp > 0.5f) {
            const float od = wv * U(0.8f, 0.95f);
            const glm::vec2 p = base + out * od + tan * U(-0.6f, 0.6f);
            const float s = U(0.45f, 0.85f);
            const float rx = U(0.0f, 1.0f), ry = U(0.0f, TAU), rz = U(0.0f, 1.0f);
            const glm::vec4 pick = CLIFF[r.randi() % 4];
            const glm::vec4 col = ColorOps::darken(pick, U(0.08f, 0.22f));
            Place::sph(w.chunk(p, false), 6, 4, v3(p, 0.25f * s), {s, 0.75f * s, 0.9f * s}, col,
                       {rx, ry, rz});
        }
    }
    // Starting and ending on the band's own end points joins the collision wall to the line behind
    // the slope.
    std::vector<glm::vec2> outline = {pts[0]};
    // A band 10 long gets int(6.67) = 6 steps, so 7 samples 1.67 apart.
    const int steps = std::max(2, int(total / 1.5f));
    for (int i = 0; i <= steps; ++i) {
        const float uu = total * float(i) / float(steps);
        glm::vec2 base, out;
        frame(uu, base, out);
        // At width 4.6 and full height the wall stands 0.72 * 4.6 + 0.7 = 4.0 out. The minimum of
        // 0.25 keeps it about 1.0 out at a tapered end, where ramp is 0.
        const float reach = (0.72f * width(uu) + 0.7f) * std::max(ramp(uu), 0.25f);
        outline.push_back(base + out * reach);
        // The circle covers the strip with 1 to spare on both sides: a reach of 4 puts its centre
        // 2 out with radius 3. The height of 0 fits an obstacle whose collision comes from the
        // outline wall.
        if (i % 2 == 0) w._add_obstacle(base + out * (reach / 2.0f), reach / 2.0f + 1.0f, 0.0f);
    }
    outline.push_back(pts.back());
    std::vector<glm::vec3> tris;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const glm::vec2 a = outline[i], b = outline[i + 1];
        tris.insert(tris.end(),
                    {v3(a, -3.0f), v3(b, -3.0f), v3(b, 30.0f), v3(a, -3.0f), v3(b, 30.0f), v3(a, 30.0f)});
    }
    w.col_tris(tris);
}

}  // namespace

// The meadow is held by reference and must outlive this builder.
BorderRidges::BorderRidges(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

bool BorderRidges::_in_dc_sector(glm::vec2 p, float margin_deg) const {
    const int b = _w.biome_by_id("rig");
    if (b < 0) return false;
    const float deg = pm::atan2(p.y, p.x) / DEG;
    // atan2 gives -180 to 180 while a sector direction may be larger, so the difference is wrapped
    // before it is compared: -45 and 315 are the same direction.
    return std::abs(MeadowWorld::wrap_deg(deg - _w.biome_defs[size_t(b)].dir)) <=
           MeadowWorld::SECTOR_HALF + margin_deg;
}

bool BorderRidges::_in_bull_sector(glm::vec2 p) const {
    const int b = _w.biome_by_id("bull");
    if (b < 0) return false;
    const float deg = pm::atan2(p.y, p.x) / DEG;
    // Unlike the other two sector tests this one is strict and has no margin, so a point exactly
    // on the edge is outside.
    return std::abs(MeadowWorld::wrap_deg(deg - _w.biome_defs[size_t(b)].dir)) < MeadowWorld::SECTOR_HALF;
}

bool BorderRidges::_in_cube_sector(glm::vec2 p, float margin_deg) const {
    // Near the centre the direction alone says little, so points closer than R_START - 6 do not
    // count.
    if (_w.cube_b <= 0 || glm::length(p) < MeadowWorld::R_START - 6.0f) return false;
    const float deg = pm::atan2(p.y, p.x) / DEG;
    return std::abs(MeadowWorld::wrap_deg(deg - _w.biome_defs[size_t(_w.cube_b)].dir)) <=
           MeadowWorld::SECTOR_HALF + margin_deg;
}

void BorderRidges::mountain(glm::vec2 p, float r, float h, bool solid) {
    // Leaves before the first draw, so a mountain refused here takes nothing from the generator.
    // Beyond R_WALL the sector is widened by 3 degrees, which keeps bodies from leaning in from
    // the side.
    if (_w.cube_b > 0 &&
        (_w.biome_at(p) == _w.cube_b || (glm::length(p) > MeadowWorld::R_WALL && _in_cube_sector(p, 3.0f))))
        return;
    const glm::vec4 base = MOUNTAIN[_rng.randi() % 4];
    const float R = 1.3f * r;
    // Picks a point around p by angle and distance. With r = 5, R is 6.5 and off(0.35) stays
    // within 2.3 of p.
    auto off = [&](float reach) {
        const float a = _uniform(0.0f, TAU);
        return p + glm::vec2(pm::cos(a), pm::sin(a)) * (R * _uniform(0.0f, reach));
    };
    for (int k = 0; k < 3; ++k) {
        const glm::vec2 c = off(0.35f);
        const float rad = R * _uniform(0.75f, 1.0f);
        const float tx = _uniform(-0.1f, 0.1f), yaw = _uniform(0.0f, TAU), tz = _uniform(-0.1f, 0.1f);
        const float mh = h * _uniform(0.28f, 0.4f);
        const float depth = rad * _uniform(0.8f, 1.1f);
        const glm::vec4 col = ColorOps::darken(base, _uniform(0.0f, 0.12f));
        Place::dome(_w.chunk(c, false), 7, 4, v3(c, -0.2f), {rad, mh, depth}, col, {tx, yaw, tz});
    }
    const int peaks = _int(2, 4);
    for (int k = 0; k < peaks; ++k) {
        const glm::vec2 c = off(0.45f);
        // The first peak has the full height h and the others 45 to 80 percent of it, so the
        // summit is as high as the caller asked.
        const float ph = k == 0 ? h : h * _uniform(0.45f, 0.8f);
        const float pr = R * _uniform(0.45f, 0.7f);
        const int sides = _int(5, 7);
        const float tx = _uniform(-0.12f, 0.12f), yaw = _uniform(0.0f, TAU), tz = _uniform(-0.12f, 0.12f);
        const float top = _uniform(0.0f, 0.12f);
        const float depth = pr * _uniform(0.8f, 1.15f);
        const glm::vec4 col = toward_white(base, _uniform(-0.05f, 0.08f));
        Batcher& b = _w.chunk(c, false);
        Place::cyl(b, sides, v3(c, ph / 2.0f - 0.3f), {pr, ph, depth}, col, {tx, yaw, tz}, top);
        // The snow cap reuses the first peak's centre, turn and number of sides so that their
        // faces line up. For ph = 10 it runs from about 5.4 to 9.8, just over the peak's top at
        // 9.7.
        if (k == 0)
            Place::cyl(b, sides, v3(c, 0.79f * ph - 0.3f), {0.43f * pr, 0.43f * ph + 0.05f, 0.43f * depth},
                       World::C_SNOW, {tx, yaw, tz}, 0.0f);
    }
    const int boulders = _int(3, 5);
    for (int k = 0; k < boulders; ++k) {
        const glm::vec2 c = [&] {
            const float a = _uniform(0.0f, TAU);
            return p + glm::vec2(pm::cos(a), pm::sin(a)) * (R * _uniform(0.55f, 0.85f));
        }();
        const float s = R * _uniform(0.16f, 0.3f);
        const float rx = _uniform(0.0f, 1.0f), ry = _uniform(0.0f, TAU), rz = _uniform(0.0f, 1.0f);
        const glm::vec4 col = ColorOps::darken(base, _uniform(0.05f, 0.2f));
        Place::sph(_w.chunk(c, false), 6, 4, v3(c, 0.3f * s), {s, 0.75f * s, 0.9f * s}, col, {rx, ry, rz});
    }
    // The obstacle spans the widened body, not r: r = 4 gives 0.95 * 5.2 = 4.94. Height 0 stands
    // for a mountain without a collider.
    _w._add_obstacle(p, 0.95f * R, solid ? h : 0.0f);
}

void BorderRidges::cliff_wall(float a0, float a1) {
    std::vector<glm::vec3> wall;
    bool has_prev = false;
    glm::vec2 prev{0.0f};
    for (float a = a0; a <= a1;) {
        const float cr = _uniform(1.7f, 2.4f);
        const glm::vec2 p = unit_deg(a) * (150.0f + _uniform(-0.3f, 0.3f));
        // The step follows the pillar's radius so that neighbours overlap: cr = 2 moves 3 units
        // along the circle, or 1.15 degrees, while the pillar is 4 wide.
        const float step = 1.5f * cr / 150.0f / DEG;
        // The angle must still advance here or the loop would not end. Clearing has_prev breaks
        // the invisible wall, so that no panel spans the block biome's opening.
        if (_in_cube_sector(p, 0.5f)) {
            a += step;
            has_prev = false;
            continue;
        }
        const float h = _uniform(8.0f, 13.0f);
        const glm::vec4 col = CLIFF[_rng.randi() % 4];
        const float yaw = _uniform(0.0f, TAU);
        Batcher& b = _w.chunk(p, false);
        Place::cyl(b, 6, v3(p, h / 2.0f - 0.2f), {cr, h, cr}, col, {0, yaw, 0}, 0.88f);
        const float cyaw = _uniform(0.0f, TAU);
        const bool snow = _unit() < 0.5f;
        Place::cyl(b, 6, v3(p, h + 0.25f), {0.88f * cr, 0.9f, 0.88f * cr},
                   snow ? World::C_SNOW : ColorOps::lighten(col, 0.1f), {0, cyaw, 0}, 0.6f);
        _w.col_cyl(p, cr, h);
        _w._add_obstacle(p, cr + 0.3f, 0.0f);
        // A second, taller row stands behind and fills the view over the gaps of the first.
        const glm::vec2 q = unit_deg(a) * (153.2f + _uniform(0.0f, 1.0f));
        const float qh = h + _uniform(3.0f, 7.0f);
        const float qr = _uniform(2.2f, 3.2f);
        const float qyaw = _uniform(0.0f, TAU);
        Batcher& bq = _w.chunk(q, false);
        Place::cyl(bq, 6, v3(q, qh / 2.0f - 0.2f), {qr, qh, qr}, ColorOps::darken(col, 0.08f), {0, qyaw, 0},
                   0.8f);
        const float syaw = _uniform(0.0f, TAU);
        Place::cone(bq, 6, v3(q, qh + 0.9f), {0.8f * qr, 2.2f, 0.8f * qr}, World::C_SNOW, {0, syaw, 0});
        // The invisible wall uses the bare angle without the pillars' jitter, which keeps it even.
        // The first point after the start or a gap is only stored, as a panel needs two.
        const glm::vec2 wp = unit_deg(a) * (MeadowWorld::R_WALL - 1.6f);
        if (has_prev)
            wall.insert(wall.end(), {v3(prev, -3.0f), v3(wp, -3.0f), v3(wp, 20.0f), v3(prev, -3.0f),
                                     v3(wp, 20.0f), v3(prev, 20.0f)});
        prev = wp;
        has_prev = true;
        a += step;
    }
    _w.col_tris(wall);
}

// The sections share one generator, so adding, removing or reordering a draw changes all the
// scenery drawn after it.
void BorderRidges::build() {
    auto id_of = [&](size_t b) { return _w.biome_defs[b].id; };
    // 1. The rim ring with gaps at the gates.
    const float rim_step = 5.2f / 50.0f / DEG;
    // Angles run past 360 to cover the ring in one sweep, leaving out 19.5 to 160.5 degrees. The
    // step is 5.2 units of arc at radius 50, about 6 degrees.
    for (float a = 160.5f; a < 379.5f; a += rim_step) {
        const float rr = _uniform(3.6f, 5.0f);
        bool near_gate = false;
        for (size_t b = 1; b < _w.biome_defs.size(); ++b) {
            // The distance to the gate is measured as arc length at radius 50, and the clearance
            // grows with the mountain: rr = 4 needs GATE_HALF + 5.3.
            const float arc = std::abs(MeadowWorld::wrap_deg(a - _w.gate_deg(int(b)))) * DEG * 50.0f;
            if (arc < MeadowWorld::GATE_HALF + 0.9f + 1.1f * rr) near_gate = true;
        }
        const glm::vec2 probe = unit_deg(a) * 52.0f;
        if (near_gate || _in_cube_sector(probe, 0.0f) || _in_dc_sector(probe) || _in_bull_sector(probe))
            continue;
        const float rad = 51.5f + _uniform(0.0f, 1.5f);
        const float h = _uniform(5.0f, 8.0f);
        mountain(unit_deg(a) * rad, rr, h);
    }
    // 2. Coast corners.
    for (float edge : {22.5f, 157.5f}) {
        for (float r = MeadowWorld::coast_r(edge * DEG) + 1.0f; r < 54.0f; r += 3.0f) {
            const float da = _uniform(3.0f, 4.0f);
            // The corner mountains are turned 3 to 4 degrees away from the 90 degree direction, to
            // 18.5 to 19.5 and 160.5 to 161.5 degrees.
            const glm::vec2 p = unit_deg(edge < 90.0f ? edge - da : edge + da) * r;
            const float rad = _uniform(3.2f, 3.8f);
            const float h = _uniform(5.5f, 7.5f);
            mountain(p, rad, h);
        }
    }
    // 3. The block biome's front slopes.
    if (_w.cube_b > 0) {
        const float d0 = _w.biome_defs[size_t(_w.cube_b)].dir;
        const float g = (MeadowWorld::GATE_HALF + 1.3f) / 50.0f / DEG;
        // One slope on either side of the gate, facing the centre and tapered at both ends, so the
        // rock sinks toward the opening.
        for (auto span : {std::pair<float, float>{d0 - 24.0f, d0 - g}, {d0 + g, d0 + 24.0f}}) {
            const int n = std::max(2, int((span.second - span.first) * DEG * 50.0f / 2.0f));
            std::vector<glm::vec2> pts, outs;
            for (int i = 0; i <= n; ++i) {
                const glm::vec2 d = unit_deg(glm::mix(span.first, span.second, float(i) / float(n)));
                pts.push_back(d * 50.3f);
                outs.push_back(-d);
            }
            // The seed comes from the span's start, so the two sides differ: 21 degrees gives 210
            // + 717 = 927. The step through int64_t matters because converting a negative float
            // straight to an unsigned type is undefined.
            rock_slope(_w, pts, outs, true, true, uint64_t(int64_t(span.first * 10.0f) + 717));
        }
    }
    // 4. Borders between neighbouring sectors.
    auto fenced = [](const std::string& id) { return id == "rig" || id == "bull"; };
    for (size_t b = 1; b + 1 < _w.biome_defs.size(); ++b) {
        const float d0 = _w.biome_defs[b].dir;
        // Halving the wrapped difference finds the middle across the 360 degree seam: 350 and 35
        // differ by 45, so mid is 372.5.
        const float mid = d0 + MeadowWorld::wrap_deg(_w.biome_defs[b + 1].dir - d0) / 2.0f;
        const glm::vec2 d = unit_deg(mid), s(-d.y, d.x);
        const std::string id0 = id_of(b), id1 = id_of(b + 1);
        const bool f0 = fenced(id0), f1 = fenced(id1);
        // Two fenced neighbours get no ridge. With one, f pushes the ridge to the other
        // neighbour's side.
        if (f0 && f1) continue;
        if (f0 || f1) {
            const float f = f0 ? 1.0f : -1.0f;
            if ((f0 ? id1 : id0) == "cube") continue;
            const float off = (id0 == "rig" || id1 == "rig") ? 0.6f * DC_OUT_T : 0.5f;
            for (float rr2 = 54.0f; rr2 < 150.0f; rr2 += 5.0f) {
                if (id0 == "bull") {
                    const int rows = rr2 < 60.0f ? 1 : rr2 < 68.0f ? 2 : 3;
                    for (int j = 0; j < rows; ++j) {
                        const float rm = _uniform(3.4f, 4.6f) + 0.8f * float(j);
                        // All three heights are drawn for each row though one is used, so a row
                        // takes the same number of draws whatever j is.
                        const float hs[3] = {_uniform(4.0f, 5.0f), _uniform(7.5f, 9.0f),
                                             _uniform(11.0f, 14.0f)};
                        const float lat = _uniform(0.0f, 0.8f);
                        const float rad = _uniform(-1.0f, 1.0f);
                        const glm::vec2 p =
                            d * (rr2 + rad) + s * f * (0.5f + 0.9f * rm + 5.5f * float(j) + lat);
                        mountain(p, rm, hs[j]);
                    }
                } else {
                    const float mr = _uniform(3.6f, 5.0f);
                    const float lat = _uniform(0.0f, 0.8f);
                    const glm::vec2 p = d * rr2 + s * f * (off + 0.9f * mr + lat);
                    mountain(p, mr, _uniform(7.0f, 11.0f));
                }
            }
            continue;
        }
        if (id0 == "cube" || id1 == "cube") {
            // The slope leans away from the block biome, into its neighbour.
            const glm::vec2 out = id0 == "cube" ? s : -s;
            std::vector<glm::vec2> pts, outs;
            for (float r = 50.5f; r < 152.0f; r += 2.0f) {
                pts.push_back(d * r);
                outs.push_back(out);
            }
            // The loop's last point is at 150.5, so the end at 152 is added by hand. That end is
            // not tapered and meets the cliff wall at full height.
            pts.push_back(d * 152.0f);
            outs.push_back(out);
            rock_slope(_w, pts, outs, true, false, uint64_t(int64_t(mid * 10.0f) + 515));
            continue;
        }
        for (float r = 55.0f; r < 148.0f; r += 5.6f) {
            const glm::vec2 p = d * r + s * _uniform(-1.0f, 1.0f);
            const float rad = _uniform(3.8f, 5.5f);
            mountain(p, rad, _uniform(6.0f, 10.0f));
        }
    }
    // 5. The cliff wall, on past the sector band as far as the land behind the east bend.
    const glm::vec2 ep = MeadowWorld::east_point(_w.east_l_out, 0.0f);
    // Adding 360 keeps the end angle above the start at 158, so the sweeps below can simply count
    // up.
    const float E = 360.0f + pm::atan2(ep.y, ep.x) / DEG + 3.0f;
    cliff_wall(158.0f, E - 0.5f);
    // 6. Background mountains.
    const float bg_step = 9.0f / 161.0f / DEG;
    for (float a = 159.5f; a < E - 2.0f; a += bg_step) {
        const float rad = 161.0f + _uniform(-1.5f, 2.5f);
        const float mr = _uniform(6.0f, 9.0f);
        // These stand behind the cliff wall's pillars at radius 150 and are scenery only, hence no
        // collider.
        mountain(unit_deg(a) * rad, mr, _uniform(16.0f, 24.0f), false);
    }
}
