#pragma once
// The 2D interface of one window: display geometry (design size, content scale, safe area), layout and
// drawing of every control under a root node, layer by layer, and input routing. Each input event goes
// first to the gesture handlers in their explicit order (lowest first); one that returns true consumes it.
// What they leave reaches the controls as pointer presses: the first finger stands in for the mouse, the
// control under the pointer (children before parents, later siblings first) receives it, a passing control
// hands it on to its parent, and the control that took a press receives the pointer until release.
// While a scene asks for it (mouse_as_finger), a left-button press that no control takes becomes the first
// finger for the gesture handlers, with its drag and release; a press a control takes stays the mouse's.
#include <boost/container/small_vector.hpp>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Control.h"

namespace engine {

class UiRenderer;
class MainLoop;
class Window;

class Ui : public Object {
public:
    explicit Ui(glm::vec2 viewport = glm::vec2(720, 1280));
    ~Ui() override;
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;
    // The interface made last and still alive.
    static Ui* current();

    // --- display ---
    // Window size in points and framebuffer size in pixels; the viewport follows.
    void set_window_size(glm::ivec2 points, glm::ivec2 drawable);
    // Design size for "expand" stretching: the viewport keeps at least this size, growing along the longer
    // side. Zero: one interface unit per window point.
    void set_base_size(glm::vec2 s);
    // The whole interface's scale (1.35 on a landscape phone); separate from the window size.
    void set_content_scale(float k);
    float content_scale() const { return _content_scale; }
    glm::vec2 viewport_size() const { return _viewport; }
    glm::ivec2 window_size() const { return _window; }
    // Interface units per window point.
    float units_per_point() const { return 1.0f / _stretch; }
    glm::vec2 window_to_ui(glm::vec2 p) const { return p / _stretch; }
    glm::vec2 ui_to_window(glm::vec2 p) const { return p * _stretch; }
    // Framebuffer pixels per interface unit.
    float pixels_per_unit() const { return _stretch * _px_ratio; }
    // The unobstructed part of the window, in window points (the whole window when never set).
    void set_safe_area(Rect2 points) {
        _safe = points;
        _safe_set = true;
    }
    Rect2 safe_area() const;  // in interface units
    Signal<> viewport_resized;

    Theme default_theme;  // font and size of every text that names none (size 16 unless set)

    // --- tree ---
    void set_root(Node* root) { _root = Weak<Node>(root); }
    Node* root() const { return _root.get(); }

    // --- input ---
    using GestureFn = std::function<bool(InputEvent&)>;
    uint64_t add_gesture_handler(const Object* owner, int order, GestureFn fn);
    void remove_gesture_handler(uint64_t id);
    // Routes the frame's queue (window coordinates); consumed events are marked handled.
    void route(std::vector<InputEvent>& events);
    // One event in window coordinates; true when something consumed it.
    bool route_event(InputEvent& ev);
    // While owner lives, the mouse stands in for finger 0 wherever no control takes its left press (desktop
    // play by mouse); null turns it off.
    void mouse_as_finger(const Object* owner);
    bool mouse_is_finger() const { return _mouse_finger_owner.tracked() && _mouse_finger_owner.alive(); }
    // Pixels per second of a finger's last motion (0 when unknown).
    glm::vec2 finger_velocity(int finger) const;
    Control* control_at(glm::vec2 ui_pos) const;
    Control* focus_owner() const { return _focus.get(); }
    void set_focus(Control* c);
    Control* hovered() const { return _hover.get(); }

    // --- frame ---
    void layout();
    void draw(Canvas& c);
    // Layout, draw and submit to the current framebuffer (GL); records the draw-call count.
    void render();
    int last_draw_calls() const { return _last_calls; }
    // Routes input in a process hook, renders in a render hook, follows window resizes.
    void attach(MainLoop& loop, Window& window);
    uint64_t layout_pass() const { return _pass; }

private:
    struct Item {
        Control* c;
        int layer;
    };
    struct Handler {
        uint64_t id;
        int order;
        Liveness owner;
        GestureFn fn;
    };
    struct Top {
        Weak<Control> c;
        int layer;
    };
    // Kept on the stack: a frame over an unchanged screen allocates nothing here.
    using Items = boost::container::small_vector<Item, 16>;
    Items _top_levels() const;
    void _refresh_tops() const;
    void _recompute();
    void _place_top(Control* c);
    void _draw(Control* c, const Xform2& parent, Color mod, Canvas& cv, Rect2 clip, bool clipped);
    Control* _hit(Control* c, const Xform2& parent, glm::vec2 p, Rect2 clip, bool clipped) const;
    bool _pointer(PointerEvent::Kind kind, int button, glm::vec2 pos, glm::vec2 rel, glm::vec2 wheel,
                  bool touch);
    bool _deliver(Control* target, PointerEvent ev, glm::vec2 screen, Control** receiver);
    void _set_hover(Control* c);
    // The gestures' finger 0 made from the mouse event raw (window coordinates) that the controls left.
    bool _mouse_finger(const InputEvent& raw, bool consumed);

    Weak<Node> _root;
    mutable std::vector<Top> _tops;
    mutable Node* _tops_root = nullptr;
    glm::vec2 _viewport{720, 1280};
    glm::vec2 _base{0, 0};
    glm::ivec2 _window{0, 0}, _drawable{0, 0};
    float _stretch = 1.0f;
    float _content_scale = 1.0f;
    float _px_ratio = 1.0f;  // framebuffer pixels per window point
    Rect2 _safe;
    bool _safe_set = false;
    std::vector<Handler> _handlers;
    uint64_t _next_handler = 1;
    Weak<Control> _focus, _hover, _capture;
    int _capture_buttons = 0;
    // The left press no control took, now finger 0 for the gestures (mouse_as_finger).
    bool _mouse_left_down = false, _touch0_from_mouse = false, _mouse_finger_down = false;
    Liveness _mouse_finger_owner;
    std::map<int, glm::vec2> _finger_vel;
    std::map<int, double> _finger_time;
    uint64_t _pass = 0;
    int _last_calls = 0;
    std::unique_ptr<UiRenderer> _renderer;
    Canvas _canvas;
    Ui* _prev_current = nullptr;
    bool _watching = false;
    static int _sdl_watch(void* self, ::SDL_Event* e);
};

}  // namespace engine
