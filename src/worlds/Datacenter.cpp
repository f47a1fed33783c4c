// The datacenter's frame (x across the sector, r along its axis), its build order, the tiled floor, the
// three effect layers and the glow switch the game scene drives.
#include "worlds/Datacenter.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Node3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

Datacenter::Datacenter(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

// Cuts poly by one half-plane per edge of clip, feeding each result into the next cut. Points
// exactly on an edge count as inside. The result is empty when nothing is left or when clip has
// fewer than three points, so callers must accept an empty polygon.
std::vector<glm::vec2> Datacenter::clip_convex(std::vector<glm::vec2> poly,
                                               const std::vector<glm::vec2>& clip) {
    if (clip.size() < 3) return {};
    float area = 0.0f;
    for (size_t i = 0; i < clip.size(); ++i) {
        const glm::vec2 a = clip[i], c = clip[(i + 1) % clip.size()];
        area += a.x * c.y - c.x * a.y;
    }
    // The sum above is twice clip's signed area. Its sign flips the side test for one of the two
    // windings, so positive means inside either way.
    const float sign = area >= 0.0f ? 1.0f : -1.0f;
    for (size_t i = 0; i < clip.size() && !poly.empty(); ++i) {
        const glm::vec2 a = clip[i], e = clip[(i + 1) % clip.size()] - a;
        auto side = [&](glm::vec2 p) { return sign * (e.x * (p.y - a.y) - e.y * (p.x - a.x)); };
        std::vector<glm::vec2> out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const glm::vec2 p = poly[k], q = poly[(k + 1) % poly.size()];
            const float sp = side(p), sq = side(q);
            if (sp >= 0.0f) out.push_back(p);
            // The edge p-q crosses the clip line here. With sp 3 and sq -1 the new point lies 3/4
            // of the way from p to q. The signs differ, so the divisor can't be zero.
            if ((sp >= 0.0f) != (sq >= 0.0f)) out.push_back(p + (q - p) * (sp / (sp - sq)));
        }
        poly = std::move(out);
    }
    return poly;
}

// Tests a spot of half-extent e against the sector's sides at r and the back arc of radius
// DC_BACK_IN, with 0.4 to spare at both. The max keeps the root real when ax exceeds that radius.
bool Datacenter::dc_fits(float x, float r, float e) {
    const float ax = std::abs(x) + e;
    if (ax > dc_half(r) - 0.4f) return false;
    return r + e < std::sqrt(std::max(DC_BACK_IN * DC_BACK_IN - ax * ax, 0.0f)) - 0.4f;
}

// Depends on constants alone, so the pit's place is known before dc_frame has run. The centre lies
// 11 in front of the back arc, measured at its own x and less the 0.4 margin.
glm::vec2 Datacenter::ram_pit_frame() {
    const float sx = dc_half(MeadowWorld::R_WALL, 9.0f) * 0.5f + 4.0f;
    const float back = std::sqrt(DC_BACK_IN * DC_BACK_IN - sx * sx) - 0.4f;
    return {sx, back - 11.0f};
}

glm::vec2 Datacenter::ram_pit_center() const {
    const int b = _w.biome_by_id("rig");
    if (b < 0) return {INF, INF};
    // Takes the axes straight from the meadow instead of the stored frame, which may not be set
    // yet. The side formula must match dc_frame's, or this point parts from the hole _dc_floor
    // leaves.
    const glm::vec2 fwd = _w.biome_dir(b), side(-fwd.y, fwd.x);
    const glm::vec2 f = ram_pit_frame();
    return side * f.x + fwd * f.y;
}

// Walks the slots from -hw and closes the current run at a gap: the central aisle or a side aisle
// around 0.24 rr. At rr 58, hw is about 15.82 and the runs are 0-0, 3-11, 16-23 and 26-26. Slots
// are counted from the left end, so the two halves need not mirror each other.
std::vector<std::pair<int, int>> Datacenter::dc_rack_runs(float rr) {
    const float hw = dc_hall_hw(rr);
    std::vector<std::pair<int, int>> runs;
    bool open = false;
    for (int i = 0;; ++i) {
        const float x = -hw + 1.2f * float(i);
        if (x > hw) break;
        const bool gap = std::abs(x) < 2.4f || std::abs(std::abs(x) - 0.24f * rr) < 1.4f;
        if (gap) {
            open = false;
            continue;
        }
        if (!open) runs.push_back({i, i});
        runs.back().second = i;
        open = true;
    }
    return runs;
}

glm::mat4 Datacenter::_dc_xf(float x, float r, float y, float yaw) const {
    const glm::vec2 p = dc(x, r);
    return Low::xf({p.x, y, p.y}, {0.0f, yaw, 0.0f});
}

