// The district's south wall and the closed-off street along it: sidewalks, asphalt and markings, road
// barriers, parked cars, traffic lights, street signs, hydrants, bins and lamps.
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/text/Label3D.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/UIKit.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"

// Gives a frame at the point at whose front, local -z, looks along n. n is a world (x, z)
// direction, so a district direction needs its second part negated first. Its length does not
// matter, as atan2 uses only the ratio and the signs.
glm::mat4 BullMarket::_face_t(glm::vec3 at, glm::vec2 n) {
    // Ry(a) sends the local front (0, 0, -1) to (-sin a, 0, -cos a).
    return Low::xf(at, glm::vec3(0.0f, pm::atan2(-n.x, -n.y), 0.0f));
}

// The frame for things that line up with the street: dir = 1 faces toward larger s and -1 toward
// smaller s. Local x then runs across the road and local z along it.
glm::mat4 BullMarket::_road_t(float s, float d, float dir, float y) {
    const glm::vec2 along(CS * dir, -SN * dir);  // +s as a world ground direction
    return _face_t(_rs_pt(s, d, y), along);
}

// Sets up one outlined text node and hands it back for further changes. With turns set it swings
// about the vertical axis to face the viewer; without it the label keeps a fixed heading, and
// since no rotation is set here the caller has to give one.
engine::Label3D* BullMarket::_label(const std::string& text, glm::vec3 at, int size, int outline, float pixel,
                                    uint32_t fill, uint32_t edge, bool turns) {
    auto* l = w->add<engine::Label3D>();
    l->name = "Label_" + text;
    l->text = text;
    l->font = UIKit::title_font();
    l->font_size = size;
    l->outline_size = outline;
    l->pixel_size = pixel;
    l->color = col(fill);
    l->outline_color = col(edge);
    l->billboard = turns ? engine::Billboard::Y_AXIS : engine::Billboard::OFF;
    l->cast_shadow = false;
    l->position = at;
    return l;
}

// Lays a flat strip as a row of quads, each put in the batch for its own centre, so a long strip
// is shared out among the chunks it crosses. step must be positive. From 51.5 to 146 in steps of 2
// there are 48 pieces, the last only 0.5 long.
void BullMarket::_road_strip(float s0, float s1, float d0, float d1, float y, glm::vec4 c, float step,
                             glm::vec4 alt) {
    int k = 0;
    for (float sa = s0; sa < s1 - 1e-4f; sa += step, ++k) {
        const float sb = std::min(sa + step, s1);
        // An alternate colour with zero alpha means that there is none; otherwise every second
        // piece takes it, starting with the second.
        const glm::vec4 fill = (alt.a > 0.0f && k % 2 == 1) ? alt : c;
        const glm::vec2 m = RS(0.5f * (sa + sb), 0.5f * (d0 + d1));
        _ch(m.x, m.y, false)
            .quad(_rs_pt(sa, d0, y), _rs_pt(sb, d0, y), _rs_pt(sb, d1, y), _rs_pt(sa, d1, y), fill);
    }
}

// The wall goes into the single batch chosen by its midpoint, and its collider is 30 high although
// the railing ends below 2.
void BullMarket::_south_wall() {
    const float s0 = 51.0f, s1 = 147.0f, d = 0.5f, len = s1 - s0;
    const glm::vec2 a = RS(s0, d), c = RS(s1, d), m = RS(0.5f * (s0 + s1), d);
    Batcher& bt = _ch(m.x, m.y);
    _bx(bt, _seg_t(a, c, 0.35f), glm::vec3(0.0f), {0.6f, 0.7f, len}, col(0x77746f));
    _bx(bt, _seg_t(a, c, 0.73f), glm::vec3(0.0f), {0.75f, 0.08f, len + 0.1f}, col(0x9a9690));
    _bx(bt, _seg_t(a, c, 1.62f), glm::vec3(0.0f), {0.06f, 0.06f, len}, col(CAST_IRON));
    w->col_box(_seg_t(a, c, 15.0f), {0.6f, 30.0f, len});
    for (int k = 0;; ++k) {
        // The position is computed from k instead of being added up, so rounding does not build up
        // over the 96 length. The bars run from k = 0 to 106, the last at 95.4.
        const float t = 0.9f * float(k);
        if (t > len + 1e-3f) break;
        const glm::vec3 p = _rs_pt(s0 + t, d, 0.0f);
        bt.add(Low::box(), Low::xf(p + glm::vec3(0.0f, 1.2f, 0.0f), glm::vec3(0.0f), {0.05f, 0.9f, 0.05f}),
               col(CAST_IRON));
        bt.add(Low::cyl(5, 0.0f),
               Low::xf(p + glm::vec3(0.0f, 1.72f, 0.0f), glm::vec3(0.0f), {0.06f, 0.16f, 0.06f}), col(GOLD));
        // Not every bar gets a mark, only those whose whole-number distance is even: 0, 0.9 and
        // 2.7 do, 1.8 and 3.6 do not. The 1e-4 guards products that fall just under a whole
        // number.
        if (int(std::floor(t + 1e-4f)) % 2 == 0) w->_add_obstacle({p.x, p.z}, 0.8f, 0.0f);
    }
    int slot = 0;
    // Fourteen slots from 6 to 90.5, taking lamps and planters in turn, seven of each.
    for (float t = 6.0f; t < 93.0f; t += 6.5f, ++slot) {
        const glm::vec2 q = RS(s0 + t, 2.1f);
        if (slot % 2 == 0)
            _street_lamp(q.x, q.y);
        else
            _planter(q.x, q.y);
    }
}

