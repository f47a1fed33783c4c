// One item square of the inventory, the pet slots and the info bar: a flat focus-less button that draws
// the item's icon on a rounded face, with placeholder, lock, cross, rarity bar and check mark states.
#pragma once

#include <string>

#include "engine/core/Signal.h"
#include "engine/ui/Widgets.h"

class IconCache;

class Slot : public engine::Button {
public:
    Slot();
    std::string kind;
    int tier = 0;
    int uid = -1;
    IconCache* icons = nullptr;
    bool selected = false;
    bool equipped_mark = false;
    bool empty_slot = false;
    std::string lock_label;
    std::string ghost = "pet";
    bool blank = false;

    engine::Signal<> tapped;
    engine::Signal<> hovered_sig;  // the pointer entered it

    void draw(engine::Canvas& c) override;
    void hover_changed(bool h) override;
};
