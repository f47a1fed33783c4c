#pragma once
// Reading back the window's framebuffer.
#include <string>

#include "engine/platform/Image.h"

namespace engine {

// The current default framebuffer (the back buffer, after drawing and before the swap), top row first.
Image read_framebuffer();
// read_framebuffer() saved as PNG; false on failure.
bool save_screenshot(const std::string& path);

}  // namespace engine
