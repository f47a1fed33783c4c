// The winter festival: decorated pines, candy canes and presents over the meadow, and the festival
// ground with its snowman, big tree and giant chest.
#include "worlds/Festival.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/Low.h"
#include "kits/PetModels.h"
#include "kits/Place.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// Builds the festival in two passes that share one random stream. scatter() hands the meadow three
// placing callbacks, which draw trees, canes and presents into the chunk batch of the spot they
// are given and register obstacles there. build() gathers the fixed festival ground in one local
// batch, turns it into a single instance near the end, and sends its colliders straight to the
// meadow. The draw helpers read the shared stream, so adding, dropping or reordering a draw
// changes whatever is drawn after it.
const glm::vec4 RED = world_rgb(0xe8413a), FEST_GOLD = world_rgb(0xffd23f), BLUE = world_rgb(0x3a8fd8),
                PINK = world_rgb(0xff5fae), GREEN = world_rgb(0x2fbf71), PURPLE = world_rgb(0xa45ce8);

}  // namespace

Festival::Festival(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

// Hangs 4, 3 and 2 baubles on three cone-shaped tiers, nine in all, using three draws per bauble:
// height, angle, colour. The numbers for base, radius and height describe the tiers the baubles
// must sit on, so they have to agree with the pine drawn under the same transform and scale.
void Festival::_ornaments(Batcher& b, const glm::mat4& t, float s) {
    const glm::vec4 cols[5] = {RED, FEST_GOLD, BLUE, PINK, World::C_SNOW};
    for (int i = 0; i < 3; ++i) {
        const float base = (0.9f + 0.75f * float(i)) * s, rad = (1.25f - 0.3f * float(i)) * s,
                    h = (1.3f - 0.15f * float(i)) * s;
        for (int k = 0; k < 4 - i; ++k) {
            const float f = _uniform(0.12f, 0.45f);
            const float a = _unit() * TAU;
            const glm::vec4 col = cols[_rng.randi() % 5];
            // A cone's radius shrinks evenly to its tip, so at fraction f up the tier it is rad *
            // (1 - f); 0.98 sinks the bauble slightly. With s = 1, i = 0 and f = 0.2 the bauble
            // sits 0.98 from the trunk at height 1.16.
            const float d = 0.98f * rad * (1.0f - f);
            put(b, t, Low::sph(6, 4), {pm::cos(a) * d, base + f * h, pm::sin(a) * d}, {},
                glm::vec3(0.11f * s), col);
        }
    }
    // Two flat boxes at the same point, one rolled by 45 degrees, read as an eight-pointed star.
    // The top tier ends at (2.4 + 1.0) * s, so 3.5 * s is just above the tip.
    put(b, t, Low::box(), {0, 3.5f * s, 0}, {0, 0, PI / 4.0f}, glm::vec3(0.22f, 0.22f, 0.07f) * s, FEST_GOLD);
    put(b, t, Low::box(), {0, 3.5f * s, 0}, {}, glm::vec3(0.22f, 0.22f, 0.07f) * s, world_rgb(0xffe36e));
}

void Festival::_candy_cane(Batcher& b, const glm::mat4& t, float s) {
    for (int i = 0; i < 7; ++i)
        put(b, t, Low::cyl(8), {0, (0.085f + 0.17f * float(i)) * s, 0}, {}, {0.09f * s, 0.17f * s, 0.09f * s},
            i % 2 == 0 ? RED : World::C_SNOW);
    // Seven shaft pieces of 0.17 end at 1.19, which is where the hook starts.
    const float top = 1.19f * s;
    for (int k = 0; k < 4; ++k) {
        // The hook is a half circle cut into four pieces, taken at their middles: 22.5, 67.5,
        // 112.5 and 157.5 degrees. The roll below works out to -a, which lays a piece along the
        // arc. The shaft's last piece is red, so the hook begins with snow to keep the stripes
        // alternating.
        const float a = PI * (float(k) + 0.5f) / 4.0f;
        const glm::vec3 p(0.18f * s * (1.0f - pm::cos(a)), top + 0.18f * pm::sin(a), 0.0f);
        put(b, t, Low::cyl(8), p, {0, 0, -(a - PI / 2.0f) - PI / 2.0f}, {0.09f * s, 0.15f * s, 0.09f * s},
            k % 2 == 0 ? World::C_SNOW : RED);
    }
}

void Festival::_presents(Batcher& b, const glm::mat4& t) {
    const glm::vec4 cols[5] = {RED, BLUE, GREEN, PURPLE, FEST_GOLD};
    const int n = _int(2, 3);
    for (int k = 0; k < n; ++k) {
        // One draw per statement fixes the order in which the stream is read; C++ leaves the order
        // open when draws are separate arguments of one call.
        const float ox = _uniform(-0.35f, 0.35f);
        const float oz = _uniform(-0.35f, 0.35f);
        const float w = _uniform(0.3f, 0.5f);
        const float h = _uniform(0.25f, 0.45f);
        const float d = _uniform(0.3f, 0.5f);
        const float yaw = _unit() * TAU;
        const int ci = int(_rng.randi() % 5);
        // Index 4 is the gold paper, the one colour that gets a red ribbon instead of a
        // snow-coloured one.
        const glm::vec4 ribbon = ci == 4 ? RED : World::C_SNOW;
        const glm::mat4 bt = t * Low::xf({ox, 0, oz}, {0, yaw, 0});
        put(b, bt, Low::box(), {0, h / 2.0f, 0}, {}, {w, h, d}, cols[ci]);
        // The bands are 0.02 larger than the box, so they stand out 0.01 on either side and their
        // faces never coincide with the paper.
        put(b, bt, Low::box(), {0, h / 2.0f, 0}, {}, {0.07f, h + 0.02f, d + 0.02f}, ribbon);
        put(b, bt, Low::box(), {0, h / 2.0f, 0}, {}, {w + 0.02f, h + 0.02f, 0.07f}, ribbon);
        put(b, bt, Low::sph(6, 3), {0, h + 0.05f, 0}, {}, {0.1f, 0.07f, 0.1f}, ribbon);
    }
}

void Festival::scatter() {
    _w.place(22, 1.0f, [&](glm::vec2 p, const glm::mat4& t) {
        // The scale is drawn before anything else here because the pine, its ornaments and the
        // obstacle radius all depend on it.
        const float s = _uniform(1.0f, 1.4f);
        Batcher& b = _w.chunk(p, true);
        _w._pine(b, t, s, true);
        _ornaments(b, t, s);
        _w._add_obstacle(p, 0.4f * s);
    });
    _w.place(
        28, 0.4f,
        [&](glm::vec2 p, const glm::mat4& t) {
            _candy_cane(_w.chunk(p, true), t, _uniform(0.9f, 1.3f));
            _w._add_obstacle(p, 0.25f, 1.3f);
        },
        0.3f);
    _w.place(
        18, 0.6f,
        [&](glm::vec2 p, const glm::mat4& t) {
            _presents(_w.chunk(p, true), t);
            _w._add_obstacle(p, 0.55f, 0.5f);
        },
        0.3f);
}

// When the festival is switched off or has no position, this returns before taking a draw and
// fest_label stays null, so users of the label must check it.
void Festival::build() {
    if (!MeadowWorld::FESTIVAL || MeadowWorld::is_unset(_w.fest_pos)) return;
    const glm::vec2 c = _w.fest_pos;
    // 3.0 stands when the economy data has no festival entry. The radius sizes only the two ring
    // discs; the chest and its collider keep their fixed size.
    float fr = 3.0f;
    if (const engine::Json* f = engine::jobj(_w._econ, "festival")) fr = float(engine::jreal(*f, "r", 3.0));
    Batcher b;
    Place::cyl(b, 20, {c.x - 1.5f, 0.02f, c.y - 1.5f}, {10.5f, 0.04f, 8.0f}, World::C_SNOW);
    // The snowman, facing +z.
    const glm::vec2 sp = snowman_pos();
    const glm::mat4 st = Low::xf(v3(sp, 0.0f));
    const glm::vec4 dark = world_rgb(0x1c1c22);
    put(b, st, Low::sph(10, 7), {0, 1.9f, 0}, {}, {2.3f, 2.1f, 2.3f}, World::C_SNOW);
    put(b, st, Low::sph(10, 7), {0, 4.85f, 0}, {}, {1.65f, 1.55f, 1.65f}, world_rgb(0xeef6fc));
    put(b, st, Low::sph(10, 7), {0, 7.2f, 0}, {}, {1.2f, 1.15f, 1.2f}, World::C_SNOW);
    for (float sx : {-1.0f, 1.0f})
        put(b, st, Low::sph(6, 4), {0.42f * sx, 7.45f, 1.06f}, {}, glm::vec3(0.16f), dark);
    put(b, st, Low::cyl(8, 0.0f), {0, 7.15f, 1.55f}, {PI / 2.0f, 0, 0}, {0.22f, 1.0f, 0.22f},
        world_rgb(0xff8a2a));
    for (int k = 0; k < 5; ++k) {
        // The angles run from 36 to 144 degrees and the sine is subtracted, so the middle piece
        // hangs lowest: 6.25 against about 6.46 at the ends, which makes a smile.
        const float a = PI * (0.2f + 0.15f * float(k));
        put(b, st, Low::sph(5, 3), {0.62f * pm::cos(a), 6.75f - 0.5f * pm::sin(a), 1.0f}, {},
            glm::vec3(0.09f), dark);
    }
    // The middle button is pushed out to 1.58 and its neighbours to 1.52, following the bulge of
    // the middle ball.
    for (int k = 0; k < 3; ++k)
        put(b, st, Low::sph(6, 4), {0, 5.5f - 0.6f * float(k), 1.58f - 0.06f * std::abs(float(k) - 1.0f)}, {},
            glm::vec3(0.17f), dark);
    put(b, st, Low::cyl(14), {0, 6.3f, 0}, {}, {1.32f, 0.38f, 1.32f}, RED);
    put(b, st, Low::box(), {0.55f, 5.7f, 1.15f}, {0.15f, 0, 0.12f}, {0.45f, 1.2f, 0.14f}, RED);
    put(b, st, Low::box(), {0.55f, 5.4f, 1.17f}, {0.15f, 0, 0.12f}, {0.47f, 0.12f, 0.15f}, World::C_SNOW);
    // The tilt pivots at the snowman's foot, not at the hat. At height 8.25 a lean of 0.08 radians
    // therefore also shifts the brim back by about 0.66, so changing the angle moves the hat as
    // well as tipping it.
    const glm::mat4 hat = st * Low::xf({0, 0, 0}, {-0.08f, 0, 0.05f});
    put(b, hat, Low::cyl(14), {0, 8.25f, 0}, {}, {1.45f, 0.14f, 1.45f}, world_rgb(0x22222c));
    put(b, hat, Low::cyl(14), {0, 8.95f, 0}, {}, {0.95f, 1.35f, 0.95f}, world_rgb(0x22222c));
    put(b, hat, Low::cyl(14), {0, 8.5f, 0}, {}, {0.98f, 0.3f, 0.98f}, RED);
    const glm::vec3 arms[2] = {{pm::cos(0.9f), pm::sin(0.9f), 0.0f},
                               glm::normalize(glm::vec3(-pm::cos(0.5f), -0.4f * pm::sin(0.5f), 0.0f))};
    for (int k = 0; k < 2; ++k) {
        const glm::vec3 sh(k == 0 ? 1.45f : -1.45f, 5.2f, 0.0f);
        const glm::vec3 d = arms[k];
        // A cylinder stands along +y, so a quarter turn is taken off the direction's angle. Its
        // centre lies half its 2.2 length along d, which puts one end at the shoulder.
        const float roll = pm::atan2(d.y, d.x) - PI / 2.0f;
        put(b, st, Low::cyl(5), sh + d * 1.1f, {0, 0, roll}, {0.1f, 2.2f, 0.1f}, World::C_TRUNK);
        const float tw = roll + (k == 0 ? 0.6f : -0.6f);
        // This is +y rolled by tw, the twig's own axis; stepping 0.3 along it puts the near end of
        // the 0.6 long twig at the arm.
        const glm::vec3 td(-pm::sin(tw), pm::cos(tw), 0.0f);
        put(b, st, Low::cyl(5), sh + d * 1.9f + glm::vec3(0, 0.15f, 0) + td * 0.3f, {0, 0, tw},
            {0.07f, 0.6f, 0.07f}, World::C_TRUNK);
    }
    _w.col_cyl(sp, 2.2f, 9.5f);
    // The big tree and its presents.
    const glm::vec2 tp = big_tree_pos();
    const glm::mat4 tt = Low::xf(v3(tp, 0.0f), {0, 0.4f, 0});
    _w._pine(b, tt, 2.6f, true);
    _ornaments(b, tt, 2.6f);
    // The second pass takes fresh draws and brings the big tree to eighteen baubles.
    _ornaments(b, tt, 2.6f);
    _w.col_cyl(tp, 0.6f, 3.0f);
    _presents(b, Low::xf({tp.x + 1.4f, 0, tp.y + 2.2f}));
    _presents(b, Low::xf({tp.x - 1.6f, 0, tp.y + 1.8f}));
    // The chest ring and the giant chest.
    Place::cyl(b, 24, v3(c, 0.06f), {fr + 0.2f, 0.08f, fr + 0.2f}, world_rgb(0xe3a512));
    // This disc's top is at 0.12 and the gold one's at 0.10, so the gold shows as a rim 0.2 wide.
    Place::cyl(b, 24, v3(c, 0.09f), {fr, 0.06f, fr}, world_rgb(0xffe9a8));
    // The chest is modelled in its own batch around its own origin, so that one transform can
    // turn, enlarge and place it when it is merged.
    Batcher chest;
    PetModels::chest(chest, world_rgb(0xd8322c));
    MeadowWorld::_merge(b, chest, Low::xf({c.x, 0.1f, c.y - 0.6f}, {0, PI + 0.15f, 0}, glm::vec3(3.6f)));
    // The half turn given to the chest is left out here because a box looks the same after it; the
    // 0.15 must match. A centre at 1.2 rests the 2.4 high box on the ground.
    _w.col_box(Low::xf({c.x, 1.2f, c.y - 0.6f}, {0, 0.15f, 0}), {2.6f, 2.4f, 1.8f});
    if (auto* m = b.instance(&_w, true)) m->name = "Festival";
    fest_label =
        _w.label("FESTIVAL CHEST", {c.x, 3.9f, c.y - 0.6f}, 60, world_rgb(0xffffff), world_rgb(0x8a1a14));
    fest_label->outline_size = 18;
    fest_label->pixel_size = 0.011f;
}
