#include "engine/text/GlyphAtlas.h"

#include <epoxy/gl.h>
#include <ft2build.h>

#include "engine/platform/Window.h"
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>

namespace engine {

GlyphAtlas& GlyphAtlas::instance() {
    static GlyphAtlas atlas;
    return atlas;
}

const uint8_t* GlyphAtlas::page_pixels(int page) const {
    if (page < 0 || page >= int(_pages.size())) return nullptr;
    return _pages[size_t(page)]->px.data();
}

bool GlyphAtlas::_place(int w, int h, int& page, int& x, int& y) {
    const int pad = 1;
    int W = w + pad, H = h + pad;
    if (W > PAGE || H > PAGE) return false;
    for (size_t pi = 0; pi < _pages.size(); ++pi) {
        Page& p = *_pages[pi];
        for (auto& s : p.shelves) {
            if (H <= s.h && H * 4 >= s.h * 3 - 4 && s.x + W <= PAGE) {
                page = int(pi);
                x = s.x;
                y = s.y;
                s.x += W;
                return true;
            }
        }
        if (p.next_y + H <= PAGE) {
            p.shelves.push_back(Page::Shelf{p.next_y, H, W});
            page = int(pi);
            x = 0;
            y = p.next_y;
            p.next_y += H;
            return true;
        }
    }
    if (int(_pages.size()) >= MAX_PAGES) return false;
    auto p = std::make_unique<Page>();
    p->px.assign(size_t(PAGE) * PAGE, 0);
    _pages.push_back(std::move(p));
    return _place(w, h, page, x, y);
}

const GlyphSlot& GlyphAtlas::get(const Font* font, uint32_t glyph, int px, int outline) {
    static const GlyphSlot none;
    if (!font || !font->ft()) return none;
    px = std::clamp(px, 1, MAX_PX);
    outline = std::clamp(outline, 0, MAX_OUTLINE);
    Key key{font->id(), glyph, uint16_t(px), uint16_t(outline)};
    auto it = _slots.find(key);
    if (it != _slots.end()) return it->second;
    GlyphSlot& slot = _slots[key];

    FT_Face face = font->ft();
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) != 0) return slot;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return slot;
    FT_Glyph g = nullptr;
    if (FT_Get_Glyph(face->glyph, &g) != 0) return slot;
    if (outline > 0 && g->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Stroker st = nullptr;
        if (FT_Stroker_New(face->glyph->library, &st) == 0) {
            FT_Stroker_Set(st, FT_Fixed(outline) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND,
                           0);
            FT_Glyph_Stroke(&g, st, 1);
            FT_Stroker_Done(st);
        }
    }
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(g);
        return slot;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
    const FT_Bitmap& bm = bg->bitmap;
    int w = int(bm.width), h = int(bm.rows);
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        int page = 0, x = 0, y = 0;
        if (_place(w, h, page, x, y)) {
            Page& p = *_pages[size_t(page)];
            for (int r = 0; r < h; ++r) {
                const uint8_t* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
                std::memcpy(&p.px[size_t(y + r) * PAGE + size_t(x)], src, size_t(w));
            }
            p.dirty_lo = std::min(p.dirty_lo, y);
            p.dirty_hi = std::max(p.dirty_hi, y + h);
            slot.page = page;
            slot.x = x;
            slot.y = y;
            slot.w = w;
            slot.h = h;
            slot.left = bg->left;
            slot.top = bg->top;
        }
    }
    FT_Done_Glyph(g);
    return slot;
}

unsigned GlyphAtlas::texture(int page) {
    if (page < 0 || page >= int(_pages.size())) return 0;
    Page& p = *_pages[size_t(page)];
    if (p.tex && p.serial != Window::context_serial()) p.tex = 0;  // that context is gone
    if (p.tex == 0) {
        p.serial = Window::context_serial();
        glGenTextures(1, &p.tex);
        glBindTexture(GL_TEXTURE_2D, p.tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, PAGE, PAGE, 0, GL_RED, GL_UNSIGNED_BYTE, p.px.data());
        p.dirty_lo = PAGE;
        p.dirty_hi = 0;
        return p.tex;
    }
    if (p.dirty_hi > p.dirty_lo) {
        glBindTexture(GL_TEXTURE_2D, p.tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, p.dirty_lo, PAGE, p.dirty_hi - p.dirty_lo, GL_RED,
                        GL_UNSIGNED_BYTE, &p.px[size_t(p.dirty_lo) * PAGE]);
        p.dirty_lo = PAGE;
        p.dirty_hi = 0;
    }
    return p.tex;
}

void GlyphAtlas::drop_textures() {
    for (auto& p : _pages) {
        p->tex = 0;
        p->dirty_lo = 0;
        p->dirty_hi = PAGE;
    }
}

}  // namespace engine
