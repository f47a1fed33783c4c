/*
 * Runs one interface: finds the top-level controls under the root, lays them out, draws them, and
 * turns input events into pointer, key, focus and hover calls. Once attached to the main loop, the
 * process step routes the queued events and the render step lays out, then draws. An event is
 * converted from window to interface units, offered to the gesture handlers, and reaches the
 * controls if none took it. Drawing and hit testing share the sorted list of top-level controls,
 * so what is drawn last is hit first. Controls are held weakly between calls because callbacks may
 * destroy them.
 */
#include "engine/ui/Ui.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"

namespace engine {

namespace detail {
extern uint64_t g_layout_pass;
extern bool g_in_layout;
extern uint64_t g_rect_changes;
}  // namespace detail

namespace {
Ui* g_current = nullptr;
}

// The newest Ui becomes the current one and remembers its predecessor, which the destructor puts
// back if this one is still current by then.
Ui::Ui(glm::vec2 viewport) : _viewport(viewport), _prev_current(g_current) {
    _window = glm::ivec2(viewport);
    _drawable = _window;
    default_theme.font_size = 16;
    g_current = this;
}

Ui::~Ui() {
    if (_watching) SDL_DelEventWatch(&Ui::_sdl_watch, this);
    if (g_current == this) g_current = _prev_current;
}

Ui* Ui::current() {
    return g_current;
}

void Ui::set_window_size(glm::ivec2 points, glm::ivec2 drawable) {
    _window = glm::max(points, glm::ivec2(1));
    _drawable = glm::max(drawable, glm::ivec2(1));
    _recompute();
}

void Ui::set_base_size(glm::vec2 s) {
    _base = glm::max(s, glm::vec2(0));
    _recompute();
}

void Ui::set_content_scale(float k) {
    // NaN, infinity and anything up to 0.05 fall back to 1, so _recompute can divide by the
    // result; large values stop at 20.
    _content_scale = (std::isfinite(k) && k > 0.05f) ? std::min(k, 20.0f) : 1.0f;
    _recompute();
}

void Ui::_recompute() {
    glm::vec2 w = glm::vec2(_window);
    float stretch = 1.0f;
    // The tighter axis decides, so the whole base size stays visible and the other axis gains
    // room. A 1600x900 window with an 800x600 base gives min(2, 1.5) = 1.5 and a viewport of about
    // 1067x600. A zero in either base component turns this off.
    if (_base.x > 0 && _base.y > 0) stretch = std::min(w.x / _base.x, w.y / _base.y);
    stretch *= _content_scale;
    glm::vec2 vp = w / stretch;
    _px_ratio = float(_drawable.x) / w.x;
    // The comparison needs the old values and the listeners need the new ones, so the signal goes
    // out after both are stored. A change of pixel ratio alone emits nothing.
    bool changed = vp != _viewport || stretch != _stretch;
    _stretch = stretch;
    _viewport = vp;
    if (changed) viewport_resized.emit();
}

Rect2 Ui::safe_area() const {
    if (!_safe_set) return Rect2(glm::vec2(0), _viewport);
    // The safe area is kept in window points and divided on each call, so it stays right when the
    // stretch changes.
    return Rect2(_safe.pos / _stretch, _safe.size / _stretch);
}

// ---------------------------------------------------------------------------------------------------- tree

void Ui::_refresh_tops() const {
    _tops.clear();
    // Remembers which root the list was built from, so that _top_levels() can tell when the root
    // has been swapped and scan again before the next layout.
    _tops_root = _root.get();
    Node* root = _root.get();
    if (!root) return;
    struct Walk {
        std::vector<Top>& out;
        void go(Node* n, int layer) {
            // 3D worlds (and the worlds of render targets) hold no interface controls, but a 3D scene's
            // root may carry 2D layers as its direct children (the play scene's HUD).
            if (dynamic_cast<RenderTarget*>(n)) return;
            if (dynamic_cast<Node3D*>(n)) {
                for (auto& ch : n->children())
                    if (dynamic_cast<CanvasLayer*>(ch.get())) go(ch.get(), layer);
                return;
            }
            // The innermost layer wins: a layer of 5 nested in one of 10 puts its controls at 5,
            // not 15.
            if (auto* cl = dynamic_cast<CanvasLayer*>(n)) layer = cl->layer;
            if (auto* c = dynamic_cast<Control*>(n)) {
                out.push_back(Top{Weak<Control>(c), layer});
                return;  // the control draws its own subtree
            }
            for (auto& ch : n->children()) go(ch.get(), layer);
        }
    };
    Walk{_tops}.go(root, 0);
    // Stable by layer; an insertion sort, since there are only a few and a stable_sort allocates.
    for (size_t i = 1; i < _tops.size(); ++i)
        for (size_t j = i; j > 0 && _tops[j].layer < _tops[j - 1].layer; --j)
            std::swap(_tops[j], _tops[j - 1]);
}

// The top-level controls found by the last layout pass that are still alive and shown.
Ui::Items Ui::_top_levels() const {
    if (_tops_root != _root.get()) _refresh_tops();
    Items out;
    for (auto& t : _tops)
        if (Control* c = t.c.get(); c && c->is_visible_in_tree()) out.push_back(Item{c, t.layer});
    return out;
}

void Ui::_place_top(Control* c) {
    // Covers a control destroyed while it is being placed; its children are then left alone.
    Weak<Control> alive(c);
    c->place_in(_viewport);
    if (alive) c->layout_children();
}

void Ui::layout() {
    _refresh_tops();
    // One control's new size can change what others need, so passes repeat until one changes no
    // rectangle, with three as the limit. A settled tree costs a single pass.
    for (int pass = 0; pass < 3; ++pass) {
        uint64_t before = detail::g_rect_changes;
        ++_pass;
        // The key differs from pass to pass, and this object's address is mixed in to keep it
        // apart from the keys of another Ui.
        detail::g_layout_pass = (uint64_t(reinterpret_cast<uintptr_t>(this)) << 20) ^ _pass;
        detail::g_in_layout = true;
        // Weak copies, because laying out one control may destroy another that is still waiting in
        // the list.
        boost::container::small_vector<Weak<Control>, 16> tops;
        for (auto& it : _top_levels()) tops.emplace_back(it.c);
        for (auto& w : tops)
            if (Control* c = w.get()) _place_top(c);
        detail::g_in_layout = false;
        if (detail::g_rect_changes == before) break;
    }
}

void Ui::_draw(Control* c, const Xform2& parent, Color mod, Canvas& cv, Rect2 clip, bool clipped) {
    if (!c->visible) return;
    Rect2 r = c->rect();
    // Scales about the pivot. With position 10, pivot 50 and scale 2 the offset is 10 + 50 - 100 =
    // -40, and the pivot still lands at 50 * 2 - 40 = 60, just where it was unscaled. _hit()
    // builds the same transform; change both together or clicks will miss what is drawn.
    Xform2 xf = parent * Xform2{c->scale, r.pos + c->pivot - c->pivot * c->scale};
    mod *= c->modulate;
    float op = mod.a;
    // Opacity multiplies down the tree, so nothing below a fully faded control could show and the
    // subtree is skipped.
    if (op <= 0.001f) return;
    if (c->clip_contents) {
        Rect2 g = xf.apply(Rect2(glm::vec2(0), r.size));
        // Clips are kept in interface units of the whole viewport, so nested ones can be
        // intersected whatever the scales between them.
        clip = clipped ? clip.intersection(g) : g;
        clipped = true;
    }
    cv.set_transform(xf);
    if (clipped)
        cv.set_clip(clip);
    else
        cv.clear_clip();
    // self_modulate goes to the canvas but not into mod, so a control with zero self alpha
    // vanishes while its children still draw.
    cv.set_opacity(op * c->self_modulate.a);
    cv.set_tint(glm::vec3(mod) * glm::vec3(c->self_modulate));
    c->draw(cv);
    for (auto& ch : c->children())
        if (auto* cc = dynamic_cast<Control*>(ch.get())) _draw(cc, xf, mod, cv, clip, clipped);
}

void Ui::draw(Canvas& cv) {
    for (auto& it : _top_levels()) _draw(it.c, Xform2{}, Color(1), cv, Rect2(), false);
    cv.set_transform(Xform2{});
    cv.clear_clip();
    cv.set_opacity(1.0f);
    cv.set_tint(glm::vec3(1.0f));
}

void Ui::render() {
    layout();
    // Pixels per interface unit: a stretch of 1.5 on a display with 2 pixels per point gives 3.
    float ppu = _stretch * _px_ratio;
    _canvas.begin(glm::vec2(_drawable), ppu);
    draw(_canvas);
    // Made on the first render, so a Ui used just for layout or input creates no renderer.
    if (!_renderer) _renderer = std::make_unique<UiRenderer>();
    _renderer->submit(_canvas, _viewport, _drawable);
    _last_calls = _renderer->last_draw_calls();
}

// IME composition (preedit) text goes straight to the focused text field; committed text arrives as
// ordinary TEXT input.
int Ui::_sdl_watch(void* self, SDL_Event* e) {
    auto* ui = static_cast<Ui*>(self);
    if (e && e->type == SDL_TEXTEDITING)
        if (auto* f = dynamic_cast<LineEdit*>(ui->focus_owner())) f->set_composition(e->edit.text);
    return 0;
}

void Ui::attach(MainLoop& loop, Window& window) {
    // Guards against a second watch when attach() is called again; the destructor removes the one
    // registered here.
    if (!_watching) {
        SDL_AddEventWatch(&Ui::_sdl_watch, this);
        _watching = true;
    }
    set_window_size(window.size(), window.drawable_size());
    set_safe_area(Rect2(glm::vec2(window.safe_area().x, window.safe_area().y),
                        glm::vec2(window.safe_area().w, window.safe_area().h)));
    Window* w = &window;
    window.resized.connect(this, [this, w](glm::ivec2) {
        set_window_size(w->size(), w->drawable_size());
        IRect sa = w->safe_area();
        set_safe_area(Rect2(float(sa.x), float(sa.y), float(sa.w), float(sa.h)));
    });
    loop.on_process(this, [this](double) {
        // Counted before routing, so events injected by handlers meanwhile are not marked as
        // routed.
        size_t n = input().events().size();
        route(input().events());
        input().mark_routed(n);
    });
    loop.on_render(this, [this] { render(); });
}

// ------------------------------------------------------------------------------------------------- input

uint64_t Ui::add_gesture_handler(const Object* owner, int order, GestureFn fn) {
    uint64_t id = _next_handler++;
    Handler h{id, order, Liveness(owner), std::move(fn)};
    // upper_bound places a handler after those of equal order, so they run in the order they were
    // added.
    auto at = std::upper_bound(_handlers.begin(), _handlers.end(), order,
                               [](int o, const Handler& x) { return o < x.order; });
    _handlers.insert(at, std::move(h));
    return id;
}

void Ui::remove_gesture_handler(uint64_t id) {
    _handlers.erase(
        std::remove_if(_handlers.begin(), _handlers.end(), [&](const Handler& h) { return h.id == id; }),
        _handlers.end());
}

glm::vec2 Ui::finger_velocity(int finger) const {
    auto it = _finger_vel.find(finger);
    return it == _finger_vel.end() ? glm::vec2(0) : it->second;
}

void Ui::route(std::vector<InputEvent>& events) {
    // A handler may inject input while we route (the queue can grow and move): route a copy of each of the
    // events present at the start; the injected ones wait for the next frame.
    for (size_t i = 0, n = events.size(); i < n; ++i) {
        if (events[i].handled) continue;
        InputEvent ev = events[i];
        route_event(ev);
        events[i].handled = ev.handled;
    }
}

Control* Ui::_hit(Control* c, const Xform2& parent, glm::vec2 p, Rect2 clip, bool clipped) const {
    if (!c->visible) return nullptr;
    Rect2 r = c->rect();
    Xform2 xf = parent * Xform2{c->scale, r.pos + c->pivot - c->pivot * c->scale};
    glm::vec2 local = xf.inverse(p);
    // The clip is tested before the children, so parts of a child cut off by a clipping ancestor
    // take no input. Without clipping, a child can be hit outside its parent's rectangle.
    if (c->clip_contents) {
        Rect2 g = xf.apply(Rect2(glm::vec2(0), r.size));
        clip = clipped ? clip.intersection(g) : g;
        clipped = true;
    }
    if (clipped && !clip.has_point(p)) return nullptr;
    auto& kids = c->children();
    // Children go in reverse because later ones are drawn on top. They are tried even when this
    // control ignores the mouse; the filter concerns the control itself.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (auto* cc = dynamic_cast<Control*>(it->get()))
            if (Control* h = _hit(cc, xf, p, clip, clipped)) return h;
    if (c->mouse_filter != MouseFilter::IGNORE && c->has_point(local)) return c;
    return nullptr;
}

Control* Ui::control_at(glm::vec2 p) const {
    auto tops = _top_levels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Control* h = _hit(it->c, Xform2{}, p, Rect2(), false)) return h;
    return nullptr;
}

