/*
 * Builds the character's body, limbs, clothes, hats and shoes as coloured parts in the caller's
 * Batcher. Clothes are closed shells slightly larger than the skin under them, so a change to a
 * body size needs the same change in the garment that covers it. Arms and sleeves share the same
 * end points and go through _limb or _sleeve, which use _limb_frame and along to stretch an
 * ellipsoid from shoulder to hand. The torso, hats and shoes use positions in the body's space,
 * while separate arms and legs are built about their own joint at the origin. The character faces
 * -z.
 */
#include "kits/OutfitModels.h"

#include <cmath>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"

namespace {

using glm::vec3;
using glm::vec4;

// An ellipsoid along the limb frame: cross-section semi-axes `across`, semi-length `along`.
void along(Batcher& b, vec3 centre, const glm::mat3& frame, float across, float along_len, vec4 col) {
    // The axes are written straight into the matrix because the limb's direction is already a
    // frame, not angles. The frame must be right-handed, or the triangles would turn inside out.
    glm::mat4 t(1.0f);
    t[0] = glm::vec4(frame[0] * across, 0.0f);
    t[1] = glm::vec4(frame[1] * across, 0.0f);
    t[2] = glm::vec4(frame[2] * along_len, 0.0f);
    t[3] = glm::vec4(centre, 1.0f);
    b.add(Low::sph(Place::sides(b, 7), Place::rings(b, 5)), t, col);
}

}  // namespace

const glm::vec4 OutfitModels::C_SKIN = ColorOps::hex("f6c39c");
const glm::vec4 OutfitModels::C_SKIN_D = ColorOps::hex("e3a57c");
const glm::vec4 OutfitModels::C_DARK = ColorOps::hex("2a2a35");
const glm::vec4 OutfitModels::C_HAIR = ColorOps::hex("7a4a2a");
const glm::vec4 OutfitModels::C_UNDIES = ColorOps::hex("f4f1e8");
const glm::vec4 OutfitModels::C_UNDIES_BAND = ColorOps::hex("3a8fd8");
const glm::vec4 OutfitModels::C_GOLD = ColorOps::hex("ffd23f");
// Starts from the same value as C_UNDIES but is a separate constant, used for trims, so either can
// change alone.
const glm::vec4 OutfitModels::C_WHITE = ColorOps::hex("f4f1e8");

// Gives an orthonormal frame whose -z axis points along v. For v straight down, z is (0, 1, 0), x
// is (1, 0, 0) and y is (0, 0, -1).
glm::mat3 OutfitModels::_limb_frame(glm::vec3 v) {
    const float len = glm::length(v);
    // A zero vector has no direction, so the limb is taken to hang straight down instead of
    // dividing by zero.
    const vec3 d = len > 1e-6f ? v / len : vec3(0, -1, 0);
    // Near the vertical, world up is almost parallel to z and the cross product would vanish, so
    // -z stands in as the reference.
    const vec3 up = std::abs(d.y) >= 0.9f ? vec3(0, 0, -1) : vec3(0, 1, 0);
    const vec3 z = -d;
    const vec3 x = glm::normalize(glm::cross(up, z));
    const vec3 y = glm::cross(z, x);
    return glm::mat3(x, y, z);
}

void OutfitModels::_limb(Batcher& b, glm::vec3 s, glm::vec3 h) {
    const vec3 v = h - s;
    // A semi-length of 0.6 makes the ellipsoid run a tenth of the length past both ends, so its
    // narrowing tips are buried in the shoulder and hand balls.
    along(b, s + 0.5f * v, _limb_frame(v), 0.105f, 0.6f * glm::length(v), C_SKIN);
    Place::sph(b, 7, 5, s, vec3(0.125f), C_SKIN);
    Place::sph(b, 7, 5, h, vec3(0.1f), C_SKIN);
}

void OutfitModels::_sleeve(Batcher& b, glm::vec3 s, glm::vec3 h, glm::vec4 col) {
    const vec3 v = h - s;
    Place::sph(b, 7, 5, s, vec3(0.145f), col);
    along(b, s + 0.2f * v, _limb_frame(v), 0.13f, 0.26f * glm::length(v), col);
}

