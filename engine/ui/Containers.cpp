/*
 * Measures and places the children of rows, grids, margin, centre and scroll containers, and turns
 * pointer input into scrolling. Measuring runs upward: content_min_size asks the visible children
 * for combined_min_size. Placing runs downward: layout_children cuts slots out of size(), so the
 * container must have its own rect first, and then sets child rects relative to itself. Rows,
 * grids and margin containers place through fit_in, which applies size flags and goes on into the
 * child's own layout. The scroll container keeps the content height from its last layout, and
 * wheel, drag and glide all move the content through set_scroll without a new layout.
 */
#include "engine/ui/Containers.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// A container rarely holds more than a few dozen children: their lists stay on the stack, so a layout pass
// over an unchanged screen allocates nothing.
template <class T>
using Small = boost::container::small_vector<T, 32>;
using Kids = Small<Control*>;

// Weak handles to a snapshot of the children: a resize handler run while placing one child may free or
// add another.
Small<Weak<Control>> guard(const Kids& kids) {
    // Order and indexes match kids, so alive[i] still belongs to info[i] or cell i after some
    // child has gone.
    return Small<Weak<Control>>(kids.begin(), kids.end());
}

// Hidden controls and nodes that are not controls are dropped, so they take neither length nor a
// gap. The pointers are raw: turn them into weak handles before the first set_rect, which can run
// handlers.
Kids shown_children(const Control& c) {
    Kids out;
    for (auto& ch : c.children())
        if (auto* cc = dynamic_cast<Control*>(ch.get()); cc && cc->visible) out.push_back(cc);
    return out;
}

// Places c inside slot by its flags on each axis.
void fit_in(Control* c, const Rect2& slot) {
    // A child whose minimum exceeds the slot is cut to the slot here, but set_rect raises it to
    // its minimum again, so it starts at the slot's start and runs over the far edge.
    glm::vec2 m = c->combined_min_size();
    Rect2 r = slot;
    auto axis = [](int flags, float pos, float len, float mn, float& out_pos, float& out_len) {
        // SIZE_FILL wins over the shrink flags when both are set.
        if (flags & SIZE_FILL) {
            out_pos = pos;
            out_len = len;
            return;
        }
        // With a slot of 100 at 0 and a minimum of 31, centring gives floor(34.5) = 34,
        // SIZE_SHRINK_END gives 69, and no flag gives 0.
        out_len = std::min(mn, len);
        if (flags & SIZE_SHRINK_CENTER)
            out_pos = pos + std::floor((len - out_len) * 0.5f);
        else if (flags & SIZE_SHRINK_END)
            out_pos = pos + len - out_len;
        else
            out_pos = pos;
    };
    axis(c->size_flags_h, slot.pos.x, slot.size.x, m.x, r.pos.x, r.size.x);
    axis(c->size_flags_v, slot.pos.y, slot.size.y, m.y, r.pos.y, r.size.y);
    // set_rect may emit resized, and a handler may free c, so the handle is tested before going
    // deeper.
    Weak<Control> alive(c);
    c->set_rect(r);
    if (alive) c->layout_children();
}

}  // namespace

BoxContainer::BoxContainer(bool v) : vertical(v) {
    _container = true;
    mouse_filter = MouseFilter::PASS;
}

// Minimums add up along the box and the largest counts across it: a row of 30x10 and 50x20 with
// separation 4 needs 84x20.
glm::vec2 BoxContainer::content_min_size() const {
    glm::vec2 m(0);
    auto kids = shown_children(*this);
    for (auto* c : kids) {
        glm::vec2 k = c->combined_min_size();
        if (vertical) {
            m.y += k.y;
            m.x = std::max(m.x, k.x);
        } else {
            m.x += k.x;
            m.y = std::max(m.y, k.y);
        }
    }
    // Gaps lie between children only. The test also keeps size() - 1 from wrapping round on an
    // empty list.
    if (kids.size() > 1) (vertical ? m.y : m.x) += separation * float(kids.size() - 1);
    return m;
}