void Ui::set_focus(Control* c) {
    Control* old = _focus.get();
    if (old == c) return;
    // Stored before the callbacks, so code they run finds the new owner already in place. Setting
    // the same control again returns earlier and emits nothing.
    _focus = Weak<Control>(c);
    if (old) {
        old->focus_changed(false);
        old->focus_exited.emit();
    }
    if (c) {
        c->focus_changed(true);
        c->focus_entered.emit();
    }
}

void Ui::_set_hover(Control* c) {
    Control* old = _hover.get();
    if (old == c) return;
    _hover = Weak<Control>(c);
    if (old) {
        old->_hovered = false;
        old->hover_changed(false);
        old->mouse_exited.emit();
    }
    if (c) {
        c->_hovered = true;
        c->hover_changed(true);
        c->mouse_entered.emit();
    }
}

// Hands the event to target, then up the parents while they pass it on.
bool Ui::_deliver(Control* target, PointerEvent ev, glm::vec2 screen, Control** receiver) {
    for (Control* c = target; c; c = c->parent_control()) {
        if (c->mouse_filter == MouseFilter::IGNORE) continue;
        // Recomputed at each level, because the position must be in the coordinates of the control
        // that receives it.
        ev.pos = c->to_local(screen);
        Weak<Control> alive(c);
        bool accepted = c->gui_input(ev);
        // A control destroyed by its own handler has reacted to the event, so it counts as
        // consumed and the climb ends; its parent link is gone too.
        if (!alive) return true;
        if (receiver) *receiver = c;
        if (accepted || c->mouse_filter == MouseFilter::STOP) return true;
    }
    return false;
}

