// The moon base's film set pieces: the lander, the flag, the astronaut, the camera, the green screen and
// the studio lights. Meshes only: the layout and the colliders are the landing set's (MoonBase.cpp).
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/UIKit.h"
#include "worlds/MeadowWorld.h"
#include "worlds/MoonBase.h"
#include "worlds/PlanMath.h"

namespace {

// The w of 1 makes the translation apply, so p is a point and not a direction. _strut takes no
// frame, so each end of a rod has to be carried to world coordinates here first.
glm::vec3 at_xf(const glm::mat4& t, glm::vec3 p) {
    return glm::vec3(t * glm::vec4(p, 1.0f));
}
// The part is scaled, then turned, then moved, and t places the result in the world. The arguments
// run pos, size, rot, while PlanMath's put takes pos, rot, size; all are vec3, so a mixed-up order
// still compiles.
void add_part(Batcher& b, const glm::mat4& t, const FacetShape& s, glm::vec3 pos, glm::vec3 size,
              glm::vec4 col, glm::vec3 rot = glm::vec3(0.0f)) {
    b.add(s, t * Low::xf(pos, rot, size), col);
}

}  // namespace

// The batch is chosen from t's translation column, the model's own ground point, so the whole
// lander lands in one chunk. All numbers below are local to t with y = 0 on the ground, and t may
// be turned.
void MoonBase::_lander(const glm::mat4& t) {
    Batcher& bt = _ch(glm::vec2(t[3].x, t[3].z));
    const glm::vec4 foil = col(FOIL), foil_d = col(FOIL_D), hull = col(HULL), hull_d = col(HULL_D);
    const glm::vec4 dark = col(0x2c2e34), grey = col(0x8a8d96), metal = col(0xb7bcc6);

    // Descent stage: the foil drum, its panels and the engine bell under it.
    add_part(bt, t, Low::cyl(8), {0, 1.9f, 0}, {2.0f, 1.6f, 2.0f}, foil);
    // The half step puts the first panel at 22.5 degrees and the rest 45 degrees apart. A yaw of
    // -a turns each box's thin x side outward, since a positive yaw takes +x toward -z while a
    // runs from +x toward +z.
    for (int k = 0; k < 8; ++k) {
        const float a = TAU * (float(k) + 0.5f) / 8.0f;
        add_part(bt, t, Low::box(), {1.86f * pm::cos(a), 1.9f, 1.86f * pm::sin(a)}, {0.1f, 1.3f, 1.2f},
                 k % 2 ? foil : foil_d, {0, -a, 0});
    }
    add_part(bt, t, Low::cyl(10, 0.55f), {0, 0.85f, 0}, {0.75f, 0.5f, 0.75f}, dark);
    // Four legs with foot pads toward +x, -x, +z and -z, each a main strut and a brace.
    for (int k = 0; k < 4; ++k) {
        // k = 0, 1, 2, 3 gives +x, +z, -x, -z, so the ladder further down belongs to leg 1.
        const float a = TAU * float(k) / 4.0f;
        const glm::vec2 d(pm::cos(a), pm::sin(a));
        const glm::vec3 pad(3.4f * d.x, 0.1f, 3.4f * d.y);
        add_part(bt, t, Low::cyl(10), pad, {0.5f, 0.12f, 0.5f}, grey);
        _strut(bt, at_xf(t, {1.7f * d.x, 2.5f, 1.7f * d.y}), at_xf(t, pad + glm::vec3(0, 0.1f, 0)), 0.09f,
               metal);
        _strut(bt, at_xf(t, {1.9f * d.x, 1.15f, 1.9f * d.y}), at_xf(t, {2.9f * d.x, 0.7f, 2.9f * d.y}), 0.06f,
               metal);
    }
    // The ladder down the +z leg, with a small porch at its top.
    add_part(bt, t, Low::box(), {0, 2.62f, 2.35f}, {1.1f, 0.08f, 0.7f}, foil_d);
    for (float x : {-0.32f, 0.32f})
        _strut(bt, at_xf(t, {x, 2.6f, 2.65f}), at_xf(t, {x, 0.25f, 3.3f}), 0.035f, metal);
    // The rungs are spaced along the line of the rails, so the end points 2.6, 2.65 and 0.25, 3.3
    // have to change together with the rails above. Half steps keep rungs off both ends: the first
    // has f = 1/12, giving y = 2.40 and z = 2.70.
    for (int i = 0; i < 6; ++i) {
        const float f = (float(i) + 0.5f) / 6.0f;
        const float y = 2.6f + (0.25f - 2.6f) * f, z = 2.65f + (3.3f - 2.65f) * f;
        add_part(bt, t, Low::box(), {0, y, z}, {0.64f, 0.04f, 0.05f}, metal);
    }
    // Ascent stage: the cabin with its windows and hatch toward +z, side pods, tunnel and antennas.
    add_part(bt, t, Low::cyl(8), {0, 3.45f, -0.15f}, {1.35f, 1.5f, 1.2f}, hull, {0, PI / 8.0f, 0});
    // The front face of this box lies at z = 0.75 + 0.35 = 1.10. Windows and hatch are 0.04 thick
    // and centred at 1.11, so they stand 0.03 proud and never share a plane with it.
    add_part(bt, t, Low::box(), {0, 3.55f, 0.75f}, {1.7f, 1.3f, 0.7f}, hull_d);
    for (float x : {-0.45f, 0.45f})
        add_part(bt, t, Low::cyl(3), {x, 3.85f, 1.11f}, {0.28f, 0.04f, 0.28f}, col(0x1a1c22),
                 {PI / 2.0f, 0, 0});
    add_part(bt, t, Low::box(), {0, 3.2f, 1.11f}, {0.6f, 0.6f, 0.04f}, dark);
    for (float x : {-1.45f, 1.45f})
        add_part(bt, t, Low::cyl(8), {x, 3.2f, -0.3f}, {0.45f, 0.9f, 0.45f}, hull_d);
    add_part(bt, t, Low::cyl(10), {0, 4.45f, -0.1f}, {0.45f, 0.5f, 0.45f}, hull_d);
    _strut(bt, at_xf(t, {0.7f, 4.1f, -0.6f}), at_xf(t, {1.0f, 5.7f, -0.8f}), 0.03f, metal);
    _strut(bt, at_xf(t, {-0.6f, 4.1f, -0.7f}), at_xf(t, {-0.7f, 5.1f, -0.9f}), 0.03f, metal);
    // The dish sits on the tip of the second antenna; its position repeats that strut's end point.
    add_part(bt, t, Low::sph(8, 3, true), {-0.7f, 5.1f, -0.9f}, {0.3f, 0.1f, 0.3f}, metal, {0.5f, 0, 0});
}

