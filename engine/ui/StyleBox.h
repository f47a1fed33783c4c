#pragma once
// A flat panel style as plain data: fill, border per side, radius per corner, content margin per side and
// a soft drop shadow. Drawn by the widget layer's rounded-box shader with anti-aliased edges.
#include <memory>

#include "engine/ui/Types.h"

namespace engine {

struct StyleBox {
    Color bg{0.6f, 0.6f, 0.6f, 1.0f};
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    // left, top, right, bottom
    float border_left = 0, border_top = 0, border_right = 0, border_bottom = 0;
    // top-left, top-right, bottom-right, bottom-left
    float radius_tl = 0, radius_tr = 0, radius_br = 0, radius_bl = 0;
    float margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    bool anti_aliased = true;
    bool draw_center = true;
    Color shadow_color{0, 0, 0, 0.6f};
    float shadow_size = 0;
    glm::vec2 shadow_offset{0.0f};
    bool empty = false;  // draws nothing, margins still apply

    void set_border_all(float w) { border_left = border_top = border_right = border_bottom = w; }
    void set_radius_all(float r) { radius_tl = radius_tr = radius_br = radius_bl = r; }
    void set_margin_all(float m) { margin_left = margin_top = margin_right = margin_bottom = m; }
    glm::vec2 margin_size() const { return {margin_left + margin_right, margin_top + margin_bottom}; }
    glm::vec2 margin_offset() const { return {margin_left, margin_top}; }
};

using StyleRef = std::shared_ptr<StyleBox>;

inline StyleRef make_style() {
    return std::make_shared<StyleBox>();
}
inline StyleRef empty_style() {
    auto s = std::make_shared<StyleBox>();
    s->empty = true;
    return s;
}

}  // namespace engine
