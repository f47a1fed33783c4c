// The piggy-bank biome: coin towers, the giant piggy bank with its coin-stack steps, and the money scatter.
#include "worlds/GiantPiggy.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// Coins alternate between the first two golds so that single coins show in a stack; CAP tops the
// columns, the steps and the gold bars.
const glm::vec4 COIN_GOLD = world_rgb(0xffd23f);
const glm::vec4 COIN_GOLD_D = world_rgb(0xe3a512);
const glm::vec4 CAP = world_rgb(0xfff0a0);
const glm::vec4 PIGGY_PINK = world_rgb(0xff9ec4);

}  // namespace

GiantPiggy::GiantPiggy(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

// Builds one tower as four overlapping columns in the local frame of t, each with its own
// collider. Every coin takes three draws from the meadow's shared generator, so changing a height
// or the coin pitch shifts everything that is built afterwards.
void GiantPiggy::_coin_columns(Batcher& b, const glm::mat4& t) {
    struct Col {
        float x, z, r, h;
    };
    const Col cols[4] = {
        {0, 0, 0.8f, 3.2f}, {0.9f, 0.5f, 0.65f, 2.2f}, {-0.7f, 0.7f, 0.6f, 1.6f}, {0.2f, -0.9f, 0.55f, 1.2f}};
    for (const Col& c : cols) {
        const float H = c.h * MeadowWorld::TOWER_H_SCALE;
        // The small subtraction keeps a height that is an exact multiple of 0.2 from gaining a
        // coin through float rounding: an H of 3.2 gives 16 coins, not 17.
        const int n = int(std::ceil(H / 0.2f - 1e-4f));
        for (int i = 0; i < n; ++i) {
            // The clamp keeps the last coin under the column's top when H is no multiple of 0.2.
            // With H = 1.1 there are six coins, and the sixth would sit at 1.1 but is pulled down
            // to 1.0.
            const float y = std::min((float(i) + 0.5f) * 0.2f, H - 0.1f);
            const float dx = _uniform(-0.03f, 0.03f);
            const float dz = _uniform(-0.03f, 0.03f);
            const float yaw = _uniform(0.0f, 1.0f);
            put(b, t, Low::cyl(14), {c.x + dx, y, c.z + dz}, {0, yaw, 0}, {c.r, 0.192f, c.r},
                i % 2 == 0 ? COIN_GOLD : COIN_GOLD_D);
        }
        put(b, t, Low::cyl(14), {c.x, H + 0.01f, c.z}, {}, {0.7f * c.r, 0.03f, 0.7f * c.r}, CAP);
        // Colliders are set in world space while the coins are placed through t, so the column's
        // foot has to go through t as well.
        const glm::vec3 g = glm::vec3(t * glm::vec4(c.x, 0.0f, c.z, 1.0f));
        _w.col_cyl({g.x, g.z}, 0.92f * c.r, H + 0.05f);
    }
}

// Stands up to three towers and does nothing in a meadow without the biome. The search for spots
// uses a generator of its own, so retries leave the shared stream alone, but each tower that is
// placed still draws its coin jitter from the shared one.
void GiantPiggy::build_coin_towers() {
    const int b = _w.biome_by_id("penny", true);
    if (b < 0) return;
    engine::Rng tr(7070);
    const float d0 = _w.biome_defs[size_t(b)].dir;
    // Each pair is a distance from the meadow's origin and an angle in degrees added to the
    // biome's direction.
    const float spots[3][2] = {{76.0f, -12.0f}, {109.0f, 8.0f}, {132.0f, -10.0f}};
    for (const auto& s : spots) {
        bool found = false;
        glm::vec2 spot{0.0f};
        for (int k = 0; k < 60 && !found; ++k) {
            // The search starts at the exact spot and widens: try 0 has no offset, try 5 reaches 4
            // m and 3 degrees either way, and from try 10 on it is the full 8 m and 6 degrees.
            const float f = std::min(1.0f, float(k) / 10.0f);
            const float r = s[0] + float(tr.randf_range(-8.0, 8.0)) * f;
            const float a = d0 + s[1] + float(tr.randf_range(-6.0, 6.0)) * f;
            const glm::vec2 p(pm::cos(a * DEG) * r, pm::sin(a * DEG) * r);
            if (_w.biome_at(p) != b || _w.coast_dist(p) < 6.0f || _w.path_dist(p) < 3.0f ||
                !_w.is_clear(p, 3.5f))
                continue;
            spot = p;
            found = true;
        }
        // A tower that finds no room in 60 tries is left out, and the others are still tried.
        if (!found) continue;
        const glm::mat4 t = Low::xf(v3(spot, 0.0f), {0, MeadowWorld::TOWER_YAW_DEG * DEG, 0});
        _coin_columns(_w.chunk(spot, true), t);
        _w._add_obstacle(spot, 2.6f, 0.0f);
        // The gift's height comes from TOWER_TOP and not from the column table, so a change to the
        // 3.2 of the middle column must be matched there.
        _w.gifts.push_back({spot.x, MeadowWorld::TOWER_TOP + 0.1f, spot.y});
        _w.towers.push_back(t);
    }
}

// Models a pig that faces -z with its feet at the local ground. All offsets and sizes are
// multiplied by s, so the giant and the scattered pigs share one shape, and no random numbers are
// drawn.
void GiantPiggy::_piggy(Batcher& b, const glm::mat4& t, float s) {
    const glm::vec4 snout = ColorOps::darken(PIGGY_PINK, 0.12f), ear = ColorOps::darken(PIGGY_PINK, 0.08f),
                    leg = ColorOps::darken(PIGGY_PINK, 0.1f);
    put(b, t, Low::sph(10, 7), glm::vec3(0, 0.62f, 0) * s, {}, glm::vec3(0.62f, 0.5f, 0.8f) * s, PIGGY_PINK);
    // The quarter turn about x lays the cylinder's axis along z, so its flat end becomes the
    // snout.
    put(b, t, Low::cyl(10), glm::vec3(0, 0.66f, -0.84f) * s, {PI / 2.0f, 0, 0},
        glm::vec3(0.2f, 0.14f, 0.17f) * s, snout);
    for (float sx : {-1.0f, 1.0f}) {
        put(b, t, Low::sph(6, 4), glm::vec3(0.07f * sx, 0.67f, -0.92f) * s, {}, glm::vec3(0.035f * s),
            world_rgb(0x8a3a5a));
        put(b, t, Low::sph(6, 4), glm::vec3(0.182f * sx, 0.86f, -0.62f) * s, {}, glm::vec3(0.05f * s),
            world_rgb(0x2a2a35));
        put(b, t, Low::cyl(3, 0.0f), glm::vec3(0.252f * sx, 1.12f, -0.42f) * s, {-0.3f, 0, 0.21f * sx},
            glm::vec3(0.12f, 0.22f, 0.1f) * s, ear);
        for (float sz : {-1.0f, 1.0f})
            put(b, t, Low::cyl(7), glm::vec3(0.32f * sx, 0.16f, 0.42f * sz) * s, {},
                glm::vec3(0.13f, 0.32f, 0.13f) * s, leg);
    }
    put(b, t, Low::box(), glm::vec3(0, 1.12f, 0.05f) * s, {}, glm::vec3(0.36f, 0.04f, 0.07f) * s,
        world_rgb(0x3a2030));
    put(b, t, Low::cyl(10), glm::vec3(0, 1.2f, 0.05f) * s, {PI / 2.0f, 0, 0},
        glm::vec3(0.14f, 0.03f, 0.14f) * s, COIN_GOLD);
}

// Finds room for the giant, then builds it, its steps, the loose coins and the label. If no spot
// is found it returns early, with piggy_pos still at INF and the node and label null, so users of
// those fields must allow for that.
void GiantPiggy::build_giant_piggy() {
    const int b = _w.biome_by_id("penny", true);
    if (b < 0) return;
    bool found = false;
    glm::vec2 spot{0.0f};
    for (int k = 0; k < 40 && !found; ++k) {
        const float f = std::min(1.0f, float(k) / 8.0f);
        // Both offsets are drawn even on try 0, where f is zero, so each try costs two draws. The
        // range grows to the full 6 m by try 8.
        const float dr = _uniform(-6.0f, 6.0f) * f;
        const float dz = _uniform(-6.0f, 6.0f) * f;
        const glm::vec2 p = _w.biome_dir(b) * (96.0f + dr) + glm::vec2(0.0f, dz);
        if (_w.biome_at(p) != b || !_w.is_clear(p, 7.5f) || _w.path_dist(p) <= 6.0f) continue;
        spot = p;
        found = true;
    }
    if (!found) return;
    // With PIGGY_S at 5 the height is 3.1 + 2.5 = 5.6, which is the level of the coin slot and not
    // the middle of the body.
    piggy_pos = {spot.x, 0.62f * PIGGY_S + 0.5f * PIGGY_S, spot.y};
    // The giant is modelled about the origin in its own batch instead of a chunk's, so it becomes
    // a separate node that can be moved after the build.
    Batcher pig;
    _piggy(pig, glm::mat4(1.0f), PIGGY_S);
    piggy_node = pig.instance(&_w, true);
    if (piggy_node) {
        piggy_node->name = "GiantPiggy";
        piggy_node->position = v3(spot, 0.0f);
        // The half turn makes the pig, modelled facing -z, look toward +z. The collider box is
        // symmetric and needs no turn.
        piggy_node->rotation = {0, PI, 0};
    }
    _w.col_box(Low::xf(v3(spot, 2.8f)), {5.6f, 5.6f, 7.2f});
    _w._add_obstacle(spot, 6.5f, 0.0f);
    Batcher& bt = _w.chunk(spot, true);
    // The stacks climb along the pig's +x side with tops at 1.1, 2.2, 3.3 and 4.4, which leaves a
    // last rise of 1.2 to the slot at 5.6.
    const glm::vec2 steps[4] = {{4.4f, 2.8f}, {4.6f, 1.0f}, {4.4f, -0.8f}, {4.0f, -2.5f}};
    for (int k = 0; k < 4; ++k) {
        const float H = 1.1f * float(k + 1);
        const glm::vec2 c = spot + steps[k];
        const int n = int(std::ceil(H / 0.22f - 1e-4f));
        for (int i = 0; i < n; ++i) {
            const float y = std::min((float(i) + 0.5f) * 0.22f, H - 0.11f);
            const float dx = _uniform(-0.03f, 0.03f);
            const float dz = _uniform(-0.03f, 0.03f);
            const float yaw = _uniform(0.0f, 1.0f);
            Place::cyl(bt, 16, {c.x + dx, y, c.y + dz}, {0.85f, 0.2112f, 0.85f},
                       i % 2 == 0 ? COIN_GOLD : COIN_GOLD_D, {0, yaw, 0});
        }
        Place::cyl(bt, 16, v3(c, H + 0.01f), {0.6f, 0.03f, 0.6f}, CAP);
        _w.col_cyl(c, 0.8f, H);
    }
    for (int k = 0; k < 26; ++k) {
        const float a = _uniform(0.0f, TAU);
        const float d = _uniform(3.6f, 6.0f);
        const glm::vec2 p = spot + glm::vec2(pm::cos(a), pm::sin(a)) * d;
        // These draws are made in separate initialisers because their order decides the layout,
        // and C++ does not fix the order in which function arguments are evaluated.
        const float tx = _uniform(-0.3f, 0.3f), yaw = _uniform(0.0f, TAU), tz = _uniform(-0.3f, 0.3f);
        Place::cyl(bt, 12, v3(p, 0.04f), {0.28f, 0.06f, 0.28f}, k % 3 == 0 ? COIN_GOLD_D : COIN_GOLD,
                   {tx, yaw, tz});
    }
    piggy_label = _w.label("GIANT PIGGY BANK", v3(spot, 8.2f), 60, world_rgb(0xffffff), world_rgb(0xb0306a));
    piggy_label->outline_size = 18;
    piggy_label->pixel_size = 0.011f;
}

// Builds a trunk, three crown balls that go from light to dark green, and six banknotes around the
// crown, all scaled by s.
void GiantPiggy::_money_tree(Batcher& b, const glm::mat4& t, float s) {
    put(b, t, Low::cyl(7, 0.75f), glm::vec3(0, 0.75f, 0) * s, {}, glm::vec3(0.2f, 1.5f, 0.2f) * s,
        World::C_TRUNK);
    const float mixes[3] = {0.0f, 0.4f, 0.8f};
    for (float m : mixes) {
        const float x = _uniform(-0.45f, 0.45f);
        const float y = 1.8f + _uniform(0.0f, 0.5f);
        const float z = _uniform(-0.45f, 0.45f);
        const float rx = _uniform(0.0f, 1.0f);
        const float ry = _uniform(0.0f, 1.0f);
        const float r = _uniform(0.6f, 0.85f);
        put(b, t, Low::sph(7, 5), glm::vec3(x, y, z) * s, {rx, ry, 0}, glm::vec3(r * s),
            ColorOps::mix(world_rgb(0x4fbf6a), world_rgb(0x2f9a4f), m));
    }
    for (int k = 0; k < 6; ++k) {
        const float a = _uniform(0.0f, TAU);
        const float y = _uniform(1.5f, 2.4f);
        const float rx = _uniform(-0.5f, 0.5f);
        const float rz = _uniform(-0.4f, 0.4f);
        // The angle a both places the note around the crown and turns it.
        put(b, t, Low::box(), glm::vec3(0.75f * pm::cos(a), y, 0.75f * pm::sin(a)) * s, {rx, a, rz},
            glm::vec3(0.34f, 0.02f, 0.17f) * s, world_rgb(0x9fe8a0));
    }
}

// Piles a few coin stacks near the local origin and returns the height of the tallest, which
// scatter uses as the obstacle's height.
float GiantPiggy::_coin_stacks(Batcher& b, const glm::mat4& t) {
    const int stacks = _int(2, 4);
    float top = 0.0f;
    for (int k = 0; k < stacks; ++k) {
        const float ox = _uniform(-0.35f, 0.35f);
        const float oz = _uniform(-0.35f, 0.35f);
        const int n = _int(4, 14);
        for (int i = 0; i < n; ++i) {
            const float jx = _uniform(-0.01f, 0.01f);
            put(b, t, Low::cyl_standing(12), {ox + jx, 0.04f + 0.075f * float(i), oz}, {},
                {0.22f, 0.07f, 0.22f}, i % 3 == 0 ? COIN_GOLD_D : COIN_GOLD);
        }
        // Ten coins give 0.075 * 10 + 0.05 = 0.8.
        top = std::max(top, 0.075f * float(n) + 0.05f);
    }
    return top;
}

void GiantPiggy::_gold_bars(Batcher& b, const glm::mat4& t) {
    // Three bars rest on the ground; the fourth is one bar height of 0.18 above them, at 0.27.
    const glm::vec3 at[4] = {{-0.22f, 0.09f, 0}, {0.22f, 0.09f, 0}, {0, 0.09f, 0.3f}, {0, 0.27f, 0.1f}};
    for (glm::vec3 p : at) {
        put(b, t, Low::box(), p, {}, {0.38f, 0.18f, 0.2f}, world_rgb(0xffcf3a));
        put(b, t, Low::box(), p + glm::vec3(0, 0.095f, 0), {}, {0.3f, 0.01f, 0.13f}, CAP);
    }
}

// Fills the biome in five passes. They share one generator, so reordering them or adding a draw to
// a callback changes the layout that follows.
void GiantPiggy::scatter(int b) {
    _w.place(
        68, 1.1f,
        [&](glm::vec2 p, const glm::mat4& t) {
            // One size is drawn and used for both the model and its obstacle, so the two stay in
            // step.
            const float s = _uniform(0.8f, 1.8f);
            _piggy(_w.chunk(p, true), t, s);
            _w._add_obstacle(p, 0.75f * s, 1.15f * s);
        },
        0.8f, b);
    _w.place(
        90, 0.9f,
        [&](glm::vec2 p, const glm::mat4& t) {
            const float s = _uniform(1.0f, 1.4f);
            _money_tree(_w.chunk(p, true), t, s);
            _w._add_obstacle(p, 0.3f * s, 3.0f);
        },
        0.8f, b);
    _w.place(
        105, 0.6f,
        [&](glm::vec2 p, const glm::mat4& t) {
            const float h = _coin_stacks(_w.chunk(p, true), t);
            _w._add_obstacle(p, 0.5f, h);
        },
        0.8f, b);
    _w.place(
        60, 0.7f,
        [&](glm::vec2 p, const glm::mat4& t) {
            _gold_bars(_w.chunk(p, true), t);
            _w._add_obstacle(p, 0.6f, 0.5f);
        },
        0.8f, b);
    // Tufts register no obstacle.
    _w.place(
        240, 0.0f,
        [&](glm::vec2 p, const glm::mat4& t) { _w._tuft(_w.chunk(p, false), t, _uniform(0.8f, 1.2f)); }, 0.2f,
        b);
}
