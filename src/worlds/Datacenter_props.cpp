// The datacenter's small parts and storage goods: GPU cards and RAM sticks lying about, loose cables, carton
// stacks, shelving, pallets and the pallet jack.
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/FlatFace.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

const glm::vec4 CARD = world_rgb(0xb48a58);
const glm::vec4 TAPE = world_rgb(0xd9c9a3);
const glm::vec4 PCB = world_rgb(0x1f7a3a);
const glm::vec4 CHIP = world_rgb(0x16181c);
const glm::vec4 CONTACT_GOLD = world_rgb(0xd9a93a);
const glm::vec4 PLUG = world_rgb(0x2a2d33);

}  // namespace

// The card lies flat with its underside at the frame's origin and is stacked upward: board to
// 0.02, cooler to 0.10, fan rings to 0.13. The helper box hides the shared function of that name
// and applies t to each part, so the caller's matrix places the whole card.
void Datacenter::_gpu_card(Batcher& b, const glm::mat4& t) {
    auto box = [&](glm::vec3 pos, glm::vec3 size, glm::vec4 col) {
        b.add(Low::box(), t * Low::xf(pos, glm::vec3(0.0f), size), col);
    };
    box({0.0f, 0.01f, 0.0f}, {0.62f, 0.02f, 0.26f}, PCB);
    box({0.01f, 0.06f, 0.0f}, {0.58f, 0.08f, 0.24f}, world_rgb(0x24272e));
    // Fans as low rings with a flat hub; there are hundreds of cards about, so few facets each.
    for (float x : {-0.14f, 0.16f}) {
        b.add(Low::cyl(6), t * Low::xf({x, 0.115f, 0.0f}, glm::vec3(0.0f), {0.095f, 0.03f, 0.095f}),
              world_rgb(0x3a3e48));
        // The disc is 0.001 above the ring's top to keep the two faces apart. It is flat, so its y
        // scale stays 1 and no thickness is needed.
        b.add(FlatFace::disc(6), t * Low::xf({x, 0.131f, 0.0f}, glm::vec3(0.0f), {0.03f, 1.0f, 0.03f}),
              world_rgb(0x8a909c));
    }
    // The edge connector sticks out from under the board on its -z side.
    box({-0.05f, 0.006f, -0.125f}, {0.32f, 0.012f, 0.01f}, CONTACT_GOLD);
}

void Datacenter::ram_stick(Batcher& b, const glm::mat4& t) {
    auto box = [&](glm::vec3 pos, glm::vec3 size, glm::vec4 col) {
        b.add(Low::box(), t * Low::xf(pos, glm::vec3(0.0f), size), col);
    };
    box({0.0f, 0.011f, 0.0f}, {0.42f, 0.02f, 0.1f}, PCB);
    // Sticks are seen from above, and there are many: the contacts and the gaps between chips are faces.
    auto top = [&](glm::vec3 pos, glm::vec2 size, glm::vec4 col) {
        b.add(FlatFace::square(), t * Low::xf(pos, glm::vec3(0.0f), {size.x, 1.0f, size.y}), col);
    };
    // Four chips: one black block for the row, the board's green showing on its top between them.
    box({0.0f, 0.03f, -0.01f}, {0.34f, 0.018f, 0.05f}, CHIP);
    // The three green faces are centred at x = -0.09, 0 and 0.09 and are 0.02 wide. On the 0.34
    // block they leave four black fields of 0.07 each. They lie 0.0001 above the block's top at
    // 0.039 so that they are not hidden in it.
    for (int k = 0; k < 3; ++k) top({-0.09f + 0.09f * float(k), 0.0391f, -0.01f}, {0.02f, 0.05f}, PCB);
    top({0.0f, 0.0215f, 0.04f}, {0.38f, 0.02f}, CONTACT_GOLD);
}

// A random walk over the floor from p: each of the n pieces turns by up to 0.7 radians from the
// one before and starts where that one ended. The whole cable goes into the chunk of its starting
// point, even where it wanders beyond it.
void Datacenter::dc_cable(glm::vec2 p, int n) {
    // The dark colour is listed twice, which gives it two chances in six.
    static const uint32_t COLS[6] = {0x16181c, 0x16181c, 0x2f6dff, 0xffc21f, 0xff7a2f, 0x2fd06a};
    Batcher& b = _w.chunk(p, false);
    const glm::vec4 col = world_rgb(COLS[_rng.randi() % 6u]);
    float heading = _unit() * TAU;
    glm::vec2 q = p;
    for (int i = 0; i < n; ++i) {
        heading += _uniform(-0.7f, 0.7f);
        const float len = _uniform(0.35f, 0.6f);
        const glm::vec2 d(pm::sin(heading), pm::cos(heading));
        const glm::vec2 m = q + d * (0.5f * len);
        // The box is 0.04 longer than its step, so it runs 0.02 past both joints and covers the
        // gap that a bend would open.
        Place::box(b, {m.x, 0.05f, m.y}, {0.06f, 0.04f, len + 0.04f}, col, {0.0f, heading, 0.0f});
        q += d * len;
    }
    // The plug goes on the walk's last end only and takes the last piece's heading.
    if (_unit() < 0.6f) Place::box(b, {q.x, 0.07f, q.y}, {0.1f, 0.08f, 0.16f}, PLUG, {0.0f, heading, 0.0f});
}

