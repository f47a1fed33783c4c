/*
 * Turns drawing calls into vertices, indices and batches that a renderer can read back afterwards.
 * begin() empties the lists and resets the state, so it comes first in a frame. Boxes, pictures
 * and glyphs become single quads through _quad, while strokes and polygons become triangle meshes
 * through _vert; both write the current clip, opacity and tint into the vertices, so a later state
 * change leaves earlier draws alone. The batch is settled before triangles are added, because _tri
 * counts into the last one. mark, keep and replay copy a stretch of this output and append it
 * again later.
 */
#include "engine/ui/Canvas.h"

#include <cmath>
#include <polyclipping/clipper.hpp>

#include "engine/text/GlyphAtlas.h"
#include "engine/ui/ImageAtlas.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Positive when b turns from a the way +x turns to +y: (1,0) and (0,1) give 1. The winding, ear
// and crossing tests below rely on this sign.
float cross2(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Shoelace sum, positive for the winding +x to +y: the square (0,0), (1,0), (1,1), (0,1) sums to 2
// and returns 1. An empty span returns 0.
float signed_area(std::span<const glm::vec2> p) {
    float a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) a += cross2(p[i], p[(i + 1) % n]);
    return a * 0.5f;
}

// The finite points without repeats, into out.
void dedupe(std::span<const glm::vec2> pts, bool closed, std::vector<glm::vec2>& out) {
    out.clear();
    for (auto& p : pts) {
        // A single NaN or infinite point would spread through the normals of its neighbours, so it
        // is left out and the neighbours join up.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // Compared with the last point kept, so just consecutive repeats go; a path may still
        // revisit a place later. _stroke and _fill normalize the step between neighbours, which a
        // zero length would turn into NaN.
        if (out.empty() || glm::length(p - out.back()) > 1e-4f) out.push_back(p);
    }
    // A closed path given with its first point repeated at the end would have a zero-length
    // closing edge.
    if (closed && out.size() > 2 && glm::length(out.front() - out.back()) <= 1e-4f) out.pop_back();
}

// Proper crossing of segments ab and cd (touching ends do not count).
bool segments_cross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    float d1 = cross2(b - a, c - a), d2 = cross2(b - a, d - a), d3 = cross2(d - c, a - c),
          d4 = cross2(d - c, b - c);
    // Each segment must have the other's ends strictly on opposite sides. A zero, meaning an end
    // on the other's line, fails the test.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// No two edges of the closed polygon cross.
bool is_simple(std::span<const glm::vec2> p) {
    // Compares pairs of edges that share no corner, n(n-3)/2 of them: 1952 for 64 points. That
    // quadratic cost is why draw_polygon limits the size it asks about.
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (segments_cross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

bool point_in_tri(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    float d1 = cross2(b - a, p - a), d2 = cross2(c - b, p - b), d3 = cross2(a - c, p - c);
    // The three signs agree for a point inside, whichever way the triangle winds. A zero counts as
    // neither sign, so a point on an edge is reported as inside and blocks an ear there.
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

}  // namespace

// Reads RRGGBB or RRGGBBAA, with or without a leading '#', in either letter case. Null, another
// length or a non-hex digit gives opaque black. "#ff8000" becomes 1, 128/255, 0 with alpha 1.
Color color_hex(const char* hex) {
    if (!hex) return Color(0, 0, 0, 1);
    std::string_view s(hex);
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    if (s.size() != 6 && s.size() != 8) return Color(0, 0, 0, 1);
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = s[i * 2 + size_t(k)];
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return Color(0, 0, 0, 1);
            // Two digits make one byte: "80" is 8 * 16 + 0 = 128.
            v = v * 16 + d;
        }
        ch[i] = float(v) / 255.0f;
    }
    return Color(ch[0], ch[1], ch[2], ch[3]);
}

std::vector<uint32_t> triangulate_polygon(std::span<const glm::vec2> pts) {
    std::vector<uint32_t> tris, work;
    triangulate_polygon(pts, tris, work);
    return tris;
}

