// The datacenter's halls: rack rows (standing, opened and fallen racks) with their cable trays and floor
// light, the offices along both side edges, the hanging lamps that the light bake reads, and the floor
// light of the glow layer (pools, strips, beams, LED halos).
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// A flat w x h panel on a front face: centred at `at` in t's frame, in the plane z = at.z, seen from -z.
void front_panel(Batcher& b, const glm::mat4& t, glm::vec3 at, float w, float h, glm::vec4 c) {
    auto p = [&](float x, float y) { return glm::vec3(t * glm::vec4(at.x + x, at.y + y, at.z, 1.0f)); };
    // With 0 as the fourth component, t turns this direction without shifting it, while the
    // corners use 1 and take the shift too.
    const glm::vec3 out = glm::vec3(t * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    b.quad(p(-w / 2, -h / 2), p(w / 2, -h / 2), p(w / 2, h / 2), p(-w / 2, h / 2), c, out);
}
// A glow-layer vertex: linear colour with the light's strength as alpha, normal straight up.
void glow_vertex(Batcher& g, glm::vec3 p, glm::vec4 lin) {
    // Vertices are stored without indices, so callers add three per triangle. The three arrays
    // must grow together, or a position would be paired with another vertex's normal or colour.
    g.verts.push_back(p);
    g.norms.push_back({0.0f, 1.0f, 0.0f});
    g.cols.push_back(lin);
}
// The alpha of c is dropped: the result carries the given strength instead, so a caller that wants
// to keep c's own alpha has to pass it in.
glm::vec4 linear(glm::vec4 c, float alpha) {
    return {glm::vec3(ColorOps::to_linear(c)), alpha};
}

}  // namespace

void Datacenter::_dc_rack_row(int i) {
    const float rr = DC_ROWS[i];
    // Pairs of rows face each other across the cold aisle between them.
    const float facing = i % 2 == 0 ? _dc_yaw + PI : _dc_yaw;
    // World direction of a rack's local -z, its front, after the turn by facing. The floor light
    // below is pushed out along it, so it lands on the aisle side for even and odd rows alike.
    const glm::vec2 f(-pm::sin(facing), -pm::cos(facing));
    const float hw = dc_hall_hw(rr);
    for (auto [i0, i1] : dc_rack_runs(rr)) {
        for (int k = i0; k <= i1; ++k) {
            const glm::vec2 p = dc(-hw + 1.2f * float(k), rr);
            // One roll decides the state of a slot: below 0.05 fallen, from there to 0.12 opened,
            // otherwise standing. A roll of 0.08 gives an opened rack. The obstacle after the
            // branches is added in all three cases.
            const float roll = _unit();
            if (roll < 0.05f) {
                _dc_rack_fallen(p, facing);
            } else if (roll < 0.12f) {
                _dc_rack_open(p, facing);
            } else {
                const glm::mat4 t = Low::xf(v3(p, 0.0f), {0.0f, facing, 0.0f});
                _dc_rack(_w.chunk(p, true), t);
                // The 1.2 width equals the slot spacing, so the boxes of neighbouring standing
                // racks meet without a gap to slip through.
                _w.col_box(t * Low::xf({0.0f, 1.2f, 0.0f}), {1.2f, 2.4f, 1.0f});
            }
            _w._add_obstacle(p, 0.75f, 0.0f);
        }
        // The run's ends lie half a slot beyond its first and last rack centres. For i0 = 2 and i1
        // = 5 the centres are 2.4 to 6.0 from the left edge and the ends 1.8 and 6.6, a length of
        // 4.8 for four racks.
        const glm::vec2 a = dc(-hw + 1.2f * float(i0) - 0.6f, rr), c = dc(-hw + 1.2f * float(i1) + 0.6f, rr);
        const glm::vec2 m = 0.5f * (a + c);
        const float L = glm::distance(a, c);
        // The extra quarter turn lays local z along the row, which is why L stands in the z size
        // of the tray and of the light lines.
        const glm::mat4 tray = Low::xf(v3(m, 0.0f), {0.0f, _dc_yaw + PI / 2.0f, 0.0f});
        Batcher& bt = _w.chunk(m, true);
        box(bt, tray, {0.0f, 2.62f, 0.0f}, {0.5f, 0.12f, L}, world_rgb(0xffc21f));
        box(bt, tray, {0.0f, 2.7f, 0.0f}, {0.36f, 0.08f, L - 0.1f}, world_rgb(0x23262d));
        const glm::mat4 line = Low::xf(v3(m + 0.53f * f, 0.0f), {0.0f, _dc_yaw + PI / 2.0f, 0.0f});
        box(_neon, line, {0.0f, 0.07f, 0.0f}, {0.05f, 0.06f, L}, world_rgb(0x2f86ff));
        box(_neon, line, {0.0f, 2.48f, 0.0f}, {0.05f, 0.05f, L}, world_rgb(DC_NEON));
        _dc_glow_strip(a + 0.55f * f, c + 0.55f * f, f, 1.25f, {0.2f, 0.5f, 1.0f, 0.42f});
    }
}

