#pragma once
// A gift box at a gift position: it bobs, spins and glows while available, counts as touched when the
// player comes within reach, and hides for a cooldown before it pops back in.
#include <glm/glm.hpp>
#include <memory>

#include "engine/render/Node3D.h"

// A gift position; y is the height the box stands at. Its row index in the level's list is the gift id.
struct GiftSpot {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class Gift : public engine::Node3D {
public:
    static constexpr float TOUCH_R = 0.8f;
    static constexpr double POP_TIME = 0.35;

    Gift();

    int id = 0;
    glm::vec3 base{0.0f};
    bool available = true;
    bool pending = false;

    void set_base(GiftSpot s) { base = glm::vec3(s.x, s.y, s.z); }
    bool touches(glm::vec3 player_pos) const;
    void set_available(bool v);
    void hide_for(double seconds);

    void enter_tree() override;
    void process(double dt) override;

    static std::shared_ptr<engine::Mesh> shared_mesh();
    static std::shared_ptr<engine::Mesh> ring_mesh();
    static std::shared_ptr<engine::Material> glow_material();

    engine::MeshInstance3D* box_node() const { return _box; }
    double ready_at() const { return _ready_at; }

private:
    double _ready_at = 0.0;
    double _t = 0.0;
    double _pop = -1.0;  // seconds into the pop-in; below 0 none runs
    engine::MeshInstance3D* _box = nullptr;
    engine::MeshInstance3D* _glow = nullptr;
};