void OutfitModels::body(Batcher& b, bool hair, bool right_arm) {
    Place::sph(b, 9, 6, {0, 0.22f, 0}, {0.46f, 0.4f, 0.4f}, C_SKIN);
    Place::sph(b, 9, 6, {0, 0.52f, 0.02f}, {0.42f, 0.32f, 0.34f}, C_SKIN);
    Place::sph(b, 6, 4, {0, 0.2f, -0.392f}, {0.035f, 0.035f, 0.02f}, C_SKIN_D);
    Place::sph(b, 10, 6, {0, 0.02f, 0}, {0.455f, 0.21f, 0.405f}, C_UNDIES);
    // At this height the belly is about 0.439 by 0.382, so the band stands just outside it.
    Place::cyl(b, 14, {0, 0.1f, 0}, {0.448f, 0.045f, 0.41f}, C_UNDIES_BAND);
    Place::sph(b, 10, 7, HEAD, {0.34f, 0.32f, 0.32f}, C_SKIN);
    Place::sph(b, 6, 4, HEAD + vec3(0, -0.04f, -0.32f), {0.08f, 0.07f, 0.07f}, C_SKIN_D);
    for (float x : {-0.13f, 0.13f}) {
        Place::sph(b, 6, 4, HEAD + vec3(x, 0.06f, -0.28f), {0.05f, 0.06f, 0.04f}, C_DARK);
        // 2.5 times 0.13 puts the ears at 0.325, just within the head's half-width of 0.34, so
        // their outer part shows.
        Place::sph(b, 6, 4, HEAD + vec3(2.5f * x, 0, 0), {0.06f, 0.08f, 0.06f}, C_SKIN_D);
    }
    if (hair) {
        Place::dome(b, 10, 4, HEAD + vec3(0, 0.1f, 0.03f), {0.355f, 0.26f, 0.335f}, C_HAIR);
        Place::sph(b, 6, 4, HEAD + vec3(0.06f, 0.27f, -0.2f), {0.12f, 0.07f, 0.1f}, C_HAIR, {0.5f, 0, 0.3f});
    }
    // With the flag off no right arm is added here; arm_r builds one separately, in a lowered
    // pose.
    if (right_arm) _limb(b, SHOULDER_R, HAND_R);
}

// The shoulder is at the origin, so a rotation applied to the finished mesh swings the arm about
// it. sleeve must keep using the same HAND_L or the cloth leaves the arm.
void OutfitModels::arm(Batcher& b) {
    _limb(b, vec3(0.0f), HAND_L);
}

// Ends at HAND_R_DOWN, unlike the arm that body adds, which ends at HAND_R. sleeve_r is its match.
void OutfitModels::arm_r(Batcher& b) {
    _limb(b, vec3(0.0f), HAND_R_DOWN);
}

void OutfitModels::shirt(Batcher& b, glm::vec4 col, bool right_sleeve) {
    // Shares the chest's centre, side count and ring count, with semi-axes 0.015 to 0.02 larger,
    // so the facets of cloth and skin line up without touching.
    Place::sph(b, 9, 6, {0, 0.52f, 0.02f}, {0.44f, 0.335f, 0.355f}, col);
    Place::sph(b, 10, 6, {0, 0.24f, 0}, {0.48f, 0.355f, 0.425f}, col);
    Place::cyl(b, 10, {0, 0.82f, 0.02f}, {0.2f, 0.05f, 0.18f}, ColorOps::darken(col, 0.12f));
    // Follows the arm that body adds with right_arm set; the two flags should agree, or a sleeve
    // appears without an arm.
    if (right_sleeve) _sleeve(b, SHOULDER_R, HAND_R, col);
}

void OutfitModels::sleeve(Batcher& b, glm::vec4 col) {
    _sleeve(b, vec3(0.0f), HAND_L, col);
}

void OutfitModels::sleeve_r(Batcher& b, glm::vec4 col) {
    _sleeve(b, vec3(0.0f), HAND_R_DOWN, col);
}

void OutfitModels::pants_top(Batcher& b, glm::vec4 col) {
    // Same centre as the underwear and about 0.015 larger on each axis, so it encloses it. The
    // belt below likewise clears the underwear's band.
    Place::sph(b, 10, 6, {0, 0.02f, 0}, {0.47f, 0.225f, 0.418f}, col);
    Place::cyl(b, 14, {0, 0.1f, 0}, {0.455f, 0.05f, 0.418f}, ColorOps::darken(col, 0.25f));
    // The buckle's front is at z -0.43 against the belt's -0.418, so it stands out by 0.012.
    Place::box(b, {0, 0.1f, -0.415f}, {0.1f, 0.06f, 0.03f}, ColorOps::darken(C_GOLD, 0.1f));
}