// Draws one cabinet in the frame t, with its foot at y = 0 and its front toward -z. It adds no
// collision, so each caller supplies the box that fits its pose. The front is layered outward from
// the body's face at -0.42: panel at -0.425, units at -0.43, cables around -0.455, lights at -0.5.
// Equal depths would make the layers flicker through each other.
void Datacenter::_dc_rack(Batcher& b, const glm::mat4& t) {
    box(b, t, {0.0f, 1.2f, 0.04f}, {1.2f, 2.4f, 0.92f}, world_rgb(0xf2f3f5));
    front_panel(b, t, {0.0f, 1.28f, -0.425f}, 1.0f, 2.0f, world_rgb(0x2a2d33));
    for (int k = 0; k < 9; ++k) {
        const float y = 0.42f + 0.215f * float(k);
        front_panel(b, t, {0.0f, y, -0.43f}, 0.96f, 0.17f, world_rgb(0x9aa0aa));
        for (float x : {-0.3f, 0.0f, 0.3f}) {
            // The draws go into named locals one after the other. As arguments of one call they
            // would have no fixed order in C++, and the same random sequence could then give
            // another rack.
            const float mv = _uniform(-0.04f, 0.04f);
            const float tilt = _uniform(-0.3f, 0.3f);
            b.add(Low::box(),
                  t * Low::xf({x + mv, y - 0.04f, -0.455f}, {0.0f, 0.0f, tilt}, {0.05f, 0.2f, 0.03f}),
                  world_rgb(0x16181c));
        }
        uint32_t c = 0xffa21f;
        // Six lights in ten stay orange, and the rest split evenly between green and DC_NEON. The
        // second draw happens only when the first is at least 0.6, so the number of draws varies
        // from rack to rack.
        if (_unit() >= 0.6f) c = _unit() < 0.5f ? 0x6aff8a : DC_NEON;
        const glm::vec3 at(0.4f, y + 0.03f, -0.5f), size(0.06f, 0.05f, 0.02f);
        // In the blink batch the alpha of the colour holds a random phase, not an opacity. Steady
        // lights go to the neon batch with their plain colour.
        if (_unit() < 0.45f) {
            const float phase = _unit();
            box(_blink, t, at, size, glm::vec4(glm::vec3(world_rgb(c)), phase));
        } else {
            box(_neon, t, at, size, world_rgb(c));
        }
    }
    front_panel(_neon, t, {-0.2f, 0.22f, -0.425f}, 0.3f, 0.16f, world_rgb(0x9fd8ff));
    for (float x : {-0.56f, 0.56f})
        front_panel(_neon, t, {x, 1.25f, -0.425f}, 0.05f, 2.1f, world_rgb(0x3d8bff));
}

