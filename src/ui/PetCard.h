// One pet card of the chest screen's strip: rarity-coloured, the pet's icon and its name.
#pragma once

#include "engine/ui/Control.h"

class IconCache;

class PetCard : public engine::Control {
public:
    PetCard() { mouse_filter = engine::MouseFilter::IGNORE; }
    int pet = 0;
    IconCache* icons = nullptr;
    bool won = false;
    void draw(engine::Canvas& c) override;
};