void BoxContainer::layout_children() {
    auto kids = shown_children(*this);
    if (kids.empty()) return;
    // Indexes into glm::vec2, so one code path serves both directions: a row has ax 0 and cx 1, a
    // column the reverse.
    const int ax = vertical ? 1 : 0, cx = 1 - ax;
    glm::vec2 sz = size();
    struct Info {
        float min, final;
        bool expand;
        float ratio;
    };
    Small<Info> info;
    float total_min = 0, expand_pool = 0, ratio_total = 0;
    for (auto* c : kids) {
        float mn = c->combined_min_size()[ax];
        bool ex = ((vertical ? c->size_flags_v : c->size_flags_h) & SIZE_EXPAND) != 0;
        // A negative ratio counts as zero. If the ratios of all expanders add up to zero, nobody
        // grows and the alignment applies instead.
        float ratio = std::max(0.0f, c->stretch_ratio);
        info.push_back(Info{mn, mn, ex, ratio});
        total_min += mn;
        if (ex) {
            expand_pool += mn;
            ratio_total += ratio;
        }
    }
    float gaps = separation * float(kids.size() - 1);
    float diff = std::max(0.0f, sz[ax] - gaps - total_min);
    // The pool holds the expanders' own minimums plus the spare length, so a share is a final
    // length, not an addition to the minimum.
    float pool = expand_pool + diff;
    // Taken before the loop, which lowers ratio_total as it fixes children.
    bool any_expand = ratio_total > 0;
    // Expanders whose minimum exceeds their share keep the minimum and leave the share to the others.
    Small<char> fixed(kids.size(), 0);
    // Fixing one child changes the share of the rest, so the scan starts again; it ends because
    // each restart fixes one more. Example: length 304, separation 4, equal ratios, minimums 50
    // and 200. The pool is 300 and the share 150, too little for the second, which keeps 200. The
    // pool falls to 100 and the first child gets all of it.
    for (bool refit = true; refit && ratio_total > 0;) {
        refit = false;
        for (size_t i = 0; i < kids.size(); ++i) {
            if (!info[i].expand || fixed[i]) continue;
            float share = pool * info[i].ratio / ratio_total;
            if (share < info[i].min) {
                fixed[i] = 1;
                pool -= info[i].min;
                ratio_total -= info[i].ratio;
                refit = true;
                break;
            }
            info[i].final = share;
        }
    }
    auto alive = guard(kids);
    float used = gaps;
    for (auto& in : info) used += in.final;
    float at = 0;
    // With expanders the spare length is already given out, so alignment has nothing left to move.
    if (!any_expand) {
        float free = std::max(0.0f, sz[ax] - used);
        if (alignment == BoxAlign::CENTER) at = std::floor(free * 0.5f);
        if (alignment == BoxAlign::END) at = free;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        float len = std::floor(info[i].final + 0.5f);
        // Rounding each length can leave a pixel over or short, and the last child takes up the
        // difference: three equal expanders in 100 without gaps get 33, 33 and 34.
        if (i + 1 == kids.size() && any_expand) len = std::max(info[i].min, sz[ax] - at);
        Rect2 slot;
        slot.pos[ax] = at;
        slot.size[ax] = len;
        slot.pos[cx] = 0;
        slot.size[cx] = sz[cx];
        // Along the box the child takes its whole slot.
        Control* c = alive[i].get();
        // A child freed by an earlier handler does not advance at, so those after it close up.
        if (!c) continue;
        int saved = vertical ? c->size_flags_v : c->size_flags_h;
        (vertical ? c->size_flags_v : c->size_flags_h) = saved | SIZE_FILL;
        fit_in(c, slot);
        (vertical ? c->size_flags_v : c->size_flags_h) = saved;
        at += len + separation;
    }
}

GridContainer::GridContainer() {
    _container = true;
    mouse_filter = MouseFilter::PASS;
}

glm::vec2 GridContainer::content_min_size() const {
    auto kids = shown_children(*this);
    // A column count below one is treated as one, which also keeps the division below from
    // dividing by zero.
    int cols = std::max(1, columns);
    Small<float> cw(size_t(cols), 0), rh;
    for (size_t i = 0; i < kids.size(); ++i) {
        glm::vec2 m = kids[i]->combined_min_size();
        size_t r = i / size_t(cols), c = i % size_t(cols);
        // Children come in row order, so r is at most one past the end and a single push is
        // enough.
        if (rh.size() <= r) rh.push_back(0);
        cw[c] = std::max(cw[c], m.x);
        rh[r] = std::max(rh[r], m.y);
    }
    glm::vec2 out(0);
    // With fewer children than columns, the empty columns add no width and no gaps.
    size_t used_cols = std::min(kids.size(), size_t(cols));
    for (size_t c = 0; c < used_cols; ++c) out.x += cw[c];
    for (float h : rh) out.y += h;
    if (used_cols > 1) out.x += h_separation * float(used_cols - 1);
    if (rh.size() > 1) out.y += v_separation * float(rh.size() - 1);
    return out;
}

