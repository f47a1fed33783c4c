// The meadow's sea plane, land outline, ground mesh and collider, and the coast edge.
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <unordered_set>

#include "engine/core/Delaunay.h"
#include "engine/core/Hash.h"
#include "engine/core/PortableMath.h"
#include "engine/render/Primitives.h"
#include "kits/Angles.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/Datacenter.h"
#include "worlds/FrozenRivers.h"
#include "worlds/MeadowWorld.h"
#include "worlds/MoonCraters.h"
#include "worlds/PlanMath.h"

namespace {

// Blends rgb from a at t = 0 to b at t = 1 and sets alpha to 1. t is not clamped here, so callers
// keep it in range.
glm::vec4 mix(glm::vec4 a, glm::vec4 b, float t) {
    return glm::vec4(glm::vec3(a) + (glm::vec3(b) - glm::vec3(a)) * t, 1.0f);
}

struct Palette {
    const char* id;
    uint32_t base, light, dark;
};
constexpr Palette PALETTES[] = {
    {"meadow", 0x6dd14f, 0x7fdc5c, 0x55b844}, {"penny", 0x8fd67a, 0xa4e38c, 0x78c265},
    {"cube", 0x5fbf3f, 0x6ecf4c, 0x4fa833},   {"rig", 0xb4b9c3, 0xc0c4cd, 0xa8adb7},
    {"bull", 0x6a6762, 0x74716c, 0x605d58},   {"moon", 0xa3a7b3, 0xb3b7c2, 0x8f939f},
};

const Palette& palette_of(const std::string& id) {
    for (const Palette& p : PALETTES)
        if (id == p.id) return p;
    // An id without a palette of its own gets the meadow's colours.
    return PALETTES[0];
}

}  // namespace

void MeadowWorld::_build_water() {
    auto sea_mesh = engine::Mesh::make();
    // Reaches 300 m from the centre on each side, well past the land's outer radius of 162 m.
    sea_mesh->add_surface(engine::primitives::plane({600.0f, 600.0f}),
                          engine::Material::unshaded_color(C_WATER));
    auto* sea = add<engine::MeshInstance3D>(sea_mesh);
    sea->name = "Sea";
    sea->position = {0.0f, WATER_Y, 0.0f};
    sea->cast_shadow = false;
}

std::vector<glm::vec2> MeadowWorld::_outline() {
    // Walks the land's edge as one loop with a rising angle: the south coast, the west border
    // outward, the rim round the north, then the east border back in. It also stores the three
    // coast lines and the east border's lengths for later steps.
    const float a0 = 22.5f * DEG, a1 = 157.5f * DEG;
    std::vector<glm::vec2> south, west, east;
    for (int i = 0; i <= 70; ++i) {
        const float a = a0 + (a1 - a0) * float(i) / 70.0f;
        south.push_back(polar(a, coast_r(a)));
    }
    glm::vec2 e, s;
    _side_coast_dirs(true, e, s);
    for (float L = coast_r(a1); L < R_OUT; L += 1.5f) west.push_back(e * L + s * _side_coast_off(L, true));
    west.push_back(e * R_OUT);
    // Has to precede the east loop, because _side_coast_off() reads east_l_wall to fade the wobble
    // out at the wall.
    east_l_wall = _east_along_at(R_WALL);
    east_l_out = _east_along_at(R_OUT);
    for (float L = east_l_out; L > coast_r(a0); L -= 1.5f)
        east.push_back(east_point(L, _side_coast_off(L, false)));
    east.push_back(polar(a0, coast_r(a0)));
    const glm::vec2 re = east_point(east_l_out, 0.0f);
    const float rim_end = pm::atan2(re.y, re.x);
    coasts = {south, west, east};
    std::vector<glm::vec2> out = south;
    out.insert(out.end(), west.begin(), west.end());
    // The full turn added to rim_end sends the arc from 157.5 degrees up through the north instead
    // of back across the south. Steps 0 and 90 are left out, as the west and east lines already
    // hold those ends.
    for (int i = 1; i <= 89; ++i) out.push_back(polar(a1 + (rim_end + TAU - a1) * float(i) / 90.0f, R_OUT));
    out.insert(out.end(), east.begin(), east.end());
    return out;
}

float MeadowWorld::_snow_patch(glm::vec2 p) {
    const float x = p.x, z = p.y;
    const float m = pm::sin(0.09f * x + 0.7f) * pm::sin(0.08f * z - 1.1f) +
                    0.6f * pm::sin(0.21f * x - 0.17f * z + 0.3f) + 0.3f * pm::sin(0.5f * x + 0.43f * z);
    // No snow up to m = 0.35, then a quick rise: m = 0.5 gives 0.39. The cap is reached near 0.7
    // and lets a little grass colour through.
    return std::clamp((m - 0.35f) * 2.6f, 0.0f, 0.92f);
}