void Datacenter::_dc_rack_open(glm::vec2 p, float facing) {
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = Low::xf(v3(p, 0.0f), {0.0f, facing, 0.0f});
    _dc_rack(b, t);
    b.add(Low::box(), t * Low::xf({-0.85f, 1.2f, -0.75f}, {0.0f, 1.1f, 0.0f}, {0.04f, 2.3f, 1.15f}),
          world_rgb(0xf2f3f5));
    for (float y : {0.65f, 1.55f}) {
        const float turn = _uniform(-0.2f, 0.2f);
        b.add(Low::box(), t * Low::xf({0.0f, y, -0.7f}, {0.0f, turn, 0.0f}, {1.0f, 0.2f, 0.6f}),
              world_rgb(0x4a505c));
    }
    // Only the cabinet gets a collision box here. The door, the two pulled-out trays and the parts
    // on the floor are drawn without one.
    _w.col_box(t * Low::xf({0.0f, 1.2f, 0.0f}), {1.2f, 2.4f, 0.9f});
    for (int k = 0; k < 3; ++k) {
        const float x = _uniform(-0.8f, 0.8f);
        const float z = _uniform(-1.8f, -1.1f);
        const float turn = _unit() * TAU;
        // Building on t keeps the parts in front of the rack, 1.1 to 1.8 along its local -z,
        // whichever way the row faces.
        const glm::mat4 part = t * Low::xf({x, 0.04f, z}, {0.0f, turn, 0.0f});
        if (k == 0)
            _gpu_card(b, part);
        else
            ram_stick(b, part);
    }
}

void Datacenter::_dc_rack_fallen(glm::vec2 p, float facing) {
    Batcher& b = _w.chunk(p, true);
    const float turn = facing + _uniform(-0.3f, 0.3f);
    // On its back, front panel up, its top along local +z; at facing exactly 0 it lies face down.
    const float tip = facing == 0.0f ? -PI / 2.0f : PI / 2.0f;
    const glm::vec2 g(p.x, p.y - 0.6f * pm::cos(facing));
    // The right-hand matrix applies first and lowers the rack by 1.2, half its height, so it tips
    // about its middle and not about its foot. The height 0.45 is about half the cabinet's 0.92
    // depth, which brings the lying rack down to the floor.
    _dc_rack(b, Low::xf(v3(g, 0.45f), {tip, turn, 0.0f}) * Low::xf({0.0f, -1.2f, 0.0f}));
    _w.col_box(Low::xf(v3(p, 0.45f), {0.0f, facing, 0.0f}), {1.3f, 0.9f, 2.4f});
    // A ring of floor marks with radius 2. They stand about 0.70 apart along the circle and are
    // 0.62 long, leaving small gaps. The turn by -a points local z along the tangent. An even
    // count is needed for the two colours to alternate across the closing point as well.
    for (int k = 0; k < 18; ++k) {
        const float a = TAU * float(k) / 18.0f;
        const glm::vec2 q = p + 2.0f * glm::vec2(pm::cos(a), pm::sin(a));
        box(b, Low::xf(v3(q, 0.05f), {0.0f, -a, 0.0f}), {}, {0.08f, 0.02f, 0.62f},
            world_rgb(k % 2 == 0 ? 0xffd23f : 0x1c1c22));
    }
    for (int k = 0; k < 2; ++k) {
        const int segments = _int(4, 7);
        dc_cable(p, segments);
    }
    for (int k = 0; k < 5; ++k) {
        const float dx = _uniform(-1.6f, 1.6f);
        const float dz = _uniform(-1.8f, 1.8f);
        const float turn_k = _unit() * TAU;
        const glm::mat4 part = Low::xf({p.x + dx, 0.04f, p.y + dz}, {0.0f, turn_k, 0.0f});
        if (k % 2 == 0)
            _gpu_card(b, part);
        else
            ram_stick(b, part);
    }
}

