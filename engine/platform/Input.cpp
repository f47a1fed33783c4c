/*
 * Turns SDL events and calls from code into InputEvents, and keeps the current state of keys,
 * mouse buttons, touches and named actions. Both sources meet in push, which updates the state
 * first and then queues the event. An action's state is derived from the keys bound to it plus an
 * injected flag, and its changes are stamped with the frame counter. begin_frame advances that
 * counter, which ends the just-pressed and just-released answers, and drops old events from the
 * queue.
 */
#include "engine/platform/Input.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace engine {

Input& input() {
    static Input in;
    return in;
}

Input::Input() {
    const std::pair<const char*, std::vector<int>> table[] = {
        {"move_left", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}},
        {"move_right", {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}},
        {"move_up", {SDL_SCANCODE_W, SDL_SCANCODE_UP}},
        {"move_down", {SDL_SCANCODE_S, SDL_SCANCODE_DOWN}},
        {"jump", {SDL_SCANCODE_SPACE}},
        {"ui_cancel", {SDL_SCANCODE_ESCAPE}},
    };
    for (const auto& [name, keys] : table)
        for (int k : keys) action_add_key(name, k);
}

void Input::add_action(const std::string& name) {
    // Indexing creates a missing action and leaves an existing one and its keys alone.
    actions_[name];
}

bool Input::has_action(const std::string& name) const {
    return actions_.count(name) != 0;
}

void Input::action_add_key(const std::string& name, int scancode) {
    Action& a = actions_[name];
    if (std::find(a.keys.begin(), a.keys.end(), scancode) == a.keys.end()) a.keys.push_back(scancode);
}

void Input::action_clear(const std::string& name) {
    auto it = actions_.find(name);
    if (it == actions_.end()) return;
    it->second.keys.clear();
    // Without its keys the action is released unless it is also injected, so its state is worked
    // out again. The name stays registered.
    update_action_state(name, it->second);
}

std::vector<int> Input::action_keys(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? std::vector<int>{} : it->second.keys;
}

std::vector<std::string> Input::actions_for_key(int scancode) const {
    std::vector<std::string> out;
    for (const auto& [name, a] : actions_)
        if (std::find(a.keys.begin(), a.keys.end(), scancode) != a.keys.end()) out.push_back(name);
    return out;
}

bool Input::is_action_pressed(const std::string& name) const {
    auto it = actions_.find(name);
    return it != actions_.end() && it->second.pressed;
}

bool Input::is_action_just_pressed(const std::string& name) const {
    auto it = actions_.find(name);
    // The stamp alone is not enough: an action that went down and up again in this frame counts as
    // just released, not as just pressed.
    return it != actions_.end() && it->second.pressed && it->second.pressed_frame == frame_;
}

bool Input::is_action_just_released(const std::string& name) const {
    auto it = actions_.find(name);
    return it != actions_.end() && !it->second.pressed && it->second.released_frame == frame_;
}

float Input::get_axis(const std::string& neg, const std::string& pos) const {
    // Holding both sides gives 0.
    return (is_action_pressed(pos) ? 1.0f : 0.0f) - (is_action_pressed(neg) ? 1.0f : 0.0f);
}

bool Input::is_key_pressed(int scancode) const {
    auto it = keys_down_.find(scancode);
    return it != keys_down_.end() && it->second;
}

bool Input::is_mouse_button_pressed(int button) const {
    return button > 0 && button < 32 && (buttons_ & (1u << button)) != 0;
}

void Input::update_action_state(const std::string&, Action& a) {
    // An action is down while any bound key or the injected flag holds it. With A and Left both
    // held, letting go of A changes nothing, so no release is stamped until Left goes up too.
    bool now = a.injected;
    for (int k : a.keys) now = now || is_key_pressed(k);
    if (now == a.pressed) return;
    a.pressed = now;
    (now ? a.pressed_frame : a.released_frame) = frame_;
}

void Input::set_key(int scancode, bool down) {
    keys_down_[scancode] = down;
    for (auto& [name, a] : actions_)
        if (std::find(a.keys.begin(), a.keys.end(), scancode) != a.keys.end()) update_action_state(name, a);
}

void Input::begin_frame() {
    ++frame_;
    // Events before routed_ are dropped and those from it on are kept: with 5 events and routed_
    // 3, the last 2 stay. SIZE_MAX, set below, is never less than the size, so it means drop
    // everything.
    if (routed_ < events_.size()) {
        events_.erase(events_.begin(), events_.begin() + std::ptrdiff_t(routed_));
    } else {
        events_.clear();
    }
    routed_ = SIZE_MAX;
}