// The pole stands on at and the cloth hangs toward -x, from -2.85 to -0.05, just below the
// crossbar. The frame is not turned, which the emblem's fixed normal and the label's position both
// rely on.
void MoonBase::_flag(glm::vec2 at) {
    Batcher& bt = _ch(at);
    const glm::mat4 t = Low::xf(v3(at, 0.0f));
    const glm::vec4 white = col(0xf2f2ee);
    add_part(bt, t, Low::cyl(6), {0, 2.2f, 0}, {0.05f, 4.4f, 0.05f}, white);
    add_part(bt, t, Low::cyl(6), {-1.45f, 4.3f, 0}, {0.03f, 2.9f, 0.03f}, white, {0, 0, PI / 2.0f});
    add_part(bt, t, Low::box(), {-1.45f, 3.35f, 0}, {2.8f, 1.8f, 0.03f}, col(0x111214));
    // The emblem: three slanted bars, the outer two leaning toward +x, the middle one toward -x.
    const glm::vec4 bars[3] = {col(SOL_GREEN), ColorOps::mix(col(SOL_GREEN), col(SOL_PURPLE), 0.5f),
                               col(SOL_PURPLE)};
    // With lean 0.12 a bar's lower edge runs from x = -2.32 to -0.82 and its upper edge from -2.08
    // to -0.58. Rows are 0.32 apart and 0.2 high, leaving gaps of 0.12. z = 0.025 keeps the bars
    // 0.01 in front of the cloth's face at 0.015.
    for (int i = 0; i < 3; ++i) {
        const float y = 3.95f - 0.32f * float(i), lean = i == 1 ? -0.12f : 0.12f, h = 0.2f;
        const float x0 = -1.45f - 0.75f, x1 = -1.45f + 0.75f, z = 0.025f;
        const glm::vec3 a = at_xf(t, {x0 - lean, y - h / 2, z}), b = at_xf(t, {x1 - lean, y - h / 2, z}),
                        c = at_xf(t, {x1 + lean, y + h / 2, z}), d = at_xf(t, {x0 + lean, y + h / 2, z});
        neon.quad(a, b, c, d, bars[i], {0, 0, 1});
    }
    // The label is added to the meadow and not to a batch, so w must be set before this runs, and
    // the position is given in world coordinates instead of through t.
    auto* l = w->add<engine::Label3D>();
    l->name = "Label_$SOL";
    l->text = "$SOL";
    l->font = UIKit::title_font();
    l->font_size = 64;
    l->outline_size = 0;
    l->pixel_size = 0.009f;
    l->color = col(0xf4f4ee);
    // A billboard would turn with the viewer and leave the plane of the cloth.
    l->billboard = engine::Billboard::OFF;
    l->shaded = false;
    l->cast_shadow = false;
    l->position = {at.x - 1.45f, 2.75f, at.y + 0.03f};
}

