// The minimap's top-down picture of the world, built up over several frames. The picture is cut into tiles,
// each drawn in one small off-screen target; a tile is drawn in shares of its meshes (about STEP_TRIANGLES
// triangles each, one share a step), each over what the earlier shares left, then read back into the
// picture. The world's vertex work is paid about once, as in a single view, but no frame pays more than a
// share of it, and the target is a quarter of the picture.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/platform/Image.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"

class MinimapPicture {
public:
    static constexpr int64_t STEP_TRIANGLES = 30000;
    // What a program's first draw into the picture counts for, in triangles (the driver may still build
    // some of its code for the target then, after warm_up).
    static constexpr int64_t NEW_PROGRAM_COST = STEP_TRIANGLES / 4;
    // Tiles along each side of the picture.
    static constexpr int TILES = 2;
    // The render layer a share's meshes (and the lights) are put on while it is drawn; nothing else uses it.
    static constexpr uint32_t SHARE_LAYER_BIT = 1u << 31;

    MinimapPicture();
    ~MinimapPicture();

    // Plans the size x size picture of root's world seen by the orthographic camera cam (which outlives
    // the picture), leaving out the meshes that share no layer with draw_layers, the nodes of hide and what
    // is hidden now. False without a GL context.
    bool begin(engine::Node* root, const engine::Camera3D* cam, int size, int msaa, glm::vec4 clear_color,
               uint32_t draw_layers, const std::vector<engine::Node3D*>& hide);
    // Draws, into a target like the tiles', one small mesh of each program and draw state that the picture
    // of the same arguments would use, and nothing more: a software driver builds its code for each on
    // their first draw into such a target (up to 100 ms each), which a caller can have done in a frame that
    // is slow anyway rather than in a share. Nothing is kept.
    void warm_up(engine::Node* root, const engine::Camera3D* cam, int size, int msaa, glm::vec4 clear_color,
                 uint32_t draw_layers, const std::vector<engine::Node3D*>& hide);
    // Draws the next share, with the nodes of hide that are visible hidden meanwhile. True once the whole
    // picture is drawn (and after a lost context, with an empty picture).
    bool step(const std::vector<engine::Node3D*>& hide);
    bool active() const { return _rt != nullptr; }
    size_t steps() const { return _shares.size(); }
    // The finished picture (empty until step has returned true).
    engine::Image take_image() { return std::move(_image); }

private:
    struct Share {
        int tile = 0;
        bool first = false, last = false;  // of its tile
        std::vector<engine::Weak<engine::VisualInstance3D>> visuals;
    };
    static Share make_share(int tile);
    struct Candidate;
    void _gather(engine::Node* n, const glm::mat4& parent, const std::vector<engine::Node3D*>& hide,
                 uint32_t layers, std::vector<Candidate>& out);
    bool _prepare(engine::Node* root, const engine::Camera3D* cam, int size, int msaa, glm::vec4 clear_color);
    void _plan_tile(int tile, const std::vector<Candidate>& all, std::vector<const void*>& programs);
    void _aim(int tile);
    // whole: seen by the source camera itself rather than the share's tile.
    void _draw_share(const Share& s, bool whole = false);
    engine::Node* _root = nullptr;
    const engine::Camera3D* _cam = nullptr;
    std::unique_ptr<engine::Camera3D> _tile_cam;
    int _size = 0;
    std::unique_ptr<engine::RenderTarget> _rt;
    glm::vec4 _clear{0.0f};
    std::vector<Share> _shares;
    std::vector<engine::Weak<engine::DirectionalLight3D>> _lights;
    size_t _next = 0;
    engine::Image _image;
};