void Datacenter::dc_boxes(glm::vec2 p) {
    Batcher& b = _w.chunk(p, true);
    const int n = _int(2, 5);
    for (int i = 0; i < n; ++i) {
        glm::vec2 q = p;
        // The first carton stays exactly at p and the later ones are scattered around it. The x
        // offset is drawn in its own statement, before the z offset, which fixes the order of the
        // two draws.
        if (i >= 1) {
            const float dx = _uniform(-0.6f, 0.6f);
            q += glm::vec2(dx, _uniform(-0.6f, 0.6f));
        }
        const float turn = _uniform(-0.4f, 0.4f);
        const glm::vec4 col = ColorOps::darken(CARD, _uniform(0.0f, 0.15f));
        // Cartons 0 to 2 stand on the floor. From index 3 on they are raised by 0.5, one carton
        // height, to form a second layer.
        const float y0 = i >= 3 ? 0.5f : 0.0f;
        const glm::mat4 t = at_ground(q, turn, y0);
        b.add(Low::box(), t * Low::xf({0.0f, 0.25f, 0.0f}, glm::vec3(0.0f), {0.9f, 0.5f, 0.7f}), col);
        // The tape is 0.72 long on a carton 0.7 deep, so it shows 0.01 beyond both edges, and it
        // rises 0.006 above the lid.
        b.add(Low::box(), t * Low::xf({0.0f, 0.5f, 0.0f}, glm::vec3(0.0f), {0.12f, 0.012f, 0.72f}), TAPE);
    }
    // On the world axes whatever the cartons' turns: the stack's outline stays within it.
    _w.col_box(Low::xf({p.x, 0.5f, p.y}), {1.2f, 1.0f, 1.0f});
    _w._add_obstacle(p, 1.0f, 0.0f);
}

// Four posts carry four decks 0.68 apart, and the goods are drawn at random. The tallest box ends
// 0.52 above its deck's centre and the beam above starts at 0.635, so goods do not reach into the
// next level.
void Datacenter::_dc_shelf(glm::vec2 p, float yaw) {
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = at_ground(p, yaw);
    auto box = [&](glm::vec3 pos, glm::vec3 size, glm::vec4 col, float turn = 0.0f) {
        b.add(Low::box(), t * Low::xf(pos, {0.0f, turn, 0.0f}, size), col);
    };
    const glm::vec4 steel = world_rgb(0x2f6dcf), deck = world_rgb(0x9aa0aa), beam = world_rgb(0xff7a1f);
    for (float x : {-1.12f, 1.12f})
        for (float z : {-0.37f, 0.37f}) box({x, 1.1f, z}, {0.06f, 2.2f, 0.06f}, steel);
    const float decks[4] = {0.15f, 0.83f, 1.51f, 2.19f};
    for (int d = 0; d < 4; ++d) {
        box({0.0f, decks[d], 0.0f}, {2.2f, 0.04f, 0.78f}, deck);
        box({0.0f, decks[d], -0.39f}, {2.26f, 0.09f, 0.05f}, beam);
        // The top deck gets its board and beam but no goods.
        if (d == 3) break;
        // Each pass handles one slot of random width. x moves on by the slot's width even when the
        // slot stays empty, which leaves gaps in about 15 percent of cases and lets the loop end.
        // A slot of 0.5 holds a box 0.46 wide, so neighbours have a little room to turn.
        for (float x = -0.95f; x < 0.95f;) {
            const float w = _uniform(0.3f, 0.55f);
            const float h = _uniform(0.25f, 0.5f);
            if (_unit() < 0.85f) {
                const float dz = _uniform(-0.05f, 0.05f);
                const float turn = _uniform(-0.1f, 0.1f);
                glm::vec4 col = world_rgb(0x5a6070);
                if (_unit() < 0.8f) col = ColorOps::darken(CARD, _uniform(0.0f, 0.2f));
                box({x + 0.5f * w, decks[d] + 0.02f + 0.5f * h, dz}, {0.92f * w, h, 0.6f}, col, turn);
            }
            x += w;
        }
    }
    _w.col_box(at_ground(p, yaw, 1.1f), {2.3f, 2.2f, 0.85f});
    _w._add_obstacle(p, 1.3f, 0.0f);
}

