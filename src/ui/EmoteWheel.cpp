/*
 * Turns touches and mouse clicks into one chosen emote and draws the button and its radial wheel.
 * Touches arrive through a gesture handler registered on entering the tree, mouse clicks through
 * gui_input, and both end in _choose or _set_open. Hit testing and drawing share the same centre
 * and slice angles, so a change to one must be made in the other. The flag open switches input at
 * once, while _k follows it over a short tween and scales only the drawing.
 */
#include "ui/EmoteWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Text.h"
#include "engine/core/Tween.h"
#include "engine/ui/Ui.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/Hud.h"

using engine::Canvas;
using engine::Color;
using engine::InputEvent;
using engine::InputType;
using engine::with_alpha;
using glm::vec2;

namespace {

constexpr float MOVE_SLOP = 18.0f;
// Gestures run before the touch stick and the widgets.
constexpr int WHEEL_GESTURE_ORDER = -20;

}  // namespace

EmoteWheel::EmoteWheel() {
    mouse_filter = engine::MouseFilter::IGNORE;
    font = UIKit::title_font();
}

int EmoteWheel::_count() const {
    Services* s = Services::current();
    return s ? int(s->game().EMOTES.size()) : 0;
}

bool EmoteWheel::_menu_open() const {
    return hud && hud->menu_open;
}

// Before the first layout the control has no size yet, so the viewport stands in for it and the
// wheel centre stays usable.
vec2 EmoteWheel::_extent() const {
    vec2 e = size();
    if (e.x <= 0.0f || e.y <= 0.0f) {
        if (engine::Ui* u = ui()) e = u->viewport_size();
    }
    return e;
}

// The wheel opens around the button but is pushed inwards until it fits with its margin: lo is 185
// + 12 = 197, so on a 1000 wide area the centre stays between 197 and 803. The inner max covers
// areas narrower than 394, where the upper bound would fall below the lower one, which std::clamp
// does not allow.
vec2 EmoteWheel::wheel_c() const {
    const float lo = WHEEL_R + MARGIN;
    const vec2 e = _extent();
    return vec2(std::clamp(btn_c.x, lo, std::max(lo, e.x - lo)),
                std::clamp(btn_c.y, lo, std::max(lo, e.y - lo)));
}

bool EmoteWheel::hit_button(vec2 pos) const {
    if (!is_visible_in_tree()) return false;
    return glm::length(to_local(pos) - btn_c) <= BTN_D * 0.5f + 10.0f;
}

bool EmoteWheel::blocks(vec2 pos) const {
    if (!is_visible_in_tree()) return false;
    if (hit_button(pos)) return true;
    return open && glm::length(to_local(pos) - wheel_c()) <= WHEEL_R + 6.0f;
}

int EmoteWheel::slice_at(vec2 pos) const {
    return _slice_local(to_local(pos));
}

// Takes a point in this control's coordinates and gives -1 in the centre hole, more than 40 beyond
// the rim, or when there are no emotes.
int EmoteWheel::_slice_local(vec2 local) const {
    const int n = _count();
    if (n <= 0) return -1;
    const vec2 d = local - wheel_c();
    const float len = glm::length(d);
    if (len < DEAD_R || len > WHEEL_R + 40.0f) return -1;
    const float slice = TAU / float(n);
    // The angle is zero straight up and grows clockwise; half a slice is added so that slice 0 is
    // centred on the top. With 8 emotes a point to the right gives 90 + 22.5 = 112.5 degrees, and
    // 112.5 / 45 floors to slice 2.
    float a = std::fmod(std::atan2(d.x, -d.y) + PI / float(n), TAU);
    if (a < 0.0f) a += TAU;
    // The modulo catches an angle that rounds up to a full turn, which would otherwise index one
    // past the last emote.
    return int(std::floor(a / slice)) % n;
}

