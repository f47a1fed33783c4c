#pragma once
// Draws 3D worlds: the window's view of the scene tree and every off-screen render target in it.
// Per view: collect (visible nodes whose layers meet the camera's cull mask, frustum-culled by bounds, large
// meshes by the cells of their SpatialOrder), shadow map of the first shadowed directional light (fitted to
// the lit surfaces the view shows within the light's shadow distance, only the casters over them drawn),
// opaque surfaces grouped by priority/program/material, the sky gradient where they left the background
// (or first, under a clear colour), then transparent ones by priority and back to front. Where the tuning
// allows it, the window's view leaves out the large meshes' cells and the instanced sets that the depth of
// the rest hides (Tuning::occlusion). The lists are kept from view to view: a steady frame allocates nothing.
// Triangles are clockwise seen from their front (GL_CW), back faces culled unless the material says not.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/Environment.h"
#include "engine/render/Types.h"

namespace engine {

class Node;
class Camera3D;
class RenderTarget;
struct Material;
class ShaderProgram;

// One view's draws as the GPU got them, for benchmarks that replay the same triangles with bare GL: the frame
// uniform block's bytes (binding 0) of the main pass and of the shadow pass, and every draw of both passes.
struct RecordedDraw {
    uint32_t vao = 0;
    uint32_t mode = 0;  // GL primitive
    int first = 0;      // vertices (indices of an indexed draw)
    int vertices = 0;
    uint32_t index_type = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT for an indexed draw, else 0
    int instances = 0;        // 0: a plain draw
    bool shadow = false;
    glm::mat4 model{1.0f};
};
struct RecordedView {
    std::vector<uint8_t> frame, shadow_frame;
    glm::ivec2 shadow_size{0};  // 0: no shadow pass
    std::vector<RecordedDraw> draws;
};

struct ViewSettings {
    glm::ivec2 size{0};
    uint32_t framebuffer = 0;
    bool transparent = false;
    glm::vec4 clear_color{0.0f, 0.0f, 0.0f, 1.0f};  // sRGB
    std::shared_ptr<Environment> fallback_env;
    Camera3D* camera = nullptr;  // nullptr: the world's current camera
    // Draws over what the framebuffer already holds (no clear, no background): a picture built up from
    // several views, each of a share of the world.
    bool keep_contents = false;
    // The view may leave out the cells of large meshes and the instanced sets that the depth of the rest
    // hides, where the tuning allows it (the window's view).
    bool occlusion = false;
};

class Renderer {
public:
    // The renderer of the current GL context (made on first use).
    static Renderer& get();

    // Every due render target under root, then root's world into the window framebuffer of the given size.
    // Stats cover the whole frame.
    void render_frame(Node* root, glm::ivec2 size, glm::vec4 clear_color = glm::vec4(0, 0, 0, 1));
    // Draws the target now, whatever its update mode (does not reset frame stats).
    void render_target(RenderTarget& rt);
    // One view of root's world (root's RenderTarget children are not drawn into it).
    void render_view(Node* root, const ViewSettings& view);

    // Stats of the last render_frame (or of everything since reset_stats when rendering views directly).
    const RenderStats& stats() const { return stats_; }
    void reset_stats();

    // Texel density of the shadow map (this many texels across the sphere around the view's shadowed part)
    // and the most texels along either side of it.
    int shadow_map_size = 2048;
    double time = 0.0;  // seconds, handed to programs as q_misc.z

    // When on, render_frame measures its CPU time and, through GPU timer queries read back a few frames
    // later (never waiting on the GPU), its GPU time; both in milliseconds, 0 until measured.
    bool measure_time = false;
    double cpu_ms() const { return cpu_ms_; }
    double gpu_ms() const { return gpu_ms_; }

    // How the frame is handed to the driver. A software rasteriser shades on the CPU every fragment that
    // passes the depth test, and only starts on a frame's commands once they are flushed. There the large
    // opaque meshes first lay down their depth with the depth program, so that a pixel under stacked layers
    // (a slab under its tiles) is shaded once, and the commands are flushed every flush_every triangles, so
    // that its threads rasterise while the rest of the frame is submitted. The depth-only passes (the shadow
    // map, the pre-pass) draw a mesh through an indexed copy of its positions, made at upload: its vertices
    // are transformed on the submitting thread, once per corner rather than once per triangle at that corner.
    // None of it pays on a GPU (a tiling one splits its passes at a flush; the copy is memory), so all are
    // off there.
    struct Tuning {
        bool depth_prepass = false;
        // Metres: only cells this near the eye lay their depth first. They are large on screen for their
        // triangles; far cells would cost the submitting thread more than their pixels save.
        float prepass_reach = 24.0f;
        // Nor do dense cells (interiors full of racks): they hold more triangles than their pixels save.
        int prepass_cell_triangles = 1500;
        int flush_every = 0;  // triangles; 0: no flush within a view
        // Meshes uploaded while this is on get the indexed copy of their positions.
        bool depth_stream = false;
        // A view that looks level sees far cells behind near things (a shop's stall, a tower, a hill), and
        // their vertices cost as much as the visible ones. With this on, the window's view holds back the
        // cells (and instanced sets) that lay hidden in its last frame, reads the depth of the rest back
        // once the opaque surfaces are drawn, draws what it does not hide after all and notes what it hides
        // for the next frame: the same picture. Reading depth back waits for the rasteriser and costs
        // llvmpipe about 4 ms of the submitting thread, what some 25k triangles cost it, so the tests stay on
        // only while they leave out occlusion_min_triangles; else one frame in occlusion_probe_frames tries
        // them.
        bool occlusion = false;
        int occlusion_min_triangles = 25000;
        int occlusion_probe_frames = 30;
    };
    // The tuning for a driver, by its GL_RENDERER string.
    static Tuning tuning_for(std::string_view gl_renderer);
    // Set: used instead of the driver's tuning (tests and benchmarks compare both ways).
    std::optional<Tuning> tuning_override;
    // The tuning in effect for the current context (the driver's is read on first use).
    Tuning tuning() const;

    // When on, each view is recorded until the next one starts (after render_frame: the window's own view).
    bool record_draws = false;
    const RecordedView& recorded_view() const { return recorded_; }

    ~Renderer();

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
    RecordedView recorded_;
    double cpu_ms_ = 0.0, gpu_ms_ = 0.0;
    static constexpr int QUERIES = 3;
    uint32_t queries_[2 * QUERIES] = {};  // a start and an end time stamp per frame
    bool query_used_[QUERIES] = {};
    int query_next_ = 0;
};

}  // namespace engine