// Cuts off one convex corner at a time until three points remain; a square gives one ear plus the
// last triangle, six indices. Fewer than three points give an empty list. The work list must be a
// different vector from tris, since both change during the loop.
void triangulate_polygon(std::span<const glm::vec2> pts, std::vector<uint32_t>& tris,
                         std::vector<uint32_t>& idx) {
    tris.clear();
    size_t n = pts.size();
    if (n < 3) return;
    idx.resize(n);
    bool ccw = signed_area(pts) > 0;
    // Walks the points backwards when the area is not positive, so that a convex corner has a
    // positive cross product below for either winding.
    for (size_t i = 0; i < n; ++i) idx[i] = ccw ? uint32_t(i) : uint32_t(n - 1 - i);
    size_t guard = 0;
    // Each pass removes one index or leaves the loop, so it ends well within the n * n bound.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            // Leaves out near-flat corners too: their triangle would have next to no area.
            if (cross2(pts[b] - pts[a], pts[c] - pts[b]) <= 1e-9f) continue;  // reflex or flat
            bool inside = false;
            for (uint32_t o : idx) {
                if (o == a || o == b || o == c) continue;
                if (point_in_tri(pts[o], pts[a], pts[b], pts[c])) {
                    inside = true;
                    break;
                }
            }
            // An ear holding another remaining corner would cover ground outside the polygon.
            if (inside) continue;
            tris.insert(tris.end(), {a, b, c});
            idx.erase(idx.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Degenerate remainder (collinear points): drop a flat corner and go on.
            bool dropped = false;
            for (size_t i = 0; i < idx.size(); ++i) {
                uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i],
                         c = idx[(i + 1) % idx.size()];
                if (std::fabs(cross2(pts[b] - pts[a], pts[c] - pts[b])) <= 1e-6f) {
                    idx.erase(idx.begin() + long(i));
                    dropped = true;
                    break;
                }
            }
            // With neither an ear nor a flat corner left, the triangles found so far stand and the
            // remainder is not filled.
            if (!dropped) break;
        }
    }
    if (idx.size() == 3) tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
}

UiUniforms::UiUniforms(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) set(e.name, e.value);
}

// Names are matched by their characters, not by pointer, but the pointer itself is stored.
// Replacing still works in a full list, because the search runs before the limit is checked; a
// null name is refused.
bool UiUniforms::set(const char* name, const UiUniform& value) {
    if (!name) return false;
    for (int k = 0; k < _n; ++k)
        if (std::string_view(_e[size_t(k)].name) == name) {
            _e[size_t(k)].value = value;
            return true;
        }
    if (_n >= MAX) return false;
    _e[size_t(_n++)] = Entry{name, value};
    return true;
}

void Canvas::begin(glm::vec2 target_px, float px_per_unit) {
    // Clearing a vector keeps its capacity, so later frames of similar size reuse the memory.
    _v.clear();
    _i.clear();
    _b.clear();
    _xf = Xform2{};
    _opacity = 1.0f;
    _tint = glm::vec3(1.0f);
    // Feather widths and glyph positions are divided by this, so zero, negative and NaN values
    // become 1.
    _ppu = px_per_unit > 0 ? px_per_unit : 1.0f;
    _target = target_px;
    clear_clip();
}

// Replaces the clip without applying the transform, unlike intersect_clip, which maps its
// rectangle first.
void Canvas::set_clip(const Rect2& r) {
    _clip = glm::vec4(r.pos, r.end());
}
void Canvas::intersect_clip(const Rect2& local) {
    Rect2 g = _xf.apply(local);
    // The larger of the near corners and the smaller of the far ones: clip (0,0,100,100) with
    // (50,50,200,80) leaves (50,50,100,80). Rectangles that do not meet leave an end before its
    // start, which encloses nothing.
    _clip = glm::vec4(glm::max(glm::vec2(_clip.x, _clip.y), g.pos),
                      glm::min(glm::vec2(_clip.z, _clip.w), g.end()));
}

void Canvas::clear_clip() {
    // A huge rectangle stands for no clip, so vertices and intersect_clip need no special case.
    _clip = glm::vec4(-1e9f, -1e9f, 1e9f, 1e9f);
}

void Canvas::_ensure_batch() {
    // A batch with a shader is closed once it has indices. While it is still empty it stays
    // current, which lets draw_shader_rect put its own quad into the batch it has just opened.
    if (_b.empty() || (_b.back().shader && _b.back().count > 0)) {
        UiBatch b;
        b.first = uint32_t(_i.size());
        _b.push_back(std::move(b));
    }
}

