#pragma once
// Scene lighting and background: what a WorldEnvironment node or a render target supplies. Colours sRGB.
#include <glm/glm.hpp>
#include <memory>

namespace engine {

enum class Background { CLEAR_COLOR, COLOR, SKY };

struct SkyGradient {
    glm::vec4 top{0.385f, 0.454f, 0.55f, 1.0f};
    glm::vec4 horizon{0.646f, 0.656f, 0.67f, 1.0f};
    float curve = 0.15f;
    glm::vec4 ground_bottom{0.2f, 0.169f, 0.133f, 1.0f};
    glm::vec4 ground_horizon{0.646f, 0.656f, 0.67f, 1.0f};
    float ground_curve = 0.02f;
};

struct Environment {
    // CLEAR_COLOR: the render target's own clear colour (transparent for icon targets).
    Background background = Background::CLEAR_COLOR;
    glm::vec4 background_color{0.0f, 0.0f, 0.0f, 1.0f};
    SkyGradient sky;
    glm::vec4 ambient_color{0.0f, 0.0f, 0.0f, 1.0f};
    float ambient_energy = 1.0f;
    // Linear tone mapping: colour x exposure, clipped at 1.
    float exposure = 1.0f;
    bool adjustment_enabled = false;
    float brightness = 1.0f;
    float contrast = 1.0f;
    float saturation = 1.0f;

    static std::shared_ptr<Environment> make() { return std::make_shared<Environment>(); }
};

}  // namespace engine