// Lays the flat surfaces first and then calls the prop builders, with positions given as s along
// the street and d across it. Lamps take district coordinates instead, so theirs go through RS
// first.
void BullMarket::_street() {
    const glm::vec4 kerb = col(KERB), kerb_d = darkened(kerb, 0.06f);
    _road_strip(51.5f, 146.0f, 0.3f, ROAD_D0, 0.05f, kerb, 2.0f, kerb_d);
    _road_strip(ROAD_S0, ROAD_S1, ROAD_D1, WALK_D, 0.05f, kerb, 2.0f, kerb_d);
    _road_strip(ROAD_S0, ROAD_S1, ROAD_D0, ROAD_D1, 0.045f, col(ASPHALT), 8.0f,
                ColorOps::lighten(col(ASPHALT), 0.03f));
    _road_strip(ROAD_S0, ROAD_S1, ROAD_D0, 3.85f, 0.06f, col(0xa7a196), 6.0f);
    _road_strip(ROAD_S0, ROAD_S1, 13.35f, ROAD_D1, 0.06f, col(0xa7a196), 6.0f);
    // Two lines of 0.14 with 0.16 between them, centred on d = 8.6, which is also where the
    // barriers are centred.
    _road_strip(ROAD_S0, ROAD_S1, 8.38f, 8.52f, 0.052f, col(0xf2c230), 12.0f);
    _road_strip(ROAD_S0, ROAD_S1, 8.68f, 8.82f, 0.052f, col(0xf2c230), 12.0f);

    for (float d : {6.1f, 11.1f})
        for (float s = 58.0f; s < 140.0f; s += 5.0f) {
            // Lane dashes are left out round both crossings, where the bars are painted instead.
            // The test looks at the dash's starting end.
            if (std::abs(s - CROSS_S) < 4.5f || std::abs(s - CROSS2_S) < 4.5f) continue;
            _road_strip(s, s + 2.5f, d - 0.07f, d + 0.07f, 0.052f, col(0xe9e9e4), 2.5f);
        }
    // Nine bars per crossing, the last from 12.8 to 13.35, which ends flush with the edge strip.
    // The step equals the bar's full width, so each bar is a single quad.
    for (float x : {CROSS_S, CROSS2_S})
        for (float d = 4.0f; d < 13.1f; d += 1.1f)
            _road_strip(x - 2.4f, x + 2.4f, d, d + 0.55f, 0.054f, col(0xecece6), 4.8f);
    const glm::vec2 covers[3] = {{70.0f, 6.0f}, {101.0f, 11.0f}, {126.0f, 8.0f}};
    for (glm::vec2 sd : covers) {
        // The cover is 2 cm thick and centred on 0.05, so its top at 0.06 clears the asphalt and
        // the painted lines.
        const glm::vec2 q = RS(sd.x, sd.y);
        _ch(q.x, q.y, false)
            .add(Low::cyl(14), Low::xf(_rs_pt(sd.x, sd.y, 0.05f), glm::vec3(0.0f), {0.55f, 0.02f, 0.55f}),
                 col(0x2a2b2f));
    }

    // The two barriers face each other, which puts the cones of both on the inside of the closed
    // stretch.
    _barrier(57.8f, 1.0f);
    _barrier(142.2f, -1.0f);
    // Every car on the side below d = 8.6 faces larger s and every car above it faces smaller s,
    // so the two halves read as opposing traffic.
    const struct {
        float s, d, dir;
        int kind;
    } cars[] = {{64.0f, 4.9f, 1, 0},    {92.0f, 4.9f, 1, 1},   {118.0f, 4.9f, 1, 0},
                {134.0f, 4.9f, 1, 2},   {68.5f, 12.3f, -1, 0}, {100.0f, 12.3f, -1, 0},
                {128.0f, 12.3f, -1, 1}, {110.0f, 7.2f, 1, 0},  {88.0f, 10.0f, -1, 0}};
    for (const auto& c : cars) _car(c.s, c.d, c.dir, c.kind);
    for (float x : {CROSS_S, CROSS2_S}) {
        // The two lights at a crossing always disagree, one green and one red, and the second
        // crossing has them the other way round. The exact float comparison works because x is
        // copied from the same constants.
        _traffic_light(x - 3.2f, 15.2f, -1.0f, x == CROSS_S);
        _traffic_light(x + 3.2f, 2.0f, 1.0f, x != CROSS_S);
    }
    _street_sign(81.0f, 15.3f, "WALL ST", "BROAD ST");
    _street_sign(58.6f, 1.8f, "WALL ST", "WILLIAM ST");
    for (glm::vec2 sd :
         {glm::vec2(66, 14.4f), glm::vec2(112, 14.4f), glm::vec2(92, 2.7f), glm::vec2(130, 2.7f)})
        _hydrant(sd.x, sd.y);
    for (glm::vec2 sd :
         {glm::vec2(72, 15.7f), glm::vec2(96, 15.7f), glm::vec2(120, 2.5f), glm::vec2(82, 2.5f)})
        _bin(sd.x, sd.y);
    for (float s : {88.0f, 106.0f, 124.0f, 138.0f}) {
        const glm::vec2 q = RS(s, 15.4f);
        _street_lamp(q.x, q.y);
    }
}