// Must run before anything that calls dc() or reads dc_sector. Ground y is world z, so a forward
// axis of (0, 1) gives yaw 0.
void Datacenter::dc_frame(int b) {
    _dc_b = b;
    _dc_fwd = _w.biome_dir(b);
    _dc_side = {-_dc_fwd.y, _dc_fwd.x};
    _dc_yaw = pm::atan2(_dc_fwd.x, _dc_fwd.y);
    const float dir = _w.biome_defs[size_t(b)].dir;
    const glm::vec2 s0 = unit_deg(dir - MeadowWorld::SECTOR_HALF),
                    s1 = unit_deg(dir + MeadowWorld::SECTOR_HALF);
    dc_sector = {s0 * MeadowWorld::R_START, s0 * (MeadowWorld::R_WALL + 10.0f),
                 s1 * (MeadowWorld::R_WALL + 10.0f), s1 * MeadowWorld::R_START};
}

// The builders share one random generator, so reordering them or adding a draw changes what later
// ones produce.
void Datacenter::build(int b) {
    dc_frame(b);  // 1
    const float yaw = _dc_yaw;
    _dc_floor(b);  // 2
    _dc_shell();   // 3: outer walls, front and door frame
    {              // 4. The cross wall between the halls, with three doorways.
        // Pairs of xs are wall pieces and the spaces between pairs are doorways 3.6 wide. Here g
        // is 21.36, so one piece runs from -19.56 to -1.8 and the next starts at 1.8. The 0.24
        // factor matches the side aisles in dc_rack_runs.
        const float e = dc_half(DC_MID_R) - DC_OFFICE_W, g = 0.24f * DC_MID_R;
        const float xs[8] = {-e, -g - 1.8f, -g + 1.8f, -1.8f, 1.8f, g - 1.8f, g + 1.8f, e};
        for (int k = 0; k < 8; k += 2) dc_wall(dc(xs[k], DC_MID_R), dc(xs[k + 1], DC_MID_R));
    }
    dc_offices(yaw);                               // 5
    dc_cooling(yaw, dc_hall_hw);                   // 6
    for (int i = 0; i < 10; ++i) _dc_rack_row(i);  // 7
    // 8. Columns in the hot aisles at r 75 and 103.
    for (float r : {75.0f, 103.0f}) {
        for (float k : {-0.12f, 0.12f, -0.36f, 0.36f}) {
            const float x = k * r;
            if (std::abs(x) > dc_hall_hw(r)) continue;
            const glm::vec2 p = dc(x, r);
            // The centre height of 1.8 is half the column's 3.6, which puts its foot at 0. Mesh
            // and collider share this transform.
            const glm::mat4 t = _dc_xf(x, r, 1.8f, yaw);
            _w.chunk(p, true).add(Low::box(), t * Low::xf({}, {}, {0.7f, 3.6f, 0.7f}), world_rgb(0xf4f5f7));
            _w.col_box(t, {0.7f, 3.6f, 0.7f});
            _w._add_obstacle(p, 0.7f, 0.0f);
        }
    }
    // 9. The halls' back wall, the wall along x 0 behind it and the training area's sign.
    {
        const float bhw = dc_half(DC_BACK_R), g = 0.24f * DC_BACK_R;
        const float xs[8] = {-bhw, -g - 1.8f, -g + 1.8f, -1.8f, 1.8f, g - 1.8f, g + 1.8f, bhw};
        for (int k = 0; k < 8; k += 2) dc_wall(dc(xs[k], DC_BACK_R), dc(xs[k + 1], DC_BACK_R));
        dc_wall(dc(0.0f, DC_BACK_R + 3.6f), dc(0.0f, DC_BACK_IN));
        const glm::vec2 at = dc(-0.3f * bhw, DC_BACK_R - DC_WALL_T * 0.5f - 0.05f);
        dc_sign({at.x, 2.4f, at.y}, "AI TRAINING", 60, DC_NEON2, -_dc_fwd);
    }
    _dc_training_area(yaw);  // 10
    // 11. Ceiling lamps.
    for (float r = MeadowWorld::R_START + 5.0f; r < DC_BACK_R - 2.0f; r += 8.0f)
        _dc_lamp(dc(0.0f, r), 0xdbe8ff);
    // These radii are the middles of the rack row pairs in DC_ROWS, such as 59.5 between 58 and
    // 61, and must move with them.
    for (float r : {59.5f, 69.5f, 80.5f, 97.5f, 108.5f})
        for (float k : {-0.12f, 0.12f, -0.36f, 0.36f})
            if (std::abs(k * r) < dc_hall_hw(r) - 1.0f) _dc_lamp(dc(k * r, r), 0x9fd0ff);
    for (float r : {64.5f, 75.0f, 86.0f, 92.5f, 103.0f, 114.0f})
        for (float k : {-0.24f, 0.24f}) _dc_lamp(dc(k * r, r), 0xdbe8ff);
    // Both factors are negative, which keeps these lamps on the -x side of the wall along x 0. The
    // RAM pit lies on the +x side.
    for (float r : {123.0f, 133.0f, 142.0f})
        for (float k : {-0.12f, -0.28f}) _dc_lamp(dc(k * r, r), 0xd9b8ff);
    // 12. Floor LEDs along the central aisle.
    for (int i = 0;; ++i) {
        // Computed from the counter so rounding doesn't build up along the aisle. The last strip
        // starts at 114.6 and ends at 115.5.
        const float r0 = 53.0f + 2.2f * float(i);
        if (r0 >= 115.5f) break;
        _dc_led(dc(-1.9f, r0), dc(-1.9f, r0 + 0.9f), DC_NEON);
        _dc_led(dc(1.9f, r0), dc(1.9f, r0 + 0.9f), DC_NEON);
    }
    _dc_hall_props(yaw);   // 13-17: perforated tiles, litter, cables, box stacks, carts
    _build_ram_room(yaw);  // 18

    // 19. The effect layers, committed after the last builder.
    if (auto* n = _blink.instance(&_w, false)) {
        n->name = "DcBlink";
        n->material_override = engine::Material::with_shader("blink");
        n->material_override->unshaded = true;
    }
    // Made outside the null check because the roof needs this material too, even when the neon
    // layer yields no node.
    auto neon_mat = engine::Material::with_shader("neon");
    neon_mat->unshaded = true;
    if (auto* n = _neon.instance(&_w, false)) {
        n->name = "DcNeon";
        n->material_override = neon_mat;
    }
    if (auto* g = _dc_pool.instance(&_w, false)) {
        g->name = "DcGlow";
        auto m = engine::Material::with_shader("glow");
        m->blend = engine::BlendMode::ADDITIVE;
        m->cull = engine::CullMode::NONE;
        m->depth_write = false;
        m->unshaded = true;
        // The glow starts at zero and stays there until set_dc_glow raises it.
        m->set_param("intensity", 0.0f);
        g->material_override = m;
        dc_glow = g;
    }
    // The layers are already in their nodes, so whatever a builder adds to these batchers from
    // here on won't appear in DcBlink, DcNeon or DcGlow.
    _blink = Batcher();
    _neon = Batcher();
    _dc_pool = Batcher();
    build_dc_roof(b, neon_mat);  // 20
}

