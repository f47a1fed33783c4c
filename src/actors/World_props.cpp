// The scenery prop kit. Every draw from rng is taken into a named value first, in the order the props
// are specified, so the same seed gives the same props on every client.
#include <glm/gtc/constants.hpp>

#include "actors/World.h"
#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/Low.h"

namespace {

void put(Batcher& b, const glm::mat4& t, const FacetShape& s, glm::vec3 pos, glm::vec3 rot, glm::vec3 scl,
         glm::vec4 col) {
    b.add(s, t * Low::xf(pos, rot, scl), col);
}

// A leaf-like part: a sphere scaled to `scl`, moved so that one end sits at the frame origin and reaches
// along -z, then tilted about x by `tilt` and turned by `yaw` about the vertical at `at`.
void blade(Batcher& b, const glm::mat4& t, const FacetShape& s, glm::vec3 at, float tilt, float yaw,
           glm::vec3 scl, float reach, glm::vec4 col) {
    // Read from the right: scale, shift, then tilt and turn about the root. With reach equal to
    // scl.z the root lies exactly at `at`: when both are 0.8 the leaf spans z from 0 to -1.6. A
    // positive tilt lifts the tip and a negative one lowers it.
    b.add(s, t * Low::xf(at, {tilt, yaw, 0.0f}) * Low::xf({0.0f, 0.0f, -reach}, glm::vec3(0.0f), scl), col);
}

}  // namespace

void World::_palm(Batcher& b, const glm::mat4& t, float s) {
    const float h = 2.3f * s;
    const float lean = _uniform(0.35f, 0.6f);
    const float g = h / 4.0f;
    glm::vec3 q(0.0f);
    for (int i = 0; i < 4; ++i) {
        // Each segment leans further than the one below: a lean of 0.4 gives 0.1, 0.2, 0.3 and 0.4
        // rad, bending the trunk toward -z.
        const float tilt = lean * float(i + 1) / 4.0f;
        const glm::vec3 d(0.0f, pm::cos(tilt), -pm::sin(tilt));
        const float r = 0.2f * s * (1.0f - 0.12f * float(i));
        // d is the segment's axis after the turn of -tilt about x, so the two must agree. The
        // factor 1.08 makes segments overlap and covers the gaps at the bends.
        put(b, t, Low::cyl(7, 0.88f), q + d * g * 0.5f, {-tilt, 0, 0}, {r, 1.08f * g, r},
            i % 2 == 0 ? C_TRUNK : C_WOOD_D);
        // After the loop q is the top of the trunk, where the fronds are rooted.
        q += d * g;
    }
    for (int j = 0; j < 7; ++j) {
        const float yaw = TAU * float(j) / 7.0f + _uniform(-0.2f, 0.2f);
        const float droop = _uniform(0.2f, 0.55f);
        const float len = _uniform(1.4f, 1.8f) * s;
        blade(b, t, Low::sph(6, 3), q, -droop, yaw, {0.38f * s, 0.07f * s, len / 2.0f}, len / 2.0f,
              j % 2 == 0 ? C_LEAF : C_LEAF3);
    }
    put(b, t, Low::sph(5, 3), q + glm::vec3(0, -0.1f, 0), {}, glm::vec3(0.22f * s), C_TRUNK);
}

void World::_round_tree(Batcher& b, const glm::mat4& t, float s) {
    put(b, t, Low::cyl(7, 0.75f), {0, 0.7f * s, 0}, {}, {0.24f * s, 1.4f * s, 0.24f * s}, C_TRUNK);
    const glm::vec4 cols[3] = {C_LEAF, C_LEAF2, C_LEAF3};
    for (int i = 0; i < 3; ++i) {
        // C++ leaves the order of evaluating arguments open, so draws made inside the vec3 or put
        // calls could swap. An added or dropped draw shifts every later draw of the build.
        const float x = _uniform(-0.5f, 0.5f);
        const float y = 1.7f + _uniform(0.0f, 0.6f);
        const float z = _uniform(-0.5f, 0.5f);
        const float r = _uniform(0.75f, 1.05f) * s;
        const float rx = _unit();
        const float ry = _unit();
        put(b, t, Low::sph(7, 5), glm::vec3(x, y, z) * s, {rx, ry, 0}, {r, 0.85f * r, r}, cols[i]);
    }
}