void GridContainer::layout_children() {
    auto kids = shown_children(*this);
    if (kids.empty()) return;
    size_t cols = size_t(std::max(1, columns));
    // Rounds up: 7 children in 3 columns make 3 rows, the last one short.
    size_t rows = (kids.size() + cols - 1) / cols;
    size_t used_cols = std::min(kids.size(), cols);
    Small<float> cw(used_cols, 0), rh(rows, 0);
    Small<char> cex(used_cols, 0), rex(rows, 0);
    for (size_t i = 0; i < kids.size(); ++i) {
        glm::vec2 m = kids[i]->combined_min_size();
        size_t r = i / cols, c = i % cols;
        cw[c] = std::max(cw[c], m.x);
        rh[r] = std::max(rh[r], m.y);
        // One expanding child is enough to make its whole column or row expand.
        if (kids[i]->size_flags_h & SIZE_EXPAND) cex[c] = true;
        if (kids[i]->size_flags_v & SIZE_EXPAND) rex[r] = true;
    }
    // Raises the expanding lines to a common length. Minimums 10, 20 and 90 in a total of 150 give
    // a pool of 150 and 50 each; 90 is over that and is fixed, leaving 60 for two, so the result
    // is 30, 30 and 90. Lengths are written only in the round that fixes nothing, because until
    // then the common length still falls.
    auto share = [](Small<float>& lens, const Small<char>& ex, float total) {
        float sum = 0;
        size_t n = 0;
        for (size_t i = 0; i < lens.size(); ++i) {
            sum += lens[i];
            n += ex[i] ? 1 : 0;
        }
        float free = total - sum;
        // Without spare room or expanding lines the minimums stand, and the grid may run past its
        // own size.
        if (free <= 0 || n == 0) return;
        // Equal final lengths for the expanding lines, never below their minimum.
        Small<char> fixed(lens.size(), 0);
        float pool = free;
        for (size_t i = 0; i < lens.size(); ++i)
            if (ex[i]) pool += lens[i];
        for (bool refit = true; refit;) {
            refit = false;
            size_t k = 0;
            for (size_t i = 0; i < lens.size(); ++i) k += (ex[i] && !fixed[i]) ? 1 : 0;
            if (k == 0) break;
            float each = pool / float(k);
            for (size_t i = 0; i < lens.size(); ++i) {
                if (!ex[i] || fixed[i]) continue;
                if (lens[i] > each) {
                    fixed[i] = 1;
                    pool -= lens[i];
                    refit = true;
                }
            }
            if (!refit)
                for (size_t i = 0; i < lens.size(); ++i)
                    if (ex[i] && !fixed[i]) lens[i] = each;
        }
    };
    auto alive = guard(kids);
    share(cw, cex, size().x - h_separation * float(used_cols - 1));
    share(rh, rex, size().y - v_separation * float(rows - 1));
    float y = 0;
    for (size_t r = 0; r < rows; ++r) {
        float x = 0;
        for (size_t c = 0; c < used_cols; ++c) {
            size_t i = r * cols + c;
            // The last row may be short, so i can pass the end. A freed child leaves its cell
            // empty and the others stay where they are.
            if (i < kids.size() && alive[i])
                fit_in(alive[i].get(),
                       Rect2(std::floor(x), std::floor(y), std::floor(cw[c]), std::floor(rh[r])));
            // Adds the unrounded width, so the flooring of positions does not build up from column
            // to column.
            x += cw[c] + h_separation;
        }
        y += rh[r] + v_separation;
    }
}

MarginContainer::MarginContainer() {
    _container = true;
    mouse_filter = MouseFilter::PASS;
}

