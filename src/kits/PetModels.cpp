/*
 * Turns a pet row into low-facet geometry appended to the caller's batch. The row is first read
 * into a Keys value, whose kind picks one body builder; that builder places body, head and limbs
 * at fixed coordinates and tests further keys for optional parts. The four-legged builder hands
 * its head centre and head radius to the snout, ear and extras helpers, so parts on the head
 * follow it, while tails and back parts use body coordinates. Nothing is remembered between calls.
 * Sphere sizes are radii, cylinder sizes are radius, full height, radius, and box sizes are full
 * edges, which matters when checking whether parts touch.
 */
#include "kits/PetModels.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"

namespace {

using glm::vec3;
using glm::vec4;

}  // namespace

const glm::vec4 PetModels::C_EYE = ColorOps::hex("1a1a24");
const glm::vec4 PetModels::C_WHITE = ColorOps::hex("ffffff");
const glm::vec4 PetModels::C_GOLD = ColorOps::hex("ffd23f");

// Starts from the defaults in Keys and overwrites a member only when the row holds a value of the
// right type, so "boxy": 1 leaves boxy false. A new key needs both a member in Keys and a line
// here, otherwise the row's value is ignored.
PetModels::Keys PetModels::read(const engine::Json& row) {
    Keys d;
    auto flag = [&](std::string_view key, bool& out) {
        const engine::Json* v = engine::jget(row, key);
        if (v && v->is_boolean()) out = v->get<bool>();
    };
    auto text = [&](std::string_view key, std::string& out) {
        const engine::Json* v = engine::jget(row, key);
        if (v && v->is_string()) out = v->get<std::string>();
    };
    auto colour = [&](std::string_view key, vec4& out) {
        const engine::Json* v = engine::jget(row, key);
        if (!v || !v->is_string()) return;
        // Malformed text yields an empty optional, and the default colour stays in place.
        if (auto c = ColorOps::parse_hex(v->get_ref<const std::string&>())) out = *c;
    };
    text("kind", d.kind);
    colour("c1", d.c1);
    colour("c2", d.c2);
    colour("c3", d.c3);
    flag("stars", d.stars);
    flag("boxy", d.boxy);
    flag("chunky", d.chunky);
    flag("patches", d.patches);
    flag("stripes", d.stripes);
    flag("face", d.face);
    flag("mouth", d.mouth);
    text("snout", d.snout);
    text("ears", d.ears);
    text("tail", d.tail);
    flag("spikes", d.spikes);
    flag("crystals", d.crystals);
    flag("antlers", d.antlers);
    flag("horns", d.horns);
    flag("horn", d.horn);
    flag("mane", d.mane);
    // Unlike the other colours, this optional also switches the part on. The parse result is
    // assigned directly, so malformed text means no hat rather than a hat in a default colour.
    if (const engine::Json* v = engine::jget(row, "beanie"); v && v->is_string())
        d.beanie = ColorOps::parse_hex(v->get_ref<const std::string&>());
    flag("collar", d.collar);
    flag("bonk", d.bonk);
    flag("nut", d.nut);
    flag("moon", d.moon);
    text("wings", d.wings);
    flag("flame", d.flame);
    flag("penguin", d.penguin);
    text("beak", d.beak);
    flag("tuft", d.tuft);
    flag("rainbow", d.rainbow);
    flag("eye", d.eye);
    flag("crown", d.crown);
    flag("glow", d.glow);
    return d;
}

void PetModels::build(Batcher& b, const engine::Json& row) {
    build(b, read(row));
}

// Any kind that matches none of the names, including the default "quad", falls through to the
// four-legged builder, so a misspelt kind still gives a pet.
void PetModels::build(Batcher& b, const Keys& d) {
    if (d.kind == "bird")
        _bird(b, d);
    else if (d.kind == "frog")
        _frog(b, d);
    else if (d.kind == "whale")
        _whale(b, d);
    else if (d.kind == "blob")
        _blob(b, d);
    else
        _quad(b, d);
    // Stars are added after every kind of body, at the same five points whatever its shape. The
    // quarter-pi turn about z stands each small cube on an edge, so it reads as a diamond from the
    // front.
    if (d.stars) {
        const vec3 at[5] = {{0.18f, 0.42f, 0.1f},
                            {-0.2f, 0.35f, 0.2f},
                            {0.05f, 0.5f, 0.3f},
                            {-0.12f, 0.78f, -0.1f},
                            {0.22f, 0.3f, -0.1f}};
        for (const vec3& p : at) Place::box(b, p, vec3(0.05f), C_GOLD, {0, 0, PI / 4});
    }
}

