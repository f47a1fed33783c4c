// The exchange hall's trading posts, the big post with its spinning screen cube, and the podium with the
// opening bell that the bull run rings.
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/PortableMath.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Low.h"
#include "kits/UIKit.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

constexpr uint32_t LID = 0x1b1d22, LABEL = 0xffe08a, LABEL_OUT = 0x3a2508;

}  // namespace

engine::Label3D* BullMarket::_sign(const std::string& text, glm::vec3 at, int size, int outline) {
    return _label(text, at, size, outline, 0.012f, LABEL, LABEL_OUT, true);
}

// An upright faceted cylinder of radius r from y0 to y1 at the district point (u, v).
void BullMarket::_cyl(Batcher& bt, float u, float v, float r, float y0, float y1, glm::vec4 c, int seg,
                      float top) {
    // The cylinder is centred on its origin, hence the mean of y0 and y1. Radius and height come
    // from the scale, so top is a fraction of r and not a length: the portico columns pass 0.528 /
    // 0.6 to end at 0.528.
    bt.add(Low::cyl(seg, top), Low::xf(V(u, 0.5f * (y0 + y1), v), glm::vec3(0.0f), glm::vec3(r, y1 - y0, r)),
           c);
}

void BullMarket::_posts() {
    const struct {
        float u, v;
    } spots[] = {{C0 - 12.0f, 96.0f}, {C0 + 12.0f, 96.0f}, {C0 - 12.0f, 106.5f}, {C0 + 12.0f, 106.5f}};
    // n is the number painted on the sign as well as the index, and _post also derives its panels
    // and ring from it, so reordering spots moves the numbers and the screens together.
    for (int n = 1; n <= 4; ++n) _post(spots[n - 1].u, spots[n - 1].v, n);
    _big_post(C0, 101.0f);
}

// Sets screens evenly around a pole, each with a bezel behind it and an arm back to the pole. out,
// arm_out and arm_len are distances along the ray from the axis; the arm is centred at arm_out, so
// the small posts' arms run from 0.2 to 1.5 and start inside the pole of radius 0.38.
void BullMarket::_booth(float u, float v, int screens, float out, float sy, glm::vec2 size, glm::vec2 bezel,
                        float arm_len, float arm_out, float arm_y, float arm_w, int panel0, int step) {
    Batcher& bt = _ch(u, v);
    for (int k = 0; k < screens; ++k) {
        // The extra half turn points screen 0 along world -z, deeper into the hall.
        const float a = 2.0f * float(M_PI) * float(k) / float(screens) + float(M_PI);
        const glm::vec2 n(pm::sin(a), pm::cos(a));  // world ground direction
        const glm::vec3 base = V(u, 0.0f, v);
        const glm::vec3 c = base + glm::vec3(n.x * out, sy, n.y * out);
        // Turns the box's local -z onto n: for n = (0, -1) the angle is 0.
        const float ang = pm::atan2(-n.x, -n.y);
        _bx(bt, Low::xf(c - 0.05f * glm::vec3(n.x, 0.0f, n.y), glm::vec3(0.0f, ang, 0.0f)), glm::vec3(0.0f),
            {bezel.x, bezel.y, 0.06f}, col(BEZEL));
        _bx(bt, Low::xf(base + glm::vec3(n.x * arm_out, arm_y, n.y * arm_out), glm::vec3(0.0f, ang, 0.0f)),
            glm::vec3(0.0f), {arm_w, arm_w, arm_len}, col(DARK));
        // Wraps over eight panels. Post 1 with step 3 shows 1, 4, 7, 2, 5, 0, with no repeat; the
        // big post's ten screens run 0 to 7 and then 0 and 1 again.
        board->add_panel(c, n, size.x, size.y, (panel0 + step * k) % 8);
    }
}