// Maps SDL's finger ids to small indices that stay fixed while the finger is down. A new finger
// takes the lowest free one: with 0, 1 and 2 down, if 1 lifts, the next finger becomes 1. Motion
// or release of an unknown finger gives -1, which handle_sdl drops.
int Input::finger_for(int64_t sdl_finger, bool down) {
    auto it = sdl_fingers_.find(sdl_finger);
    if (it != sdl_fingers_.end()) return it->second;
    if (!down) return -1;
    int idx = 0;
    for (;;) {
        bool used = false;
        for (const auto& [f, i] : sdl_fingers_) used = used || i == idx;
        if (!used) break;
        ++idx;
    }
    sdl_fingers_[sdl_finger] = idx;
    return idx;
}

void Input::handle_sdl(const SDL_Event& e, glm::ivec2 ws) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputEvent ev;
            ev.type = InputType::KEY;
            ev.scancode = e.key.keysym.scancode;
            ev.keycode = e.key.keysym.sym;
            ev.pressed = e.type == SDL_KEYDOWN;
            ev.echo = e.key.repeat != 0;
            push(std::move(ev));
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent ev;
            ev.type = InputType::TEXT;
            ev.text = e.text.text;
            push(std::move(ev));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            InputEvent ev;
            ev.type = InputType::MOUSE_BUTTON;
            ev.button = e.button.button;
            ev.pressed = e.type == SDL_MOUSEBUTTONDOWN;
            ev.position = {float(e.button.x), float(e.button.y)};
            // SDL can also make mouse events out of touches; this mark keeps push from turning
            // those back into touches.
            ev.from_touch = e.button.which == SDL_TOUCH_MOUSEID;
            push(std::move(ev));
            break;
        }
        case SDL_MOUSEMOTION: {
            InputEvent ev;
            ev.type = InputType::MOUSE_MOTION;
            ev.position = {float(e.motion.x), float(e.motion.y)};
            ev.relative = {float(e.motion.xrel), float(e.motion.yrel)};
            ev.from_touch = e.motion.which == SDL_TOUCH_MOUSEID;
            push(std::move(ev));
            break;
        }
        case SDL_MOUSEWHEEL: {
            InputEvent ev;
            ev.type = InputType::MOUSE_WHEEL;
            ev.wheel = {float(e.wheel.x), float(e.wheel.y)};
            // A flipped wheel reports the opposite sign, so negating gives the same direction in
            // both settings.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ev.wheel = -ev.wheel;
            ev.position = mouse_pos_;
            ev.from_touch = e.wheel.which == SDL_TOUCH_MOUSEID;
            push(std::move(ev));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // SDL gives finger positions as fractions of the window: 0.5 with ws.x 1280 becomes
            // 640.
            glm::vec2 p{e.tfinger.x * float(ws.x), e.tfinger.y * float(ws.y)};
            bool down = e.type == SDL_FINGERDOWN;
            int idx = finger_for(int64_t(e.tfinger.fingerId), down);
            if (idx < 0) break;
            if (e.type == SDL_FINGERMOTION) {
                drag(idx, p);
            } else {
                touch(idx, down, p);
                if (!down) sdl_fingers_.erase(int64_t(e.tfinger.fingerId));
            }
            break;
        }
        default:
            break;
    }
}

