/*
 * Packs small pictures into shared pages in memory and uploads a page when its texture is asked
 * for. get() copies a picture in on first sight and answers later calls from a cache keyed by the
 * texture's address; texture() uploads a page that get() has marked dirty. A batch should
 * therefore make its get() calls before it fetches the page's texture.
 */
#include "engine/ui/ImageAtlas.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/platform/Window.h"

namespace engine {

ImageAtlas& ImageAtlas::instance() {
    static ImageAtlas atlas;
    return atlas;
}

ImageAtlas::Entry ImageAtlas::get(const TextureRef& t) {
    if (!t) return Entry{};
    const Image& img = t->image();
    // A slot counts if its owner is still this very texture, since the address of a freed one can
    // be reused, and if the size is unchanged. Refused pictures are cached too, with page -1.
    auto it = _slots.find(t.get());
    if (it != _slots.end() && !it->second.owner.expired() && it->second.owner.lock() == t &&
        it->second.size == glm::ivec2(img.width, img.height))
        return it->second.entry;
    Slot slot;
    slot.owner = t;
    slot.size = glm::ivec2(img.width, img.height);
    bool ok = !img.empty() && img.rgba.size() == size_t(img.width) * size_t(img.height) * 4 &&
              img.width <= MAX_SIDE && img.height <= MAX_SIDE;
    if (ok) {
        int w = img.width + 2 * PAD, h = img.height + 2 * PAD;
        Page* page = nullptr;
        int pi = -1, px = 0, py = 0;
        // Shelf packing: a cell goes at the right end of the current row if it fits, otherwise a
        // new row opens below. A 32x32 picture takes a 40x40 cell with its padding, so 25 fit in a
        // row.
        for (size_t i = 0; i < _pages.size() && !page; ++i) {
            Page& p = *_pages[i];
            if (p.x + w <= PAGE && p.shelf_y + std::max(p.shelf_h, h) <= PAGE) {
                page = &p;
            } else if (p.shelf_y + p.shelf_h + h <= PAGE && w <= PAGE) {
                p.shelf_y += p.shelf_h;
                p.shelf_h = 0;
                p.x = 0;
                page = &p;
            }
            if (page) pi = int(i);
        }
        if (!page && int(_pages.size()) < MAX_PAGES) {
            auto p = std::make_unique<Page>();
            p->px.assign(size_t(PAGE) * PAGE * 4, 0);
            _pages.push_back(std::move(p));
            page = _pages.back().get();
            pi = int(_pages.size()) - 1;
        }
        if (page) {
            px = page->x;
            py = page->shelf_y;
            page->x += w;
            page->shelf_h = std::max(page->shelf_h, h);
            // Copy with the edge pixels repeated into the padding.
            for (int y = 0; y < h; ++y) {
                int sy = std::clamp(y - PAD, 0, img.height - 1);
                for (int x = 0; x < w; ++x) {
                    int sx = std::clamp(x - PAD, 0, img.width - 1);
                    const uint8_t* s = &img.rgba[(size_t(sy) * size_t(img.width) + size_t(sx)) * 4];
                    uint8_t* d = &page->px[(size_t(py + y) * PAGE + size_t(px + x)) * 4];
                    std::copy(s, s + 4, d);
                }
            }
            page->dirty = true;
            float inv = 1.0f / float(PAGE);
            slot.entry.page = pi;
            slot.entry.uv = Rect2(float(px + PAD) * inv, float(py + PAD) * inv, float(img.width) * inv,
                                  float(img.height) * inv);
        }
    }
    _slots[t.get()] = slot;
    return slot.entry;
}

unsigned ImageAtlas::texture(int page) {
    if (page < 0 || page >= int(_pages.size())) return 0;
    Page& p = *_pages[size_t(page)];
    // A changed serial means the GL context was replaced and the old name is no longer valid, so
    // it is dropped without glDeleteTextures and the page is uploaded again from px.
    if (p.tex && p.serial != Window::context_serial()) {
        p.tex = 0;
        p.dirty = true;
    }
    if (!p.tex) {
        glGenTextures(1, &p.tex);
        p.serial = Window::context_serial();
        glBindTexture(GL_TEXTURE_2D, p.tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Level 2 shrinks by four, which leaves the 4 pixels of padding one texel wide; further
        // levels would blend neighbouring pictures.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
    }
    if (p.dirty) {
        glBindTexture(GL_TEXTURE_2D, p.tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, PAGE, PAGE, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.px.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        p.dirty = false;
    }
    return p.tex;
}

}  // namespace engine