void World::_pine(Batcher& b, const glm::mat4& t, float s, bool snowy) {
    put(b, t, Low::cyl(6, 0.7f), {0, 0.45f * s, 0}, {}, {0.22f * s, 0.9f * s, 0.22f * s}, C_TRUNK);
    for (int i = 0; i < 3; ++i) {
        const float y = (0.9f + 0.75f * float(i)) * s;
        const float r = (1.25f - 0.3f * float(i)) * s;
        const float h = (1.3f - 0.15f * float(i)) * s;
        // One draw per tier, snowy or not, so the flag leaves the rest of the sequence alone.
        const float yaw = _unit() * TAU;
        put(b, t, Low::cyl(7, 0.0f), {0, y + h / 2.0f, 0}, {0, yaw, 0}, {r, h, r},
            i == 1 ? world_rgb(0x238a4a) : C_LEAF2);
        if (snowy) {
            // The cap runs from 0.55 h to 1.01 h. The cone's radius at the cap's lower edge is
            // 0.45 r, which the cap's 0.48 r just covers, and the shared yaw keeps their facets
            // aligned.
            put(b, t, Low::cyl(7, 0.0f), {0, y + 0.78f * h, 0}, {0, yaw, 0},
                {0.48f * r, 0.46f * h, 0.48f * r}, C_SNOW);
        }
    }
}

void World::_fern(Batcher& b, const glm::mat4& t, float s) {
    const int n = _int(6, 8);
    for (int j = 0; j < n; ++j) {
        const float yaw = TAU * float(j) / float(n) + _uniform(-0.25f, 0.25f);
        const float tilt = _uniform(0.35f, 0.85f);
        const float len = _uniform(0.9f, 1.3f) * s;
        blade(b, t, Low::sph(6, 3), {0, 0.1f, 0}, tilt, yaw, {0.34f * s, 0.05f * s, len / 2.0f}, len / 2.0f,
              j % 2 == 0 ? C_LEAF : C_LEAF2);
    }
}

void World::_bush(Batcher& b, const glm::mat4& t, float s) {
    for (int i = 0; i < 3; ++i) {
        const float x = _uniform(-0.5f, 0.5f);
        const float z = _uniform(-0.5f, 0.5f);
        const float r = _uniform(0.5f, 0.75f) * s;
        const float yaw = _unit() * TAU;
        put(b, t, Low::sph(7, 4), glm::vec3(x, 0.3f, z) * s, {0, yaw, 0}, {r, 0.8f * r, r},
            i == 0 ? C_LEAF2 : C_LEAF);
    }
}

void World::_rock(Batcher& b, const glm::mat4& t, float s, bool snowy) {
    const float rx = _unit();
    const float ry = _unit() * TAU;
    const float rz = _unit() * 0.4f;
    put(b, t, Low::sph(6, 4), {0, 0.12f * s, 0}, {rx, ry, rz}, glm::vec3(0.65f, 0.45f, 0.55f) * s, C_ROCK);
    if (snowy) {
        // Unlike the pine, a snowy rock takes an extra draw, and the small stone two more when it
        // appears: 4 or 6 draws plain, 5 or 7 snowy.
        const float yaw = _unit() * TAU;
        put(b, t, Low::sph(6, 3, true), {0, 0.3f * s, 0}, {0, yaw, 0}, glm::vec3(0.5f, 0.22f, 0.42f) * s,
            C_SNOW);
    }
    if (_unit() < 0.6f) {
        const float cx = _unit();
        const float cy = _unit();
        put(b, t, Low::sph(5, 3), glm::vec3(0.5f, 0.05f, 0.25f) * s, {cx, cy, 0},
            glm::vec3(0.3f, 0.22f, 0.28f) * s, C_STONE);
    }
}

void World::_pebble(Batcher& b, const glm::mat4& t, float s) {
    // Here s is the radius itself; the thickness stays 0.12, with 0.01 of it below the ground.
    put(b, t, Low::cyl(6, 0.8f), {0, 0.05f, 0}, {}, {s, 0.12f, s}, C_STONE_D);
}