// The eyes are placed in proportions of r on the -z side of head. The two need not describe a real
// head: the whale passes a point inside its body. For r = 0.27 and normal eyes, er is 0.0486 and
// the centres lie 0.097 to each side, 0.032 up and 0.232 forward.
void PetModels::_eyes(Batcher& b, glm::vec3 head, float r, bool big) {
    const float er = big ? 0.24f * r : 0.18f * r;
    for (float s : Place::SIDES) {
        const vec3 e = head + vec3(0.36f * r * s, 0.12f * r, -0.86f * r);
        // The white is wider than the dark eye but sits 0.02 further back; both have the same
        // depth, so the dark part stays in front and the white shows as a rim.
        if (big) Place::sph(b, 8, 5, e + vec3(0, 0, 0.02f), {1.35f * er, 1.35f * er, 0.6f * er}, C_WHITE);
        Place::sph(b, 7, 5, e, {0.8f * er, er, 0.6f * er}, C_EYE);
        // The x offset is not multiplied by s, so both highlights fall on the same side, as from
        // one light. It reaches 0.7 er forward, past the 0.6 er of the dark eye.
        Place::sph(b, 5, 3, e + vec3(-0.25f * er, 0.35f * er, -0.4f * er), vec3(0.3f * er), C_WHITE);
    }
}

// Each wing is two triangles sharing the edge from a to l1, with t as the raised tip. Each
// triangle is added twice, with opposite up vectors, to give the thin membrane an upper side and
// an underside.
void PetModels::_bat_wings(Batcher& b, glm::vec3 root, glm::vec4 col) {
    const vec3 up(0, 1, 0);
    for (float s : Place::SIDES) {
        const vec3 a = root + vec3(0.2f * s, 0.05f, 0), t = root + vec3(0.62f * s, 0.36f, 0.12f);
        const vec3 l1 = root + vec3(0.5f * s, -0.04f, 0.2f), l2 = root + vec3(0.3f * s, -0.02f, 0.24f);
        b.tri(a, t, l1, col, up);
        b.tri(a, t, l1, col, -up);
        b.tri(a, l2, l1, ColorOps::darken(col, 0.15f), up);
        b.tri(a, l2, l1, ColorOps::darken(col, 0.15f), -up);
        // The strut is centred between a and t and as long as their distance. Its angle is a
        // constant fitted to those points: 0.42 across and 0.31 up give atan(0.42 / 0.31), about
        // 0.94. Moving a or t therefore means changing 0.95 too.
        Place::cyl(b, 5, (a + t) * 0.5f, {0.025f, glm::length(t - a), 0.025f}, ColorOps::darken(col, 0.3f),
                   {0, 0, -0.95f * s}, 0.4f);
    }
}

// The smaller cone shares the tilt of the larger one and is shifted up and forward, so its tip
// shows beyond the outer flame.
void PetModels::_flames(Batcher& b, glm::vec3 at) {
    Place::cone(b, 6, at, {0.12f, 0.3f, 0.12f}, ColorOps::hex("ff6a1f"), {-0.4f, 0, 0});
    Place::cone(b, 6, at + vec3(0, 0.04f, -0.03f), {0.07f, 0.24f, 0.07f}, ColorOps::hex("ffd23f"),
                {-0.4f, 0, 0});
}

