// The exchange's classical front toward the square: steps, colonnade, the front wall with its three
// doorways, ticker strip, windows and plaques, the entablature with the title and the pediment.
#include <array>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/text/Label3D.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/UIKit.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"

namespace {

// Steps, entablature and gold line all take their width from this, so they end flush. The
// outermost columns stand 19.8 from C0, and their 1.5 wide bases stay inside it.
constexpr float PORTICO_HW = 21.8f;
const glm::vec2 TOWARD_SQUARE(0.0f, 1.0f);  // facing -v: world +z

}  // namespace

// c and n are world values, so the chunk is looked up from c.x and c.z and not through _ch, which
// takes district coordinates. n must not be zero, because right is normalized from it; (0, 1)
// gives +x. A lit pane goes into the neon batch instead of the chunk.
void BullMarket::_window(glm::vec3 c, glm::vec2 n, float ww, float wh, glm::vec4 colour, bool lit) {
    const glm::vec3 right = glm::normalize(glm::vec3(n.y, 0.0f, -n.x)) * (ww / 2);
    const glm::vec3 up(0.0f, wh / 2, 0.0f), face(n.x, 0.0f, n.y);
    Batcher& bt = lit ? neon : w->chunk({c.x, c.z}, false);
    bt.quad(c - right + up, c + right + up, c + right - up, c - right - up, colour, face);
}

// The rotation is left alone, so the text faces world +z, the way this front looks. A title facing
// elsewhere needs its rotation set by the caller, as the gate arch does for its own label.
engine::Label3D* BullMarket::_title(engine::Node* parent, const std::string& text, glm::vec3 at, int size,
                                    int outline, float pixel) {
    auto* l = parent->add<engine::Label3D>();
    l->text = text;
    l->font = UIKit::title_font();
    l->font_size = size;
    l->outline_size = outline;
    l->pixel_size = pixel;
    l->color = col(0xffe08a);
    l->outline_color = col(0x5a3c10);
    l->billboard = engine::Billboard::OFF;
    l->cast_shadow = false;
    l->position = at;
    return l;
}

