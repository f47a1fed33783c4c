/*
 * Turns a magnet model name and two colours into boxes, cylinders, cones and ellipsoids added to
 * the caller's Batcher. Control enters at build, which finds the name's index in MODELS and calls
 * the builder at the same index in FNS. The builders place parts through Place, or through _arc
 * and _seg, which lay stretched boxes along circles and straight lines. Nothing is kept between
 * calls and every dimension is a constant in the code, so the same name and colours give the same
 * parts in the same order. Many parts sink slightly into their neighbours, so moving one alone can
 * open a joint.
 */
#include "kits/MagnetModels.h"

#include <cmath>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"

namespace {

using glm::vec3;
using glm::vec4;

const vec4 WHITE(1.0f);

// Turns a direction about +y by angle a (right-handed: +z toward +x).
vec3 turn_y(vec3 d, float a) {
    const float c = pm::cos(a), s = pm::sin(a);
    return {d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
}

// Taking the mat3 of the placement drops its zero translation and leaves a pure rotation, the form
// _arc takes for turn.
glm::mat3 rot_x(float a) {
    return glm::mat3(Low::xf(vec3(0.0f), vec3(a, 0, 0)));
}
glm::mat3 rot_z(float a) {
    return glm::mat3(Low::xf(vec3(0.0f), vec3(0, 0, a)));
}

}  // namespace

void MagnetModels::_seg(Batcher& b, glm::vec3 p0, glm::vec3 p1, float th, glm::vec4 col) {
    const vec3 v = p1 - p0;
    const float len = glm::length(v);
    // The negated test also returns on a NaN length. A zero length would divide to NaN and spoil
    // the transform.
    if (!(len > 1e-6f)) return;
    const vec3 d = v / len;
    // The reference must not run parallel to d, or the cross product below vanishes and normalize
    // gives NaN. For a level segment h comes out as -y, so the 1.1 factor thickens the box
    // vertically.
    const vec3 ref = std::abs(d.y) >= 0.95f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    const vec3 w = glm::normalize(glm::cross(d, ref));
    const vec3 h = glm::cross(d, w);  // w, h, d form a right-handed frame, so the winding survives
    glm::mat4 t(1.0f);
    t[0] = glm::vec4(w * th, 0.0f);
    t[1] = glm::vec4(h * (1.1f * th), 0.0f);
    // The extra fifth puts a tenth of the length beyond each point, which covers the wedge where
    // two segments meet at an angle. A step of 0.2 becomes a box of 0.24, 0.02 past each end.
    t[2] = glm::vec4(d * (1.2f * len), 0.0f);
    t[3] = glm::vec4((p0 + p1) * 0.5f, 1.0f);
    b.add(Low::box(), t, col);
}

// turn acts on the offset before c is added, so a tilted ring still turns about its own centre.
// Untilted, angles 0 to PI give the +z half, the grip side. An n of zero or less adds nothing,
// since the loop never calls at.
void MagnetModels::_arc(Batcher& b, int n, float th, float r, glm::vec3 c, float a0, float a1, glm::vec4 col,
                        const glm::mat3& turn) {
    auto at = [&](int i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
        return c + turn * vec3(r * pm::cos(a), 0.0f, r * pm::sin(a));
    };
    for (int i = 0; i < n; ++i) _seg(b, at(i), at(i + 1), th, col);
}

void MagnetModels::build(Batcher& b, std::string_view model, glm::vec4 body, glm::vec4 tip) {
    using Fn = void (*)(Batcher&, vec4, vec4);
    // Paired with MODELS by position alone: "bolt" is entry 9 in both. Reordering one list without
    // the other still compiles and builds the wrong model, so change both together.
    static constexpr std::array<Fn, 19> FNS = {
        &_horseshoe, &_fork,    &_ring,  &_claw,  &_coil,  &_star,   &_orb,    &_bar,   &_dual,       &_bolt,
        &_sunring,   &_trident, &_wings, &_crown, &_comet, &_kraken, &_galaxy, &_prism, &_singularity};
    for (size_t i = 0; i < MODELS.size(); ++i) {
        if (MODELS[i] == model) {
            FNS[i](b, body, tip);
            return;
        }
    }
    _horseshoe(b, body, tip);
}

void MagnetModels::_horseshoe(Batcher& b, vec4 body, vec4 tip) {
    _arc(b, 7, 0.18f, 0.36f, vec3(0.0f), 0.0f, PI, body);
    // The legs run from z 0.01 to -0.41, so they overlap the arc's ends at z 0. Their height 0.198
    // is 1.1 times 0.18, the ratio _seg uses, which keeps them flush with the arc.
    for (float s : {-1.0f, 1.0f}) Place::box(b, {0.36f * s, 0, -0.2f}, {0.18f, 0.198f, 0.42f}, body);
    // The caps span z -0.4 to -0.6 and are 8 percent wider and taller than the legs, so they
    // enclose the leg ends without sharing a side face.
    for (float s : {-1.0f, 1.0f}) Place::box(b, {0.36f * s, 0, -0.5f}, {0.1944f, 0.2124f, 0.2f}, tip);
}

void MagnetModels::_fork(Batcher& b, vec4 body, vec4 tip) {
    Place::box(b, {0, 0, 0.12f}, {0.9f, 0.2f, 0.22f}, body);
    Place::cyl(b, 8, {0, 0.12f, 0.12f}, {0.09f, 0.08f, 0.09f}, tip);
    const float xs[3] = {-0.36f, 0.0f, 0.36f};
    const float ls[3] = {0.42f, 0.5f, 0.42f};
    for (int i = 0; i < 3; ++i)
        Place::box(b, {xs[i], 0, -ls[i] / 2}, {0.17f, 0.19f, ls[i]},
                   i == 1 ? ColorOps::darken(body, 0.08f) : body);
    // Each cap starts 0.005 inside its prong and ends 0.165 beyond it, so the longer middle prong
    // reaches z -0.665.
    for (int i = 0; i < 3; ++i) Place::box(b, {xs[i], 0, -ls[i] - 0.08f}, {0.19f, 0.21f, 0.17f}, tip);
}

void MagnetModels::_ring(Batcher& b, vec4 body, vec4 tip) {
    // The sweep stops 0.55 short of -PI/2 on both sides, leaving a gap of 1.1 radians centred on
    // -z, where the poles belong.
    const float a0 = -PI / 2 + 0.55f, a1 = 3 * PI / 2 - 0.55f, r = 0.38f;
    _arc(b, 12, 0.2f, r, vec3(0.0f), a0, a1, body);
    for (float a : {a0, a1}) Place::sph(b, 7, 5, {r * pm::cos(a), 0, r * pm::sin(a)}, vec3(0.15f), tip);
    Place::sph(b, 8, 6, {0, 0.05f, 0}, vec3(0.13f), tip);
}

void MagnetModels::_claw(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 8, 6, {0, 0, 0.18f}, {0.28f, 0.2f, 0.26f}, body);
    // A quarter turn about x lays the cylinder's y axis along z; the long parts of the other
    // models are laid down the same way.
    Place::cyl(b, 8, {0, 0, 0.42f}, {0.1f, 0.2f, 0.1f}, ColorOps::darken(body, 0.3f), {PI / 2, 0, 0});
    const float as[3] = {-0.55f, 0.0f, 0.55f};
    const float ths[3] = {0.13f, 0.11f, 0.09f};
    vec3 ends[3];
    for (int f = 0; f < 3; ++f) {
        const float a = as[f];
        const vec3 d(pm::sin(a), 0.0f, -pm::cos(a));
        vec3 p(0, 0, 0.1f);
        for (int k = 0; k < 3; ++k) {
            // Turning d by t changes its heading from a to a - t, so step k heads along a(1 +
            // 0.35k). The outer fingers go 0.55, 0.7425, 0.935 and spread outward, while the
            // middle one stays straight.
            const vec3 q = p + turn_y(d, -0.35f * a * static_cast<float>(k)) * 0.2f;
            _seg(b, p, q, ths[k], body);
            p = q;
        }
        ends[f] = p;
    }
    for (int f = 0; f < 3; ++f) {
        const float a = as[f];
        const vec3 d(pm::sin(a), 0.0f, -pm::cos(a));
        // With Low::xf's order, -PI/2 about x takes y to -z and then -a about y takes it to d, the
        // finger's first heading.
        Place::cone(b, 5, ends[f] + 0.06f * d, {0.08f, 0.2f, 0.08f}, tip, {-PI / 2, -a, 0});
    }
}

