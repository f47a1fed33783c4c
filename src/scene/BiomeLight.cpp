/*
 * Eases three mood weights toward their targets and mixes the base light through the moods one
 * after another. ease is the step that moves the weights; blend and cube_light_k only read them.
 */
#include "scene/BiomeLight.h"

#include <algorithm>
#include <cmath>

#include "kits/ColorOps.h"

namespace {

float lerp_light(float a, float b, float k) {
    return a + (b - a) * k;
}

glm::vec4 lerp_light(glm::vec4 a, glm::vec4 b, float k) {
    return a + (b - a) * k;
}

const glm::vec4 DARK_AMB_COL = ColorOps::hex("d6ecff"), DC_AMB_COL = ColorOps::hex("6a78e0"),
                BULL_AMB_COL = ColorOps::hex("ffc995");
const glm::vec4 DARK_SUN_COL = ColorOps::hex("9fb4ff"), DC_SUN_COL = ColorOps::hex("6f7cff"),
                BULL_SUN_COL = ColorOps::hex("ff9b55");

}  // namespace

float BiomeLight::toward(float v, float to, float step) {
    // A target that is not finite counts as 0; a NaN would otherwise be returned and stay in the
    // weight.
    if (!std::isfinite(to)) to = 0.0f;
    if (v < to) return std::min(to, v + step);
    return std::max(to, v - step);
}

void BiomeLight::ease(float to_dark, float to_dc, float to_bull, double delta) {
    // A negative delta counts as 0. Half a second gives a step of 0.4.
    float step = RATE * float(std::max(0.0, delta));
    dark = toward(dark, to_dark, step);
    dc_dark = toward(dc_dark, to_dc, step);
    bull = toward(bull, to_bull, step);
}

BiomeLight::Mood BiomeLight::blend(float amb_e, glm::vec4 amb_col, float sun_e, glm::vec4 sun_col,
                                   float amb_k, float sun_k) const {
    Mood m;
    // Each mood is laid over the result so far, so a later one at weight 1 hides the earlier ones.
    // The renderer factor comes last and scales the moods too.
    m.amb_e =
        lerp_light(lerp_light(lerp_light(amb_e, DARK_AMB, dark), DC_AMB, dc_dark), BULL_AMB, bull) * amb_k;
    m.amb_col = lerp_light(lerp_light(lerp_light(amb_col, DARK_AMB_COL, dark), DC_AMB_COL, dc_dark),
                           BULL_AMB_COL, bull);
    m.sun_e =
        lerp_light(lerp_light(lerp_light(sun_e, DARK_SUN, dark), DC_SUN, dc_dark), BULL_SUN, bull) * sun_k;
    m.sun_col = lerp_light(lerp_light(lerp_light(sun_col, DARK_SUN_COL, dark), DC_SUN_COL, dc_dark),
                           BULL_SUN_COL, bull);
    m.dc_light_k = std::max(dc_dark, bull) * DC_LAMP_K;
    return m;
}

float BiomeLight::cube_light_k(double ms) const {
    return dark * TORCH_K * float(1.0 + 0.05 * std::sin(0.013 * ms));
}
