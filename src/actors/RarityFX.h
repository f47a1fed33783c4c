// The decoration of an item of rarity 2 or more: a pulsing glow, from rarity 3 gems circling it, from 4
// a tilted spinning halo, from 5 a wide aura and a slowly cycling rainbow. The creator sets the fields,
// places the node and adds it under the item's mesh node, so it moves, turns and scales with the item;
// the parts are made when it enters the tree.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/render/Node3D.h"

class RarityFX : public engine::Node3D {
public:
    RarityFX();

    int rarity = 0;
    glm::vec4 color{1.0f};  // sRGB
    float radius = 0.5f;

    // The three meshes every effect shares.
    static std::shared_ptr<engine::Mesh> gem_mesh();
    static std::shared_ptr<engine::Mesh> ball_mesh();
    static std::shared_ptr<engine::Mesh> halo_mesh();
    // Gems circling the item at rarity r.
    static int gem_count(int r);
    // The rainbow colour of the effect clock t (s): hue 0.15 t turns, saturation 0.6, value 1.
    static glm::vec4 rainbow(double t);

    engine::MeshInstance3D* glow = nullptr;
    engine::MeshInstance3D* aura = nullptr;
    engine::MeshInstance3D* halo = nullptr;
    engine::Node3D* orbit = nullptr;
    std::vector<engine::MeshInstance3D*> gems;
    // One material per part, in the order the parts were made.
    const std::vector<std::shared_ptr<engine::Material>>& materials() const { return _mats; }
    double clock() const { return _clock; }

    void enter_tree() override;
    void process(double dt) override;

private:
    engine::MeshInstance3D* _part(engine::Node3D* parent, std::shared_ptr<engine::Mesh> mesh,
                                  std::shared_ptr<engine::Material> mat);
    bool _made = false;
    double _clock = 0.0;
    std::vector<std::shared_ptr<engine::Material>> _mats;
};
