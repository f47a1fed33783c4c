// The moon base's frame: the build order, the landing set's layout and collision, and the rockets.
#include "worlds/MoonBase.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Node3D.h"
#include "kits/Angles.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

// Builds a landing set and three rockets in one sector of the meadow world, drawing into the
// world's chunk batches. Alongside the visible parts it registers collision shapes, which block
// movement, and obstacle circles, which keep scattered props away. build must run first, because
// it stores the world and generator pointers the other methods use. Glowing parts collect in a
// separate neon batch that becomes a node only after the rockets have been added.
glm::vec4 MoonBase::col(uint32_t hex) {
    return world_rgb(hex);
}

Batcher& MoonBase::_ch(glm::vec2 p, bool shadows) {
    return w->chunk(p, shadows);
}

void MoonBase::_strut(Batcher& bt, glm::vec3 a, glm::vec3 c, float r, glm::vec4 colour) {
    const glm::vec3 d = c - a;
    const float len = glm::length(d);
    // A rod without length has no direction, and the division below would fail.
    if (len <= 0.0f) return;
    const glm::vec3 y = d / len;
    // Any axis not parallel to the rod completes the frame; the rod is round, so which one is irrelevant.
    const glm::vec3 ref = std::abs(y.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 x = glm::normalize(glm::cross(ref, y));
    const glm::vec3 z = glm::cross(x, y);
    glm::mat4 t(1.0f);
    // The columns carry the scale: r across, the full length along the rod, and the origin
    // halfway. From (0,0,0) to (0,2,0) the centre is (0,1,0) and the second column (0,2,0).
    t[0] = glm::vec4(x * r, 0.0f);
    t[1] = glm::vec4(y * len, 0.0f);
    t[2] = glm::vec4(z * r, 0.0f);
    t[3] = glm::vec4(0.5f * (a + c), 1.0f);
    bt.add(Low::cyl(6), t, colour);
}

void MoonBase::build(MeadowWorld& world, int biome) {
    w = &world;
    rng = &world.rng;
    b = biome;
    _landing_set(SET_C);
    for (int i = 0; i < 3; ++i) _big_rocket(ROCKETS[i], ROCKET_S[i]);
    // Taken last, since the rockets add their tip lights to this batch; without an instance there
    // is no material to set.
    if (auto* n = neon.instance(&world, false)) {
        n->name = "MoonNeon";
        auto m = engine::Material::with_shader("neon");
        m->unshaded = true;
        n->material_override = m;
    }
}

// All positions are offsets from c, so the set moves as one. Each piece needs its collision and
// obstacle entries kept in step with its drawn position.
void MoonBase::_landing_set(glm::vec2 c) {
    set_pos = v3(c, 0.0f);
    const glm::vec2 flag = c + glm::vec2(5.4f, 3.0f), astro = c + glm::vec2(6.3f, 3.1f),
                    camera = c + glm::vec2(0.6f, 9.5f), screen = c + glm::vec2(0.0f, -7.0f);
    const glm::vec2 lights[2] = {c + glm::vec2(-8.5f, 6.0f), c + glm::vec2(8.5f, 6.0f)};

    _lander(Low::xf(v3(c, 0.0f)));
    w->col_cyl(c, 2.2f, 4.8f);
    for (glm::vec2 pad : {glm::vec2(3.4f, 0), glm::vec2(-3.4f, 0), glm::vec2(0, 3.4f), glm::vec2(0, -3.4f)})
        w->col_cyl(c + pad, 0.5f, 0.3f);

    _flag(flag);
    w->col_cyl(flag, 0.12f, 4.4f);
    w->_add_obstacle(flag, 0.5f, 0.0f);

    _astronaut(astro);
    w->col_cyl(astro, 0.5f, 2.3f);
    w->_add_obstacle(astro, 0.7f, 0.0f);

    _tv_camera(camera);
    w->col_cyl(camera, 0.6f, 2.2f);
    w->_add_obstacle(camera, 0.9f, 0.0f);

    _green_screen(screen);
    // The centre sits at 15 m because the box is 30 m high and must start at the ground.
    w->col_box(Low::xf(v3(screen, 15.0f)), {16.6f, 30.0f, 0.4f});
    // Obstacles are circles, so the wide screen is entered as a row of five.
    for (float x : {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f})
        w->_add_obstacle(screen + glm::vec2(x, 0.0f), 1.0f, 0.0f);

    for (glm::vec2 l : lights) {
        _studio_light(l, v3(c, 2.5f));
        w->col_cyl(l, 0.35f, 3.2f);
        w->_add_obstacle(l, 0.8f, 0.0f);
    }

    // Cover circles over the whole set keep the sector's scatter off it.
    const glm::vec2 cover[9] = {{0, 0},  {-5, 3}, {5, 3},     {0, 9},   {-7, -6},
                                {0, -6}, {7, -6}, {-8.5f, 6}, {8.5f, 6}};
    for (glm::vec2 o : cover) w->_add_obstacle(c + o, 4.0f, 0.0f);

    const glm::vec2 cable[4] = {{0.6f, 9.0f}, {2.0f, 6.5f}, {6.0f, 6.8f}, {8.5f, 6.2f}};
    for (int i = 0; i + 1 < 4; ++i) {
        const glm::vec2 a = c + cable[i], e = c + cable[i + 1];
        const glm::vec2 m = 0.5f * (a + e), d = e - a;
        // The box's long side is its z axis, hence atan2 with x first: a segment running along z
        // needs no turn. The extra 0.04 m of length closes the joints between segments.
        Place::box(_ch(m, false), v3(m, 0.03f), {0.07f, 0.04f, glm::length(d) + 0.04f}, col(0x1d1f24),
                   {0, pm::atan2(d.x, d.y), 0});
    }
}

// Parts are given in unscaled rocket coordinates and pass through t, while the pad, collision and
// obstacles are in world units and must be multiplied by s by hand.
void MoonBase::_big_rocket(glm::vec2 p, float s) {
    const float yaw = float(rng->randf_range(0.0, TAU));
    const glm::mat4 t = Low::xf(v3(p, 0.0f), {0, yaw, 0}, glm::vec3(s));
    Batcher& bt = _ch(p);

    // The pad stays square to the world and keeps its height; only its width follows the rocket.
    Place::box(bt, v3(p, 0.25f), {9.0f * s, 0.5f, 9.0f * s}, col(0x8a8d96));
    Place::box(bt, v3(p, 0.55f), {6.0f * s, 0.1f, 6.0f * s}, col(0x6c6f78));
    w->col_box(Low::xf(v3(p, 0.25f)), {9.0f * s, 0.5f, 9.0f * s});

    auto part = [&](const FacetShape& sh, glm::vec3 pos, glm::vec3 size, glm::vec4 c, glm::vec3 rot = {}) {
        bt.add(sh, t * Low::xf(pos, rot, size), c);
    };
    const glm::vec4 white = col(0xf2f3f5), black = col(0x1c1d22), dark = col(0x34363d), grey = col(0xd5d8de),
                    red = col(0xd8322e);
    // The bells rest on the plate (0.6 m up, which is 0.7 local at the smallest scale).
    const float bell0 = 0.7f, bell1 = 1.75f;
    part(Low::cyl(10, 0.55f), {0, 0.5f * (bell0 + bell1), 0}, {0.5f, bell1 - bell0, 0.5f}, dark);
    for (int k = 0; k < 4; ++k) {
        // The half step puts the outer bells at 45, 135, 225 and 315 degrees, between the fins at
        // 0, 90, 180 and 270.
        const float a = TAU * (float(k) + 0.5f) / 4.0f;
        part(Low::cyl(10, 0.55f), {0.95f * pm::cos(a), 0.5f * (bell0 + bell1), 0.95f * pm::sin(a)},
             {0.42f, bell1 - bell0, 0.42f}, dark);
        const float f = TAU * float(k) / 4.0f;
        // Turning by -f points the fin's local x axis outward along its own angle.
        part(Low::box(), {1.95f * pm::cos(f), 2.4f, 1.95f * pm::sin(f)}, {0.55f, 2.6f, 0.14f}, black,
             {0, -f, 0});
    }
    struct Stage {
        float r, y0, y1;
    };
    const Stage stages[3] = {{1.7f, 1.75f, 8.75f}, {1.5f, 9.15f, 13.35f}, {1.25f, 13.75f, 16.35f}};
    for (int i = 0; i < 3; ++i) {
        const Stage& st = stages[i];
        part(Low::cyl(16), {0, 0.5f * (st.y0 + st.y1), 0}, {st.r, st.y1 - st.y0, st.r}, white);
        // A black band at the foot and under the top of each stage, and two roll-pattern panels.
        part(Low::cyl(16), {0, st.y0 + 0.35f, 0}, {st.r + 0.02f, 0.3f, st.r + 0.02f}, black);
        part(Low::cyl(16), {0, st.y1 - 0.5f, 0}, {st.r + 0.02f, 0.22f, st.r + 0.02f}, black);
        // Panel height ends up as 0.35 * 1.2 = 0.42 of the stage: the first, 7 m tall, gets 2.94
        // m.
        const float ph = 1.2f * (st.y1 - st.y0);
        for (int k = 0; k < 2; ++k) {
            const float a = TAU * float(k) / 2.0f + 0.4f * float(i);
            part(Low::box(), {st.r * pm::cos(a), 0.5f * (st.y0 + st.y1), st.r * pm::sin(a)},
                 {0.08f, 0.35f * ph, 0.9f * st.r}, black, {0, -a, 0});
        }
        // A tapered collar fills the 0.4 m gap to the next stage, narrowing from this radius to
        // that one.
        if (i < 2) {
            const Stage& nx = stages[i + 1];
            part(Low::cyl(16, nx.r / st.r), {0, 0.5f * (st.y1 + nx.y0), 0}, {st.r, nx.y0 - st.y1, st.r},
                 col(0xb9bcc4));
        }
    }
    // The taper ends at 1.25 * 0.12 = 0.15, matching the radius of the red spike that starts
    // there.
    part(Low::cyl(16, 0.12f), {0, 0.5f * (16.35f + 18.15f), 0}, {1.25f, 1.8f, 1.25f}, grey);
    part(Low::cyl(8, 0.0f), {0, 0.5f * (18.15f + 20.5f), 0}, {0.15f, 2.35f, 0.15f}, red);
    neon.add(Low::sph(8, 6), t * Low::xf({0, 20.55f, 0}, {}, glm::vec3(0.12f)), col(0xff3b30));

    // The fins reach 1.95 + 0.275 = 2.225 from the axis, so a radius of 2.3 encloses them.
    w->col_cyl(p, 2.3f * s, 20.0f * s);
    w->_add_obstacle(p, 3.0f * s, 0.0f);
    for (float deg : {45.0f, 135.0f, 225.0f, 315.0f}) {
        const float a = glm::radians(deg);
        // The pad's corners lie about 6.36 * s from the centre, out of the middle circle's reach;
        // a circle centred 3.5 * s out with radius 3 * s covers each.
        w->_add_obstacle(p + 3.5f * s * glm::vec2(pm::cos(a), pm::sin(a)), 3.0f * s, 0.0f);
    }
}
