// The menu's 3D stage: sky, ambient, sun and rim light, the scenery, the floating coins, the pedestal's
// pivot with the showcase avatar and its pets, and the camera (placed by the layout).
#include <cmath>

#include "engine/render/Node3D.h"
#include "kits/ColorOps.h"
#include "kits/WebLook.h"
#include "services/Services.h"
#include "ui/MainMenu.h"

namespace {
float deg(float d) {
    return d * 3.14159265f / 180.0f;
}
}  // namespace

void MainMenu::_build_stage() {
    auto* we = add<engine::WorldEnvironment>("environment");
    engine::Environment& env = *we->environment;
    env.background = engine::Background::SKY;
    env.sky.top = ColorOps::hex("4fa8f0");
    env.sky.horizon = ColorOps::hex("cfeeff");
    env.sky.curve = 0.12f;
    env.sky.ground_bottom = ColorOps::hex("5cb848");
    env.sky.ground_horizon = ColorOps::hex("cfeeff");
    env.ambient_color = ColorOps::hex("d6ecff");
    env.ambient_energy = 0.66f * WebLook::amb_k();
    env.exposure = 1.0f;  // linear tone mapping
    WebLook::apply(&env);

    auto* sun = add<engine::DirectionalLight3D>("sun");
    sun->rotation = glm::vec3(deg(-38), deg(28), 0);
    sun->color = ColorOps::hex("fff3df");
    sun->energy = 1.05f * WebLook::sun_k();
    sun->shadow = true;
    sun->shadow_opacity = 0.5f;
    sun->shadow_blur = 1.5f;
    sun->shadow_max_distance = 20.0f;

    auto* rim = add<engine::DirectionalLight3D>("rim");
    rim->rotation = glm::vec3(deg(-20), deg(200), 0);
    rim->color = ColorOps::hex("cfe6ff");
    rim->energy = 0.35f * WebLook::sun_k();
    rim->shadow = false;

    _build_scenery();
    pivot = add<engine::Node3D>("pivot");
    pivot->position.y = float(PIVOT_Y);
    _build_figure();

    cam = add<engine::Camera3D>("camera");
    cam->fov = 30.0f;
    cam->near = 0.5f;
    cam->far = 120.0f;
    cam->current = true;
}

void MainMenu::_build_scenery() {}

void MainMenu::_build_figure() {}

void MainMenu::_refresh_look() {}
