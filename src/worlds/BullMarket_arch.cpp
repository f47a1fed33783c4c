// The marble gate arch at the district's entrance from the home meadow, with its gilded title, a headline
// ticker strip and a golden bull on the attic.
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/text/Label3D.h"
#include "kits/Low.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"

void BullMarket::_gate_arch() {
    constexpr float OPEN_HW = 3.3f, SPRING = 5.6f, PIER_W = 3.2f, DEPTH = 3.4f, PIER_H = 12.6f, TOP = 15.05f;
    const float k = std::sqrt(0.5f);
    const glm::vec2 meadow(-k, k);  // world ground direction back out of the district
    const glm::vec3 centre = V(35.638f, 0.0f, 35.638f);
    const glm::mat4 t = _face_t(centre, meadow);  // local -z looks at the meadow, +z into the district
    Batcher& bt = _ch(35.638f, 35.638f);
    const glm::vec4 marble = col(0xefe9dc), dark = col(0xd9d1bf), gold = col(GOLD);
    const float face = -DEPTH / 2;

    for (float side : {-1.0f, 1.0f}) {
        const float x = side * (OPEN_HW + PIER_W / 2);
        _bx(bt, t, {x, 0.4f, 0.0f}, {PIER_W + 0.2f, 0.8f, DEPTH + 0.4f}, dark);
        _bx(bt, t, {x, PIER_H / 2, 0.0f}, {PIER_W, PIER_H, DEPTH}, marble);
        _bx(bt, t, {x, SPRING, 0.0f}, {PIER_W + 0.2f, 0.35f, DEPTH + 0.2f}, dark);
        // The pilasters stop under the headline strip, which runs across the piers' meadow face.
        for (float px : {-1.0f, 1.0f})
            _bx(bt, t, {x + px * 1.0f, 5.75f, face - 0.07f}, {0.45f, 9.9f, 0.14f}, dark);
        bt.add(Low::cyl(12),
               t * Low::xf({x, 9.2f, face - 0.1f}, glm::vec3(float(M_PI) / 2.0f, 0.0f, 0.0f),
                           {0.55f, 0.08f, 0.55f}),
               gold);
        w->col_box(t * Low::xf({x, 15.0f, 0.0f}), {PIER_W, 30.0f, DEPTH});
        const glm::vec3 p = t * glm::vec4(x, 0.0f, 0.0f, 1.0f);
        w->_add_obstacle({p.x, p.z}, 1.9f, 0.0f);
    }

    const int slices = 16;
    const float sw = 2.0f * OPEN_HW / float(slices);
    for (int i = 0; i < slices; ++i) {
        const float xm = -OPEN_HW + sw * (float(i) + 0.5f);
        const float under = SPRING + std::sqrt(OPEN_HW * OPEN_HW - xm * xm);
        _bx(bt, t, {xm, 0.5f * (under + PIER_H), 0.0f}, {sw, PIER_H - under, DEPTH}, marble);
        _bx(bt, t, {xm, under - 0.02f, 0.0f}, {sw, 0.04f, DEPTH - 0.1f}, gold);
    }
    _bx(bt, t, {0.0f, SPRING + OPEN_HW + 0.4f, face - 0.1f}, {0.8f, 1.2f, 0.2f}, dark);
    _bx(bt, t, {0.0f, SPRING + OPEN_HW + 0.4f, face - 0.21f}, {0.3f, 0.5f, 0.02f}, gold);

    const float wide = 2.0f * (OPEN_HW + PIER_W);
    _bx(bt, t, {0.0f, PIER_H + 0.15f, 0.0f}, {wide + 0.4f, 0.3f, DEPTH + 0.4f}, dark);
    _bx(bt, t, {0.0f, 0.5f * (PIER_H + 0.3f + TOP - 0.3f), 0.0f}, {wide, TOP - PIER_H - 0.6f, DEPTH}, marble);
    _bx(bt, t, {0.0f, TOP - 0.15f, 0.0f}, {wide + 0.4f, 0.3f, DEPTH + 0.4f}, dark);
    _bx(bt, t, {0.0f, PIER_H + 0.36f, face - 0.02f}, {wide, 0.08f, 0.04f}, gold);

    // Seen from the meadow in profile.
    _bull(bt, t * Low::xf({0.0f, TOP, 0.0f}, glm::vec3(0.0f, float(M_PI) / 2.0f, 0.0f)), 1.1f);

    engine::Label3D* title = _label("BULL  MARKET", t * glm::vec4(0.0f, 13.9f, face - 0.02f, 1.0f), 110, 16,
                                    0.011f, 0xffd76a, 0x5a3c10, false);
    title->rotation = glm::vec3(0.0f, pm::atan2(-meadow.x, -meadow.y) + float(M_PI), 0.0f);
    _strip(glm::vec3(t * glm::vec4(0.0f, 10.85f, face - 0.02f, 1.0f)), meadow, 12.4f, 0.55f, 4, 0.035f);

    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 p = t * glm::vec4(side * 7.3f, 0.0f, -2.9f, 1.0f);
        _lamp(p + glm::vec3(0.0f, 4.0f, 0.0f), 3.0f, 0.6f);
        _double_lamp_at(p);
    }
}