// -1 or null means the draw does not use that kind of picture. A batch takes on pages as they
// come: one holding glyph page 0 can add image page 2 and stay, but a request for glyph page 1
// starts a new batch. Call it before adding vertices, and read _b.back() after it.
void Canvas::_need(int glyph_page, int image_page, Texture* external) {
    _ensure_batch();
    UiBatch* b = &_b.back();
    bool fits = (glyph_page < 0 || b->glyph_page < 0 || b->glyph_page == glyph_page) &&
                (image_page < 0 || b->image_page < 0 || b->image_page == image_page) &&
                (!external || !b->external || b->external == external);
    if (!fits) {
        UiBatch nb;
        nb.first = uint32_t(_i.size());
        _b.push_back(std::move(nb));
        b = &_b.back();
    }
    if (glyph_page >= 0) b->glyph_page = glyph_page;
    if (image_page >= 0) b->image_page = image_page;
    if (external) b->external = external;
}

// Takes corners that are already transformed, in order around the quad, since it is split along
// the diagonal from 0 to 2. Opacity scales alpha and tint scales red, green and blue, for the
// border colour as well as the fill.
void Canvas::_quad(const glm::vec2 p[4], const glm::vec2 uv[4], Color c, glm::vec4 box, glm::vec4 radii,
                   glm::vec4 borders, Color c2, glm::vec4 extra) {
    _ensure_batch();
    uint32_t base = uint32_t(_v.size());
    c.a *= _opacity;
    c2.a *= _opacity;
    c = Color(glm::vec3(c) * _tint, c.a);
    c2 = Color(glm::vec3(c2) * _tint, c2.a);
    for (int k = 0; k < 4; ++k) _v.push_back(UiVertex{p[k], uv[k], c, box, radii, borders, c2, _clip, extra});
    _tri(base, base + 1, base + 2);
    _tri(base, base + 2, base + 3);
}

void Canvas::_rect_quad(const Rect2& r, Rect2 uv, Color c, int mode, int slot) {
    glm::vec2 p[4] = {_xf.apply(r.pos), _xf.apply(glm::vec2(r.end().x, r.pos.y)), _xf.apply(r.end()),
                      _xf.apply(glm::vec2(r.pos.x, r.end().y))};
    glm::vec2 t[4] = {uv.pos, {uv.end().x, uv.pos.y}, uv.end(), {uv.pos.x, uv.end().y}};
    _quad(p, t, c, glm::vec4(0, 0, float(mode), float(slot)));
}

// Transforms the point itself, unlike _quad, and returns its index. The extra alpha factor is what
// feathers an edge: 0 on the outer rim, full inside. It adds no batch, so callers do that first.
uint32_t Canvas::_vert(glm::vec2 local, Color c, float alpha) {
    c.a *= alpha * _opacity;
    c = Color(glm::vec3(c) * _tint, c.a);
    _v.push_back(UiVertex{_xf.apply(local), glm::vec2(0), c, glm::vec4(0, 0, MODE_COLOR, -1), glm::vec4(0),
                          glm::vec4(0), Color(0), _clip, glm::vec4(0)});
    return uint32_t(_v.size() - 1);
}

void Canvas::draw_rect(const Rect2& r, Color c) {
    if (r.size.x <= 0 || r.size.y <= 0 || c.a <= 0) return;
    _rect_quad(r, Rect2(0, 0, 1, 1), c, MODE_COLOR, -1);
}

