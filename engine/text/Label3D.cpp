/*
 * Draws text into an RGBA picture on the CPU and shows it on a sprite in the world. One shared
 * layout step fixes the picture's size, so a label can know its dimensions at once and leave the
 * pixels for later. Label3D::update compares its fields with those last used and, on a change,
 * lays the text out again and hands the texture a function that draws the picture on demand. Glyph
 * coverage comes from the shared GlyphAtlas.
 */
#include "engine/text/Label3D.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

namespace engine {

namespace {

// The layout of a text's picture and the picture's size (0 x 0 where there is none).
struct TextPicture {
    TextLayout lay;
    int size = 0, outline = 0, pad = 0;
    glm::ivec2 dims{0};
};

// Clamps size and outline to the atlas limits first, so that layout and glyph bitmaps agree. dims
// stays 0 x 0 for missing input, text without width, or a side over 8192.
TextPicture lay_out_picture(const std::string& text, const FontRef& font, int size, int outline,
                            float line_spacing) {
    TextPicture t;
    if (!font || text.empty() || size <= 0) return t;
    t.size = std::min(size, GlyphAtlas::MAX_PX);
    t.outline = std::clamp(outline, 0, GlyphAtlas::MAX_OUTLINE);
    TextParams p;
    p.font = font;
    p.size = float(t.size);
    p.line_spacing = line_spacing;
    t.lay = layout_text(text, p);
    // Room for the outline plus two pixels for rounding and soft edges. A layout 100.3 wide with
    // outline 12 has pad 14 and a picture 101 + 28 = 129 wide.
    t.pad = t.outline + 2;
    const int w = int(std::ceil(t.lay.width)) + 2 * t.pad, h = int(std::ceil(t.lay.height)) + 2 * t.pad;
    if (w <= 2 * t.pad || h <= 0 || w > 8192 || h > 8192) return t;
    t.dims = glm::ivec2(w, h);
    return t;
}

}  // namespace

// Goes through the same layout as rasterize_text, so the size promised to a texture matches the
// picture drawn later.
glm::ivec2 text_picture_size(const std::string& text, const FontRef& font, int size, int outline,
                             float line_spacing) {
    return lay_out_picture(text, font, size, outline, line_spacing).dims;
}

Image rasterize_text(const std::string& text, const FontRef& font, int size, glm::vec4 color, int outline,
                     glm::vec4 outline_color, float line_spacing) {
    const TextPicture t = lay_out_picture(text, font, size, outline, line_spacing);
    if (t.dims.x <= 0) return Image();
    size = t.size;
    outline = t.outline;
    const TextLayout& lay = t.lay;
    const int pad = t.pad;
    Image img(t.dims.x, t.dims.y);
    auto& atlas = GlyphAtlas::instance();
    // Draws every glyph in one colour; pass is the outline width asked of the atlas, 0 for the
    // plain fill.
    auto blend = [&](int pass, glm::vec4 col) {
        for (auto& line : lay.lines) {
            float lx = (lay.width - line.width) * 0.5f;  // lines centred
            for (auto& g : line.glyphs) {
                const GlyphSlot& gs = atlas.get(g.font, g.glyph, size, pass);
                // Skips blanks and also control characters, whose null font gets the empty slot.
                if (gs.page < 0) continue;
                const uint8_t* page = atlas.page_pixels(gs.page);
                // The pen is rounded to a whole pixel, then the bitmap's own offset is added; top
                // counts upwards from the baseline, so it is subtracted from y.
                int ox = int(std::lround(float(pad) + lx + g.x)) + gs.left;
                int oy = int(std::lround(float(pad) + line.baseline)) - gs.top;
                for (int y = 0; y < gs.h; ++y)
                    for (int x = 0; x < gs.w; ++x) {
                        float cov =
                            float(page[size_t(gs.y + y) * GlyphAtlas::PAGE + size_t(gs.x + x)]) / 255.0f;
                        if (cov <= 0) continue;
                        glm::u8vec4 d = img.at(ox + x, oy + y);
                        float sa = cov * col.a, da = float(d.a) / 255.0f;
                        // Source-over with straight alpha: colours are weighted by alpha and
                        // divided by the result's. White at sa 0.5 over opaque black gives oa 1
                        // and a grey of 128.
                        float oa = sa + da * (1 - sa);
                        if (oa <= 0) continue;
                        glm::vec3 dc = glm::vec3(d) / 255.0f;
                        glm::vec3 oc = (glm::vec3(col) * sa + dc * da * (1 - sa)) / oa;
                        img.set(ox + x, oy + y,
                                glm::u8vec4(glm::clamp(oc, 0.0f, 1.0f) * 255.0f + 0.5f, oa * 255.0f + 0.5f));
                    }
            }
        }
    };
    // The outline must go first, because its stroke also covers the inner side of the contour and
    // the fill has to paint over that.
    if (outline > 0 && outline_color.a > 0) blend(outline, outline_color);
    blend(0, color);
    return img;
}

Label3D::Label3D() {
    cast_shadow = false;
    billboard = Billboard::FACING;
    shaded = false;
}

// Cheap when nothing changed, as process runs it each frame. The -1 starting values make the first
// call count as a change.
void Label3D::update() {
    bool same = text == _drawn_text && font.get() == _drawn_font && font_size == _drawn_size &&
                outline_size == _drawn_outline && color == _drawn_color &&
                outline_color == _drawn_outline_color && line_spacing == _drawn_spacing;
    if (!same) {
        _drawn_text = text;
        _drawn_font = font.get();
        _drawn_size = font_size;
        _drawn_outline = outline_size;
        _drawn_color = color;
        _drawn_outline_color = outline_color;
        _drawn_spacing = line_spacing;
        _img_size = text_picture_size(text, font, font_size, outline_size, line_spacing);
        // Only the GPU reads a label's picture: it is drawn when the label is first shown (many stand in
        // parts of the world the player has not seen yet) and freed once uploaded.
        auto draw = [text = text, font = font, size = font_size, col = color, outline = outline_size,
                     outline_col = outline_color, spacing = line_spacing] {
            return rasterize_text(text, font, size, col, outline, outline_col, spacing);
        };
        if (_img_size.x <= 0) {
            _img_size = glm::ivec2(0);
            texture.reset();
        } else if (texture) {
            // The same Texture object is kept. The function owns copies of the fields, so later
            // edits to the label don't reach a drawing still pending.
            texture->set_source(_img_size, std::move(draw));
        } else {
            Texture::Options o;
            o.keep_image = false;
            texture = Texture::from_source(_img_size, std::move(draw), o);
        }
    }
    // Outside the change test, so a new pixel_size takes effect without a redraw: 200 pixels at
    // 0.005 span 1 metre.
    size = glm::vec2(_img_size) * pixel_size;
}

void Label3D::process(double dt) {
    (void)dt;
    update();
}

}  // namespace engine
