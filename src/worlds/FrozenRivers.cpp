// Frozen rivers, ponds and footbridges: planned before any geometry, drawn after the paths.
#include "worlds/FrozenRivers.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// Plans the frozen water, then draws it and bridges it. make_rivers() turns control points into
// clipped centre lines and enters them in a grid; make_ponds() must follow, because it keeps ponds
// away from those rivers. build_ice() draws from the stored records and needs the meadow's coast
// lines to end a river in an ice fall, while build_bridges() walks the meadow's paths to find
// where they cross river ice. The bridge spans it stores are what on_bridge() answers from, and
// deck_y() gives the planks, the collision surface and that answer the same arch.
struct RiverDef {
    float w;
    std::vector<glm::vec2> ctrl;
};

// Control points must run from the inland end to the sea: later steps put the cave at the first
// kept point and look for the coast from the last one.
const std::vector<RiverDef>& river_defs() {
    static const std::vector<RiverDef> defs = {
        {4.6f,
         {{-41.8f, -16.2f},
          {-38.2f, -6.0f},
          {-36.0f, 6.0f},
          {-38.0f, 18.0f},
          {-35.0f, 31.0f},
          {-37.0f, 42.0f},
          {-44.0f, 58.0f}}},
        {4.0f,
         {{44.3f, -4.6f},
          {38.5f, 0.8f},
          {32.0f, 7.0f},
          {27.0f, 16.0f},
          {29.0f, 30.0f},
          {34.0f, 44.0f},
          {38.0f, 64.0f}}},
    };
    return defs;
}

// A quarter turn from +x towards +y: (1, 0) becomes (0, 1).
glm::vec2 rot90(glm::vec2 v) {
    return {-v.y, v.x};
}
glm::vec2 turn(glm::vec2 v, float a) {
    const float c = pm::cos(a), s = pm::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// The yaw that turns local +z onto the ground direction d.
float yaw_to(glm::vec2 d) {
    return pm::atan2(d.x, d.y);
}
// A flat strip of width w from a to b at height y.
void strip(Batcher& b, glm::vec2 a, glm::vec2 c, float w, float y, glm::vec4 col) {
    const glm::vec2 d = c - a;
    const float len = glm::length(d);
    // A strip without length has no direction, and dividing by len would give NaN corners.
    if (len <= 0.0f) return;
    const glm::vec2 n = rot90(d / len) * (0.5f * w);
    b.quad(v3(a - n, y), v3(c - n, y), v3(c + n, y), v3(a + n, y), col);
}

}  // namespace

std::vector<glm::vec2> FrozenRivers::_spline(const std::vector<glm::vec2>& ctrl) {
    std::vector<glm::vec2> out;
    // Without this, size() - 1 would wrap round to a huge index.
    if (ctrl.empty()) return out;
    const size_t last = ctrl.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        // At either end the missing neighbour is replaced by the end point itself.
        const glm::vec2 p0 = ctrl[i == 0 ? 0 : i - 1], p1 = ctrl[i], p2 = ctrl[i + 1],
                        p3 = ctrl[std::min(i + 2, last)];
        const int m = std::max(2, int(glm::distance(p1, p2) / 1.5f));
        for (int k = 0; k < m; ++k) {
            const float t = float(k) / float(m), t2 = t * t, t3 = t2 * t;
            out.push_back(0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3));
        }
    }
    out.push_back(ctrl[last]);
    return out;
}

