#pragma once
// The retained 2D control tree, on top of the node tree. A control's rectangle comes from anchors (fractions
// of the parent's rectangle) plus offsets, or from its container; it is never smaller than its combined
// minimum size. Opacity is inherited; scale applies about a pivot; later children draw over earlier ones.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "engine/platform/Input.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Types.h"

namespace engine {

class Ui;

enum class MouseFilter { STOP, PASS, IGNORE };
enum class FocusMode { NONE, CLICK };
enum class Grow { BEGIN, END, BOTH };

// Size flags for containers (shrink-begin is 0).
enum SizeFlags : int {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8
};

enum class Preset {
    TOP_LEFT,
    TOP_RIGHT,
    BOTTOM_LEFT,
    BOTTOM_RIGHT,
    CENTER_LEFT,
    CENTER_TOP,
    CENTER_RIGHT,
    CENTER_BOTTOM,
    CENTER,
    LEFT_WIDE,
    TOP_WIDE,
    RIGHT_WIDE,
    BOTTOM_WIDE,
    VCENTER_WIDE,
    HCENTER_WIDE,
    FULL_RECT
};

struct Theme {
    FontRef font;       // null: inherit
    int font_size = 0;  // 0: inherit
};

// A pointer event as a control sees it: position in the control's own coordinates.
struct PointerEvent {
    enum Kind { PRESS, RELEASE, MOTION, WHEEL, CANCEL } kind = MOTION;  // CANCEL: the press was taken away
    int button = MOUSE_LEFT;
    glm::vec2 pos{0.0f};
    glm::vec2 relative{0.0f};
    glm::vec2 wheel{0.0f};
    bool from_touch = false;
};

class Control : public Node {
public:
    Control() = default;
    explicit Control(std::string n) : Node(std::move(n)) {}

    // --- placement ---
    float anchor_left = 0, anchor_top = 0, anchor_right = 0, anchor_bottom = 0;
    float offset_left = 0, offset_top = 0, offset_right = 0, offset_bottom = 0;
    Grow grow_h = Grow::END, grow_v = Grow::END;
    glm::vec2 min_size{0.0f};  // the custom minimum
    int size_flags_h = SIZE_FILL, size_flags_v = SIZE_FILL;
    float stretch_ratio = 1.0f;

    void set_anchors_preset(Preset p);
    // Anchors and offsets of the preset, keeping the current size where the preset does not stretch.
    void set_anchors_and_offsets_preset(Preset p, float margin = 0);
    void set_offsets(float l, float t, float r, float b) {
        offset_left = l;
        offset_top = t;
        offset_right = r;
        offset_bottom = b;
    }
    // Moves/resizes by rewriting offsets against the current anchors.
    void set_position(glm::vec2 p);
    void set_size(glm::vec2 s);
    glm::vec2 position() const { return _rect.pos; }
    glm::vec2 size() const { return _rect.size; }
    Rect2 rect() const { return _rect; }  // in the parent's coordinates, before scale
    // Where the control stands on screen (interface units), including every scale.
    Rect2 global_rect() const;
    Xform2 global_xform() const;
    glm::vec2 to_local(glm::vec2 screen) const { return global_xform().inverse(screen); }

    // --- minimum size ---
    virtual glm::vec2 content_min_size() const { return glm::vec2(0.0f); }
    glm::vec2 combined_min_size() const;

    // --- look ---
    Color modulate{1, 1, 1, 1};       // inherited by children (alpha is the opacity)
    Color self_modulate{1, 1, 1, 1};  // this control only
    glm::vec2 scale{1.0f};
    glm::vec2 pivot{0.0f};
    bool pivot_at_center = false;  // keeps the pivot at the centre whenever the size changes
    bool clip_contents = false;
    Theme theme;
    FontRef font() const;   // this control's theme font, else the nearest ancestor's, else the default
    int font_size() const;  // likewise

    void move_to_front();
    void show() { visible = true; }
    void hide() { visible = false; }
    float effective_opacity() const;

    // --- input ---
    MouseFilter mouse_filter = MouseFilter::STOP;
    FocusMode focus_mode = FocusMode::NONE;
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    bool hovered() const { return _hovered; }
    // Local point inside the control (its rectangle by default).
    virtual bool has_point(glm::vec2 local) const { return Rect2(glm::vec2(0), _rect.size).has_point(local); }
    // Return true to accept (stop) the event.
    virtual bool gui_input(const PointerEvent& ev) { return on_input ? on_input(*this, ev) : false; }
    // Seen for presses and drags held by a descendant; returning true takes the pointer over (the
    // descendant gets CANCEL). Scroll lists use it to scroll from a drag that began on a button.
    virtual bool intercept_drag(const PointerEvent& ev) {
        (void)ev;
        return false;
    }
    virtual bool key_input(const InputEvent& ev) {
        (void)ev;
        return false;
    }
    virtual void focus_changed(bool focused) { (void)focused; }
    virtual void hover_changed(bool h) { (void)h; }
    std::function<bool(Control&, const PointerEvent&)> on_input;

    // --- drawing and layout ---
    virtual void draw(Canvas& c) {
        if (on_draw) on_draw(*this, c);
    }
    std::function<void(Control&, Canvas&)> on_draw;
    void queue_redraw() {}
    // Places the children (containers override); the default places them by their anchors.
    virtual void layout_children();
    // Sets the rectangle, applying the minimum size; emits resized on a change.
    void set_rect(const Rect2& r);
    // Rectangle from the anchors and offsets inside a parent of size ps.
    void place_in(glm::vec2 ps);
    bool is_container() const { return _container; }

    Signal<> resized;
    Signal<> mouse_entered, mouse_exited;
    Signal<> focus_entered, focus_exited;

    Ui* ui() const;
    Control* parent_control() const;

protected:
    bool _container = false;
    // Called after the size changed (before `resized`).
    virtual void size_changed() {}

private:
    friend class Ui;
    Rect2 _rect;
    bool _hovered = false;
    mutable uint64_t _min_pass = 0;
    mutable glm::vec2 _min_cache{0.0f};
};

// Draws one flat colour (or nothing); a dim when it covers the screen.
class ColorRect : public Control {
public:
    ColorRect() = default;
    explicit ColorRect(Color c) : color(c) {}
    Color color{1, 1, 1, 1};
    void draw(Canvas& c) override;
};

// A full-screen shade behind a window; a pointer press and release on the dim itself asks to close when
// `closes` is set (some windows close only by their buttons).
class Dim : public ColorRect {
public:
    explicit Dim(Color c = Color(0, 0, 0, 0.5f), bool closes_on_release = true);
    bool closes = true;
    Signal<> close_requested;
    bool gui_input(const PointerEvent& ev) override;

private:
    bool _down = false;
};

// A separate 2D layer: controls under it draw in layer order (higher on top) and take input first.
class CanvasLayer : public Node {
public:
    CanvasLayer() = default;
    explicit CanvasLayer(int l) : layer(l) {}
    int layer = 1;
};

}  // namespace engine