void Canvas::draw_rect_outline(const Rect2& r, Color c, float width) {
    glm::vec2 a = r.pos, b = r.end();
    const glm::vec2 pts[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
    draw_polyline(pts, c, width, true, false);
}

void Canvas::draw_box(const Rect2& r, Color fill, glm::vec4 radii, glm::vec4 borders, Color border) {
    if (r.size.x <= 0 || r.size.y <= 0) return;
    glm::vec2 half = r.size * 0.5f;
    float lim = std::min(half.x, half.y);
    // A radius above half the shorter side would make corners overlap: a 40 by 20 box asked for
    // radius 50 gets 10.
    radii = glm::clamp(radii, glm::vec4(0), glm::vec4(lim));
    borders = glm::max(borders, glm::vec4(0));
    // The margin is 1.5 target pixels expressed in local units, leaving room for the soft edge
    // outside the box: scale 1 at 2 pixels per unit gives 0.75. The floor avoids dividing by zero.
    float grow = 1.5f / std::max(1e-4f, _xf.scale.x * _ppu);
    Rect2 q = r.grown(grow);
    glm::vec2 c = r.center();
    glm::vec2 lp[4] = {q.pos, {q.end().x, q.pos.y}, q.end(), {q.pos.x, q.end().y}};
    glm::vec2 p[4], uv[4];
    for (int k = 0; k < 4; ++k) {
        p[k] = _xf.apply(lp[k]);
        // The offset from the centre goes into uv, untransformed, in the same units as half, radii
        // and borders.
        uv[k] = lp[k] - c;
    }
    _quad(p, uv, fill, glm::vec4(half, float(MODE_BOX), -1), radii, borders, border);
}

void Canvas::draw_style_box(const StyleBox& s, const Rect2& r) {
    if (s.empty) return;
    glm::vec4 radii(s.radius_tl, s.radius_tr, s.radius_br, s.radius_bl);
    // The shadow is recorded first so the box covers it, and it is drawn even when the box itself
    // turns out invisible and returns below.
    if (s.shadow_size > 0 && s.shadow_color.a > 0) {
        Rect2 sr(r.pos + s.shadow_offset, r.size);
        float sz = s.shadow_size;
        // The quad has to reach as far as the blur does, plus a unit, or the shadow would end in a
        // hard line.
        Rect2 q = sr.grown(sz + 1);
        glm::vec2 c = sr.center(), half = sr.size * 0.5f;
        glm::vec2 lp[4] = {q.pos, {q.end().x, q.pos.y}, q.end(), {q.pos.x, q.end().y}};
        glm::vec2 p[4], uv[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = _xf.apply(lp[k]);
            uv[k] = lp[k] - c;
        }
        float lim = std::min(half.x, half.y);
        _quad(p, uv, s.shadow_color, glm::vec4(half, float(MODE_SHADOW), -1),
              glm::clamp(radii, glm::vec4(0), glm::vec4(lim)), glm::vec4(0), Color(0),
              glm::vec4(sz, 0, 0, 0));
    }
    glm::vec4 borders(s.border_left, s.border_top, s.border_right, s.border_bottom);
    // Without a centre the fill is transparent, yet the box is still drawn if it has a visible
    // border.
    Color fill = s.draw_center ? s.bg : with_alpha(s.bg, 0);
    bool has_border = borders != glm::vec4(0) && s.border_color.a > 0;
    if (fill.a <= 0 && !has_border) return;
    // A plain box without smoothing goes out as a flat rectangle, with no margin or rounded edge.
    if (!s.anti_aliased && radii == glm::vec4(0) && !has_border) {
        draw_rect(r, fill);
        return;
    }
    draw_box(r, fill, radii, has_border ? borders : glm::vec4(0), s.border_color);
}

void Canvas::draw_circle(glm::vec2 c, float radius, Color col) {
    // Written this way round so that a NaN radius is refused too.
    if (!(radius > 0)) return;
    draw_box(Rect2(c - radius, glm::vec2(2 * radius)), col, glm::vec4(radius));
}

void Canvas::draw_texture_rect(const TextureRef& t, const Rect2& r, Color modulate, Rect2 uv) {
    if (!t || r.size.x <= 0 || r.size.y <= 0) return;
    ImageAtlas::Entry e = ImageAtlas::instance().get(t);
    if (e.page >= 0) {
        _need(-1, e.page, nullptr);
        // Maps the requested part into the picture's place on the page: the left half of an entry
        // at (0.5, 0) sized 0.25 by 0.25 becomes (0.5, 0) sized 0.125 by 0.25.
        Rect2 auv(e.uv.pos + uv.pos * e.uv.size, uv.size * e.uv.size);
        _rect_quad(r, auv, modulate, MODE_TEXTURE, 0);
    } else {
        _need(-1, -1, t.get());
        // The batch stores a raw pointer in external, so this reference keeps the texture alive
        // with it. It must follow _need, which may have opened a new batch.
        _b.back().keep = t;
        _rect_quad(r, uv, modulate, MODE_EXTERNAL, 0);
    }
}

void Canvas::draw_texture_fit(const TextureRef& t, const Rect2& r, Color modulate) {
    if (!t) return;
    glm::vec2 ts = glm::vec2(t->size());
    if (ts.x <= 0 || ts.y <= 0) return;
    // The tighter side decides: a 200 by 100 picture in a 100 by 100 rectangle gets 0.5 and is
    // drawn 100 by 50, centred. Small pictures are enlarged the same way.
    float k = std::min(r.size.x / ts.x, r.size.y / ts.y);
    glm::vec2 s = ts * k;
    draw_texture_rect(t, Rect2(r.center() - s * 0.5f, s), modulate);
}

// Builds a band with four vertices per point, across the line: clear rim, solid edge, solid edge,
// clear rim. The input must not be _pts, which dedupe clears before reading.
void Canvas::_stroke(std::span<const glm::vec2> in, Color col, float width, bool closed, bool aa) {
    dedupe(in, closed, _pts);
    const std::vector<glm::vec2>& pts = _pts;
    size_t n = pts.size();
    if (n < 2 || !(width > 0) || col.a <= 0) return;
    // Closing a two-point path would draw the same segment twice, doubling a translucent colour.
    if (n == 2) closed = false;
    float one = 1.0f / std::max(1e-4f, _xf.scale.x * _ppu);
    float feather = aa ? one : 0.0f;
    float hw = width * 0.5f;
    float alpha = 1.0f;
    float inner = hw - feather * 0.5f, outer = hw + feather * 0.5f;
    // A line thinner than the feather has no solid core, so it fades instead of narrowing. Width
    // 0.5 with feather 1 gives alpha 0.5, inner 0 and outer 0.75; width 2 keeps full alpha with
    // 0.5 and 1.5.
    if (inner < 0) {
        alpha = std::max(0.05f, width / std::max(feather, 1e-4f));
        inner = 0;
        outer = feather * 0.5f + hw;
    }
    _ensure_batch();
    uint32_t first = uint32_t(_v.size());
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 p = pts[i];
        bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
        glm::vec2 dp = has_prev ? glm::normalize(p - pts[(i + n - 1) % n]) : glm::vec2(0);
        glm::vec2 dn = has_next ? glm::normalize(pts[(i + 1) % n] - p) : glm::vec2(0);
        if (!has_prev) dp = dn;
        if (!has_next) dn = dp;
        glm::vec2 np(-dp.y, dp.x), nn(-dn.y, dn.x);
        glm::vec2 m = np + nn;
        float ml = glm::length(m);
        // On a full reversal the two normals cancel, and the next segment's normal is used.
        m = ml < 1e-4f ? nn : m / ml;
        float d = glm::dot(m, nn);
        // Lengthening the corner offset by 1/d keeps the band's width along both segments: a
        // right-angle turn has d about 0.707 and k about 1.414. Sharp turns are capped at 4 so
        // that the tip does not shoot far out.
        float k = d > 0.25f ? 1.0f / d : 4.0f;
        glm::vec2 mo = m * k;
        _vert(p + mo * outer, col, 0.0f);
        _vert(p + mo * inner, col, alpha);
        _vert(p - mo * inner, col, alpha);
        _vert(p - mo * outer, col, 0.0f);
    }
    size_t segs = closed ? n : n - 1;
    for (size_t s = 0; s < segs; ++s) {
        // The modulo joins the last point back to the first on a closed path; on an open one s + 1
        // stays below n.
        uint32_t a = first + uint32_t(s * 4), b = first + uint32_t(((s + 1) % n) * 4);
        for (uint32_t k = 0; k < 3; ++k) {
            _tri(a + k, b + k, b + k + 1);
            _tri(a + k, b + k + 1, a + k + 1);
        }
    }
}