void MagnetModels::_coil(Batcher& b, vec4 body, vec4 tip) {
    Place::cyl(b, 8, {0, 0, -0.05f}, {0.12f, 0.85f, 0.12f}, ColorOps::darken(body, 0.35f), {PI / 2, 0, 0});
    for (float z : {0.25f, 0.08f, -0.09f, -0.26f}) {
        auto at = [&](int i) {
            const float a = 2 * PI * static_cast<float>(i) / 8.0f;
            return vec3(0.27f * pm::cos(a), 0.27f * pm::sin(a), z);
        };
        // Eight steps bring the last point back to angle 2 PI, closing each loop. The loops are
        // separate upright rings in the x-y plane, not one continuous helix.
        for (int i = 0; i < 8; ++i) _seg(b, at(i), at(i + 1), 0.07f, body);
    }
    Place::sph(b, 8, 6, {0, 0, -0.52f}, vec3(0.17f), tip);
    Place::cyl(b, 8, {0, 0, 0.42f}, {0.2f, 0.08f, 0.2f}, body, {PI / 2, 0, 0});
}

void MagnetModels::_star(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 4, 2, {0, 0.05f, -0.12f}, {0.2f, 0.55f, 0.2f}, body, {PI / 2, 0, 0});
    for (int k = 0; k < 5; ++k) {
        const float a = 2 * PI * static_cast<float>(k) / 5.0f;
        const vec3 d(pm::cos(a), 0.0f, pm::sin(a));
        // The quarter turn about z and then -a about y put the ellipsoid's long axis on the line
        // of d, so each point radiates from the centre.
        Place::sph(b, 4, 2, vec3(0, 0, 0.05f) + 0.3f * d, {0.08f, 0.22f, 0.08f},
                   ColorOps::lighten(body, 0.3f), {0, -a, PI / 2});
    }
    Place::sph(b, 4, 2, {0, 0.05f, -0.55f}, vec3(0.12f), tip);
}