// The hip is the origin, so the leg swings from there. Nothing is offset in x, so the shape
// favours neither side.
void OutfitModels::leg(Batcher& b) {
    // The shin reaches down into the foot box (the hip end stays at -0.01).
    Place::cyl(b, 7, {0, -0.27f, 0}, {0.11f, 0.52f, 0.12f}, C_SKIN, vec3(0.0f), 1.1f);
    Place::box(b, {0, -0.56f, -0.06f}, {0.18f, 0.1f, 0.3f}, C_SKIN);
    Place::sph(b, 6, 4, {0, -0.53f, -0.19f}, {0.09f, 0.05f, 0.05f}, C_SKIN_D);
}

void OutfitModels::pants_leg(Batcher& b, glm::vec4 col) {
    // Down to the top of the foot, so no skin shows between hem and foot or shoe.
    Place::cyl(b, 8, {0, -0.255f, 0}, {0.135f, 0.53f, 0.145f}, col, vec3(0.0f), 1.1f);
    // The hem is 0.005 wider than the trouser leg and ends at the same y of -0.52, so it wraps the
    // bottom edge.
    Place::cyl(b, 8, {0, -0.5f, 0}, {0.14f, 0.04f, 0.15f}, ColorOps::darken(col, 0.15f));
}

// Names are matched exactly, and an unknown one adds nothing, leaving the head bare. Offsets are
// taken from HEAD, the head's centre, so hats follow if it moves.
void OutfitModels::hat(Batcher& b, std::string_view model, glm::vec4 col) {
    const vec3 H = HEAD;
    if (model == "beanie") {
        Place::dome(b, 10, 4, H + vec3(0, 0.08f, 0.01f), {0.375f, 0.34f, 0.365f}, col);
        Place::cyl(b, 14, H + vec3(0, 0.1f, 0.01f), {0.385f, 0.09f, 0.375f}, ColorOps::darken(col, 0.2f));
        // The bobble's centre is 0.04 above the dome's top at 0.42, so with radius 0.1 it sinks in
        // and looks attached.
        Place::sph(b, 7, 5, H + vec3(0, 0.46f, 0.01f), vec3(0.1f), C_WHITE);
    } else if (model == "cap") {
        Place::dome(b, 10, 4, H + vec3(0, 0.1f, 0.01f), {0.37f, 0.29f, 0.36f}, col);
        Place::box(b, H + vec3(0, 0.13f, -0.42f), {0.36f, 0.035f, 0.3f}, ColorOps::darken(col, 0.25f),
                   {0.12f, 0, 0});
        Place::sph(b, 6, 4, H + vec3(0, 0.39f, 0.01f), vec3(0.05f), ColorOps::darken(col, 0.25f));
        Place::box(b, H + vec3(0, 0.25f, -0.33f), {0.14f, 0.1f, 0.02f}, C_WHITE, {-0.5f, 0, 0});
    } else if (model == "hardhat") {
        Place::dome(b, 10, 4, H + vec3(0, 0.08f, 0), {0.37f, 0.3f, 0.37f}, col);
        // Shifting the brim forward by 0.05 makes it reach 0.52 in front but 0.42 behind.
        Place::cyl(b, 12, H + vec3(0, 0.09f, -0.05f), {0.45f, 0.04f, 0.47f}, ColorOps::darken(col, 0.12f));
        Place::box(b, H + vec3(0, 0.3f, 0), {0.08f, 0.06f, 0.6f}, ColorOps::darken(col, 0.12f));
        Place::cyl(b, 8, H + vec3(0, 0.2f, -0.34f), {0.09f, 0.08f, 0.09f}, C_DARK, {PI / 2, 0, 0});
        // The lens reaches z -0.395, 0.015 beyond the lamp housing, so its face is not hidden
        // inside.
        Place::cyl(b, 8, H + vec3(0, 0.2f, -0.385f), {0.065f, 0.02f, 0.065f}, ColorOps::hex("fff6c2"),
                   {PI / 2, 0, 0});
    } else if (model == "cowboy") {
        Place::cyl(b, 16, H + vec3(0, 0.14f, 0), {0.62f, 0.035f, 0.56f}, col);
        // The sign of s is in both the offset and the turn, so the outer edge curls upward on both
        // sides.
        for (float s : Place::SIDES)
            Place::box(b, H + vec3(0.5f * s, 0.2f, 0), {0.2f, 0.035f, 0.34f}, col, {0, 0, 0.7f * s});
        Place::cyl(b, 10, H + vec3(0, 0.33f, 0), {0.32f, 0.36f, 0.3f}, col, vec3(0.0f), 0.85f);
        Place::box(b, H + vec3(0, 0.51f, 0), {0.06f, 0.04f, 0.4f}, ColorOps::darken(col, 0.3f));
        Place::cyl(b, 10, H + vec3(0, 0.2f, 0), {0.325f, 0.07f, 0.305f}, ColorOps::darken(col, 0.45f));
    } else if (model == "tophat") {
        Place::cyl(b, 16, H + vec3(0, 0.16f, 0), {0.48f, 0.035f, 0.46f}, col);
        Place::cyl(b, 12, H + vec3(0, 0.46f, 0), {0.3f, 0.58f, 0.29f}, col);
        Place::cyl(b, 12, H + vec3(0, 0.24f, 0), {0.305f, 0.1f, 0.295f}, ColorOps::hex("c8283a"));
    } else if (model == "viking") {
        const vec4 rim = ColorOps::darken(C_GOLD, 0.15f), bone = ColorOps::hex("f4ead2");
        Place::dome(b, 10, 4, H + vec3(0, 0.06f, 0), {0.385f, 0.37f, 0.38f}, col);
        Place::cyl(b, 14, H + vec3(0, 0.08f, 0), {0.395f, 0.07f, 0.39f}, rim);
        // Very thin in x but slightly taller and deeper than the shell, so just a ridge running
        // front to back shows through it.
        Place::dome(b, 10, 4, H + vec3(0, 0.063f, 0), {0.06f, 0.382f, 0.395f}, rim);
        Place::box(b, H + vec3(0, 0.02f, -0.36f), {0.07f, 0.22f, 0.04f}, ColorOps::darken(col, 0.15f));
        for (float s : Place::SIDES) {
            // Each horn is two cones, the upper leaning out less, which reads as a curve. The
            // lower one ends near (0.616, 0.506) and the upper begins near (0.600, 0.502), so they
            // must be moved together.
            Place::cone(b, 7, H + vec3(0.48f * s, 0.36f, 0), {0.09f, 0.4f, 0.09f}, bone, {0, 0, -0.75f * s});
            Place::cone(b, 7, H + vec3(0.62f * s, 0.6f, 0), {0.06f, 0.2f, 0.06f}, bone, {0, 0, -0.2f * s});
        }
    } else if (model == "pirate") {
        Place::dome(b, 12, 5, H + vec3(0, 0.14f, 0), {0.62f, 0.34f, 0.3f}, col);
        Place::cyl(b, 14, H + vec3(0, 0.15f, 0), {0.63f, 0.04f, 0.31f}, ColorOps::darken(C_GOLD, 0.1f));
        Place::sph(b, 7, 5, H + vec3(0, 0.32f, -0.27f), {0.08f, 0.08f, 0.04f}, C_WHITE);
        // Opposite turns of 0.7 cross the two bars.
        for (float s : Place::SIDES)
            Place::box(b, H + vec3(0.05f * s, 0.24f, -0.29f), {0.18f, 0.025f, 0.02f}, C_WHITE,
                       {0, 0, 0.7f * s});
        Place::sph(b, 6, 4, H + vec3(0.3f, 0.42f, 0.05f), {0.05f, 0.2f, 0.04f}, ColorOps::hex("e8413a"),
                   {0, 0, -0.6f});
    } else if (model == "wizard") {
        Place::cyl(b, 16, H + vec3(0, 0.15f, 0), {0.54f, 0.035f, 0.54f}, col);
        // The tilt about x leans the point back toward +z. The star positions below are set by
        // hand to follow the slope, so they need moving if the cone changes.
        Place::cone(b, 10, H + vec3(0, 0.62f, 0.06f), {0.33f, 0.95f, 0.33f}, col, {0.18f, 0, 0});
        Place::cyl(b, 12, H + vec3(0, 0.2f, 0.01f), {0.335f, 0.07f, 0.335f}, C_GOLD);
        const vec3 stars[4] = {
            {-0.12f, 0.42f, -0.25f}, {0.14f, 0.62f, -0.17f}, {-0.04f, 0.82f, -0.08f}, {0.2f, 0.36f, -0.22f}};
        // An eighth of a turn stands each square on its corner.
        for (const vec3& p : stars) Place::box(b, H + p, {0.06f, 0.06f, 0.02f}, C_GOLD, {0, 0, PI / 4});
    } else if (model == "crown") {
        Place::dome(b, 10, 4, H + vec3(0, 0.2f, 0), {0.27f, 0.16f, 0.27f}, ColorOps::hex("c8283a"));
        Place::cyl(b, 14, H + vec3(0, 0.25f, 0), {0.3f, 0.14f, 0.3f}, col);
        for (int k = 0; k < 8; ++k) {
            // Sine drives x and cosine z, so k 0 is at the back and k 4 at the front.
            const float a = 2 * PI * static_cast<float>(k) / 8.0f;
            const vec3 p(0.29f * pm::sin(a), 0.39f, 0.29f * pm::cos(a));
            Place::cone(b, 4, H + p, {0.07f, 0.16f, 0.07f}, col);
            Place::sph(b, 6, 4, H + p + vec3(0, 0.1f, 0), vec3(0.03f), C_WHITE);
            // Gems go under every second spike: k 0 and 4, back and front, take the first colour,
            // and k 2 and 6, at the sides, the second.
            if (k % 2 == 0)
                Place::sph(b, 6, 4, H + vec3(0.305f * pm::sin(a), 0.25f, 0.305f * pm::cos(a)), vec3(0.045f),
                           ColorOps::hex(k % 4 == 0 ? "e8413a" : "3a8fd8"));
        }
    } else if (model == "halo") {
        for (int k = 0; k < 18; ++k) {
            const float a = 2 * PI * static_cast<float>(k) / 18.0f;
            // Turning by a lays each box along the circle. The spacing is 2 PI 0.3 / 18, about
            // 0.105, less than the box length of 0.12, so the ring closes without gaps.
            Place::box(b, H + vec3(0.3f * pm::sin(a), 0.6f, 0.3f * pm::cos(a)), {0.12f, 0.05f, 0.06f}, col,
                       {0, a, 0});
        }
    }
}

