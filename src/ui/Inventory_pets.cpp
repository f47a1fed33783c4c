// The inventory's pet slots and pet tab.
#include <algorithm>

#include "engine/core/Format.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/Inventory.h"
#include "ui/PetView.h"
#include "ui/Slot.h"

// Sorts by coins, then rarity, then type id, all from high to low, so copies of one type stay
// together and follow their uid upwards. A type outside the pet table counts as 0 coins and rarity
// 0 instead of being read out of range.
std::vector<std::pair<int, int>> Inventory::pet_list() {
    const Game& g = game();
    std::vector<std::pair<int, int>> out;
    for (const PetEntry& p : g.pets) out.push_back({p.uid, p.type});
    auto coins = [&](int t) { return t >= 0 && size_t(t) < g.PETS.size() ? g.PETS[size_t(t)].coins : 0; };
    auto rarity = [&](int t) { return t >= 0 && size_t(t) < g.PETS.size() ? g.PETS[size_t(t)].rarity : 0; };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        const int ta = a.second, tb = b.second;
        if (ta != tb) {
            if (coins(ta) != coins(tb)) return coins(ta) > coins(tb);
            if (rarity(ta) != rarity(tb)) return rarity(ta) > rarity(tb);
            return ta > tb;
        }
        return a.first < b.first;
    });
    return out;
}

// Both kind and target_slot are set before refresh(), because _rebuild_pet_row() reads the two to
// mark the selected slot.
void Inventory::pick_pet_slot(int i) {
    kind = "pet";
    // With no slot at all the target stays at 0 and nothing is ever put into slot -1.
    target_slot = std::clamp(i, 0, std::max(0, game().pet_slots() - 1));
    bag_scroll->set_scroll(0);
    _info_default("pet");
    refresh();
}

// Here n is a position in the sorted pet_list(), not a uid; a position outside the list opens
// nothing.
void Inventory::show_pet(int n) {
    const auto list = pet_list();
    if (n < 0 || size_t(n) >= list.size()) return;
    pet_view->open(list[size_t(n)].first, target_slot);
}

void Inventory::_rebuild_pet_row() {
    const Game& g = game();
    while (pet_row->child_count() > 0) pet_row->remove_child(pet_row->child(0));
    const int total = g.PET_SLOTS + int(g.PET_SLOT_UNLOCKS.size());
    const int available = g.pet_slots();
    pet_title->text = engine::strf("PET SLOTS   %d / %d out", g.pets_out(), available);
    // The slot count may have dropped since the target was chosen: with 2 slots available, a
    // target of 3 becomes 1.
    target_slot = std::clamp(target_slot, 0, std::max(0, available - 1));
    for (int i = 0; i < total; ++i) {
        auto* s = pet_row->add<Slot>();
        s->kind = "pet";
        s->ghost = "pet";
        s->icons = hud ? hud->icons : nullptr;
        s->min_size = glm::vec2(SLOT);
        if (i < available) {
            // The list of worn pets may be shorter than the slot count; a slot past its end counts
            // as empty, uid -1.
            const int uid = i < int(g.pet_eq.size()) ? g.pet_eq[size_t(i)] : -1;
            s->uid = uid;
            s->tier = uid >= 0 ? g.pet_type(uid) : -1;
            s->empty_slot = uid < 0;
            s->selected = kind == "pet" && i == target_slot;
            s->tapped.connect(this, [this, i] { pick_pet_slot(i); });
            // The hover handler captures plain values, so it describes the pet that was in the
            // slot when the row was built.
            const int tier = s->tier;
            s->hovered_sig.connect(this, [this, tier, uid] { _info_item("pet", tier, uid); });
        } else {
            s->tier = -1;
            s->lock_label = "Soon";
            s->tapped.connect(this, [this, i] {
                _info_text(engine::strf("PET SLOT %d", i + 1), ColorOps::lighten(UIKit::PURPLE, 0.3f),
                           "One more pet out at once. Coming soon!");
            });
        }
    }
}
