#pragma once
// 2D drawing recorded into one vertex list for one shader: anti-aliased rounded boxes and discs (signed
// distance), soft shadows, glyphs, pictures, and triangulated strokes and fills with a one-pixel feathered
// edge. Draws are batched in painter's order; a batch breaks only when it needs another glyph or icon page,
// another texture of its own (a render target), or a rectangle asks for a custom shader. Coordinates are
// local to the current transform; clipping is per vertex, so clipped lists batch with everything else.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/TextLayout.h"
#include "engine/ui/StyleBox.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Types.h"

namespace engine {

class UiShader;

struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;       // texture coordinates, or the point relative to the box centre (boxes)
    glm::vec4 color;    // fill (straight alpha)
    glm::vec4 box;      // half size x, y; mode; unused
    glm::vec4 radii;    // tl, tr, br, bl
    glm::vec4 borders;  // l, t, r, b
    glm::vec4 color2;   // border colour
    glm::vec4 clip;     // x0, y0, x1, y1 in target pixels
    glm::vec4 extra;    // shadow softness
};

enum UiMode {
    MODE_COLOR = 0,
    MODE_GLYPH = 1,
    MODE_TEXTURE = 2,
    MODE_BOX = 3,
    MODE_SHADOW = 4,
    MODE_EXTERNAL = 5
};

struct UiUniform {
    int count = 0;  // 1..4 floats; 0 = texture
    float v[4] = {0, 0, 0, 0};
    TextureRef tex;
};

// The named parameters of one custom-shader rectangle, kept in place (a frame records one list per such
// rectangle). Names must outlive the frame: string literals.
struct UiUniforms {
    static constexpr int MAX = 8;
    struct Entry {
        const char* name = "";
        UiUniform value;
    };
    UiUniforms() = default;
    // Entries past MAX are dropped.
    UiUniforms(std::initializer_list<Entry> entries);
    // Sets a parameter, replacing one of the same name; false when the list is full.
    bool set(const char* name, const UiUniform& value);
    const Entry* begin() const { return _e.data(); }
    const Entry* end() const { return _e.data() + _n; }
    int size() const { return _n; }

private:
    std::array<Entry, MAX> _e{};
    int _n = 0;
};

struct UiBatch {
    uint32_t first = 0, count = 0;  // indices
    // The three pictures a batch can sample: a glyph page, an icon page and one texture of its own.
    int glyph_page = -1;
    int image_page = -1;
    Texture* external = nullptr;
    // A custom-shader rectangle (count = 6).
    UiShader* shader = nullptr;
    UiUniforms uniforms;
    TextureRef keep;  // the external texture, held for this frame
};

struct TextStyle {
    Color color{1, 1, 1, 1};
    int outline = 0;
    Color outline_color{0, 0, 0, 1};
    glm::vec2 shadow_offset{0.0f};
    Color shadow_color{0, 0, 0, 0};  // alpha 0: no shadow
};

class Canvas {
public:
    // Target size in pixels and how many target pixels one interface unit covers (glyph raster size).
    void begin(glm::vec2 target_px, float px_per_unit);
    const std::vector<UiVertex>& vertices() const { return _v; }
    const std::vector<uint32_t>& indices() const { return _i; }
    const std::vector<UiBatch>& batches() const { return _b; }
    float px_per_unit() const { return _ppu; }

    // State, set by the control tree while drawing.
    void set_transform(const Xform2& xf) { _xf = xf; }
    const Xform2& transform() const { return _xf; }
    void set_clip(const Rect2& screen_rect);  // in units of the root transform's space
    void clear_clip();
    glm::vec4 clip_state() const { return _clip; }
    void restore_clip(glm::vec4 c) { _clip = c; }
    // Narrows the clip to r (in the current transform's space).
    void intersect_clip(const Rect2& local);
    void set_opacity(float a) { _opacity = a; }
    float opacity() const { return _opacity; }
    // Multiplies every colour's red, green and blue (a control's modulate).
    void set_tint(glm::vec3 t) { _tint = t; }

    void draw_rect(const Rect2& r, Color c);
    void draw_rect_outline(const Rect2& r, Color c, float width);
    void draw_style_box(const StyleBox& s, const Rect2& r);
    // A rounded box: per-corner radii, per-side borders, fill and border colours.
    void draw_box(const Rect2& r, Color fill, glm::vec4 radii, glm::vec4 borders = glm::vec4(0),
                  Color border = Color(0));
    void draw_circle(glm::vec2 c, float radius, Color col);
    void draw_texture_rect(const TextureRef& t, const Rect2& r, Color modulate = Color(1),
                           Rect2 uv = Rect2(0, 0, 1, 1));
    // Keeps the picture's aspect ratio, centred in r.
    void draw_texture_fit(const TextureRef& t, const Rect2& r, Color modulate = Color(1));