// Fills the outline at full alpha, then adds a ring one target pixel further out at alpha 0. The
// ring shares the outline's vertices, so a smoothed square takes 8 vertices and 10 triangles.
// Neighbouring points must differ, as the normals divide by their distance.
void Canvas::_fill(std::span<const glm::vec2> pts, Color col, bool aa) {
    size_t n = pts.size();
    triangulate_polygon(pts, _tris, _work);
    const std::vector<uint32_t>& tris = _tris;
    if (tris.empty()) return;
    _ensure_batch();
    uint32_t first = uint32_t(_v.size());
    for (auto& p : pts) _vert(p, col, 1.0f);
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
        _tri(first + tris[t], first + tris[t + 1], first + tris[t + 2]);
    if (!aa) return;
    float feather = 1.0f / std::max(1e-4f, _xf.scale.x * _ppu);
    // For the square (0,0), (1,0), (1,1), (0,1) the sign is 1 and the first edge's normal is
    // (0,-1), pointing away from the inside. The other winding flips it.
    float sign = signed_area(pts) > 0 ? 1.0f : -1.0f;  // outward normal side
    uint32_t ring = uint32_t(_v.size());
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 p = pts[i];
        glm::vec2 dp = glm::normalize(p - pts[(i + n - 1) % n]), dn = glm::normalize(pts[(i + 1) % n] - p);
        // For counter-clockwise winding in y-down space the outside is to the left of travel.
        glm::vec2 np = glm::vec2(dp.y, -dp.x) * sign, nn = glm::vec2(dn.y, -dn.x) * sign;
        glm::vec2 m = np + nn;
        float ml = glm::length(m);
        m = ml < 1e-4f ? nn : m / ml;
        float d = glm::dot(m, nn);
        float k = d > 0.25f ? 1.0f / d : 4.0f;
        _vert(p + m * k * feather, col, 0.0f);
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t a = first + uint32_t(i), b = first + uint32_t((i + 1) % n);
        uint32_t oa = ring + uint32_t(i), ob = ring + uint32_t((i + 1) % n);
        _tri(a, b, ob);
        _tri(a, ob, oa);
    }
}