glm::vec4 MeadowWorld::_ground_col(glm::vec2 p, engine::Rng& r) const {
    // A point outside the land is coloured as home, so the index is not negative below.
    const int b = std::max(biome_at(p), 0);
    const std::string& id = b < int(biome_defs.size()) ? biome_defs[size_t(b)].id : biome_defs[0].id;
    const Palette& pal = palette_of(id);
    const glm::vec4 base = world_rgb(pal.base), light = world_rgb(pal.light), dark = world_rgb(pal.dark);
    const float x = p.x, z = p.y;
    const float n =
        pm::sin(0.07f * x + 1.3f) * pm::sin(0.06f * z + 0.4f) + 0.5f * pm::sin(0.13f * x - 0.11f * z + 2.0f);
    // n runs from -1.5 to 1.5, and one of the two blends has weight zero: n = 1 mixes in half of
    // light and no dark, n = -1 mixes in 0.45 of dark and no light.
    glm::vec4 c = mix(base, light, std::clamp(n / 2.0f, 0.0f, 1.0f));
    c = mix(c, dark, std::clamp(-0.45f * n, 0.0f, 1.0f));
    if (id == "cube") {
        const uint32_t hh = engine::hash_combine(engine::hash_u32(uint32_t(int(std::floor(x / 2.0f)))),
                                                 engine::hash_u32(uint32_t(int(std::floor(z / 2.0f)))));
        const int h = int(std::abs(int32_t(hh)) % 100);
        return h < 45 ? base : h < 80 ? light : h < 93 ? dark : world_rgb(0x9a6b3f);
    }
    if (id == "meadow" && FESTIVAL) c = mix(c, world_rgb(0xeef4fa), _snow_patch(p));
    if (id == "penny") {
        // Diagonal stripes, 1.2 m out of each 9 m along x. The correction matters for negative
        // values: -1 becomes 8 and stays plain, where the raw remainder would count as a stripe.
        float m = std::fmod(x + 0.3f * z, 9.0f);
        if (m < 0.0f) m += 9.0f;
        if (m < 1.2f) c = mix(c, world_rgb(0x5fbf7a), 0.35f);
    }
    // One draw per call varies the brightness by up to 4 percent, so colours depend on the order
    // in which triangles are coloured.
    const float k = 1.0f + float(r.randf_range(-0.04, 0.04));
    return glm::vec4(c.r * k, c.g * k, c.b * k, 1.0f);
}

