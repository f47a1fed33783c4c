// The datacenter's machines and their placement: the cooling of the halls (air-conditioning cabinets along
// the cross walls, coolant pipes along the offices, gas bottles and tanks by the entrance), carts, AI rigs
// and AI racks, and the storage rooms behind the halls.
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/FlatFace.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

void cyl(Batcher& b, int seg, const glm::mat4& t, glm::vec3 at, glm::vec3 size, glm::vec4 c,
         glm::vec3 rot = glm::vec3(0.0f)) {
    // The unit cylinder has radius 1 and height 1 about its centre, so size reads as radius,
    // height, radius. {0.85, 3.2, 0.85} at y = 1.6 is a tank 1.7 wide that stands on the floor and
    // ends at 3.2.
    b.add(Low::cyl(seg), t * Low::xf(at, rot, size), c);
}
// A fan: a dark disc with a lighter hub, flat on the face it sits on (its local +y after rot).
void fan(Batcher& b, const glm::mat4& t, glm::vec3 at, float r, glm::vec3 rot = glm::vec3(0.0f)) {
    const glm::mat4 f = t * Low::xf(at, rot);
    // The disc and the hub are lifted by 0.002 and 0.004, because surfaces in one plane would
    // flicker against each other.
    b.add(FlatFace::disc(10), f * Low::xf({0.0f, 0.002f, 0.0f}, {}, {r, 1.0f, r}), world_rgb(0x2a2e36));
    b.add(FlatFace::disc(6), f * Low::xf({0.0f, 0.004f, 0.0f}, {}, {0.22f * r, 1.0f, 0.22f * r}),
          world_rgb(0x8a909c));
}
// A one-sided light or strip on a face: its local +y after rot points out of the face.
void face(Batcher& b, const glm::mat4& t, glm::vec3 at, glm::vec2 size, glm::vec4 c, glm::vec3 rot) {
    // The square lies flat in x and z, so size.y scales its local z.
    b.add(FlatFace::square(), t * Low::xf(at, rot, {size.x, 1.0f, size.y}), c);
}
// Turns that take local +y to the direction a flat piece faces: UP leaves it, FRONT takes it to -z
// and SIDE_X to +x.
constexpr glm::vec3 UP(0.0f), FRONT(-glm::half_pi<float>(), 0.0f, 0.0f),
    SIDE_X(0.0f, 0.0f, -glm::half_pi<float>());

}  // namespace