void MagnetModels::_orb(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 10, 7, {0, 0, -0.1f}, vec3(0.3f), body);
    // Tilting both rings about z leaves their z extremes in place, so they cross at z -0.56 and
    // 0.36. The ball added next covers the front crossing.
    for (float tilt : {0.5f, -0.5f}) _arc(b, 14, 0.05f, 0.46f, {0, 0, -0.1f}, 0.0f, 2 * PI, tip, rot_z(tilt));
    Place::sph(b, 6, 4, {0, 0, -0.5f}, vec3(0.1f), tip);
}

void MagnetModels::_bar(Batcher& b, vec4 body, vec4 tip) {
    _arc(b, 7, 0.17f, 0.3f, {0, 0, 0.12f}, 0.0f, PI, body);
    for (float s : {-1.0f, 1.0f}) Place::box(b, {0.3f * s, 0, -0.2f}, {0.17f, 0.187f, 0.66f}, body);
    for (float s : {-1.0f, 1.0f}) Place::box(b, {0.3f * s, 0, -0.6f}, {0.1955f, 0.2125f, 0.2f}, tip);
    // The strips rise from y 0.082 to 0.122 while the legs' top is at 0.0935, so they are rooted
    // in the legs and stand clear of that face.
    for (float s : {-1.0f, 1.0f})
        Place::box(b, {0.3f * s, 0.102f, -0.2f}, {0.085f, 0.04f, 0.5f}, ColorOps::lighten(body, 0.25f));
}

