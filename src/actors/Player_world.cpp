// What the local figure asks of the world it walks in.
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/physics/StaticBody.h"

std::shared_ptr<engine::PhysicsSpace> Player::_world_space() const {
    World* w = world.get();
    return w && w->collision ? w->collision->space() : nullptr;
}

bool Player::_walkable(glm::vec2 p) const {
    World* w = world.get();
    return !w || w->is_walkable(p);
}