// Fits out the halls in three passes: cabinets along the cross walls, pipe runs on both sides,
// then bottles and a tank on each side of the entrance. hall_hw gives the half width of the hall
// at a given r, which bounds the cabinet rows.
void Datacenter::dc_cooling(float yaw, const std::function<float(float)>& hall_hw) {
    // Cabinets face the cross wall they stand by: the added turn pi faces +fwd, 0 faces -fwd.
    const std::pair<float, float> rows[3] = {
        {DC_MID_R - 1.15f, PI}, {DC_MID_R + 1.15f, 0.0f}, {DC_BACK_R - 1.15f, PI}};
    for (auto [r, turn] : rows) {
        const float hw = hall_hw(r);
        // Cabinets stand 6.5 apart but keep out of the middle aisle and of two side aisles that
        // follow |x| = 0.24 r, so they spread as the sector widens. At r = 100 such an aisle is
        // centred on 24, and no cabinet centre falls from 20.6 to 27.4.
        for (float x = -hw + 2.0f; x < hw - 2.0f; x += 6.5f)
            if (std::abs(x) > 4.0f && std::abs(std::abs(x) - 0.24f * r) > 3.4f)
                _dc_crac(dc(x, r), yaw + turn);
    }
    const glm::vec4 grey = world_rgb(0x8a909b), blue = world_rgb(0x2f6dff), red = world_rgb(0xe8413a);
    for (float s : {-1.0f, 1.0f}) {
        const glm::vec2 A = dc(s * (dc_half(56.5f) - DC_OFFICE_W - 0.55f), 56.5f);
        const glm::vec2 C = dc(s * (dc_half(116.5f) - DC_OFFICE_W - 0.55f), 116.5f);
        const glm::vec2 d = glm::normalize(C - A);
        const float L = glm::distance(A, C), along = pm::atan2(d.x, d.y);
        Batcher& b = _w.chunk(0.5f * (A + C), true);
        // The frame sits at the middle of the run with local +z along it. The pipes are cylinders
        // of length L about their centre, so a quarter turn about x makes them reach from A to C.
        const glm::mat4 run = at_ground(0.5f * (A + C), along);
        const float ys[3] = {0.35f, 0.75f, 1.15f};
        for (int k = 0; k < 3; ++k)
            cyl(b, 8, run, {0.0f, ys[k], 0.0f}, {0.12f, L, 0.12f}, k == 1 ? red : blue,
                {PI / 2.0f, 0.0f, 0.0f});
        // The brackets are 1.3 high, just above the top pipe, whose upper side is at 1.27.
        for (float u = 0.0f; u < L; u += 3.0f)
            box(b, at_ground(A + d * u, along), {0.0f, 0.65f, 0.0f}, {0.4f, 1.3f, 0.06f}, grey);
    }
    for (float s : {-1.0f, 1.0f}) {
        const glm::vec4 bottle = world_rgb(0xd8342c), valve = world_rgb(0x5a6070);
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 p =
                dc(s * (MeadowWorld::GATE_HALF + 6.0f + 0.65f * float(i)), MeadowWorld::R_START + 5.0f);
            Batcher& b = _w.chunk(p, true);
            const glm::mat4 t = at_ground(p, yaw);
            cyl(b, 10, t, {0.0f, 0.8f, 0.0f}, {0.28f, 1.6f, 0.28f}, bottle);
            b.add(Low::sph(10, 4, true), t * Low::xf({0.0f, 1.6f, 0.0f}, {}, {0.28f, 0.2f, 0.28f}), bottle);
            cyl(b, 6, t, {0.0f, 1.85f, 0.0f}, {0.07f, 0.1f, 0.07f}, valve);
            cyl(b, 6, t, {0.0f, 1.95f, 0.0f}, {0.1f, 0.06f, 0.1f}, valve);
        }
        // One collider serves all four bottles. Their centres lie at 6.0, 6.65, 7.3 and 7.95 past
        // GATE_HALF, which puts the middle at about 6.98; a change of spacing or number has to be
        // carried over here.
        const glm::vec2 c = dc(s * (MeadowWorld::GATE_HALF + 6.98f), MeadowWorld::R_START + 5.0f);
        _w.col_box(at_ground(c, yaw, 1.0f), {2.8f, 2.0f, 0.7f});
        _w._add_obstacle(c, 1.6f, 0.0f);

        const glm::vec2 p = dc(s * (MeadowWorld::GATE_HALF + 11.5f), MeadowWorld::R_START + 5.5f);
        Batcher& b = _w.chunk(p, true);
        const glm::mat4 t = at_ground(p, yaw);
        cyl(b, 16, t, {0.0f, 1.6f, 0.0f}, {0.85f, 3.2f, 0.85f}, world_rgb(0xb9bec7));
        // The bands are 0.02 wider in radius than the tank, so they stand out from its wall.
        for (float y : {0.6f, 1.6f, 2.6f})
            cyl(b, 16, t, {0.0f, y, 0.0f}, {0.87f, 0.12f, 0.87f}, world_rgb(0x8a909b));
        cyl(b, 16, t, {0.0f, 3.24f, 0.0f}, {0.7f, 0.08f, 0.7f}, world_rgb(0x3a3e48));
        // The tag faces the entrance: local -z is -fwd under the sector's yaw.
        box(_neon, t, {0.0f, 1.6f, -0.86f}, {0.36f, 0.22f, 0.02f}, world_rgb(0x3dff7a));
        _w.col_cyl(p, 0.9f, 3.2f);
        _w._add_obstacle(p, 1.3f, 0.0f);
    }
}

// The front with louvres, display and light is local -z, which is why dc_cooling adds pi to the
// yaw for a cabinet that should face outward.
void Datacenter::_dc_crac(glm::vec2 p, float yaw) {
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = at_ground(p, yaw);
    box(b, t, {0.0f, 1.1f, 0.0f}, {2.4f, 2.2f, 0.95f}, world_rgb(0xeef0f3));
    box(b, t, {0.0f, 0.06f, 0.0f}, {2.42f, 0.12f, 0.97f}, world_rgb(0x9aa0ab));
    for (float x : {-0.6f, 0.6f}) fan(b, t, {x, 2.2f, 0.0f}, 0.36f);
    for (int k = 0; k < 9; ++k)
        box(b, t, {-0.35f, 0.35f + 0.12f * float(k), -0.48f}, {1.4f, 0.05f, 0.02f}, world_rgb(0x9aa0ab));
    box(_neon, t, {0.7f, 1.7f, -0.48f}, {0.5f, 0.22f, 0.02f}, world_rgb(0x39c6ff));
    const float phase = _unit();
    // In the _blink batch the alpha of the colour carries the random phase, so it must not be set
    // as an opacity.
    box(_blink, t, {0.7f, 1.42f, -0.48f}, {0.08f, 0.08f, 0.02f},
        glm::vec4(glm::vec3(world_rgb(0x6aff8a)), phase));
    _w.col_box(at_ground(p, yaw, 1.1f), {2.4f, 2.2f, 0.95f});
    _w._add_obstacle(p, 1.4f, 0.0f);
}