FrozenRivers::FrozenRivers(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

// Signed distance to the nearest ice edge: negative on the ice, zero at the rim, positive on land.
float FrozenRivers::ice_dist(glm::vec2 p) const {
    float d = river_dist(p);
    for (const PondCircle& c : _ponds) d = std::min(d, glm::distance(p, c.centre()) - c.r);
    return d;
}

// Tests the point in the span's own frame, first along it and then across. y is written only on
// success, so the caller must not read it after false.
bool FrozenRivers::on_bridge(glm::vec2 p, float& y) const {
    for (const BridgeSpan& s : _bridges) {
        const glm::vec2 ab = s.b - s.a;
        const float len2 = glm::dot(ab, ab);
        if (len2 <= 0.0f) continue;
        // The fraction along the span, 0 at a and 1 at b. deck_y() expects exactly this value, so
        // the reported height lies on the drawn arch.
        const float t = glm::dot(p - s.a, ab) / len2;
        if (t < 0.0f || t > 1.0f) continue;
        const glm::vec2 n = glm::vec2(-ab.y, ab.x) / std::sqrt(len2);
        if (std::abs(glm::dot(p - s.a, n)) <= BRIDGE_W * 0.5f) {
            y = deck_y(t);
            return true;
        }
    }
    return false;
}

// Keeps the first unbroken run of curve points that lie in biome 0 and inside the limit. Rejected
// points before the run are skipped and the first one after it ends the river, so a river that
// leaves the area does not come back in.
void FrozenRivers::make_rivers() {
    _rivers.clear();
    for (const RiverDef& def : river_defs()) {
        RiverRecord rec{{}, def.w};
        for (glm::vec2 p : _spline(def.ctrl)) {
            const float deg = pm::atan2(p.y, p.x) * 180.0f / PI;
            // in_south() is given degrees but coast_r() radians, hence the conversion back.
            const float lim = MeadowWorld::in_south(deg) ? MeadowWorld::coast_r(deg * PI / 180.0f) - 0.4f
                                                         : MeadowWorld::R_START - 2.5f;
            const bool ok = glm::length(p) < lim && _w.biome_at(p) == 0;
            if (ok) {
                rec.pts.push_back(p);
            } else if (!rec.pts.empty()) {
                break;
            }
        }
        // A single point makes no segment, and _river_details() reads the first two points without
        // checking.
        if (rec.pts.size() < 2) continue;
        for (size_t i = 0; i + 1 < rec.pts.size(); ++i)
            MeadowWorld::grid_add(_river_grid, rec.pts[i], rec.pts[i + 1], rec.w * 0.5f);
        _rivers.push_back(std::move(rec));
    }
}

// Keeps a candidate only if its centre is in biome 0, its far rim stays 6 inside the land's reach
// and its rim is over 3 from river ice. For the first one, 32.3 + 6 must be below reach - 6, and
// the river more than 9 from its centre.
void FrozenRivers::make_ponds() {
    _ponds.clear();
    const PondCircle cands[3] = {{12.0f, -30.0f, 6.0f}, {-24.0f, 21.0f, 6.0f}, {14.0f, 44.0f, 5.0f}};
    for (const PondCircle& c : cands) {
        const glm::vec2 p = c.centre();
        const float ang = pm::atan2(p.y, p.x);
        const float reach = std::max(MeadowWorld::R_START, MeadowWorld::coast_r(ang));
        if (_w.biome_at(p) == 0 && glm::length(p) + c.r < reach - 6.0f && river_dist(p) > c.r + 3.0f)
            _ponds.push_back(c);
    }
}

// Takes the direction from the previous to the next point, which smooths the bends; at the ends
// the point itself stands in for the missing neighbour. Coinciding points give a fixed normal
// instead of a division by zero.
glm::vec2 FrozenRivers::_normal(const std::vector<glm::vec2>& pts, size_t i) {
    const glm::vec2 a = pts[i == 0 ? 0 : i - 1], b = pts[std::min(i + 1, pts.size() - 1)];
    const glm::vec2 d = b - a;
    const float len = glm::length(d);
    return len > 0.0f ? rot90(d / len) : glm::vec2(0.0f, 1.0f);
}

// Lays a band along the points, one quad per step. A quad starts from the edge the last one ended
// with, so there are no gaps even though the width swells and narrows by up to 6 percent. It takes
// one draw per quad for the brightness, so the number of points affects the stream.
void FrozenRivers::_ribbon(const std::vector<glm::vec2>& pts, float w, float y, glm::vec4 col, float jitter) {
    glm::vec2 pl{0.0f}, pr{0.0f};
    for (size_t i = 0; i < pts.size(); ++i) {
        const float ww = 0.5f * w * (1.0f + 0.06f * pm::sin(0.9f * float(i)));
        const glm::vec2 n = _normal(pts, i);
        const glm::vec2 l = pts[i] + n * ww, r = pts[i] - n * ww;
        if (i > 0) {
            const float k = 1.0f + _uniform(-jitter, jitter);
            _w.chunk(pts[i], false)
                .quad(v3(pl, y), v3(l, y), v3(r, y), v3(pr, y), glm::vec4(glm::vec3(col) * k, 1.0f));
        }
        pl = l;
        pr = r;
    }
}

// Finds the nearest point q on any coast line, with t along the coast and n across it. Without a
// coast the outputs keep their starting values: q is p itself, n is (0, 1) and t is (1, 0).
void FrozenRivers::_coast_at(glm::vec2 p, glm::vec2& q, glm::vec2& n, glm::vec2& t) const {
    q = p;
    n = {0.0f, 1.0f};
    t = {1.0f, 0.0f};
    float best = MeadowWorld::INF;
    bool found = false;
    for (const auto& line : _w.coasts) {
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const glm::vec2 a = line[i], ab = line[i + 1] - a;
            // The floor keeps a zero-length coast segment from dividing by zero.
            const float len2 = std::max(glm::dot(ab, ab), 0.0001f);
            const float u = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
            const glm::vec2 c = a + ab * u;
            const float d = glm::distance(p, c);
            if (d < best) {
                best = d;
                q = c;
                t = ab / std::sqrt(len2);
                found = true;
            }
        }
    }
    if (!found) return;
    n = rot90(t);
    // A negative biome counts as off the land. If a probe 1.5 along n still finds land, n is
    // flipped so that the ice fall hangs outwards.
    if (_w.biome_at(q + 1.5f * n) >= 0) n = -n;
}

