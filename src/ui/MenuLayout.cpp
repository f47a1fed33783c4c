/*
 * Works out the title screen's rectangles first and then fits the camera to the band they leave
 * for the avatar. On phones mobile_insets fills the input before compute reads it. Both functions
 * keep no state, so equal input gives an equal result.
 */
#include "ui/MenuLayout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float BUTTONS_W = 520.0f;
constexpr float LOOK_H = 1.75f;          // the height the camera looks at, about the avatar's chest
constexpr float FRAME_H = 3.1f;          // metres of height that must fill the band
constexpr float FRAME_W = 2.7f;          // metres of width that must fit across the avatar's share
constexpr float LANDSCAPE_BACK = 1.35f;  // landscape stands further back
}  // namespace

void MenuLayout::mobile_insets(Input& in, glm::vec2 window, glm::vec4 safe) {
    // A window without size would divide by zero; the insets then keep their earlier values.
    if (window.x <= 0 || window.y <= 0) return;
    glm::vec2 k = in.vp / window;
    in.top = safe.y * k.y;
    // safe holds x, y, width and height, so safe.w is a height and the rest of the window below it
    // is the bottom inset.
    in.bottom = (window.y - (safe.y + safe.w)) * k.y;
    in.chip_x = 30 + safe.x * k.x;
}

MenuLayout::Result MenuLayout::compute(const Input& in) {
    Result r;
    glm::vec2 vp = glm::max(in.vp, glm::vec2(1.0f));
    r.portrait = vp.y >= vp.x;
    r.chip_pos = {in.chip_x, in.top + 28};
    float bw = std::min(BUTTONS_W, vp.x - 80);
    float bh = in.buttons_h;
    r.chip_limit = (r.portrait ? vp.x : vp.x / 2) - in.chip_x - 160;
    if (r.portrait) {
        r.logo_pos = {0.05f * vp.x, in.top + 84};
        r.logo_size = {0.9f * vp.x, LOGO_MIN_H};
        r.buttons_pos = {(vp.x - bw) / 2, vp.y - in.bottom - 40 - bh};
        r.hint_pos = {0, r.buttons_pos.y - 50};
        r.hint_w = vp.x;
        r.band_top = r.logo_pos.y + LOGO_MIN_H - 10;
        r.band_bottom = r.hint_pos.y + 10;
        r.aspect = vp.x / vp.y;
    } else {
        r.logo_pos = {vp.x / 2, in.top + 70};
        r.logo_size = {vp.x / 2, LOGO_MIN_H};
        r.buttons_pos = {vp.x / 2 + (vp.x / 2 - bw) / 2, vp.y - in.bottom - 60 - bh};
        r.hint_pos = {0, vp.y - in.bottom - 60};
        r.hint_w = vp.x / 2;
        r.band_top = in.top + 110;
        r.band_bottom = r.hint_pos.y;
        r.aspect = vp.x / vp.y / 2;
    }
    r.buttons_size = {bw, bh};

    float frac = std::clamp((r.band_bottom - r.band_top) / vp.y, 0.25f, 1.0f);
    float t = std::tan(FOV * 0.5f * 3.14159265f / 180.0f);
    // The larger distance wins, so both height and width fit. At 720 by 1280 with no insets and
    // buttons 242 high, the band runs from 364 to 958, height asks for about 12.5 and width for
    // about 9.0.
    float d = std::max(FRAME_H / (2 * frac * t), FRAME_W / (2 * t * r.aspect));
    if (!r.portrait) d *= LANDSCAPE_BACK;
    r.distance = d;
    glm::vec3 pos(0, LOOK_H + 0.12f * d, d);
    glm::vec3 target(0, LOOK_H, 0);
    glm::vec3 fwd = glm::normalize(target - pos);
    glm::vec3 right = glm::normalize(glm::cross(fwd, glm::vec3(0, 1, 0)));
    glm::vec3 up = glm::cross(right, fwd);
    float vis = 2 * t * d;
    float centre = (r.band_top + r.band_bottom) / 2 / vp.y;
    // Raising the camera lowers the avatar on screen, so a band centred below the middle gives an
    // upward shift.
    glm::vec3 shift = up * ((centre - 0.5f) * vis);
    // A quarter of the visible width to the right puts the avatar in the middle of the left half.
    if (!r.portrait) shift += right * (vis * (vp.x / vp.y) * 0.25f);
    r.cam_pos = pos + shift;
    r.cam_target = target + shift;
    return r;
}
