/*
 * Paints a coin from two concentric discs and an upright bar, all sized from the shorter side of
 * the control, so it stays round and centred in any box.
 */
#include "ui/CoinDot.h"

#include "kits/ColorOps.h"

CoinDot::CoinDot() {
    mouse_filter = engine::MouseFilter::IGNORE;
}

void CoinDot::draw(engine::Canvas& c) {
    glm::vec2 ctr = size() * 0.5f;
    float r = 0.5f * std::min(size().x, size().y);
    glm::vec4 rc = ColorOps::hex(rim, ColorOps::hex("e39a12"));
    glm::vec4 fc = ColorOps::hex(face, ColorOps::hex("ffd23f"));
    c.draw_circle(ctr, r, rc);
    c.draw_circle(ctr, 0.74f * r, fc);
    c.draw_rect(engine::Rect2(ctr - glm::vec2(0.12f * r, 0.4f * r), glm::vec2(0.24f * r, 0.8f * r)),
                ColorOps::mix(rc, fc, 0.5f));
}
