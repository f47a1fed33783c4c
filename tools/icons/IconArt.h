#pragma once
// The interface icons as vector drawings on a 128 x 128 canvas: chunky shapes with a navy outline.
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"

namespace icons {

constexpr int SIZE = 128;

const std::vector<std::string>& names();
// Draws the icon called name; false for an unknown name.
bool draw(const std::string& name, engine::Canvas& c);

}  // namespace icons