// Spans the road at s with its front, and the row of cones, toward dir. The planks, feet and
// stripes are placed in the turned frame, so they need no direction of their own.
void BullMarket::_barrier(float s, float dir) {
    const glm::vec2 q = RS(s, 8.6f);
    Batcher& bt = _ch(q.x, q.y);
    // Local x runs across the road, local -z along s*dir.
    const glm::mat4 t = _road_t(s, 8.6f, dir);
    const glm::vec4 white = col(0xf4f4ee), orange = col(0xff7a1a);
    for (float y : {0.62f, 1.02f}) {
        _bx(bt, t, {0.0f, y, 0.0f}, {9.6f, 0.22f, 0.06f}, white);
        // Eight stripes 1.2 apart, from -4.2 to 4.2. They are slightly larger than the plank and
        // pushed forward, so they stand 1 cm in front of its face.
        for (int k = 0; k < 8; ++k)
            _bx(bt, t, {-4.2f + 1.2f * float(k), y, -0.005f}, {0.5f, 0.23f, 0.07f}, orange);
    }
    for (float x : {-4.5f, 0.0f, 4.5f}) {
        _bx(bt, t, {x, 0.6f, 0.0f}, {0.08f, 1.2f, 0.08f}, col(0xd9dce2));
        _bx(bt, t, {x, 0.04f, 0.0f}, {0.2f, 0.08f, 0.9f}, col(CAST_IRON));
    }
    for (float x : {-3.0f, 0.0f, 3.0f}) {
        const glm::vec3 at(x, 0.0f, -1.1f);
        _bx(bt, t, at + glm::vec3(0.0f, 0.03f, 0.0f), {0.5f, 0.06f, 0.5f}, col(0x23262b));
        bt.add(Low::cyl(8, 0.12f),
               t * Low::xf(at + glm::vec3(0.0f, 0.41f, 0.0f), glm::vec3(0.0f), {0.22f, 0.7f, 0.22f}), orange);
        // The band has to be wider than the cone where it sits. At its lower edge, 0.40 up, the
        // cone's radius is about 0.126, just inside the band's 0.13.
        bt.add(Low::cyl(8, 0.85f),
               t * Low::xf(at + glm::vec3(0.0f, 0.46f, 0.0f), glm::vec3(0.0f), {0.13f, 0.12f, 0.13f}), white);
    }
    // The box is 30 high and wider than the planks, so the barrier can be neither jumped nor
    // passed at its ends.
    w->col_box(_road_t(s, 8.6f, dir, 15.0f), {10.0f, 30.0f, 0.5f});
    _label("ROAD CLOSED", _rs_pt(s, 8.6f, 1.55f), 40, 8, 0.012f, 0xff7a1a, 0x2a1505);
}