// Built from the floor up: runners to 0.10, boards to 0.16, then a load of random height h. Later
// heights are derived from 0.16 + h, so a change to the pallet's thickness has to be made in all
// of them. For h = 1.0 the load is centred at 0.66, and the collision box is 1.16 high and centred
// at 0.58.
void Datacenter::_dc_pallet(glm::vec2 p, float yaw) {
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = at_ground(p, yaw);
    auto box = [&](glm::vec3 pos, glm::vec3 size, glm::vec4 col) {
        b.add(Low::box(), t * Low::xf(pos, glm::vec3(0.0f), size), col);
    };
    const glm::vec4 wood = world_rgb(0xc89a5e), wood_d = world_rgb(0x9c7442);
    for (float x : {-0.5f, 0.0f, 0.5f}) box({x, 0.05f, 0.0f}, {0.16f, 0.1f, 1.0f}, wood_d);
    for (int k = 0; k < 5; ++k) box({0.0f, 0.13f, -0.42f + 0.21f * float(k)}, {1.2f, 0.06f, 0.15f}, wood);
    const float h = _uniform(0.6f, 1.3f);
    box({0.0f, 0.16f + 0.5f * h, 0.0f}, {1.1f, h, 0.9f}, world_rgb(0xd9c6a2));
    // The film's sheen as a lighter band around the middle of the load.
    box({0.0f, 0.16f + 0.5f * h, 0.0f}, {1.12f, 0.3f * h, 0.92f}, world_rgb(0xe9e2d6));
    box({0.2f, 0.165f + h, 0.15f}, {0.3f, 0.01f, 0.2f}, world_rgb(0xffd23f));
    _w.col_box(at_ground(p, yaw, 0.5f * (0.16f + h)), {1.2f, 0.16f + h, 1.0f});
    _w._add_obstacle(p, 1.0f, 0.0f);
}

void Datacenter::_dc_pallet_jack(glm::vec2 p, float yaw) {
    Batcher& b = _w.chunk(p, true);
    const glm::mat4 t = at_ground(p, yaw);
    auto box = [&](glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot = glm::vec3(0.0f)) {
        b.add(Low::box(), t * Low::xf(pos, rot, size), col);
    };
    const glm::vec4 yellow = world_rgb(0xffc21f), dark = world_rgb(0x23262d);
    // Forks toward +z, the body behind them, the handle leaning back toward -z.
    for (float x : {-0.28f, 0.28f}) box({x, 0.05f, 0.2f}, {0.18f, 0.08f, 1.1f}, yellow);
    box({0.0f, 0.22f, -0.5f}, {0.76f, 0.36f, 0.3f}, yellow);
    // The quarter turn about z lays the cylinder's axis across the jack, so its 0.4 length runs
    // along x.
    b.add(Low::cyl(8),
          t * Low::xf({0.0f, 0.06f, -0.52f}, {0.0f, 0.0f, glm::half_pi<float>()}, {0.07f, 0.4f, 0.07f}),
          dark);
    const float lean = 0.35f, len = 1.0f;
    const glm::vec3 base(0.0f, 0.28f, -0.55f);
    // The handle box is placed by its centre, half a length from the base along the leaning
    // direction. The rotation by -lean about x tilts the box along that same direction, so both
    // signs must change together. The grip ends up at about y = 1.22, z = -0.89.
    const glm::vec3 mid = base + glm::vec3(0.0f, pm::cos(lean), -pm::sin(lean)) * (0.5f * len);
    box(mid, {0.05f, len, 0.05f}, dark, {-lean, 0.0f, 0.0f});
    const glm::vec3 top = base + glm::vec3(0.0f, pm::cos(lean), -pm::sin(lean)) * len;
    box(top, {0.34f, 0.06f, 0.06f}, dark);
    _w._add_obstacle(p, 0.8f, 0.0f);
}

// A thin tile with a 5 by 5 grid of dark squares, 0.36 apart and 0.24 wide, lying 0.0005 above its
// surface. It adds neither a collision box nor an obstacle, so it does not block the way.
void Datacenter::_dc_perf_tile(glm::vec2 p, float yaw) {
    Batcher& b = _w.chunk(p, false);
    const glm::mat4 t = at_ground(p, yaw, 0.03f);
    b.add(Low::box(), t * Low::xf({0.0f, 0.006f, 0.0f}, glm::vec3(0.0f), {1.9f, 0.012f, 1.9f}),
          world_rgb(0xc3c8d0));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            b.add(FlatFace::square(),
                  t * Low::xf({-0.72f + 0.36f * float(i), 0.0125f, -0.72f + 0.36f * float(j)},
                              glm::vec3(0.0f), {0.24f, 1.0f, 0.24f}),
                  world_rgb(0x4a505c));
}
