// The square between the street and the exchange steps: the limestone walk on the hall's axis with its
// velvet-rope queue, planters, double lamps, flags, the bull statue facing the gate, benches, kiosks, a
// newsstand, hot-dog carts, the poster hoarding across the street's far end and a short railing.
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "kits/Low.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"

namespace {

// The part of a convex district polygon on the square's side of the north sidewalk's edge.
std::vector<glm::vec2> beyond_sidewalk(const std::vector<glm::vec2>& poly) {
    // The signed distance past the sidewalk's edge, zero or more on the side that is kept.
    auto side = [](glm::vec2 p) { return BullMarket::_south_d(p.x, p.y) - BullMarket::WALK_D; };
    std::vector<glm::vec2> out;
    // Clips the outline against one straight line, edge by edge: a corner is kept when it lies on
    // the wanted side, and a crossing point is added when the edge's ends lie on different sides.
    // The order round the outline is preserved, and a polygon wholly on the other side gives an
    // empty result.
    for (size_t i = 0; i < poly.size(); ++i) {
        const glm::vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
        const float sp = side(p), sq = side(q);
        if (sp >= 0.0f) out.push_back(p);
        // Linear interpolation to where the distance is zero: sp = 1 and sq = -3 give 0.25 of the
        // way from p to q. The divisor cannot be zero, because this runs only when one value is
        // negative and the other is not.
        if ((sp >= 0.0f) != (sq >= 0.0f)) out.push_back(p + (q - p) * (sp / (sp - sq)));
    }
    return out;
}

}  // namespace