    // Angles in radians, screen y down (growing clockwise); `points` corners along the arc.
    void draw_arc(glm::vec2 c, float radius, float a0, float a1, int points, Color col, float width,
                  bool antialiased = true);
    void draw_line(glm::vec2 a, glm::vec2 b, Color col, float width, bool antialiased = true);
    void draw_polyline(std::span<const glm::vec2> pts, Color col, float width, bool closed = false,
                       bool antialiased = true);
    void draw_polyline(std::initializer_list<glm::vec2> pts, Color col, float width, bool closed = false,
                       bool antialiased = true) {
        draw_polyline(std::span<const glm::vec2>(pts.begin(), pts.size()), col, width, closed, antialiased);
    }
    // Convex or concave (self-intersections are resolved first); anti-aliased edge.
    void draw_polygon(std::span<const glm::vec2> pts, Color col, bool antialiased = true);
    void draw_polygon(std::initializer_list<glm::vec2> pts, Color col, bool antialiased = true) {
        draw_polygon(std::span<const glm::vec2>(pts.begin(), pts.size()), col, antialiased);
    }
    // Ring sector between radii r0 < r1 from a0 to a1.
    void draw_ring_sector(glm::vec2 c, float r0, float r1, float a0, float a1, int points, Color col);

    // Text at a baseline point (first line's baseline at pos.y).
    void draw_string(const FontRef& font, glm::vec2 baseline, std::string_view text, float size,
                     const TextStyle& st);
    // The text's outline alone, outline px beyond the letters, which stay open.
    void draw_string_outline(const FontRef& font, glm::vec2 baseline, std::string_view text, float size,
                             int outline, Color col);
    // A laid-out text; top_left is the layout's top-left corner; box_w aligns lines (0: layout width).
    void draw_layout(const TextLayout& lay, glm::vec2 top_left, const TextStyle& st,
                     HAlign align = HAlign::LEFT, float box_w = 0);

    // A rectangle drawn with a custom program; uv runs 0..1 across it.
    void draw_shader_rect(UiShader* shader, const Rect2& r, const UiUniforms& uniforms,
                          Color modulate = Color(1));

    int draw_calls() const { return int(_b.size()); }

    // A drawing kept from an earlier frame: a control whose picture does not change records it once and
    // appends the same vertices again while the canvas state it was drawn under (scale, clip, opacity,
    // tint, raster size) holds and the control's own key is the same; a move of the whole control moves it.
    struct Keep {
        uint64_t key = 0;
        bool valid = false;
        Xform2 xf;
        glm::vec4 clip{0.0f};
        float opacity = 0, ppu = 0;
        glm::vec3 tint{0.0f};
        int glyph_page = -1, image_page = -1;
        std::vector<UiVertex> v;
        std::vector<uint32_t> i;  // relative to v
    };
    // Appends k's drawing when it still holds for key; false: draw afresh between mark() and keep().
    bool replay(const Keep& k, uint64_t key);
    struct Mark {
        size_t v = 0, i = 0, batches = 0;
        int glyph_page = -1, image_page = -1;
        Texture* external = nullptr;
    };
    Mark mark();
    // Stores what was drawn since m under key (nothing is kept when it needed a batch of its own).
    void keep(Keep& k, const Mark& m, uint64_t key) const;

private:
    // Makes the current batch able to sample what a draw needs (a new batch when it cannot).
    void _need(int glyph_page, int image_page, Texture* external);
    void _quad(const glm::vec2 p[4], const glm::vec2 uv[4], Color c, glm::vec4 box,
               glm::vec4 radii = glm::vec4(0), glm::vec4 borders = glm::vec4(0), Color c2 = Color(0),
               glm::vec4 extra = glm::vec4(0));
    void _rect_quad(const Rect2& r, Rect2 uv, Color c, int mode, int slot);
    uint32_t _vert(glm::vec2 local, Color c, float alpha);
    void _tri(uint32_t a, uint32_t b, uint32_t c) {
        _i.push_back(a);
        _i.push_back(b);
        _i.push_back(c);
        _b.back().count += 3;
    }
    void _ensure_batch();
    void _stroke(std::span<const glm::vec2> pts, Color col, float width, bool closed, bool aa);
    void _fill(std::span<const glm::vec2> pts, Color col, bool aa);
    void _glyphs(const TextLayout& lay, glm::vec2 top_left, Color col, int outline, glm::vec2 shift,
                 HAlign align, float box_w, bool ring = false);

    std::vector<UiVertex> _v;
    std::vector<uint32_t> _i;
    std::vector<UiBatch> _b;
    Xform2 _xf;
    glm::vec4 _clip{-1e9f, -1e9f, 1e9f, 1e9f};
    float _opacity = 1.0f;
    glm::vec3 _tint{1.0f};
    float _ppu = 1.0f;
    glm::vec2 _target{0.0f};
    // Working lists of the strokes and fills, kept so that a steady frame allocates nothing.
    std::vector<glm::vec2> _pts, _arc, _piece;
    std::vector<uint32_t> _tris, _work;
};

// Triangulates a simple polygon (either winding) by ear clipping; indices into pts.
std::vector<uint32_t> triangulate_polygon(std::span<const glm::vec2> pts);
// The same into tris (cleared first), with work as the working list.
void triangulate_polygon(std::span<const glm::vec2> pts, std::vector<uint32_t>& tris,
                         std::vector<uint32_t>& work);

}  // namespace engine