void FrozenRivers::build_ice() {
    for (const RiverRecord& r : _rivers) _river_details(r);
    for (const PondCircle& c : _ponds) {
        const glm::vec2 p = c.centre();
        Batcher& b = _w.chunk(p, false);
        Place::cyl(b, 18, {p.x, 0.012f, p.y}, {c.r + 0.9f, 0.02f, c.r + 0.9f}, World::C_SNOW,
                   {0, _unit(), 0});
        // A disc's top is its centre plus half its 0.02 thickness: snow at 0.022, ice at 0.03,
        // light patches at 0.034. These are the heights of the river's layers too, and the small
        // steps keep overlapping surfaces from flickering.
        Place::cyl(b, 18, {p.x, 0.02f, p.y}, {c.r, 0.02f, c.r}, World::C_ICE, {0, _unit(), 0});
        for (int k = 0; k < 3; ++k) {
            const float a = _unit() * TAU;
            const glm::vec2 off = glm::vec2(pm::cos(a), pm::sin(a)) * (c.r * _uniform(0.1f, 0.5f));
            const glm::vec2 sp = p + off;
            Place::cyl(b, 9, {sp.x, 0.024f, sp.y}, {0.35f * c.r, 0.02f, 0.12f * c.r}, World::C_ICE_L,
                       {0, _unit() * TAU, 0});
        }
        // The count grows with the pond: radius 6 gives 9 drifts.
        const int drifts = int(1.6f * c.r);
        for (int k = 0; k < drifts; ++k) {
            const float a = _unit() * TAU;
            const float d = c.r + _uniform(0.6f, 1.3f);
            _drift(p + glm::vec2(pm::cos(a), pm::sin(a)) * d);
        }
    }
}