// Builds the street first and then everything on the square, so a caller needs only this one
// method for both. Most props take district coordinates; those lined up with the street get theirs
// through RS.
void BullMarket::_square() {
    _street();

    for (float vv = 42.0f; vv < STEPS_V - 1e-4f; vv += 2.0f) {
        const float v1 = std::min(vv + 2.0f, STEPS_V);
        for (int k = 0; k < 5; ++k) {
            const float u0 = C0 - 5.0f + 2.0f * float(k), u1 = u0 + 2.0f, in = 0.03f;
            // The column index plus the row index gives a checkerboard. At vv = 42 the row index
            // is 21, so column 0 is dark there and light in the next row at 44.
            const bool light = (k + int(std::floor(vv / 2.0f))) % 2 == 0;
            const auto poly = beyond_sidewalk(
                {{u0 + in, vv + in}, {u1 - in, vv + in}, {u1 - in, v1 - in}, {u0 + in, v1 - in}});
            // A slab that lies over the sidewalk clips away to nothing, and fewer than three
            // points cannot make a triangle.
            if (poly.size() < 3) continue;
            Batcher& bt = _ch(0.5f * (u0 + u1), 0.5f * (vv + v1), false);
            // A fan from the first corner, which works because clipping a convex slab leaves it
            // convex. A four-sided slab cut at one corner has five points and becomes three
            // triangles.
            for (size_t i = 1; i + 1 < poly.size(); ++i)
                bt.tri(V(poly[0].x, 0.055f, poly[0].y), V(poly[i].x, 0.055f, poly[i].y),
                       V(poly[i + 1].x, 0.055f, poly[i + 1].y), col(light ? LIME : LIME_D));
        }
    }

    for (float su : {-1.0f, 1.0f}) {
        // v0 solves CS * v - SN * u = WALK_D, the sidewalk's slanted edge at this u, so the two
        // gold trims start at different v. The extra 0.1 keeps them just past the edge.
        const float u = C0 + 5.1f * su, v0 = (WALK_D + SN * u) / CS + 0.1f;
        _bx(_ch(u, 0.5f * (v0 + STEPS_V), false), _seg_t({u, v0}, {u, STEPS_V}, 0.065f), glm::vec3(0.0f),
            {0.14f, 0.03f, STEPS_V - v0}, col(GOLD));
        for (float v : {50.0f, 57.0f, 64.0f}) _planter(C0 + 7.6f * su, v);
        for (float v : {53.5f, 60.5f}) _double_lamp(C0 + 7.0f * su, v);

        const float ru = C0 + 5.6f * su;
        Batcher& bt = _ch(ru, 64.5f);
        // Five posts stand 1.5 apart from 61.5 to 67.5. Every post but the first hangs a rope back
        // to the one before it, and the rope is 0.1 shorter than the spacing so that it ends at
        // the posts.
        for (int k = 0; k < 5; ++k) {
            const float v = 61.5f + 1.5f * float(k);
            _cyl(bt, ru, v, 0.16f, 0.0f, 0.04f, col(BRASS), 8);
            _cyl(bt, ru, v, 0.035f, 0.04f, 0.98f, col(BRASS), 6);
            bt.add(Low::sph(6, 4), Low::xf(V(ru, 1.0f, v), glm::vec3(0.0f), glm::vec3(0.065f)), col(BRASS));
            w->_add_obstacle(P(ru, v), 0.3f, 0.0f);
            if (k > 0)
                _bx(bt, _seg_t({ru, v - 1.5f}, {ru, v}, 0.74f), glm::vec3(0.0f), {0.05f, 0.05f, 1.4f},
                    col(RED_CARPET));
        }
        // One box covers the whole row, from 61.45 to 67.65, so the player cannot slip through
        // under a rope.
        w->col_box(X(ru, 0.5f, 64.55f), {0.2f, 1.0f, 6.2f});
    }

    static constexpr uint32_t FLAGS[3] = {0x2fbf6a, 0xf0b429, 0x1f3f8a};
    for (float du : {-19.0f, -11.0f, 11.0f, 19.0f}) _flag(C0 + du, 66.4f, col(FLAGS[rng->randi() % 3]));
    _street_lamp(93.0f, 69.0f);
    _street_lamp(100.0f, 69.0f);

    {
        const float su = C0 - 16.0f, sv = 55.5f;
        // About 35.36: the point at distance 50 from the district origin on the diagonal, where u
        // equals v. The statue is aimed at it.
        const float g = 50.0f * std::sqrt(0.5f);
        const glm::vec2 to_gate = glm::normalize(glm::vec2(g - su, g - sv));
        // _face_t wants a world direction, hence the flipped second part. The bull's nose points
        // along local -z, so it looks the same way as this frame.
        const glm::mat4 t = _face_t(V(su, 0.0f, sv), {to_gate.x, -to_gate.y});
        Batcher& bt = _ch(su, sv);
        _bx(bt, t, {0.0f, 0.3f, 0.0f}, {2.8f, 0.6f, 6.0f}, col(0x8f8c88));
        _bx(bt, t, {0.0f, 0.625f, 0.0f}, {2.9f, 0.05f, 6.1f}, col(0xa9a6a0));
        // The plinth ends at 0.6 and its cap at 0.65, which is where the hooves are set. A change
        // to either height has to be carried into this offset and the two colliders below.
        _bull(bt, t * Low::xf({0.0f, 0.65f, 0.0f}), 2.1f);
        w->col_box(t * Low::xf({0.0f, 0.325f, 0.0f}), {2.8f, 0.65f, 6.0f});
        // The second collider is narrower and spans 0.6 to 4.2, overlapping the plinth's box by 5
        // cm so that no gap is left between them.
        w->col_box(t * Low::xf({0.0f, 2.4f, 0.0f}), {1.6f, 3.6f, 5.2f});
        for (float z : {-2.5f, -1.25f, 0.0f, 1.25f, 2.5f}) {
            // The marks are spaced along the statue's own length and then carried through t, so
            // they follow its slanted heading.
            const glm::vec3 p = t * glm::vec4(0.0f, 0.0f, z, 1.0f);
            w->_add_obstacle({p.x, p.z}, 1.6f, 0.0f);
        }
        _lamp(V(su, 4.5f, sv), 4.0f, 0.5f);
        _bench(su - 1.0f, sv - 5.2f, 0.0f);
        _bench(su + 3.5f, sv + 4.8f, float(M_PI));
    }

    _kiosk(C0 + 14.0f, 61.0f);
    _kiosk(44.5f, 61.0f);
    const glm::vec2 news = RS(64.0f, 20.6f);
    _newsstand(news.x, news.y);
    for (glm::vec2 sd : {glm::vec2(92.0f, 15.2f), glm::vec2(114.0f, 19.6f)}) {
        const glm::vec2 q = RS(sd.x, sd.y);
        _hotdog(q.x, q.y);
    }
    _hoarding(143.9f, 0.2f, 17.2f);
    _railing({ue(71.0f) + WALL_T / CS - 0.2f, 71.1f}, RS(124.6f, 22.6f));
}

