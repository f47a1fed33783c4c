/*
 * Pins down the colour helpers: blending, hue, hex conversion and the step to linear light. Hex
 * strings and the blends work on encoded channel values, to_linear converts those, and alpha
 * passes through unconverted.
 */
#include <gtest/gtest.h>

#include "kits/ColorOps.h"

namespace {
bool near4(glm::vec4 a, glm::vec4 b, float eps = 1e-5f) {
    return glm::length(a - b) <= eps;
}
}  // namespace

TEST(ColorOps, DarkenLightenMixKeepTheirChannels) {
    const glm::vec4 c(0.5f, 0.2f, 1.0f, 0.4f);
    EXPECT_TRUE(near4(ColorOps::darken(c, 0.25f), {0.375f, 0.15f, 0.75f, 0.4f}));
    // Each channel moves halfway to 1, so 0.2 becomes 0.6, and alpha stays 0.4; mix, by contrast,
    // blends alpha too, from 0.4 and 1 to 0.7.
    EXPECT_TRUE(near4(ColorOps::lighten(c, 0.5f), {0.75f, 0.6f, 1.0f, 0.4f}));
    EXPECT_TRUE(near4(ColorOps::mix(c, glm::vec4(1, 0, 0, 1), 0.5f), {0.75f, 0.1f, 0.5f, 0.7f}));
    EXPECT_NEAR(ColorOps::luminance({1, 1, 1, 1}), 1.0f, 1e-6f);
    // The weights apply to the encoded channels: 0.333 here, where linearising first would give
    // about 0.17.
    EXPECT_NEAR(ColorOps::luminance(ColorOps::hex("d8322c")), 0.33f, 0.01f);
}

TEST(ColorOps, HueIsAFractionOfATurn) {
    struct Case {
        const char* hex;
        float hue;
    };
    // Greys have no hue and give 0. For ff0080 the raw result is -0.0837, which wraps to 0.9163.
    const Case cases[] = {{"ff0000", 0.0f},     {"ffff00", 1.0f / 6}, {"00ff00", 1.0f / 3},
                          {"0000ff", 2.0f / 3}, {"ff00ff", 5.0f / 6}, {"808080", 0.0f},
                          {"000000", 0.0f},     {"ffffff", 0.0f},     {"ffd23f", 0.128f},
                          {"ff0080", 0.9163f}};
    for (const auto& c : cases) {
        const float h = ColorOps::hue(ColorOps::hex(c.hex));
        EXPECT_NEAR(h, c.hue, 1e-3f) << c.hex;
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 1.0f);
    }
}

TEST(ColorOps, HexParsesSixDigitsAndRefusesTheRest) {
    EXPECT_TRUE(near4(*ColorOps::parse_hex("ff8000"), {1.0f, 128 / 255.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(near4(*ColorOps::parse_hex("#FF8000"), {1.0f, 128 / 255.0f, 0.0f, 1.0f}));
    // The last two have six characters, so length alone cannot refuse them.
    for (const char* bad :
         {"", "#", "fff", "ff800", "ff80000", "gg0000", " ff0000", "ff0000 ", "0xff00", "-10000"}) {
        EXPECT_NO_THROW(ColorOps::parse_hex(bad));
        EXPECT_FALSE(ColorOps::parse_hex(bad).has_value()) << '"' << bad << '"';
    }
    EXPECT_TRUE(near4(ColorOps::hex("nope", {0.1f, 0.2f, 0.3f, 1.0f}), {0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(ColorOps::to_hex(ColorOps::hex("3a8fd8")), "3a8fd8");
    // Out-of-range channels are clamped, and NaN becomes 00.
    EXPECT_EQ(ColorOps::to_hex({2.0f, -1.0f, NAN, 1.0f}), "ff0000");
}

TEST(ColorOps, LinearUsesTheStandardTransferFunction) {
    EXPECT_FLOAT_EQ(ColorOps::to_linear(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ColorOps::to_linear(1.0f), 1.0f);
    // 0.04 lies below the curve's threshold of 0.04045, so the straight part applies.
    EXPECT_NEAR(ColorOps::to_linear(0.04f), 0.04f / 12.92f, 1e-7f);
    EXPECT_NEAR(ColorOps::to_linear(0.5f), 0.21404f, 1e-5f);
    const glm::vec4 l = ColorOps::to_linear(glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(l.a, 0.5f);
}