// Builds the four-legged body and then its optional parts. The head centre h and radius hr are the
// reference for everything on the head; resizing the head through hr keeps snout, ears and eyes in
// proportion, though several offsets in the helpers are absolute.
void PetModels::_quad(Batcher& b, const Keys& d) {
    // This sphere comes straight from Low, so body and head keep 9 by 6 facets even in a coarse
    // batch, where Place::sph would reduce them to 6 by 4.
    const FacetShape& round = d.boxy ? Low::box() : Low::sph(9, 6);
    const float w = d.chunky ? 1.25f : 1.0f;
    // Body and head sizes are written as sphere radii, but a box reads them as full edges. Without
    // the factor a boxy pet would shrink to half size; with it the body is 0.25 * 1.6 = 0.4 tall,
    // against 0.5 for the round one.
    const float grow = d.boxy ? 1.6f : 1.0f;
    const vec3 h(0, 0.62f, -0.2f);
    const float hr = 0.27f;
    const vec4 leg = d.patches ? d.c3 : d.c1;

    Place::shape(b, round, {0, 0.3f, 0.1f}, vec3(0.3f * w, 0.25f, 0.36f) * grow, d.c1);
    Place::sph(b, 8, 5, {0, 0.28f, -0.16f}, {0.2f, 0.17f, 0.13f}, d.c2);
    // Both leg styles are 0.16 tall and centred at 0.08, which puts the feet exactly on y = 0.
    for (float z : {-0.06f, 0.24f}) {
        for (float s : Place::SIDES) {
            if (d.boxy)
                Place::box(b, {0.15f * s, 0.08f, z}, {0.12f, 0.16f, 0.12f}, ColorOps::darken(leg, 0.1f));
            else
                Place::cyl(b, 7, {0.15f * s, 0.08f, z}, {0.075f, 0.16f, 0.075f}, leg, vec3(0.0f), 0.9f);
        }
    }
    if (d.stripes)
        for (float z : {-0.05f, 0.1f, 0.25f}) Place::box(b, {0, 0.5f, z}, {0.34f, 0.04f, 0.04f}, d.c2);
    Place::shape(b, round, h, vec3(hr, 0.94f * hr, 0.92f * hr) * grow, d.c1);
    // The patches use the same 0.36 * hr side offset as _eyes, so that they surround the eyes;
    // change the two together.
    if (d.patches)
        for (float s : Place::SIDES)
            Place::sph(b, 7, 5, h + vec3(0.36f * hr * s, 0.1f * hr, -0.8f * hr), {0.08f, 0.1f, 0.05f}, d.c3,
                       {0, 0, 0.4f * s});
    if (d.face) {
        Place::sph(b, 9, 6, h + vec3(0, -0.02f, -0.5f * hr), {0.78f * hr, 0.72f * hr, 0.55f * hr}, d.c2);
        Place::sph(b, 7, 5, h + vec3(0, -0.1f, -0.85f * hr), {0.13f, 0.09f, 0.08f}, d.c2);
        Place::box(b, h + vec3(0, -0.12f, -hr), {0.1f, 0.015f, 0.01f}, C_EYE);
    }
    _eyes(b, h, d.boxy ? 1.08f * hr : hr, false);
    if (d.mouth) {
        Place::sph(b, 9, 6, h + vec3(0, -0.1f, -0.84f * hr), {0.13f, 0.11f, 0.06f}, ColorOps::hex("3a1018"));
        Place::sph(b, 7, 5, h + vec3(0, -0.15f, -0.88f * hr), {0.08f, 0.04f, 0.04f}, ColorOps::hex("ff7a9a"));
    }
    _snout(b, d, h, hr);
    _ears(b, d, h, hr);
    _tail(b, d);
    _extras(b, d, h, hr);
}

// Each style adds a muzzle and darker nose or nostrils further toward -z. A text outside the four
// styles adds nothing, which is how a row asks for no snout, since leaving the key out gives
// "short".
void PetModels::_snout(Batcher& b, const Keys& d, glm::vec3 h, float hr) {
    if (d.snout == "short") {
        Place::sph(b, 7, 5, h + vec3(0, -0.08f, -0.88f * hr), {0.11f, 0.08f, 0.07f}, d.c2);
        Place::sph(b, 6, 4, h + vec3(0, -0.05f, -1.08f * hr), {0.04f, 0.03f, 0.025f}, C_EYE);
    } else if (d.snout == "long") {
        Place::sph(b, 7, 5, h + vec3(0, -0.07f, -1.08f * hr), {0.1f, 0.085f, 0.15f}, d.c2);
        Place::sph(b, 6, 4, h + vec3(0, -0.04f, -1.6f * hr), {0.045f, 0.035f, 0.03f}, C_EYE);
    } else if (d.snout == "hippo") {
        Place::sph(b, 9, 6, h + vec3(0, -0.09f, -0.95f * hr), {0.22f, 0.15f, 0.15f}, d.c2);
        for (float s : Place::SIDES)
            Place::sph(b, 5, 3, h + vec3(0.08f * s, -0.03f, -1.42f * hr), {0.025f, 0.02f, 0.012f}, C_EYE);
    } else if (d.snout == "pig") {
        // The quarter turn points the flat end of the cylinder forward. That end lies at 0.2565 +
        // 0.03 = 0.2865 in front of the head centre, and the nostrils, centred at 0.2916, stand
        // out from it.
        Place::cyl(b, 10, h + vec3(0, -0.06f, -0.95f * hr), {0.09f, 0.06f, 0.07f}, d.c3, {PI / 2, 0, 0});
        for (float s : Place::SIDES)
            Place::sph(b, 5, 3, h + vec3(0.03f * s, -0.06f, -1.08f * hr), {0.018f, 0.025f, 0.01f}, C_EYE);
    }
}

