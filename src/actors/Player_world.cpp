// What the local figure asks of the world it walks in.
#include "actors/Player.h"

std::shared_ptr<engine::PhysicsSpace> Player::_world_space() const {
    return nullptr;
}

bool Player::_walkable(glm::vec2) const {
    return true;
}