bool Ui::_pointer(PointerEvent::Kind kind, int button, glm::vec2 pos, glm::vec2 rel, glm::vec2 wheel,
                  bool touch) {
    PointerEvent ev;
    ev.kind = kind;
    ev.button = button;
    ev.relative = rel;
    ev.wheel = wheel;
    ev.from_touch = touch;
    // One bit per held button, for example 8 for button 3; the clamp keeps the shift within an
    // int.
    int bit = 1 << std::clamp(button, 0, 30);

    // While a control holds the pointer, motion and releases go to it wherever the pointer is, so
    // a drag can leave its rectangle. Presses and wheel turns still go by position.
    if (Control* cap = _capture.get();
        cap && (kind == PointerEvent::MOTION || kind == PointerEvent::RELEASE)) {
        if (kind == PointerEvent::MOTION) {
            // Ancestors are asked from the nearest outward and the first to accept wins. The
            // capture moves before CANCEL is sent, and the new holder then receives this same
            // motion through gui_input below.
            for (Control* a = cap->parent_control(); a; a = a->parent_control()) {
                if (a->mouse_filter == MouseFilter::IGNORE) continue;  // takes no pointer input at all
                PointerEvent probe = ev;
                probe.pos = a->to_local(pos);
                if (!a->intercept_drag(probe)) continue;
                PointerEvent cancel = ev;
                cancel.kind = PointerEvent::CANCEL;
                cancel.pos = cap->to_local(pos);
                _capture = Weak<Control>(a);
                cap->gui_input(cancel);
                cap = a;
                break;
            }
        }
        ev.pos = cap->to_local(pos);
        Weak<Control> keep(cap);
        cap->gui_input(ev);
        if (kind == PointerEvent::RELEASE) {
            // With two buttons down, releasing one keeps the capture; it ends when the last bit
            // clears.
            _capture_buttons &= ~bit;
            if (_capture_buttons == 0) _capture.reset();
        }
        // During a drag the holder is hovered or nothing is, so controls passed on the way do not
        // light up. Touches leave hover alone.
        if (!touch && kind == PointerEvent::MOTION)
            _set_hover(keep.get() && keep->has_point(keep->to_local(pos)) ? keep.get() : nullptr);
        return true;
    }
    Control* hit = control_at(pos);
    if (kind == PointerEvent::MOTION) {
        if (!touch) _set_hover(hit);
        if (!hit) return false;
        return _deliver(hit, ev, pos, nullptr);
    }
    if (kind == PointerEvent::PRESS) {
        // Focus follows presses: a press on a focusable control takes it, any other press drops it.
        Control* focusable = nullptr;
        for (Control* c = hit; c; c = c->parent_control())
            if (c->focus_mode == FocusMode::CLICK) {
                focusable = c;
                break;
            }
        // Other buttons leave the focus as it is. A press on empty space has no focusable control
        // and so clears it.
        if (button == MOUSE_LEFT) set_focus(focusable);
        if (!hit) return false;
        Control* receiver = nullptr;
        bool consumed = _deliver(hit, ev, pos, &receiver);
        if (consumed && receiver) {
            _capture = Weak<Control>(receiver);
            _capture_buttons |= bit;
            // Ancestors see the press as well, with their answer ignored, so that a later
            // intercept_drag call can measure from where the drag began.
            for (Control* a = receiver->parent_control(); a; a = a->parent_control()) {
                if (a->mouse_filter == MouseFilter::IGNORE) continue;  // takes no pointer input at all
                PointerEvent probe = ev;
                probe.pos = a->to_local(pos);
                a->intercept_drag(probe);
            }
        }
        return consumed;
    }
    if (!hit) return false;
    return _deliver(hit, ev, pos, nullptr);
}

