/*
 * Reads and decodes a picture, then asks for mipmaps; a failed read or an empty image ends in
 * null.
 */
#include "engine/ui/Texture.h"

#include "engine/core/Files.h"

namespace engine {

TextureRef load_texture(const std::string& path) {
    auto bytes = read_file(path, size_t(32) << 20);
    if (!bytes) return nullptr;
    Image img = decode_image(*bytes);
    if (img.empty()) return nullptr;
    Texture::Options opt;
    opt.mipmaps = true;
    return Texture::from_image(std::move(img), opt);
}

}  // namespace engine