void EmoteWheel::_set_open(bool v) {
    open = v;
    mouse_filter = v ? engine::MouseFilter::STOP : engine::MouseFilter::IGNORE;
    if (v) {
        move_to_front();
    } else {
        // Closing forgets the press, but not the fingers in _taken: their remaining events must
        // still be consumed.
        _pressing = false;
        _press_finger = -1;
        _hover = -1;
    }
    // A quick close after an open would otherwise leave two tweens pulling _k in opposite
    // directions.
    engine::kill_tweens_of(this);
    auto& tw = engine::create_tween(this);
    if (v)
        tw.tween_property(this, &_k, 1.0f, 0.18).set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
    else
        tw.tween_property(this, &_k, 0.0f, 0.12).set_ease(engine::Ease::CUBIC, engine::EaseMode::OUT);
}

void EmoteWheel::_choose(int i) {
    // Closes first, so listeners of the signal find the wheel already shut.
    _set_open(false);
    emote_chosen.emit(i);
}

bool EmoteWheel::_on_touch(const InputEvent& ev) {
    // A finger whose press the wheel took keeps going to it, so no control sees half a gesture.
    const bool taken = ev.finger >= 0 && _taken.count(ev.finger) > 0;
    // Runs after the lookup, so the release itself still counts as taken, and before the early
    // return, so a finger lifted while the control is hidden leaves no old id behind.
    if (ev.type == InputType::TOUCH && !ev.pressed) _taken.erase(ev.finger);
    if (!is_visible_in_tree() || _menu_open()) return false;
    if (ev.type == InputType::TOUCH && ev.pressed) {
        if (hit_button(ev.position)) {
            _taken.insert(ev.finger);
            _pressing = true;
            _press_finger = ev.finger;
            _press_pos = ev.position;
            _moved = false;
            _hover = -1;
            if (!open) _set_open(true);
            return true;
        }
        if (!open) return false;
        // A press on the open wheel acts at once, not on release. The wheel is then closed, and
        // only this entry keeps the finger's later drag and release from reaching other controls.
        _taken.insert(ev.finger);
        int s = slice_at(ev.position);
        if (s >= 0)
            _choose(s);
        else
            _set_open(false);
        return true;
    }
    if (!_pressing || ev.finger != _press_finger) return open || taken;
    if (ev.type == InputType::DRAG) {
        // Once set, this stays set for the gesture, even if the finger returns to the button.
        // Moving 10 units still counts as a tap, moving 30 as a drag.
        if (glm::length(ev.position - _press_pos) > MOVE_SLOP) _moved = true;
        _hover = slice_at(ev.position);
        return true;
    }
    if (ev.type == InputType::TOUCH && !ev.pressed) {
        _pressing = false;
        _press_finger = -1;
        const int hovered = _hover;
        _hover = -1;
        // Without a real drag the press was a tap, and the wheel stays open for a second tap on a
        // slice.
        if (_moved) {
            if (hovered >= 0)
                _choose(hovered);
            else
                _set_open(false);
        }
        return true;
    }
    return false;
}

bool EmoteWheel::gui_input(const engine::PointerEvent& ev) {
    // The open wheel keeps the mouse off the controls under it, so a click on it is the same tap a
    // finger makes: a slice chooses, the button keeps it open, anywhere else closes.
    if (ev.kind != engine::PointerEvent::PRESS || ev.from_touch || !open || _pressing || _menu_open())
        return false;
    // Positions here are already local, so they are compared with btn_c directly and go to
    // _slice_local, not slice_at.
    if (glm::length(ev.pos - btn_c) <= BTN_D * 0.5f + 10.0f) return true;
    const int s = _slice_local(ev.pos);
    if (s >= 0)
        _choose(s);
    else
        _set_open(false);
    return true;
}

void EmoteWheel::enter_tree() {
    engine::Ui* u = ui();
    if (!u || _handler) return;
    _handler = u->add_gesture_handler(this, WHEEL_GESTURE_ORDER, [this](InputEvent& ev) {
        if (ev.type != InputType::TOUCH && ev.type != InputType::DRAG) return false;
        return _on_touch(ev);
    });
}

