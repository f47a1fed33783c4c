/*
 * Implements the basic controls: text, button, picture, view of a render target and one-line text
 * field. Layout asks each for its smallest content size, and drawing then works in local
 * coordinates from the size it was given, so both sides must measure text and icons alike. Text
 * goes through a one-entry layout cache that is refilled when the string or a parameter changes.
 * Pointer events return true when the control takes them; the render view instead listens to raw
 * touches through a gesture handler held while it is in the tree. The text field counts its caret
 * in bytes of UTF-8 and shows unfinished input-method text without storing it.
 */
#include "engine/ui/Widgets.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Text.h"
#include "engine/ui/Ui.h"

namespace engine {

// ---------------------------------------------------------------------------------------------- TextCache

const TextLayout& TextCache::get(std::string_view text, const TextParams& p) {
    // Every parameter that affects the layout has to be compared here, or a change to it would go
    // on showing the old layout. The returned reference points at the single entry, so the next
    // call with other arguments overwrites what it refers to.
    bool same = _valid && text == _text && p.font == _p.font && p.size == _p.size &&
                p.max_width == _p.max_width && p.wrap == _p.wrap && p.max_lines == _p.max_lines &&
                p.ellipsis == _p.ellipsis && p.line_spacing == _p.line_spacing;
    if (!same) {
        _text = std::string(text);
        _p = p;
        _lay = layout_text(text, p);
        _valid = true;
    }
    return _lay;
}

// -------------------------------------------------------------------------------------------------- Label

TextParams Label::_params(float width) const {
    TextParams p;
    p.font = font();
    p.size = float(font_size());
    p.wrap = autowrap;
    p.ellipsis = ellipsis;
    p.max_lines = max_lines;
    p.line_spacing = line_spacing;
    // Zero is passed when neither wrapping nor an ellipsis needs a limit. The floor of 1 keeps a
    // label that has no width yet from sending that same zero.
    p.max_width = (autowrap || ellipsis) ? std::max(width, 1.0f) : 0;
    return p;
}

const TextLayout& Label::text_layout() const {
    return _cache.get(text, _params(size().x));
}

glm::vec2 Label::content_min_size() const {
    const TextLayout& lay = text_layout();
    // A wrapping or shortened label asks for no width, since its text adapts to what it is given.
    // Its height is measured at the current width, so narrowing the label can raise its minimum
    // height.
    float w = (autowrap || ellipsis) ? 0.0f : std::ceil(lay.width);
    return glm::vec2(w, std::ceil(lay.height));
}

void Label::draw(Canvas& c) {
    Control::draw(c);
    const TextLayout& lay = text_layout();
    float y = 0;
    // Any other alignment leaves the text at the top. Flooring keeps it on whole units: height 41
    // with a layout of 20 gives 10, not 10.5.
    if (v_align == VAlign::CENTER) y = std::floor((size().y - lay.height) * 0.5f);
    if (v_align == VAlign::BOTTOM) y = size().y - lay.height;
    TextStyle st;
    st.color = color;
    st.outline = outline_size;
    st.outline_color = outline_color;
    st.shadow_color = shadow_color;
    st.shadow_offset = shadow_offset;
    c.draw_layout(lay, glm::vec2(0, y), st, h_align, size().x);
}

// ------------------------------------------------------------------------------------------------- Button

ButtonState Button::state() const {
    // The order is the priority: a disabled button looks disabled even under the pointer, and
    // pressed wins over hover.
    if (disabled) return ButtonState::DISABLED;
    if (is_pressed()) return ButtonState::PRESSED;
    if (hovered()) return ButtonState::HOVER;
    return ButtonState::NORMAL;
}

const StyleBox* Button::current_style() const {
    const StyleRef* s = &style_normal;
    switch (state()) {
        case ButtonState::DISABLED:
            s = &style_disabled;
            break;
        case ButtonState::PRESSED:
            s = &style_pressed;
            break;
        case ButtonState::HOVER:
            s = &style_hover;
            break;
        default:
            break;
    }
    // A state without a style of its own falls back to the normal one, which may itself be null,
    // so callers check the result.
    if (*s) return s->get();
    return style_normal.get();
}

glm::vec4 Button::_max_margins() const {
    // Takes the largest margin per side over all four states, so the minimum size stays put when
    // the state changes. Left margins of 8 normal and 10 pressed reserve 10 in both.
    glm::vec4 m(0);
    for (const StyleRef* s : {&style_normal, &style_hover, &style_pressed, &style_disabled})
        if (*s)
            m = glm::max(
                m, glm::vec4((*s)->margin_left, (*s)->margin_top, (*s)->margin_right, (*s)->margin_bottom));
    return m;
}

Rect2 Button::_content_rect() const {
    const StyleBox* s = current_style();
    if (!s) return Rect2(glm::vec2(0), size());
    // Uses the margins of the current state, so a pressed style with other margins can shift the
    // content. Sizes stop at zero when the margins exceed the button.
    return Rect2(s->margin_left, s->margin_top, std::max(0.0f, size().x - s->margin_left - s->margin_right),
                 std::max(0.0f, size().y - s->margin_top - s->margin_bottom));
}

glm::vec2 Button::content_min_size() const {
    TextParams p;
    p.font = font();
    p.size = float(font_size());
    glm::vec2 m(0);
    if (!text.empty()) {
        const TextLayout& lay = _cache.get(text, p);
        m = glm::vec2(std::ceil(lay.width), std::ceil(lay.height));
    }
    // An expanding icon asks for no room, as it is fitted into whatever the button gets.
    if (icon && !expand_icon) {
        glm::vec2 is = glm::vec2(icon->size());
        float h = text.empty() ? is.y : std::max(m.y, 1.0f);
        // Next to text the icon takes the text's height and keeps its proportions: a 64x32 icon
        // beside text 20 high is 64 * 20 / 32 = 40 wide. Alone it keeps its own height.
        float w = is.y > 0 ? is.x * h / is.y : 0;
        if (icon_max_width > 0 && w > icon_max_width) w = icon_max_width;
        m.x += w + (text.empty() ? 0 : icon_gap);
        m.y = std::max(m.y, text.empty() ? h : m.y);
    }
    glm::vec4 mg = _max_margins();
    return m + glm::vec2(mg.x + mg.z, mg.y + mg.w);
}

void Button::draw(Canvas& c) {
    Control::draw(c);
    if (!flat)
        if (const StyleBox* s = current_style()) c.draw_style_box(*s, Rect2(glm::vec2(0), size()));
    // The focus box goes over the state's box and under the icon and text.
    if (has_focus() && style_focus && !flat) c.draw_style_box(*style_focus, Rect2(glm::vec2(0), size()));
    Rect2 cr = _content_rect();
    Color col = font_color;
    switch (state()) {
        case ButtonState::DISABLED:
            col = font_disabled_color;
            break;
        case ButtonState::PRESSED:
            col = font_pressed_color;
            break;
        case ButtonState::HOVER:
            col = font_hover_color;
            break;
        default:
            col = has_focus() ? font_focus_color : font_color;
            break;
    }
    TextParams p;
    p.font = font();
    p.size = float(font_size());
    const TextLayout* lay = text.empty() ? nullptr : &_cache.get(text, p);
    float tw = lay ? lay->width : 0, th = lay ? lay->height : 0;
    float iw = 0, ih = 0;
    // iw stays 0 for an expanded icon, so the text below is placed as if there were no icon and is
    // drawn over it.
    if (icon && icon->size().x > 0 && icon->size().y > 0) {
        glm::vec2 is = glm::vec2(icon->size());
        if (expand_icon) {
            c.draw_texture_fit(icon, cr, Color(1, 1, 1, disabled ? 0.6f : 1.0f));
        } else {
            ih = lay ? th : std::min(is.y, cr.size.y);
            iw = is.x * ih / is.y;
            // A capped icon shrinks in both directions: 40x20 with a maximum width of 30 becomes
            // 30x15.
            if (icon_max_width > 0 && iw > icon_max_width) {
                ih *= icon_max_width / iw;
                iw = icon_max_width;
            }
        }
    }
    // Icon, gap and text are aligned as one group; the gap counts only when both are present.
    float group = tw + iw + (iw > 0 && lay ? icon_gap : 0);
    float x = cr.pos.x;
    if (h_align == HAlign::CENTER) x += (cr.size.x - group) * 0.5f;
    if (h_align == HAlign::RIGHT) x += cr.size.x - group;
    if (iw > 0) {
        c.draw_texture_rect(icon,
                            Rect2(std::floor(x), std::floor(cr.pos.y + (cr.size.y - ih) * 0.5f), iw, ih));
        x += iw + icon_gap;
    }
    if (lay) {
        TextStyle st;
        st.color = col;
        st.outline = outline_size;
        st.outline_color = outline_color;
        c.draw_layout(*lay, glm::vec2(std::floor(x), std::floor(cr.pos.y + (cr.size.y - th) * 0.5f)), st);
    }
}

bool Button::gui_input(const PointerEvent& ev) {
    // The hook comes first, and when it returns true the button's own press and release handling
    // is bypassed.
    if (on_input && on_input(*this, ev)) return true;
    switch (ev.kind) {
        case PointerEvent::PRESS:
            // Other buttons, and presses on a disabled button, are swallowed without arming it, so
            // they do not reach the parent.
            if (ev.button != MOUSE_LEFT || disabled) return true;
            _held = true;
            _inside = true;
            button_down.emit();
            return true;
        case PointerEvent::MOTION:
            // Dragging off the button and back again before release still allows a click.
            if (_held) _inside = has_point(ev.pos);
            return _held;
        case PointerEvent::RELEASE: {
            if (ev.button != MOUSE_LEFT || !_held) return true;
            bool fire = _inside && has_point(ev.pos) && !disabled;
            _held = false;
            _inside = false;
            // The held state is cleared before the signals, so listeners see a released button. A
            // button_up listener may destroy this button, so the weak reference is tested before
            // pressed is emitted, and no member is touched afterwards.
            Weak<Button> self(this);
            button_up.emit();
            if (fire && self) pressed.emit();
            return true;
        }
        case PointerEvent::CANCEL:
            // An interrupted press still pairs button_down with button_up, but does not count as a
            // click.
            if (_held) {
                _held = _inside = false;
                button_up.emit();
            }
            return true;
        case PointerEvent::WHEEL:
            // Left unconsumed so that a parent can use the wheel, for example to scroll.
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- ImageRect

glm::vec2 ImageRect::content_min_size() const {
    if (use_texture_size && texture) return glm::vec2(texture->size());
    return glm::vec2(0);
}

void ImageRect::draw(Canvas& c) {
    Control::draw(c);
    if (!texture) return;
    Rect2 r(glm::vec2(0), size());
    switch (stretch) {
        case StretchMode::SCALE:
            c.draw_texture_rect(texture, r);
            break;
        case StretchMode::KEEP_ASPECT_CENTERED:
            c.draw_texture_fit(texture, r);
            break;
        case StretchMode::KEEP:
            // Drawn from the top left at the texture's own size, whatever the control's size.
            c.draw_texture_rect(texture, Rect2(glm::vec2(0), glm::vec2(texture->size())));
            break;
    }
}

// --------------------------------------------------------------------------------------------- RenderView

RenderView::RenderView() {
    mouse_filter = MouseFilter::STOP;
}

void RenderView::process(double dt) {
    (void)dt;
    RenderTarget* t = target.get();
    if (!t) return;
    bool shown = is_visible_in_tree();
    // A hidden view stops its target from being updated; it resumes on the first process call
    // after the view is shown again.
    t->update = shown ? UpdateMode::ALWAYS : UpdateMode::DISABLED;
    if (!shown) return;
    texture = t->texture();
    if (resize_target) {
        Ui* u = ui();
        // Matches the target to the framebuffer pixels the view covers: 300x200 units at 1.5
        // pixels per unit ask for 450x300. Each side is held to 1..4096, and the size is written
        // only when it differs.
        glm::vec2 px = global_rect().size * (u ? u->pixels_per_unit() : 1.0f);
        glm::ivec2 want = glm::clamp(glm::ivec2(glm::round(px)), glm::ivec2(1), glm::ivec2(4096));
        if (want != t->size) t->size = want;
    }
}

void RenderView::draw(Canvas& c) {
    Control::draw(c);
    // Render targets store rows bottom-up.
    if (texture) c.draw_texture_rect(texture, Rect2(glm::vec2(0), size()), Color(1), Rect2(0, 1, 1, -1));
}

void RenderView::enter_tree() {
    Ui* u = ui();
    // A nonzero id means the handler is already registered, so entering twice does not deliver
    // each touch twice.
    if (!u || _handler) return;
    _handler = u->add_gesture_handler(this, gesture_order, [this](InputEvent& ev) {
        if (ev.type != InputType::TOUCH && ev.type != InputType::DRAG) return false;
        auto it = std::find(_fingers.begin(), _fingers.end(), ev.finger);
        bool mine = it != _fingers.end();
        if (ev.type == InputType::TOUCH && ev.pressed) {
            // A finger belongs to the view only if it went down inside it while visible. From then
            // on its drags and its release are delivered even outside the rectangle.
            if (!is_visible_in_tree() || !has_point(to_local(ev.position))) return false;
            if (!mine) _fingers.push_back(ev.finger);
        } else if (!mine) {
            return false;
        }
        // Forgotten before the signal, so a listener runs with the finger already released. The
        // iterator is searched again because push_back may have invalidated the earlier one.
        if (ev.type == InputType::TOUCH && !ev.pressed)
            _fingers.erase(std::find(_fingers.begin(), _fingers.end(), ev.finger));
        InputEvent local = ev;
        local.position = to_local(ev.position);
        touch.emit(local);
        // When false, listeners still get the touch, but the event also goes on to later handlers
        // and the controls.
        return consume_touch;
    });
}

void RenderView::exit_tree() {
    if (Ui* u = ui(); u && _handler) u->remove_gesture_handler(_handler);
    _handler = 0;
    // Fingers still down are dropped without a release event; after re-entry they must press again
    // to be followed.
    _fingers.clear();
}

// ----------------------------------------------------------------------------------------------- LineEdit

LineEdit::LineEdit() {
    mouse_filter = MouseFilter::STOP;
    focus_mode = FocusMode::CLICK;
}

LineEdit::~LineEdit() {
    // Ends the text input that gaining focus started. The check covers a field destroyed after
    // SDL's video has shut down, or in a run that never started it.
    if (has_focus() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

void LineEdit::set_text(std::string_view t) {
    std::string nt = max_length > 0 ? utf8_truncate(t, max_length) : std::string(t);
    // The caret goes to the end even when the text is unchanged. In that case no signal is sent,
    // so a listener that sets the same text back does not loop.
    _caret = nt.size();
    if (nt == _text) return;
    _text = std::move(nt);
    text_changed.emit(_text);
}

void LineEdit::set_composition(std::string_view t) {
    _compose = std::string(t);
}

void LineEdit::insert_text(std::string_view t) {
    if (!editable || t.empty()) return;
    std::string clean;
    // Drops control bytes such as tab and newline. The unsigned cast matters: UTF-8 bytes from
    // 0x80 up would be negative in a signed char and be lost.
    for (char ch : t)
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) clean += ch;
    if (max_length > 0) {
        size_t have = utf8_length(_text);
        // Returning here keeps the subtraction below from wrapping. With a limit of 10 and 8
        // present, an insertion of 5 is cut to 2.
        if (have >= max_length) return;
        clean = utf8_truncate(clean, max_length - have);
    }
    if (clean.empty()) return;
    _caret = std::min(_caret, _text.size());
    _text.insert(_caret, clean);
    _caret += clean.size();
    // Committed text replaces the unfinished composition, which would otherwise be shown next to
    // it.
    _compose.clear();
    text_changed.emit(_text);
}

const StyleBox* LineEdit::_style() const {
    if (has_focus() && style_focus) return style_focus.get();
    return style_normal.get();
}

Rect2 LineEdit::_clear_rect() const {
    float h = size().y;
    // Drawing and hit testing share this square, so they cannot disagree. Height 40 and font size
    // 20 give a side of 24, placed 8 from the top and against the right margin.
    float side = std::min(h, float(font_size()) * 1.2f);
    const StyleBox* s = _style();
    float right = s ? s->margin_right : 0;
    return Rect2(size().x - right - side, (h - side) * 0.5f, side, side);
}

glm::vec2 LineEdit::content_min_size() const {
    TextParams p;
    p.font = font();
    p.size = float(font_size());
    // Measures a fixed sample with a tall letter and a descender, so the field's height does not
    // depend on what is typed.
    const TextLayout& lay = _cache.get("Mg", p);
    glm::vec2 m(0, std::ceil(lay.height));
    const StyleBox* s = _style();
    if (s) m += s->margin_size();
    return m;
}

void LineEdit::draw(Canvas& c) {
    Control::draw(c);
    const StyleBox* s = _style();
    if (s) c.draw_style_box(*s, Rect2(glm::vec2(0), size()));
    Rect2 cr(glm::vec2(0), size());
    if (s)
        cr = Rect2(s->margin_left, s->margin_top, size().x - s->margin_size().x,
                   size().y - s->margin_size().y);
    bool show_clear = clear_button && !_text.empty();
    if (show_clear) cr.size.x = std::max(0.0f, cr.size.x - _clear_rect().size.x);
    TextParams p;
    p.font = font();
    p.size = float(font_size());
    std::string shown = _text;
    size_t caret = std::min(_caret, shown.size());
    // The composition is inserted into a copy for display only; _text and text_changed are not
    // involved.
    if (!_compose.empty()) shown.insert(caret, _compose);
    bool placeholder_shown = shown.empty();
    const TextLayout& lay = _cache.get(placeholder_shown ? placeholder : shown, p);
    float y = cr.pos.y + std::floor((cr.size.y - lay.height) * 0.5f);
    TextStyle st;
    st.color = placeholder_shown ? placeholder_color : font_color;
    // Keep the caret in view: shift left when the text overflows.
    float caret_x = 0;
    if (!placeholder_shown && !lay.lines.empty()) {
        // Glyph clusters are byte offsets into the shown string, so the caret sits at the right
        // edge of the glyphs that start before it, composition included.
        for (auto& g : lay.lines[0].glyphs)
            if (g.cluster < caret + _compose.size()) caret_x = std::max(caret_x, g.x + g.advance);
    }
    float lw = lay.width;
    float x0 = 0;
    if (h_align == HAlign::CENTER) x0 = (cr.size.x - lw) * 0.5f;
    if (h_align == HAlign::RIGHT) x0 = cr.size.x - lw;
    // Overflow overrides the alignment. With 200 units of room and the caret at 300 the shift is
    // 200 - 300 - 2 = -102, which puts the 2-wide caret at 198, just inside. A caret at 50 needs
    // no shift.
    if (lw > cr.size.x) x0 = std::min(0.0f, cr.size.x - caret_x - 2);
    glm::vec4 saved_clip = c.clip_state();
    c.intersect_clip(cr);
    c.draw_layout(lay, glm::vec2(cr.pos.x + x0, y), st);
    if (!_compose.empty() && !placeholder_shown) {
        // Underlines the composition, from the end of the text before it (a) to its own end (b).
        float a = 0, b = 0;
        for (auto& g : lay.lines[0].glyphs) {
            if (g.cluster < caret) a = std::max(a, g.x + g.advance);
            if (g.cluster < caret + _compose.size()) b = std::max(b, g.x + g.advance);
        }
        c.draw_rect(Rect2(cr.pos.x + x0 + a, y + lay.height - 2, b - a, 2), font_color);
    }
    if (has_focus() && editable) {
        // Blinks once a second: visible for 0.6, hidden for 0.4.
        bool on = std::fmod(clock().now(), 1.0) < 0.6;
        if (on) {
            float cx =
                placeholder_shown ? (h_align == HAlign::CENTER ? cr.size.x * 0.5f : 0.0f) : x0 + caret_x;
            c.draw_rect(Rect2(cr.pos.x + cx, y, 2, lay.height), caret_color);
        }
    }
    // The clip must be lifted first, because the clear mark lies in the strip taken off the text
    // area.
    c.restore_clip(saved_clip);
    if (show_clear) {
        Rect2 r = _clear_rect();
        glm::vec2 m = r.center();
        float k = r.size.x * 0.22f;
        c.draw_line(m - glm::vec2(k), m + glm::vec2(k), clear_color, 3);
        c.draw_line(m + glm::vec2(-k, k), m + glm::vec2(k, -k), clear_color, 3);
    }
}

bool LineEdit::gui_input(const PointerEvent& ev) {
    if (ev.kind == PointerEvent::PRESS && ev.button == MOUSE_LEFT) {
        if (clear_button && !_text.empty() && _clear_rect().has_point(ev.pos)) {
            _text.clear();
            _caret = 0;
            _compose.clear();
            text_changed.emit(_text);
        } else {
            // A press anywhere else puts the caret at the end, not at the character under the
            // pointer.
            _caret = _text.size();
        }
        return true;
    }
    return ev.kind != PointerEvent::WHEEL;
}

bool LineEdit::key_input(const InputEvent& ev) {
    if (ev.type == InputType::TEXT) {
        insert_text(ev.text);
        return true;
    }
    if (ev.type != InputType::KEY) return false;
    // Key releases are consumed too, so the game does not see the end of a key press the field
    // took.
    if (!ev.pressed) return true;
    // Steps over whole UTF-8 characters by skipping continuation bytes (10xxxxxx). In a string of
    // bytes 61 C3 A9, moving back from 3 lands on 1, so no edit splits a character.
    auto prev = [&](size_t i) {
        if (i == 0) return size_t(0);
        --i;
        while (i > 0 && (static_cast<unsigned char>(_text[i]) & 0xc0) == 0x80) --i;
        return i;
    };
    auto next = [&](size_t i) {
        if (i >= _text.size()) return _text.size();
        ++i;
        while (i < _text.size() && (static_cast<unsigned char>(_text[i]) & 0xc0) == 0x80) ++i;
        return i;
    };
    _caret = std::min(_caret, _text.size());
    switch (ev.scancode) {
        case SDL_SCANCODE_BACKSPACE:
            if (editable && _caret > 0) {
                size_t p = prev(_caret);
                _text.erase(p, _caret - p);
                _caret = p;
                text_changed.emit(_text);
            }
            return true;
        case SDL_SCANCODE_DELETE:
            if (editable && _caret < _text.size()) {
                _text.erase(_caret, next(_caret) - _caret);
                text_changed.emit(_text);
            }
            return true;
        case SDL_SCANCODE_LEFT:
            _caret = prev(_caret);
            return true;
        case SDL_SCANCODE_RIGHT:
            _caret = next(_caret);
            return true;
        case SDL_SCANCODE_HOME:
            _caret = 0;
            return true;
        case SDL_SCANCODE_END:
            _caret = _text.size();
            return true;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            // Enter only reports the text; the field keeps both its content and its focus.
            text_submitted.emit(_text);
            return true;
        case SDL_SCANCODE_ESCAPE:
            release_focus();
            return true;
        default:
            return true;  // typing keys belong to the field, not to the game's actions
    }
}

void LineEdit::focus_changed(bool focused) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (focused) {
        Rect2 g = global_rect();
        Ui* u = ui();
        // SDL expects the rectangle in window coordinates. It is set before input starts, so an
        // input method or on-screen keyboard can place itself around the field.
        glm::vec2 p = u ? u->ui_to_window(g.pos) : g.pos, s = u ? u->ui_to_window(g.size) : g.size;
        SDL_Rect r{int(p.x), int(p.y), int(s.x), int(s.y)};
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    } else {
        // An unfinished composition is discarded, not committed, when focus leaves.
        _compose.clear();
        SDL_StopTextInput();
    }
}

}  // namespace engine
