/*
 * Copies the window's back buffer into an image, optionally saved as PNG, and puts the caller's
 * read framebuffer binding back afterwards.
 */
#include "engine/platform/Screenshot.h"

#include <epoxy/gl.h>

#include "engine/platform/Window.h"

namespace engine {

Image read_framebuffer() {
    Window* w = Window::current();
    if (!w) return {};
    glm::ivec2 s = w->drawable_size();
    Image img(s.x, s.y);
    // A window without pixels returns here, before any GL state is touched.
    if (img.empty()) return img;
    GLint prev_fb = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev_fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(prev_fb));
    // glReadPixels delivers the bottom row first.
    img.flip_vertical();
    // The window is opaque whatever the framebuffer's alpha holds.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

bool save_screenshot(const std::string& path) {
    return save_png(path, read_framebuffer());
}

}  // namespace engine