// Each side s is built from the same numbers mirrored in x, tilts included. Styles with an inner
// ear place it nearer -z than the outer one, or further out for "monkey". An unlisted text gives
// no ears.
void PetModels::_ears(Batcher& b, const Keys& d, glm::vec3 h, float hr) {
    for (float s : Place::SIDES) {
        if (d.ears == "round") {
            Place::sph(b, 7, 5, h + vec3(0.7f * hr * s, 0.72f * hr, 0.02f), {0.09f, 0.09f, 0.05f},
                       d.patches ? d.c3 : d.c1);
            Place::sph(b, 6, 4, h + vec3(0.7f * hr * s, 0.72f * hr, -0.02f), {0.05f, 0.05f, 0.03f}, d.c2);
        } else if (d.ears == "pointy") {
            const vec3 rot(0, 0, -0.3f * s);
            Place::cone(b, 4, h + vec3(0.55f * hr * s, 0.92f * hr, 0.02f), {0.09f, 0.2f, 0.06f}, d.c1, rot);
            Place::cone(b, 4, h + vec3(0.55f * hr * s, 0.9f * hr, -0.01f), {0.05f, 0.13f, 0.03f}, d.c3, rot);
        } else if (d.ears == "long") {
            const vec3 rot(0, 0, -0.15f * s);
            // The centre is 1.4 * 0.27 = 0.378 above the head centre and the half height 0.22, so
            // the lower end, at 0.158, is still buried in the head, whose top is at about 0.25.
            Place::sph(b, 7, 5, h + vec3(0.34f * hr * s, 1.4f * hr, 0.04f), {0.06f, 0.22f, 0.045f}, d.c1,
                       rot);
            Place::sph(b, 6, 4, h + vec3(0.34f * hr * s, 1.4f * hr, 0), {0.035f, 0.16f, 0.025f}, d.c3, rot);
        } else if (d.ears == "monkey") {
            Place::sph(b, 7, 5, h + vec3(hr * s, 0.15f * hr, 0.02f), {0.05f, 0.11f, 0.11f}, d.c1);
            Place::sph(b, 6, 4, h + vec3(1.03f * hr * s, 0.15f * hr, 0), {0.03f, 0.07f, 0.07f}, d.c2);
        } else if (d.ears == "tiny") {
            Place::sph(b, 6, 4, h + vec3(0.55f * hr * s, 0.85f * hr, 0.08f), {0.05f, 0.05f, 0.03f}, d.c3);
        } else if (d.ears == "floppy") {
            Place::sph(b, 7, 5, h + vec3(0.92f * hr * s, 0.15f * hr, 0.02f), {0.07f, 0.16f, 0.08f}, d.c3,
                       {0, 0, 0.35f * s});
        }
    }
}

// Takes no head arguments: tails are fixed to the rear of the standard body, whose round form ends
// at z = 0.46. "none" and unlisted texts add nothing.
void PetModels::_tail(Batcher& b, const Keys& d) {
    if (d.tail == "puff") {
        Place::sph(b, 7, 5, {0, 0.36f, 0.46f}, vec3(0.08f), d.c2);
    } else if (d.tail == "thin") {
        Place::cyl(b, 6, {0, 0.48f, 0.5f}, {0.035f, 0.32f, 0.035f}, d.c1, {-0.6f, 0, 0}, 0.7f);
    } else if (d.tail == "fluffy") {
        Place::sph(b, 8, 5, {0, 0.46f, 0.56f}, {0.11f, 0.24f, 0.11f}, d.c1, {-0.8f, 0, 0});
        Place::sph(b, 7, 5, {0, 0.6f, 0.68f}, {0.07f, 0.1f, 0.07f}, d.c2, {-0.8f, 0, 0});
    } else if (d.tail == "curly") {
        // Four beads follow a corkscrew of radius 0.04, turning 1.4 radians and climbing 0.03 per
        // step, so y runs from 0.38 to 0.47.
        for (int k = 0; k < 4; ++k) {
            const float fk = static_cast<float>(k), a = 1.4f * fk;
            Place::sph(b, 5, 3, {0.04f * pm::sin(a), 0.38f + 0.03f * fk, 0.46f + 0.04f * pm::cos(a)},
                       vec3(0.035f), d.c3);
        }
    } else if (d.tail == "long_thin") {
        // Five beads climb along a sine arc: y goes from 0.3 at k = 0 to about 0.495 at k = 3 and
        // 4, where the arc levels out.
        for (int k = 0; k < 5; ++k) {
            const float fk = static_cast<float>(k), a = 0.45f * fk;
            Place::sph(b, 5, 3, {0, 0.3f + 0.2f * pm::sin(a), 0.46f + 0.12f * pm::cos(a) + 0.03f * fk},
                       vec3(0.04f), d.c1);
        }
    } else if (d.tail == "squirrel") {
        Place::sph(b, 9, 6, {0, 0.5f, 0.5f}, {0.15f, 0.3f, 0.13f}, d.c1, {-0.35f, 0, 0});
        Place::sph(b, 8, 5, {0, 0.82f, 0.42f}, {0.13f, 0.16f, 0.12f}, d.c1, {0.5f, 0, 0});
        Place::sph(b, 7, 5, {0, 0.9f, 0.34f}, {0.08f, 0.08f, 0.07f}, d.c2);
    } else if (d.tail == "long") {
        // The tilt lays the cone almost flat, tip backward and slightly up. Its wide end falls
        // near z = 0.39, inside the body, so no gap shows.
        Place::cone(b, 7, {0, 0.28f, 0.62f}, {0.11f, 0.48f, 0.11f}, d.c1, {PI / 2 - 0.25f, 0, 0});
    }
}

