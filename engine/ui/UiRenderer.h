#pragma once
// Submits a recorded Canvas to the current GL framebuffer: one streamed vertex buffer, one program for
// every ordinary draw (a glyph page, an icon page and one other texture bound per batch), custom programs
// for shader rectangles.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/Image.h"
#include "engine/ui/Canvas.h"

namespace engine {

// A custom program for Canvas::draw_shader_rect. Its fragment shader receives the canvas vertex
// outputs `in vec2 v_uv` (0..1 across the rectangle), `in vec4 v_color` and `in vec2 v_pos` (interface
// units), plus `uniform vec2 u_viewport`; every other uniform comes from the draw call by name.
class UiShader {
public:
    // From fragment source; the vertex stage is the canvas's own. Null (one log line) when it fails.
    static std::unique_ptr<UiShader> from_source(const std::string& fragment_src, const std::string& name);
    // shaders/<name>.frag from the packaged files.
    static std::unique_ptr<UiShader> load(const std::string& name);
    ~UiShader();
    unsigned program() const { return _prog; }
    int uniform(std::string_view name);
    const std::string& name() const { return _name; }

private:
    UiShader() = default;
    unsigned _prog = 0;
    std::string _name;
    std::map<std::string, int, std::less<>> _loc;
};

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;
    bool ok() const { return _prog != 0; }
    // viewport: interface units covered by the framebuffer; target: its size in pixels.
    void submit(const Canvas& c, glm::vec2 viewport, glm::ivec2 target);
    int last_draw_calls() const { return _calls; }

private:
    unsigned _prog = 0, _vao = 0, _vbo = 0, _ebo = 0, _white = 0;
    int _u_viewport = -1;
    int _calls = 0;
};

// Draws a canvas into an off-screen target of px pixels covering `viewport` interface units, cleared to
// `clear`, and reads it back (straight alpha, top row first). Needs a current GL context; empty on failure.
Image render_canvas_to_image(const Canvas& c, glm::vec2 viewport, glm::ivec2 px, Color clear = Color(0));

// Compiles the canvas vertex stage with a fragment stage; 0 (one log line) on failure.
unsigned ui_compile_program(const std::string& fragment_src, const std::string& name);

}  // namespace engine