void MagnetModels::_dual(Batcher& b, vec4 body, vec4 tip) {
    Place::box(b, {0, 0, 0.38f}, {0.9f, 0.14f, 0.12f}, ColorOps::darken(body, 0.3f));
    // Two small horseshoes side by side: the inner legs are centred at 0.26 - 0.2 = 0.06 from the
    // middle and are 0.12 wide, so they meet at x 0.
    for (float cx : {-0.26f, 0.26f}) {
        _arc(b, 6, 0.12f, 0.2f, {cx, 0, 0.12f}, 0.0f, PI, body);
        for (float s : {-1.0f, 1.0f}) Place::box(b, {cx + 0.2f * s, 0, -0.12f}, {0.12f, 0.13f, 0.48f}, body);
        for (float s : {-1.0f, 1.0f}) Place::box(b, {cx + 0.2f * s, 0, -0.42f}, {0.14f, 0.15f, 0.16f}, tip);
    }
}

void MagnetModels::_bolt(Batcher& b, vec4 body, vec4 tip) {
    const vec3 pts[5] = {
        {0.12f, 0, 0.45f}, {-0.18f, 0, 0.12f}, {0.14f, 0, 0.02f}, {-0.16f, 0, -0.32f}, {0.02f, 0, -0.62f}};
    const float ths[4] = {0.17f, 0.15f, 0.13f, 0.11f};
    for (int i = 0; i < 4; ++i) _seg(b, pts[i], pts[i + 1], ths[i], body);
    // This ball and the next repeat the last and first entries of pts, so they must be moved
    // together with those points.
    Place::sph(b, 4, 2, {0.02f, 0, -0.62f}, {0.12f, 0.2f, 0.12f}, tip, {PI / 2, 0, 0});
    Place::sph(b, 6, 4, {0.12f, 0, 0.45f}, vec3(0.1f), tip);
}

void MagnetModels::_sunring(Batcher& b, vec4 body, vec4 tip) {
    _arc(b, 12, 0.13f, 0.3f, vec3(0.0f), 0.0f, 2 * PI, body);
    for (int k = 0; k < 8; ++k) {
        // The PI/8 offset makes the -z direction fall midway between two rays instead of on one.
        const float a = 2 * PI * static_cast<float>(k) / 8.0f + PI / 8;
        const vec3 d(pm::cos(a), 0.0f, pm::sin(a));
        // The turn takes the cone's y axis to d. Its base lies at radius 0.34, inside the ring's
        // outer edge at 0.365, so no gap shows.
        Place::cone(b, 4, 0.46f * d, {0.07f, 0.24f, 0.07f}, k % 2 == 0 ? tip : ColorOps::lighten(body, 0.2f),
                    {0, -a, -PI / 2});
    }
    Place::sph(b, 8, 6, vec3(0.0f), vec3(0.16f), tip);
}

void MagnetModels::_trident(Batcher& b, vec4 body, vec4 tip) {
    Place::cyl(b, 8, {0, 0, 0.25f}, {0.06f, 0.5f, 0.06f}, ColorOps::darken(body, 0.35f), {PI / 2, 0, 0});
    Place::box(b, {0, 0, -0.04f}, {0.6f, 0.1f, 0.1f}, body);
    const float xs[3] = {-0.27f, 0.0f, 0.27f};
    const float ls[3] = {0.36f, 0.48f, 0.36f};
    for (int i = 0; i < 3; ++i) Place::box(b, {xs[i], 0, -0.06f - ls[i] / 2}, {0.08f, 0.09f, ls[i]}, body);
    // Each cone's base sits 0.05 inside its prong: the prong ends at -0.06 - ls and the cone
    // begins at -0.01 - ls.
    for (int i = 0; i < 3; ++i)
        Place::cone(b, 4, {xs[i], 0, -0.1f - ls[i]}, {0.09f, 0.18f, 0.09f}, tip, {-PI / 2, 0, 0});
}