// Builds a vehicle in a frame whose front is local -z, so the headlights go at -len / 2 and the
// tail lights at +len / 2. Kind 2 takes the van body, and any other kind the low one; 0 adds a
// roof sign and side checks, and 1 differs only in its paint.
void BullMarket::_car(float s, float d, float dir, int kind) {
    const glm::vec2 q = RS(s, d);
    Batcher& bt = _ch(q.x, q.y);
    const glm::mat4 t = _road_t(s, d, dir);
    const bool van = kind == 2;
    const float wd = van ? 2.0f : 1.8f, len = van ? 4.6f : 4.3f;
    const glm::vec4 glass = col(0x26323f), tyre = col(0x16171a);
    const glm::vec4 paint = col(kind == 0 ? 0xf5c518 : kind == 1 ? 0x1c1e24 : 0xf2f2ee);
    if (van) {
        _bx(bt, t, {0.0f, 1.17f, 0.1f}, {wd, 1.85f, len - 0.2f}, paint);
        _bx(bt, t, {0.0f, 1.6f, -len / 2 + 0.12f}, {wd - 0.2f, 0.7f, 0.06f}, glass);
        for (float x : {-1.0f, 1.0f}) {
            // The strips are 2 cm thick and centred 5 mm outside the body, so 1.5 cm stands out
            // from the paint.
            _bx(bt, t, {x * (wd / 2 + 0.005f), 1.05f, 0.2f}, {0.02f, 0.22f, len - 0.6f}, col(0x2f9a4a));
            _bx(bt, t, {x * (wd / 2 + 0.005f), 0.8f, 0.2f}, {0.02f, 0.08f, len - 0.6f}, col(0x2f9a4a));
            _bx(bt, t, {x * (wd / 2 + 0.01f), 1.65f, -1.55f}, {0.02f, 0.6f, 0.9f}, glass);
        }
    } else {
        _bx(bt, t, {0.0f, 0.62f, 0.0f}, {wd, 0.72f, len}, paint);
        _bx(bt, t, {0.0f, 1.23f, 0.25f}, {wd - 0.2f, 0.5f, 2.3f}, glass);
        _bx(bt, t, {0.0f, 1.51f, 0.25f}, {wd - 0.18f, 0.06f, 2.2f}, paint);
        // The pillars reach 0.81 from the middle and the glass only 0.8, so they show as painted
        // bars on the side windows.
        for (float x : {-1.0f, 1.0f}) _bx(bt, t, {x * 0.78f, 1.23f, 0.25f}, {0.06f, 0.5f, 0.12f}, paint);
        if (kind == 0) {
            _bx(bt, t, {0.0f, 1.66f, 0.25f}, {0.7f, 0.24f, 0.28f}, col(0xfff4d2));
            for (float x : {-1.0f, 1.0f})
                for (int k = 0; k < 6; ++k)
                    _bx(bt, t, {x * (wd / 2 + 0.005f), 0.72f, -1.25f + 0.5f * float(k)},
                        {0.02f, 0.12f, 0.25f}, col(0x1c1e24));
        }
    }
    // Wheels are cylinders laid on their side. Their centres are 0.12 inside the body and half of
    // their width is 0.13, so each sticks out 1 cm; the height equals the radius, so they rest on
    // the ground.
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f})
            bt.add(Low::cyl(10),
                   t * Low::xf({x * (wd / 2 - 0.12f), 0.34f, z * (len / 2 - 0.85f)},
                               glm::vec3(0.0f, 0.0f, float(M_PI) / 2.0f), {0.34f, 0.26f, 0.34f}),
                   tyre);
    const float hy = van ? 0.75f : 0.72f;
    // Both pairs of lights go into the neon batch, not the body's, and stand slightly beyond the
    // ends so that the paint does not cover them.
    for (float x : {-1.0f, 1.0f}) {
        neon.add(
            Low::box(),
            t * Low::xf({x * (wd / 2 - 0.35f), hy, -len / 2 - 0.01f}, glm::vec3(0.0f), {0.42f, 0.12f, 0.04f}),
            col(0xfff2c8));
        neon.add(Low::box(),
                 t * Low::xf({x * (wd / 2 - 0.3f), hy + 0.05f, len / 2 + 0.01f}, glm::vec3(0.0f),
                             {0.4f, 0.12f, 0.04f}),
                 col(0xff2a2a));
    }
    const float hh = van ? 2.3f : 1.5f;
    w->col_box(t * Low::xf({0.0f, hh / 2, 0.0f}), {1.9f, hh, len});
    // Three marks along the car's length stand in for its long shape, carried through t so that
    // they follow its heading.
    for (float z : {-1.4f, 0.0f, 1.4f}) {
        const glm::vec3 p = t * glm::vec4(0.0f, 0.0f, z, 1.0f);
        w->_add_obstacle({p.x, p.z}, 1.1f, 0.0f);
    }
}