void BullMarket::_post(float u, float v, int num) {
    Batcher& bt = _ch(u, v);
    _cyl(bt, u, v, 2.4f, 0.0f, 1.1f, col(WALNUT), 16);
    // Starts 1 cm below the counter's top, so no gap opens between the two, and overhangs it by
    // 0.1.
    _cyl(bt, u, v, 2.5f, 1.09f, 1.15f, col(0xd8d0bd), 16);
    _cyl(bt, u, v, 2.43f, 0.815f, 0.885f, col(GOLD), 16);
    _cyl(bt, u, v, 0.38f, 1.1f, 4.1f, col(DARK), 8);
    _booth(u, v, 6, 1.62f, 2.85f, {1.45f, 0.8f}, {1.62f, 0.95f}, 1.3f, 0.85f, 3.0f, 0.08f, num, 3);
    _cyl(bt, u, v, 2.08f, 3.5f, 3.58f, col(LID), 16);
    // Odd and even posts pass opposite signs in the fifth argument, as the two rings on the big
    // post do.
    board->add_ring(V(u, 3.62f, v), 2.04f, 0.4f, num % 4, num % 2 == 0 ? 0.04f : -0.035f, 24);
    _cyl(bt, u, v, 2.14f, 4.02f, 4.18f, col(GOLD), 16);
    _cyl(bt, u, v, 2.02f, 4.1f, 4.16f, col(LID), 16);
    char text[16];
    std::snprintf(text, sizeof text, "POST %d", num);
    post_labels.push_back(_sign(text, V(u, 5.15f, v), 48, 12));
    const glm::vec2 p = P(u, v);
    // The arguments after the point are radius, height and bottom. The three colliders follow the
    // outline: counter up to 1.15, thin pole up to 2.45, then the screens from 2.4 to 4.4, which
    // leaves the space above the counter open.
    w->col_cyl(p, 2.45f, 1.15f, 0.0f);
    w->col_cyl(p, 0.4f, 1.3f, 1.15f);
    w->col_cyl(p, 2.15f, 2.0f, 2.4f);
    w->_add_obstacle(p, 3.0f, 0.0f);
    _pool_disc(p, 4.4f, glm::vec4(0.5f, 1.0f, 0.7f, 0.16f));
}