// These parts are independent of each other and may be combined. Those built from h and hr ride on
// the head; the others use body coordinates and stay put if the head is moved.
void PetModels::_extras(Batcher& b, const Keys& d, glm::vec3 h, float hr) {
    if (d.spikes)
        for (int k = 0; k < 4; ++k) {
            const float fk = static_cast<float>(k);
            // The row steps back 0.14 and down 0.025 each time to follow the falling line of the
            // back, from y = 0.56 to 0.485.
            Place::cone(b, 4, {0, 0.56f - 0.025f * fk, -0.02f + 0.14f * fk}, {0.05f, 0.12f, 0.05f}, d.c3,
                        {0.3f, 0, 0});
        }
    if (d.crystals) {
        const vec3 at[4] = {
            {-0.14f, 0.62f, 0.1f}, {0.12f, 0.66f, 0.2f}, {0, 0.7f, 0.32f}, {0.1f, 1.0f, -0.2f}};
        // The x position doubles as the sideways tilt, so crystals off the centre lean slightly
        // inward and the one at x = 0 stays upright from side to side.
        for (const vec3& p : at) Place::cone(b, 5, p, {0.06f, 0.2f, 0.06f}, d.c3, {0.2f, 0, p.x});
    }
    if (d.antlers)
        for (float s : Place::SIDES) {
            // Stem and two tines share this base; the sign s mirrors offsets and z tilts, so both
            // antlers spread outward.
            const vec3 base = h + vec3(0.4f * hr * s, 0.9f * hr, 0.04f);
            Place::cyl(b, 5, base + vec3(0.04f * s, 0.1f, 0), {0.025f, 0.22f, 0.025f}, d.c3,
                       {0, 0, -0.4f * s}, 0.7f);
            Place::cyl(b, 5, base + vec3(0.1f * s, 0.2f, -0.02f), {0.02f, 0.12f, 0.02f}, d.c3,
                       {0, 0, -1.1f * s}, 0.6f);
            Place::cyl(b, 5, base + vec3(0.06f * s, 0.26f, 0.04f), {0.02f, 0.12f, 0.02f}, d.c3,
                       {0.4f, 0, -0.1f * s}, 0.6f);
        }
    if (d.horns)
        for (float s : Place::SIDES)
            Place::cone(b, 5, h + vec3(0.45f * hr * s, 0.95f * hr, 0.08f), {0.05f, 0.2f, 0.05f}, d.c3,
                        {0.5f, 0, -0.25f * s});
    if (d.horn)
        Place::cone(b, 6, h + vec3(0, 1.05f * hr, -0.45f * hr), {0.05f, 0.26f, 0.05f}, C_GOLD,
                    {-0.45f, 0, 0});
    if (d.mane)
        for (int k = 0; k < 4; ++k) {
            const float fk = static_cast<float>(k);
            // The tufts run from the back of the head down behind the neck, each 0.08 lower and
            // 0.06 further back.
            Place::sph(b, 6, 4, h + vec3(0, 0.6f * hr - 0.08f * fk, 0.6f * hr + 0.06f * fk),
                       {0.06f, 0.09f, 0.08f}, d.c3);
        }
    if (d.beanie) {
        const vec4 bc = *d.beanie;
        // The dome starts at 0.45 hr and rises 0.62 hr, so its top at 1.07 hr clears the round
        // head, which ends at 0.94 hr. The band below is slightly wider and covers the rim.
        Place::dome(b, 10, 4, h + vec3(0, 0.45f * hr, 0.01f), {0.98f * hr, 0.62f * hr, 0.95f * hr}, bc);
        Place::cyl(b, 12, h + vec3(0, 0.47f * hr, 0.01f), {hr, 0.05f, 0.97f * hr},
                   ColorOps::darken(bc, 0.15f));
    }
    if (d.collar) {
        Place::cyl(b, 12, h + vec3(0, -0.8f * hr, 0.08f), {0.2f, 0.04f, 0.2f}, ColorOps::hex("e8413a"),
                   {0.3f, 0, 0});
        Place::sph(b, 6, 4, h + vec3(0, -0.98f * hr, -0.12f), vec3(0.04f), C_GOLD);
    }
    // The top factor 1.6 makes the upper end thicker than the lower one, which gives a club shape.
    if (d.bonk)
        Place::cyl(b, 7, {0.24f, 0.42f, -0.24f}, {0.035f, 0.42f, 0.035f}, ColorOps::hex("c8955a"),
                   {0.5f, 0, -0.6f}, 1.6f);
    if (d.nut) {
        Place::sph(b, 7, 5, {0, 0.32f, -0.3f}, {0.07f, 0.08f, 0.07f}, ColorOps::hex("b5793f"));
        Place::dome(b, 7, 4, {0, 0.36f, -0.3f}, {0.075f, 0.05f, 0.075f}, ColorOps::hex("6b4227"));
    }
    if (d.moon) Place::sph(b, 6, 4, h + vec3(0, 0.55f * hr, -0.82f * hr), {0.05f, 0.05f, 0.02f}, d.c3);
    // Four-legged pets know only "bat"; "feather" has an effect only on birds.
    if (d.wings == "bat") _bat_wings(b, {0, 0.46f, 0.08f}, d.c3);
    if (d.flame) _flames(b, {0, 0.55f, 0.62f});
}