void MagnetModels::_wings(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 4, 2, {0, 0, -0.3f}, {0.14f, 0.3f, 0.14f}, tip, {PI / 2, 0, 0});
    for (float s : {-1.0f, 1.0f}) {
        for (int k = 0; k < 4; ++k) {
            const float fk = static_cast<float>(k);
            const float len = 0.55f - 0.09f * fk;
            const float a = s * (0.5f + 0.28f * fk);
            const vec3 d(pm::sin(a), 0.0f, 0.6f * pm::cos(a));
            // d places the centre and the turn by a sets the long axis. The scale is a semi-axis,
            // so len / 2 gives a feather of length len, falling from 0.55 to 0.28. The small rise
            // per k layers the overlapping feathers.
            Place::sph(b, 6, 3, vec3(0.08f * s, 0.02f * fk, 0) + d * (len / 2), {0.07f, 0.04f, len / 2},
                       k % 2 == 0 ? body : ColorOps::lighten(body, 0.25f), {0, a, 0});
        }
    }
}

void MagnetModels::_crown(Batcher& b, vec4 body, vec4 tip) {
    _arc(b, 10, 0.12f, 0.32f, vec3(0.0f), 0.0f, 2 * PI, body);
    for (int k = 0; k < 5; ++k) {
        // Subtracting PI / 2 puts the first spike at the front, toward -z.
        const float a = 2 * PI * static_cast<float>(k) / 5.0f - PI / 2;
        const vec3 p(0.32f * pm::cos(a), 0.16f, 0.32f * pm::sin(a));
        Place::cone(b, 4, p, {0.07f, 0.24f, 0.07f}, body);
        Place::sph(b, 6, 4, p + vec3(0, 0.13f, 0), vec3(0.06f), tip);
    }
    Place::sph(b, 4, 2, {0, 0, -0.55f}, {0.13f, 0.17f, 0.13f}, tip, {PI / 2, 0, 0});
}

void MagnetModels::_comet(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 6, 4, {0, 0, -0.45f}, {0.22f, 0.2f, 0.22f}, body, {0.3f, 0.4f, 0});
    Place::sph(b, 6, 4, {0, 0, -0.58f}, vec3(0.13f), tip);
    for (int k = 0; k < 6; ++k) {
        const float fk = static_cast<float>(k);
        // The balls shrink from radius 0.17 to 0.06 going back, and the mix weight stops at 5/6.
        // The differing turns keep their facets from lining up.
        Place::sph(b, 5, 3, {0.06f * pm::sin(1.7f * fk), 0, -0.25f + 0.13f * fk}, vec3(0.17f - 0.022f * fk),
                   ColorOps::mix(body, tip, fk / 6.0f), {fk, 0.7f * fk, 0});
    }
}

void MagnetModels::_kraken(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 8, 6, {0, 0.02f, 0.22f}, {0.24f, 0.2f, 0.3f}, body);
    for (float s : {-1.0f, 1.0f}) Place::sph(b, 6, 4, {0.1f * s, 0.12f, 0.02f}, vec3(0.05f), tip);
    for (int k = 0; k < 5; ++k) {
        const float fk = static_cast<float>(k);
        const float a = -0.6f + 0.3f * fk;
        const vec3 d(pm::sin(a), 0.0f, -pm::cos(a));
        vec3 p(0.12f * pm::sin(a), 0, 0.05f);
        for (int j = 0; j < 4; ++j) {
            const float fj = static_cast<float>(j);
            // The bend is taken from the arm's own d each time and does not build up. The heading
            // stays within 0.6 + 0.5 = 1.1 radians of -z, so every step still moves forward; fk
            // shifts the wave so the arms differ.
            const vec3 q = p + turn_y(d, 0.5f * pm::sin(1.3f * fj + fk)) * 0.13f;
            _seg(b, p, q, 0.08f - 0.014f * fj, ColorOps::mix(body, tip, fj / 4.0f));
            p = q;
        }
        Place::sph(b, 5, 3, p, vec3(0.045f), tip);
    }
}

