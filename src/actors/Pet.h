#pragma once
// The follower that shows one equipped pet: it trots after its owner in a fixed formation, keeps apart
// from the owner's other pets, steers past walls, falls onto the ground, hops while it moves and
// breathes while it stands. It lives beside its owner (not under it) and places itself in world space.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Node3D.h"

namespace engine {
class PhysicsSpace;
}
class Player;
class RarityFX;

class Pet : public engine::Node3D {
public:
    static constexpr float SEPARATION = 0.85f;
    static constexpr float SNAP_DIST = 14.0f;
    static constexpr float TURN_RATE = 4.0f;
    static constexpr float CHASE = 4.0f;
    static constexpr float MAX_STEP = 0.4f;
    static constexpr float RADIUS = 0.35f;
    static constexpr float WAIT_DIST = 2.2f;
    static constexpr float GRAVITY = 22.0f;
    static constexpr float WORLD_SCALE = 1.3f;
    static constexpr uint32_t WORLD_LAYER = 1;  // where the world's static colliders lie
    // The formation: +x the owner's right, +z behind it; slot i uses row i % 5.
    static const std::array<glm::vec3, 5> SHOW_SPOTS;

    Pet();

    engine::Weak<Player> follow;
    int index = 0;
    int pet_id = -1;
    engine::MeshInstance3D* model = nullptr;
    RarityFX* effect = nullptr;
    // The collision space to cast rays in; unset: the owner's world's, and with neither no rays are cast
    // (the follower keeps its height and never steers).
    std::weak_ptr<const engine::PhysicsSpace> space;

    double clock = 0.0;
    bool placed = false;
    float followed_yaw = 0.0f;
    float vspeed = 0.0f;
    bool settled = false;
    int detour_side = 1;
    float detour_timer = 0.0f;
    int rays = 0;  // rays cast in the last frame

    // Makes owner.pet_nodes match types (one pet type per slot, -1 empty), making followers under parent
    // and freeing surplus ones at the end of the list.
    static void sync(Player* owner, const std::vector<int>& types, engine::Node* parent);
    void set_pet(int id);

    void enter_tree() override;
    void process(double dt) override;

    // The ground height under p (p.y when nothing is hit or there is no space).
    float ground_at(glm::vec3 p);
    // A wall (a surface steeper than a 0.6 normal) within n + RADIUS along dir from 0.45 m up.
    bool blocked(glm::vec3 dir, float n);
    glm::vec3 steer(glm::vec3 s, float gap);
    // The spot of slot `index` around an owner at yaw.
    glm::vec3 spot_at(float yaw) const;

private:
    std::shared_ptr<const engine::PhysicsSpace> _space() const;
    void _idle(float hover);
    float _hover() const;
    void _showcase(Player* owner, glm::vec3 me, float yaw);
};
