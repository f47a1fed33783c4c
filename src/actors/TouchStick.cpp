/*
 * Turns one finger's touch into a direction vector and tells short taps from drags. A gesture
 * handler, registered while the control is in the tree, feeds touches and drags in; the first free
 * finger sets the base, and its drags move the knob and update output. Releasing it zeroes output
 * and may emit a tap. Drawing reads the same base and knob, so each change asks for a redraw.
 */
#include "actors/TouchStick.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "actors/TouchBlocker.h"
#include "engine/core/Clock.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {
// Whole milliseconds, rounded: a touch held 350 ms must not read as 349 because of float residue.
int64_t clock_ms_rounded() {
    return std::llround(engine::clock().now() * 1000.0);
}
}  // namespace

TouchStick::TouchStick() : Control("TouchStick") {
    mouse_filter = MouseFilter::IGNORE;
    set_anchors_and_offsets_preset(Preset::FULL_RECT);
}

TouchStick::~TouchStick() {
    // The handler captures this, so it has to be removed before the object goes; a repeated call
    // finds no handler and does no harm.
    exit_tree();
}

void TouchStick::enter_tree() {
    Ui* u = ui();
    if (!u || _handler) return;
    _handler = u->add_gesture_handler(this, GESTURE_ORDER, [this](InputEvent& ev) { return handle(ev); });
}

void TouchStick::exit_tree() {
    if (Ui* u = ui(); u && _handler) u->remove_gesture_handler(_handler);
    _handler = 0;
    _touch = -1;
    // Without this reset, a stick removed in mid-drag would keep its last direction.
    output = glm::vec2(0.0f);
}

// Returns false on every path, so the stick follows events without claiming them.
bool TouchStick::handle(const InputEvent& ev) {
    if (ev.type == InputType::TOUCH && ev.pressed) {
        if (_touch >= 0) return false;
        if (hud && hud->is_blocking(ev.position)) return false;
        _touch = ev.finger;
        _base = _knob = ev.position;
        output = glm::vec2(0.0f);
        _down_ms = clock_ms_rounded();
        _moved = 0.0f;
        queue_redraw();
    } else if (ev.type == InputType::TOUCH) {
        if (ev.finger != _touch) return false;
        _touch = -1;
        output = glm::vec2(0.0f);
        // _moved holds the largest distance, so a finger that wanders off and comes back does not
        // count as a tap.
        if (_moved < TAP_MOVE_PX && clock_ms_rounded() - _down_ms < TAP_MS) tapped.emit(ev.position);
        queue_redraw();
    } else if (ev.type == InputType::DRAG) {
        if (ev.finger != _touch) return false;
        glm::vec2 off = ev.position - _base;
        float len = glm::length(off);
        _moved = std::max(_moved, len);
        // Past the rim the base is pulled after the finger. With a radius of 100 and the finger
        // 150 to the right, the base moves 50 and output is (1, 0), so turning back takes effect
        // at once.
        if (len > RADIUS) {
            glm::vec2 dir = off / len;
            _base += off - RADIUS * dir;
            off = RADIUS * dir;
        }
        _knob = _base + off;
        output = off / RADIUS;
        if (glm::length(output) < DEAD_ZONE) output = glm::vec2(0.0f);
        queue_redraw();
    }
    return false;
}

void TouchStick::draw(Canvas& c) {
    Control::draw(c);
    if (_touch < 0) return;
    glm::vec2 b = to_local(_base), k = to_local(_knob);
    const float two_pi = 6.2831853f;
    c.draw_circle(b, RADIUS, Color(1, 1, 1, 0.12f));
    c.draw_arc(b, RADIUS, 0.0f, two_pi, 64, Color(1, 1, 1, 0.6f), 5.0f, true);
    glm::vec2 d = k - b;
    // The direction arrow waits until the knob is clearly off centre, where the angle is steady.
    if (glm::length(d) > 8.0f) {
        float a = std::atan2(d.y, d.x);
        auto at = [&](float ang, float r) { return b + r * glm::vec2(std::cos(ang), std::sin(ang)); };
        c.draw_polygon({at(a, RADIUS + 16.0f), at(a + 0.16f, RADIUS + 2.0f), at(a - 0.16f, RADIUS + 2.0f)},
                       Color(1, 1, 1, 0.7f));
    }
    c.draw_circle(k, KNOB, Color(1, 1, 1, 0.35f));
    c.draw_arc(k, KNOB, 0.0f, two_pi, 48, Color(1, 1, 1, 0.85f), 4.0f, true);
}
