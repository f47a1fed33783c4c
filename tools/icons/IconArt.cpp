/*
 * Keeps a table from icon name to a drawing function and runs the one asked for on the caller's
 * canvas. Small helpers give shapes their navy outline by painting a larger navy form and then a
 * coloured one over it, or a box with a border. Within an icon the order of calls is the stacking
 * order, so later shapes hide the joints of earlier ones. Coordinates assume a 128 unit square
 * with y pointing down, so angles grow clockwise on screen. The table and the title font are built
 * on first use and then shared.
 */
#include "IconArt.h"

#include <cmath>
#include <functional>
#include <map>

#include "engine/core/Files.h"

using engine::Canvas;
using engine::Color;
using engine::Rect2;
using engine::with_alpha;
using glm::vec2;

namespace icons {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float OL = 6.0f;  // outline width

Color hex(const char* h) {
    return engine::color_hex(h);
}
const Color NAVY = hex("1c2547");
const Color WHITE(1, 1, 1, 1);

// A closed shape: navy stroke with rounded corners, then the fill.
void poly(Canvas& c, const std::vector<vec2>& pts, Color fill) {
    // The stroke is centred on the edge, so a width of 12 puts 6 units outside the shape and 6
    // inside. The discs of radius 6 at the points round off the outer corners.
    c.draw_polyline(pts, NAVY, 2 * OL, true);
    for (auto& p : pts) c.draw_circle(p, OL, NAVY);
    c.draw_polygon(pts, NAVY);
    // This covers the inner half of the first stroke. The last stroke, 6 wide, takes 3 units back,
    // leaving an outline of 6 outside the edge and 3 inside. Callers pass concave outlines too,
    // such as the notch between the trouser legs, so the polygon fill has to cope with them.
    c.draw_polygon(pts, fill);
    // The fill shrinks back inside the stroke's inner edge.
    c.draw_polyline(pts, NAVY, OL, true);
}

void circle(Canvas& c, vec2 p, float r, Color fill) {
    // The rim straddles r: for r = 50 the navy disc reaches 53 and the fill stops at 47. The
    // radius must therefore be more than 3.
    c.draw_circle(p, r + OL * 0.5f, NAVY);
    c.draw_circle(p, r - OL * 0.5f, fill);
}

void rrect(Canvas& c, Rect2 r, float rad, Color fill) {
    // Growing the box and its corner radius by the same 3 units keeps the corners concentric with
    // r. A box from x = 10 to 118 reaches from 7 to 121 with its outline.
    c.draw_box(r.grown(OL * 0.5f), fill, glm::vec4(rad + OL * 0.5f), glm::vec4(OL), NAVY);
}

// Draws a thick band along a circle, w wide with 6 units of navy on either side. Without caps the
// ends are cut flat and get no outline of their own, which suits ends that another shape will
// cover.
void arc(Canvas& c, vec2 p, float r, float a0, float a1, float w, Color fill, bool caps = true) {
    c.draw_arc(p, r, a0, a1, 48, NAVY, w + 2 * OL);
    vec2 e0 = p + r * vec2(std::cos(a0), std::sin(a0)), e1 = p + r * vec2(std::cos(a1), std::sin(a1));
    if (caps) {
        // Both navy caps come before the coloured band; painted later, they would cover its ends.
        c.draw_circle(e0, w * 0.5f + OL, NAVY);
        c.draw_circle(e1, w * 0.5f + OL, NAVY);
    }
    c.draw_arc(p, r, a0, a1, 48, fill, w);
    if (caps) {
        c.draw_circle(e0, w * 0.5f, fill);
        c.draw_circle(e1, w * 0.5f, fill);
    }
}

[[maybe_unused]] std::vector<vec2> star_pts(vec2 ctr, float r0, float r1, int n, float rot) {
    std::vector<vec2> p;
    for (int k = 0; k < 2 * n; ++k) {
        float a = rot + float(k) * PI / float(n);
        float r = (k % 2) ? r1 : r0;
        p.push_back(ctr + r * vec2(std::cos(a), std::sin(a)));
    }
    return p;
}

engine::FontRef title() {
    // Loaded on the first call and kept for the rest of the run, including a failed result, which
    // is not tried again.
    static engine::FontRef f = engine::Font::load(engine::data_path("assets/fonts/LilitaOne-Regular.ttf"));
    return f;
}

void glyph(Canvas& c, const char* text, vec2 centre, float size, Color fill) {
    auto f = title();
    // Without the font the icon is still drawn, only without its letter.
    if (!f) return;
    engine::TextParams p;
    p.font = f;
    p.size = size;
    auto lay = engine::layout_text(text, p);
    // Centres the layout's box rather than the visible ink, so a glyph with uneven space around it
    // may need its centre nudged by the caller.
    vec2 tl = centre - vec2(lay.width, lay.height) * 0.5f;
    engine::TextStyle st;
    st.color = fill;
    st.outline = int(OL);
    st.outline_color = NAVY;
    c.draw_layout(lay, tl, st);
}

using Art = std::function<void(Canvas&)>;

const std::map<std::string, Art>& art() {
    // Being a std::map, the table is sorted by name whatever the order of entries here, and
    // names() passes that order on. A new icon needs only an entry in this list.
    static const std::map<std::string, Art> m = {
        {"coin",
         [](Canvas& c) {
             circle(c, {64, 64}, 50, hex("e39a12"));
             // The darker gold stays visible as a ring between radius 38 and 47, where the outer
             // fill ends.
             c.draw_circle({64, 64}, 38, hex("ffd23f"));
             c.draw_box(Rect2(58, 38, 12, 52), hex("f1b52a"), glm::vec4(6));
             c.draw_arc({64, 64}, 30, 1.1f * PI, 1.45f * PI, 12, with_alpha(WHITE, 0.6f), 5);
         }},
        {"money",
         [](Canvas& c) {
             rrect(c, Rect2(10, 30, 108, 68), 10, hex("3fbf6a"));
             c.draw_box(Rect2(20, 40, 88, 48), hex("5fd884"), glm::vec4(6));
             c.draw_circle({64, 64}, 20, hex("2e9e55"));
             glyph(c, "$", {64, 64}, 36, hex("e9ffe9"));
         }},
        {"backpack",
         [](Canvas& c) {
             // The handle goes first so that the body, whose top is at y = 28, hides its lower
             // ends.
             arc(c, {64, 30}, 18, PI, 2 * PI, 8, hex("8a4f24"));
             rrect(c, Rect2(22, 28, 84, 90), 24, hex("c9773a"));
             rrect(c, Rect2(22, 28, 84, 36), 18, hex("a85f2c"));
             rrect(c, Rect2(40, 76, 48, 30), 10, hex("e08d4a"));
             circle(c, {64, 62}, 7, hex("ffd23f"));
         }},
        {"chest",
         [](Canvas& c) {
             rrect(c, Rect2(14, 54, 100, 58), 10, hex("b8692f"));
             poly(c, {{14, 56}, {14, 40}, {30, 20}, {98, 20}, {114, 40}, {114, 56}}, hex("d98a45"));
             // A navy bar from y = 52 to 60 covers the seam between base and lid; the lock plate
             // drawn later spans it.
             c.draw_rect(Rect2(14, 52, 100, 8), NAVY);
             rrect(c, Rect2(28, 54, 12, 58), 2, hex("ffd23f"));
             rrect(c, Rect2(88, 54, 12, 58), 2, hex("ffd23f"));
             rrect(c, Rect2(54, 46, 20, 26), 5, hex("ffd23f"));
             c.draw_circle({64, 58}, 4, NAVY);
         }},
        {"check",
         [](Canvas& c) {
             // The whole tick is laid down in navy, 34 wide, before any green. Discs of half the
             // stroke width round the ends and the bend in both passes.
             c.draw_polyline({{24, 66}, {52, 94}, {106, 34}}, NAVY, 22 + 2 * OL);
             for (vec2 p : {vec2(24, 66), vec2(52, 94), vec2(106, 34)}) c.draw_circle(p, 11 + OL, NAVY);
             c.draw_polyline({{24, 66}, {52, 94}, {106, 34}}, hex("4cd964"), 22);
             for (vec2 p : {vec2(24, 66), vec2(52, 94), vec2(106, 34)}) c.draw_circle(p, 11, hex("4cd964"));
         }},
        {"close",
         [](Canvas& c) {
             c.draw_line({30, 30}, {98, 98}, NAVY, 22);
             c.draw_line({98, 30}, {30, 98}, NAVY, 22);
             for (vec2 p : {vec2(30, 30), vec2(98, 98), vec2(98, 30), vec2(30, 98)})
                 c.draw_circle(p, 11, NAVY);
         }},
        {"emote",
         [](Canvas& c) {
             circle(c, {64, 64}, 50, hex("ffd23f"));
             c.draw_box(Rect2(42, 38, 12, 20), NAVY, glm::vec4(6));
             c.draw_box(Rect2(74, 38, 12, 20), NAVY, glm::vec4(6));
             // Angles from 27 to 153 degrees lie below the centre, which turns the arc into a
             // smile.
             c.draw_arc({64, 66}, 28, 0.15f * PI, 0.85f * PI, 24, NAVY, 8);
             c.draw_circle({34, 74}, 8, with_alpha(hex("ff7b6b"), 0.7f));
             c.draw_circle({94, 74}, 8, with_alpha(hex("ff7b6b"), 0.7f));
         }},
        {"hat",
         [](Canvas& c) {
             rrect(c, Rect2(12, 86, 104, 20), 10, hex("6a35c2"));
             rrect(c, Rect2(32, 24, 64, 68), 12, hex("a66bff"));
             c.draw_rect(Rect2(32, 70, 64, 12), hex("ffc83a"));
             // The two lines overlap the band's edges by a unit each, so no purple shows between
             // them.
             c.draw_rect(Rect2(32, 68, 64, 3), NAVY);
             c.draw_rect(Rect2(32, 81, 64, 3), NAVY);
         }},
        {"lock",
         [](Canvas& c) {
             // From PI to 2 PI is the upper half of the circle. The flat ends stop at y = 54,
             // where the body drawn afterwards covers them.
             arc(c, {64, 54}, 26, PI, 2 * PI, 12, hex("aab0bf"), false);
             c.draw_rect(Rect2(32, 50, 12 + 0.1f, 8), hex("aab0bf"));
             rrect(c, Rect2(24, 54, 80, 62), 14, hex("ffc83a"));
             c.draw_circle({64, 80}, 8, NAVY);
             c.draw_box(Rect2(60, 82, 8, 20), NAVY, glm::vec4(4));
         }},
        {"magnet",
         [](Canvas& c) {
             // The lower half circle forms the bend. Its band is centred 34 from x = 64 and is 24
             // wide, so it spans 18 to 42 and 86 to 110, exactly the bars' columns. Change radius,
             // width or bars together.
             arc(c, {64, 58}, 34, 0, PI, 24, hex("ff5a4e"), false);
             rrect(c, Rect2(18, 22, 24, 38), 2, hex("ff5a4e"));
             rrect(c, Rect2(86, 22, 24, 38), 2, hex("ff5a4e"));
             rrect(c, Rect2(18, 10, 24, 16), 2, WHITE);
             rrect(c, Rect2(86, 10, 24, 16), 2, WHITE);
         }},
        {"pants",
         [](Canvas& c) {
             poly(c, {{28, 14}, {100, 14}, {108, 114}, {74, 114}, {64, 50}, {54, 114}, {20, 114}},
                  hex("3d9bff"));
             c.draw_rect(Rect2(28, 28, 72, 4), NAVY);
         }},
        {"pet",
         [](Canvas& c) {
             circle(c, {64, 84}, 30, hex("ff9a2e"));
             circle(c, {28, 54}, 13, hex("ff9a2e"));
             circle(c, {50, 28}, 14, hex("ff9a2e"));
             circle(c, {78, 28}, 14, hex("ff9a2e"));
             circle(c, {100, 54}, 13, hex("ff9a2e"));
             c.draw_circle({54, 76}, 6, with_alpha(WHITE, 0.5f));
         }},
        {"portal",
         [](Canvas& c) {
             circle(c, {64, 64}, 52, hex("6a35c2"));
             c.draw_circle({64, 64}, 38, hex("a66bff"));
             c.draw_circle({64, 64}, 24, hex("d2b3ff"));
             c.draw_circle({64, 64}, 10, WHITE);
             c.draw_arc({64, 64}, 44, -0.9f * PI, -0.4f * PI, 16, with_alpha(WHITE, 0.8f), 5);
             c.draw_arc({64, 64}, 31, 0.1f * PI, 0.6f * PI, 16, with_alpha(WHITE, 0.7f), 4);
         }},
        {"range",
         [](Canvas& c) {
             circle(c, {64, 64}, 52, WHITE);
             c.draw_circle({64, 64}, 40, hex("ff5a4e"));
             c.draw_circle({64, 64}, 28, WHITE);
             c.draw_circle({64, 64}, 16, hex("ff5a4e"));
             c.draw_arc({64, 64}, 52, 0, 2 * PI, 64, NAVY, 3);
         }},
        {"rate",
         [](Canvas& c) {
             rrect(c, Rect2(54, 6, 20, 14), 4, hex("aab0bf"));
             circle(c, {64, 70}, 48, WHITE);
             // The sector runs from straight up to 27 degrees below the horizontal, and the two
             // hands lie roughly along its edges.
             c.draw_ring_sector({64, 70}, 0, 36, -0.5f * PI, 0.15f * PI, 24, hex("4cd964"));
             c.draw_line({64, 70}, {64, 40}, NAVY, 7);
             c.draw_line({64, 70}, {86, 80}, NAVY, 7);
             c.draw_circle({64, 70}, 7, NAVY);
         }},
        {"rebirth",
         [](Canvas& c) {
             const vec2 ctr(64, 66);
             const float r = 38, a0 = -0.3f * PI;
             arc(c, ctr, r, a0, 1.25f * PI, 18, hex("4cd964"));
             // radial points outwards from the centre at the arc's start, and back points along
             // the circle against the direction of drawing, so the arrow head leads away from the
             // band.
             vec2 radial(std::cos(a0), std::sin(a0)), back(std::sin(a0), -std::cos(a0));
             vec2 at = ctr + r * radial;
             // The tip lies 26 units beyond the start, near (65, 20). The base is 48 wide, well
             // over the band's 18, and sits 4 units inside it so that no gap opens.
             poly(c,
                  {at + back * 26.0f, at + radial * 24.0f - back * 4.0f, at - radial * 24.0f - back * 4.0f},
                  hex("4cd964"));
         }},
        {"sell",
         [](Canvas& c) {
             poly(c, {{58, 10}, {114, 10}, {114, 66}, {62, 118}, {10, 66}}, hex("ffc83a"));
             circle(c, {94, 30}, 8, hex("fff6e3"));
             glyph(c, "$", {62, 68}, 44, WHITE);
         }},
        {"settings",
         [](Canvas& c) {
             std::vector<vec2> gear;
             for (int k = 0; k < 8; ++k) {
                 float a = float(k) * PI / 4.0f;
                 const float base = 40, tip = 54;
                 // Each of the 8 teeth adds four points in order of rising angle, 32 in all, so
                 // the outline never crosses itself. A tooth is 0.54 radians wide at the base and
                 // they are about 0.785 apart, which leaves a gap of about 0.245.
                 for (auto [r, d] : {std::pair{base, -0.27f}, {tip, -0.17f}, {tip, 0.17f}, {base, 0.27f}})
                     gear.push_back(vec2(64, 64) + r * vec2(std::cos(a + d), std::sin(a + d)));
             }
             poly(c, gear, WHITE);
             circle(c, {64, 64}, 16, hex("2c3a68"));
         }},
        {"shirt",
         [](Canvas& c) {
             poly(c,
                  {{42, 14},
                   {54, 22},
                   {74, 22},
                   {86, 14},
                   {118, 34},
                   {104, 58},
                   {92, 52},
                   {92, 114},
                   {36, 114},
                   {36, 52},
                   {24, 58},
                   {10, 34}},
                  hex("ff5a4e"));
             c.draw_arc({64, 16}, 12, 0.1f * PI, 0.9f * PI, 12, NAVY, 5);
         }},
        {"shoes",
         [](Canvas& c) {
             poly(c, {{14, 50}, {48, 50}, {60, 66}, {104, 76}, {116, 92}, {114, 102}, {14, 102}},
                  hex("3d9bff"));
             // The sole comes after the upper and hides its lower edge at y = 102.
             rrect(c, Rect2(10, 96, 108, 16), 7, WHITE);
             c.draw_line({52, 70}, {62, 62}, WHITE, 5);
             c.draw_line({64, 76}, {74, 68}, WHITE, 5);
         }},
        {"speed",
         [](Canvas& c) {
             poly(c, {{76, 6}, {26, 72}, {60, 72}, {46, 122}, {102, 50}, {68, 50}, {86, 6}}, hex("ffc83a"));
         }},
        {"up",
         [](Canvas& c) {
             poly(c, {{64, 12}, {114, 64}, {84, 64}, {84, 112}, {44, 112}, {44, 64}, {14, 64}}, WHITE);
         }},
        {"wallet",
         [](Canvas& c) {
             rrect(c, Rect2(14, 24, 90, 30), 12, hex("6a35c2"));
             rrect(c, Rect2(10, 36, 108, 78), 16, hex("a66bff"));
             // The clasp reaches x = 120, just past the wallet's edge at 118, so it seems to wrap
             // around it.
             rrect(c, Rect2(76, 60, 44, 30), 10, hex("6a35c2"));
             c.draw_circle({92, 75}, 6, hex("ffc83a"));
         }},
    };
    return m;
}

}  // namespace

// Taken from the drawing table once, so each name listed here is one that draw() accepts. The
// reference stays valid for the rest of the run.
const std::vector<std::string>& names() {
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        for (auto& [k, f] : art()) v.push_back(k);
        return v;
    }();
    return n;
}

// Neither begins nor clears the canvas: the caller must have called begin, with room for SIZE by
// SIZE units. An unknown name leaves the canvas untouched.
bool draw(const std::string& name, Canvas& c) {
    auto it = art().find(name);
    if (it == art().end()) return false;
    it->second(c);
    return true;
}

}  // namespace icons
