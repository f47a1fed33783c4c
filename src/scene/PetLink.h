// What the scene does with a figure's followers: match them to the pet types per slot, show them with
// their figure (only those that carry a pet), and set them around a figure that was just placed.
#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace engine {
class Node;
}
class Player;

class PetLink {
public:
    static void sync(Player* owner, const std::vector<int>& types, engine::Node* parent);
    // Each follower visible exactly when on and it carries a pet.
    static void show(Player* owner, bool on);
    // Each follower that carries a pet at its slot offset around at, turned by yaw, and shown.
    static void place_around(Player* owner, glm::vec3 at, float yaw);
};
