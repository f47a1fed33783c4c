#pragma once
// A kinematic character: an upright capsule moved by slide steps against the static bodies of a space.
// It has no gravity of its own; the caller sets `velocity` and calls move_and_slide once a frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/PhysicsSpace.h"
#include "engine/physics/Shapes.h"

namespace engine {

class CharacterBody {
public:
    // The capsule (radius, total height) is centred `center_offset` above `position`, the feet.
    CharacterBody(std::shared_ptr<PhysicsSpace> space, float radius = 0.35f, float height = 1.6f,
                  glm::vec3 center_offset = {0.0f, 0.8f, 0.0f});

    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    uint32_t layer = 2;
    uint32_t mask = 1;                  // layers it collides with
    float floor_max_angle = 0.872665f;  // 50 degrees: steeper contacts are walls
    float floor_snap_length = 0.3f;     // pulled down this far onto a floor while grounded, not rising
    int max_slides = 4;                 // collision iterations per step
    bool floor_constant_speed = true;   // walking up or down a slope keeps the flat-ground speed
    bool floor_stop_on_slope = true;    // standing on a slope does not creep down it

    // A frame's time is capped at MAX_DT (NaN, infinities and negatives count as 0) and moved in
    // steps of at most MAX_STEP_DT. Returns the velocity as the collisions left it: a floor takes the
    // fall out of it, a ceiling the rise, a wall touched on the ground the push into it; a wall touched
    // in the air turns only the motion. A velocity that is not finite is dropped to zero first.
    static constexpr double MAX_DT = 0.1;
    static constexpr double MAX_STEP_DT = 1.0 / 30.0;
    glm::vec3 move_and_slide(double dt);

    bool is_on_floor() const { return _on_floor; }
    bool is_on_wall() const { return _on_wall; }
    bool is_on_ceiling() const { return _on_ceiling; }
    glm::vec3 floor_normal() const { return _floor_normal; }
    glm::vec3 wall_normal() const { return _wall_normal; }
    // Every collision of the last move_and_slide, in order (point, normal, shape kind and position).
    const std::vector<Hit>& contacts() const { return _contacts; }
    // Whether the normal counts as floor.
    bool is_floor_normal(glm::vec3 n) const;

    // Would the capsule standing at `from` (feet) hit something when moved by `motion`? The hit, if
    // any, comes back with the travel before it in `hit->fraction` of `motion`.
    bool test_move(glm::vec3 from, glm::vec3 motion, Hit* hit = nullptr) const;
    // Puts the body at p (a non-finite p is ignored) and forgets floor, walls and contacts.
    void teleport(glm::vec3 p);

    float radius() const { return _radius; }
    float height() const { return _height; }
    glm::vec3 center_offset() const { return _offset; }

private:
    void _step(float dt);
    void _depenetrate();
    void _snap_to_floor();
    std::optional<Hit> _sweep(glm::vec3 from, glm::vec3 motion) const;

    std::shared_ptr<PhysicsSpace> _space;
    float _radius;
    float _height;
    glm::vec3 _offset;
    bool _on_floor = false;
    bool _on_wall = false;
    bool _on_ceiling = false;
    glm::vec3 _floor_normal{0.0f, 1.0f, 0.0f};
    glm::vec3 _wall_normal{0.0f};
    std::vector<Hit> _contacts;
    glm::vec3 _last_good{0.0f};
};

}  // namespace engine