bool Ui::route_event(InputEvent& raw) {
    InputEvent ev = raw;
    // The copy is in interface units while raw stays in window units; only the handled flag is
    // written back to raw.
    ev.position = window_to_ui(raw.position);
    ev.relative = window_to_ui(raw.relative);
    if (ev.type == InputType::TOUCH || ev.type == InputType::DRAG) {
        double now = clock().now();
        if (ev.type == InputType::DRAG) {
            auto it = _finger_time.find(ev.finger);
            double dt = it == _finger_time.end() ? 0.0 : now - it->second;
            // The time step is floored at 8 ms so that bunched events do not give huge speeds: 16
            // units in 2 ms count as 2000 per second, not 8000. With no earlier time for the
            // finger the speed is zero.
            _finger_vel[ev.finger] = dt > 1e-4 ? ev.relative / float(std::max(dt, 0.008)) : glm::vec2(0);
        } else {
            _finger_vel[ev.finger] = glm::vec2(0);
        }
        _finger_time[ev.finger] = now;
        if (ev.type == InputType::TOUCH && !ev.pressed) {
            _finger_time.erase(ev.finger);
        }
    }
    // Gesture handlers first, in their order; handlers added while running wait for the next event.
    auto handlers = _handlers;
    for (auto& h : handlers) {
        // Checked at each turn, since an earlier handler may have destroyed this one's owner.
        if (!h.owner.alive()) continue;
        if (h.fn(ev) || ev.handled) {
            raw.handled = true;
            return true;
        }
    }
    _handlers.erase(
        std::remove_if(_handlers.begin(), _handlers.end(), [](const Handler& h) { return !h.owner.alive(); }),
        _handlers.end());

    bool consumed = false;
    switch (ev.type) {
        case InputType::TOUCH:
            // A touch made from the held mouse button (desktop gesture testing) is no second pointer.
            if (ev.finger == 0 && ev.pressed) _touch0_from_mouse = _mouse_left_down;
            // Finger 0 alone acts as the pointer for controls; other fingers are seen by gesture
            // handlers.
            if (ev.finger == 0 && !_touch0_from_mouse)
                consumed = _pointer(ev.pressed ? PointerEvent::PRESS : PointerEvent::RELEASE, MOUSE_LEFT,
                                    ev.position, glm::vec2(0), glm::vec2(0), true);
            if (ev.finger == 0 && !ev.pressed) _touch0_from_mouse = false;
            break;
        case InputType::DRAG:
            if (ev.finger == 0 && !_touch0_from_mouse)
                consumed = _pointer(PointerEvent::MOTION, 0, ev.position, ev.relative, glm::vec2(0), true);
            break;
        case InputType::MOUSE_BUTTON:
            // Noted before the controls run, as the touch case reads it to recognise a finger made
            // from the mouse. Mouse events that stem from a touch are skipped, since the touch
            // itself is routed already.
            if (!ev.from_touch && ev.button == MOUSE_LEFT) _mouse_left_down = ev.pressed;
            if (!ev.from_touch)
                consumed = _pointer(ev.pressed ? PointerEvent::PRESS : PointerEvent::RELEASE, ev.button,
                                    ev.position, glm::vec2(0), glm::vec2(0), false);
            // _mouse_finger() stands first in the expression because it must run even for a
            // consumed event: a release has to lift the finger. It takes raw because route_event()
            // converts the units again.
            if (!ev.from_touch && ev.button == MOUSE_LEFT)
                consumed = _mouse_finger(raw, consumed) || consumed;
            break;
        case InputType::MOUSE_MOTION:
            if (!ev.from_touch)
                consumed = _pointer(PointerEvent::MOTION, 0, ev.position, ev.relative, glm::vec2(0), false);
            if (!ev.from_touch && _mouse_finger_down) consumed = _mouse_finger(raw, consumed) || consumed;
            break;
        case InputType::MOUSE_WHEEL:
            if (!ev.from_touch)
                consumed = _pointer(PointerEvent::WHEEL, 0, ev.position, glm::vec2(0), ev.wheel, false);
            break;
        case InputType::KEY:
        case InputType::TEXT:
            // A hidden control keeps the focus but gets no keys.
            if (Control* f = _focus.get(); f && f->is_visible_in_tree()) consumed = f->key_input(ev);
            break;
        default:
            break;
    }
    if (consumed) raw.handled = true;
    return consumed;
}

