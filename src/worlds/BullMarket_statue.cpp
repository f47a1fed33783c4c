// The district's gold bull and the outdoor props that the street and square builders place: street lamp,
// planter, kiosk and flagpole.
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

// An upright faceted shape along the segment from a to c, radius r at a (the shape's own taper toward c).
glm::mat4 along(glm::vec3 a, glm::vec3 c, float r) {
    const glm::vec3 y = c - a;
    // The ends must differ, since a zero length cannot be normalised.
    const glm::vec3 dir = glm::normalize(y);
    // The cross product below needs a reference that is not parallel to the segment. The x axis
    // serves unless the direction is close to it, in which case z takes over.
    const glm::vec3 ref = std::abs(dir.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    const glm::vec3 x = glm::normalize(glm::cross(y, ref)), z = glm::cross(x, dir);
    glm::mat4 m(1.0f);
    // The side axes carry the radius and the y axis the full length, so a unit shape centred on
    // the origin reaches exactly from a to c. For a foot at 0.1, a top at 1.05 and r = 0.09 the y
    // column is 0.95 long and the centre is at 0.575.
    m[0] = glm::vec4(x * r, 0.0f);
    m[1] = glm::vec4(y, 0.0f);
    m[2] = glm::vec4(z * r, 0.0f);
    m[3] = glm::vec4(0.5f * (a + c), 1.0f);
    return m;
}

}  // namespace

// The bull is modelled with its hooves on y = 0, its head toward local -z and its horn tips at
// 1.8, and s then scales it all. At the square's 2.1 the tips stand 3.78 above the cap. New parts
// belong in this unscaled frame and must be multiplied by m.
void BullMarket::_bull(Batcher& bt, const glm::mat4& t, float s) {
    const glm::mat4 m = t * Low::xf(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(s));
    const glm::vec4 g = darkened(col(GOLD), 0.06f);
    const glm::vec4 shoulders = ColorOps::lighten(g, 0.05f), muzzle = darkened(g, 0.1f);
    const glm::vec4 legs = darkened(g, 0.08f), hooves = darkened(g, 0.35f);
    const glm::vec4 horn = col(0xfff0c2), eye = col(0x3a1e0e);
    // Adds one ellipsoid: the tilt pitches it about its own centre, because the transform scales
    // first, then turns, then moves.
    auto blob = [&](glm::vec3 at, glm::vec3 radii, glm::vec4 c, float tilt = 0.0f) {
        bt.add(Low::sph(12, 7), m * Low::xf(at, {tilt, 0.0f, 0.0f}, radii), c);
    };
    blob({0.0f, 1.08f, 0.15f}, {0.5f, 0.42f, 0.8f}, g);           // barrel
    blob({0.0f, 1.18f, -0.5f}, {0.6f, 0.55f, 0.62f}, shoulders);  // shoulders
    blob({0.0f, 1.12f, 0.95f}, {0.5f, 0.47f, 0.55f}, g);          // haunch
    const float nod = -0.55f;                                     // nose down
    blob({0.0f, 1.2f, -1.1f}, {0.3f, 0.32f, 0.42f}, g, nod);      // head
    // The muzzle uses the head's pitch, and its -0.05 shift is applied inside that tilted frame,
    // so it moves along the nose and not level.
    _bx(bt, m * Low::xf({0.0f, 0.98f, -1.256f}, {nod, 0.0f, 0.0f}), {0.0f, 0.0f, -0.05f},
        {0.38f, 0.28f, 0.3f}, muzzle);
    // Each horn is two pieces that meet at bend. The first narrows to 0.75 of its 0.075 foot,
    // about 0.056, which is the radius the second starts with before it runs to a point.
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 root(0.16f * side, 1.42f, -1.08f), bend(0.44f * side, 1.58f, -1.08f);
        const glm::vec3 tip(0.5f * side, 1.8f, -1.26f);
        bt.add(Low::cyl(8, 0.75f), m * along(root, bend, 0.075f), horn);
        bt.add(Low::cyl(8, 0.0f), m * along(bend, tip, 0.056f), horn);
        bt.add(Low::sph(6, 3), m * Low::xf({0.2f * side, 1.27f, -1.36f}, glm::vec3(0.0f), glm::vec3(0.05f)),
               eye);
    }
    for (float z : {-0.55f, 0.95f})
        for (float side : {-1.0f, 1.0f}) {
            // Wider at the top: the unit cylinder's top radius is 1.5 times its foot's.
            bt.add(Low::cyl(8, 1.5f), m * along({0.3f * side, 0.1f, z}, {0.3f * side, 1.05f, z}, 0.09f),
                   legs);
            // The hoof fills 0 to 0.1, exactly where the leg above it begins.
            _bx(bt, m, {0.3f * side, 0.05f, z - 0.02f}, {0.22f, 0.1f, 0.26f}, hooves);
        }
    bt.add(Low::cyl(6, 0.7f), m * along({0.0f, 1.3f, 1.45f}, {0.0f, 1.62f, 1.59f}, 0.035f), g);
    blob({0.0f, 1.7f, 1.59f}, {0.07f, 0.1f, 0.07f}, g);  // tuft
}