void FrozenRivers::_river_details(const RiverRecord& r) {
    const auto& pts = r.pts;
    const float w = r.w;
    // Points upstream, away from the second point. It extends the river and also orients the cave.
    const glm::vec2 up = glm::normalize(pts[0] - pts[1]);
    glm::vec2 q, n, t;
    _coast_at(pts.back(), q, n, t);
    // Two extra points carry snow and ice 2.6 upstream, so the river runs on into the cave mouth
    // instead of stopping at it.
    std::vector<glm::vec2> bank = {pts[0] + 2.6f * up, pts[0] + 1.3f * up};
    bank.insert(bank.end(), pts.begin(), pts.end());
    _ribbon(bank, w + 1.8f, 0.022f, World::C_SNOW, 0.02f);
    std::vector<glm::vec2> ice = bank;
    // Only the ice is led on to the coast. It stops 0.05 short of the line, exactly where
    // _ice_fall() starts its top edge, so both must change together.
    ice.push_back(q - 0.05f * n);
    _ribbon(ice, w, 0.03f, World::C_ICE, 0.03f);
    // The two streaks wander by 0.35 around their offsets. On a river 4.6 wide the left one stays
    // within about 1.36 of the middle, well inside the half width of 2.3.
    for (float f : {-0.22f, 0.18f}) {
        std::vector<glm::vec2> streak;
        for (size_t i = 0; i < pts.size(); ++i)
            streak.push_back(pts[i] +
                             _normal(pts, i) * (w * f + 0.35f * pm::sin(0.4f * float(i) + 10.0f * f)));
        _ribbon(streak, 0.12f * w, 0.034f, World::C_ICE_L, 0.02f);
    }
    _cracks(pts, w);
    _banks(pts, w);
    _cave(pts[0], up, w);
    _ice_fall(q, n, t, w);
}

// Starts at the fourth point and stops three before the last, which keeps cracks off the river's
// ends. A crack is a chain of short strips, each turned a little from the one before.
void FrozenRivers::_cracks(const std::vector<glm::vec2>& pts, float w) {
    size_t i = 3;
    while (i + 3 < pts.size()) {
        const glm::vec2 n = _normal(pts, i);
        const glm::vec2 d = glm::normalize(pts[i + 1] - pts[i]);
        glm::vec2 p = pts[i] + n * (_uniform(-0.3f, 0.3f) * w);
        const glm::vec2 start = p;
        const int segs = _int(2, 4);
        glm::vec2 dir = turn(d, _uniform(-1.2f, 1.2f));
        for (int s = 0; s < segs; ++s) {
            const glm::vec2 q = p + dir * _uniform(0.5f, 1.0f);
            // The crack ends once its next point would come within 0.3 of the ice edge. The
            // remaining draws are then not taken, so the river's shape affects the stream.
            if (river_dist(q) > -0.3f) break;
            // The chunk is picked by the crack's start, so the whole crack lands in one batch even
            // if it crosses a chunk border.
            strip(_w.chunk(start, false), p, q, 0.1f, 0.036f, World::C_ICE_D);
            p = q;
            dir = turn(dir, _uniform(-0.8f, 0.8f));
        }
        i += size_t(_int(3, 7));
    }
}

void FrozenRivers::_drift(glm::vec2 p) {
    const float s = _uniform(0.5f, 1.0f);
    const float yaw = _unit() * TAU;
    Place::dome(_w.chunk(p, false), 7, 3, {p.x, 0.0f, p.y}, {0.9f * s, 0.28f * s, 0.6f * s}, World::C_SNOW,
                {0, yaw, 0});
}

// Walks the river in steps of one to three points and dresses one random side, just beyond the
// ice. Spots near the plaza or a path stay bare.
void FrozenRivers::_banks(const std::vector<glm::vec2>& pts, float w) {
    size_t i = 0;
    while (i < pts.size()) {
        const float side = _unit() < 0.5f ? 1.0f : -1.0f;
        const glm::vec2 p = pts[i] + _normal(pts, i) * side * (w / 2.0f + _uniform(0.6f, 1.4f));
        if (glm::length(p) > MeadowWorld::PLAZA_R + 3.0f && _w.path_dist(p) > 0.5f) {
            const float roll = _unit();
            // One roll picks the kind: below 0.6 a drift, below 0.8 a group of ice spikes,
            // otherwise a rock. The rock also needs clear ground, since it registers an obstacle;
            // a roll of 0.9 on an occupied spot leaves nothing.
            if (roll < 0.6f) {
                _drift(p);
            } else if (roll < 0.8f) {
                const int n = _int(2, 3);
                for (int k = 0; k < n; ++k) {
                    // The braces matter: C++ evaluates a braced list from left to right, whereas
                    // with parentheses the two draws could swap.
                    const glm::vec2 sp = p + glm::vec2{_uniform(-0.35f, 0.35f), _uniform(-0.35f, 0.35f)};
                    const float h = _uniform(0.4f, 0.9f);
                    const float tx = _uniform(-0.3f, 0.3f);
                    const float yaw = _unit() * TAU;
                    const float tz = _uniform(-0.3f, 0.3f);
                    Place::cone(_w.chunk(sp, false), 4, {sp.x, h / 2.0f, sp.y}, {0.16f, h, 0.16f},
                                k % 2 == 0 ? World::C_ICE_L : World::C_ICE, {tx, yaw, tz});
                }
            } else if (_w.is_clear(p, 0.6f)) {
                const float s = _uniform(0.7f, 1.1f);
                _w._rock(_w.chunk(p, true), Low::xf(v3(p, 0.0f), {0, _unit() * TAU, 0}), s, true);
                _w._add_obstacle(p, 0.5f * s, 0.55f * s);
            }
        }
        i += size_t(_int(1, 3));
    }
}