glm::vec2 MarginContainer::content_min_size() const {
    // The call is virtual: a PanelContainer puts its style's margins in here, and measuring and
    // placing both follow.
    glm::vec4 in = _insets();
    glm::vec2 m(0);
    for (auto* c : shown_children(*this)) m = glm::max(m, c->combined_min_size());
    return m + glm::vec2(in.x + in.z, in.y + in.w);
}

void MarginContainer::layout_children() {
    glm::vec4 in = _insets();
    // Margins larger than the container give a zero inner size, not a negative one; set_rect then
    // brings the children up to their minimum.
    Rect2 inner(in.x, in.y, std::max(0.0f, size().x - in.x - in.z), std::max(0.0f, size().y - in.y - in.w));
    for (auto& w : guard(shown_children(*this)))
        if (Control* c = w.get()) fit_in(c, inner);
}

glm::vec4 PanelContainer::_insets() const {
    // Without a style the insets are zero; the inherited margin fields are not read for a panel.
    if (!style) return glm::vec4(0);
    return {style->margin_left, style->margin_top, style->margin_right, style->margin_bottom};
}

void PanelContainer::draw(Canvas& c) {
    if (style) c.draw_style_box(*style, Rect2(glm::vec2(0), size()));
    Control::draw(c);
}

void Panel::draw(Canvas& c) {
    if (style) c.draw_style_box(*style, Rect2(glm::vec2(0), size()));
    Control::draw(c);
}

CenterContainer::CenterContainer() {
    _container = true;
    mouse_filter = MouseFilter::PASS;
}

glm::vec2 CenterContainer::content_min_size() const {
    glm::vec2 m(0);
    for (auto* c : shown_children(*this)) m = glm::max(m, c->combined_min_size());
    return m;
}

// Size flags play no part here. A child larger than the container sticks out on both sides: 131 in
// 100 starts at floor(-15.5) = -16.
void CenterContainer::layout_children() {
    for (auto& w : guard(shown_children(*this))) {
        Control* c = w.get();
        if (!c) continue;
        glm::vec2 m = c->combined_min_size();
        c->set_rect(Rect2(glm::floor((size() - m) * 0.5f), m));
        c->layout_children();
    }
}

ScrollContainer::ScrollContainer() {
    _container = true;
    clip_contents = true;
}

// The first visible child is the content, so hiding it makes the next visible one the content.
Control* ScrollContainer::_content() const {
    auto kids = shown_children(*this);
    return kids.empty() ? nullptr : kids.front();
}

// Height is reported as zero so that a parent may make the window shorter than its content. Width
// does not scroll, so the content's minimum is passed on.
glm::vec2 ScrollContainer::content_min_size() const {
    Control* c = _content();
    return c ? glm::vec2(c->combined_min_size().x, 0) : glm::vec2(0);
}

// Depends on the height stored by layout_children; before the first layout it is zero, and so is
// the range.
float ScrollContainer::max_scroll() const {
    return std::max(0.0f, _content_h - size().y);
}

void ScrollContainer::set_scroll(float y) {
    // std::clamp would let NaN through into the content's position.
    if (!std::isfinite(y)) y = 0;
    _scroll = std::round(std::clamp(y, 0.0f, max_scroll()));
    if (Control* c = _content()) c->set_rect(Rect2(glm::vec2(0, -_scroll), c->size()));
}

void ScrollContainer::ensure_visible(const Control* target) {
    Control* c = _content();
    if (!c || !target || !c->is_ancestor_of(target)) return;
    // Target's top and bottom in the content's coordinates.
    float top = 0;
    // Stops below the content, whose own position holds the scroll offset and must not be counted.
    for (const Control* n = target; n && n != c; n = n->parent_control()) top += n->position().y;
    float bottom = top + target->size().y;
    float y = _scroll;
    // The bottom is tested before the top, so a target taller than the window shows its top. In a
    // window of 200 at scroll 0, a target from 250 to 300 scrolls to 100; one from 250 to 550
    // first gives 350, then 250.
    if (bottom > y + size().y) y = bottom - size().y;
    if (top < y) y = top;
    set_scroll(y);
}

