// The buildings that frame the district: the low front row beside the gate arch, the towers along the west
// edge, on the street, along the hall's east wall and behind it. Faces the follow camera cannot see stay
// bare; lit windows go into the neon batch and dark ones into the plain chunk batches as single quads.
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

// The lit and unlit values colour the glass only. Which batch a window lands in follows from the
// flag passed to _window, so colour and flag have to be chosen together.
constexpr uint32_t LIT = 0xffd98a, LIT_COOL = 0xcfe6ff, UNLIT = 0x223042, RIG = 0x2a2d33;

// For directions only: v grows toward negative world z, so flipping the second part gives an (x,
// z) ground direction. The district direction (0, 1) becomes (0, -1).
glm::vec2 to_world(glm::vec2 d) {
    return {d.x, -d.y};
}

}  // namespace

// Fills one wall with a window grid centred on at, with tan running along the wall and n pointing
// out of it, both as world (x, z) directions. Two random numbers are drawn for each window even
// when it turns out dark, so the count of draws depends only on the grid's size.
void BullMarket::_windows(glm::vec3 at, glm::vec2 tan, float span, float y0, float h, glm::vec2 n) {
    const glm::vec3 t3(tan.x, 0.0f, tan.y), n3(n.x, 0.0f, n.y);
    // Rows stop short of the roof edge. With y0 = 4.6 and h = 11 the limit is y < 9.4, so rows
    // stand at 4.6 and 7.4 and the one at 10.2 is dropped. A span of 8 gives columns from -3.1 to
    // 2.9, five in all.
    for (float y = y0; y + 1.0f < h - 0.6f; y += 2.8f)
        for (float x = -span / 2 + 0.9f; x < span / 2 - 0.7f; x += 1.5f) {
            const bool lit = rng->randf() < 0.42;
            const bool cool = rng->randf() < 0.3;
            _window(at + t3 * x + n3 * 0.02f + glm::vec3(0.0f, y, 0.0f), n, 0.95f, 1.5f,
                    col(lit ? (cool ? LIT_COOL : LIT) : UNLIT), lit);
        }
}

void BullMarket::_tower_body(Batcher& bt, const glm::mat4& t, glm::vec3 size, glm::vec4 c) {
    const float h = size.y;
    // The body is 8 cm narrower than its nominal size, so towers set end to end keep a small gap
    // instead of sharing a wall plane, and windows placed on the nominal face stand clear of the
    // wall.
    _bx(bt, t, {0.0f, h / 2, 0.0f}, {size.x - 0.08f, h, size.z - 0.08f}, c);
    _bx(bt, t, {0.0f, h + 0.15f, 0.0f}, {size.x + 0.25f, 0.3f, size.z + 0.25f}, darkened(c, 0.25f));
    // The coping ends at h + 0.3 and this slab spans h + 0.29 to h + 0.33, so it shows 3 cm above
    // the coping inside its rim.
    _bx(bt, t, {0.0f, h + 0.31f, 0.0f}, {size.x - 0.7f, 0.04f, size.z - 0.7f}, col(0x4d5058));
}

