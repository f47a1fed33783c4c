/*
 * Fills the control with the "money" texture when UIKit has one, and otherwise paints a banknote
 * from plain shapes. The note needs only a canvas and a rectangle, so it can be drawn without an
 * instance.
 */
#include "ui/MoneyIcon.h"

#include <cmath>

#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"

namespace {}

MoneyIcon::MoneyIcon() {
    mouse_filter = engine::MouseFilter::IGNORE;
}

void MoneyIcon::draw(engine::Canvas& c) {
    engine::Rect2 r(glm::vec2(0), size());
    if (engine::TextureRef t = UIKit::icon("money")) {
        // The icon is a quarter larger than the shorter side and overhangs it: in 40 x 30 it is
        // 37.5 square, 3.75 beyond the top and bottom.
        float side = 1.25f * std::min(r.size.x, r.size.y);
        glm::vec2 ctr = r.center();
        c.draw_texture_fit(t, engine::Rect2(ctr - side * 0.5f, glm::vec2(side)));
        return;
    }
    draw_note(c, r);
}

void MoneyIcon::draw_note(engine::Canvas& c, const engine::Rect2& r) {
    float h = 0.72f * r.size.y, w = r.size.x;
    glm::vec2 ctr = r.center();
    engine::Rect2 note(glm::vec2(r.pos.x, ctr.y - h * 0.5f), glm::vec2(w, h));
    glm::vec4 rad(0.12f * h);
    c.draw_box(engine::Rect2(note.pos + glm::vec2(0, 0.1f * h), note.size), ColorOps::hex("1d7a3a"), rad);
    c.draw_box(note, ColorOps::hex("3fbf6a"), rad);
    float in = 0.12f * h;
    c.draw_box(engine::Rect2(note.pos + in, note.size - 2.0f * in), ColorOps::hex("5fd884"), rad * 0.6f);
    c.draw_circle(ctr, 0.3f * h, ColorOps::hex("2e9e55"));
    glm::vec4 ink = ColorOps::hex("e9ffe9");
    float s = 0.16f * h;
    // The second arc is the first turned half a circle about ctr: both angles grow by PI and the
    // offset changes sign.
    c.draw_arc(ctr - glm::vec2(0, 0.55f * s), 0.7f * s, 0.2f * PI, 1.55f * PI, 16, ink, 0.07f * h);
    c.draw_arc(ctr + glm::vec2(0, 0.55f * s), 0.7f * s, 1.2f * PI, 2.55f * PI, 16, ink, 0.07f * h);
    c.draw_line(ctr - glm::vec2(0, 1.6f * s), ctr + glm::vec2(0, 1.6f * s), ink, 0.06f * h);
}
