/*
 * Turns a recorded canvas into GL draw calls, on screen or into an image. A renderer streams the
 * canvas's vertices and indices into its two buffers, then draws batch by batch, with either the
 * shared program or the batch's own shader. Both kinds of program link the same vertex stage, so
 * they read the same vertex layout and need u_viewport set on each. Shader locations are looked up
 * by name and remembered per shader. The off-screen path runs the same submit against a temporary
 * framebuffer, so all of this needs a current GL context.
 */
#include "engine/ui/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/ui/ImageAtlas.h"

namespace engine {

namespace {

const std::string& vertex_source() {
    // Read once per process. A failed read is remembered as an empty string, and from then on
    // every compile here reports a missing source.
    static std::string src = read_file(data_path("shaders/ui_canvas.vert")).value_or("");
    return src;
}

}  // namespace

unsigned ui_compile_program(const std::string& fragment_src, const std::string& name) {
    if (vertex_source().empty() || fragment_src.empty()) {
        log("ui", "shader %s: source missing", name.c_str());
        return 0;
    }
    std::string err;
    unsigned p = gl_link_program(vertex_source(), fragment_src, &err);
    if (!p) log("ui", "program %s failed: %s", name.c_str(), err.c_str());
    return p;
}

std::unique_ptr<UiShader> UiShader::from_source(const std::string& fragment_src, const std::string& name) {
    unsigned p = ui_compile_program(fragment_src, name);
    if (!p) return nullptr;
    // The constructor is private, so std::make_unique could not reach it. The object is made only
    // after a successful link, so a UiShader from here holds a nonzero program.
    std::unique_ptr<UiShader> s(new UiShader());
    s->_prog = p;
    s->_name = name;
    return s;
}

std::unique_ptr<UiShader> UiShader::load(const std::string& name) {
    auto src = read_file(data_path("shaders/" + name + ".frag"));
    if (!src) {
        log("ui", "shader %s: file missing", name.c_str());
        return nullptr;
    }
    return from_source(*src, name);
}

UiShader::~UiShader() {
    if (_prog) glDeleteProgram(_prog);
}

// Looks a location up in GL once per name. A name the program lacks is stored too, as -1, so it
// costs no second query, and submit skips it. The map's transparent comparison finds a string_view
// without building a string.
int UiShader::uniform(std::string_view n) {
    auto it = _loc.find(n);
    if (it != _loc.end()) return it->second;
    std::string name(n);
    int l = glGetUniformLocation(_prog, name.c_str());
    _loc.emplace(std::move(name), l);
    return l;
}

UiRenderer::UiRenderer() {
    auto frag = read_file(data_path("shaders/ui_canvas.frag"));
    _prog = frag ? ui_compile_program(*frag, "ui_canvas") : 0;
    // Without a program no other GL object is made, ok() is false, submit draws nothing and the
    // destructor has nothing to delete.
    if (!_prog) return;
    _u_viewport = glGetUniformLocation(_prog, "u_viewport");
    glUseProgram(_prog);
    // Sampler units are fixed here once. They must match the order of ids[] in submit: glyphs 0,
    // images 1, external 2.
    glUniform1i(glGetUniformLocation(_prog, "u_glyphs"), 0);
    glUniform1i(glGetUniformLocation(_prog, "u_images"), 1);
    glUniform1i(glGetUniformLocation(_prog, "u_external"), 2);
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ebo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The vertex array object remembers this element buffer and the attribute pointers below, so
    // the vertex buffer must be bound before the pointers are set.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
    struct Attr {
        int size;
        size_t off;
    };
    // The array index is the attribute location, so the order must agree with the vertex shader's
    // inputs. A new UiVertex field needs an entry here and a larger loop count.
    const Attr attrs[] = {
        {2, offsetof(UiVertex, pos)},    {2, offsetof(UiVertex, uv)},    {4, offsetof(UiVertex, color)},
        {4, offsetof(UiVertex, box)},    {4, offsetof(UiVertex, radii)}, {4, offsetof(UiVertex, borders)},
        {4, offsetof(UiVertex, color2)}, {4, offsetof(UiVertex, clip)},  {4, offsetof(UiVertex, extra)}};
    for (int i = 0; i < 9; ++i) {
        glEnableVertexAttribArray(unsigned(i));
        glVertexAttribPointer(unsigned(i), attrs[i].size, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(attrs[i].off));
    }
    glBindVertexArray(0);
    const uint32_t white = 0xffffffffu;
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    // A 1x1 texture has no smaller mip levels, so it is complete under GL's default mipmapped
    // filter and needs no parameters.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
}

UiRenderer::~UiRenderer() {
    if (!_prog) return;
    glDeleteProgram(_prog);
    glDeleteBuffers(1, &_vbo);
    glDeleteBuffers(1, &_ebo);
    glDeleteVertexArrays(1, &_vao);
    glDeleteTextures(1, &_white);
}

void UiRenderer::submit(const Canvas& c, glm::vec2 viewport, glm::ivec2 target) {
    // Reset before the early return, so an empty canvas reports zero calls and not the previous
    // frame's count.
    _calls = 0;
    if (!_prog || c.indices().empty()) return;
    glViewport(0, 0, target.x, target.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Colours are blended as premultiplied: the source is added as it is, and the target is dimmed
    // by the source's alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(c.vertices().size() * sizeof(UiVertex)), c.vertices().data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(c.indices().size() * sizeof(uint32_t)),
                 c.indices().data(), GL_STREAM_DRAW);
    auto& atlas = GlyphAtlas::instance();
    for (const UiBatch& b : c.batches()) {
        if (b.count == 0) continue;
        unsigned prog = _prog;
        if (b.shader) {
            prog = b.shader->program();
            if (!prog) continue;
            glUseProgram(prog);
            glUniform2f(b.shader->uniform("u_viewport"), viewport.x, viewport.y);
            // Textures take units in the order the batch lists them. A uniform the shader does not
            // have is passed over before it can use up a unit.
            int unit = 0;
            for (auto& [name, u] : b.uniforms) {
                int loc = b.shader->uniform(name);
                if (loc < 0) continue;
                if (u.tex) {
                    unsigned id = u.tex->gl_id();
                    glActiveTexture(GL_TEXTURE0 + unsigned(unit));
                    glBindTexture(GL_TEXTURE_2D, id ? id : _white);
                    glUniform1i(loc, unit++);
                } else if (u.count == 1) {
                    glUniform1f(loc, u.v[0]);
                } else if (u.count == 2) {
                    glUniform2f(loc, u.v[0], u.v[1]);
                } else if (u.count == 3) {
                    glUniform3f(loc, u.v[0], u.v[1], u.v[2]);
                } else if (u.count == 4) {
                    glUniform4f(loc, u.v[0], u.v[1], u.v[2], u.v[3]);
                }
            }
        } else {
            glUseProgram(prog);
            glUniform2f(_u_viewport, viewport.x, viewport.y);
            // Resolving a name may upload (and bind on some unit), so resolve all first, then bind.
            unsigned ids[3] = {b.glyph_page >= 0 ? atlas.texture(b.glyph_page) : 0,
                               b.image_page >= 0 ? ImageAtlas::instance().texture(b.image_page) : 0,
                               b.external ? b.external->gl_id() : 0};
            // All three units are bound for each batch, so nothing carries over from the batch
            // before. A page of -1 gives id 0, which becomes the white texel.
            for (int s = 0; s < 3; ++s) {
                glActiveTexture(GL_TEXTURE0 + unsigned(s));
                glBindTexture(GL_TEXTURE_2D, ids[s] ? ids[s] : _white);
            }
        }
        // With an element buffer bound, the pointer argument is a byte offset: a batch starting at
        // index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, GLsizei(b.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(b.first) * sizeof(uint32_t)));
        ++_calls;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
}

Image render_canvas_to_image(const Canvas& c, glm::vec2 viewport, glm::ivec2 px, Color clear) {
    if (px.x <= 0 || px.y <= 0 || px.x > 8192 || px.y > 8192) return Image();
    // Made on the first valid request and kept; if its program failed to build, later calls return
    // an empty image as well.
    static UiRenderer* renderer = new UiRenderer();  // lives with the process's context
    if (!renderer->ok()) return Image();
    GLint prev_fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev_fbo);
    unsigned fbo = 0, tex = 0;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px.x, px.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    Image img;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, px.x, px.y);
        // The clear colour is multiplied by its alpha to match the premultiplied blending of
        // submit.
        glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->submit(c, viewport, px);
        img = Image(px.x, px.y);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, px.x, px.y, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        // glReadPixels delivers the bottom row first.
        img.flip_vertical();
        // Divides the colour by alpha again, rounding to nearest: 64 at alpha 128 becomes (64 *
        // 255 + 64) / 128 = 128. Alpha 0 would divide by zero and 255 would change nothing, so
        // both are skipped. The min keeps a channel brighter than its alpha from wrapping in
        // uint8_t.
        for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
            unsigned a = img.rgba[i + 3];
            if (a == 0 || a == 255) continue;
            for (int k = 0; k < 3; ++k)
                img.rgba[i + size_t(k)] =
                    uint8_t(std::min(255u, (img.rgba[i + size_t(k)] * 255u + a / 2) / a));
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, unsigned(prev_fbo));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return img;
}

}  // namespace engine
