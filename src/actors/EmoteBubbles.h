#pragma once
// The speech bubbles over the heads of players who play an emote: one 2D overlay for the whole play scene
// that ages the bubbles, projects each head into the screen every frame and draws nearer ones over
// farther ones.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Node3D.h"
#include "engine/ui/Control.h"

class EmoteBubbles : public engine::Control {
public:
    static constexpr float HEAD_Y = 3.55f;
    static constexpr int FONT_SIZE = 32;
    static constexpr float MAX_DIST = 60.0f;
    static constexpr float POP = 0.3f;

    struct BubbleItem {
        engine::Weak<engine::Node3D> player;
        std::string text;
        glm::vec4 color{1.0f};
        double t = 0.0;
        double dur = 0.0;
    };
    // One bubble as this frame draws it.
    struct Placed {
        const BubbleItem* item;
        glm::vec2 screen;
        float dist;
    };

    EmoteBubbles();

    // The camera the heads are projected with; empty: the first current camera of the scene outside the
    // off-screen pictures.
    engine::Weak<engine::Camera3D> camera;

    // An empty text shows nothing; otherwise the player's bubble is replaced and lives dur + 0.6 s.
    void show_for(engine::Node3D* p, const std::string& text, glm::vec4 color, double dur);
    void process(double dt) override;
    void enter_tree() override;
    void draw(engine::Canvas& c) override;

    // The bubbles to draw this frame in drawing order (farthest first), for a view of viewport size.
    std::vector<Placed> placed(glm::vec2 viewport) const;
    // Scale of a bubble of age t at distance d: its pop-in times its distance factor.
    static float scale_at(double t, float d);
    static float pop_ease(float p);
    const std::vector<BubbleItem>& items() const { return _items; }

private:
    engine::Camera3D* _camera() const;
    void _draw_one(engine::Canvas& c, const Placed& pl);

    std::vector<BubbleItem> _items;
};
