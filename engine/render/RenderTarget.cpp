/*
 * Keeps the GL framebuffers behind an off-screen view in step with the requested size, sample
 * count and depth use. A render calls prepare(), draws into the framebuffer it binds, then calls
 * resolve(), which brings the picture into the colour texture. With multisampling, drawing goes to
 * separate renderbuffers and reaches the texture by a blit; otherwise it lands in the texture
 * directly. The stored context serial tells whether the GL ids still belong to the current
 * context.
 */
#include "engine/render/RenderTarget.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/Texture.h"

namespace engine {

RenderTarget::RenderTarget(glm::ivec2 s) : Node("RenderTarget"), size(s) {}

RenderTarget::~RenderTarget() {
    release();
}

void RenderTarget::release() {
    // Ids are deleted only in the context that made them; in a later one the same numbers could
    // name other objects. Serial 0 means nothing was ever created.
    if (serial_ && serial_ == Window::context_serial()) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (depth_rb_) glDeleteRenderbuffers(1, &depth_rb_);
        if (msaa_fbo_) glDeleteFramebuffers(1, &msaa_fbo_);
        if (msaa_color_) glDeleteRenderbuffers(1, &msaa_color_);
        if (msaa_depth_) glDeleteRenderbuffers(1, &msaa_depth_);
        // The colour texture belongs to tex_, which may outlive this target in a material.
    }
    fbo_ = depth_rb_ = msaa_fbo_ = msaa_color_ = msaa_depth_ = 0;
    color_tex_ = 0;
    made_msaa_ = -1;
    // No prepared size can equal this, since prepare() clamps both sides to at least 1.
    made_size_ = {0, 0};
}

// Can be called before the first render: the wrapper starts with id 0 and prepare() hands it the
// real texture later. The same object is kept through rebuilds, so holders need not fetch it
// again.
std::shared_ptr<Texture> RenderTarget::texture() {
    if (!tex_) tex_ = Texture::wrap(0, {0, 0}, true);
    return tex_;
}

bool RenderTarget::prepare(bool depth) {
    uint64_t serial = Window::context_serial();
    if (!serial) return false;
    // A size of 0 x 10000 becomes 1 x 8192.
    glm::ivec2 s = glm::clamp(size, glm::ivec2(1), glm::ivec2(8192));
    int samples = msaa <= 1 ? 0 : msaa;
    if (samples) {
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        // With msaa 8 and a driver limit of 4, samples is 4. The limited count is what made_msaa_
        // stores, so an unreachable request does not cause a rebuild on every call.
        samples = std::min(samples, int(max_samples));
        if (samples <= 1) samples = 0;
    }
    if (serial_ != serial) {
        // Objects of a context that is gone: forget the ids.
        fbo_ = depth_rb_ = msaa_fbo_ = msaa_color_ = msaa_depth_ = color_tex_ = 0;
        made_msaa_ = -1;
    }
    if (s != made_size_ || samples != made_msaa_ || depth != made_depth_ || !fbo_) {
        if (serial_ == serial) release();
        serial_ = serial;
        made_size_ = s;
        made_msaa_ = samples;
        made_depth_ = depth;
        glGenTextures(1, &color_tex_);
        glBindTexture(GL_TEXTURE_2D, color_tex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        texture()->adopt(color_tex_, s);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_tex_, 0);
        // With multisampling the depth buffer goes on the multisampled framebuffer instead;
        // resolve() copies colour only, so this one needs none.
        if (!samples && depth) {
            glGenRenderbuffers(1, &depth_rb_);
            glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.x, s.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depth_rb_);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log("render", "render target %dx%d incomplete", s.x, s.y);
            // Clears fbo_, so the next prepare() tries the build again.
            release();
            return false;
        }
        if (samples) {
            glGenRenderbuffers(1, &msaa_color_);
            glBindRenderbuffer(GL_RENDERBUFFER, msaa_color_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, s.x, s.y);
            glGenFramebuffers(1, &msaa_fbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_color_);
            if (depth) {
                glGenRenderbuffers(1, &msaa_depth_);
                glBindRenderbuffer(GL_RENDERBUFFER, msaa_depth_);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, s.x, s.y);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          msaa_depth_);
            }
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                log("render", "multisampled render target %dx%d x%d incomplete", s.x, s.y, samples);
                release();
                return false;
            }
        }
    }
    // Runs even when nothing was rebuilt, because other drawing may have changed the binding and
    // viewport since the last frame.
    glBindFramebuffer(GL_FRAMEBUFFER, draw_fbo());
    glViewport(0, 0, s.x, s.y);
    return true;
}

void RenderTarget::resolve() {
    if (!fbo_) return;
    if (msaa_fbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        // Source and destination rectangles match because a multisample resolve cannot scale.
        glBlitFramebuffer(0, 0, made_size_.x, made_size_.y, 0, 0, made_size_.x, made_size_.y,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (mipmaps && color_tex_) {
        glBindTexture(GL_TEXTURE_2D, color_tex_);
        // Must follow the blit, as the smaller levels are computed from the resolved level 0. The
        // mipmap filter is set only once those levels exist; without them the texture would be
        // incomplete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
}

Image RenderTarget::read_pixels() {
    // A prepared framebuffer holds no finished picture until count_frame() has run, hence the
    // frame check.
    if (!fbo_ || serial_ != Window::context_serial() || frames_ == 0) return {};
    Image img(made_size_.x, made_size_.y);
    GLint prev = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
    // Reads the resolved framebuffer, since glReadPixels cannot read a multisampled one. Only the
    // read binding is changed and restored, so a draw in progress keeps its target.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(prev));
    // GL returns the bottom row first, while Image users expect the top row first.
    img.flip_vertical();
    return img;
}

// Goes through CPU memory, so the result shares no storage with the live texture; null when there
// is nothing to read.
std::shared_ptr<Texture> RenderTarget::copy_texture() {
    Image img = read_pixels();
    if (img.empty()) return nullptr;
    Texture::Options o;
    o.mipmaps = mipmaps;
    return Texture::from_image(std::move(img), o);
}

}  // namespace engine
