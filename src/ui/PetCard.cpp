/*
 * Paints a card from back to front: ground, rarity band, bottom strip, winner's frame, icon, then
 * name. A pet index outside the table still gives a card, with a white rarity colour and no name.
 */
#include "ui/PetCard.h"

#include <algorithm>

#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/IconCache.h"

void PetCard::draw(engine::Canvas& c) {
    const float w = size().x, h = size().y;
    const Game& g = game();
    engine::Color rc(1);
    std::string name;
    if (pet >= 0 && size_t(pet) < g.PETS.size()) {
        name = g.PETS[size_t(pet)].name;
        if (!g.RARITIES.empty()) {
            int r = std::clamp(g.PETS[size_t(pet)].rarity, 0, int(g.RARITIES.size()) - 1);
            rc = ColorOps::hex(g.RARITIES[size_t(r)].color.hex);
        }
    }
    c.draw_rect(engine::Rect2(0, 0, w, h), ColorOps::hex("2a2d36"));
    c.draw_rect(engine::Rect2(0, 0.45f * h, w, 0.55f * h), ColorOps::darken(rc, 0.55f));
    c.draw_rect(engine::Rect2(0, h - 8, w, 8), rc);
    if (won) c.draw_rect_outline(engine::Rect2(0, 0, w, h), ColorOps::hex("ffd23f"), 4);
    if (icons)
        if (auto icon = icons->get_icon("pet", pet))
            c.draw_texture_rect(icon, engine::Rect2(0.08f * w, 4, 0.84f * w, 0.84f * w));
    engine::FontRef font = UIKit::title_font();
    if (!font || name.empty()) return;
    // The size drops from 18 a point at a time until the name leaves 4 px free on each side. It
    // stops at 11 even if the name is still too wide, which keeps the loop finite.
    float fs = 18;
    while (fs > 11 && font->measure(name, fs) > w - 8) fs -= 1;
    engine::TextStyle st;
    st.color = engine::Color(1);
    c.draw_string(font, glm::vec2((w - font->measure(name, fs)) * 0.5f, h - 18), name, fs, st);
}
