// An item's round badge in its rarity colour: the rendered icon once the icon renderer has it, a drawn
// stand-in (a bag or a magnet figure) until then, a cross for "nothing worn".
#pragma once

#include <string>

#include "engine/ui/Control.h"
#include "engine/ui/Texture.h"

class IconCache;

class ItemIcon : public engine::Control {
public:
    ItemIcon();
    std::string kind;  // an item kind; "chest" in the pet shop
    int tier = 0;
    IconCache* icons = nullptr;
    void draw(engine::Canvas& c) override;
    // Forgets the picture it holds, so the next draw asks the renderer again.
    void refresh_icon() { _tex.reset(); }

    static glm::vec4 rarity_color(int rarity);

private:
    int _rarity() const;
    void _draw_bag(engine::Canvas& c, glm::vec2 ctr, float r) const;
    void _draw_magnet(engine::Canvas& c, glm::vec2 ctr, float r) const;
    engine::TextureRef _tex;
};
