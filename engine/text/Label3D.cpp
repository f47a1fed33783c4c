#include "engine/text/Label3D.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

namespace engine {

Image rasterize_text(const std::string& text, const FontRef& font, int size, glm::vec4 color, int outline,
                     glm::vec4 outline_color, float line_spacing) {
    if (!font || text.empty() || size <= 0) return Image();
    size = std::min(size, GlyphAtlas::MAX_PX);
    outline = std::clamp(outline, 0, GlyphAtlas::MAX_OUTLINE);
    TextParams p;
    p.font = font;
    p.size = float(size);
    p.line_spacing = line_spacing;
    TextLayout lay = layout_text(text, p);
    int pad = outline + 2;
    int w = int(std::ceil(lay.width)) + 2 * pad, h = int(std::ceil(lay.height)) + 2 * pad;
    if (w <= 2 * pad || h <= 0 || w > 8192 || h > 8192) return Image();
    Image img(w, h);
    auto& atlas = GlyphAtlas::instance();
    auto blend = [&](int pass, glm::vec4 col) {
        for (auto& line : lay.lines) {
            float lx = (lay.width - line.width) * 0.5f;  // lines centred
            for (auto& g : line.glyphs) {
                const GlyphSlot& gs = atlas.get(g.font, g.glyph, size, pass);
                if (gs.page < 0) continue;
                const uint8_t* page = atlas.page_pixels(gs.page);
                int ox = int(std::lround(float(pad) + lx + g.x)) + gs.left;
                int oy = int(std::lround(float(pad) + line.baseline)) - gs.top;
                for (int y = 0; y < gs.h; ++y)
                    for (int x = 0; x < gs.w; ++x) {
                        float cov =
                            float(page[size_t(gs.y + y) * GlyphAtlas::PAGE + size_t(gs.x + x)]) / 255.0f;
                        if (cov <= 0) continue;
                        glm::u8vec4 d = img.at(ox + x, oy + y);
                        float sa = cov * col.a, da = float(d.a) / 255.0f;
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
    if (outline > 0 && outline_color.a > 0) blend(outline, outline_color);
    blend(0, color);
    return img;
}

Label3D::Label3D() {
    cast_shadow = false;
    billboard = Billboard::FACING;
    shaded = false;
}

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
        Image img = rasterize_text(text, font, font_size, color, outline_size, outline_color, line_spacing);
        _img_size = glm::ivec2(img.width, img.height);
        // Only the GPU reads a label's picture: the texture frees its pixels once uploaded.
        if (img.empty()) {
            texture.reset();
        } else if (texture) {
            texture->set_image(std::move(img));
        } else {
            Texture::Options o;
            o.keep_image = false;
            texture = Texture::from_image(std::move(img), o);
        }
    }
    size = glm::vec2(_img_size) * pixel_size;
}

void Label3D::process(double dt) {
    (void)dt;
    update();
}

}  // namespace engine
