// The menu's 3D stage: sky, ambient, sun and rim light, the scenery, the floating coins, the pedestal's
// pivot with the showcase avatar and its pets, and the camera (placed by the layout).
#include <algorithm>
#include <cmath>

#include "actors/Coin.h"
#include "actors/Pet.h"
#include "actors/Player.h"
#include "engine/core/Env.h"
#include "engine/core/Format.h"
#include "engine/render/Node3D.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/WebLook.h"
#include "services/Services.h"
#include "ui/MainMenu.h"
#include "ui/MenuStage.h"

namespace {
float deg(float d) {
    return d * 3.14159265f / 180.0f;
}
}  // namespace

void MainMenu::_build_stage() {
    // The node owns the environment, so the values below are written straight into it through the
    // reference.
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
    // deg turns the degrees into the radians that rotation takes, so -38 becomes about -0.66.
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
    // Only the sun casts shadows; this second light comes from nearly the opposite side, 200
    // degrees about y against 28.
    rim->shadow = false;

    _build_scenery();
    // The pivot has to exist before _build_figure runs, because the player and the pets are
    // attached to it.
    pivot = add<engine::Node3D>("pivot");
    pivot->position.y = float(PIVOT_Y);
    _build_figure();

    cam = add<engine::Camera3D>("camera");
    cam->fov = 30.0f;
    cam->near = 0.5f;
    cam->far = 120.0f;
    cam->current = true;
}

void MainMenu::_build_scenery() {
    Batcher b;
    MenuStage::scenery(b);
    engine::MeshInstance3D* mesh = b.instance(this, true);
    // The batch may give back no mesh, so the name and material are set only when there is one.
    if (mesh) {
        mesh->name = "scenery";
        mesh->material_override = Low::plain_material();
    }
    struct Spot {
        int type;
        float x, rest, z;
    };
    static const Spot SPOTS[] = {{0, -2.4f, 1.5f, -4.5f},
                                 {1, 2.5f, 2.9f, -5.0f},
                                 {3, -1.9f, 3.9f, -6.0f},
                                 {5, 2.1f, 1.0f, -4.0f},
                                 {0, -3.2f, 3.0f, -7.0f}};
    // Coins from an earlier build are forgotten first, so the list holds just the five added
    // below.
    coins.clear();
    for (size_t i = 0; i < 5; ++i) {
        const Spot& s = SPOTS[i];
        auto* c = add<engine::MeshInstance3D>(Coin::shared_mesh(s.type, &game()));
        c->name = "coin";
        c->material_override = Low::plain_material();
        c->scale = glm::vec3(0.95f);
        c->position = {s.x, s.rest, s.z};
        // The last value grows by 1.3 per coin (0, 1.3, 2.6, 3.9, 5.2), so no two coins share it.
        coins.push_back(FloatingCoin{c, s.rest, 1.3f * float(i)});
    }
}

void MainMenu::_build_figure() {
    // The override needs the variable set and an offline game; text that is no number leaves the
    // magnet as it was. The value is clamped to -1 up to the last index, so with five magnets 9
    // becomes 4 and -7 becomes -1. The size is made signed before 1 is taken off, so an empty list
    // gives -1 and does not wrap.
    if (auto v = engine::dev_env("QUILLORY_DEV_MAGNET"); v && game().is_offline())
        if (auto n = engine::parse_int(*v))
            game().magnet = int(std::clamp<int64_t>(*n, -1, int64_t(game().MAGNETS.size()) - 1));
    auto p = std::make_unique<Player>();
    p->showcase = true;
    // The pivot takes ownership here; player is a plain pointer that is valid only while the pivot
    // keeps the node.
    player = static_cast<Player*>(pivot->add_child(std::move(p)));
    Pet::sync(player, game().pet_pos_types(), pivot);
}

void MainMenu::_refresh_look() {
    // Without a figure there is nothing to refresh; afterwards the existing player is updated in
    // place, not rebuilt.
    if (!player) return;
    player->refresh_magnet();
    player->refresh_pack();
    Pet::sync(player, game().pet_pos_types(), pivot);
}