// Uses its own set of keys: snout, ears, tail and the four-legged extras are ignored here, while
// beak, tuft, wings, flame and penguin apply.
void PetModels::_bird(Batcher& b, const Keys& d) {
    const vec3 h(0, 0.66f, -0.04f);
    Place::sph(b, 10, 7, {0, 0.36f, 0}, {0.27f, 0.33f, 0.25f}, d.c1);
    Place::sph(b, 9, 6, {0, 0.33f, -0.1f}, {0.2f, 0.26f, 0.17f}, d.c2);
    Place::sph(b, 10, 7, h, {0.25f, 0.23f, 0.23f}, d.c1);
    Place::sph(b, 8, 5, h + vec3(0, -0.02f, -0.1f), {0.19f, 0.16f, 0.14f}, d.c2);
    _eyes(b, h, 0.24f, !d.penguin);
    // The turn points the cone toward -z. A long beak is 0.14 and reaches 0.31 in front of the
    // head centre, a short one 0.08 and 0.28; the wide end stays inside the pale face.
    Place::cone(b, 5, h + vec3(0, -0.06f, -0.24f), {0.05f, d.beak == "long" ? 0.14f : 0.08f, 0.04f}, d.c3,
                {-PI / 2, 0, 0});
    if (d.tuft)
        for (float s : Place::SIDES)
            Place::cone(b, 4, h + vec3(0.15f * s, 0.2f, 0), {0.06f, 0.13f, 0.04f}, d.c1, {0, 0, -0.35f * s});
    for (float s : Place::SIDES)
        Place::cyl(b, 5, {0.1f * s, 0.03f, -0.06f}, {0.07f, 0.03f, 0.09f},
                   d.penguin ? d.c3 : ColorOps::darken(C_GOLD, 0.2f));
    // Feathered wings fan out in three pieces: going outward the half lengths are 0.24, 0.20 and
    // 0.16 and the colour moves 0, 35 and 70 percent from c1 to c2. Any other text, "bat"
    // included, gives wings folded against the body.
    if (d.wings == "feather") {
        for (float s : Place::SIDES)
            for (int k = 0; k < 3; ++k) {
                const float fk = static_cast<float>(k);
                Place::sph(b, 7, 4, {s * (0.32f + 0.1f * fk), 0.48f + 0.08f * fk, 0.08f},
                           {0.08f, 0.24f - 0.04f * fk, 0.05f}, ColorOps::mix(d.c1, d.c2, 0.35f * fk),
                           {0, 0, s * (0.9f + 0.2f * fk)});
            }
    } else {
        for (float s : Place::SIDES)
            Place::sph(b, 7, 5, {0.26f * s, 0.38f, 0.02f}, {0.07f, 0.22f, 0.16f},
                       ColorOps::darken(d.c1, 0.12f), {0, 0, 0.25f * s});
    }
    if (d.flame) _flames(b, {0, 0.62f, 0.3f});
}