// Hangs five rows of ice from the river's end down to just above the water, with icicles at the
// lip and a heap of ice at the foot. c is the point on the coast, n points out to sea and t runs
// along the shore.
void FrozenRivers::_ice_fall(glm::vec2 c, glm::vec2 n, glm::vec2 t, float w) {
    Batcher& b = _w.chunk(c, false);
    const float hw = w / 2.0f;
    const glm::vec3 face = glm::normalize(glm::vec3(n.x, 0.3f, n.y));
    // The top edge has the position and the height of 0.03 at which the river's ice ribbon ends,
    // so the two join.
    glm::vec2 ul = c - t * hw - 0.05f * n, ur = c + t * hw - 0.05f * n;
    float uy = 0.03f;
    for (int k = 0; k < 5; ++k) {
        const float f = float(k + 1) / 5.0f;
        // The sine makes the fall bulge on its way down: it is already 0.54 out at f = 0.6 and
        // ends at 0.55.
        const glm::vec2 out = n * (0.55f * f + 0.22f * pm::sin(PI * f));
        const glm::vec2 ll = c - t * (hw + 0.35f * f) + out, lr = c + t * (hw + 0.35f * f) + out;
        const float ly = 0.03f + (World::WATER_Y + 0.06f - 0.03f) * f;
        glm::vec4 col = World::C_ICE;
        if (k % 2 == 1) col = glm::vec4(glm::vec3(col) + (glm::vec3(1.0f) - glm::vec3(col)) * 0.07f, 1.0f);
        b.quad(v3(ul, uy), v3(ur, uy), v3(lr, ly), v3(ll, ly), col, face);
        // Moves the light stripe 0.02 outwards so that it does not share a plane with the ice
        // behind it.
        const glm::vec2 so = n * 0.02f;
        b.quad(v3(glm::mix(ul, ur, 0.4f) + so, uy), v3(glm::mix(ul, ur, 0.6f) + so, uy),
               v3(glm::mix(ll, lr, 0.58f) + so, ly), v3(glm::mix(ll, lr, 0.42f) + so, ly), World::C_ICE_L,
               face);
        // The lower edge becomes the next row's upper edge, which keeps the rows closed.
        ul = ll;
        ur = lr;
        uy = ly;
    }
    const int count = int(2.2f * w);
    for (int k = 0; k < count; ++k) {
        // Puts an icicle in the middle of equal slots along the lip; a river 4.6 wide gets 10.
        const float f = (float(k) + 0.5f) / float(count);
        const glm::vec2 p = c + t * (-hw + w * f) + n * _uniform(0.08f, 0.2f);
        const float len = _uniform(0.35f, 0.85f);
        const float yaw = _unit() * TAU;
        // The half turn points the cone downwards, and subtracting half its length keeps its thick
        // end at -0.05 whatever the length.
        Place::cone(b, 4, {p.x, -0.05f - len / 2.0f, p.y}, {0.11f, len, 0.11f}, World::C_ICE_L, {PI, yaw, 0});
    }
    const glm::vec2 foot = c + 1.6f * n;
    const float fy = yaw_to(n);
    Place::cyl(b, 14, v3(foot, World::WATER_Y + 0.05f), {0.75f * w, 0.1f, 0.5f * w}, World::C_ICE_L,
               {0, fy, 0});
    Place::cyl(b, 14, v3(foot, World::WATER_Y + 0.08f), {0.5f * w, 0.06f, 0.32f * w}, World::C_SNOW,
               {0, fy, 0});
    for (int k = 0; k < 6; ++k) {
        const float across = _uniform(-0.7f * w, 0.7f * w);
        const float outward = _uniform(-0.6f, 1.2f);
        const glm::vec2 p = foot + t * across + n * outward;
        const float cs = _uniform(0.25f, 0.55f);
        const float rx = _unit();
        const float ry = _unit() * TAU;
        Place::sph(b, 6, 3, v3(p, World::WATER_Y + 0.08f), {cs, 0.6f * cs, cs},
                   k % 2 == 1 ? World::C_ICE_L : World::C_ICE, {rx, ry, 0});
    }
}

