#pragma once
// A render target with a camera at (0, 0, 3) looking down -z, drawn and read back by the render tests.
#include <glm/glm.hpp>
#include <memory>

#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace test_gl {

struct Stage {
    std::unique_ptr<engine::RenderTarget> rt;
    engine::Camera3D* cam;
    engine::Image last;  // the latest read-back

    explicit Stage(glm::ivec2 size = {64, 64}) : rt(std::make_unique<engine::RenderTarget>(size)) {
        cam = rt->add<engine::Camera3D>();
        cam->position = {0, 0, 3};
    }
    engine::Image render() {
        engine::Renderer::get().reset_stats();
        engine::Renderer::get().render_target(*rt);
        last = rt->read_pixels();
        return last;
    }
    glm::ivec2 px(glm::vec3 world) const {
        glm::vec2 p = cam->project(world, glm::vec2(rt->size));
        return {int(p.x), int(p.y)};
    }
    glm::u8vec4 at(glm::vec3 world) const {
        glm::ivec2 p = px(world);
        return last.at(p.x, p.y);
    }
};

}  // namespace test_gl
