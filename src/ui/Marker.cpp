/*
 * Draws the marker from the control's current size, so the line and both triangles stay centred
 * and touch its edges.
 */
#include "ui/Marker.h"

#include "kits/ColorOps.h"

void Marker::draw(engine::Canvas& c) {
    const glm::vec2 s = size();
    const engine::Color gold = ColorOps::hex("ffd23f");
    const float mx = s.x * 0.5f;
    c.draw_rect(engine::Rect2(mx - 2, 0, 4, s.y), gold);
    c.draw_polygon({{mx - 12, 0}, {mx + 12, 0}, {mx, 14}}, gold);
    c.draw_polygon({{mx - 12, s.y}, {mx, s.y - 14}, {mx + 12, s.y}}, gold);
}
