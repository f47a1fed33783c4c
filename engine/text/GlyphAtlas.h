#pragma once
// Rasterised glyphs packed into single-channel pages: one entry per face, glyph, pixel size and outline
// width (an outlined entry is the glyph's contour stroked outline px to each side, drawn under the plain
// one; a ring entry is the glyph grown by outline px with its inside, but for the pixel at its edge, cut
// out, for outline-only text). Pages live on the CPU and are copied to GL textures when drawn.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/text/Font.h"

namespace engine {

struct GlyphSlot {
    int page = -1;  // -1: nothing to draw (blank, too big, or atlas full)
    int x = 0, y = 0, w = 0, h = 0;
    int left = 0;  // bitmap's left edge right of the pen
    int top = 0;   // bitmap's top edge above the baseline
};

class GlyphAtlas {
public:
    static constexpr int PAGE = 1024;
    static constexpr int MAX_PAGES = 16;
    static constexpr int MAX_PX = 512;
    static constexpr int MAX_OUTLINE = 64;

    static GlyphAtlas& instance();

    // px and outline are clamped into range; the slot reference stays valid for the atlas's life.
    const GlyphSlot& get(const Font* font, uint32_t glyph, int px, int outline, bool ring = false);

    int page_count() const { return int(_pages.size()); }
    const uint8_t* page_pixels(int page) const;
    size_t entry_count() const { return _slots.size(); }
    // The page's GL texture (GL_R8), brought up to date; needs a current GL context. 0 for a bad page.
    unsigned texture(int page);
    // Forgets GL textures (after the context they belonged to went away).
    void drop_textures();

private:
    struct Page {
        std::vector<uint8_t> px;
        struct Shelf {
            int y, h, x;
        };
        std::vector<Shelf> shelves;
        int next_y = 0;
        unsigned tex = 0;
        uint64_t serial = 0;  // the GL context the texture belongs to
        int dirty_lo = PAGE, dirty_hi = 0;
    };
    struct Key {
        uint32_t font, glyph;
        uint16_t px, outline;  // outline: width, plus 0x8000 for a ring
        bool operator==(const Key& o) const {
            return font == o.font && glyph == o.glyph && px == o.px && outline == o.outline;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = (uint64_t(k.font) << 32) ^ (uint64_t(k.glyph) << 20) ^ (uint64_t(k.px) << 8) ^
                         (uint64_t(k.outline) << 1);
            return std::hash<uint64_t>()(h * 0x9E3779B97F4A7C15ull);
        }
    };
    bool _place(int w, int h, int& page, int& x, int& y);

    std::vector<std::unique_ptr<Page>> _pages;
    std::unordered_map<Key, GlyphSlot, KeyHash> _slots;
};

}  // namespace engine
