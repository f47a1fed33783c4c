// The light moods of the live world: three weights (block biome, datacenter, stock market) eased toward
// where the player stands, blended into the ambient light, the sun and the two numbers that scale the lamp
// light baked into the world's meshes.
#pragma once

#include <glm/glm.hpp>

class BiomeLight {
public:
    static constexpr float RATE = 0.8f;  // per second: a full change takes 1.25 s
    static constexpr float DC_LAMP_K = 1.0f;
    static constexpr float TORCH_K = 1.02f;
    static constexpr float DARK_AMB = 0.2f, DARK_SUN = 0.28f;
    static constexpr float DC_AMB = 0.3f, DC_SUN = 0.2f;
    static constexpr float BULL_AMB = 0.5f, BULL_SUN = 0.42f;

    float dark = 0.0f, dc_dark = 0.0f, bull = 0.0f;

    struct Mood {
        float amb_e = 0.0f;
        glm::vec4 amb_col{1.0f};
        float sun_e = 0.0f;
        glm::vec4 sun_col{1.0f};
        float dc_light_k = 0.0f;
    };

    // Moves each weight toward its target by at most RATE * delta, never past it.
    void ease(float to_dark, float to_dc, float to_bull, double delta);
    // The blend of the base light (scaled by the renderer's factors) with the three moods, in that order.
    Mood blend(float amb_e, glm::vec4 amb_col, float sun_e, glm::vec4 sun_col, float amb_k,
               float sun_k) const;
    // The torch strength, flickering by 5 % with the time since start in milliseconds.
    float cube_light_k(double ms) const;

    static float toward(float v, float to, float step);
};