void MoonBase::_astronaut(glm::vec2 at) {
    Batcher& bt = _ch(at);
    const glm::mat4 t = Low::xf(v3(at, 0.0f), {0, 0.15f, 0});
    const glm::vec4 suit = col(0xeeeeea), suit_d = col(0xc9cac6), dark = col(0x2a2c31);
    add_part(bt, t, Low::cyl(12), {0, 0.05f, 0}, {0.65f, 0.1f, 0.65f}, dark);
    // This rod rises from the disc underfoot and ends inside the backpack, which spans y 1.1 to
    // 1.9, so its top is hidden.
    _strut(bt, at_xf(t, {0, 0.1f, -0.45f}), at_xf(t, {0, 1.3f, -0.35f}), 0.04f, dark);
    for (float x : {-0.17f, 0.17f}) {
        add_part(bt, t, Low::cyl(8), {x, 0.2f, 0.04f}, {0.14f, 0.2f, 0.2f}, suit_d);
        add_part(bt, t, Low::cyl(8), {x, 0.72f, 0}, {0.13f, 0.85f, 0.13f}, suit);
    }
    add_part(bt, t, Low::box(), {0, 1.45f, 0}, {0.62f, 0.75f, 0.42f}, suit);
    add_part(bt, t, Low::box(), {0, 1.5f, -0.34f}, {0.56f, 0.8f, 0.28f}, suit_d);
    add_part(bt, t, Low::box(), {0, 1.35f, 0.22f}, {0.3f, 0.2f, 0.04f}, col(0x6f7583));
    add_part(bt, t, Low::sph(10, 6), {0, 2.02f, 0}, {0.27f, 0.28f, 0.27f}, suit);
    // The gold visor is smaller than the helmet but shifted forward: 0.1 + 0.19 = 0.29 reaches
    // just past the helmet's 0.27, so it shows only at the front.
    add_part(bt, t, Low::sph(10, 6), {0, 2.02f, 0.1f}, {0.2f, 0.17f, 0.19f}, col(0xd4a22a));
    // The right arm hangs; the left one reaches out toward the flagpole on the figure's -x side.
    _strut(bt, at_xf(t, {0.38f, 1.72f, 0}), at_xf(t, {0.45f, 1.05f, 0.08f}), 0.09f, suit);
    _strut(bt, at_xf(t, {-0.38f, 1.72f, 0}), at_xf(t, {-0.92f, 1.95f, 0.05f}), 0.09f, suit);
    add_part(bt, t, Low::sph(6, 4), {-0.98f, 1.97f, 0.05f}, {0.09f, 0.09f, 0.09f}, suit_d);
}

void MoonBase::_tv_camera(glm::vec2 at) {
    Batcher& bt = _ch(at);
    // Turned so that its lens (local -z) points at the lander.
    const glm::vec2 d = SET_C - at;
    // A yaw turns local -z to (-sin, -cos) on the plan, hence the two minus signs. A camera 10 m
    // toward +z from the set has d = (0, -10) and gets yaw 0.
    const glm::mat4 t = Low::xf(v3(at, 0.0f), {0, pm::atan2(-d.x, -d.y), 0});
    const glm::vec4 dark = col(0x26282e), grey = col(0x5a5e68);
    for (int k = 0; k < 3; ++k) {
        const float a = TAU * float(k) / 3.0f + 0.5f;
        _strut(bt, at_xf(t, {0, 1.35f, 0}), at_xf(t, {0.6f * pm::cos(a), 0.0f, 0.6f * pm::sin(a)}), 0.035f,
               grey);
    }
    add_part(bt, t, Low::cyl(8), {0, 1.3f, 0}, {0.12f, 0.14f, 0.12f}, grey);
    add_part(bt, t, Low::box(), {0, 1.62f, 0.05f}, {0.5f, 0.5f, 0.8f}, dark);
    // The quarter turn about x lays the barrel along z. It starts inside the body, whose front is
    // at -0.35, and ends at -0.675, where the glass disc begins.
    add_part(bt, t, Low::cyl(10), {0, 1.62f, -0.5f}, {0.17f, 0.35f, 0.17f}, col(0x17181c), {PI / 2.0f, 0, 0});
    add_part(bt, t, Low::cyl(10), {0, 1.62f, -0.69f}, {0.14f, 0.03f, 0.14f}, col(0x3b4a66),
             {PI / 2.0f, 0, 0});
    add_part(bt, t, Low::box(), {0, 1.94f, 0.2f}, {0.1f, 0.16f, 0.4f}, grey);
    neon.add(Low::box(), t * Low::xf({0, 1.91f, -0.3f}, {}, {0.08f, 0.06f, 0.08f}), col(0xff2a2a));
}