// The ironwork goes into the chunk batch and the two globes into the shared neon batch, while
// _lamp is called once, midway between the globes, for the pair.
void BullMarket::_double_lamp(float u, float v) {
    Batcher& bt = _ch(u, v);
    const glm::mat4 t = X(u, 0.0f, v);
    bt.add(Low::cyl(8), t * Low::xf({0.0f, 0.2f, 0.0f}, glm::vec3(0.0f), {0.2f, 0.4f, 0.2f}), col(CAST_IRON));
    bt.add(Low::cyl(8), t * Low::xf({0.0f, 2.2f, 0.0f}, glm::vec3(0.0f), {0.09f, 4.0f, 0.09f}),
           col(CAST_IRON));
    _bx(bt, t, {0.0f, 3.98f, 0.0f}, {1.6f, 0.07f, 0.07f}, col(CAST_IRON));
    for (float x : {-0.72f, 0.72f}) {
        bt.add(Low::cyl(6, 0.5f), t * Low::xf({x, 4.36f, 0.0f}, glm::vec3(0.0f), {0.12f, 0.08f, 0.12f}),
               col(CAST_IRON));
        neon.add(Low::sph(8, 5), t * Low::xf({x, 4.15f, 0.0f}, glm::vec3(0.0f), {0.17f, 0.2f, 0.17f}),
                 col(0xffe2a8));
    }
    bt.add(Low::cyl(6, 0.0f), t * Low::xf({0.0f, 4.35f, 0.0f}, glm::vec3(0.0f), {0.07f, 0.3f, 0.07f}),
           col(GOLD));
    w->col_cyl(P(u, v), 0.14f, 4.2f);
    w->_add_obstacle(P(u, v), 0.45f, 0.0f);
    _lamp(V(u, 4.0f, v), 3.6f, 0.6f);
}

// The backrest stands at local +z, so someone seated looks toward local -z; rot turns the whole
// bench, collider included. The square turns its second bench by half a circle to face the other
// way.
void BullMarket::_bench(float u, float v, float rot) {
    Batcher& bt = _ch(u, v);
    const glm::mat4 t = X(u, 0.0f, v, rot);
    const glm::vec4 wood = col(0xb07a45);
    for (float z : {-0.15f, 0.0f, 0.15f}) _bx(bt, t, {0.0f, 0.45f, z}, {2.0f, 0.05f, 0.12f}, wood);
    _bx(bt, t * Low::xf({0.0f, 0.78f, 0.25f}, glm::vec3(-0.18f, 0.0f, 0.0f)), glm::vec3(0.0f),
        {2.0f, 0.36f, 0.05f}, wood);
    for (float x : {-0.85f, 0.85f}) {
        _bx(bt, t, {x, 0.21f, 0.0f}, {0.06f, 0.42f, 0.45f}, col(CAST_IRON));
        _bx(bt, t, {x, 0.62f, 0.24f}, {0.05f, 0.4f, 0.05f}, col(CAST_IRON));
    }
    w->col_box(t * Low::xf({0.0f, 0.45f, 0.0f}), {2.0f, 0.9f, 0.6f});
    w->_add_obstacle(P(u, v), 1.1f, 0.0f);
}

