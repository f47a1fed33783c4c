// The pet detail card the inventory's pet tab opens: the pet's name in its rarity colour, a slowly
// turning 3D preview that a finger can spin, its rarity and stats, and CANCEL and an equip button that
// announces the choice (the inventory acts on it).
#pragma once

#include "engine/core/Signal.h"
#include "engine/render/Node3D.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"

class InventoryStage;
class RarityFX;

class PetView : public engine::Control {
public:
    static constexpr float WIN_W = 600.0f, WIN_H = 860.0f;

    PetView();

    int uid = -1;
    float yaw = 0.0f;
    float spin = 0.6f;
    bool popping = false;
    float fit_scale = 1.0f;

    engine::Dim* dim = nullptr;
    engine::PanelContainer* card = nullptr;
    engine::Label* title = nullptr;
    engine::Label* rarity_label = nullptr;
    engine::Label* stats = nullptr;
    engine::Button* equip_btn = nullptr;
    InventoryStage* preview = nullptr;
    engine::MeshInstance3D* model = nullptr;
    RarityFX* fx = nullptr;

    engine::Signal<int> equip;

    void open(int pet_uid, int slot);
    void close();
    void _fit();
    void process(double dt) override;
};
