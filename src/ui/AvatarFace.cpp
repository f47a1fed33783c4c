/*
 * Turns an avatar number into a face and paints it with plain canvas shapes. draw() checks whether
 * the number, rim, shadow or size changed, then either replays the kept drawing or runs _face().
 * _face() asks features() for the look and paints back to front, ending with _hat(), which uses
 * _dome() for rounded hats. Sizes are fractions of the control's shorter side, so the portrait
 * scales, with a floor of 2 pixels on the line width.
 */
#include "ui/AvatarFace.h"

#include <algorithm>
#include <cmath>

#include "kits/Angles.h"
#include "kits/ColorOps.h"

using engine::Canvas;
using engine::Color;
using glm::vec2;

// features() picks from these lists by position, so adding, removing or reordering entries changes
// the face that existing numbers give.
const std::vector<std::string> AvatarFace::BGS = {"8fd3ff", "a6e3a1", "ffd27a", "ffb3c7",
                                                  "c9b6ff", "9ee6d8", "ffc29e", "b8e0ff"};
const std::vector<std::string> AvatarFace::SKINS = {"f6c39c", "eab08a", "d69a6e",
                                                    "b97c52", "8d5a3b", "ffd9b8"};
const std::vector<std::string> AvatarFace::HAIRS = {"3b2a20", "6b4226", "c98b3a", "f2d06b",
                                                    "1c2547", "d8442f", "8a8f99", "f39ac0"};
// Runs parallel to HATS_W. _hat() compares these exact strings, and _face() uses them to decide
// whether hair shows, so a new hat needs a weight, a branch there and a choice here.
const std::vector<std::string> AvatarFace::HATS = {"none",  "hardhat", "beanie",   "cap",
                                                   "crown", "tophat",  "headband", "propeller"};
// The weights add up to 100, so each reads as a percentage: "crown" comes up 4 times in 100.
const std::vector<int> AvatarFace::HATS_W = {26, 14, 14, 14, 4, 8, 12, 8};
const std::vector<std::string> AvatarFace::HAT_COLS = {"ffc928", "e8413a", "3d9bff", "4cd964",
                                                       "a66bff", "ff9a2e", "1c2547"};
const std::vector<std::string> AvatarFace::EYES = {"round", "happy", "wink", "sleepy", "star"};
const std::vector<int> AvatarFace::EYES_W = {40, 22, 14, 14, 10};
const std::vector<std::string> AvatarFace::MOUTHS = {"smile", "grin", "o", "tongue", "smirk"};
const std::vector<int> AvatarFace::MOUTHS_W = {34, 24, 12, 16, 14};

namespace {

Color hex(const std::string& h) {
    return ColorOps::hex(h);
}

}  // namespace

// Returns a reference into the list, or to a static empty string when the list is empty, in which
// case nothing is drawn from the generator.
const std::string& AvatarFace::_pick(engine::Rng& rng, const std::vector<std::string>& list,
                                     const std::vector<int>* weights) {
    static const std::string none;
    if (list.empty()) return none;
    if (!weights) return list[size_t(rng.randi_range(0, int64_t(list.size()) - 1))];
    int64_t total = 0;
    for (int w : *weights) total += w;
    // The weighted draw walks the list, subtracting weights until x drops below zero. With HATS_W,
    // x = 30 becomes 4 after "none" and -10 after "hardhat", so "hardhat" is returned.
    int64_t x = rng.randi_range(0, total - 1);
    for (size_t i = 0; i < list.size() && i < weights->size(); ++i) {
        x -= (*weights)[i];
        if (x < 0) return list[i];
    }
    // Reached when the list ends before x goes negative, for instance with fewer entries than
    // weights.
    return list[0];
}

