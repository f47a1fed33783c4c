// The small 3D stage of the inventory, the pet viewer and the profile card: an off-screen target with a
// world of its own (sky-blue background, ambient light, a key and a rim light, a 30-degree camera) shown
// in a 2D view that renders it only while shown, and the drag-to-turn state a finger drives.
#pragma once

#include <glm/glm.hpp>

#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/ui/Widgets.h"

class InventoryStage : public engine::RenderView {
public:
    InventoryStage();

    engine::RenderTarget* rt = nullptr;
    engine::Camera3D* cam = nullptr;
    // Where the shown models hang (turned by the owner).
    engine::Node3D* holder = nullptr;

    // Drag-to-turn: a finger down stops the spin, a drag turns by 0.016 rad a unit and sets the spin to
    // 0.016 x the finger's speed; the owner reads `turn` (rad added since the last take) and `spin`.
    bool dragging = false;
    float spin = 0.0f;
    float take_turn() {
        float t = _turn;
        _turn = 0.0f;
        return t;
    }
    void place_camera(glm::vec3 at, glm::vec3 look);
    void _on_touch(const engine::InputEvent& ev);

private:
    float _turn = 0.0f;
};