void Datacenter::dc_offices(float yaw) {
    const float r0 = MeadowWorld::R_START + 6.0f, r1 = DC_BACK_R;
    // Rounding the count down makes each office at least 9 deep and fills the span exactly: a span
    // of 40 gives n = 4 and a depth of 10. The span must be at least 9 for n to reach 1.
    const int n = int(std::floor((r1 - r0) / 9.0f));
    const float depth = (r1 - r0) / float(n);
    for (float s : {-1.0f, 1.0f}) {
        auto inner = [&](float r) { return dc(s * (dc_half(r) - DC_OFFICE_W), r); };
        for (int k = 0; k < n; ++k) {
            const float ra = r0 + float(k) * depth, rb = r0 + float(k + 1) * depth;
            const glm::vec2 A = inner(ra), B = inner(rb), M = 0.5f * (A + B), D = glm::normalize(B - A);
            dc_wall(A, dc(s * dc_half(ra), ra));
            // The hall-side wall is built as two pieces that stop 0.9 short of the middle, which
            // leaves a doorway 1.8 wide.
            dc_wall(A, M - 0.9f * D);
            dc_wall(M + 0.9f * D, B);
            // The desk faces the hall with the side wall behind whoever sits there.
            const float rm = 0.5f * (ra + rb);
            const glm::vec2 dp = dc(s * (dc_half(rm) - 1.6f), rm);
            const glm::mat4 t = Low::xf(v3(dp, 0.0f), {0.0f, yaw + s * PI / 2.0f, 0.0f});
            Batcher& bt = _w.chunk(dp, true);
            box(bt, t, {0.0f, 0.75f, 0.0f}, {2.2f, 0.08f, 1.0f}, world_rgb(0xe8e2d6));
            box(bt, t, {0.0f, 0.37f, 0.35f}, {2.0f, 0.74f, 0.08f}, world_rgb(0xbdb6a8));
            box(bt, t, {0.0f, 1.08f, 0.25f}, {0.9f, 0.55f, 0.06f}, world_rgb(0x1c1e24));
            // The lit screen lies just in front of the monitor's face at z = 0.22, on the same
            // side as the chair.
            front_panel(_neon, t, {0.0f, 1.08f, 0.215f}, 0.8f, 0.45f, world_rgb(0x7fe0ff));
            box(bt, t, {0.0f, 0.45f, -0.8f}, {0.6f, 0.12f, 0.6f}, world_rgb(0x2a2d33));
            box(bt, t, {0.0f, 0.8f, -1.05f}, {0.6f, 0.7f, 0.1f}, world_rgb(0x2a2d33));
            _w.col_box(t * Low::xf({0.0f, 0.4f, 0.0f}), {2.2f, 0.8f, 1.0f});
            _w._add_obstacle(dp, 1.3f, 0.0f);
            _dc_lamp(dc(s * (dc_half(rm) - 3.5f), rm), 0xffe2b8, 3.0f);
            const glm::vec2 pp = dc(s * (dc_half(ra + 1.4f) - 6.0f), ra + 1.4f);
            bt.add(Low::cyl(8, 0.8f), Low::xf(v3(pp, 0.25f), {}, {0.28f, 0.5f, 0.28f}), world_rgb(0xd9d4ca));
            bt.add(Low::sph(7, 5), Low::xf(v3(pp, 0.85f), {}, {0.45f, 0.6f, 0.45f}), World::C_LEAF2);
            _w._add_obstacle(pp, 0.5f, 0.0f);
        }
        // Each pass of the loop builds only the partition at its near end, so the last office is
        // closed here.
        dc_wall(inner(r1), dc(s * dc_half(r1), r1));
    }
}

void Datacenter::_dc_lamp(glm::vec2 p, uint32_t col, float h) {
    const glm::vec4 c = world_rgb(col);
    Batcher& bt = _w.chunk(p, false);
    const glm::mat4 t = Low::xf(v3(p, 0.0f), {0.0f, _dc_yaw, 0.0f});
    for (float x : {-0.6f, 0.6f}) box(bt, t, {x, h + 0.9f, 0.0f}, {0.03f, 1.7f, 0.03f}, world_rgb(0x2a2d33));
    box(bt, t, {0.0f, h + 0.03f, 0.0f}, {1.5f, 0.06f, 0.4f}, world_rgb(0x2a2d33));
    // The tube reaches 0.005 below the housing's underside at h, so its light shows from beneath.
    // Mixing it 55 percent toward white makes it look brighter than the pool it casts.
    box(_neon, t, {0.0f, h + 0.035f, 0.0f}, {1.38f, 0.08f, 0.3f}, ColorOps::mix(c, glm::vec4(1.0f), 0.55f));
    // The rim keeps the lamp's colour and loses only its strength, so the pool fades outward
    // without changing hue.
    const glm::vec4 centre = linear(c, 0.3f), rim = linear(c, 0.0f);
    const float y = 0.068f, r = 3.6f;
    for (int k = 0; k < 16; ++k) {
        const float a0 = TAU * float(k) / 16.0f, a1 = TAU * float(k + 1) / 16.0f;
        glow_vertex(_dc_pool, v3(p, y), centre);
        glow_vertex(_dc_pool, {p.x + r * pm::cos(a0), y, p.y + r * pm::sin(a0)}, rim);
        glow_vertex(_dc_pool, {p.x + r * pm::cos(a1), y, p.y + r * pm::sin(a1)}, rim);
    }
    // The light point sits 0.3 below the lamp, clear of the housing. Without this entry the lamp
    // would be drawn but the light bake would not know of it.
    _w.dc_lamps.push_back({v3(p, h - 0.3f), glm::vec3(c), 1.0f});
}

