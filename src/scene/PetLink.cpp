/*
 * Guards the scene's calls on a figure's followers against a missing owner and against empty
 * slots, which are recognised by a null node or a negative pet_id.
 */
#include "scene/PetLink.h"

#include "actors/Pet.h"
#include "actors/Player.h"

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
    for (auto& pn : owner->pet_nodes) {
        Pet* p = pn.get();
        if (!p || p->pet_id < 0) continue;
        // The position is set directly, so followers do not trail behind a figure that jumped.
        p->position = at + p->spot_at(yaw);
        p->visible = true;
    }
}
