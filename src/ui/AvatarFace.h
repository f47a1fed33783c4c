// The round cartoon portrait of an account, drawn in code from its avatar number: the same number gives
// the same face on every screen and every client. Shown by the HUD's avatar button, the profile card and
// the menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Control.h"

class AvatarFace : public engine::Control {
public:
    AvatarFace() { mouse_filter = engine::MouseFilter::IGNORE; }

    static const std::vector<std::string> BGS, SKINS, HAIRS, HATS, HAT_COLS, EYES, MOUTHS;
    static const std::vector<int> HATS_W, EYES_W, MOUTHS_W;
    static constexpr const char* NAVY = "1c2547";

    // The avatar number; 0 is the fixed default face. A new number (or size, rim, shadow) draws afresh.
    int64_t seed = 0;
    // Width of the dark ring in pixels; 0 uses the line width.
    float rim = 0.0f;
    bool shadow = false;

    struct Features {
        std::string bg, skin, hair, hat, hat_col, eyes, mouth;
        bool glasses = false;
        int hair_style = 0;
        bool operator==(const Features&) const = default;
    };
    // The features of one avatar number, drawn in a fixed order from one generator seeded with it.
    static Features features(int64_t seed);
    // A uniform entry, or (with weights) the entry a weighted draw lands on.
    static const std::string& _pick(engine::Rng& rng, const std::vector<std::string>& list,
                                    const std::vector<int>* weights = nullptr);

    void draw(engine::Canvas& c) override;

private:
    void _face(engine::Canvas& c) const;
    void _dome(engine::Canvas& c, glm::vec2 base, float w, float h, engine::Color col) const;
    void _hat(engine::Canvas& c, const Features& f, glm::vec2 fc, float fr, float lw) const;
    // The face as last drawn, and what it was drawn from.
    engine::Canvas::Keep _kept;
    uint64_t _drawn = 0;
    int64_t _drawn_seed = 0;
    float _drawn_rim = -1.0f;
    bool _drawn_shadow = false;
    glm::vec2 _drawn_size{-1.0f};
};