void BullMarket::_exchange_front() {
    const float out = WALL_T / CS;
    const float u0 = uw(VF) - out, u1 = ue(VF) + out;

    for (int k = 0; k < 4; ++k) {
        // The tops rise by 4 cm a step to 16 cm, and the 0.7 depth equals the spacing, so the
        // treads meet without gaps.
        const float h = 0.04f * float(k + 1), v = STEPS_V + 0.7f * float(k) + 0.35f;
        _bx(_ch(C0, v, false), X(C0, h / 2, v), glm::vec3(0.0f), {2 * PORTICO_HW, h, 0.7f},
            col(k % 2 == 0 ? LIME : LIME_D));
    }

    for (int k = 0; k < 10; ++k) {
        // The ten columns mirror about C0. The middle two stand at C0 - 2.2 and C0 + 2.2, which
        // keeps the axis of the centre doorway open.
        const float u = C0 - 19.8f + 4.4f * float(k), v = 69.6f;
        Batcher& bt = _ch(u, v);
        _bx(bt, X(u, 0.3f, v), glm::vec3(0.0f), {1.5f, 0.4f, 1.5f}, col(LIME_D));
        _cyl(bt, u, v, 0.6f, 0.45f, 7.55f, col(LIME), 16, 0.528f / 0.6f);  // the shaft tapers
        _bx(bt, X(u, 7.78f, v), glm::vec3(0.0f), {1.55f, 0.45f, 1.55f}, col(LIME_D));
        w->col_cyl(P(u, v), 0.65f, 8.0f);
        w->_add_obstacle(P(u, v), 0.85f, 0.0f);
    }

    // The front wall between and above the three doorways.
    const float doors[3] = {C0 - 14.0f, C0, C0 + 14.0f};
    // The doors must stay in ascending order and DOOR_HW below 7, since a middle piece is 14 - 2 *
    // DOOR_HW long.
    const float pieces[4][2] = {{u0, doors[0] - DOOR_HW},
                                {doors[0] + DOOR_HW, doors[1] - DOOR_HW},
                                {doors[1] + DOOR_HW, doors[2] - DOOR_HW},
                                {doors[2] + DOOR_HW, u1}};
    for (const auto& pc : pieces) {
        const float m = 0.5f * (pc[0] + pc[1]), len = pc[1] - pc[0];
        _bx(_ch(m, 71.5f), X(m, HALL_H / 2, 71.5f), glm::vec3(0.0f), {len, HALL_H, 1.0f}, col(LIME));
        w->col_box(X(m, 15.0f, 71.5f), {len, 30.0f, 1.0f});
        // Circles of radius 0.7 set 1 m apart overlap into a closed line. The 1e-3 keeps the last
        // one when rounding pushes d just past len.
        for (float d = 0.0f; d <= len + 1e-3f; d += 1.0f) w->_add_obstacle(P(pc[0] + d, 71.5f), 0.7f, 0.0f);
    }
    for (float du : doors) {
        Batcher& bt = _ch(du, 71.5f);
        _bx(bt, X(du, 0.5f * (DOOR_H + HALL_H), 71.5f), glm::vec3(0.0f), {2 * DOOR_HW, HALL_H - DOOR_H, 1.0f},
            col(LIME));
        // The centre lies half the box height above DOOR_H, so the collider starts at the lintel
        // and the doorway stays passable.
        w->col_box(X(du, DOOR_H + 15.0f, 71.5f), {2 * DOOR_HW, 30.0f, 1.0f});
        for (float side : {-2.5f, 2.5f})
            _bx(bt, X(du + side, DOOR_H / 2, 70.98f), glm::vec3(0.0f), {0.22f, DOOR_H, 0.08f}, col(GOLD));
        _bx(bt, X(du, 4.7f, 70.98f), glm::vec3(0.0f), {5.2f, 0.22f, 0.08f}, col(GOLD));
        _pool_disc(P(du, 70.6f), 3.2f, col(WARM, 0.22f));
    }

    const float strip_len = u1 - u0 - 0.6f;
    // Centring on C0 leaves the 0.3 margin at both ends only while uw and ue mirror each other
    // about it.
    _strip(V(C0, 5.3f, 71.0f), TOWARD_SQUARE, strip_len, 0.6f, 4, 0.03f);
    _bx(_ch(C0, 71.0f), X(C0, 6.15f, 70.97f), glm::vec3(0.0f), {strip_len, 0.12f, 0.06f}, col(GOLD));

    const float spans[2][2] = {{u0 + 0.6f, C0 - 22.2f}, {C0 + 22.2f, u1 - 0.6f}};
    for (const auto& sp : spans) {
        // A span 10 long gets windows at 1.6, 4.6 and 7.6 from its start; the next, at 10.6, is
        // past the limit of 8.8.
        for (float u = sp[0] + 1.6f; u < sp[1] - 1.2f; u += 3.0f) {
            const bool lit = rng->randf() < 0.7;
            _window(V(u, 2.4f, 70.97f), TOWARD_SQUARE, 1.3f, 3.2f, col(lit ? 0xffd99a : 0x2a3346), lit);
        }
        const float m = 0.5f * (sp[0] + sp[1]);
        Batcher& bt = _ch(m, 71.0f);
        // The plaque reaches down to y 5.9 and so crosses the gold band; its face at v 70.91
        // covers the band's at 70.94.
        _bx(bt, X(m, 6.9f, 70.94f), glm::vec3(0.0f), {2.2f, 2.0f, 0.06f}, col(0x1f6f45));
        _bx(bt, X(m, 6.9f, 70.9f), glm::vec3(0.0f), {1.4f, 1.2f, 0.04f}, col(GOLD));
    }

    Batcher& bt = _ch(C0, 69.8f);
    _bx(bt, X(C0, 8.7f, 69.8f), glm::vec3(0.0f), {2 * PORTICO_HW, 1.4f, 3.4f}, col(LIME));
    _bx(bt, X(C0, 9.5f, 69.8f), glm::vec3(0.0f), {44.2f, 0.25f, 3.8f}, col(LIME_D));
    _bx(bt, X(C0, 7.98f, 68.08f), glm::vec3(0.0f), {2 * PORTICO_HW, 0.08f, 0.04f}, col(GOLD));
    _title(w, "BULL  MARKET  EXCHANGE", V(C0, 8.7f, 68.08f), 120, 18, 0.011f)->name = "Label_ExchangeTitle";

    // The pediment: a gable from v 68.2 to 72, its faces written out as triangles.
    const float base_y = 9.6f, apex_y = 13.4f, hw = 22.1f;
    const glm::vec4 face = col(LIME), slope = col(0xb8ae98);
    const glm::vec3 fwd(0.0f, 0.0f, 1.0f);
    auto gable = [&](float v) {
        return std::array<glm::vec3, 3>{V(C0 - hw, base_y, v), V(C0 + hw, base_y, v), V(C0, apex_y, v)};
    };
    const auto f = gable(68.2f), b = gable(72.0f);
    bt.tri(f[0], f[1], f[2], face, fwd);
    bt.tri(b[0], b[1], b[2], face, -fwd);
    // The last argument is in world axes and points out of the roof on the C0 - hw side. It is not
    // the exact perpendicular, which is far steeper for a rise of 3.8 over 22.1.
    bt.quad(f[0], f[2], b[2], b[0], slope, glm::vec3(-1.0f, 1.0f, 0.0f));
    bt.quad(f[1], b[1], b[2], f[2], slope, glm::vec3(1.0f, 1.0f, 0.0f));
    bt.tri(V(C0 - 19.8f, 9.95f, 68.15f), V(C0 + 19.8f, 9.95f, 68.15f), V(C0, 12.65f, 68.15f), col(LIME_D),
           fwd);
    const glm::vec3 facing(float(M_PI) / 2, 0.0f, 0.0f);  // the disc's axis along v
    // The large disc ends at v 67.95, exactly where the back of the small one begins, so the two
    // stack without sharing a visible face.
    bt.add(Low::cyl(20), Low::xf(V(C0, 11.0f, 68.05f), facing, {1.05f, 0.2f, 1.05f}), col(GOLD));
    bt.add(Low::cyl(20), Low::xf(V(C0, 11.0f, 67.93f), facing, {0.8f, 0.04f, 0.8f}),
           ColorOps::lighten(col(GOLD), 0.2f));
}