void MeadowWorld::_build_ground() {
    // A separate stream with a fixed seed, so changing the number of ground points does not shift
    // the world's shared rng.
    engine::Rng own(777);
    const std::vector<glm::vec2> outline = _outline();
    // Must come after _outline(), which fills coasts, and before the coast_dist() test below,
    // which would get 99 from an empty grid.
    for (const auto& line : coasts)
        for (size_t i = 0; i + 1 < line.size(); ++i) grid_add(_coast_grid, line[i], line[i + 1], 0.0f);
    std::vector<glm::vec2> pts;
    std::unordered_set<int64_t> keys;
    for (glm::vec2 p : outline) {
        // Merges outline points that round to the same 5 cm step, such as the ends where two coast
        // lines meet. Rounded z stays within a few thousand, far below the multiplier, so
        // different positions do not share a key.
        const int64_t k = int64_t(std::lround(20.0f * p.x)) * 1000003 + int64_t(std::lround(20.0f * p.y));
        if (keys.insert(k).second) pts.push_back(p);
    }
    const glm::vec2 pit_c = _datacenter->ram_pit_center();
    const bool pit = !is_unset(pit_c);
    const int cells = int(R_OUT / GROUND_STEP) + 1;
    for (int gx = -cells; gx <= cells; ++gx) {
        for (int gz = -cells; gz <= cells / 2 - 1; ++gz) {
            // Both offsets are drawn before the tests below can reject the point, so moving a pit
            // or crater leaves the jitter of the other points as it was. The shift is at most 1.44
            // m on the 3.6 m grid.
            const float jx = float(own.randf_range(-0.4, 0.4));
            const float jz = float(own.randf_range(-0.4, 0.4));
            const glm::vec2 p = glm::vec2(float(gx) + jx, float(gz) + jz) * GROUND_STEP;
            // Keeps grid points 2.5 m off the rim and coast, where the outline has its own points;
            // crowding there would make thin triangles.
            if (biome_at(p) < 0 || glm::length(p) >= R_OUT - 2.5f || coast_dist(p) <= 2.5f) continue;
            if (pit && glm::distance(p, pit_c) <= Datacenter::RAM_PIT_R + 1.2f) continue;
            if (_craters->crater_at(p, 1.2f) >= 0) continue;
            pts.push_back(p);
        }
    }
    // A ring of 28 points on the rim gives the triangulation corners to follow, so dropping the
    // triangles inside leaves a round hole.
    for (const Crater& c : _craters->craters())
        for (int k = 0; k < 28; ++k) pts.push_back(glm::vec2(c.x, c.z) + polar(TAU * float(k) / 28.0f, c.r));
    if (pit)
        for (int k = 0; k < 28; ++k)
            pts.push_back(pit_c + polar(TAU * float(k) / 28.0f, Datacenter::RAM_PIT_R));
    // The triangulation knows nothing of sea or holes and spans them too. The centroid decides
    // whether a triangle stays, and it also picks the biome, colour and chunk.
    for (const auto& tri : engine::delaunay(pts)) {
        const glm::vec2 a = pts[size_t(tri[0])], b = pts[size_t(tri[1])], c = pts[size_t(tri[2])];
        const glm::vec2 m = (a + b + c) / 3.0f;
        const int bm = biome_at(m);
        if (bm < 0) continue;
        const glm::vec2 ab = b - a, ac = c - a;
        // The cross product is twice the area, so triangles below 0.0005 square metres are
        // dropped.
        if (std::abs(ab.x * ac.y - ab.y * ac.x) < 0.001f) continue;
        if (pit && glm::distance(m, pit_c) < Datacenter::RAM_PIT_R) continue;
        if (_craters->crater_at(m) >= 0) continue;
        // The block biome's ground lies 6 cm lower. The next line uses the negative height as its
        // mark and takes a flat colour, without a draw from own.
        const float y = (cube_b > 0 && bm == cube_b) ? -0.06f : 0.0f;
        const glm::vec4 col = y < 0.0f ? C_GRASS : _ground_col(m, own);
        const glm::vec3 A(a.x, y, a.y), B(b.x, y, b.y), C(c.x, y, c.y);
        chunk(m, false).tri(A, B, C, col);
        // The drawn triangles are also the collider's, so feet and picture agree, including the
        // lowered part.
        _ground_tris.insert(_ground_tris.end(), {A, B, C});
    }
    col_tris(_ground_tris);
    _coast_edge();
}