// Builds a rock mound over the river's upper end. d points upstream into the mound, so positive
// steps along d go deeper and negative ones come out over the ice.
void FrozenRivers::_cave(glm::vec2 at, glm::vec2 d, float w) {
    Batcher& b = _w.chunk(at, true);
    const glm::vec2 side = rot90(d);
    const float yaw = yaw_to(d);
    const glm::vec4 rock[4] = {world_rgb(0x6f7180), world_rgb(0x5f6170), world_rgb(0x7b7d8c),
                               world_rgb(0x686a79)};
    auto darken = [](glm::vec4 c, float f) { return glm::vec4(glm::vec3(c) * (1.0f - f), 1.0f); };
    Place::sph(b, 9, 6, v3(at + 3.4f * d, 0.6f), {3.4f, 2.8f, 2.6f}, rock[0], {0, yaw, 0});
    for (float sgn : {-1.0f, 1.0f}) {
        for (int k = 0; k < 2; ++k) {
            // w / 2 + 1.3 sets the flanking rocks beyond the ice edge, so they follow the river's
            // width; the second pair stands further back and wider apart.
            const glm::vec2 p =
                at + d * (1.0f + 1.6f * float(k)) + side * sgn * (w / 2.0f + 1.3f + 0.4f * float(k));
            const float s = _uniform(1.2f, 1.7f) - 0.15f * float(k);
            const float tx = _uniform(-0.2f, 0.2f);
            const float ry = _unit() * TAU;
            const float tz = _uniform(-0.2f, 0.2f);
            const glm::vec4 col = rock[_rng.randi() % 4];
            Place::sph(b, 7, 5, v3(p, 0.45f * s), {s, 1.1f * s, 0.9f * s}, col, {tx, ry, tz});
            _w.col_cyl(p, 0.85f * s, 1.4f * s);
        }
    }
    // Three larger rocks rise behind the mound at about 4.6, 6.9 and 9.2 upstream, tending to grow
    // with distance. Only the last two get a snow cap, and a cap costs one more draw.
    for (int k = 0; k < 3; ++k) {
        const glm::vec2 p = at + d * (4.6f + 2.3f * float(k)) + side * _uniform(-1.2f, 1.2f);
        const float s = _uniform(2.4f, 3.2f) + 0.3f * float(k);
        const float hy = s * _uniform(1.1f, 1.5f);
        const float tx = _uniform(-0.15f, 0.15f);
        const float ry = _unit() * TAU;
        const glm::vec4 col = darken(rock[_rng.randi() % 4], 0.05f);
        Place::sph(b, 7, 5, v3(p, 0.35f * s), {s, hy, 0.95f * s}, col, {tx, ry, 0});
        _w.col_cyl(p, 0.9f * s, 1.8f * s);
        _w._add_obstacle(p, s, 0.0f);
        if (k >= 1)
            Place::cone(b, 7, v3(p, 1.55f * s), {0.45f * s, 0.5f * s, 0.45f * s}, World::C_SNOW,
                        {0, _unit() * TAU, 0});
    }
    Place::box(b, v3(at + 0.9f * d, 1.85f), {w + 1.6f, 0.8f, 1.6f}, rock[2], {0.08f, yaw, 0});
    Place::sph(b, 8, 4, v3(at + 0.9f * d, 2.4f), {0.6f * w + 0.8f, 0.7f, 1.0f}, World::C_SNOW, {0, yaw, 0});
    const glm::vec4 dark = world_rgb(0x0b0b10);
    // Tipped by a quarter turn, the cylinder's flat end faces down the river as a round, nearly
    // black opening. The dark box behind it gives the opening depth.
    Place::cyl(b, 12, v3(at + 0.25f * d, 0.15f), {0.55f * w, 0.2f, 1.45f}, dark, {PI / 2.0f, yaw, 0});
    Place::box(b, v3(at + 1.6f * d, 0.65f), {w + 0.6f, 1.3f, 1.4f}, dark, {0, yaw, 0});
    for (int k = 0; k < 6; ++k) {
        const float f = (float(k) + 0.5f) / 6.0f;
        const glm::vec2 p = at - 0.12f * d + side * (0.9f * w * (f - 0.5f));
        const float len = _uniform(0.3f, 0.6f);
        // The icicles follow an arch: those beside the middle start at about 1.28, the outermost
        // at about 0.98.
        const float top = 1.35f - 0.9f * std::abs(f - 0.5f);
        Place::cone(b, 4, v3(p, top - len / 2.0f), {0.1f, len, 0.1f}, World::C_ICE_L, {PI, _unit() * TAU, 0});
    }
    const glm::vec2 dome = at + 2.6f * d;
    _w.col_cyl(dome, 3.0f, 3.0f);
    _w._add_obstacle(dome, 3.6f, 0.0f);
    // A box across the mouth, wider than the river, closes the opening, which is only painted dark
    // and leads nowhere.
    _w.col_box(Low::xf(v3(at + 0.25f * d, 1.5f), {0, yaw, 0}), {w + 2.6f, 3.0f, 0.6f});
}

