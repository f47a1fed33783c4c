// The round map of the play scene's HUD: a small circle at the top right that grows into a large panel
// when tapped. It shows a top-down picture of the world rendered once per scene, centred on the player
// and facing north (-z up), with the sell pad, the gates, the other players and the player's own arrow.
// A magnifier button toggles the sizes; on the large map one finger pans.
#pragma once

#include <memory>
#include <vector>

#include "engine/platform/Image.h"
#include "engine/platform/Input.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"
#include "engine/ui/Control.h"

namespace engine {
class UiShader;
class Camera3D;
}  // namespace engine
class MinimapPicture;
class SceneRoot;
class World;
struct GateSpot;

class Minimap : public engine::Control {
public:
    static constexpr float SMALL_D = 190.0f;
    static constexpr float BIG_D = 640.0f;
    static constexpr float SMALL_SPAN_M = 60.0f;
    static constexpr float BIG_SPAN_M = 115.0f;
    static constexpr float MARGIN = 38.0f;
    static constexpr float TOP_ROW = 104.0f;
    static constexpr int TEX_SIZE = 1024;
    static constexpr int MSAA = 2;  // of the picture's target
    // The render layer of roofs, left out of the picture.
    static constexpr uint32_t ROOF_LAYER_BIT = 2u;

    Minimap();
    ~Minimap() override;

    void setup(SceneRoot* m, World* w, engine::FontRef font);
    void toggle();
    bool hit(glm::vec2 pos) const;
    engine::Rect2 circle_rect() const;
    bool expanded = false;

    SceneRoot* main = nullptr;
    World* world = nullptr;
    glm::vec4 map_rect{0.0f};  // x, z of the corner and the size in metres
    std::shared_ptr<engine::Texture> picture;
    float _k = 0.0f;
    engine::FontRef font;
    glm::vec2 _pan{0.0f};
    int _pan_touch = -1;
    float _pan_moved = 0.0f;
    glm::vec2 _center_w{0.0f};
    float _span_m = 70.0f;

    // --- layout (this control's coordinates) ---
    float diameter() const { return SMALL_D + (BIG_D - SMALL_D) * _k; }
    float _drop() const;
    glm::vec2 centre() const;
    engine::Rect2 magnifier_rect() const;
    // Where a world ground point is drawn, and whether it lies inside the circle (6 px from the rim).
    glm::vec2 world_to_map(glm::vec2 p, bool* inside = nullptr) const;
    // The shader's centre in picture fractions and the span as a fraction of the map's width.
    glm::vec2 center_uv() const;
    float span_uv() const { return map_rect.z > 0 ? _span_m / map_rect.z : 0.0f; }

    // One marker over the picture, where it is drawn this frame.
    struct Mark {
        enum Kind { PAD, GATE, REMOTE, SELF } kind;
        glm::vec2 pos;
        bool locked = false;  // gates
        float yaw = 0.0f;     // the own arrow
    };
    // The markers in drawing order: the sell pad (on the rim when outside), the gates and other players
    // inside the circle, the own arrow (on the rim when panned away). Valid until the next call.
    const std::vector<Mark>& _marks() const;

    // Renders the top-down picture now (the world's nodes in minimap_hide_nodes() left out); false
    // without a GL context. In play the picture is built up over the frames after setup instead
    // (MinimapPicture), a share of the world each frame.
    bool _render_picture(engine::Image* copy = nullptr);
    // True while the picture is being built up.
    bool _picture_pending() const;
    bool _on_touch(const engine::InputEvent& ev);
    // The per-frame step once the picture exists.
    void _update(double dt);

    void process(double dt) override;
    void draw(engine::Canvas& c) override;
    void enter_tree() override;
    void exit_tree() override;

private:
    void _draw_badge(engine::Canvas& c, glm::vec2 p, float r, const char* text, engine::Color col) const;
    void _draw_gate(engine::Canvas& c, glm::vec2 p, float r, bool locked) const;
    void _draw_arrow(engine::Canvas& c, glm::vec2 p, float yaw, float size) const;
    void _draw_magnifier(engine::Canvas& c) const;
    bool _blocked_by_hud() const;
    bool _aim_picture();  // the picture's camera over the map; false without a map or a context
    void _warm_picture();
    bool _begin_picture();
    bool _finish_picture(engine::Image* copy);
    // The finished picture, sent to GL in the frame that finished it and shown from the next one.
    std::shared_ptr<engine::Texture> _sent;
    std::unique_ptr<MinimapPicture> _capture;
    // The world's gates, asked again only when the world or the unlocked biomes change.
    const std::vector<GateSpot>& _gates() const;
    std::unique_ptr<engine::UiShader> _shader;
    // The map's program is built for its draw state at its first draw: before the picture exists it is
    // drawn once, unseen, over a stand-in texture made as the picture's is.
    bool _shader_warm = false;
    void _warm_shader(engine::Canvas& c);
    // What the map's program reads: the picture, the part of it shown and the colour past its edge.
    static engine::UiUniforms _map_uniforms(std::shared_ptr<engine::Texture> picture_tex, glm::vec2 centre_uv,
                                            float span, float span_v, glm::vec4 outside);
    // Kept across frames, so that drawing the markers allocates nothing.
    mutable std::vector<Mark> _mark_buf;
    mutable std::vector<GateSpot> _gate_buf;
    mutable const World* _gates_of = nullptr;
    mutable int _gates_biome = 0;
    mutable std::vector<int> _gates_unlocked;
    std::unique_ptr<engine::Camera3D> _cam;
    uint64_t _handler = 0;
};