void MeadowWorld::_coast_edge() {
    const glm::vec4 stones[3] = {C_STONE, C_STONE_D, C_STONE_L};
    std::vector<glm::vec3> wall;
    for (const auto& line : coasts) {
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const glm::vec2 p0 = line[i], p1 = line[i + 1];
            const glm::vec2 mid = 0.5f * (p0 + p1);
            const float len = glm::distance(p0, p1);
            // Skipped before the division that normalises the direction.
            if (len <= 0.0f) continue;
            const glm::vec2 t = (p1 - p0) / len;
            glm::vec2 nrm(-t.y, t.x);
            // Probes 1.5 m to one side and flips the normal if land is there, so nrm points to the
            // water whichever way the line runs.
            if (biome_at(mid + 1.5f * nrm) >= 0) nrm = -nrm;
            const glm::vec3 up(nrm.x, 0.0f, nrm.y);
            Batcher& b = chunk(mid, false);
            auto v3 = [](glm::vec2 p, float y) { return glm::vec3(p.x, y, p.y); };
            b.quad(v3(p0, 0.0f), v3(p1, 0.0f), v3(p1, -0.45f), v3(p0, -0.45f), C_GRASS_D, up);
            const glm::vec2 q0 = p0 + 0.5f * nrm, q1 = p1 + 0.5f * nrm;
            b.quad(v3(p0, -0.45f), v3(p1, -0.45f), v3(q1, -4.0f), v3(q0, -4.0f),
                   i % 2 == 0 ? C_STONE : C_STONE_D, up + glm::vec3(0, 0.1f, 0));
            // The shallow band ends 2.6 to 4.2 m from the coast, varying with the corner's x.
            const glm::vec2 h0 = p0 + (3.4f + 0.8f * pm::sin(0.3f * p0.x)) * nrm;
            const glm::vec2 h1 = p1 + (3.4f + 0.8f * pm::sin(0.3f * p1.x)) * nrm;
            // Two centimetres above the sea plane, since coplanar surfaces would flicker.
            const float sy = WATER_Y + 0.02f;
            b.quad(v3(q0, sy), v3(q1, sy), v3(h1, sy), v3(h0, sy), C_SHALLOW);
            // A collider from -3 m to 8 m with no mesh, an unseen barrier along the coast. It is
            // added before the river tests, so it also closes the river mouths.
            wall.insert(wall.end(), {v3(p0, -3.0f), v3(p1, -3.0f), v3(p1, 8.0f)});
            wall.insert(wall.end(), {v3(p0, -3.0f), v3(p1, 8.0f), v3(p0, 8.0f)});
            if (_rivers->river_dist(mid) > 2.0f) {
                // At least one stone per segment; a 4 m segment gets 3. Each stone falls at random
                // within its own equal share of the length, which avoids large gaps.
                const int n = int(len / 1.5f) + 1;
                for (int k = 0; k < n; ++k) {
                    const glm::vec2 pt = p0 + (p1 - p0) * ((float(k) + _unit()) / float(n));
                    const float rr = _uniform(0.8f, 1.5f);
                    const glm::vec2 cp = pt + nrm * (0.35f * rr + _uniform(-0.2f, 0.3f));
                    // Tops stay 0.2 to 0.6 m below ground level, so the stones do not rise over
                    // the edge of the grass.
                    const float top = _uniform(-0.6f, -0.2f);
                    const glm::vec4 col = stones[rng.randi() % 3];
                    const float yaw = _unit() * TAU;
                    const float bot = WATER_Y - 0.5f;
                    Place::cyl(chunk(cp, false), 6, {cp.x, 0.5f * (bot + top), cp.y}, {rr, top - bot, rr},
                               col, {0, yaw, 0});
                }
            }
            if (_unit() < 0.5f) {
                // Random values are taken one per statement because C++ leaves the evaluation
                // order of function arguments open. Drawing inside the call could give different
                // worlds on different compilers.
                const float out = _uniform(3.0f, 9.0f);
                const float along = _uniform(-1.0f, 1.0f);
                const glm::vec2 lp = mid + nrm * out + t * along;
                const float r = _uniform(0.35f, 0.9f);
                const float yaw = _unit() * TAU;
                const glm::vec4 col = _unit() < 0.6f ? C_LILY : C_LEAF2;
                Place::cyl(chunk(lp, false), 9, {lp.x, WATER_Y + 0.07f, lp.y}, {r, 0.05f, r}, col,
                           {0, yaw, 0});
            }
            if (glm::length(mid) < R_WALL - 2.0f && _rivers->river_dist(mid) > 2.5f) {
                if (_unit() < 0.14f) {
                    const float o = _uniform(0.3f, 1.0f);
                    const float a = _uniform(-0.6f, 0.6f);
                    const glm::vec2 sp = mid + nrm * o + t * a;
                    const float ss = _uniform(0.6f, 1.2f);
                    const float top = _uniform(-0.5f, 0.25f);
                    const glm::vec4 col = stones[rng.randi() % 3];
                    const float tx = _uniform(-0.08f, 0.08f);
                    const float yaw = _unit() * TAU;
                    const float tz = _uniform(-0.08f, 0.08f);
                    const float deep = ss * _uniform(0.8f, 1.15f);
                    // The foot is fixed at -4 m: a top of 0.2 gives a centre of -1.9 and a height
                    // of 4.2.
                    Place::cyl(chunk(sp, false), 7, {sp.x, 0.5f * (top - 4.0f), sp.y}, {ss, top + 4.0f, deep},
                               col, {tx, yaw, tz}, 0.72f);
                }
                if (_unit() < 0.025f) {
                    const glm::vec2 sp = mid + nrm * _uniform(3.5f, 8.0f);
                    const float sr = _uniform(0.9f, 1.8f);
                    // Subtracting WATER_Y cancels the one in bot, so the top ends 1.2 to 3.2 m
                    // above ground level whatever the water height.
                    const float sh = _uniform(1.5f, 3.5f) - WATER_Y;
                    const glm::vec4 col = stones[rng.randi() % 3];
                    const float yaw = _unit() * TAU;
                    const float bot = WATER_Y - 0.3f;
                    Batcher& sb = chunk(sp, false);
                    Place::cyl(sb, 6, {sp.x, bot + 0.5f * sh, sp.y}, {sr, sh, sr}, col, {0, yaw, 0}, 0.75f);
                    const float cyaw = _unit() * TAU;
                    Place::cyl(sb, 6, {sp.x, bot + sh, sp.y}, {0.8f * sr, 0.5f, 0.8f * sr}, C_GRASS,
                               {0, cyaw, 0}, 0.6f);
                }
            }
        }
    }
    // Handed over once, after the three lines, so the barrier goes in as a single set of
    // triangles.
    col_tris(wall);
}