void Datacenter::dc_cart(glm::vec2 p) {
    const float yaw = _unit() * TAU;
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = at_ground(p, yaw);
    const glm::vec4 grey = world_rgb(0x9aa0ab), dark = world_rgb(0x2a2d33);
    for (float x : {-0.52f, 0.52f})
        for (float z : {-0.27f, 0.27f}) {
            box(b, t, {x, 0.45f, z}, {0.04f, 0.7f, 0.04f}, grey);
            // The quarter turn about z lays the wheel's axis along x; radius 0.05 at height 0.05
            // lets it just touch the floor.
            cyl(b, 8, t, {x, 0.05f, z}, {0.05f, 0.04f, 0.05f}, dark, {0.0f, 0.0f, PI / 2.0f});
        }
    box(b, t, {0.0f, 0.25f, 0.0f}, {1.14f, 0.04f, 0.64f}, grey);
    box(b, t, {0.0f, 0.77f, 0.0f}, {1.2f, 0.05f, 0.7f}, world_rgb(0xc7ccd4));
    box(b, t, {0.0f, 0.82f, 0.32f}, {1.2f, 0.06f, 0.04f}, grey);
    box(_neon, t, {0.5f, 0.83f, -0.2f}, {0.08f, 0.04f, 0.08f}, world_rgb(0xffa21f));
    _gpu_card(b, t * Low::xf({0.0f, 0.27f, 0.0f}, {0.0f, 0.3f, 0.0f}));
    // The collider is a square block that doesn't follow the cart's random yaw.
    _w.col_box(Low::xf(v3(p, 0.45f)), {1.1f, 0.9f, 1.1f});
    _w._add_obstacle(p, 0.9f, 0.0f);
}

// Builds an open frame with two shelves of eight cards. The front is local -z, as on the other
// machines, and the lights on that side use FRONT.
void Datacenter::ai_rig(glm::vec2 p, float yaw) {
    static const uint32_t ACCENT[4] = {0xff3df0, 0x3df6ff, 0x8a5cff, 0x3dff8a};
    constexpr float L = 2.5f, D = 1.0f, H = 1.95f;
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = at_ground(p, yaw);
    const glm::vec4 frame = world_rgb(0x1a1c22);
    for (float x : {-L / 2.0f, L / 2.0f})
        for (float z : {-D / 2.0f, D / 2.0f}) box(b, t, {x, H / 2.0f, z}, {0.05f, H, 0.05f}, frame);
    for (float y : {0.14f, 0.97f, H - 0.03f}) {
        for (float z : {-D / 2.0f, D / 2.0f}) box(b, t, {0.0f, y, z}, {L, 0.05f, 0.05f}, frame);
        for (float x : {-L / 2.0f, L / 2.0f}) box(b, t, {x, y, 0.0f}, {0.05f, 0.05f, D}, frame);
    }
    // Heights inside the loop are measured from base, so both shelves share one layout. The two
    // values match the lower and middle rails above.
    for (float base : {0.14f, 0.97f}) {
        box(b, t, {0.0f, base + 0.02f, 0.0f}, {L - 0.1f, 0.03f, D - 0.1f}, world_rgb(0x1f5a3a));
        // The power supply at the +x end with its fan on top and its light in front.
        box(b, t, {1.0f, base + 0.16f, 0.0f}, {0.34f, 0.26f, 0.6f}, world_rgb(0x3a3e48));
        fan(b, t, {1.0f, base + 0.29f, 0.0f}, 0.11f);
        const float power = _unit();
        face(_blink, t, {1.0f, base + 0.2f, -0.302f}, {0.05f, 0.05f},
             glm::vec4(glm::vec3(world_rgb(0x6aff8a)), power), FRONT);
        // Drawn once per shelf, so its eight cards share a colour while the two shelves may
        // differ.
        const glm::vec4 accent = world_rgb(ACCENT[_rng.randi() % 4u]);
        const glm::vec4 light = ColorOps::mix(accent, glm::vec4(1.0f), 0.3f);
        // Cards upright, their fans on the +x side, the strip on top and the light on the front edge.
        for (int k = 0; k < 8; ++k) {
            // The cards run from x = -0.98 to 0.70. The last one ends at 0.725 and the power
            // supply begins at 0.83, so a ninth card would run into it.
            const float x = -0.98f + 0.24f * float(k);
            box(b, t, {x, base + 0.17f, 0.0f}, {0.05f, 0.27f, 0.62f}, world_rgb(0x24272e));
            for (float z : {-0.15f, 0.15f})
                b.add(FlatFace::disc(8),
                      t * Low::xf({x + 0.027f, base + 0.17f, z}, SIDE_X, {0.085f, 1.0f, 0.085f}),
                      world_rgb(0x2a2e36));
            // The card's top is at base + 0.305 and its front edge at -0.31; the strip and the
            // light sit 0.002 outside them to avoid flicker.
            face(_neon, t, {x, base + 0.307f, 0.0f}, {0.02f, 0.58f}, accent, UP);
            const float phase = _unit();
            face(_blink, t, {x, base + 0.27f, -0.312f}, {0.03f, 0.03f}, glm::vec4(glm::vec3(light), phase),
                 FRONT);
        }
    }
    _w.col_box(at_ground(p, yaw, H / 2.0f), {L + 0.1f, H, D + 0.1f});
    _w._add_obstacle(p, 1.5f, 0.0f);
}