// The post ends at 4.2, inside the globe that spans 4.05 to 4.65, and the cone starts at 4.6, so
// the three parts overlap without a visible gap. The globe belongs to the neon batch and the rest
// to the chunk's.
void BullMarket::_street_lamp(float u, float v) {
    Batcher& bt = _ch(u, v);
    const glm::mat4 t = X(u, 0.0f, v);
    bt.add(Low::cyl(10), t * Low::xf({0.0f, 0.2f, 0.0f}, glm::vec3(0.0f), {0.22f, 0.4f, 0.22f}),
           col(CAST_IRON));
    bt.add(Low::cyl(8), t * Low::xf({0.0f, 2.2f, 0.0f}, glm::vec3(0.0f), {0.08f, 4.0f, 0.08f}),
           col(CAST_IRON));
    bt.add(Low::cyl(10, 0.0f), t * Low::xf({0.0f, 4.75f, 0.0f}, glm::vec3(0.0f), {0.3f, 0.3f, 0.3f}),
           col(CAST_IRON));
    neon.add(Low::sph(10, 5), t * Low::xf({0.0f, 4.35f, 0.0f}, glm::vec3(0.0f), {0.26f, 0.3f, 0.26f}),
             col(0xffe2a8));
    const glm::vec2 p = P(u, v);
    w->col_cyl(p, 0.15f, 4.2f);
    w->_add_obstacle(p, 0.4f, 0.0f);
    _lamp(V(u, 4.1f, v), 3.2f, 0.55f);
}

void BullMarket::_planter(float u, float v) {
    Batcher& bt = _ch(u, v);
    const glm::mat4 t = X(u, 0.0f, v);
    _bx(bt, t, {0.0f, 0.3f, 0.0f}, {1.5f, 0.6f, 1.5f}, col(0x6c6a66));
    // The soil's top is at 0.62, 2 cm above the rim, so the two surfaces do not coincide; the tree
    // is rooted a little below it.
    _bx(bt, t, {0.0f, 0.6f, 0.0f}, {1.3f, 0.04f, 1.3f}, col(0x5a3d28));
    w->_round_tree(bt, X(u, 0.55f, v), 0.75f);
    // This collider covers only the tub, up to 0.6.
    w->col_box(X(u, 0.3f, v), {1.5f, 0.6f, 1.5f});
    w->_add_obstacle(P(u, v), 1.1f, 0.0f);
}

void BullMarket::_kiosk(float u, float v) {
    Batcher& bt = _ch(u, v);
    _cyl(bt, u, v, 1.25f, 0.0f, 3.1f, col(0x1f3b2e), 16);
    _cyl(bt, u, v, 1.4f, 0.0f, 0.24f, col(0x2b2f33), 16);
    _cyl(bt, u, v, 1.42f, 3.09f, 3.21f, col(GOLD), 16);
    bt.add(Low::sph(16, 5, true), Low::xf(V(u, 3.2f, v), glm::vec3(0.0f), {1.15f, 0.9f, 1.15f}), col(GOLD));
    // The drum's radius is 1.25, so rings at 1.28 float 3 cm off it. They are 0.26 high and 0.4
    // apart, which leaves a 14 cm gap between the two.
    board->add_ring(V(u, 2.05f, v), 1.28f, 0.26f, 0, 0.05f, 24);
    board->add_ring(V(u, 2.45f, v), 1.28f, 0.26f, 4, -0.04f, 24);
    // Four screens face the diagonals, at 45, 135, 225 and 315 degrees. Each picks its panel on
    // its own, so two sides may show the same one. The middle of each flat screen lies 2 cm
    // outside the drum.
    for (int k = 0; k < 4; ++k) {
        const float a = float(M_PI) * 0.5f * float(k) + float(M_PI) * 0.25f;
        const glm::vec2 n(pm::sin(a), pm::cos(a));
        const int panel = int(rng->randi() % TickerBoard::PANELS);
        board->add_panel(V(u, 1.25f, v) + 1.27f * glm::vec3(n.x, 0.0f, n.y), n, 0.85f, 0.53f, panel);
    }
    const glm::vec2 p = P(u, v);
    w->col_cyl(p, 1.3f, 3.2f);
    w->_add_obstacle(p, 1.7f, 0.0f);
    _pool_disc(p, 2.8f, glm::vec4(0.4f, 1.0f, 0.6f, 0.18f));
}

void BullMarket::_flag(float u, float v, glm::vec4 colour) {
    Batcher& bt = _ch(u, v);
    const glm::mat4 t = X(u, 0.0f, v);
    bt.add(Low::cyl(8), t * Low::xf({0.0f, 3.6f, 0.0f}, glm::vec3(0.0f), {0.06f, 7.2f, 0.06f}),
           col(0xd9dce2));
    bt.add(Low::sph(8, 5), t * Low::xf({0.0f, 7.3f, 0.0f}, glm::vec3(0.0f), glm::vec3(0.13f)), col(GOLD));
    // Local -x is the +u side of the pole.
    _bx(bt, t, {-1.0f, 6.4f, 0.0f}, {2.0f, 1.25f, 0.04f}, colour);
    // The badge is 0.05 thick against the cloth's 0.04, so it stands out by 5 mm on both sides and
    // shows from front and back.
    _bx(bt, t, {-1.0f, 6.4f, 0.0f}, {0.7f, 0.45f, 0.05f}, ColorOps::lighten(colour, 0.5f));
    const glm::vec2 p = P(u, v);
    w->col_cyl(p, 0.1f, 7.0f);
    w->_add_obstacle(p, 0.35f, 0.0f);
}