void BullMarket::_big_post(float u, float v) {
    Batcher& bt = _ch(u, v);
    _cyl(bt, u, v, 3.4f, 0.0f, 1.1f, col(WALNUT), 20);
    _cyl(bt, u, v, 3.5f, 1.09f, 1.15f, col(0xd8d0bd), 20);
    _cyl(bt, u, v, 3.43f, 0.81f, 0.89f, col(GOLD), 20);
    _cyl(bt, u, v, 0.75f, 1.1f, 6.1f, col(0x23262c), 10);
    _booth(u, v, 10, 2.6f, 3.0f, {1.58f, 0.92f}, {1.75f, 1.08f}, 2.0f, 1.6f, 3.1f, 0.1f, 0, 1);
    _cyl(bt, u, v, 3.15f, 3.72f, 3.78f, col(LID), 20);
    board->add_ring(V(u, 3.85f, v), 3.1f, 0.6f, 5, 0.03f, 32);
    _cyl(bt, u, v, 3.15f, 4.5f, 4.56f, col(LID), 20);
    board->add_ring(V(u, 4.63f, v), 3.1f, 0.6f, 2, -0.03f, 32);
    _cyl(bt, u, v, 3.22f, 5.41f, 5.55f, col(GOLD), 20);
    _cyl(bt, u, v, 3.08f, 5.47f, 5.53f, col(LID), 20);

    // The spinning cube: its own mesh and its own screen mesh, turned by the board every frame.
    auto* pivot = w->add<engine::Node3D>();
    pivot->name = "TickerCube";
    pivot->position = V(u, 6.75f, v);
    // Built around the origin, because pivot carries the position and the cube has to turn about
    // its own centre.
    Batcher cube;
    cube.add(Low::box(), Low::xf(glm::vec3(0.0f), glm::vec3(0.0f), {2.9f, 1.95f, 2.9f}), col(BEZEL));
    for (float y : {-0.975f, 0.975f})
        for (int k = 0; k < 4; ++k) {
            const float a = float(M_PI) * 0.5f * float(k);
            const glm::vec3 at(1.45f * pm::sin(a), y, 1.45f * pm::cos(a));
            cube.add(Low::box(), Low::xf(at, glm::vec3(0.0f, a, 0.0f), {3.04f, 0.12f, 0.1f}), col(GOLD));
        }
    cube.instance(pivot, false);
    // add_panel writes into board->mesh, so the shared mesh is set aside while the cube's faces go
    // into a fresh one that hangs under pivot. It must be put back after the instance call, or
    // panels added later would miss the shared mesh.
    auto shared = std::move(board->mesh);
    board->mesh = std::make_unique<TickerBoard::_ScreenMesh>();
    const glm::vec2 faces[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // Positions are relative to pivot; 1.46 puts each screen 1 cm in front of the box face at
    // 1.45.
    for (int k = 0; k < 4; ++k)
        board->add_panel(glm::vec3(faces[k].x, 0.0f, faces[k].y) * 1.46f, faces[k], 2.7f, 1.69f, k);
    board->instance(pivot)->name = "TickerCubeScreens";
    board->mesh = std::move(shared);
    board->spinners.push_back(pivot);

    const glm::vec2 p = P(u, v);
    w->col_cyl(p, 3.45f, 1.15f, 0.0f);
    w->col_cyl(p, 0.8f, 1.35f, 1.15f);
    w->col_cyl(p, 3.25f, 3.3f, 2.4f);
    // The box's corners lie 1.45 * sqrt(2), about 2.05, from the axis, so a radius of 2.1 holds
    // them at every angle of the spin.
    w->col_cyl(p, 2.1f, 2.2f, 5.7f);
    w->_add_obstacle(p, 4.0f, 0.0f);
    _pool_disc(p, 6.0f, glm::vec4(0.5f, 1.0f, 0.7f, 0.2f));
}

void BullMarket::_podium() {
    Batcher& bt = _ch(C0, 114.0f);
    // Draws a box and, when collide is set, gives it a collider of the same placement and size, so
    // the two cannot drift apart.
    auto box_at = [&](float u, float y, float v, glm::vec3 size, glm::vec4 c, bool collide) {
        const glm::mat4 t = X(u, y, v);
        _bx(bt, t, glm::vec3(0.0f), size, c);
        if (collide) w->col_box(t, size);
    };
    box_at(C0, 0.6f, 114.25f, {16.0f, 1.2f, 5.5f}, col(0x1f2a44), true);
    box_at(C0, 1.2f, 114.25f, {16.3f, 0.08f, 5.7f}, col(0xddd5c4), false);
    box_at(C0, 1.1f, 111.42f, {16.05f, 0.06f, 0.04f}, col(GOLD), false);
    // This block and the next are the stairs: tops at 0.4 and 0.8 lead to the podium at 1.2 in
    // equal rises, and their depths meet at v 110.5 and 111.5.
    box_at(C0, 0.4f, 111.0f, {4.4f, 0.8f, 1.0f}, col(0xddd5c4), true);
    box_at(C0, 0.2f, 110.0f, {4.4f, 0.4f, 1.0f}, col(0xcfc6b2), true);
    for (int k = -7; k <= 7; ++k) w->_add_obstacle(P(C0 + float(k), 112.5f), 0.9f, 0.0f);
    for (float side : {-1.0f, 1.0f}) {
        // Each rail runs from 2.4 to 7.8 off C0, leaving an opening of 4.8 for the 4.4 wide
        // stairs.
        box_at(C0 + side * 5.1f, 2.15f, 111.7f, {5.4f, 0.06f, 0.06f}, col(BRASS), false);
        for (float off : {2.4f, 4.2f, 6.0f, 7.8f})
            box_at(C0 + side * off, 1.675f, 111.7f, {0.06f, 0.95f, 0.06f}, col(BRASS), false);
    }
    box_at(C0, 1.75f, 114.5f, {1.1f, 1.1f, 0.6f}, col(WALNUT), true);
    box_at(C0, 2.32f, 114.5f, {1.2f, 0.04f, 0.75f}, darkened(col(WALNUT), 0.2f), false);
    box_at(C0, 1.8f, 114.19f, {0.5f, 0.5f, 0.02f}, col(GOLD), false);

    const float bu = C0 - 5.0f, bv = 114.9f;
    for (float side : {-0.9f, 0.9f})
        box_at(bu + side, 1.2f + 1.3f, bv, {0.14f, 2.6f, 0.14f}, col(WALNUT), false);
    box_at(bu, 1.2f + 2.62f, bv, {2.1f, 0.14f, 0.14f}, col(WALNUT), false);
    // One box fills the whole frame, including the space under the crossbar where the bell hangs.
    w->col_box(X(bu, 1.2f + 1.3f, bv), {2.0f, 2.6f, 0.4f});

    Batcher bell;
    // The bell hangs below its origin, the rod's upper end, so rotating the node swings it from
    // there. The cup narrows to 0.55 * 0.45 = 0.2475, which is the radius of the dome that closes
    // it.
    bell.add(Low::cyl(16, 0.45f), Low::xf({0.0f, -0.6f, 0.0f}, glm::vec3(0.0f), {0.55f, 0.85f, 0.55f}),
             col(GOLD));
    bell.add(Low::sph(12, 6, true),
             Low::xf({0.0f, -0.175f, 0.0f}, glm::vec3(0.0f), {0.2475f, 0.12f, 0.2475f}), col(GOLD));
    bell.add(Low::sph(8, 5), Low::xf({0.0f, -1.05f, 0.0f}, glm::vec3(0.0f), glm::vec3(0.12f)),
             darkened(col(BRASS), 0.3f));
    bell.add(Low::cyl(6), Low::xf({0.0f, -0.09f, 0.0f}, glm::vec3(0.0f), {0.04f, 0.18f, 0.04f}),
             darkened(col(BRASS), 0.2f));
    // The podium's 1.2 plus 2.55 puts the origin at 3.75, the underside of the crossbar.
    bell_rest = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 2.55f, 0.0f)) * X(bu, 1.2f, bv);
    bell_node = bell.instance(w, true);
    bell_node->name = "OpeningBell";
    bell_node->set_local_transform(bell_rest);
    bell_pos = V(bu, 1.2f, bv);
    bell_label = _sign("OPENING BELL", V(bu, 5.5f, bv), 44, 10);

    // The statues stand on the hall floor beyond the podium's ends (u C0 +- 8).
    for (float su : {C0 - 11.5f, C0 + 11.5f}) {
        // Plinth and trim get no collider of their own; the 2.4 high box below covers them and the
        // lower part of the bull.
        box_at(su, 0.45f, 114.4f, {1.6f, 0.9f, 3.0f}, col(0x1f2a44), false);
        box_at(su, 0.93f, 114.4f, {1.7f, 0.06f, 3.1f}, col(GOLD), false);
        _bull(bt, X(su, 0.95f, 114.4f), 0.95f);
        w->col_box(X(su, 1.2f, 114.4f), {1.6f, 2.4f, 3.0f});
        w->_add_obstacle(P(su, 113.6f), 1.6f, 0.0f);
        w->_add_obstacle(P(su, 115.2f), 1.6f, 0.0f);
        _lamp(V(su, 3.0f, 113.4f), 3.0f, 0.7f);
    }
}