void Input::push(InputEvent ev) {
    switch (ev.type) {
        case InputType::KEY:
            if (ev.action.empty()) {
                auto names = actions_for_key(ev.scancode);
                // A key bound to several actions names only the first here; set_key below still
                // updates all of them.
                if (!names.empty()) ev.action = names.front();
            }
            // Echoes are queued but do not touch the key state.
            if (!ev.echo) set_key(ev.scancode, ev.pressed);
            break;
        case InputType::ACTION: {
            Action& a = actions_[ev.action];
            // The injected flag is kept apart from the keys, so releasing it does not release an
            // action that a key still holds.
            a.injected = ev.pressed;
            update_action_state(ev.action, a);
            break;
        }
        case InputType::MOUSE_BUTTON:
            mouse_pos_ = ev.position;
            if (ev.button > 0 && ev.button < 32) {
                if (ev.pressed)
                    buttons_ |= 1u << ev.button;
                else
                    buttons_ &= ~(1u << ev.button);
            }
            break;
        case InputType::MOUSE_MOTION:
            mouse_pos_ = ev.position;
            break;
        case InputType::TOUCH:
            if (ev.pressed)
                touch_pos_[ev.finger] = ev.position;
            else
                touch_pos_.erase(ev.finger);
            break;
        case InputType::DRAG:
            touch_pos_[ev.finger] = ev.position;
            break;
        default:
            break;
    }
    bool mouse_touch =
        emulate_touch_ && ev.button == MOUSE_LEFT && !ev.from_touch && ev.type == InputType::MOUSE_BUTTON;
    bool mouse_drag = emulate_touch_ && ev.type == InputType::MOUSE_MOTION && !ev.from_touch &&
                      is_mouse_button_pressed(MOUSE_LEFT);
    // ev is moved into the queue next, and the emulated event still needs its values.
    InputEvent copy = ev;
    events_.push_back(std::move(ev));
    // The mouse event is queued first, then its touch as finger 0. The nested push goes no deeper,
    // since TOUCH and DRAG meet neither condition.
    if (mouse_touch) {
        InputEvent t;
        t.type = InputType::TOUCH;
        t.pressed = copy.pressed;
        t.finger = 0;
        t.position = copy.position;
        push(std::move(t));
    } else if (mouse_drag) {
        InputEvent t;
        t.type = InputType::DRAG;
        t.finger = 0;
        t.position = copy.position;
        t.relative = copy.relative;
        push(std::move(t));
    }
}

void Input::action_press(const std::string& name) {
    InputEvent ev;
    ev.type = InputType::ACTION;
    ev.action = name;
    ev.pressed = true;
    push(std::move(ev));
}

void Input::action_release(const std::string& name) {
    InputEvent ev;
    ev.type = InputType::ACTION;
    ev.action = name;
    ev.pressed = false;
    push(std::move(ev));
}

void Input::key(int scancode, bool pressed, bool echo) {
    InputEvent ev;
    ev.type = InputType::KEY;
    ev.scancode = scancode;
    ev.keycode = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
    ev.pressed = pressed;
    ev.echo = echo;
    push(std::move(ev));
}

void Input::mouse_button(int button, bool pressed, glm::vec2 pos) {
    InputEvent ev;
    ev.type = InputType::MOUSE_BUTTON;
    ev.button = button;
    ev.pressed = pressed;
    ev.position = pos;
    push(std::move(ev));
}

void Input::mouse_motion(glm::vec2 pos) {
    InputEvent ev;
    ev.type = InputType::MOUSE_MOTION;
    ev.position = pos;
    // Taken before push overwrites mouse_pos_ with the new position.
    ev.relative = pos - mouse_pos_;
    push(std::move(ev));
}

void Input::mouse_wheel(glm::vec2 steps, glm::vec2 pos) {
    InputEvent ev;
    ev.type = InputType::MOUSE_WHEEL;
    ev.wheel = steps;
    ev.position = pos;
    push(std::move(ev));
}

void Input::touch(int finger, bool pressed, glm::vec2 pos) {
    if (finger < 0) return;
    InputEvent ev;
    ev.type = InputType::TOUCH;
    ev.finger = finger;
    ev.pressed = pressed;
    ev.position = pos;
    push(std::move(ev));
}

void Input::drag(int finger, glm::vec2 pos) {
    if (finger < 0) return;
    InputEvent ev;
    ev.type = InputType::DRAG;
    ev.finger = finger;
    ev.position = pos;
    auto it = touch_pos_.find(finger);
    // Measured from the stored position before push replaces it; a finger without one gets no
    // movement.
    ev.relative = it == touch_pos_.end() ? glm::vec2(0.0f) : pos - it->second;
    push(std::move(ev));
}

// Lets go of everything held, with release events for keys, buttons and touches; injected actions
// are cleared without an event.
void Input::release_all() {
    std::vector<int> held;
    for (const auto& [k, down] : keys_down_)
        if (down) held.push_back(k);
    for (int k : held) key(k, false);
    // The keys are up by now, so clearing the flag is enough to release the action.
    for (auto& [name, a] : actions_)
        if (a.injected) {
            a.injected = false;
            update_action_state(name, a);
        }
    for (int b = 1; b < 32; ++b)
        if (is_mouse_button_pressed(b)) mouse_button(b, false, mouse_pos_);
    // Collected after the mouse buttons, because releasing the left one may already have ended an
    // emulated touch, and listed first because touch erases from touch_pos_.
    std::vector<int> fingers;
    for (const auto& [f, p] : touch_pos_) fingers.push_back(f);
    for (int f : fingers) touch(f, false, touch_pos_[f]);
    // Late SDL motion or release events of these fingers are now unknown and get dropped.
    sdl_fingers_.clear();
}

}  // namespace engine
