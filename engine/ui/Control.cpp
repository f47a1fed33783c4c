/*
 * Turns anchors and offsets into rects, measures minimum sizes and passes layout down the tree of
 * controls. layout_children calls place_in on each visible child, which computes the rect from the
 * parent's size and hands it to set_rect; set_rect enforces the minimum and reports size changes.
 * Transforms, opacity, fonts and font sizes are worked out by walking up the parents on request,
 * while focus is kept by the Ui. The detail globals are shared by all controls and decide when a
 * cached minimum may be used.
 */
#include "engine/ui/Control.h"

#include <boost/container/small_vector.hpp>

#include "engine/ui/Ui.h"

namespace engine {

namespace detail {
// Minimum sizes are cached only while a layout pass runs (the tree does not change meanwhile).
uint64_t g_layout_pass = 0;
bool g_in_layout = false;
// Raised by set_rect when position or size really differs, so an unchanged value across a layout
// means that no set_rect call altered anything.
uint64_t g_rect_changes = 0;
}  // namespace detail

Ui* Control::ui() const {
    return Ui::current();
}

Control* Control::parent_control() const {
    // Null at the root and also under a node that is not a control, so walks that use this stop
    // there.
    return dynamic_cast<Control*>(parent());
}

// Anchors are fractions of the parent's size: an equal pair pins both edges to one line, 0 and 1
// stretch the control across. Offsets stay as they were.
void Control::set_anchors_preset(Preset p) {
    float l = 0, t = 0, r = 0, b = 0;
    switch (p) {
        case Preset::TOP_LEFT:
            break;
        case Preset::TOP_RIGHT:
            l = r = 1;
            break;
        case Preset::BOTTOM_LEFT:
            t = b = 1;
            break;
        case Preset::BOTTOM_RIGHT:
            l = r = t = b = 1;
            break;
        case Preset::CENTER_LEFT:
            t = b = 0.5f;
            break;
        case Preset::CENTER_TOP:
            l = r = 0.5f;
            break;
        case Preset::CENTER_RIGHT:
            l = r = 1;
            t = b = 0.5f;
            break;
        case Preset::CENTER_BOTTOM:
            l = r = 0.5f;
            t = b = 1;
            break;
        case Preset::CENTER:
            l = r = t = b = 0.5f;
            break;
        case Preset::LEFT_WIDE:
            b = 1;
            break;
        case Preset::TOP_WIDE:
            r = 1;
            break;
        case Preset::RIGHT_WIDE:
            l = r = 1;
            b = 1;
            break;
        case Preset::BOTTOM_WIDE:
            t = b = 1;
            r = 1;
            break;
        case Preset::VCENTER_WIDE:
            t = b = 0.5f;
            r = 1;
            break;
        case Preset::HCENTER_WIDE:
            l = r = 0.5f;
            b = 1;
            break;
        case Preset::FULL_RECT:
            r = b = 1;
            break;
    }
    anchor_left = l;
    anchor_top = t;
    anchor_right = r;
    anchor_bottom = b;
}

void Control::set_anchors_and_offsets_preset(Preset p, float margin) {
    // Read before the anchors change; an axis that does not stretch keeps this size.
    glm::vec2 sz = glm::max(_rect.size, combined_min_size());
    set_anchors_preset(p);
    auto axis = [&](float a0, float a1, float& o0, float& o1, float s, Grow& grow) {
        if (a0 != a1) {
            o0 = margin;
            o1 = -margin;
            grow = Grow::END;
        } else if (a0 == 0) {
            o0 = margin;
            o1 = margin + s;
            grow = Grow::END;
        } else if (a0 == 1) {
            // Pinned to the far edge, the control grows back towards the start. Size 100 with
            // margin 10 gives offsets -110 and -10, which is 290 to 390 in a parent of 400.
            o0 = -margin - s;
            o1 = -margin;
            grow = Grow::BEGIN;
        } else {
            // A centred axis ignores the margin.
            o0 = -s * 0.5f;
            o1 = s * 0.5f;
            grow = Grow::BOTH;
        }
    };
    axis(anchor_left, anchor_right, offset_left, offset_right, sz.x, grow_h);
    axis(anchor_top, anchor_bottom, offset_top, offset_bottom, sz.y, grow_v);
}

void Control::set_position(glm::vec2 p) {
    glm::vec2 s = _rect.size;
    Control* pc = parent_control();
    // Without a parent control the viewport takes the parent's place, as the anchors need some
    // size to refer to.
    glm::vec2 ps = pc ? pc->size() : (ui() ? ui()->viewport_size() : glm::vec2(0));
    // Solves the place_in formula for the offset, so the next layout gives the same position: p.x
    // 250 with anchor 0.5 in a parent of 400 gives 50.
    offset_left = p.x - anchor_left * ps.x;
    offset_top = p.y - anchor_top * ps.y;
    offset_right = p.x + s.x - anchor_right * ps.x;
    offset_bottom = p.y + s.y - anchor_bottom * ps.y;
    // Written directly: the size is unchanged, so set_rect's resize notice is not needed.
    _rect.pos = p;
}

void Control::set_size(glm::vec2 s) {
    Control* pc = parent_control();
    glm::vec2 ps = pc ? pc->size() : (ui() ? ui()->viewport_size() : glm::vec2(0));
    offset_right = _rect.pos.x + s.x - anchor_right * ps.x;
    offset_bottom = _rect.pos.y + s.y - anchor_bottom * ps.y;
    // set_rect may raise the size to the minimum, while the offsets keep the size that was asked
    // for.
    set_rect(Rect2(_rect.pos, s));
}

glm::vec2 Control::combined_min_size() const {
    // Both tests are needed: the pass number still matches after the pass has ended, when sizes
    // must be measured afresh.
    if (detail::g_in_layout && _min_pass == detail::g_layout_pass) return _min_cache;
    glm::vec2 m = glm::max(min_size, content_min_size());
    if (detail::g_in_layout) {
        _min_pass = detail::g_layout_pass;
        _min_cache = m;
    }
    return m;
}

Xform2 Control::global_xform() const {
    // Scales about the pivot, which stays in place: position 10, pivot 50 and scale 2 put the
    // origin at -40, and the pivot at -40 + 100 = 60 as before.
    Xform2 local{scale, _rect.pos + pivot - pivot * scale};
    if (Control* pc = parent_control()) return pc->global_xform() * local;
    return local;
}

Rect2 Control::global_rect() const {
    return global_xform().apply(Rect2(glm::vec2(0), _rect.size));
}

FontRef Control::font() const {
    // Walks through nodes that are not controls too, so a theme set above them still reaches this
    // control. The nearest font wins.
    for (const Node* n = this; n; n = n->parent())
        if (auto* c = dynamic_cast<const Control*>(n); c && c->theme.font) return c->theme.font;
    Ui* u = ui();
    return u ? u->default_theme.font : nullptr;
}

int Control::font_size() const {
    // Searched separately from the font, so the two may come from different ancestors; zero or
    // less means not set.
    for (const Node* n = this; n; n = n->parent())
        if (auto* c = dynamic_cast<const Control*>(n); c && c->theme.font_size > 0) return c->theme.font_size;
    Ui* u = ui();
    return u && u->default_theme.font_size > 0 ? u->default_theme.font_size : 16;
}

void Control::move_to_front() {
    if (Node* p = parent()) p->move_child(this, int(p->child_count()) - 1);
}

float Control::effective_opacity() const {
    float a = modulate.a;
    for (Control* p = parent_control(); p; p = p->parent_control()) a *= p->modulate.a;
    return a;
}

bool Control::has_focus() const {
    Ui* u = ui();
    return u && u->focus_owner() == this;
}
void Control::grab_focus() {
    if (Ui* u = ui()) u->set_focus(this);
}
void Control::release_focus() {
    // Tests the owner first, so a control without focus cannot take it away from another.
    if (Ui* u = ui(); u && u->focus_owner() == this) u->set_focus(nullptr);
}

void Control::set_rect(const Rect2& r) {
    Rect2 nr = r;
    // Whatever a caller asks for, the stored size is not below the minimum.
    nr.size = glm::max(nr.size, combined_min_size());
    bool size_changed_now = nr.size != _rect.size;
    if (!(nr == _rect)) ++detail::g_rect_changes;
    _rect = nr;
    if (pivot_at_center) pivot = _rect.size * 0.5f;
    if (size_changed_now) {
        // Rect and pivot are stored before this, so the hook and the handlers see the new values.
        // Nothing touches the control after the emit, as a handler may have freed it.
        size_changed();
        resized.emit();
    }
}

void Control::place_in(glm::vec2 ps) {
    float x0 = anchor_left * ps.x + offset_left, x1 = anchor_right * ps.x + offset_right;
    float y0 = anchor_top * ps.y + offset_top, y1 = anchor_bottom * ps.y + offset_bottom;
    glm::vec2 m = combined_min_size();
    auto fit = [](float& a, float& b, float mn, Grow g) {
        // Edges that are too close or crossed are moved apart to the minimum. From 10 to 40 with a
        // minimum of 50, END gives 10 to 60, BEGIN gives -10 to 40, and BOTH gives 0 to 50.
        if (b - a >= mn) return;
        if (g == Grow::END) {
            b = a + mn;
        } else if (g == Grow::BEGIN) {
            a = b - mn;
        } else {
            float mid = (a + b) * 0.5f;
            a = mid - mn * 0.5f;
            b = mid + mn * 0.5f;
        }
    };
    fit(x0, x1, m.x, grow_h);
    fit(y0, y1, m.y, grow_v);
    set_rect(Rect2(x0, y0, x1 - x0, y1 - y0));
}

void Control::layout_children() {
    // A snapshot: a resize handler may add or free children while they are placed. On the stack for
    // the usual handful of children.
    boost::container::small_vector<Weak<Control>, 16> kids;
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get())) kids.emplace_back(c);
    for (auto& w : kids) {
        Control* c = w.get();
        // Visibility is read at the child's turn, so one hidden by an earlier handler is skipped.
        if (!c || !c->visible) continue;
        c->place_in(_rect.size);
        // place_in can run resize handlers, so c may be gone by now.
        if (w) c->layout_children();
    }
}

void ColorRect::draw(Canvas& c) {
    Control::draw(c);
    c.draw_rect(Rect2(glm::vec2(0), size()), color);
}

Dim::Dim(Color c, bool closes_on_release) : ColorRect(c), closes(closes_on_release) {
    set_anchors_preset(Preset::FULL_RECT);
    mouse_filter = MouseFilter::STOP;
}

// Closing takes a left press and a release that both reach this control, with the release inside
// it. A release whose press went elsewhere does nothing.
bool Dim::gui_input(const PointerEvent& ev) {
    if (ev.kind == PointerEvent::PRESS && ev.button == MOUSE_LEFT) _down = true;
    if (ev.kind == PointerEvent::RELEASE && ev.button == MOUSE_LEFT) {
        bool was = _down;
        // Reset before the emit, so the press is used up by the time handlers run.
        _down = false;
        if (was && closes && has_point(ev.pos)) close_requested.emit();
    }
    return true;
}

}  // namespace engine