void World::_tuft(Batcher& b, const glm::mat4& t, float s) {
    for (int i = 0; i < 3; ++i) {
        const float lx = _uniform(-0.4f, 0.4f);
        const float lz = _uniform(-0.4f, 0.4f);
        put(b, t, Low::cyl(4, 0.0f), {0.08f * float(i) - 0.08f, 0.16f * s, 0}, {lx, 0, lz},
            glm::vec3(0.06f, 0.34f, 0.06f) * s, i == 1 ? C_GRASS_D : C_LEAF3);
    }
}

void World::_flower(Batcher& b, const glm::mat4& t, float s) {
    const glm::vec4 petal = _unit() < 0.5f ? C_PINK : C_PURPLE;
    for (int j = 0; j < 3; ++j) {
        blade(b, t, Low::sph(6, 3), {0, 0.08f, 0}, 0.25f, TAU * float(j) / 3.0f + 0.5f,
              glm::vec3(0.22f, 0.04f, 0.45f) * s, 0.45f * s, C_LEAF2);
    }
    const glm::vec3 centre(0, 0.45f * s, 0);
    for (int j = 0; j < 5; ++j) {
        // The reach of 0.26 s is shorter than the 0.3 s half-length, so the petals run 0.04 s past
        // the centre and overlap there.
        blade(b, t, Low::sph(6, 3), centre, 0.45f, TAU * float(j) / 5.0f, glm::vec3(0.2f, 0.05f, 0.3f) * s,
              0.26f * s, petal);
    }
    put(b, t, Low::cyl(5, 0.0f), centre + glm::vec3(0, 0.1f * s, 0), {}, glm::vec3(0.08f, 0.3f, 0.08f) * s,
        C_YELLOW);
    put(b, t, Low::cyl(6, 0.8f), {0, 0.22f * s, 0}, {}, glm::vec3(0.05f, 0.45f, 0.05f) * s, C_LEAF2);
}

float World::_stump(Batcher& b, const glm::mat4& t) {
    const float h = _uniform(0.4f, 0.8f);
    put(b, t, Low::cyl(6), {0, h / 2.0f - 0.1f, 0}, {}, {0.6f, h + 0.2f, 0.6f}, C_STONE_L);
    put(b, t, Low::cyl(6), {0, h + 0.03f, 0}, {}, {0.55f, 0.1f, 0.55f}, C_SAND);
    // The slab is centred at h + 0.03 and is 0.1 thick, which gives this top. It is measured in
    // the prop's own frame, so a caller still has to apply t.
    return h + 0.08f;
}

void World::_pillars(Batcher& b, const glm::mat4& t, bool fern, float h_scale) {
    struct Pillar {
        float x, z, r, h;
    };
    const Pillar pillars[4] = {
        {0, 0, 0.8f, 3.2f}, {0.9f, 0.5f, 0.65f, 2.2f}, {-0.7f, 0.7f, 0.6f, 1.6f}, {0.2f, -0.9f, 0.55f, 1.2f}};
    for (const Pillar& p : pillars) {
        const float h = p.h * h_scale;
        // Judged after scaling: the 2.2 pillar is tall at h_scale 1, but at 0.9 it is 1.98 and
        // takes the short colours.
        const bool tall = h > 2.0f;
        put(b, t, Low::cyl(6), {p.x, h / 2.0f - 0.2f, p.z}, {}, {p.r, h + 0.4f, p.r},
            tall ? C_STONE : C_STONE_L);
        put(b, t, Low::cyl(6, 0.9f), {p.x, h + 0.05f, p.z}, {}, {0.95f * p.r, 0.12f, 0.95f * p.r},
            tall ? C_GRASS : C_SAND);
        // Only the foot goes through t; radius, height and the base at 0 are used as given. The
        // colliders therefore match the pillars for a t that turns about the vertical and moves
        // along the ground without scaling. No placement obstacle is registered here.
        const glm::vec3 g = glm::vec3(t * glm::vec4(p.x, 0.0f, p.z, 1.0f));
        col_cyl({g.x, g.z}, 0.92f * p.r, h + 0.1f, 0.0f);
    }
    // 3.2 repeats the first pillar's height and must change with it. With fern false this prop
    // takes no draws.
    if (fern) _fern(b, t * Low::xf({0, 3.2f * h_scale, 0}), 0.8f);
}