void ScrollContainer::layout_children() {
    Control* c = _content();
    if (!c) return;
    float h = std::max(c->combined_min_size().y, size().y);
    // Must be stored before the clamp below, since max_scroll reads it. If content in a window of
    // 200 shrinks from 500 to 350, a scroll of 300 drops to 150.
    _content_h = h;
    _scroll = std::round(std::clamp(_scroll, 0.0f, max_scroll()));
    c->set_rect(Rect2(0, -_scroll, size().x, h));
    c->layout_children();
    // Further visible children do not scroll; they sit at the top left at their minimum size.
    for (auto& w : guard(shown_children(*this)))
        if (Control* other = w.get(); other && other != c)
            other->set_rect(Rect2(glm::vec2(0), other->combined_min_size()));
}

void ScrollContainer::draw(Canvas& c) {
    Control::draw(c);
    float mx = max_scroll();
    // Also keeps the divisions by _content_h and mx below from dividing by zero.
    if (!show_bar || mx <= 0 || _content_h <= 0) return;
    // The bar is to the window as the window is to the content, but at least 24 long. A window of
    // 200 over 800 gives 50, and at scroll 300 of 600 it starts at 75.
    float h = size().y, bar = std::max(24.0f, h * h / _content_h);
    float y = (h - bar) * (_scroll / mx);
    c.draw_box(Rect2(size().x - 8, y + 2, 5, bar - 4), bar_color, glm::vec4(2.5f));
}

bool ScrollContainer::gui_input(const PointerEvent& ev) {
    switch (ev.kind) {
        case PointerEvent::WHEEL:
            if (ev.wheel.y == 0) return false;
            _vel = 0;
            set_scroll(_scroll - ev.wheel.y * wheel_step);
            return true;
        case PointerEvent::PRESS:
            if (ev.button != MOUSE_LEFT) return false;
            _pressed = true;
            _dragging = false;
            _vel = 0;
            _press_y = ev.pos.y;
            _press_scroll = _scroll;
            return true;
        case PointerEvent::MOTION: {
            if (!_pressed) return false;
            float dy = ev.pos.y - _press_y;
            // Once past the dead zone the drag lasts until release, even if the pointer comes back
            // to where it started.
            if (!_dragging && std::fabs(dy) > dead_zone) _dragging = true;
            if (_dragging) {
                // Averages the newest movement with the earlier speed, so one jerky event does not
                // decide the glide. The sign is turned because dragging up scrolls down: from
                // rest, a step of -10 gives 300.
                _vel = 0.5f * _vel + 0.5f * (-ev.relative.y * 60.0f);
                // Measured from the press, not added up event by event, so rounding and clamping
                // cause no drift between pointer and content.
                set_scroll(_press_scroll - dy);
            }
            return true;
        }
        case PointerEvent::CANCEL:
            return true;
        case PointerEvent::RELEASE:
            // Cleared before the _pressed test, because a press seen just by intercept_drag leaves
            // _pressed false.
            _watching = false;
            if (!_pressed) return false;
            _pressed = false;
            // A plain click leaves no glide; after a drag _vel is kept for process to use.
            if (!_dragging) _vel = 0;
            _dragging = false;
            return true;
    }
    return false;
}

// Notes a left press without claiming it, then claims the gesture once the pointer has moved
// vertically beyond dead_zone. Setting _pressed lets the MOTION branch of gui_input carry on from
// the same _press_y and _press_scroll.
bool ScrollContainer::intercept_drag(const PointerEvent& ev) {
    if (ev.kind == PointerEvent::PRESS && ev.button == MOUSE_LEFT) {
        _watching = true;
        _pressed = false;
        _dragging = false;
        _vel = 0;
        _press_y = ev.pos.y;
        _press_scroll = _scroll;
        return false;
    }
    if (ev.kind != PointerEvent::MOTION || !_watching) return false;
    if (std::fabs(ev.pos.y - _press_y) <= dead_zone) return false;
    _watching = false;
    _pressed = true;
    return true;
}

void ScrollContainer::process(double dt) {
    // No glide while the pointer holds the content, and slow remains of speed are dropped.
    if (_pressed || std::fabs(_vel) < 15.0f) return;
    set_scroll(_scroll + _vel * float(dt));
    // Exponential decay slows the glide equally at different frame rates: two steps of half the dt
    // leave the same speed as one whole step.
    _vel *= std::exp(-4.0f * float(dt));
    if (_scroll <= 0 || _scroll >= max_scroll()) _vel = 0;
}

}  // namespace engine
