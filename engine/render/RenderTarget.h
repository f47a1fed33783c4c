#pragma once
// An off-screen view with a 3D world of its own: its children are that world (the world it sits in does
// not draw them). Renders with its camera into a texture that 2D controls and materials can show, and
// reads back into CPU memory.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/platform/Image.h"
#include "engine/render/Environment.h"

namespace engine {

class Camera3D;
class Texture;

enum class UpdateMode { DISABLED, ONCE, ALWAYS };

class RenderTarget : public Node {
public:
    explicit RenderTarget(glm::ivec2 size = {512, 512});
    ~RenderTarget() override;

    glm::ivec2 size;
    int msaa = 0;                                   // samples: 0 (off), 2, 4, 8
    bool transparent = false;                       // clear to transparent black
    glm::vec4 clear_color{0.0f, 0.0f, 0.0f, 1.0f};  // sRGB, when not transparent
    bool mipmaps = false;                           // rebuilt after every render
    // DISABLED: never drawn by the frame; ONCE: drawn by the next frame, then DISABLED; ALWAYS: every frame.
    UpdateMode update = UpdateMode::ALWAYS;
    // The camera to use; when empty, the first current camera of its world, else the first camera found.
    Weak<Camera3D> camera;
    // Used when its world holds no WorldEnvironment.
    std::shared_ptr<Environment> environment;
    // Drawn after the 3D pass with this target's framebuffer bound and the viewport set (2D layers).
    std::vector<std::function<void(RenderTarget&)>> overlays;

    // The colour texture (updated in place by every render; valid once rendered).
    std::shared_ptr<Texture> texture();
    // The last rendered picture, top row first (empty before the first render or without a GPU).
    Image read_pixels();
    // A texture that no later render changes.
    std::shared_ptr<Texture> copy_texture();
    int64_t frames_rendered() const { return frames_; }

    // --- for the renderer ---
    // (Re)creates the framebuffers for size/msaa, with a depth buffer unless depth is false (a target that
    // draws no 3D view, only its overlays); binds the draw framebuffer.
    bool prepare(bool depth = true);
    void resolve();  // multisample resolve and mipmaps
    uint32_t draw_fbo() const { return msaa_fbo_ ? msaa_fbo_ : fbo_; }
    void count_frame() { ++frames_; }

private:
    void release();
    glm::ivec2 made_size_{0};
    int made_msaa_ = -1;
    bool made_depth_ = true;
    uint64_t serial_ = 0;
    uint32_t fbo_ = 0, color_tex_ = 0, depth_rb_ = 0;
    uint32_t msaa_fbo_ = 0, msaa_color_ = 0, msaa_depth_ = 0;
    std::shared_ptr<Texture> tex_;
    int64_t frames_ = 0;
};

}  // namespace engine
