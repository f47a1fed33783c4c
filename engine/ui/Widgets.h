#pragma once
// The basic controls: text label, text button (and its flat variant), picture, render-target view and a
// single-line text field. Every text is drawn as plain text (never parsed as markup).
#include <string>

#include "engine/render/RenderTarget.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Control.h"
#include "engine/ui/StyleBox.h"
#include "engine/ui/Texture.h"

namespace engine {

enum class VAlign { TOP, CENTER, BOTTOM };

// Lays out a text once per change of text, font, size or width.
class TextCache {
public:
    const TextLayout& get(std::string_view text, const TextParams& p);

private:
    std::string _text;
    TextParams _p;
    TextLayout _lay;
    bool _valid = false;
};

class Label : public Control {
public:
    Label() { mouse_filter = MouseFilter::IGNORE; }
    explicit Label(std::string t) : Label() { text = std::move(t); }
    std::string text;
    Color color{1, 1, 1, 1};
    int outline_size = 0;
    Color outline_color{0, 0, 0, 1};
    Color shadow_color{0, 0, 0, 0};
    glm::vec2 shadow_offset{0, 0};
    HAlign h_align = HAlign::LEFT;
    VAlign v_align = VAlign::TOP;
    bool autowrap = false;  // wrap at word boundaries to the width
    bool ellipsis = false;  // cut with "…" when too wide (or when max_lines drops lines)
    int max_lines = 0;      // 0: all
    float line_spacing = 0;

    glm::vec2 content_min_size() const override;
    void draw(Canvas& c) override;
    // The layout as drawn at the current width.
    const TextLayout& text_layout() const;

private:
    TextParams _params(float width) const;
    mutable TextCache _cache;
};

enum class ButtonState { NORMAL, HOVER, PRESSED, DISABLED };

class Button : public Control {
public:
    Button() { mouse_filter = MouseFilter::STOP; }
    explicit Button(std::string t) : Button() { text = std::move(t); }
    std::string text;
    TextureRef icon;
    bool expand_icon = false;  // the icon fills the content area (aspect kept, centred)
    float icon_max_width = 0;  // 0: no limit
    float icon_gap = 8;
    bool disabled = false;
    bool flat = false;  // no style box drawn
    StyleRef style_normal, style_hover, style_pressed, style_disabled, style_focus;
    Color font_color{1, 1, 1, 1}, font_hover_color{1, 1, 1, 1}, font_pressed_color{1, 1, 1, 1},
        font_focus_color{1, 1, 1, 1}, font_disabled_color{1, 1, 1, 0.5f};
    int outline_size = 0;
    Color outline_color{0, 0, 0, 1};
    HAlign h_align = HAlign::CENTER;

    Signal<> pressed;      // released over the button after a press on it
    Signal<> button_down;  // a press landed on it
    Signal<> button_up;    // the press ended (anywhere)

    // Held down with the pointer still over it.
    bool is_pressed() const { return _held && _inside; }
    bool is_held() const { return _held; }
    ButtonState state() const;
    const StyleBox* current_style() const;

    glm::vec2 content_min_size() const override;
    void draw(Canvas& c) override;
    bool gui_input(const PointerEvent& ev) override;

protected:
    Rect2 _content_rect() const;

private:
    glm::vec4 _max_margins() const;
    mutable TextCache _cache;
    bool _held = false, _inside = false;
};

class FlatButton : public Button {
public:
    FlatButton() { flat = true; }
    explicit FlatButton(std::string t) : FlatButton() { text = std::move(t); }
};

enum class StretchMode { SCALE, KEEP_ASPECT_CENTERED, KEEP };

class ImageRect : public Control {
public:
    ImageRect() { mouse_filter = MouseFilter::IGNORE; }
    explicit ImageRect(TextureRef t) : ImageRect() { texture = std::move(t); }
    TextureRef texture;
    StretchMode stretch = StretchMode::KEEP_ASPECT_CENTERED;
    bool use_texture_size = false;  // minimum size is the picture's size
    glm::vec2 content_min_size() const override;
    void draw(Canvas& c) override;
};

// Shows a render target's texture over its rectangle and forwards the raw touches that start on it
// (finger index, position in its coordinates) to `touch`; pointer presses behave as for any control.
class RenderView : public Control {
public:
    RenderView();
    TextureRef texture;
    // When set, shows this target's texture, renders it only while the view is shown, and (with
    // resize_target) keeps its pixel size equal to the view's size on screen.
    Weak<RenderTarget> target;
    bool resize_target = true;
    void process(double dt) override;
    bool consume_touch = false;
    int gesture_order = 0;
    Signal<const InputEvent&> touch;  // position in this control's coordinates
    void draw(Canvas& c) override;
    void enter_tree() override;
    void exit_tree() override;

private:
    uint64_t _handler = 0;
    std::vector<int> _fingers;
};

// Single-line text field: placeholder, a length limit in code points, optional clear button, caret,
// Enter submits, SDL text input (on-screen keyboard) while focused, IME composition shown at the caret.
class LineEdit : public Control {
public:
    LineEdit();
    ~LineEdit() override;
    std::string placeholder;
    size_t max_length = 0;  // code points; 0: no limit
    bool clear_button = false;
    bool editable = true;
    HAlign h_align = HAlign::LEFT;
    StyleRef style_normal, style_focus;
    Color font_color{0, 0, 0, 1}, placeholder_color{0, 0, 0, 0.4f}, caret_color{0, 0, 0, 1},
        clear_color{0, 0, 0, 0.6f};

    const std::string& text() const { return _text; }
    // Cut to max_length code points; the caret goes to the end.
    void set_text(std::string_view t);
    size_t caret() const { return _caret; }
    const std::string& composition() const { return _compose; }
    // IME preedit text (shown, not yet part of the text).
    void set_composition(std::string_view t);
    // Inserts typed text at the caret, as much as the limit allows.
    void insert_text(std::string_view t);

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    glm::vec2 content_min_size() const override;
    void draw(Canvas& c) override;
    bool gui_input(const PointerEvent& ev) override;
    bool key_input(const InputEvent& ev) override;
    void focus_changed(bool focused) override;

private:
    const StyleBox* _style() const;
    Rect2 _clear_rect() const;
    std::string _text, _compose;
    size_t _caret = 0;  // byte offset, always on a code point boundary
    mutable TextCache _cache;
};

}  // namespace engine
