// Asked by the touch controls before they take a finger: does this screen point belong to the
// interface (a button, panel, dialog or open window)? The HUD answers it.
#pragma once

#include <glm/vec2.hpp>

class TouchBlocker {
public:
    virtual ~TouchBlocker() = default;
    virtual bool is_blocking(glm::vec2 pos) const = 0;
};