// Half a sine wave over the span: BRIDGE_END_Y at both ends and BRIDGE_ARCH more in the middle.
// Clamping t keeps positions past the ends at end height.
float FrozenRivers::deck_y(float t) {
    return BRIDGE_END_Y + BRIDGE_ARCH * pm::sin(PI * std::clamp(t, 0.0f, 1.0f));
}

// Looks along the paths for runs of points on river ice and spans each run from two points before
// it to two points after, so that both ends rest on land-side path points. Ponds are not
// considered.
void FrozenRivers::build_bridges() {
    for (const auto& pts : _w.paths) {
        size_t i = 0;
        while (i < pts.size()) {
            if (river_dist(pts[i]) >= 0.0f) {
                ++i;
                continue;
            }
            const size_t s = i;
            while (i < pts.size() && river_dist(pts[i]) < 0.0f) ++i;
            const size_t e = i - 1;
            // A run too close to either end of the path has no such points and gets no bridge. A
            // run over points 5 to 7 uses 3 and 9, so the path needs at least ten points; the
            // check also keeps s - 2 from wrapping.
            if (s < 2 || e + 3 > pts.size()) continue;
            const glm::vec2 a = pts[s - 2], b = pts[e + 2];
            _bridges.push_back({a, b});
            // Entering the span in the path grid makes the bridge count as path, with 0.4 to spare
            // on either side.
            MeadowWorld::grid_add(_w.path_grid, a, b, BRIDGE_W / 2.0f + 0.4f);
            _bridge(a, b);
        }
    }
}

