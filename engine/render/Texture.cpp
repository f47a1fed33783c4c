/*
 * Holds pixels on the CPU, or a function that draws them, and turns them into an OpenGL texture at
 * the first bind. The setters only record new pixels and set dirty_; bind does the GL work, and
 * upload, gl_id and generate_mipmaps go through it. serial_ ties id_ to the context it was made
 * in, so a name from an earlier context is neither deleted nor bound.
 */
#include "engine/render/Texture.h"

#include <epoxy/gl.h>

#include "engine/platform/Window.h"

namespace engine {

std::shared_ptr<Texture> Texture::from_image(Image img, Options opt) {
    std::shared_ptr<Texture> t(new Texture());
    t->opt_ = opt;
    t->size_ = {img.width, img.height};
    t->image_ = std::move(img);
    t->dirty_ = true;
    return t;
}

std::shared_ptr<Texture> Texture::from_source(glm::ivec2 size, std::function<Image()> draw, Options opt) {
    std::shared_ptr<Texture> t(new Texture());
    t->opt_ = opt;
    t->set_source(size, std::move(draw));
    return t;
}

std::shared_ptr<Texture> Texture::wrap(uint32_t gl_id, glm::ivec2 size, bool own) {
    std::shared_ptr<Texture> t(new Texture());
    t->id_ = gl_id;
    t->serial_ = Window::context_serial();
    t->size_ = size;
    t->own_ = own;
    return t;
}

Texture::~Texture() {
    // Another context may have given the same number to a texture of its own, which a delete would
    // destroy.
    if (id_ && own_ && serial_ == Window::context_serial()) glDeleteTextures(1, &id_);
}

void Texture::set_image(Image img) {
    size_ = {img.width, img.height};
    image_ = std::move(img);
    source_ = nullptr;
    dirty_ = true;
}

void Texture::set_source(glm::ivec2 size, std::function<Image()> draw) {
    size_ = size;
    // Dropping the old pixels is what makes bind call the source, since it does so only while
    // image_ is empty.
    image_ = Image();
    source_ = std::move(draw);
    dirty_ = true;
}

uint32_t Texture::gl_id() {
    if (dirty_) bind(0);
    return id_;
}

void Texture::upload() {
    if (!dirty_ && id_ && serial_ == Window::context_serial()) return;
    // bind(0) switches to unit 0 and replaces its texture, so both are read first and put back in
    // reverse: the binding while unit 0 is still active, then the active unit.
    GLint unit = GL_TEXTURE0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    bind(0);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    glActiveTexture(GLenum(unit));
}

void Texture::bind(int unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    if (id_ && serial_ != Window::context_serial()) {
        id_ = 0;
        dirty_ = own_ || source_;
    }
    if (!id_) {
        serial_ = Window::context_serial();
        glGenTextures(1, &id_);
        own_ = true;
    }
    glBindTexture(GL_TEXTURE_2D, id_);
    if (!dirty_) return;
    // Cleared before the outcome is known: a source that yields nothing leaves the clear pixel
    // below in place and is not asked again at each bind.
    dirty_ = false;
    if (source_ && image_.empty()) image_ = source_();
    const bool ok = !image_.empty() && image_.rgba.size() == size_t(image_.width) * image_.height * 4;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (ok) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image_.width, image_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image_.rgba.data());
    } else {
        const uint8_t clear[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    }
    GLint mag = opt_.filter == TextureFilter::NEAREST ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (opt_.mipmaps && ok) {
        glGenerateMipmap(GL_TEXTURE_2D);
        min = opt_.filter == TextureFilter::NEAREST ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    }
    // GL's default minifying filter expects mipmaps, and a texture without them would be
    // incomplete, so the filter is set in both cases.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = opt_.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (ok && !opt_.keep_image) image_ = Image();
}

void Texture::adopt(uint32_t gl_id, glm::ivec2 size) {
    // Adopting the name already held must not delete it.
    if (id_ && own_ && serial_ == Window::context_serial() && id_ != gl_id) glDeleteTextures(1, &id_);
    id_ = gl_id;
    serial_ = Window::context_serial();
    own_ = true;
    size_ = size;
    image_ = Image();
    source_ = nullptr;
    dirty_ = false;
}

void Texture::generate_mipmaps() {
    bind(0);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(
        GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
        opt_.filter == TextureFilter::NEAREST ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    opt_.mipmaps = true;
}

}  // namespace engine