// rt puts the origin at the middle of the roof top, with sx and sz as the extents along its local
// axes. Some draws happen only inside a branch, so the number of values taken from rng varies by
// roof, and a change here alters whatever is drawn after it.
void BullMarket::_roof_clutter(Batcher& bt, const glm::mat4& rt, float sx, float sz) {
    auto put = [&](const FacetShape& s, glm::vec3 at, glm::vec3 scl, uint32_t c) {
        bt.add(s, rt * Low::xf(at, glm::vec3(0.0f), scl), col(c));
    };
    // The water tank is stacked from the roof up: legs from 0 to 1.2, barrel from 1.2 to 2.7, cone
    // from 2.7 to 3.3. Changing one height means moving the centres of the parts above it.
    if (rng->randf() < 0.35) {
        const float x = float(rng->randf_range(-sx / 4, sx / 4));
        const float z = float(rng->randf_range(-sz / 4, sz / 4));
        for (float lx : {-0.6f, 0.6f})
            for (float lz : {-0.6f, 0.6f})
                put(Low::box(), {x + lx, 0.6f, z + lz}, {0.1f, 1.2f, 0.1f}, 0x3b3330);
        put(Low::cyl(10), {x, 1.95f, z}, {1.0f, 1.5f, 1.0f}, 0x8a5a3a);
        put(Low::cyl(10, 0.0f), {x, 3.0f, z}, {1.08f, 0.6f, 1.08f}, 0x4d3a30);
    }
    const int units = int(rng->randi_range(1, 3));
    for (int i = 0; i < units; ++i) {
        const float x = float(rng->randf_range(-0.3 * sx, 0.3 * sx));
        const float z = float(rng->randf_range(-0.3 * sz, 0.3 * sz));
        put(Low::box(), {x, 0.35f, z}, {1.1f, 0.7f, 0.9f}, 0xb9bcc2);
        put(Low::cyl(8), {x, 0.715f, z}, {0.3f, 0.03f, 0.3f}, RIG);
    }
    if (rng->randf() < 0.3) {
        put(Low::cyl(5, 0.2f), {0.0f, 1.5f, 0.0f}, {0.08f, 3.0f, 0.08f}, RIG);
        neon.add(Low::box(), rt * Low::xf({0.0f, 3.05f, 0.0f}, glm::vec3(0.0f), glm::vec3(0.14f)),
                 col(0xff3b3b));
    }
}

