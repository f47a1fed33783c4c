#pragma once
// Small value types of the widget layer: colours (sRGB, straight alpha), rectangles, a scale-and-move
// transform.
#include <algorithm>
#include <glm/glm.hpp>
#include <memory>

namespace engine {

using Color = glm::vec4;  // sRGB red, green, blue and alpha in 0..1

// "1c2547" or "#1c2547cc"; black for malformed text.
Color color_hex(const char* hex);
inline Color with_alpha(Color c, float a) {
    return Color(c.r, c.g, c.b, a);
}

struct Rect2 {
    glm::vec2 pos{0.0f};
    glm::vec2 size{0.0f};
    Rect2() = default;
    Rect2(glm::vec2 p, glm::vec2 s) : pos(p), size(s) {}
    Rect2(float x, float y, float w, float h) : pos(x, y), size(w, h) {}
    glm::vec2 end() const { return pos + size; }
    glm::vec2 center() const { return pos + size * 0.5f; }
    bool has_point(glm::vec2 p) const {
        return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x && p.y < pos.y + size.y;
    }
    Rect2 intersection(const Rect2& o) const {
        glm::vec2 a = glm::max(pos, o.pos), b = glm::min(end(), o.end());
        return Rect2(a, glm::max(b - a, glm::vec2(0.0f)));
    }
    Rect2 grown(float by) const { return Rect2(pos - by, size + 2.0f * by); }
    bool operator==(const Rect2& o) const { return pos == o.pos && size == o.size; }
};

// p -> p * scale + offset (the widget layer never rotates).
struct Xform2 {
    glm::vec2 scale{1.0f};
    glm::vec2 offset{0.0f};
    glm::vec2 apply(glm::vec2 p) const { return p * scale + offset; }
    glm::vec2 inverse(glm::vec2 p) const { return (p - offset) / scale; }
    Rect2 apply(const Rect2& r) const { return Rect2(apply(r.pos), r.size * scale); }
    Xform2 operator*(const Xform2& inner) const { return Xform2{scale * inner.scale, apply(inner.offset)}; }
};

}  // namespace engine
