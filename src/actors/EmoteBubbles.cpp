/*
 * Ages the emote bubbles in process, then in draw finds each head's place on the screen and paints
 * the bubbles there. An entry holds its player weakly, so a player who is gone drops out at the
 * next process instead of being read. Placement is worked out anew for every draw from the current
 * camera, and distance decides both the order and the size.
 */
#include "actors/EmoteBubbles.h"

#include <algorithm>
#include <functional>

#include "engine/render/RenderTarget.h"
#include "engine/ui/Canvas.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"

using namespace engine;

EmoteBubbles::EmoteBubbles() : Control("EmoteBubbles") {
    mouse_filter = MouseFilter::IGNORE;
}

void EmoteBubbles::enter_tree() {
    set_anchors_and_offsets_preset(Preset::FULL_RECT);
    if (!theme.font) theme.font = UIKit::title_font();
}

void EmoteBubbles::show_for(Node3D* p, const std::string& text, glm::vec4 color, double dur) {
    if (!p || text.empty()) return;
    for (auto& it : _items)
        if (it.player.get() == p) {
            // The whole entry is replaced, so the age restarts at 0 and the pop-in plays again. A
            // dur of 2 gives a life of 2.6 s, with the fade over the last 0.3 s.
            it = BubbleItem{Weak<Node3D>(p), text, color, 0.0, dur + 0.6};
            return;
        }
    _items.push_back(BubbleItem{Weak<Node3D>(p), text, color, 0.0, dur + 0.6});
}

void EmoteBubbles::process(double dt) {
    for (auto& it : _items) it.t += dt;
    std::erase_if(_items, [](const BubbleItem& it) { return !it.player || it.t >= it.dur; });
    queue_redraw();
}

Camera3D* EmoteBubbles::_camera() const {
    if (Camera3D* c = camera.get()) return c;
    const Node* root = this;
    while (root->parent()) root = root->parent();
    // Remembers the first camera met on the walk, used only when no camera in the tree is current.
    Camera3D* first = nullptr;
    std::function<Camera3D*(const Node*)> find = [&](const Node* n) -> Camera3D* {
        for (const auto& ch : n->children()) {
            // An off-screen picture (icons, the minimap, previews) has a camera of its own world.
            if (dynamic_cast<const RenderTarget*>(ch.get())) continue;
            if (auto* cam = dynamic_cast<Camera3D*>(ch.get())) {
                if (cam->current) return cam;
                if (!first) first = cam;
            }
            if (Camera3D* c = find(ch.get())) return c;
        }
        return nullptr;
    };
    Camera3D* cur = find(root);
    return cur ? cur : first;
}

// Runs from 0 at p = 0 to 1 at p = 1 and overshoots on the way, to about 1.10 near p = 0.58.
float EmoteBubbles::pop_ease(float p) {
    float m = p - 1.0f;
    return 1.0f + 2.70158f * m * m * m + 1.70158f * m * m;
}

float EmoteBubbles::scale_at(double t, float d) {
    float p = std::clamp(float(t / POP), 0.0f, 1.0f);
    // The distance factor is 1 at 26 units, stops growing at 1.15 nearer than about 22.6 and stops
    // shrinking at 0.72 beyond about 36. The lower bound on d keeps a camera at the head from
    // dividing by zero.
    return std::clamp(26.0f / std::max(d, 1.0f), 0.72f, 1.15f) * pop_ease(p);
}

std::vector<EmoteBubbles::Placed> EmoteBubbles::placed(glm::vec2 viewport) const {
    std::vector<Placed> out;
    Camera3D* cam = _camera();
    if (!cam) return out;
    glm::vec3 eye = cam->global_position();
    for (const auto& it : _items) {
        Node3D* p = it.player.get();
        // A remote figure out of view range is hidden, and so is its bubble.
        if (!p || !p->is_inside_tree() || !p->is_visible_in_tree()) continue;
        glm::vec3 head = p->global_position() + glm::vec3(0, HEAD_Y, 0);
        float d = glm::distance(head, eye);
        if (d > MAX_DIST || cam->is_position_behind(head)) continue;
        // The entry points into _items, so the result must be used before the list next changes.
        out.push_back({&it, cam->project(head, viewport), d});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Placed& a, const Placed& b) { return a.dist > b.dist; });
    return out;
}

void EmoteBubbles::draw(Canvas& c) {
    Control::draw(c);
    for (const Placed& pl : placed(size())) _draw_one(c, pl);
}

void EmoteBubbles::_draw_one(Canvas& c, const Placed& pl) {
    const BubbleItem& it = *pl.item;
    float k = scale_at(it.t, pl.dist);
    float a = std::clamp(float((it.dur - it.t) / 0.3), 0.0f, 1.0f);
    // At age 0 the scale is 0, so a new bubble is skipped until it has aged a little.
    if (k <= 0.01f || a <= 0.0f) return;
    FontRef f = font();
    float tw = f ? f->measure(it.text, float(FONT_SIZE)) : 0.0f;
    float w = tw + 40.0f;
    Xform2 saved = c.transform();
    // From here on coordinates are relative to the head's screen point and scaled about it; the
    // tail's tip is at (0, 0).
    c.set_transform(saved * Xform2{glm::vec2(k), pl.screen});
    Rect2 box(-w / 2, -78, w, 62);
    const glm::vec4 r4(24.0f);
    c.draw_box(Rect2(box.pos + glm::vec2(0, 5), box.size), Color(0, 0, 0, 0.22f * a), r4);
    c.draw_polygon({{-13, -20}, {13, -20}, {0, 0}}, with_alpha(UIKit::NAVY, a));
    c.draw_box(box, with_alpha(UIKit::CREAM, a), r4, glm::vec4(4, 4, 4, 6), with_alpha(UIKit::NAVY, a));
    // Drawn after the box so that it covers the box's border where the tail joins, leaving one
    // continuous outline.
    c.draw_polygon({{-7, -22}, {7, -22}, {0, -7}}, with_alpha(UIKit::CREAM, a));
    if (f) {
        glm::vec2 base(-tw / 2, -78 + 31 + 0.36f * FONT_SIZE);
        c.draw_string_outline(f, base, it.text, float(FONT_SIZE), 8, with_alpha(UIKit::NAVY, a));
        TextStyle st;
        st.color = with_alpha(ColorOps::lighten(it.color, 0.1f), a);
        c.draw_string(f, base, it.text, float(FONT_SIZE), st);
    }
    c.set_transform(saved);
}
