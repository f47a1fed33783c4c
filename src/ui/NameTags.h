// The names of the nearest other players above their heads: at most ten, within 12 m, white with a dark
// outline at a fixed size, under every other HUD control. Owns no data: each frame reads the camera and
// the players from the scene root and draws afresh (into lists it keeps, so a frame allocates nothing).
#pragma once

#include <string_view>
#include <vector>

#include "engine/text/Font.h"
#include "engine/ui/Control.h"

class Player;
class SceneRoot;

class NameTags : public engine::Control {
public:
    static constexpr float SIZE = 22.0f;
    static constexpr float MAX_DIST = 12.0f;
    static constexpr int MAX_NAMES = 10;

    NameTags() { mouse_filter = engine::MouseFilter::IGNORE; }

    SceneRoot* main = nullptr;
    engine::FontRef font;

    struct Tag {
        std::string_view text;  // the player's name, for this frame
        glm::vec2 baseline{0.0f};
    };
    // This frame's tags in drawing order, nearest first; valid until the next call.
    const std::vector<Tag>& _tags() const;

    void draw(engine::Canvas& c) override;

private:
    struct Cand {
        float d2;
        size_t order;  // among the scene's other players
        const Player* p;
    };
    mutable std::vector<Cand> _cands;
    mutable std::vector<Tag> _out;
};
