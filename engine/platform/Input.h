#pragma once
// Keyboard actions by physical key, mouse and multi-touch state, and this frame's queue of input events
// (the widget layer routes the queue; gestures may mark an event handled so it goes no further).
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

union SDL_Event;

namespace engine {

enum class InputType { KEY, MOUSE_BUTTON, MOUSE_MOTION, MOUSE_WHEEL, TOUCH, DRAG, TEXT, ACTION };

// Mouse buttons as SDL numbers them.
enum MouseButton { MOUSE_LEFT = 1, MOUSE_MIDDLE = 2, MOUSE_RIGHT = 3 };

struct InputEvent {
    InputType type = InputType::KEY;
    bool pressed = false;      // key/button/touch went down (false: released); DRAG and MOTION: unused
    bool echo = false;         // key repeat
    int scancode = 0;          // SDL_Scancode (physical key)
    int keycode = 0;           // SDL_Keycode (layout key)
    std::string action;        // the action this key maps to (first match), or the injected action
    int button = 0;            // MouseButton
    glm::vec2 position{0.0f};  // window points
    glm::vec2 relative{0.0f};  // motion since the last event (MOTION, DRAG)
    glm::vec2 wheel{0.0f};     // wheel steps, +y away from the user
    int finger = -1;           // touch index: 0 for the first finger down, lowest free index after
    bool from_touch = false;   // a mouse event SDL made from a touch
    std::string text;          // TEXT: UTF-8 typed text
    bool handled = false;      // set by whoever consumes the event
};

class Input {
public:
    Input();

    // --- actions (the default table: move_left/right/up/down on WASD and arrows, jump on Space,
    // ui_cancel on Escape) ---
    void add_action(const std::string& name);
    bool has_action(const std::string& name) const;
    // Adds a physical key to the action (creating it); a key already bound to it is not added twice.
    void action_add_key(const std::string& name, int scancode);
    void action_clear(const std::string& name);
    std::vector<int> action_keys(const std::string& name) const;
    // Actions bound to the key, in name order.
    std::vector<std::string> actions_for_key(int scancode) const;

    bool is_action_pressed(const std::string& name) const;
    bool is_action_just_pressed(const std::string& name) const;  // went down this frame (not a repeat)
    bool is_action_just_released(const std::string& name) const;
    // pos pressed minus neg pressed, in -1..1.
    float get_axis(const std::string& neg, const std::string& pos) const;

    bool is_key_pressed(int scancode) const;
    bool is_mouse_button_pressed(int button) const;
    glm::vec2 mouse_position() const { return mouse_pos_; }
    // Fingers currently down: touch index -> position in window points.
    const std::map<int, glm::vec2>& touches() const { return touch_pos_; }

    // When on, the left mouse button also produces touch events of index 0 (desktop testing of gestures).
    void set_emulate_touch_from_mouse(bool on) { emulate_touch_ = on; }
    bool emulates_touch_from_mouse() const { return emulate_touch_; }

    // --- the frame's events ---
    std::vector<InputEvent>& events() { return events_; }
    const std::vector<InputEvent>& events() const { return events_; }

    // Starts a new frame: the just-pressed/released sets are cleared, and so is the event queue, except the
    // events queued after this frame's router took its share (mark_routed): those lead the next frame.
    void begin_frame();
    // The router has taken the first n events of this frame; later ones (injected by a node's update or a
    // deferred call) are routed next frame.
    void mark_routed(size_t n) { routed_ = n; }
    // Translates one SDL event (window points; touch coordinates scaled by window_size).
    void handle_sdl(const SDL_Event& e, glm::ivec2 window_size);

    // --- synthetic input for self-tests; they update state and queue events like real input ---
    void push(InputEvent ev);
    void action_press(const std::string& name);
    void action_release(const std::string& name);
    void key(int scancode, bool pressed, bool echo = false);
    void mouse_button(int button, bool pressed, glm::vec2 pos);
    void mouse_motion(glm::vec2 pos);
    void mouse_wheel(glm::vec2 steps, glm::vec2 pos);
    // A finger by touch index; returns the index used.
    void touch(int finger, bool pressed, glm::vec2 pos);
    void drag(int finger, glm::vec2 pos);

    // Forgets every held key, button and finger (focus loss), queueing releases for actions.
    void release_all();

private:
    struct Action {
        std::vector<int> keys;
        bool pressed = false;
        bool injected = false;
        uint64_t pressed_frame = 0, released_frame = 0;
    };
    void update_action_state(const std::string& name, Action& a);
    void set_key(int scancode, bool down);
    int finger_for(int64_t sdl_finger, bool down);

    std::map<std::string, Action> actions_;
    std::map<int, bool> keys_down_;
    uint32_t buttons_ = 0;
    glm::vec2 mouse_pos_{0.0f};
    std::map<int, glm::vec2> touch_pos_;
    std::map<int64_t, int> sdl_fingers_;
    bool emulate_touch_ = false;
    uint64_t frame_ = 1;
    std::vector<InputEvent> events_;
    size_t routed_ = SIZE_MAX;  // SIZE_MAX: no router this frame, nothing is carried over
};

// The process-wide input state (owned here; the main loop feeds it).
Input& input();

}  // namespace engine