void Datacenter::_dc_ai_rack(glm::vec2 p, float yaw) {
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = at_ground(p, yaw);
    box(b, t, {0.0f, 1.4f, 0.0f}, {1.6f, 2.8f, 1.0f}, world_rgb(0x2a1f3d));
    box(b, t, {0.0f, 1.45f, -0.505f}, {1.4f, 2.5f, 0.01f}, world_rgb(0x17121f));
    for (int k = 0; k < 8; ++k)
        box(_neon, t, {0.0f, 0.4f + 0.3f * float(k), -0.515f}, {1.3f, 0.06f, 0.01f},
            world_rgb(k % 2 == 0 ? 0xa05cff : 0xff4fd8));
    // The violet patch of floor light in front of it.
    const glm::vec4 c(glm::vec3(ColorOps::to_linear(world_rgb(0xa05cff))), 0.35f);
    // The corners go through t here because _dc_pool gathers patches from many places in world
    // coordinates. The patch starts at the rack's front and reaches 1.4 outward.
    const glm::vec3 q[4] = {glm::vec3(t * glm::vec4(-0.9f, 0.07f, -0.5f, 1.0f)),
                            glm::vec3(t * glm::vec4(0.9f, 0.07f, -0.5f, 1.0f)),
                            glm::vec3(t * glm::vec4(0.9f, 0.07f, -1.9f, 1.0f)),
                            glm::vec3(t * glm::vec4(-0.9f, 0.07f, -1.9f, 1.0f))};
    const glm::vec4 fade(glm::vec3(c), 0.0f);
    // The far corners keep the colour but have alpha 0, so the light fades out evenly across the
    // patch.
    const glm::vec4 cs[4] = {c, c, fade, fade};
    for (int i : {0, 1, 2, 0, 2, 3}) {
        _dc_pool.verts.push_back(q[i]);
        _dc_pool.norms.push_back({0.0f, 1.0f, 0.0f});
        _dc_pool.cols.push_back(cs[i]);
    }
    _w.col_box(at_ground(p, yaw, 1.4f), {1.6f, 2.8f, 1.0f});
    _w._add_obstacle(p, 1.0f, 0.0f);
}