void BullMarket::_hall_lamps() {
    for (float v : {77.0f, 85.0f, 93.5f, 101.0f, 109.0f})
        for (int m = -8; m <= 8; ++m) {
            const float u = C0 + 9.0f * float(m);
            // Keeps lamps 3 m from the side walls, whose distance depends on v, and leaves out the
            // spot above the big post, where the cube reaches higher than the lamps hang. The
            // exact comparison works because v comes straight from the list.
            if (u < uw(v) + 3.0f || u > ue(v) - 3.0f || (m == 0 && v == 101.0f)) continue;
            _chandelier(u, v);
        }
}

void BullMarket::_chandelier(float u, float v) {
    Batcher& bt = _ch(u, v, false);
    const glm::vec4 brass_d = darkened(col(BRASS), 0.3f);
    _cyl(bt, u, v, 0.04f, 6.5f, ROOF_Y, col(BRASS), 6);
    _cyl(bt, u, v, 0.5f, 6.47f, 6.53f, brass_d, 12);
    // The half turn about x flips the dome so that it bulges downward under the plate.
    bt.add(Low::sph(10, 4, true),
           Low::xf(V(u, 6.47f, v), glm::vec3(float(M_PI), 0.0f, 0.0f), {0.3f, 0.22f, 0.3f}), brass_d);
    for (int k = 0; k < 6; ++k) {
        const float a = 2.0f * float(M_PI) * float(k) / 6.0f;
        neon.add(Low::sph(6, 4),
                 Low::xf(V(u + 0.48f * pm::cos(a), 6.6f, v + 0.48f * pm::sin(a))) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(0.07f)),
                 col(0xfff0c8));
    }
    neon.add(Low::sph(8, 5), Low::xf(V(u, 6.08f, v)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.13f)),
             col(0xfff0c8));
    _lamp(V(u, 6.1f, v), 3.6f, 0.42f);
}

void BullMarket::_paper() {
    static constexpr uint32_t SHEETS[6] = {0xf4f1e8, 0xf4f1e8, 0xf4f1e8, 0xffd7e6, 0xfff2a8, 0xcfe8ff};
    for (int i = 0; i < 170; ++i) {
        // v is drawn first because the hall's width, and with it the range for u, depends on it.
        const float v = float(rng->randf_range(73.0, 116.0));
        const float u = float(rng->randf_range(uw(v) + 1.0f, ue(v) - 1.0f));
        // A rejected sheet is not tried again, so 170 is an upper limit.
        if (!w->is_clear(P(u, v), 0.2f)) continue;
        const glm::vec4 c = col(SHEETS[rng->randi() % 6]);
        const float a = float(rng->randf_range(0.0, 2.0 * M_PI));
        // The spread of 4 mm keeps overlapping sheets out of one plane, and all of them lie above
        // the tiles at 0.03.
        const float y = 0.045f + 0.004f * float(rng->randf());
        const glm::vec3 at = V(u, y, v);
        // ex and ez are perpendicular half edges, so a sheet measures 0.24 by 0.32 at any angle.
        const glm::vec3 ex(pm::cos(a) * 0.12f, 0.0f, -pm::sin(a) * 0.12f);
        const glm::vec3 ez(pm::sin(a) * 0.16f, 0.0f, pm::cos(a) * 0.16f);
        _ch(u, v, false).quad(at - ex - ez, at + ex - ez, at + ex + ez, at - ex + ez, c);
    }
}