// The handler captures this, so it must be removed on leaving; zeroing the id lets enter_tree
// register again.
void EmoteWheel::exit_tree() {
    if (engine::Ui* u = ui(); u && _handler) u->remove_gesture_handler(_handler);
    _handler = 0;
}

void EmoteWheel::draw(Canvas& c) {
    const Color navy = UIKit::NAVY;
    c.draw_circle(btn_c + vec2(0, 5), 46, Color(0, 0, 0, 0.25f));
    c.draw_circle(btn_c + vec2(0, 3), 46, navy);
    c.draw_circle(btn_c, 46, navy);
    c.draw_circle(btn_c, 41, open ? ColorOps::hex("fff1b8") : UIKit::CREAM);
    if (auto icon = UIKit::icon("emote"))
        c.draw_texture_rect(icon, engine::Rect2(btn_c - vec2(37), vec2(74)));

    const float k = _k;
    if (k <= 0.001f) return;
    const vec2 cen = wheel_c();
    const float R = WHEEL_R * k, r0 = (DEAD_R + 6.0f) * k;
    c.draw_circle(cen + vec2(0, 6), R + 4, Color(0, 0, 0, 0.22f * k));

    Services* s = Services::current();
    const int n = _count();
    const Color dark = ColorOps::hex("2a2521"), gold = ColorOps::hex("ffd23f");
    for (int i = 0; i < n; ++i) {
        const float slice = TAU / float(n);
        // Canvas angles start at the right, so -PI/2 turns slice 0 to the top as in _slice_local.
        // The 0.035 trimmed at each end only draws a gap; touches there still belong to a slice.
        const float a0 = -PI / 2 + float(i) * slice - PI / float(n) + 0.035f;
        const float a1 = a0 + slice - 0.07f;
        const bool hov = i == _hover;
        const float ro = hov ? R * 1.05f : R;
        c.draw_ring_sector(cen, r0, ro, a0, a1, 18,
                           hov ? with_alpha(gold, 0.97f * k) : with_alpha(dark, 0.86f * k));
        if (!hov) {
            c.draw_arc(cen, ro, a0, a1, 18, Color(1, 1, 1, 0.12f * k), 2);
            c.draw_arc(cen, r0, a0, a1, 18, Color(1, 1, 1, 0.12f * k), 2);
            for (float a : {a0, a1})
                c.draw_line(cen + vec2(std::cos(a), std::sin(a)) * r0,
                            cen + vec2(std::cos(a), std::sin(a)) * ro, Color(1, 1, 1, 0.12f * k), 2);
        }
        if (!font || !s) continue;
        const std::string label = engine::ascii_upper(s->game().EMOTES[size_t(i)].name);
        const float fs = hov ? 30.0f : 27.0f;
        const float mid = (a0 + a1) * 0.5f;
        // The label sits just past the middle of the ring: fully open and not hovered, 58 + 0.52 *
        // 127 is about 124 from the centre.
        const vec2 p = cen + vec2(std::cos(mid), std::sin(mid)) * (r0 + 0.52f * (ro - r0));
        const float w = font->measure(label, fs);
        engine::TextStyle st;
        st.color = hov ? with_alpha(dark, k) : Color(1, 1, 1, 0.92f * k);
        c.draw_string(font, p + vec2(-w * 0.5f, 0.35f * fs), label, fs, st);
    }
    c.draw_circle(cen, DEAD_R * k, with_alpha(dark, 0.92f * k));
    c.draw_arc(cen, DEAD_R * k, 0, TAU, 32, Color(1, 1, 1, 0.15f * k), 2);
    const float x = 0.24f * DEAD_R * k / std::sqrt(2.0f);  // each stroke's end lies 0.24 R from the centre
    c.draw_line(cen + vec2(-x, -x), cen + vec2(x, x), Color(1, 1, 1, 0.85f * k), 4);
    c.draw_line(cen + vec2(-x, x), cen + vec2(x, -x), Color(1, 1, 1, 0.85f * k), 4);
}