void Ui::mouse_as_finger(const Object* owner) {
    _mouse_finger_owner = owner ? Liveness(owner) : Liveness();
}

// Replays the left mouse button as finger 0 through route_event(). A press no control consumed
// becomes a touch, motion becomes drags, and the release lifts it. The recursion ends there,
// because touch and drag events do not come back here.
bool Ui::_mouse_finger(const InputEvent& raw, bool consumed) {
    // A self-test that has the platform turn the mouse into touches gets them from there already.
    if (input().emulates_touch_from_mouse()) return false;
    InputEvent t;
    t.finger = 0;
    t.position = raw.position;
    if (raw.type == InputType::MOUSE_MOTION) {
        t.type = InputType::DRAG;
        t.relative = raw.relative;
        return route_event(t);
    }
    t.type = InputType::TOUCH;
    if (_mouse_finger_down) {
        // The press's finger lifts with the release (or before a press whose release was lost).
        _mouse_finger_down = false;
        t.pressed = false;
        bool r = route_event(t);
        // Cleared here as well, because a gesture handler that takes the lift makes route_event()
        // return before its own reset.
        _touch0_from_mouse = false;
        if (!raw.pressed) return r;
    }
    if (!raw.pressed || consumed || !mouse_is_finger()) return false;
    // The controls had the press already: the finger goes to the gestures alone.
    _mouse_finger_down = true;
    // Keeps this touch away from the controls. route_event() sets the flag again from
    // _mouse_left_down, which the press has already made true.
    _touch0_from_mouse = true;
    t.pressed = true;
    return route_event(t);
}

}  // namespace engine
