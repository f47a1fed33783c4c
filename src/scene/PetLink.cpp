#include "scene/PetLink.h"

#include <cmath>

#include "actors/Player.h"

#if __has_include("actors/Pet.h")
#include "actors/Pet.h"

void PetLink::sync(Player* owner, const std::vector<int>& types, engine::Node* parent) {
    if (owner) Pet::sync(owner, types, parent);
}

void PetLink::show(Player* owner, bool on) {
    if (!owner) return;
    for (auto& pn : owner->pet_nodes)
        if (Pet* p = pn.get()) p->visible = on && p->pet_id >= 0;
}

void PetLink::place_around(Player* owner, glm::vec3 at, float yaw) {
    if (!owner) return;
    const auto& spots = Pet::SHOW_SPOTS;
    if (spots.empty()) return;
    float c = std::cos(yaw), s = std::sin(yaw);
    for (auto& pn : owner->pet_nodes) {
        Pet* p = pn.get();
        if (!p || p->pet_id < 0) continue;
        glm::vec3 off = spots[size_t(p->index) % spots.size()];
        // turned by the yaw about y, as a figure's model turns
        p->position = at + glm::vec3(off.x * c + off.z * s, off.y, -off.x * s + off.z * c);
        p->visible = true;
    }
}

#else
// Until the followers exist, figures walk alone.
void PetLink::sync(Player*, const std::vector<int>&, engine::Node*) {}
void PetLink::show(Player*, bool) {}
void PetLink::place_around(Player*, glm::vec3, float) {}
#endif