void FrozenRivers::_bridge(glm::vec2 a, glm::vec2 b) {
    const glm::vec2 dir = glm::normalize(b - a), perp = rot90(dir);
    const float length = glm::distance(a, b);
    const float yaw = yaw_to(dir);
    Batcher& bt = _w.chunk(0.5f * (a + b), true);
    // A span of 7 gives N = 14, so 15 planks 0.5 apart; at 0.46 deep they leave narrow gaps.
    const int N = int(length / 0.5f);
    for (int k = 0; k <= N; ++k) {
        const float t = float(k) / float(std::max(N, 1));
        const float roll = _uniform(-0.02f, 0.02f);
        const float wd = 2.6f + _uniform(-0.12f, 0.12f);
        // The slope of deck_y() is BRIDGE_ARCH * PI * cos(PI * t) / length, so this tips the plank
        // along the arch. The sign is negative because a positive pitch lowers the +z end. The
        // centre lies 0.06 below the deck, half the thickness, so the plank's top is at deck_y(t).
        const float pitch = -pm::atan2(BRIDGE_ARCH * PI * pm::cos(PI * t), length);
        Place::box(bt, v3(a + dir * length * t, deck_y(t) - 0.06f), {wd, 0.12f, 0.46f},
                   k % 3 == 1 ? World::C_WOOD_L : World::C_WOOD, {pitch, yaw, roll});
    }
    std::vector<glm::vec3> deck;
    for (float side : {-1.0f, 1.0f}) {
        // Posts stand roughly 1.1 apart, and at least one gap is kept so that the division below
        // is valid. A span of 7 gives 6 gaps of about 1.17.
        const int S = std::max(1, int(length / 1.1f));
        glm::vec3 prev{0.0f};
        for (int k = 0; k <= S; ++k) {
            const float t = float(k) / float(S);
            const glm::vec2 p = a + dir * length * t + perp * side * 1.22f;
            const float dy = deck_y(t);
            Place::box(bt, v3(p, dy + 0.42f), {0.13f, 0.84f, 0.13f}, World::C_WOOD_D, {0, yaw, 0});
            const glm::vec3 top = v3(p, dy + 0.86f);
            if (k > 0) {
                const glm::vec3 m = 0.5f * (prev + top);
                const glm::vec3 dd = top - prev;
                const float gap = glm::length(dd);
                // The rail's pitch comes from the two post tops it joins, not from the curve, so
                // it meets both; the extra 0.12 of length covers the joints.
                const float pitch = -pm::atan2(dd.y, glm::length(glm::vec2(dd.x, dd.z)));
                Place::box(bt, m, {0.11f, 0.09f, gap + 0.12f}, World::C_WOOD, {pitch, yaw, 0});
                Place::box(bt, m - glm::vec3(0, 0.4f, 0), {0.07f, 0.06f, gap + 0.12f}, World::C_WOOD_D,
                           {pitch, yaw, 0});
            }
            // Only inner posts standing over the ice get a leg below the deck; the end posts are
            // skipped.
            if (k > 0 && k < S && river_dist(p) < 0.0f)
                Place::cyl(bt, 6, v3(p, dy - 0.35f), {0.13f, 0.7f, 0.13f}, World::C_TRUNK);
            prev = top;
        }
        Place::box(bt, v3(0.5f * (a + b) + perp * side * 1.15f, BRIDGE_END_Y + 0.6f * BRIDGE_ARCH - 0.2f),
                   {0.2f, 0.22f, 0.92f * length}, World::C_WOOD_D, {0, yaw, 0});
        const int K = std::max(1, int(length / 0.45f));
        for (int k = 0; k <= K; ++k) {
            const float t = float(k) / float(K);
            // A chain of small overlapping obstacles stands in for the railing: radius 0.16 at
            // steps of about 0.45 leaves gaps of roughly 0.15, and the height follows the arch.
            _w._add_obstacle(a + dir * length * t + perp * side * 1.3f, 0.16f, deck_y(t) + 0.95f);
        }
    }
    // The collision surface is the arch in 16 flat slices of two triangles, 96 vertices in all. It
    // is smooth where the planks have gaps and random roll, and it takes its heights from deck_y()
    // like on_bridge().
    for (int k = 0; k < 16; ++k) {
        const float t0 = float(k) / 16.0f, t1 = float(k + 1) / 16.0f;
        const glm::vec2 c0 = a + dir * length * t0, c1 = a + dir * length * t1;
        const glm::vec3 l0 = v3(c0 - perp * 1.3f, deck_y(t0)), r0 = v3(c0 + perp * 1.3f, deck_y(t0));
        const glm::vec3 l1 = v3(c1 - perp * 1.3f, deck_y(t1)), r1 = v3(c1 + perp * 1.3f, deck_y(t1));
        deck.insert(deck.end(), {l0, r0, r1, l0, r1, l1});
    }
    _w.col_tris(deck);
}