AvatarFace::Features AvatarFace::features(int64_t seed) {
    Features f;
    // Number 0 never touches the generator, so the default face stays the same even if the lists
    // change.
    if (seed == 0) {
        f = Features{"8fd3ff", "f6c39c", "3b2a20", "hardhat", "ffc928", "round", "smile", false, 0};
        return f;
    }
    // The order of the picks below is part of the result: moving, adding or dropping one shifts
    // the generator for those after it and changes existing faces.
    engine::Rng rng{static_cast<uint64_t>(seed)};
    f.bg = _pick(rng, BGS);
    f.skin = _pick(rng, SKINS);
    f.hair = _pick(rng, HAIRS);
    f.hat = _pick(rng, HATS, &HATS_W);
    // Drawn even when the hat is "none" or has fixed colours, so the later picks don't depend on
    // which hat came up.
    f.hat_col = _pick(rng, HAT_COLS);
    f.eyes = _pick(rng, EYES, &EYES_W);
    f.mouth = _pick(rng, MOUTHS, &MOUTHS_W);
    f.glasses = rng.randf() < 0.14;
    f.hair_style = int(rng.randi_range(0, 2));
    return f;
}

// Builds the upper half of an ellipse standing on base. y grows downwards, so angles from PI to 2
// PI run from the left end over the top to the right end, in 19 points.
void AvatarFace::_dome(Canvas& c, vec2 base, float w, float h, Color col) const {
    const float s = std::min(size().x, size().y);
    // Equals the line width in _face(), which takes 0.07 of half the side: a side of 100 gives 3.5
    // in both.
    const float lw = std::max(2.0f, 0.035f * s);
    std::vector<vec2> pts, outline;
    for (int i = 0; i <= 18; ++i) {
        float a = PI + PI * float(i) / 18.0f;
        pts.push_back(base + vec2(w * std::cos(a), h * std::sin(a)));
    }
    // Scaling about the base widens the dome by lw at each side: w = 50 and lw = 3.5 give 1.07.
    // The max keeps a tiny w from dividing by zero. The flat bottom gets no outline.
    const float grow = 1.0f + lw / std::max(w, 1.0f);
    for (vec2 p : pts) outline.push_back(base + (p - base) * grow);
    c.draw_polygon(outline, hex(NAVY));
    c.draw_polygon(pts, col);
    c.draw_circle(base + vec2(-0.35f * w, -0.55f * h), 0.18f * h, Color(1, 1, 1, 0.25f));
}