// Builds a box from the ground corner a, running l along e and d deep along o, then dresses three
// of its faces in turn. Both e and o must be unit district directions at right angles, or the
// centre and the face offsets come out wrong. A zero street means that no face gets a shopfront.
void BullMarket::_tower_r(glm::vec2 a, glm::vec2 e, glm::vec2 o, float l, float d, float h, float y0,
                          glm::vec2 street, bool end_screen) {
    const glm::vec2 c = a + e * (l / 2) + o * (d / 2);
    const glm::vec4 colour = col(TOWER_COLS[rng->randi() % 6]);
    // The yaw atan2(x, z) turns local +z onto this direction. For e = (0, 1) the world direction
    // is (0, -1) and the yaw is half a turn.
    const glm::vec2 ew = to_world(e);
    // Local z runs along e, local x across.
    const glm::mat4 t = Low::xf(V(c.x, 0.0f, c.y), glm::vec3(0.0f, pm::atan2(ew.x, ew.y), 0.0f));
    Batcher& bt = _ch(c.x, c.y);
    _tower_body(bt, t, {d, h, l}, colour);
    // The collider runs from the ground to 30 whatever h is, so a low front building blocks just
    // as high as a tall tower.
    w->col_box(t * Low::xf({0.0f, 15.0f, 0.0f}), {d, 30.0f, l});

    const glm::vec2 side_x(t[0].x, -t[0].z);  // local +x in district coordinates
    // Each entry holds the outward normal, the distance from the centre to that face and the
    // face's width: the long sides lie d / 2 out and are l wide, the end at a lies l / 2 out and
    // is d wide. The far end, toward +e, is not listed and so stays plain.
    const struct {
        glm::vec2 n;
        float half, width;
        bool start;
    } faces[3] = {{side_x, d / 2, l, false}, {-side_x, d / 2, l, false}, {-e, l / 2, d, true}};
    for (const auto& f : faces) {
        const glm::vec2 n = f.n, tan(-n.y, n.x), mid = c + n * f.half;
        const glm::vec2 nw = to_world(n);
        const float W = f.width;
        // Maps a place on the current face to a world point: x from the face's middle along tan, y
        // up, and out in front of the nominal wall. A negative out goes back over the roof.
        auto at = [&](float x, float y, float out) {
            const glm::vec2 p = mid + tan * x + n * out;
            return V(p.x, y, p.y);
        };
        // For unit vectors, 0.9 accepts normals within about 26 degrees of street. This test comes
        // before the camera test below, so a street face is dressed even when it looks away from
        // the camera.
        const bool street_face = glm::length(street) > 0.0f && glm::dot(n, street) > 0.9f;
        if (street_face) {
            _bx(bt, _face_t(at(0.0f, 1.6f, 0.05f), nw), glm::vec3(0.0f), {W - 0.5f, 3.2f, 0.1f},
                darkened(colour, 0.45f));
            _bx(bt, _face_t(at(0.0f, 3.3f, 0.1f), nw), glm::vec3(0.0f), {W - 0.2f, 0.25f, 0.22f},
                ColorOps::lighten(colour, 0.15f));
            for (float x = -W / 2 + 1.2f; x < W / 2 - 1.0f; x += 2.1f) {
                const bool lit = rng->randf() < 0.55;
                // 2 cm in front of the shopfront band, whose face would otherwise flicker through them.
                _window(at(x, 1.45f, 0.12f), nw, 1.5f, 2.1f, col(lit ? 0xffd99a : 0x1b2433), lit);
            }
            const int row = int(rng->randi_range(0, 3));
            _strip(at(0.0f, 3.55f, 0.12f), nw, W - 0.6f, 0.45f, row, 0.045f);
            const float scw = std::min(W - 1.6f, 6.4f), sch = scw / 1.6f;
            const int panel = int(rng->randi() % TickerBoard::PANELS);
            if (h < 9.0f) {
                // Too low for a facade screen: a billboard on the roof, on two legs.
                _screen(at(0.0f, h + 0.5f + sch / 2, -0.6f), nw, scw, sch, panel);
                // The screen's lower edge is at h + 0.5 and the legs reach from h - 0.2 to h +
                // 0.8, standing 0.3 behind it, so they are sunk into the roof and overlap the
                // screen's back.
                for (float x : {-0.35f * scw, 0.35f * scw})
                    _bx(bt, _face_t(at(x, h + 0.3f, -0.9f), nw), glm::vec3(0.0f), {0.14f, 1.0f, 0.14f},
                        col(RIG));
            } else {
                // The largest screen is 6.4 wide and 4 high, so centred on 6.9 it ends at 8.9.
                // That is why the branch above takes over under 9.0 and why the windows below
                // start only at 10.
                _screen(at(0.0f, 6.9f, 0.16f), nw, scw, sch, panel);
            }
            for (float y = 10.0f; y + 1.0f < h - 0.6f; y += 2.8f)
                for (float x = -W / 2 + 0.9f; x < W / 2 - 0.7f; x += 1.5f) {
                    const bool lit = rng->randf() < 0.42;
                    _window(at(x, y, 0.02f), nw, 0.95f, 1.5f, col(lit ? LIT : UNLIT), lit);
                }
            for (float x = -W / 2; x <= W / 2 + 1e-4f; x += 1.5f) {
                const glm::vec3 p = at(x, 0.0f, 0.3f);
                w->_add_obstacle({p.x, p.z}, 0.6f, 0.0f);
            }
        } else if (end_screen && f.start) {
            const float scw = std::min(W - 1.2f, 7.0f);
            // For a depth of 8 the screen is 6.8 by 4.25 and its top is at 8.325, so the windows
            // on this face begin at 9.4 instead of y0.
            _screen(at(0.0f, 6.2f, 0.16f), nw, scw, scw / 1.6f, 0);
            _strip(at(0.0f, 3.2f, 0.1f), nw, W - 0.6f, 0.5f, 4, 0.04f);
            _windows(at(0.0f, 0.0f, 0.0f), to_world(tan), W, 9.4f, h, nw);
        } else if (nw.y < 0.3f) {
            continue;  // faces away from the follow camera
        } else {
            _windows(at(0.0f, 0.0f, 0.0f), to_world(tan), W, y0, h, nw);
        }
    }
    _roof_clutter(bt, t * Low::xf({0.0f, h + 0.3f, 0.0f}), d, l);
}