void Datacenter::_dc_floor(int b) {
    const glm::vec2 pit = ram_pit_frame();
    const glm::vec4 grout = world_rgb(DC_GROUT);
    // Fans out from the first corner, so poly must be convex. Fewer than three points draw
    // nothing, which covers an empty clip result.
    auto fan = [&](Batcher& bt, const std::vector<glm::vec2>& poly, float y, glm::vec4 c) {
        for (size_t i = 1; i + 1 < poly.size(); ++i)
            bt.tri({poly[0].x, y, poly[0].y}, {poly[i].x, y, poly[i].y}, {poly[i + 1].x, y, poly[i + 1].y},
                   c);
    };
    for (float r = 50.5f; r < 150.0f; r += 2.0f) {
        // The half width is taken at the row's far edge, where the sector is widest. At r 50.5 it
        // is about 21.75, so x runs from -22 to 20 and the tiles reach 22.
        const float hw = dc_half(r + 2.0f);
        for (float x = -2.0f * std::floor(hw / 2.0f) - 2.0f; x < hw; x += 2.0f) {
            // The tile's nearest point to the pit centre decides. A tile that comes within 3.05 of
            // it is dropped whole, not cut to the circle.
            const glm::vec2 near(std::clamp(pit.x, x, x + 2.0f), std::clamp(pit.y, r, r + 2.0f));
            if (glm::distance(near, pit) < RAM_PIT_R + 0.05f) continue;
            // Comparing with 0 keeps the checker pattern right for negative sums, whose odd
            // remainder is -1.
            const bool light = (int(std::floor(x / 2.0f)) + int(std::floor(r / 2.0f))) % 2 == 0;
            const glm::vec4 c = world_rgb(light ? DC_FLOOR : DC_FLOOR_D);
            const std::vector<glm::vec2> tile = {dc(x, r), dc(x + 2.0f, r), dc(x + 2.0f, r + 2.0f),
                                                 dc(x, r + 2.0f)};
            const std::vector<glm::vec2> inset = {dc(x + 0.04f, r + 0.04f), dc(x + 1.96f, r + 0.04f),
                                                  dc(x + 1.96f, r + 1.96f), dc(x + 0.04f, r + 1.96f)};
            const glm::vec2 centre = dc(x + 1.0f, r + 1.0f);
            int inside = 0;
            for (glm::vec2 q : tile) inside += _w.biome_at(q) == b ? 1 : 0;
            Batcher& bt = _w.chunk(centre, false);
            // A tile with its four corners in the biome needs no clipping. Border tiles are cut to
            // the sector, with the grout 0.01 below the inset so the two don't fight for depth.
            if (inside == 4) {
                fan(bt, inset, 0.03f, c);
            } else if (inside > 0 || _w.biome_at(centre) == b) {
                fan(bt, clip_convex(tile, dc_sector), 0.02f, grout);
                fan(bt, clip_convex(inset, dc_sector), 0.03f, c);
            }
        }
    }
}

// Does nothing while dc_glow is null, as it is before build. At 0.01 or less the node is hidden
// too, so a dark layer isn't drawn.
void Datacenter::set_dc_glow(float v) {
    if (!dc_glow) return;
    if (dc_glow->material_override) dc_glow->material_override->set_param("intensity", v);
    dc_glow->visible = v > 0.01f;
}