// Paints the hat named in f over the finished face; "none" matches no branch and draws nothing.
// Offsets are in units of the face radius fr, measured from hc, a point on the forehead 0.45 fr
// above the face centre.
void AvatarFace::_hat(Canvas& c, const Features& f, vec2 fc, float fr, float lw) const {
    const Color navy = hex(NAVY), hcol = hex(f.hat_col);
    const vec2 hc = fc + vec2(0, -0.45f * fr);
    auto at = [&](float x, float y) { return hc + vec2(x, y) * fr; };
    auto rect = [&](vec2 pos, vec2 sz, Color col) { c.draw_rect(engine::Rect2(pos, sz), col); };
    if (f.hat == "hardhat") {
        _dome(c, hc, 1.02f * fr, 0.95f * fr, hcol);
        rect(hc + vec2(-1.22f * fr, -0.2f * lw), vec2(2.44f, 0.22f) * fr, navy);
        // Starts half a line width below the navy bar's top and ends the same distance above its
        // bottom, which leaves an even dark edge.
        rect(hc + vec2(-1.18f * fr, 0.3f * lw), vec2(2.36f * fr, 0.22f * fr - lw),
             ColorOps::darken(hcol, 0.12f));
        c.draw_circle(at(0, -0.42f), 0.2f * fr, navy);
        c.draw_circle(at(0, -0.42f), 0.13f * fr, hex("fff6c2"));
    } else if (f.hat == "beanie") {
        _dome(c, hc, 1.05f * fr, 1.0f * fr, hcol);
        rect(at(-1.08f, -0.08f), vec2(2.16f, 0.3f) * fr, navy);
        rect(at(-1.03f, -0.05f), vec2(2.06f, 0.24f) * fr, ColorOps::lighten(hcol, 0.2f));
        c.draw_circle(at(0, -1.02f), 0.2f * fr, navy);
        c.draw_circle(at(0, -1.02f), 0.15f * fr, Color(1));
    } else if (f.hat == "cap") {
        _dome(c, hc, 1.02f * fr, 0.85f * fr, hcol);
        std::vector<vec2> peak = {hc + vec2(0.2f * fr, -lw), at(1.5f, 0.02f), at(1.4f, 0.2f),
                                  at(0.2f, 0.16f)};
        c.draw_polygon(peak, ColorOps::darken(hcol, 0.15f));
        c.draw_polyline(peak, navy, 0.8f * lw, true);
    } else if (f.hat == "crown") {
        std::vector<vec2> crown = {at(-0.75f, 0.05f), at(-0.85f, -0.65f), at(-0.4f, -0.3f), at(0, -0.8f),
                                   at(0.4f, -0.3f),   at(0.85f, -0.65f),  at(0.75f, 0.05f)};
        // The crown has its own gold and ignores hat_col.
        c.draw_polygon(crown, hex("ffc928"));
        c.draw_polyline(crown, navy, lw, true);
        c.draw_circle(at(0, -0.2f), 0.1f * fr, hex("e8413a"));
    } else if (f.hat == "tophat") {
        // Grown by lw to the left, right and top only; the brim drawn last covers the bottom edge.
        rect(hc + vec2(-0.62f * fr - lw, -1.25f * fr - lw), vec2(1.24f * fr + 2 * lw, 1.25f * fr + lw), navy);
        rect(at(-0.62f, -1.25f), vec2(1.24f, 1.25f) * fr, hex("2a2a35"));
        rect(at(-0.62f, -0.42f), vec2(1.24f, 0.22f) * fr, hcol);
        rect(hc + vec2(-1.05f * fr, -0.5f * lw), vec2(2.1f, 0.2f) * fr, navy);
    } else if (f.hat == "headband") {
        // Measured from the face centre fc instead of hc, since the band wraps the forehead.
        rect(fc + vec2(-0.98f, -0.62f) * fr, vec2(1.96f, 0.24f) * fr, navy);
        rect(fc + vec2(-0.94f, -0.58f) * fr, vec2(1.88f, 0.16f) * fr, hcol);
    } else if (f.hat == "propeller") {
        // The dome is raised by 0.1 fr, so its top lies at -0.7 fr and the stem, starting at
        // -0.68, grows out of it without a gap.
        _dome(c, hc + vec2(0, -0.1f * fr), 0.75f * fr, 0.6f * fr, hcol);
        c.draw_line(at(0, -0.68f), at(0, -0.9f), navy, lw);
        c.draw_line(at(-0.55f, -0.95f), at(0.55f, -0.85f), navy, 1.6f * lw);
        c.draw_line(at(-0.5f, -0.95f), at(-0.05f, -0.91f), hex("e8413a"), 0.8f * lw);
        c.draw_line(at(0.05f, -0.89f), at(0.5f, -0.85f), hex("3d9bff"), 0.8f * lw);
    }
}

void AvatarFace::draw(Canvas& c) {
    const vec2 sz = size();
    // An empty control draws nothing and leaves the kept state as it was.
    if (std::min(sz.x, sz.y) <= 0.0f) return;
    // The same face is appended again frame after frame; it is drawn afresh only when it changes.
    if (seed != _drawn_seed || rim != _drawn_rim || shadow != _drawn_shadow || sz != _drawn_size) {
        // The counter is the version passed to replay() and keep(). _drawn_size starts at -1,
        // which no size that gets this far can equal, so the first draw always raises it.
        ++_drawn;
        _drawn_seed = seed;
        _drawn_rim = rim;
        _drawn_shadow = shadow;
        _drawn_size = sz;
    }
    if (c.replay(_kept, _drawn)) return;
    // The mark is taken before painting because keep() needs to know where this face's commands
    // begin.
    const Canvas::Mark m = c.mark();
    _face(c);
    c.keep(_kept, m, _drawn);
}