// Reads only the three colours from the keys. The eyes sit on mounds above the head, so they are
// built here rather than by _eyes.
void PetModels::_frog(Batcher& b, const Keys& d) {
    const vec3 h(0, 0.42f, -0.12f);
    Place::sph(b, 10, 6, {0, 0.24f, 0.06f}, {0.32f, 0.22f, 0.32f}, d.c1);
    Place::sph(b, 9, 6, {0, 0.22f, -0.12f}, {0.24f, 0.17f, 0.16f}, d.c2);
    Place::sph(b, 10, 6, h, {0.32f, 0.2f, 0.26f}, d.c1);
    for (float s : Place::SIDES) {
        const vec3 e = h + vec3(0.15f * s, 0.17f, -0.06f);
        Place::sph(b, 8, 5, e, vec3(0.1f), d.c1);
        // Each layer must reach further forward than the one behind it: the mound ends 0.10 in
        // front of e, the white 0.11 and the pupil 0.13.
        Place::sph(b, 8, 5, e + vec3(0, 0.01f, -0.06f), {0.075f, 0.075f, 0.05f}, C_WHITE);
        Place::sph(b, 6, 4, e + vec3(0, 0.01f, -0.1f), {0.04f, 0.045f, 0.03f}, C_EYE);
        Place::sph(b, 7, 5, {0.28f * s, 0.1f, 0.2f}, {0.12f, 0.09f, 0.16f}, d.c3);
        Place::sph(b, 6, 4, {0.16f * s, 0.05f, -0.22f}, {0.07f, 0.05f, 0.09f}, d.c3);
    }
    Place::box(b, h + vec3(0, -0.06f, -0.255f), {0.24f, 0.015f, 0.01f}, C_EYE);
    for (float s : Place::SIDES)
        Place::sph(b, 6, 4, h + vec3(0.2f * s, -0.05f, -0.2f), {0.05f, 0.03f, 0.02f},
                   {1.0f, 0.5f, 0.5f, 1.0f});
}

void PetModels::_whale(Batcher& b, const Keys& d) {
    // Lowered by Y so that the body rests on the ground; the eyes sit on the face and the flukes on the tail.
    const vec3 Y(0, -0.14f, 0);
    // With the shift the centre is at 0.42 - 0.14 = 0.28, equal to the vertical radius, so the
    // underside touches y = 0. New parts need Y added as well.
    Place::sph(b, 12, 7, Y + vec3(0, 0.42f, 0.02f), {0.32f, 0.28f, 0.5f}, d.c1);
    Place::sph(b, 10, 6, Y + vec3(0, 0.33f, -0.08f), {0.25f, 0.18f, 0.42f}, d.c2);
    _eyes(b, Y + vec3(0, 0.46f, -0.19f), 0.3f, false);
    const vec4 fin = ColorOps::darken(d.c1, 0.1f);
    for (float s : Place::SIDES) {
        Place::sph(b, 6, 4, Y + vec3(0.3f * s, 0.32f, -0.06f), {0.05f, 0.16f, 0.09f}, fin,
                   {0, 0.4f * s, 0.6f * s});
        Place::box(b, Y + vec3(0.14f * s, 0.5f, 0.46f), {0.24f, 0.04f, 0.12f}, fin, {0, 0.5f * s, 0});
    }
    Place::cone(b, 6, Y + vec3(0, 0.78f, -0.12f), {0.05f, 0.14f, 0.05f}, d.c3);
}

