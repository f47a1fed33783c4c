#pragma once
// Containers place their visible child controls; the children's anchors and offsets are ignored.
#include "engine/ui/Control.h"
#include "engine/ui/StyleBox.h"

namespace engine {

enum class BoxAlign { BEGIN, CENTER, END };

// A row (HBox) or column (VBox): children in order with a gap; children with SIZE_EXPAND share the free
// length by stretch ratio (equal ratios give equal lengths where their minimums allow); across the box a
// child fills or shrinks to its minimum by its flags.
class BoxContainer : public Control {
public:
    explicit BoxContainer(bool vertical);
    bool vertical;
    float separation = 4;
    BoxAlign alignment = BoxAlign::BEGIN;
    glm::vec2 content_min_size() const override;
    void layout_children() override;
};

class HBox : public BoxContainer {
public:
    HBox() : BoxContainer(false) {}
};
class VBox : public BoxContainer {
public:
    VBox() : BoxContainer(true) {}
};

// Fixed number of columns; each column as wide as its widest child, each row as tall as its tallest;
// columns and rows holding an expanding child share the free space equally.
class GridContainer : public Control {
public:
    GridContainer();
    int columns = 1;
    float h_separation = 4, v_separation = 4;
    glm::vec2 content_min_size() const override;
    void layout_children() override;
};

// Insets every child by margins and places it by its size flags inside.
class MarginContainer : public Control {
public:
    MarginContainer();
    float margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    void set_margin_all(float m) { margin_left = margin_top = margin_right = margin_bottom = m; }
    glm::vec2 content_min_size() const override;
    void layout_children() override;

protected:
    virtual glm::vec4 _insets() const { return {margin_left, margin_top, margin_right, margin_bottom}; }
};

// Draws a style box and insets its children by the style's content margins.
class PanelContainer : public MarginContainer {
public:
    PanelContainer() = default;
    explicit PanelContainer(StyleRef s) : style(std::move(s)) {}
    StyleRef style;
    void draw(Canvas& c) override;

protected:
    glm::vec4 _insets() const override;
};

// A plain panel: draws its style box; children place themselves by anchors.
class Panel : public Control {
public:
    Panel() = default;
    explicit Panel(StyleRef s) : style(std::move(s)) {}
    StyleRef style;
    void draw(Canvas& c) override;
};

// Children at their minimum size, centred.
class CenterContainer : public Control {
public:
    CenterContainer();
    glm::vec2 content_min_size() const override;
    void layout_children() override;
};

// Shows one child (the content) through a clipped window that scrolls vertically: by wheel, by a touch or
// mouse drag that passes a dead zone (with a glide after release), or by program.
class ScrollContainer : public Control {
public:
    ScrollContainer();
    bool show_bar = true;
    float dead_zone = 8;
    float wheel_step = 90;
    Color bar_color{1, 1, 1, 0.35f};

    float scroll() const { return _scroll; }
    void set_scroll(float y);  // clamped into range (whole pixels)
    float max_scroll() const;
    // The least scroll that brings c (a descendant) fully into view.
    void ensure_visible(const Control* c);
    void stop_glide() { _vel = 0; }
    bool dragging() const { return _dragging; }

    glm::vec2 content_min_size() const override;
    void layout_children() override;
    void draw(Canvas& c) override;
    bool gui_input(const PointerEvent& ev) override;
    bool intercept_drag(const PointerEvent& ev) override;
    void process(double dt) override;

private:
    Control* _content() const;
    float _scroll = 0, _vel = 0, _press_y = 0, _press_scroll = 0;
    bool _pressed = false, _dragging = false, _watching = false;
    float _content_h = 0;
};

}  // namespace engine
