// Item pictures rendered off screen from the part meshes the figures wear, one item at a time, each kept as
// a texture under its icon key ("magnet3", "bag0", "shoes2"). A screen asks while it draws (or ahead of
// showing, so the pictures are there when it opens); a key not ready yet is queued and `ready_icon` tells
// every listener when its picture arrives. Queued keys are rendered in the frame's logic step, as many as
// fit in STEP_MS (at least one a frame).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Texture.h"

namespace engine {
class RenderTarget;
class Node3D;
class Camera3D;
}  // namespace engine

class IconCache : public engine::Node {
public:
    static constexpr int SIZE = 192;
    static constexpr double STEP_MS = 4.0;

    // How one key is shown: the part mesh, the item's turn about y, its shift, and the camera.
    struct Pose {
        std::string mesh_key;
        float yaw = 0.0f;
        glm::vec3 offset{0.0f};
        float view = 1.0f;  // the orthographic view's height in metres
        glm::vec3 cam{0.0f};
        glm::vec3 look{0.0f};
    };
    static Pose pose_for(const std::string& key);

    IconCache();
    ~IconCache() override;

    // The cached picture, or null after queueing the key (never queued without a display).
    engine::TextureRef get_icon(const std::string& kind, int tier);
    engine::Signal<std::string> ready_icon;

    // The part mesh of a mesh key; empty by default until the figure's mesh cache is wired in.
    std::function<std::shared_ptr<engine::Mesh>(const std::string& mesh_key)> mesh_source;
    // Without a display nothing is ever rendered.
    bool headless = false;

    std::map<std::string, engine::TextureRef> _cache;
    std::deque<std::string> _queue;

    void enter_tree() override;
    void process(double dt) override;
    engine::RenderTarget* target() const { return _rt; }

private:
    void _build_stage();
    void _set_up(const std::string& key);
    void _render_next();
    engine::RenderTarget* _rt = nullptr;
    engine::Node3D* _holder = nullptr;
    engine::Camera3D* _cam = nullptr;
};
