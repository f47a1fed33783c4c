#include "engine/ui/Texture.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Files.h"

namespace engine {

ImageTexture::~ImageTexture() {
    // The context may be gone at exit; a texture name left behind is harmless then.
    if (_id && SDL_GL_GetCurrentContext()) glDeleteTextures(1, &_id);
}

std::shared_ptr<ImageTexture> ImageTexture::load(const std::string& path) {
    auto bytes = read_file(path, size_t(32) << 20);
    if (!bytes) return nullptr;
    Image img = decode_image(*bytes);
    if (img.empty()) return nullptr;
    return std::make_shared<ImageTexture>(std::move(img));
}

unsigned ImageTexture::gl_id() {
    if (_id || _img.empty()) return _id;
    glGenTextures(1, &_id);
    glBindTexture(GL_TEXTURE_2D, _id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _img.width, _img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 _img.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return _id;
}

}  // namespace engine
