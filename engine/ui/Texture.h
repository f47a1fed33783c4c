#pragma once
// Pictures the widget layer draws are the renderer's textures: images uploaded on first use, or the
// colour texture of a render target.
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

using TextureRef = std::shared_ptr<Texture>;

// A packaged picture (PNG) as a mipmapped, filtered texture; null when unreadable.
TextureRef load_texture(const std::string& path);

}  // namespace engine