// Fills the strip between x0 and x1 with shelf rows, then scatters pallets and boxes and tries one
// pallet jack. x1 may lie outside the building, as it is clipped first.
void Datacenter::dc_storage(float x0, float x1, float yaw) {
    const float r0 = DC_BACK_R + 1.2f, rm = 0.5f * (r0 + DC_BACK_IN);
    const float x_end = std::min(x1, dc_half(rm) - 1.0f);
    // Below 5 wide nothing is placed. This also keeps the random ranges further down the right way
    // round: the jack's, from x0 + 2 to x_end - 2, is at least 1 wide.
    if (x_end - x0 < 5.0f) return;
    const float aisle = 0.5f * (x0 + x_end);
    for (float r = r0 + 2.5f; r < DC_BACK_IN - 4.0f; r += 5.0f) {
        // The width was clipped at middle depth only, so every row checks the sector's edge again
        // at its own r.
        const float stop = std::min(x_end, dc_half(r) - 1.0f) - 1.4f;
        // Shelf centres stay more than 1.6 from the middle line, which leaves an aisle through all
        // rows.
        for (float x = x0 + 1.6f; x < stop; x += 2.5f)
            if (std::abs(x - aisle) > 1.6f && dc_fits(x, r, 1.4f)) _dc_shelf(dc(x, r), yaw);
    }
    for (int k = 0; k < 10; ++k) {
        const float x = _uniform(x0 + 1.5f, x_end - 1.5f);
        const float r = _uniform(r0 + 1.0f, DC_BACK_IN - 2.5f);
        const glm::vec2 p = dc(x, r);
        // Ten tries, not ten props: a blocked spot or one outside the building is skipped.
        if (!_w.is_clear(p, 1.1f) || !dc_fits(x, r, 1.0f)) continue;
        if (_unit() < 0.55f)
            _dc_pallet(p, yaw + _uniform(-0.3f, 0.3f));
        else
            dc_boxes(p);
    }
    const glm::vec2 jack = dc(_uniform(x0 + 2.0f, x_end - 2.0f), r0 + 1.4f);
    if (_w.is_clear(jack, 0.9f)) _dc_pallet_jack(jack, yaw + _uniform(-0.8f, 0.8f));
}

void Datacenter::_dc_training_area(float yaw) {
    // Rigs fill only the negative side, from the sector's edge up to x = -4, so the middle stays
    // open.
    for (float r : {124.0f, 131.0f, 138.0f})
        for (float x = -dc_half(r, 4.0f) + 1.5f; x < -4.0f; x += 3.4f)
            if (dc_fits(x, r, 1.6f)) ai_rig(dc(x, r), yaw);
    for (int k = 0; k < 7; ++k) {
        const float r = DC_BACK_R + 3.5f + 3.8f * float(k);
        _dc_ai_rack(dc(-dc_half(r, 1.8f), r), yaw + PI / 2.0f);
    }
}

// The order runs from floor tiles to loose parts, cables, box stacks and carts.
void Datacenter::_dc_hall_props(float yaw) {
    for (float r : {59.5f, 69.5f, 80.5f, 97.5f, 108.5f}) {
        const float hw = dc_hall_hw(r);
        // The tiles follow the same aisles as the cabinets in dc_cooling, with narrower limits. At
        // r = 80.5 the side aisle is centred on 19.32, so tile centres from 17.72 to 20.92 are
        // left out.
        for (float x = -hw + 1.0f; x < hw - 1.0f; x += 2.0f)
            if (std::abs(x) > 2.6f && std::abs(std::abs(x) - 0.24f * r) > 1.6f) _dc_perf_tile(dc(x, r), yaw);
    }
    for (int k = 0; k < 110; ++k) {
        // r is drawn first because the range for x depends on the sector's width at that r.
        const float r = _uniform(MeadowWorld::R_START + 6.0f, DC_BACK_R - 2.0f);
        const float x = _uniform(-dc_half(r, 3.0f), dc_half(r, 3.0f));
        const glm::vec2 p = dc(x, r);
        if (!_w.is_clear(p, 0.3f)) continue;
        const glm::mat4 t = at_ground(p, _unit() * TAU, 0.04f);
        if (_unit() < 0.45f)
            _gpu_card(_w.chunk(p, false), t);
        else
            ram_stick(_w.chunk(p, false), t);
    }
    for (int k = 0; k < 60; ++k) {
        const float r = _uniform(55.0f, 115.0f);
        const float x = _uniform(-dc_half(r, 2.0f), dc_half(r, 2.0f));
        dc_cable(dc(x, r), _int(5, 11));
    }
    // Box stacks and carts keep out of the offices.
    const float margin = DC_OFFICE_W + 2.5f;
    for (int k = 0; k < 16; ++k) {
        const float r = _uniform(54.0f, 114.0f);
        const float x = _uniform(-dc_half(r, margin), dc_half(r, margin));
        if (_w.is_clear(dc(x, r), 1.4f)) dc_boxes(dc(x, r));
    }
    for (int k = 0; k < 9; ++k) {
        const float r = _uniform(54.0f, 114.0f);
        const float x = _uniform(-dc_half(r, margin), dc_half(r, margin));
        // dc_cart registers its obstacle at once, so the next try already keeps clear of this
        // cart.
        if (_w.is_clear(dc(x, r), 1.3f)) dc_cart(dc(x, r));
    }
}
