#pragma once
// How a surface is drawn: the program, its parameters and the fixed-function state. Colours here are sRGB.
#include <map>
#include <memory>
#include <string>

#include "engine/render/ShaderProgram.h"

namespace engine {

class Texture;

enum class BlendMode { OPAQUE, ALPHA, ADDITIVE };
enum class CullMode { BACK, FRONT, NONE };
enum class Billboard { OFF, FACING, Y_AXIS };

struct Material {
    // nullptr: the built-in standard program (albedo x vertex colour x texture, lit unless unshaded).
    std::shared_ptr<ShaderProgram> shader;
    glm::vec4 albedo{1.0f};  // sRGB, alpha straight
    bool vertex_color = true;
    bool unshaded = false;
    std::shared_ptr<Texture> albedo_texture;
    float alpha_scissor = -1.0f;  // below 0: off
    BlendMode blend = BlendMode::OPAQUE;
    CullMode cull = CullMode::BACK;
    bool depth_test = true;
    // Transparent materials never write depth; opaque ones do unless this is false.
    bool depth_write = true;
    bool receive_shadows = true;
    Billboard billboard = Billboard::OFF;
    // Draw order among transparent surfaces (lower first); among opaque ones it orders whole groups.
    int render_priority = 0;
    // Per-material uniforms of custom programs ("atlas", "rows", "intensity", ...).
    std::map<std::string, ShaderValue> params;

    bool transparent() const { return blend != BlendMode::OPAQUE; }

    static std::shared_ptr<Material> make() { return std::make_shared<Material>(); }
    // A material drawn by shaders/<name>.
    static std::shared_ptr<Material> with_shader(const std::string& name);
    // Unshaded, blended and added onto what lies behind (glows, beams, rings).
    static std::shared_ptr<Material> additive(glm::vec4 color, bool depth_test = true);
    static std::shared_ptr<Material> unshaded_color(glm::vec4 color);
    void set_param(const std::string& name, ShaderValue v) { params[name] = std::move(v); }
};

}  // namespace engine