void Canvas::draw_polygon(std::span<const glm::vec2> in, Color col, bool aa) {
    dedupe(in, true, _pts);
    const std::vector<glm::vec2>& pts = _pts;
    if (pts.size() < 3 || col.a <= 0) return;
    // Most shapes are simple already: filled as they are, without the clipper's allocations.
    if (pts.size() <= 64 && is_simple(pts)) {
        _fill(pts, col, aa);
        return;
    }
    // Resolve self-intersections into simple pieces.
    const double S = 1024.0;
    ClipperLib::Path path;
    for (auto& p : pts)
        path.emplace_back(ClipperLib::cInt(std::llround(p.x * S)), ClipperLib::cInt(std::llround(p.y * S)));
    ClipperLib::Paths out;
    try {
        ClipperLib::SimplifyPolygon(path, out, ClipperLib::pftNonZero);
    } catch (...) {
        // If the clipper throws, the polygon is skipped and the canvas is left as it was, since
        // nothing has been recorded yet.
        return;
    }
    for (auto& piece : out) {
        if (piece.size() < 3) continue;
        _piece.clear();
        for (auto& ip : piece) _piece.emplace_back(float(double(ip.X) / S), float(double(ip.Y) / S));
        _fill(_piece, col, aa);
    }
}

void Canvas::draw_line(glm::vec2 a, glm::vec2 b, Color col, float width, bool aa) {
    const glm::vec2 pts[2] = {a, b};
    _stroke(pts, col, width, false, aa);
}

void Canvas::draw_polyline(std::span<const glm::vec2> pts, Color col, float width, bool closed, bool aa) {
    _stroke(pts, col, width, closed, aa);
}

void Canvas::draw_arc(glm::vec2 c, float radius, float a0, float a1, int points, Color col, float width,
                      bool aa) {
    if (points < 2 || !(radius > 0)) return;
    points = std::min(points, 4096);
    bool full = std::fabs(a1 - a0) >= 2 * kPi - 1e-4f;
    _arc.clear();
    for (int i = 0; i < points; ++i) {
        // A full circle is closed by an extra edge, so its last point stops one step short: 4
        // points lie at 0, 1/4, 1/2 and 3/4. An open arc has to reach both ends: 0, 1/3, 2/3 and
        // 1.
        float t = full ? float(i) / float(points) : float(i) / float(points - 1);
        float a = a0 + (a1 - a0) * t;
        _arc.push_back(c + radius * glm::vec2(std::cos(a), std::sin(a)));
    }
    _stroke(_arc, col, width, full, aa);
}