void BullMarket::_newsstand(float u, float v) {
    Batcher& bt = _ch(u, v);
    const glm::mat4 t = X(u, 0.0f, v);
    const glm::vec4 green = col(0x1f5a3c);
    _bx(bt, t, {0.0f, 1.2f, 0.2f}, {2.6f, 2.4f, 1.8f}, green);
    _bx(bt, t, {0.0f, 2.5f, -0.1f}, {3.0f, 0.12f, 2.8f}, darkened(green, 0.3f));
    _bx(bt, t, {0.0f, 1.45f, -0.71f}, {1.8f, 0.8f, 0.03f}, col(0x3a5a6e));
    _bx(bt, t, {0.0f, 0.45f, -0.95f}, {2.4f, 0.9f, 0.5f}, darkened(green, 0.15f));
    static constexpr uint32_t MAGS[6] = {0xe8483a, 0xf4f1e8, 0xffd23a, 0x3a7bd5, 0xff7ab8, 0x2fbf6a};
    // Each magazine's centre rises by half of its extra height, so all six rest on the counter top
    // at 0.9. For k = 2 the centre is 0.97 and the height 0.14, which puts the bottom at 0.9.
    for (int k = 0; k < 6; ++k)
        _bx(bt, t, {-0.95f + 0.38f * float(k), 0.93f + 0.02f * float(k % 3), -0.95f},
            {0.3f, 0.06f + 0.04f * float(k % 3), 0.24f}, col(MAGS[k]));
    neon.add(Low::box(), t * Low::xf({0.0f, 2.32f, -1.31f}, glm::vec3(0.0f), {2.8f, 0.16f, 0.04f}),
             col(0xffd23a));
    _strip(glm::vec3(t * glm::vec4(0.0f, 2.05f, -0.72f, 1.0f)), {0.0f, 1.0f}, 2.4f, 0.3f, 4, 0.05f);
    w->col_box(t * Low::xf({0.0f, 1.25f, 0.0f}), {2.8f, 2.5f, 2.4f});
    w->_add_obstacle(P(u, v), 1.7f, 0.0f);
    _lamp(glm::vec3(t * glm::vec4(0.0f, 2.4f, -1.6f, 1.0f)), 2.6f, 0.5f);
}

void BullMarket::_hotdog(float u, float v) {
    Batcher& bt = _ch(u, v);
    const float turn = float(rng->randf_range(-0.3, 0.3));
    const glm::mat4 t = X(u, 0.0f, v, turn);
    _bx(bt, t, {0.0f, 0.7f, 0.0f}, {1.6f, 0.8f, 0.8f}, col(0xc9ccd2));
    _bx(bt, t, {0.0f, 0.7f, -0.41f}, {1.5f, 0.6f, 0.02f}, col(0xe03a2e));
    // The unit cylinder stands upright, so a quarter turn about z makes it a wheel. Its 0.08
    // height is then the wheel's width, and the radius of 0.3 at height 0.3 just touches the
    // ground.
    for (float x : {-0.82f, 0.82f})
        bt.add(Low::cyl(10),
               t * Low::xf({x, 0.3f, 0.1f}, glm::vec3(0.0f, 0.0f, float(M_PI) / 2.0f), {0.3f, 0.08f, 0.3f}),
               col(0x23262b));
    bt.add(Low::cyl(6), t * Low::xf({0.0f, 1.78f, 0.0f}, glm::vec3(0.0f), {0.03f, 1.35f, 0.03f}),
           col(0x9a9da3));
    const glm::vec3 apex(t * glm::vec4(0.0f, 2.45f, 0.0f, 1.0f));
    // The parasol is eight triangles in two alternating colours round one apex. The last one asks
    // for rim(8), a full turn, which lands back on rim(0) and closes the circle.
    for (int k = 0; k < 8; ++k) {
        auto rim = [&](int i) {
            const float a = 2.0f * float(M_PI) * float(i) / 8.0f;
            return glm::vec3(t * glm::vec4(1.2f * pm::cos(a), 2.0f, 1.2f * pm::sin(a), 1.0f));
        };
        bt.tri(apex, rim(k), rim(k + 1), col(k % 2 == 0 ? 0xffd23a : 0xe03a2e));
    }
    w->col_box(X(u, 0.55f, v), {1.6f, 1.1f, 0.9f});
    w->_add_obstacle(P(u, v), 1.0f, 0.0f);
}