// Adds one shoe positioned from FOOT. As with hat, an unknown name adds nothing.
void OutfitModels::shoe(Batcher& b, std::string_view model, glm::vec4 col) {
    const vec3 F = FOOT;
    if (model == "flipflop") {
        Place::box(b, F + vec3(0, -0.07f, 0), {0.22f, 0.035f, 0.36f}, col);
        Place::box(b, F + vec3(0, 0.01f, -0.06f), {0.2f, 0.025f, 0.05f}, ColorOps::darken(col, 0.3f));
    } else if (model == "sneaker") {
        Place::box(b, F, {0.24f, 0.16f, 0.36f}, col);
        Place::box(b, F + vec3(0, -0.075f, 0), {0.25f, 0.05f, 0.38f}, ColorOps::hex("e8413a"));
        Place::box(b, F + vec3(0, 0.07f, 0.02f), {0.18f, 0.03f, 0.18f}, ColorOps::hex("e8413a"));
    } else if (model == "boot") {
        Place::box(b, F, {0.24f, 0.18f, 0.36f}, col);
        // The shaft is 0.006 narrower than the foot and ends 0.01 short of its heel, so
        // overlapping faces never share a plane and flicker. hiker and skate narrow their upper
        // part in the same way.
        Place::box(b, F + vec3(0, 0.12f, 0.05f), {0.234f, 0.14f, 0.24f}, col);
        Place::box(b, F + vec3(0, -0.08f, 0), {0.25f, 0.04f, 0.37f}, C_DARK);
    } else if (model == "runner") {
        Place::box(b, F, {0.23f, 0.15f, 0.37f}, col);
        Place::box(b, F + vec3(0, -0.08f, 0), {0.25f, 0.06f, 0.39f}, C_WHITE);
        // The stripes are centred at 0.118 with the shoe's side at 0.115, so they are half sunk
        // and stand out by 0.008.
        for (float x : {0.118f, -0.118f})
            Place::box(b, F + vec3(x, 0, 0.02f), {0.01f, 0.04f, 0.22f}, C_WHITE, {0.4f, 0, 0});
    } else if (model == "hiker") {
        Place::box(b, F, {0.25f, 0.19f, 0.37f}, col);
        Place::box(b, F + vec3(0, 0.14f, 0.05f), {0.244f, 0.16f, 0.25f}, col);
        Place::box(b, F + vec3(0, -0.09f, 0), {0.27f, 0.05f, 0.39f}, ColorOps::hex("3a3a3a"));
        for (int k = 0; k < 3; ++k)
            Place::box(b, F + vec3(0, 0.07f + 0.05f * static_cast<float>(k), k == 0 ? -0.11f : -0.08f),
                       {0.14f, 0.02f, 0.03f}, C_GOLD);
    } else if (model == "skate") {
        Place::box(b, F + vec3(0, 0.03f, 0), {0.24f, 0.18f, 0.34f}, col);
        Place::box(b, F + vec3(0, 0.15f, 0.047f), {0.234f, 0.14f, 0.234f}, C_WHITE);
        Place::box(b, F + vec3(0, -0.07f, 0), {0.08f, 0.04f, 0.334f}, ColorOps::hex("9aa6b8"));
        // A quarter turn about z points the wheel's axle along x. The wheels are 0.12 wide against
        // the frame's 0.08, so they show on both sides of it.
        for (float z : {-0.12f, 0.12f})
            Place::cyl(b, 10, F + vec3(0, -0.1f, z), {0.05f, 0.12f, 0.05f}, C_GOLD, {0, 0, PI / 2});
    } else if (model == "rocket") {
        Place::box(b, F, {0.25f, 0.18f, 0.37f}, col);
        Place::box(b, F + vec3(0, 0.13f, 0.05f), {0.244f, 0.14f, 0.25f}, ColorOps::darken(col, 0.2f));
        Place::cyl(b, 8, F + vec3(0, 0.02f, 0.22f), {0.07f, 0.1f, 0.07f}, C_DARK, {PI / 2, 0, 0});
        // The quarter turn aims the flame backward. It begins at z 0.26, just inside the nozzle's
        // end at 0.27.
        Place::cone(b, 8, F + vec3(0, 0.02f, 0.32f), {0.055f, 0.12f, 0.055f}, ColorOps::hex("ff8a1f"),
                    {PI / 2, 0, 0});
        Place::box(b, F + vec3(0, -0.08f, 0), {0.26f, 0.04f, 0.38f}, ColorOps::hex("e8413a"));
    } else if (model == "lightning") {
        Place::box(b, F, {0.24f, 0.16f, 0.37f}, col);
        Place::box(b, F + vec3(0, -0.08f, 0), {0.25f, 0.05f, 0.39f}, C_DARK);
        for (float s : Place::SIDES) {
            // Two bars tilted opposite ways form a bent bolt. Both sides use the same tilt, since
            // mirroring in x leaves a turn about x unchanged.
            Place::box(b, F + vec3(0.122f * s, 0.01f, -0.04f), {0.01f, 0.03f, 0.12f}, C_DARK, {0.8f, 0, 0});
            Place::box(b, F + vec3(0.122f * s, 0, 0.06f), {0.01f, 0.03f, 0.12f}, C_DARK, {-0.8f, 0, 0});
        }
    } else if (model == "cloud") {
        const vec3 puffs[5] = {
            {0, -0.02f, -0.12f}, {0, -0.02f, 0.1f}, {0.08f, 0.02f, 0}, {-0.08f, 0.02f, 0}, {0, 0.06f, 0.02f}};
        // The five puffs overlap widely, so they read as one lump.
        for (const vec3& p : puffs) Place::sph(b, 7, 5, F + p, {0.15f, 0.11f, 0.15f}, col);
        Place::sph(b, 7, 5, F + vec3(0, -0.06f, 0), {0.16f, 0.06f, 0.22f}, ColorOps::hex("d6ecff"));
    } else if (model == "winged") {
        Place::box(b, F + vec3(0, -0.06f, 0), {0.23f, 0.05f, 0.37f}, col);
        for (float z : {-0.08f, 0.06f}) Place::box(b, F + vec3(0, 0.01f, z), {0.2f, 0.03f, 0.04f}, col);
        for (float s : Place::SIDES)
            for (int k = 0; k < 3; ++k) {
                const float fk = static_cast<float>(k);
                // Going up, the feathers shorten from 0.22 to 0.12, move back and tilt more
                // steeply; the negative turn about x raises their rear ends.
                Place::box(b, F + vec3(0.14f * s, 0.12f + 0.05f * fk, 0.1f + 0.03f * fk),
                           {0.02f, 0.05f, 0.22f - 0.05f * fk}, C_WHITE, {-0.5f - 0.25f * fk, 0, 0});
            }
    }
}