// The pole stands at (s, d) and its arm reaches 3.6 toward dir, which must point over the road: 1
// from the low side and -1 from the high side. The arm is centred at 5.0 and the heads hang below
// it.
void BullMarket::_traffic_light(float s, float d, float dir, bool green) {
    const glm::vec2 q = RS(s, d);
    Batcher& bt = _ch(q.x, q.y);
    const glm::vec3 foot = _rs_pt(s, d, 0.0f);
    const glm::vec4 pole = col(0x2b2f35);
    bt.add(Low::cyl(8), Low::xf(foot + glm::vec3(0.0f, 2.6f, 0.0f), glm::vec3(0.0f), {0.1f, 5.2f, 0.1f}),
           pole);
    bt.add(Low::cyl(8), Low::xf(foot + glm::vec3(0.0f, 0.15f, 0.0f), glm::vec3(0.0f), {0.2f, 0.3f, 0.2f}),
           pole);
    _bx(bt, _seg_t(q, RS(s, d + 3.6f * dir), 5.0f), glm::vec3(0.0f), {0.08f, 0.08f, 3.6f}, pole);
    // Two heads sit back to back near the arm's end. Both use the same green flag, so they show
    // the same colour each way.
    for (float face : {1.0f, -1.0f}) {
        // Each head faces along s*face; the lamps sit on its front.
        const glm::mat4 t = _road_t(s, d + 3.55f * dir, face, 4.45f);
        _bx(bt, t, {0.0f, 0.0f, -0.09f}, {0.36f, 1.0f, 0.18f}, col(0x23272c));
        const struct {
            float y;
            uint32_t lit, dark;
        } lamps[3] = {{0.3f, 0xff3b30, 0x3a1512}, {0.0f, 0xffb020, 0x3a2e10}, {-0.3f, 0x3dff6e, 0x12321c}};
        for (int k = 0; k < 3; ++k) {
            // Only the bottom or the top lamp is ever lit; the middle one stays dark. A lit lamp
            // goes into the neon batch and a dark one into the chunk batch.
            const bool on = green ? k == 2 : k == 0;
            // The quarter turn about x points the disc's flat side forward. It spans 0.18 to 0.20
            // in front of the frame's origin, so it sits right on the housing's face.
            const glm::mat4 lt = t * Low::xf({0.0f, lamps[k].y, -0.19f},
                                             glm::vec3(float(M_PI) / 2.0f, 0.0f, 0.0f), {0.1f, 0.02f, 0.1f});
            if (on)
                neon.add(Low::cyl(10), lt, col(lamps[k].lit));
            else
                bt.add(Low::cyl(10), lt, col(lamps[k].dark));
        }
    }
    w->col_cyl({foot.x, foot.z}, 0.12f, 5.0f);
    w->_add_obstacle({foot.x, foot.z}, 0.35f, 0.0f);
}

// The two blades share one frame but run along different local axes, so they cross at right
// angles. They are 0.22 high and 0.26 apart, which leaves 4 cm between them. Both names go into a
// single two-line label above the post, not onto the blades.
void BullMarket::_street_sign(float s, float d, const std::string& a, const std::string& c) {
    const glm::vec2 q = RS(s, d);
    Batcher& bt = _ch(q.x, q.y);
    const glm::vec3 foot = _rs_pt(s, d, 0.0f);
    bt.add(Low::cyl(6), Low::xf(foot + glm::vec3(0.0f, 1.6f, 0.0f), glm::vec3(0.0f), {0.06f, 3.2f, 0.06f}),
           col(0x2b2f35));
    const glm::vec4 blade = col(0x1f6b3a);
    _bx(bt, _road_t(s, d, 1.0f, 3.0f), glm::vec3(0.0f), {0.04f, 0.22f, 1.5f}, blade);
    _bx(bt, _road_t(s, d, 1.0f, 3.26f), glm::vec3(0.0f), {1.5f, 0.22f, 0.04f}, blade);
    _label(a + "\n" + c, _rs_pt(s, d, 4.35f), 46, 8, 0.012f, 0xf4f4ee, 0x0f3d22);
    w->col_cyl({foot.x, foot.z}, 0.08f, 3.2f);
    w->_add_obstacle({foot.x, foot.z}, 0.3f, 0.0f);
}