// Two triangles sharing the diagonal from a to c2, at full strength along a-c and fading to
// nothing at the far edge. The direction out must have unit length for depth to be a true
// distance.
void Datacenter::_dc_glow_strip(glm::vec2 a, glm::vec2 c, glm::vec2 out, float depth, glm::vec4 col) {
    const float y = 0.065f;
    const glm::vec4 near = linear(col, col.a), far = linear(col, 0.0f);
    const glm::vec2 a2 = a + out * depth, c2 = c + out * depth;
    glow_vertex(_dc_pool, v3(a, y), near);
    glow_vertex(_dc_pool, v3(c, y), near);
    glow_vertex(_dc_pool, v3(c2, y), far);
    glow_vertex(_dc_pool, v3(a, y), near);
    glow_vertex(_dc_pool, v3(c2, y), far);
    glow_vertex(_dc_pool, v3(a2, y), far);
}

void Datacenter::_dc_beam(glm::vec3 a, glm::vec3 b, float r0, float r1, glm::vec4 col) {
    const glm::vec3 d = glm::normalize(b - a);
    // u and w span the plane across the beam. The beam must not be vertical and its ends must
    // differ, because the vectors normalized here would otherwise have zero length.
    const glm::vec3 u = glm::normalize(glm::cross(d, glm::vec3(0.0f, 1.0f, 0.0f)));
    const glm::vec3 w = glm::normalize(glm::cross(u, d));
    // The far end keeps 15 percent of the strength: an alpha of 0.4 at a becomes 0.06 at b. The
    // cone is a 12-sided shell, open at both ends.
    const glm::vec4 at_a = linear(col, col.a), at_b = linear(col, 0.15f * col.a);
    for (int k = 0; k < 12; ++k) {
        const float p0 = TAU * float(k) / 12.0f, p1 = TAU * float(k + 1) / 12.0f;
        const glm::vec3 o0 = u * pm::cos(p0) + w * pm::sin(p0), o1 = u * pm::cos(p1) + w * pm::sin(p1);
        glow_vertex(_dc_pool, a + r0 * o0, at_a);
        glow_vertex(_dc_pool, b + r1 * o0, at_b);
        glow_vertex(_dc_pool, b + r1 * o1, at_b);
        glow_vertex(_dc_pool, a + r0 * o0, at_a);
        glow_vertex(_dc_pool, b + r1 * o1, at_b);
        glow_vertex(_dc_pool, a + r0 * o1, at_a);
    }
}

void Datacenter::_dc_led(glm::vec2 a, glm::vec2 c, uint32_t col) {
    const glm::vec2 d = glm::normalize(c - a), n(-d.y, d.x);
    // n is the unit normal in plan, so a and c must be different points. The core is 0.14 wide,
    // and its halo in the glow layer is 1.1 wide and 0.01 higher to stay off the core's plane.
    _neon.quad(v3(a + 0.07f * n, 0.05f), v3(c + 0.07f * n, 0.05f), v3(c - 0.07f * n, 0.05f),
               v3(a - 0.07f * n, 0.05f), world_rgb(col));
    _dc_pool.quad(v3(a + 0.55f * n, 0.06f), v3(c + 0.55f * n, 0.06f), v3(c - 0.55f * n, 0.06f),
                  v3(a - 0.55f * n, 0.06f), glm::vec4(glm::vec3(world_rgb(col)), 0.35f));
}
