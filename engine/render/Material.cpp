/*
 * Presets that start from a default Material and change the few fields that set each kind apart.
 */
#include "engine/render/Material.h"

namespace engine {

std::shared_ptr<Material> Material::with_shader(const std::string& name) {
    auto m = make();
    m->shader = ShaderProgram::get(name);
    return m;
}

std::shared_ptr<Material> Material::additive(glm::vec4 color, bool depth_test) {
    auto m = make();
    m->albedo = color;
    m->unshaded = true;
    m->blend = BlendMode::ADDITIVE;
    m->depth_test = depth_test;
    m->depth_write = false;
    m->receive_shadows = false;
    return m;
}

std::shared_ptr<Material> Material::unshaded_color(glm::vec4 color) {
    auto m = make();
    m->albedo = color;
    m->unshaded = true;
    m->vertex_color = false;
    // Alpha 1 stays OPAQUE and so keeps transparent() false; alpha 0.5 becomes ALPHA and counts as
    // transparent.
    if (color.a < 1.0f) m->blend = BlendMode::ALPHA;
    return m;
}

}  // namespace engine