void MagnetModels::_galaxy(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 8, 6, {0, 0, -0.1f}, vec3(0.18f), tip);
    for (int arm = 0; arm < 2; ++arm) {
        for (int k = 0; k < 9; ++k) {
            // t ends at 8/9, not 1, so an arm sweeps about 3.02 radians while its radius grows
            // from 0.14 to about 0.5. The second arm starts half a turn away.
            const float t = static_cast<float>(k) / 9.0f;
            const float a = static_cast<float>(arm) * PI + 3.4f * t;
            const float r = 0.14f + 0.4f * t;
            const vec4 col = k % 2 == 0 ? ColorOps::mix(body, tip, 0.3f + 0.5f * (1.0f - t))
                                        : ColorOps::mix(tip, WHITE, 0.4f);
            Place::sph(b, 4, 2, {r * pm::cos(a), 0, r * pm::sin(a) - 0.1f}, vec3(0.09f - 0.05f * t), col,
                       {t, a, 0});
        }
    }
    Place::sph(b, 4, 2, {0, 0, -0.58f}, vec3(0.08f), WHITE);
}

void MagnetModels::_prism(Batcher& b, vec4 body, vec4 tip) {
    const vec3 corners[3] = {{0, 0, -0.55f}, {-0.38f, 0, 0.25f}, {0.38f, 0, 0.25f}};
    for (float y : {-0.12f, 0.12f}) {
        for (int i = 0; i < 3; ++i) {
            const vec3 up(0, y, 0);
            _seg(b, corners[i] + up, corners[(i + 1) % 3] + up, 0.07f, body);
        }
    }
    // These struts are vertical, so _seg uses its x-axis reference for them.
    for (const vec3& c : corners) _seg(b, c + vec3(0, -0.12f, 0), c + vec3(0, 0.12f, 0), 0.07f, body);
    for (const vec3& c : corners) Place::sph(b, 4, 2, {c.x, 0.15f, c.z}, vec3(0.06f), tip);
    Place::sph(b, 4, 2, {0, 0, -0.05f}, {0.13f, 0.25f, 0.13f}, tip, {0, 0.4f, 0});
    const char* rainbow[5] = {"ff4d4d", "ffd23f", "4dff88", "4dc3ff", "b45cff"};
    // Bars 0.06 wide at a pitch of 0.08 leave gaps of 0.02. Their colours are fixed and ignore
    // body and tip.
    for (int k = 0; k < 5; ++k)
        Place::box(b, {-0.16f + 0.08f * static_cast<float>(k), 0, -0.62f}, {0.06f, 0.03f, 0.14f},
                   ColorOps::hex(rainbow[k]));
}

void MagnetModels::_singularity(Batcher& b, vec4 body, vec4 tip) {
    Place::sph(b, 10, 7, {0, 0, -0.1f}, vec3(0.2f), body);
    // One matrix serves both rings so that they stay in the same tilted plane.
    const glm::mat3 tilt = rot_x(0.35f);
    _arc(b, 16, 0.07f, 0.32f, {0, 0, -0.1f}, 0.0f, 2 * PI, tip, tilt);
    _arc(b, 16, 0.045f, 0.45f, {0, 0, -0.1f}, 0.0f, 2 * PI, ColorOps::mix(tip, ColorOps::hex("ff4d8d"), 0.5f),
         tilt);
    const vec4 jet = ColorOps::mix(tip, WHITE, 0.5f);
    Place::cone(b, 6, {0, 0.3f, -0.1f}, {0.06f, 0.32f, 0.06f}, jet);
    // Half a turn about x mirrors the upper jet. Both jets begin at 0.14 from the centre, inside
    // the ball of radius 0.2.
    Place::cone(b, 6, {0, -0.3f, -0.1f}, {0.06f, 0.32f, 0.06f}, jet, {PI, 0, 0});
}
