// The inventory window's background: the look kit's card box over its whole size.
#pragma once

#include "engine/ui/Control.h"

class Bevel : public engine::Control {
public:
    Bevel() { mouse_filter = engine::MouseFilter::STOP; }
    void draw(engine::Canvas& c) override;
};