// Stacks the body in the street's frame, each part slightly overlapping or touching the one below.
// The side caps are rolled about z to point along local x, and the front nozzle is pitched about x
// to point along local -z.
void BullMarket::_hydrant(float s, float d) {
    const glm::vec2 q = RS(s, d);
    Batcher& bt = _ch(q.x, q.y);
    const glm::mat4 t = _road_t(s, d);
    const glm::vec4 red = col(0xd42a20), red_d = darkened(red, 0.25f);
    bt.add(Low::cyl(8), t * Low::xf({0.0f, 0.05f, 0.0f}, glm::vec3(0.0f), {0.22f, 0.1f, 0.22f}), red_d);
    bt.add(Low::cyl(8), t * Low::xf({0.0f, 0.4f, 0.0f}, glm::vec3(0.0f), {0.15f, 0.62f, 0.15f}), red);
    bt.add(Low::cyl(8), t * Low::xf({0.0f, 0.68f, 0.0f}, glm::vec3(0.0f), {0.19f, 0.06f, 0.19f}), red_d);
    bt.add(Low::sph(8, 3, true), t * Low::xf({0.0f, 0.71f, 0.0f}, glm::vec3(0.0f), {0.14f, 0.1f, 0.14f}),
           red);
    bt.add(Low::cyl(6), t * Low::xf({0.0f, 0.81f, 0.0f}, glm::vec3(0.0f), {0.04f, 0.06f, 0.04f}), red_d);
    for (float x : {-1.0f, 1.0f})
        bt.add(Low::cyl(6),
               t * Low::xf({x * 0.2f, 0.48f, 0.0f}, glm::vec3(0.0f, 0.0f, float(M_PI) / 2.0f),
                           {0.06f, 0.12f, 0.06f}),
               red_d);
    bt.add(
        Low::cyl(6),
        t * Low::xf({0.0f, 0.42f, -0.2f}, glm::vec3(float(M_PI) / 2.0f, 0.0f, 0.0f), {0.08f, 0.12f, 0.08f}),
        red_d);
    const glm::vec3 p = _rs_pt(s, d, 0.0f);
    // The collider is a plain cylinder round the barrel, so the caps and the nozzle reach a little
    // beyond it.
    w->col_cyl({p.x, p.z}, 0.2f, 0.8f);
    w->_add_obstacle({p.x, p.z}, 0.4f, 0.0f);
}

void BullMarket::_bin(float s, float d) {
    const glm::vec2 q = RS(s, d);
    Batcher& bt = _ch(q.x, q.y);
    const glm::mat4 t = _road_t(s, d);
    const glm::vec4 green = col(0x2f6b3a);
    // The can widens upward from 0.32 to about 0.346, so the lid's 0.36 still overhangs it. The
    // band below is 0.355 wide where the can has only about 0.339, which lets it show as a raised
    // ring.
    bt.add(Low::cyl(10, 1.08f), t * Low::xf({0.0f, 0.41f, 0.0f}, glm::vec3(0.0f), {0.32f, 0.82f, 0.32f}),
           green);
    bt.add(Low::cyl(10), t * Low::xf({0.0f, 0.6f, 0.0f}, glm::vec3(0.0f), {0.355f, 0.05f, 0.355f}),
           darkened(green, 0.3f));
    bt.add(Low::sph(10, 3, true), t * Low::xf({0.0f, 0.82f, 0.0f}, glm::vec3(0.0f), {0.36f, 0.13f, 0.36f}),
           darkened(green, 0.15f));
    const glm::vec3 p = _rs_pt(s, d, 0.0f);
    // The height of 0.95 is the can's 0.82 plus the lid's 0.13, so both have to change together
    // with it.
    w->col_cyl({p.x, p.z}, 0.33f, 0.95f);
    w->_add_obstacle({p.x, p.z}, 0.5f, 0.0f);
}