// The body is either one ellipsoid or a stack of coloured discs; eyes, crown and glow parts then
// use the same positions on both, so the two outlines must stay similar.
void PetModels::_blob(Batcher& b, const Keys& d) {
    const vec3 h(0, 0.36f, -0.06f);
    if (d.rainbow) {
        const char* bands[6] = {"ff4d6d", "ffb21f", "ffe36e", "4fd35a", "3a8fd8", "a45ce8"};
        for (int k = 0; k < 6; ++k) {
            const float y = 0.06f + 0.08f * static_cast<float>(k);
            const float q = (y - 0.2f) / 0.42f;
            // Each disc takes its radius from an ellipse centred at y = 0.2: the lowest, at 0.06,
            // gets about 0.34 and the highest, at 0.46, about 0.28. The 0.05 floor keeps the root
            // real if bands are added beyond the ellipse. Discs are 0.085 tall at a spacing of
            // 0.08, so they overlap without gaps.
            const float r = 0.36f * std::sqrt(std::max(0.05f, 1.0f - q * q));
            Place::cyl(b, 14, {0, y, 0}, {r, 0.085f, r}, ColorOps::hex(bands[k]));
        }
        // The cap repeats the last band's colour and starts at 0.5, just under that band's top at
        // 0.5025, which closes the stack.
        Place::dome(b, 12, 4, {0, 0.5f, 0}, {0.26f, 0.14f, 0.26f}, ColorOps::hex("a45ce8"));
    } else {
        Place::sph(b, 12, 7, {0, 0.34f, 0}, {0.36f, 0.32f, 0.34f}, d.c1);
    }
    if (d.eye) {
        // A single eye in three layers, whose fronts lie 0.33, 0.35 and 0.36 before h, so no layer
        // hides the next smaller one.
        Place::sph(b, 10, 6, h + vec3(0, 0.04f, -0.27f), {0.16f, 0.16f, 0.06f}, C_WHITE);
        Place::sph(b, 8, 5, h + vec3(0, 0.04f, -0.32f), {0.08f, 0.08f, 0.03f}, d.c2);
        Place::sph(b, 6, 4, h + vec3(0, 0.04f, -0.345f), {0.04f, 0.04f, 0.015f}, C_EYE);
    } else {
        _eyes(b, h, 0.34f, false);
    }
    if (d.crown) {
        Place::cyl(b, 12, {0, 0.66f, 0}, {0.18f, 0.08f, 0.18f}, d.c3);
        for (int k = 0; k < 6; ++k) {
            const float a = 2 * PI * static_cast<float>(k) / 6.0f;
            // Six points stand 60 degrees apart. Their bases are at 0.76 - 0.06 = 0.70, exactly
            // the top of the band, and the 0.17 circle keeps them within its 0.18 radius.
            Place::cone(b, 4, {0.17f * pm::sin(a), 0.76f, 0.17f * pm::cos(a)}, {0.05f, 0.12f, 0.05f}, d.c3);
        }
    }
    // This adds plain geometry, two c2 cones leaning outward, and no light effect.
    if (d.glow)
        for (float s : Place::SIDES)
            Place::cone(b, 4, {0.22f * s, 0.6f, 0.05f}, {0.05f, 0.16f, 0.05f}, d.c2, {0, 0, -0.5f * s});
}

void PetModels::chest(Batcher& b, glm::vec4 col) {
    const vec4 dark = ColorOps::darken(col, 0.35f);
    // Both tests must hold for the brown trim to replace gold; a pale colour with a higher hue
    // value keeps gold.
    const bool pale_warm = ColorOps::luminance(col) >= 0.75f && ColorOps::hue(col) <= 0.1f;
    const vec4 trim = pale_warm ? ColorOps::hex("8a6a2a") : C_GOLD;
    Place::box(b, {0, 0.2f, 0}, {0.7f, 0.4f, 0.46f}, col);
    // The lid is a full cylinder laid along x. Its radius 0.23 is half the box depth 0.46, so the
    // sides run flush and the lower half disappears inside the box.
    Place::cyl(b, 12, {0, 0.41f, 0}, {0.23f, 0.7f, 0.23f}, ColorOps::lighten(col, 0.08f), {0, 0, PI / 2});
    for (float x : {-0.27f, 0.27f}) {
        // Straps are slightly larger than what they wrap, 0.48 against 0.46 deep and 0.245 against
        // 0.23 in radius, so their faces do not coincide with the chest and flicker.
        Place::box(b, {x, 0.2f, 0}, {0.07f, 0.42f, 0.48f}, dark);
        Place::cyl(b, 12, {x, 0.41f, 0}, {0.245f, 0.07f, 0.245f}, dark, {0, 0, PI / 2});
    }
    Place::box(b, {0, 0.4f, 0}, {0.72f, 0.035f, 0.48f}, dark);
    Place::box(b, {0, 0.37f, -0.245f}, {0.13f, 0.15f, 0.04f}, trim);
    Place::sph(b, 6, 4, {0, 0.35f, -0.27f}, {0.03f, 0.04f, 0.02f}, C_EYE);
}
