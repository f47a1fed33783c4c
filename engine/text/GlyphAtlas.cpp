/*
 * Renders glyphs to coverage bitmaps with FreeType and packs them into square single-channel
 * pages. A miss in get rasterises the glyph, finds it a place, copies it into the page and widens
 * that page's range of dirty rows. texture later sends those rows to GL, so get works without a GL
 * context while texture needs one. Slots and pages are added but never removed, which keeps slot
 * references and page pixel pointers valid.
 */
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

// Packs by shelves: rows across a page, filled left to right, each as high as the bitmap that
// opened it. Existing pages are tried in order before a new one is added. Returns false, with the
// outputs untouched, when the padded bitmap exceeds a page or the atlas is full.
bool GlyphAtlas::_place(int w, int h, int& page, int& x, int& y) {
    // One empty texel to the right and below keeps linear filtering from blending in a
    // neighbouring glyph.
    const int pad = 1;
    int W = w + pad, H = h + pad;
    if (W > PAGE || H > PAGE) return false;
    for (size_t pi = 0; pi < _pages.size(); ++pi) {
        Page& p = *_pages[pi];
        for (auto& s : p.shelves) {
            // A shelf takes bitmaps of roughly three quarters of its height or more, so low glyphs
            // don't waste tall rows: a shelf 20 high accepts padded heights 14 to 20.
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
    // Recurses once at most: the size was checked above, so the bitmap fits on the fresh page.
    return _place(w, h, page, x, y);
}

namespace {

struct Bitmap {
    int w = 0, h = 0, left = 0, top = 0;
    std::vector<uint8_t> px;
    uint8_t at(int x, int y) const {  // x, y relative to this bitmap's own corner; 0 outside
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[size_t(y) * size_t(w) + size_t(x)];
    }
};

// The glyph at px, stroked outline px to each side of its contour when outline > 0; false when blank.
bool raster(FT_Face face, uint32_t glyph, int outline, Bitmap& out) {
    // Renders at the pixel size last set on the face, so FT_Set_Pixel_Sizes must come first.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_Glyph g = nullptr;
    if (FT_Get_Glyph(face->glyph, &g) != 0) return false;
    if (outline > 0 && g->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Stroker st = nullptr;
        if (FT_Stroker_New(face->glyph->library, &st) == 0) {
            // The radius is in 26.6 fixed point: an outline of 2 px becomes 128.
            FT_Stroker_Set(st, FT_Fixed(outline) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND,
                           0);
            FT_Glyph_Stroke(&g, st, 1);
            FT_Stroker_Done(st);
        }
    }
    // On success the call destroys the old glyph and puts the bitmap glyph in g; on failure g is
    // still the old one. Either way g is released once.
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(g);
        return false;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
    const FT_Bitmap& bm = bg->bitmap;
    bool ok = bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (ok) {
        out.w = int(bm.width);
        out.h = int(bm.rows);
        out.left = bg->left;
        out.top = bg->top;
        out.px.resize(size_t(out.w) * size_t(out.h));
        // Rows are copied one by one because FreeType's pitch may differ from the width.
        for (int r = 0; r < out.h; ++r)
            std::memcpy(&out.px[size_t(r) * size_t(out.w)], bm.buffer + ptrdiff_t(r) * bm.pitch,
                        size_t(out.w));
    }
    FT_Done_Glyph(g);
    return ok;
}

// band (the stroked contour) joined with the glyph, less the glyph shrunk by a pixel: the glyph's outline
// with its inside open. The edge pixel stays, so a fill drawn over the ring leaves no seam.
void hollow(Bitmap& band, const Bitmap& fill) {
    // left grows rightwards but top grows upwards, hence the swapped operands. With band.left -1,
    // fill.left 1, band.top 12 and fill.top 10, both offsets are 2.
    const int dx = fill.left - band.left, dy = band.top - fill.top;  // fill's corner inside band
    for (int y = 0; y < band.h; ++y)
        for (int x = 0; x < band.w; ++x) {
            const int fx = x - dx, fy = y - dy;
            int grown = std::max(band.at(x, y), fill.at(fx, fy));
            // Minimum over the 3 x 3 neighbourhood: deep inside the glyph it is 255 and cancels
            // grown, while beside an empty pixel it is 0 and leaves grown whole.
            int shrunk = 255;
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) shrunk = std::min<int>(shrunk, fill.at(fx + ox, fy + oy));
            band.px[size_t(y) * size_t(band.w) + size_t(x)] = uint8_t(std::max(0, grown - shrunk));
        }
}

}  // namespace

const GlyphSlot& GlyphAtlas::get(const Font* font, uint32_t glyph, int px, int outline, bool ring) {
    static const GlyphSlot kNone;
    if (!font || !font->ft()) return kNone;
    px = std::clamp(px, 1, MAX_PX);
    outline = std::clamp(outline, 0, MAX_OUTLINE);
    // A ring of no width is the plain glyph, so both share one entry.
    ring = ring && outline > 0;
    Key key{font->id(), glyph, uint16_t(px), uint16_t(outline | (ring ? 0x8000 : 0))};
    auto it = _slots.find(key);
    if (it != _slots.end()) return it->second;
    // The entry goes in before rasterising, so a blank or failed glyph is remembered with page -1
    // and not tried again.
    GlyphSlot& slot = _slots[key];

    FT_Face face = font->ft();
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) != 0) return slot;
    Bitmap bm;
    if (!raster(face, glyph, outline, bm)) return slot;
    if (ring) {
        Bitmap fill;
        if (raster(face, glyph, 0, fill)) hollow(bm, fill);
    }
    int page = 0, x = 0, y = 0;
    if (_place(bm.w, bm.h, page, x, y)) {
        Page& p = *_pages[size_t(page)];
        for (int r = 0; r < bm.h; ++r)
            std::memcpy(&p.px[size_t(y + r) * PAGE + size_t(x)], &bm.px[size_t(r) * size_t(bm.w)],
                        size_t(bm.w));
        // Rows dirty_lo up to but not including dirty_hi await upload.
        p.dirty_lo = std::min(p.dirty_lo, y);
        p.dirty_hi = std::max(p.dirty_hi, y + bm.h);
        slot.page = page;
        slot.x = x;
        slot.y = y;
        slot.w = bm.w;
        slot.h = bm.h;
        slot.left = bm.left;
        slot.top = bm.top;
    }
    return slot;
}

unsigned GlyphAtlas::texture(int page) {
    if (page < 0 || page >= int(_pages.size())) return 0;
    Page& p = *_pages[size_t(page)];
    // The name is forgotten, not deleted: in the new context the same number could belong to
    // another texture.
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
        // The whole page has just been uploaded, so the dirty range is reset to empty (lo above
        // hi).
        p.dirty_lo = PAGE;
        p.dirty_hi = 0;
        return p.tex;
    }
    // Only the touched rows are sent, at full page width, since the source rows lie contiguously
    // in px.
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

// Makes no GL calls, so it works after the context is gone; the next texture call creates and
// fills each page's texture anew.
void GlyphAtlas::drop_textures() {
    for (auto& p : _pages) {
        p->tex = 0;
        p->dirty_lo = 0;
        p->dirty_hi = PAGE;
    }
}

}  // namespace engine
