/*
 * Builds single input events for the routing tests. Each function starts from a default InputEvent
 * and sets just the fields its kind of event needs, so the rest keep their defaults. Nothing is
 * tracked between calls: the caller supplies a sensible order of press, move and release.
 */
#pragma once
// Input events as the platform hands them to the widget layer, for routing tests.
#include <glm/glm.hpp>

#include "engine/platform/Input.h"

namespace test_events {

inline engine::InputEvent touch(int finger, bool down, glm::vec2 p) {
    engine::InputEvent e;
    e.type = engine::InputType::TOUCH;
    e.finger = finger;
    e.pressed = down;
    e.position = p;
    return e;
}
// rel is not worked out from earlier events; a drag from (100, 100) to (130, 80) needs (30, -20)
// passed in.
inline engine::InputEvent drag(int finger, glm::vec2 p, glm::vec2 rel) {
    engine::InputEvent e;
    e.type = engine::InputType::DRAG;
    e.finger = finger;
    e.position = p;
    e.relative = rel;
    return e;
}
inline engine::InputEvent mouse(bool down, glm::vec2 p, bool from_touch = false) {
    engine::InputEvent e;
    e.type = engine::InputType::MOUSE_BUTTON;
    e.button = engine::MOUSE_LEFT;
    e.pressed = down;
    e.position = p;
    e.from_touch = from_touch;
    return e;
}
inline engine::InputEvent key(int scancode, bool down, bool echo = false) {
    engine::InputEvent e;
    e.type = engine::InputType::KEY;
    e.scancode = scancode;
    e.pressed = down;
    e.echo = echo;
    return e;
}
inline engine::InputEvent motion(glm::vec2 p, glm::vec2 rel = glm::vec2(0)) {
    engine::InputEvent e;
    e.type = engine::InputType::MOUSE_MOTION;
    e.position = p;
    e.relative = rel;
    return e;
}

}  // namespace test_events