void Canvas::draw_ring_sector(glm::vec2 c, float r0, float r1, float a0, float a1, int points, Color col) {
    if (points < 2 || !(r1 > r0)) return;
    points = std::min(points, 4096);
    _arc.clear();
    for (int i = 0; i < points; ++i) {
        float a = a0 + (a1 - a0) * float(i) / float(points - 1);
        _arc.push_back(c + r1 * glm::vec2(std::cos(a), std::sin(a)));
    }
    // The inner edge runs backwards so that both arcs form one outline. With r0 at 0 or below,
    // these points all fall on the centre and draw_polygon's dedupe merges them, which gives a pie
    // slice. Otherwise the outline has twice `points` corners, so above 32 it goes through the
    // clipper.
    for (int i = points - 1; i >= 0; --i) {
        float a = a0 + (a1 - a0) * float(i) / float(points - 1);
        _arc.push_back(c + std::max(r0, 0.0f) * glm::vec2(std::cos(a), std::sin(a)));
    }
    draw_polygon(_arc, col, true);
}

void Canvas::_glyphs(const TextLayout& lay, glm::vec2 top_left, Color col, int outline, glm::vec2 shift,
                     HAlign align, float box_w, bool ring) {
    if (col.a <= 0) return;
    auto& atlas = GlyphAtlas::instance();
    // Glyphs are rasterised at the target's pixel size: 16 units at 1.5 pixels per unit ask for
    // 24. The transform's scale is left out here and stretches the quad instead.
    int px = int(std::lround(lay.size * _ppu));
    int opx = int(std::lround(float(outline) * _ppu));
    float s = _xf.scale.x;
    float bw = box_w > 0 ? box_w : lay.width;
    for (auto& line : lay.lines) {
        float lx = align == HAlign::CENTER  ? (bw - line.width) * 0.5f
                   : align == HAlign::RIGHT ? bw - line.width
                                            : 0.0f;
        for (auto& g : line.glyphs) {
            const GlyphSlot& gs = atlas.get(g.font, g.glyph, px, opx, ring);
            if (gs.page < 0) continue;
            glm::vec2 pen = _xf.apply(top_left + shift + glm::vec2(lx + g.x, line.baseline)) * _ppu;
            // Unscaled text snaps to whole pixels so the glyph image maps one to one. Scaled text
            // is resampled anyway and stays unsnapped.
            if (s == 1.0f) pen = glm::round(pen);
            // Slot offsets are in pixels, with top measured upwards from the baseline, hence the
            // minus in y-down space. The result is already transformed, so it goes straight to
            // _quad.
            glm::vec2 p0 = (pen + glm::vec2(float(gs.left), float(-gs.top)) * s) / _ppu;
            glm::vec2 sz = glm::vec2(float(gs.w), float(gs.h)) * s / _ppu;
            // Asked for per glyph, because neighbouring letters may sit on different pages.
            _need(gs.page, -1, nullptr);
            float inv = 1.0f / float(GlyphAtlas::PAGE);
            glm::vec2 t0 = glm::vec2(float(gs.x), float(gs.y)) * inv,
                      t1 = glm::vec2(float(gs.x + gs.w), float(gs.y + gs.h)) * inv;
            glm::vec2 p[4] = {p0, {p0.x + sz.x, p0.y}, p0 + sz, {p0.x, p0.y + sz.y}};
            glm::vec2 uv[4] = {t0, {t1.x, t0.y}, t1, {t0.x, t1.y}};
            _quad(p, uv, col, glm::vec4(0, 0, float(MODE_GLYPH), 0));
        }
    }
}

void Canvas::draw_layout(const TextLayout& lay, glm::vec2 top_left, const TextStyle& st, HAlign align,
                         float box_w) {
    // Back to front: shadow, outline, letters. The shadow uses the outline's size too, so it
    // matches the whole outlined shape.
    if (st.shadow_color.a > 0)
        _glyphs(lay, top_left, st.shadow_color, st.outline, st.shadow_offset, align, box_w);
    if (st.outline > 0 && st.outline_color.a > 0)
        _glyphs(lay, top_left, st.outline_color, st.outline, glm::vec2(0), align, box_w);
    _glyphs(lay, top_left, st.color, 0, glm::vec2(0), align, box_w);
}

void Canvas::draw_string(const FontRef& font, glm::vec2 baseline, std::string_view text, float size,
                         const TextStyle& st) {
    if (!font || !(size > 0)) return;
    const TextLayout& lay = line_layout(font, size, text);
    // Layouts are placed by their top, so the ascent is taken off the baseline. The reference from
    // line_layout is used up here, before another call can replace it.
    draw_layout(lay, baseline - glm::vec2(0, lay.ascent), st);
}

