// The fixed gold marker laid over the chest screen's strip: a line down the middle and two triangles.
#pragma once

#include "engine/ui/Control.h"

class Marker : public engine::Control {
public:
    Marker() { mouse_filter = engine::MouseFilter::IGNORE; }
    void draw(engine::Canvas& c) override;
};
