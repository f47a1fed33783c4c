#pragma once
// Colour operations on sRGB values shared by every model builder and screen, and the conversion of
// sRGB to the linear values that batches store.
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>

class ColorOps {
public:
    // r, g and b times (1 - f); alpha unchanged.
    static glm::vec4 darken(glm::vec4 c, float f);
    // r, g and b moved the fraction f toward 1; alpha unchanged.
    static glm::vec4 lighten(glm::vec4 c, float f);
    // All four channels moved the fraction w from c toward d.
    static glm::vec4 mix(glm::vec4 c, glm::vec4 d, float w);
    // 0.2126 r + 0.7152 g + 0.0722 b on the sRGB values as they are.
    static float luminance(glm::vec4 c);
    // HSV hue as a fraction of a turn in [0, 1); 0 for every grey.
    static float hue(glm::vec4 c);

    // Six hex digits rrggbb, optionally after a '#'; alpha 1. Anything else is no colour.
    static std::optional<glm::vec4> parse_hex(std::string_view text);
    // parse_hex, or `def` when the text is not a colour.
    static glm::vec4 hex(std::string_view text, glm::vec4 def = glm::vec4(1.0f));
    // Six lower-case hex digits of r, g and b clamped into 0..1.
    static std::string to_hex(glm::vec4 c);

    // The sRGB transfer function inverted, on one channel.
    static float to_linear(float x);
    // r, g and b to linear; alpha unchanged.
    static glm::vec4 to_linear(glm::vec4 c);
};