// Later shapes cover earlier ones, so the order here matters: disc, back hair, ears, head, fringe,
// cheeks, eyes, glasses, mouth, hat. Outlines are mostly a larger navy shape with the coloured one
// on top.
void AvatarFace::_face(Canvas& c) const {
    const vec2 sz = size();
    const float s = std::min(sz.x, sz.y);
    const Features f = features(seed);
    const Color navy = hex(NAVY);
    vec2 cen = sz * 0.5f;
    float R = s * 0.5f;
    // Taken before the shadow shrinks R, so it matches the width worked out in _dome().
    const float lw = std::max(2.0f, 0.07f * R);
    const float ring = rim > 0.0f ? rim : lw;
    if (shadow) {
        // Makes room for the shadow inside the control. At 100 by 100 the disc has radius 47
        // around y = 48 and spans 1 to 95, while the shadow, 4 pixels lower, reaches 99.
        R -= 3.0f;
        cen.y -= 2.0f;
        c.draw_circle(cen + vec2(0, 4), R, Color(0, 0, 0, 0.25f));
    }
    // The head sits below the disc's centre to leave space for the hat.
    const vec2 fc = cen + vec2(0, 0.14f * R);
    const float fr = 0.5f * R;
    // Hair is painted only under hats that leave it showing; the others would cover it or have it
    // stick out around them.
    const bool hair = f.hat == "none" || f.hat == "headband" || f.hat == "propeller" || f.hat == "crown";
    const Color skin = hex(f.skin), hair_col = hex(f.hair);

    c.draw_circle(cen, R, navy);
    c.draw_circle(cen, R - ring, hex(f.bg));
    c.draw_circle(cen + vec2(-0.25f * R, -0.3f * R), 0.35f * R, Color(1, 1, 1, 0.12f));

    if (hair) {
        c.draw_circle(fc + vec2(0, -0.18f * fr), 1.06f * fr + lw, navy);
        c.draw_circle(fc + vec2(0, -0.18f * fr), 1.06f * fr, hair_col);
    }
    // Ears come before the head, whose circle hides their inner halves.
    for (float sx : {-1.0f, 1.0f}) {
        vec2 e = fc + vec2(0.98f * fr * sx, 0.05f * fr);
        c.draw_circle(e, 0.2f * fr + 0.6f * lw, navy);
        c.draw_circle(e, 0.2f * fr, ColorOps::darken(skin, 0.06f));
    }
    c.draw_circle(fc, fr + 0.7f * lw, navy);
    c.draw_circle(fc, fr, skin);

    if (hair) {
        // The polygon's upper edge follows the skull from left to right. The points added per
        // style then run back from right to left as the hairline, so the outline doesn't cross
        // itself.
        std::vector<vec2> fringe;
        for (int i = 0; i <= 12; ++i) {
            float a = PI + PI * float(i) / 12.0f;
            fringe.push_back(fc + vec2(1.02f * fr * std::cos(a), 1.02f * fr * std::sin(a) - 0.05f * fr));
        }
        auto u = [&](vec2 base, float x, float y) { return base + vec2(x, y) * fr; };
        if (f.hair_style == 0) {
            fringe.push_back(u(fc, 0.6f, -0.35f));
            fringe.push_back(u(fc, 0, -0.5f));
            fringe.push_back(u(fc, -0.7f, -0.3f));
        } else if (f.hair_style == 1) {
            fringe.push_back(u(fc, 0.9f, -0.2f));
            fringe.push_back(u(fc, -0.2f, -0.55f));
        } else {
            // This style's hairline is symmetric and measured from a point 0.15 fr higher, leaving
            // more forehead free.
            vec2 t = fc + vec2(0, -0.15f * fr);
            fringe.push_back(u(t, 0.5f, -0.1f));
            fringe.push_back(u(t, 0, -0.42f));
            fringe.push_back(u(t, -0.5f, -0.1f));
        }
        c.draw_polygon(fringe, hair_col);
    }
    for (float sx : {-1.0f, 1.0f})
        c.draw_circle(fc + vec2(0.62f * fr * sx, 0.36f * fr), 0.15f * fr, Color(1.0f, 0.5f, 0.48f, 0.35f));

    const vec2 ey = fc + vec2(0, 0.06f * fr);
    const float ex = 0.36f * fr, er = 0.13f * fr;
    for (float sx : {-1.0f, 1.0f}) {
        vec2 p = ey + vec2(sx * ex, 0);
        std::string kind = f.eyes;
        // A wink is split into the two existing kinds: round on the left, happy on the right.
        if (kind == "wink") kind = sx < 0 ? "round" : "happy";
        if (kind == "round") {
            c.draw_circle(p, er, navy);
            c.draw_circle(p + vec2(-0.3f * er, -0.35f * er), 0.35f * er, Color(1));
        } else if (kind == "happy") {
            // With y downwards, these angles cover the top of the circle, so the closed eye curves
            // upwards. The centre is lowered to keep the arc level with the other eyes.
            c.draw_arc(p + vec2(0, 0.4f * er), er, 1.15f * PI, 1.85f * PI, 10, navy, lw);
        } else if (kind == "sleepy") {
            c.draw_line(p - vec2(er, 0), p + vec2(er, 0), navy, lw);
        } else if (kind == "star") {
            std::vector<vec2> star;
            for (int i = 0; i < 10; ++i) {
                float a = -PI / 2 + 2 * PI * float(i) / 10.0f;
                // Even points lie on the outer radius and odd ones on the inner, giving five tips;
                // the first, at -PI / 2, points straight up.
                float r = (i % 2 == 0) ? 1.3f * er : 0.55f * er;
                star.push_back(p + vec2(r * std::cos(a), r * std::sin(a)));
            }
            c.draw_polygon(star, hex("ffc928"));
            c.draw_polyline(star, navy, 0.5f * lw, true);
        }
    }
    if (f.glasses) {
        for (float sx : {-1.0f, 1.0f})
            c.draw_arc(ey + vec2(sx * ex, 0), 2 * er, 0, 2 * PI, 24, navy, 0.8f * lw);
        // The bridge joins the lenses' inner edges. They have radius 0.26 fr and stand 0.36 fr
        // from the middle, so it is 0.2 fr long.
        c.draw_line(ey + vec2(-ex + 2 * er, 0), ey + vec2(ex - 2 * er, 0), navy, 0.8f * lw);
    }

    const vec2 m = fc + vec2(0, 0.46f * fr);
    const float mw = 0.26f * fr;
    // The arc runs through the bottom of its circle, stopping 0.35 radians short of horizontal at
    // both ends; "smile" and "tongue" share it.
    auto smile = [&] { c.draw_arc(m + vec2(0, -0.6f * mw), mw, 0.35f, PI - 0.35f, 14, navy, lw); };
    if (f.mouth == "smile") {
        smile();
    } else if (f.mouth == "grin") {
        std::vector<vec2> g;
        for (int i = 0; i <= 12; ++i) {
            float a = PI * float(i) / 12.0f;
            // sin is never negative here, so this is a half disc with its flat side up.
            g.push_back(m + vec2(1.1f * mw * std::cos(a), 0.9f * mw * std::sin(a) - 0.25f * mw));
        }
        c.draw_polygon(g, navy);
        c.draw_circle(m + vec2(0, 0.35f * mw), 0.38f * mw, hex("ff7a7a"));
    } else if (f.mouth == "o") {
        c.draw_circle(m, 0.42f * mw, navy);
    } else if (f.mouth == "tongue") {
        smile();
        c.draw_circle(m + vec2(0.25f * mw, 0.42f * mw), 0.3f * mw, hex("ff7a8c"));
    } else if (f.mouth == "smirk") {
        // The right end climbs higher than the left because the arc starts at 0.5 but stops 0.9
        // short of PI.
        c.draw_arc(m + vec2(0.3f * mw, -0.7f * mw), 0.9f * mw, 0.5f, PI - 0.9f, 12, navy, lw);
    }
    // Last, so that the hat lies over the head and fringe.
    _hat(c, f, fc, fr, lw);
}