void Canvas::draw_string_outline(const FontRef& font, glm::vec2 baseline, std::string_view text, float size,
                                 int outline, Color col) {
    if (!font || !(size > 0)) return;
    const TextLayout& lay = line_layout(font, size, text);
    // Only the outline: letters show as rings (a fill drawn over them later meets them without a seam).
    _glyphs(lay, baseline - glm::vec2(0, lay.ascent), col, outline, glm::vec2(0), HAlign::LEFT, 0, true);
}

void Canvas::draw_shader_rect(UiShader* shader, const Rect2& r, const UiUniforms& uniforms, Color modulate) {
    if (!shader) return;
    // A batch of its own even after another shader rectangle, because the uniforms belong to the
    // batch.
    UiBatch& b = _b.emplace_back();
    b.first = uint32_t(_i.size());
    b.shader = shader;
    b.uniforms = uniforms;
    _rect_quad(r, Rect2(0, 0, 1, 1), modulate, MODE_COLOR, -1);
}

Canvas::Mark Canvas::mark() {
    // Opens the batch the coming draw will use. Otherwise the first draw of a frame, or one after
    // a shader rectangle, would raise the batch count and keep() would refuse it.
    _ensure_batch();
    const UiBatch& b = _b.back();
    return Mark{_v.size(), _i.size(), _b.size(), b.glyph_page, b.image_page, b.external};
}

void Canvas::keep(Keep& k, const Mark& m, uint64_t key) const {
    // Cleared first, so each early return leaves an entry that replay refuses.
    k.valid = false;
    // A changed batch count means the drawing spans several batches, which one stored list cannot
    // describe.
    if (_b.size() != m.batches || _b.back().external != m.external || _v.size() < m.v || _i.size() < m.i)
        return;
    const UiBatch& b = _b.back();
    // The pages the drawing samples: those the batch took on while it drew, or held already and used.
    bool glyphs = false, images = false;
    for (size_t n = m.v; n < _v.size(); ++n) {
        const int mode = int(_v[n].box.z);
        glyphs |= mode == MODE_GLYPH;
        images |= mode == MODE_TEXTURE;
        // A kept drawing holds no reference to an outside texture, so one that samples it is not
        // stored.
        if (mode == MODE_EXTERNAL) return;
    }
    k.glyph_page = glyphs ? b.glyph_page : -1;
    k.image_page = images ? b.image_page : -1;
    k.v.assign(_v.begin() + long(m.v), _v.end());
    k.i.resize(_i.size() - m.i);
    // Indices are made relative to the first kept vertex: with m.v at 100, index 102 is stored as
    // 2, and a replay starting at vertex 40 turns it into 42.
    for (size_t n = m.i; n < _i.size(); ++n) k.i[n - m.i] = _i[n] - uint32_t(m.v);
    k.key = key;
    // The state is read now, not at mark(), so the caller must have the same transform, clip,
    // opacity and tint in place here as while drawing.
    k.xf = _xf;
    k.clip = _clip;
    k.opacity = _opacity;
    k.ppu = _ppu;
    k.tint = _tint;
    k.valid = true;
}

bool Canvas::replay(const Keep& k, uint64_t key) {
    // These values are baked into the stored vertices, so any difference makes them wrong. A
    // refusal happens before anything is appended, leaving the canvas untouched for a fresh
    // drawing.
    if (!k.valid || k.key != key || k.xf.scale != _xf.scale || k.clip != _clip || k.opacity != _opacity ||
        k.ppu != _ppu || k.tint != _tint)
        return false;
    // Glyphs sit on whole pixels: text is only kept where it stays put.
    if (k.glyph_page >= 0 && k.xf.offset != _xf.offset) return false;
    _need(k.glyph_page, k.image_page, nullptr);
    const glm::vec2 shift = _xf.offset - k.xf.offset;
    // Taken after _need and before the vertices are added, so that it is the index of the first
    // one appended.
    const uint32_t base = uint32_t(_v.size());
    for (UiVertex v : k.v) {
        // Moving the position is enough: uv and box data do not depend on the offset, and the clip
        // was found equal above.
        v.pos += shift;
        _v.push_back(v);
    }
    for (uint32_t i : k.i) _i.push_back(base + i);
    // _tri is bypassed here, so the batch's index count is raised by hand; without it the new
    // indices would belong to no batch.
    _b.back().count += uint32_t(k.i.size());
    return true;
}

}  // namespace engine
