/*
 * Turns raw touches into a jump press and a held state. While in the tree the button has a gesture
 * handler registered, which passes events to handle; that takes a touch-down on the button,
 * remembers its finger and emits pressed. The remembered finger alone decides is_held and the
 * pressed look, until that finger lifts or the button leaves the tree.
 */
#include "actors/JumpButton.h"

#include <glm/geometric.hpp>

#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"

using namespace engine;

JumpButton::JumpButton() : Control("JumpButton") {
    mouse_filter = MouseFilter::IGNORE;
}

JumpButton::~JumpButton() {
    // The handler captures this, so it must be removed before the object goes; a second call finds
    // _handler at 0 and removes nothing.
    exit_tree();
}

void JumpButton::enter_tree() {
    Ui* u = ui();
    if (!u || _handler) return;
    _handler = u->add_gesture_handler(this, GESTURE_ORDER, [this](InputEvent& ev) { return handle(ev); });
}

void JumpButton::exit_tree() {
    if (Ui* u = ui(); u && _handler) u->remove_gesture_handler(_handler);
    _handler = 0;
    _touch = -1;
}

bool JumpButton::hit(glm::vec2 pos) const {
    if (!is_visible_in_tree()) return false;
    Rect2 r = global_rect();
    return glm::distance(pos, r.center()) <= r.size.x * 0.5f + HIT_SLACK;
}

bool JumpButton::handle(const InputEvent& ev) {
    if (ev.type != InputType::TOUCH) return false;
    if (ev.pressed) {
        // One finger holds the button at a time; a second touch-down is left to the other
        // handlers.
        if (_touch >= 0 || !hit(ev.position)) return false;
        _touch = ev.finger;
        queue_redraw();
        pressed.emit();
        return true;
    }
    // The position is not checked, so a finger that slid off still releases the button.
    if (ev.finger == _touch) {
        _touch = -1;
        queue_redraw();
    }
    return false;
}

void JumpButton::draw(Canvas& c) {
    Control::draw(c);
    glm::vec2 sz = size();
    glm::vec2 ctr = sz * 0.5f;
    float r = std::min(sz.x, sz.y) * 0.5f;
    bool down = _touch >= 0;
    float k = down ? 0.92f : 1.0f;
    float lip = down ? 3.0f : 8.0f;
    float rk = r * k;
    c.draw_circle(ctr + glm::vec2(0, 10), rk, Color(0, 0, 0, 0.22f));
    c.draw_circle(ctr + glm::vec2(0, lip), rk, UIKit::NAVY);
    // Pressed, the face sinks 5 px while the disc under it sits at 3 px instead of 8, so its lower
    // edge disappears.
    glm::vec2 fc = down ? ctr + glm::vec2(0, 5) : ctr;
    c.draw_circle(fc, rk, UIKit::NAVY);
    Color fill = down ? ColorOps::lighten(UIKit::BLUE, 0.1f) : with_alpha(UIKit::BLUE, 0.92f);
    c.draw_circle(fc, rk - 6.0f, fill);
    const float pi = 3.14159265f;
    c.draw_arc(fc + glm::vec2(0, -0.08f * r), rk - 14.0f, 1.15f * pi, 1.85f * pi, 24, Color(1, 1, 1, 0.35f),
               6.0f, true);
    if (TextureRef up = UIKit::icon("up")) {
        float side = 1.05f * rk;
        c.draw_texture_rect(up, Rect2(fc - glm::vec2(side * 0.5f), glm::vec2(side)));
    }
}
