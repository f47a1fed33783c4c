#pragma once
// Small pictures (icons) drawn by the widget layer are copied into shared RGBA pages, so a screen full of
// different icons still draws in one batch. Pictures without a CPU copy (render targets) or larger than
// MAX_SIDE stay separate textures.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ui/Texture.h"
#include "engine/ui/Types.h"

namespace engine {

class ImageAtlas {
public:
    static constexpr int PAGE = 1024;
    static constexpr int MAX_SIDE = 256;
    static constexpr int PAD = 4;  // edge pixels repeated around each picture (mipmaps stay clean)
    static constexpr int MAX_PAGES = 8;

    struct Entry {
        int page = -1;  // -1: not in the atlas
        Rect2 uv;       // where the picture lies on its page (0..1)
    };

    static ImageAtlas& instance();
    Entry get(const TextureRef& t);
    int page_count() const { return int(_pages.size()); }
    // The page's GL texture, brought up to date; needs a current GL context.
    unsigned texture(int page);

private:
    struct Page {
        std::vector<uint8_t> px;
        int shelf_y = 0, shelf_h = 0, x = 0;
        unsigned tex = 0;
        uint64_t serial = 0;
        bool dirty = true;
    };
    struct Slot {
        std::weak_ptr<Texture> owner;
        glm::ivec2 size{0};
        Entry entry;
    };
    std::vector<std::unique_ptr<Page>> _pages;
    std::unordered_map<const Texture*, Slot> _slots;
};

}  // namespace engine
