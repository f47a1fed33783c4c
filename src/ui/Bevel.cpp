/*
 * Fetches the card style at first draw and reuses it.
 */
#include "ui/Bevel.h"

#include "kits/UIKit.h"

void Bevel::draw(engine::Canvas& c) {
    static const engine::StyleRef box = UIKit::card();
    c.draw_style_box(*box, engine::Rect2(glm::vec2(0), size()));
}