// Runs from a to c, which must be different points because dir divides by their distance. The
// posts fill the space between the kerb's top at 0.3 and the rail at 1.1.
void BullMarket::_railing(glm::vec2 a, glm::vec2 c) {
    const float len = glm::length(c - a);
    const glm::vec2 m = 0.5f * (a + c), dir = (c - a) / len;
    Batcher& bt = _ch(m.x, m.y);
    _bx(bt, _seg_t(a, c, 0.15f), glm::vec3(0.0f), {0.4f, 0.3f, len}, col(0x9a9690));
    _bx(bt, _seg_t(a, c, 1.1f), glm::vec3(0.0f), {0.06f, 0.06f, len}, col(CAST_IRON));
    for (float x = 0.0f; x <= len + 1e-4f; x += 0.8f) {
        const glm::vec2 p = a + dir * x;
        _cyl(bt, p.x, p.y, 0.03f, 0.3f, 1.1f, col(CAST_IRON), 6);
        bt.add(Low::cyl(5, 0.0f), Low::xf(V(p.x, 1.19f, p.y), glm::vec3(0.0f), {0.05f, 0.12f, 0.05f}),
               col(GOLD));
        w->_add_obstacle(P(p.x, p.y), 0.5f, 0.0f);
    }
    // The fence is little more than a metre high, but its collider reaches 30 so that it cannot be
    // jumped.
    w->col_box(_seg_t(a, c, 15.0f), {0.4f, 30.0f, len});
}

// The board runs across the street at one s, from d0 to d1, and d1 must be the larger since len is
// their plain difference.
void BullMarket::_hoarding(float s, float d0, float d1) {
    const glm::vec2 a = RS(s, d0), c = RS(s, d1), m = 0.5f * (a + c);
    const float len = d1 - d0;
    Batcher& bt = _ch(m.x, m.y);
    _bx(bt, _seg_t(a, c, 1.3f), glm::vec3(0.0f), {0.12f, 2.6f, len}, col(0x2a4e8a));
    _bx(bt, _seg_t(a, c, 2.65f), glm::vec3(0.0f), {0.2f, 0.1f, len + 0.1f}, col(0x1b3563));
    static constexpr uint32_t POSTERS[5] = {0xf0b429, 0x2fbf6a, 0xe8483a, 0xf4f1e8, 0xff7ab8};
    const glm::vec2 back(-CS, SN);  // world ground direction toward smaller s
    // There is one slot per metre, starting a metre in: a length of 17 gives 16 slots, and about
    // seven in ten are filled. An empty slot uses one random number and a filled one three.
    for (float x = 1.0f; x < len - 0.8f; x += 1.0f) {
        if (rng->randf() >= 0.7) continue;
        const glm::vec4 colour = col(POSTERS[rng->randi() % 5]);
        const float y = float(rng->randf_range(1.0, 1.8));
        // The board is 0.12 thick, so its face is 0.06 from s; at 0.07 the poster lies 1 cm in
        // front of it.
        _window(_rs_pt(s - 0.07f, d0 + x, y), back, 0.65f, 0.9f, colour, false);
    }
    _label("POST NO BILLS", _rs_pt(s, 0.5f * (d0 + d1), 3.1f), 40, 8, 0.012f, 0xf4f4ee, 0x10213d);
    w->col_box(_seg_t(a, c, 15.0f), {0.4f, 30.0f, len + 0.4f});
    for (float x = 0.0f; x < len; x += 1.0f) {
        const glm::vec3 p = _rs_pt(s, d0 + x, 0.0f);
        w->_add_obstacle({p.x, p.z}, 0.6f, 0.0f);
    }
}
