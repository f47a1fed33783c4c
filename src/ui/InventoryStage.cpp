/*
 * Builds a small off-screen 3D scene and turns finger input into rotation values. The constructor
 * fills the render target with lights, a camera and an empty holder node, then hands it to the
 * view. _on_touch only records an angle and a speed and never turns the holder, so the owner has
 * to collect both and apply them.
 */
#include "ui/InventoryStage.h"

#include "engine/ui/Ui.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"

InventoryStage::InventoryStage() {
    mouse_filter = engine::MouseFilter::STOP;
    rt = add<engine::RenderTarget>(glm::ivec2(256, 256));
    rt->msaa = 4;
    rt->clear_color = ColorOps::hex("8fd0ff");
    auto env = engine::Environment::make();
    env->background = engine::Background::COLOR;
    env->background_color = ColorOps::hex("8fd0ff");
    env->ambient_color = ColorOps::hex("d6ecff");
    env->ambient_energy = 0.7f;
    env->exposure = 1.0f;
    rt->environment = env;
    auto* key = rt->add<engine::DirectionalLight3D>();
    key->rotation = glm::vec3(-35 * DEG, 25 * DEG, 0);
    auto* rim = rt->add<engine::DirectionalLight3D>();
    rim->rotation = glm::vec3(-15 * DEG, 200 * DEG, 0);
    rim->energy = 0.4f;
    rim->color = ColorOps::hex("cfe6ff");
    cam = rt->add<engine::Camera3D>();
    cam->fov = 30.0f;
    cam->current = true;
    rt->camera = engine::Weak<engine::Camera3D>(cam);
    holder = rt->add<engine::Node3D>();
    target = engine::Weak<engine::RenderTarget>(rt);
    touch.connect(this, [this](const engine::InputEvent& ev) { _on_touch(ev); });
}

void InventoryStage::place_camera(glm::vec3 at, glm::vec3 look) {
    cam->position = at;
    cam->look_at(look);
}

void InventoryStage::_on_touch(const engine::InputEvent& ev) {
    if (ev.type == engine::InputType::TOUCH) {
        dragging = ev.pressed;
        // Lifting the finger leaves the spin alone, so the speed of the last drag carries on.
        if (ev.pressed) spin = 0.0f;
    } else if (ev.type == engine::InputType::DRAG) {
        // Adds up, so several drags between two take_turn() calls all count: 50 units give 0.8
        // rad.
        _turn += 0.016f * ev.relative.x;
        engine::Ui* u = ui();
        spin = 0.016f * (u ? u->finger_velocity(ev.finger).x : 0.0f);
    }
}
