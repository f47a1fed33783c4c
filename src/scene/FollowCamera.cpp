/*
 * Drives the camera once per frame through update(), which takes one of three paths: the opening
 * flight, the developer zoom, or the follow view blended into a shop close-up. cam_pos and cam_at
 * hold the smoothed follow view by itself, so the close-up can blend away from it and back.
 * cam_last remembers where the frame left the camera, and a path that smooths must store it after
 * its last move. The caller applies the returned yaw and sign state.
 */
#include "scene/FollowCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Tween.h"
#include "engine/render/Node3D.h"
#include "kits/Angles.h"

namespace {

double smoothstep(double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double deg(double r) {
    return r * 180.0 / PI_D;
}
double rad(double d) {
    return d * PI_D / 180.0;
}

void point(engine::Camera3D& cam, glm::vec3 pos, glm::vec3 at) {
    cam.position = pos;
    cam.look_at(at);
}

}  // namespace

FollowCamera::Fov FollowCamera::fit_fov(float w, float h) {
    Fov f;
    bool portrait = w < h;
    f.along_width = portrait;
    f.angle = portrait ? 46.0f : 54.0f;
    // The angle is held along the short side unless the long side would then exceed the cap; in
    // that case the cap is held along the long side. At 720x1280, 46 degrees across give about 74
    // down, under 76, so vertical is 74. At 1080x2400 they would give about 87, so 76 is held
    // vertically.
    double long_k = std::max(w, h) / std::max(std::min(w, h), 1.0f);
    double along_long = deg(2.0 * std::atan(std::tan(rad(f.angle) / 2.0) * long_k));
    double cap = portrait ? 76.0 : 86.0;
    if (along_long > cap) {
        f.along_width = !portrait;
        f.angle = float(cap);
    }
    // The node's angle is vertical: an angle held across the width is turned into the height's.
    if (f.along_width) {
        double aspect = h / std::max(w, 1.0f);
        f.vertical = float(deg(2.0 * std::atan(std::tan(rad(f.angle) / 2.0) * aspect)));
    } else {
        f.vertical = f.angle;
    }
    return f;
}

const std::map<std::string, FollowCamera::ShopView>& FollowCamera::SHOP_VIEW() {
    static const std::map<std::string, ShopView> table = {
        {"bag", {0.5f, {0.0f, 1.45f, 0.0f}, {0.0f, 1.7f, 4.8f}}},
        {"magnet", {float(PI_D - 0.7), {0.0f, 1.35f, 0.0f}, {0.0f, 1.9f, 5.8f}}},
        {"hat", {float(PI_D - 0.45), {0.0f, 2.3f, 0.0f}, {0.0f, 3.4f, 3.0f}}},
        {"pet", {float(PI_D - 0.5), {0.4f, 1.1f, 0.0f}, {0.4f, 1.9f, 5.6f}}},
        {"shoes", {float(PI_D - 0.9), {0.0f, 0.2f, 0.0f}, {0.0f, 1.3f, 3.2f}}},
    };
    return table;
}

const FollowCamera::ShopView& FollowCamera::DEFAULT_VIEW() {
    // A plain front view of the whole figure; the player is not turned (see update).
    static const ShopView v{0.0f, {0.0f, 1.3f, 0.0f}, {0.0f, 2.0f, 5.6f}};
    return v;
}

glm::vec3 FollowCamera::intro_point(double e, glm::vec3 end) {
    const glm::dvec3 p0(-72, 52, 62), p1(-28, 44, 18), p2(18, 34, -2);
    double u = 1.0 - e;
    glm::dvec3 p =
        p0 * (u * u * u) + p1 * (3.0 * u * u * e) + p2 * (3.0 * u * e * e) + glm::dvec3(end) * (e * e * e);
    return glm::vec3(p);
}

void FollowCamera::place(engine::Camera3D& cam, glm::vec3 player) {
    cam.position = player + CAM_OFFSET;
}

FollowCamera::Result FollowCamera::update(engine::Camera3D& cam, const Frame& f) {
    Result r{std::numeric_limits<float>::quiet_NaN(), -1};
    Fov fov = fit_fov(f.view_w, f.view_h);
    cam.fov = fov.vertical;

    glm::vec3 look(f.player.x, f.player.y * 0.6f, f.player.z);
    if (intro_running()) {
        _intro(cam, f.delta, look);
        return r;
    }
    if (zoom > 1.0) {
        cam.far = float(FAR * zoom);
        cam.position = look + CAM_OFFSET * float(zoom);
        return r;
    }

    const auto& table = SHOP_VIEW();
    auto hit = table.find(f.shop);
    // Kept after the shop closes, so the way back starts from the view that was open.
    if (hit != table.end()) shop_view = f.shop;
    // A full move takes 1 / 1.6 = 0.625 s; min and max stop it exactly on the target.
    double step = f.delta * 1.6;
    double target = f.shop.empty() ? 0.0 : 1.0;
    shop_k = shop_k < target ? std::min(target, shop_k + step) : std::max(target, shop_k - step);
    if (hit != table.end()) r.face_yaw = hit->second.yaw;

    double k = smoothstep(0.0, 1.0, shop_k);
    // Exponential smoothing keeps the pace independent of the frame rate: at 1/60 s about 9.5 % of
    // the gap closes.
    double fk = 1.0 - std::exp(-6.0 * f.delta);
    // Not seeded yet, or something else moved the camera since the last frame: smoothing restarts
    // from where it stands instead of gliding from a stale point.
    if (cam_pos == glm::vec3(0.0f) || glm::length(cam.position - cam_last) > 1e-3f) {
        cam_pos = cam.position;
        cam_at = cam.position - CAM_OFFSET;
    }
    cam_pos = engine::tween_lerp(cam_pos, look + CAM_OFFSET, fk);
    cam_at = engine::tween_lerp(cam_at, look, fk);

    if (k <= 0.0) {
        point(cam, cam_pos, cam_at);
        cam.near = NEAR;
        cam_last = cam.position;
        r.signs = 1;
        return r;
    }
    r.signs = k < 0.3 ? 1 : 0;
    auto v_it = table.find(shop_view);
    const ShopView& v = v_it != table.end() ? v_it->second : DEFAULT_VIEW();
    glm::vec3 at = f.player + v.at;
    glm::vec3 pos = f.player + v.off;
    glm::vec3 cpos = engine::tween_lerp(cam_pos, pos, k);
    glm::vec3 cat = engine::tween_lerp(cam_at, at, k);
    point(cam, cpos, cat);
    // The close-up views lie 3 to 6 units from their look point, so the follow view's near plane
    // of 6 would cut the player away.
    cam.near = float(NEAR + (0.1 - NEAR) * k);

    // Framing: the player sits midway between the top bar (245 units down) and the shop panel's top.
    double d = glm::length(pos - at);
    double vis_h = 2.0 * d * std::tan(rad(fov.angle) / 2.0);
    if (fov.along_width) vis_h *= f.view_h / std::max(f.view_w, 1.0f);
    double h = std::max(f.view_h, 1.0f);
    // With a height of 1280 and the panel at 800: (0.191 + 0.625) / 2 - 0.5 = -0.092, so the eye
    // drops by 9.2 % of the visible height at full close-up.
    double free_top = 245.0 / h, free_bottom = f.panel_top / h;
    double offset = ((free_top + free_bottom) / 2.0 - 0.5) * vis_h * k;
    // A shift along the camera's own up axis without turning: a band centre above the screen's middle
    // gives a negative offset, the eye goes down and the player shows higher up.
    glm::vec3 up = glm::normalize(glm::vec3(cam.global_transform()[1]));
    cam.position = cpos + up * float(offset);
    cam_last = cam.position;
    return r;
}

void FollowCamera::_intro(engine::Camera3D& cam, double delta, glm::vec3 look) {
    intro_t += delta;
    double k = std::clamp(intro_t / INTRO_SEC, 0.0, 1.0);
    double e = k * k * (3.0 - 2.0 * k);
    glm::vec3 end = look + CAM_OFFSET;
    glm::vec3 pos = intro_point(e, end);
    glm::vec3 at = engine::tween_lerp(glm::vec3(30.0f, 0.0f, -30.0f), look, smoothstep(0.35, 1.0, k));
    cam.far = float(260.0 + (FAR - 260.0) * smoothstep(0.6, 1.0, k));
    point(cam, pos, at);
    cam_pos = pos;
    cam_at = at;
    cam_last = cam.position;
    if (k >= 1.0) {
        cam.far = FAR;
        // Hands the follow view its exact resting point, so the next frame's smoothing starts
        // without a gap.
        cam_pos = end;
        cam_at = look;
    }
}