void MoonBase::_green_screen(glm::vec2 at) {
    const glm::mat4 t = Low::xf(v3(at, 0.0f));
    const glm::vec4 chroma = col(CHROMA), dark = col(0x2a2c31);
    Batcher& bt = _ch(at);
    // The panel spans y 1.0 to 7.6; the cove below fills the last metre to the ground. The posts'
    // inner faces at x = 8.0 meet its edges.
    add_part(bt, t, Low::box(), {0, 4.3f, 0}, {16.0f, 6.6f, 0.15f}, chroma);
    for (float x : {-8.15f, 8.15f}) {
        add_part(bt, t, Low::box(), {x, 3.8f, 0}, {0.3f, 7.6f, 0.3f}, dark);
        _strut(bt, at_xf(t, {x, 5.2f, -0.1f}), at_xf(t, {x, 0.0f, -2.4f}), 0.07f, dark);
    }
    // The cove bends the screen's foot down onto the ground toward +z (a quarter circle of 1 m).
    Batcher& flat = _ch(at, false);
    const int n = 6;
    // The arc's centre is at y = 1, z = 1: a = 0 gives the panel's foot and a quarter turn gives z
    // = 1 at the ground, lifted by 0.01. The normal points from each strip's middle angle to that
    // centre, and is passed in world axes, which holds because t is not turned.
    for (int i = 0; i < n; ++i) {
        const float a0 = 0.5f * PI * float(i) / float(n), a1 = 0.5f * PI * float(i + 1) / float(n);
        const float z0 = 1.0f - pm::cos(a0), y0 = 1.0f - pm::sin(a0) + 0.01f;
        const float z1 = 1.0f - pm::cos(a1), y1 = 1.0f - pm::sin(a1) + 0.01f;
        const glm::vec3 up(0.0f, pm::sin(0.5f * (a0 + a1)), pm::cos(0.5f * (a0 + a1)));
        flat.quad(at_xf(t, {-8.0f, y0, z0}), at_xf(t, {8.0f, y0, z0}), at_xf(t, {8.0f, y1, z1}),
                  at_xf(t, {-8.0f, y1, z1}), chroma, up);
    }
    // This floor sheet starts at z = 1.0, exactly where the cove ends, and reaches z = 4.0.
    add_part(flat, t, Low::box(), {0, 0.015f, 2.5f}, {16.0f, 0.02f, 3.0f}, ColorOps::darken(chroma, 0.08f));
}

// Only the head is aimed; the stand stays upright in its own frame. look is a world point and must
// differ from the head's position 2.9 above at, or the direction has no length to normalise.
void MoonBase::_studio_light(glm::vec2 at, glm::vec3 look) {
    Batcher& bt = _ch(at);
    const glm::vec4 dark = col(0x2a2c31), grey = col(0x5a5e68);
    const glm::mat4 base = Low::xf(v3(at, 0.0f));
    for (int k = 0; k < 3; ++k) {
        const float a = TAU * float(k) / 3.0f;
        _strut(bt, at_xf(base, {0, 1.2f, 0}), at_xf(base, {0.75f * pm::cos(a), 0, 0.75f * pm::sin(a)}),
               0.035f, grey);
    }
    _strut(bt, at_xf(base, {0, 0, 0}), at_xf(base, {0, 2.8f, 0}), 0.045f, grey);
    // The head's front (local +z) faces the target point.
    const glm::vec3 head = v3(at, 2.9f);
    const glm::vec3 d = glm::normalize(look - head);
    // Pitch is applied first and yaw second. A positive turn about x lowers +z, hence the sign: a
    // target with d.y = -0.5 gives a pitch of 30 degrees downward.
    const glm::mat4 t = Low::xf(head, {pm::asin(-d.y), pm::atan2(d.x, d.z), 0});
    bt.add(Low::box(), t * Low::xf({}, {}, {0.75f, 0.6f, 0.45f}), dark);
    // The negative turn about x raises the flap's front edge, so it opens away from the beam.
    bt.add(Low::box(), t * Low::xf({0, 0.36f, 0.3f}, {-0.5f, 0, 0}, {0.75f, 0.03f, 0.3f}), dark);
    // The glowing face is centred at z = 0.23 and ends 0.02 in front of the box's face at 0.225,
    // so the dark housing does not cover it.
    neon.add(Low::box(), t * Low::xf({0, 0, 0.23f}, {}, {0.62f, 0.48f, 0.03f}), col(0xfff4d6));
}