// The axis-aligned counterpart of _tower_r, for a footprint given by its smallest and largest
// district corners. Only the face at lo.y gets windows; the other three stay plain.
void BullMarket::_tower(glm::vec2 lo, glm::vec2 hi, float h) {
    const glm::vec2 c = 0.5f * (lo + hi), size = hi - lo;
    const glm::mat4 t = X(c.x, 0.0f, c.y);
    const glm::vec4 colour = col(TOWER_COLS[rng->randi() % 6]);
    Batcher& bt = _ch(c.x, c.y);
    _tower_body(bt, t, {size.x, h, size.y}, colour);
    w->col_box(t * Low::xf({0.0f, 15.0f, 0.0f}), {size.x, 30.0f, size.y});
    // The front looks toward smaller v; its window columns start at the east end.
    _windows(V(c.x, 0.0f, lo.y), {-1.0f, 0.0f}, size.x, 9.2f, h, {0.0f, 1.0f});
    _roof_clutter(bt, t * Low::xf({0.0f, h + 0.3f, 0.0f}), size.x, size.y);
}

void BullMarket::_front_row() {
    const struct {
        float a0, a1, depth, h0, h1;
    } spans[2] = {{22.0f, 37.3f, 5.6f, 5.4f, 6.2f}, {52.7f, 68.0f, 7.4f, 9.5f, 11.5f}};
    for (const auto& sp : spans) {
        const float half = (sp.a1 - sp.a0) / 2;
        for (int k = 0; k < 2; ++k) {
            const float a0 = sp.a0 + half * float(k), am = glm::radians(a0 + half / 2);
            // The angles are degrees round the district origin. The length is the chord at the
            // back radius plus 0.4, so the backs of neighbours meet without a gap: for the first
            // span, half is 7.65 degrees and 2 * 56 * sin(3.825) + 0.4 is about 7.87.
            const float l = 2.0f * (50.4f + sp.depth) * pm::sin(glm::radians(half / 2)) + 0.4f;
            const float h = float(rng->randf_range(sp.h0, sp.h1));
            const glm::vec2 e(-pm::sin(am), pm::cos(am)), o(pm::cos(am), pm::sin(am));
            // The middle of the front face lies on the radius 50.4, and -o points back at the
            // origin, which makes the inner face the street face.
            _tower_r(o * 50.4f - e * (l / 2), e, o, l, sp.depth, h, 4.6f, -o);
        }
    }
}

void BullMarket::_towers() {
    {
        const glm::vec2 e(SN, CS), o(CS, -SN);
        const float ls[3] = {7.4f, 7.3f, 7.3f}, hs[3] = {11.0f, 14.0f, 17.5f};
        float s = 56.0f;
        for (int k = 0; k < 3; ++k) {
            // Each tower starts where the last one ended, at 56, 63.4 and 70.7. Only the first has
            // its start end free, so only it carries the end screen.
            _tower_r(e * s + o * 2.8f, e, o, ls[k], 10.0f, hs[k], 4.6f, o, k == 0);
            s += ls[k];
        }
    }
    {
        const glm::vec2 e(CS, SN), o(-SN, CS), street(SN, -CS);
        float h = float(rng->randf_range(13.0, 16.0));
        _tower_r(RS(124.0f, 16.8f), e, o, 10.0f, 8.0f, h, 4.6f, street, true);
        h = float(rng->randf_range(15.0, 18.0));
        _tower_r(RS(134.0f, 16.8f), e, o, 11.0f, 8.0f, h, 4.6f, street, false);
    }
    {
        const glm::vec2 e(-SN, CS), o(CS, SN);
        const glm::vec2 start = glm::vec2(ue(74.2f), 74.2f) + (WALL_T + 0.1f) * o;
        // The lengths are random, so towers are added until 48 is covered and the last may run
        // past it. No street is passed here, so the row gets plain windows and no shopfronts.
        for (float t = 0.0f; t < 48.0f;) {
            const float l = float(rng->randf_range(8.0, 11.0));
            const float h = float(rng->randf_range(12.0, 17.0));
            _tower_r(start + e * t, e, o, l, 16.0f, h);
            t += l;
        }
    }
    for (float u = T * 131.0f + 2.9f; u < ue(VB) + 6.0f;) {
        const float l = float(rng->randf_range(9.0, 12.0));
        const float h = float(rng->randf_range(13.0, 18.0));
        _tower({u, VB + WALL_T + 0.2f}, {u + l, VB + 14.0f}, h);
        u += l;
    }
}
