#include "kits/ColorOps.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PortableMath.h"

glm::vec4 ColorOps::darken(glm::vec4 c, float f) {
    const float m = 1.0f - f;
    return {c.r * m, c.g * m, c.b * m, c.a};
}

glm::vec4 ColorOps::lighten(glm::vec4 c, float f) {
    return {c.r + (1.0f - c.r) * f, c.g + (1.0f - c.g) * f, c.b + (1.0f - c.b) * f, c.a};
}

glm::vec4 ColorOps::mix(glm::vec4 c, glm::vec4 d, float w) {
    return c + (d - c) * w;
}

float ColorOps::luminance(glm::vec4 c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

float ColorOps::hue(glm::vec4 c) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    if (!(d > 0.0f)) return 0.0f;
    float h;
    if (mx == c.r)
        h = (c.g - c.b) / d;
    else if (mx == c.g)
        h = 2.0f + (c.b - c.r) / d;
    else
        h = 4.0f + (c.r - c.g) / d;
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
    if (h >= 1.0f) h -= 1.0f;
    return h;
}

namespace {
int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<glm::vec4> ColorOps::parse_hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    float ch[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = hex_digit(text[2 * i]);
        const int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return glm::vec4(ch[0], ch[1], ch[2], 1.0f);
}

glm::vec4 ColorOps::hex(std::string_view text, glm::vec4 def) {
    return parse_hex(text).value_or(def);
}

std::string ColorOps::to_hex(glm::vec4 c) {
    static const char* digits = "0123456789abcdef";
    std::string out(6, '0');
    for (int i = 0; i < 3; ++i) {
        float x = c[i];
        if (!(x >= 0.0f)) x = 0.0f;  // also NaN
        if (x > 1.0f) x = 1.0f;
        const int byte = static_cast<int>(std::lround(x * 255.0f));
        out[2 * i] = digits[byte >> 4];
        out[2 * i + 1] = digits[byte & 15];
    }
    return out;
}

float ColorOps::to_linear(float x) {
    if (x < 0.04045f) return x / 12.92f;
    return pm::pow((x + 0.055f) / 1.055f, 2.4f);
}

glm::vec4 ColorOps::to_linear(glm::vec4 c) {
    return {to_linear(c.r), to_linear(c.g), to_linear(c.b), c.a};
}
