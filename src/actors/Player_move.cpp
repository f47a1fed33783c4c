// The local figure's frame step: input, turning, the slide move with jumps, step-up and the walkable
// area, falls and respawn.
#include "actors/Player.h"

void Player::request_jump() {
    if (!input_enabled) return;
    _jump_buf = JUMP_BUFFER;
}

void Player::teleport(glm::vec3 p) {
    position = p;
    velocity = glm::vec3(0.0f);
    vel = glm::vec3(0.0f);
}

void Player::_local_step(double dt) {
    const float d = _safe_dt(dt);
    _t += d;
    _animate(d);
}

void Player::_physics_move(float) {}
