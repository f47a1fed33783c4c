#include <gtest/gtest.h>

#include "GLTestWindow.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

// A grey quad drawn by a program, read back at its centre; turned about y by `turn` (pi: seen from behind).
glm::u8vec4 draw_quad(std::shared_ptr<Material> mat, glm::vec2 baked = glm::vec2(0.0f), float turn = 0.0f,
                      glm::vec4 color = glm::vec4(0.2f, 0.2f, 0.2f, 1.0f)) {
    RenderTarget rt({16, 16});
    rt.add<Camera3D>()->position = {0, 0, 2};
    rt.add<WorldEnvironment>()->environment->ambient_color = {1, 1, 1, 1};
    MeshData d = primitives::quad({4, 4});
    d.colors.assign(d.positions.size(), color);  // linear
    d.uv2.assign(d.positions.size(), baked);
    auto mesh = Mesh::make();
    mesh->add_surface(std::move(d), mat);
    rt.add<MeshInstance3D>(mesh)->rotation = {0.0f, turn, 0.0f};
    Renderer::get().render_target(rt);
    return rt.read_pixels().at(8, 8);
}

struct GlobalsReset {
    ~GlobalsReset() {
        set_shader_global("albedo_gamma", 1.0f);
        set_shader_global("dc_light_k", 0.0f);
        set_shader_global("cube_light_k", 0.0f);
    }
};

TEST(Shaders, WorldAndPlainBuildAndFollowTheGlobals) {
    REQUIRE_GL();
    GlobalsReset reset;
    for (const char* name : {"world", "plain"}) {
        auto p = ShaderProgram::get(name);
        ASSERT_TRUE(p->ready()) << name << ": " << p->error();
    }
    auto world = Material::with_shader("world");
    auto plain = Material::with_shader("plain");
    // Linear 0.2 under white ambient light comes out as sRGB 0.2 -> 124.
    EXPECT_NEAR(draw_quad(world).g, 124, 2);
    EXPECT_NEAR(draw_quad(plain).g, 124, 2);
    set_shader_global("albedo_gamma", 2.0f);  // 0.2^2 = 0.04 -> sRGB 56
    EXPECT_NEAR(draw_quad(world).g, 56, 3);
    EXPECT_NEAR(draw_quad(plain).g, 56, 3);
    set_shader_global("albedo_gamma", 1.0f);
    // Baked light shows only while a lamp factor is raised.
    EXPECT_NEAR(draw_quad(world, {1.0f, 1.0f}).g, 124, 2);
    set_shader_global("dc_light_k", 1.0f);
    EXPECT_GT(draw_quad(world, {1.0f, 0.0f}).b, 160);
    set_shader_global("dc_light_k", 0.0f);
    set_shader_global("cube_light_k", 1.0f);
    glm::u8vec4 warm = draw_quad(world, {0.0f, 1.0f});
    EXPECT_GT(int(warm.r), int(warm.b) + 20);
}

TEST(Shaders, GlowScalesByIntensityOnBothFacesAndNeonIgnoresTheLight) {
    REQUIRE_GL();
    for (const char* name : {"glow", "neon", "blink"}) {
        auto p = ShaderProgram::get(name);
        ASSERT_TRUE(p->ready()) << name << ": " << p->error();
    }
    // Floor light: a linear 0.5 grey at alpha 0.5 added over black, scaled by "intensity", from either side.
    auto glow = Material::with_shader("glow");
    glow->blend = BlendMode::ADDITIVE;
    glow->cull = CullMode::NONE;
    glow->depth_write = false;
    const glm::vec4 light(0.5f, 0.5f, 0.5f, 0.5f);
    glow->set_param("intensity", 0.0f);
    EXPECT_EQ(draw_quad(glow, {}, 0.0f, light).g, 0);
    glow->set_param("intensity", 1.0f);
    const int front = draw_quad(glow, {}, 0.0f, light).g;
    EXPECT_GT(front, 60);
    EXPECT_NEAR(draw_quad(glow, {}, 3.14159265f, light).g, front, 2);
    glow->set_param("intensity", 2.0f);
    EXPECT_GT(draw_quad(glow, {}, 0.0f, light).g, front + 30);
    // Neon shows its colour in the dark and in full light alike.
    auto neon = Material::with_shader("neon");
    const int lit = draw_quad(neon).g;
    RenderTarget rt({16, 16});
    rt.add<Camera3D>()->position = {0, 0, 2};
    rt.add<WorldEnvironment>()->environment->ambient_color = {0, 0, 0, 1};
    MeshData d = primitives::quad({4, 4});
    d.colors.assign(d.positions.size(), glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
    auto mesh = Mesh::make();
    mesh->add_surface(std::move(d), neon);
    rt.add<MeshInstance3D>(mesh);
    Renderer::get().render_target(rt);
    EXPECT_EQ(int(rt.read_pixels().at(8, 8).g), lit);
    EXPECT_GT(lit, 124);  // a little over-bright
}

TEST(Shaders, CustomProgramParametersAndBrokenProgramFallBack) {
    REQUIRE_GL();
    auto tint = ShaderProgram::from_source("test_tint", R"(
        void main() { gl_Position = q_view_proj * (q_model() * vec4(a_position, 1.0)); })",
                                           R"(
        uniform vec3 tint;
        void main() { o_color = vec4(tint, 1.0); })");
    auto m = Material::make();
    m->shader = tint;
    m->set_param("tint", glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(draw_quad(m), glm::u8vec4(0, 0, 255, 255));

    auto broken = ShaderProgram::from_source("test_broken", "void main() { nonsense; }", "");
    auto b = Material::make();
    b->shader = broken;
    b->unshaded = true;
    b->vertex_color = false;
    // Drawn by the standard program instead: unshaded white.
    EXPECT_EQ(draw_quad(b), glm::u8vec4(255, 255, 255, 255));
    EXPECT_FALSE(broken->ready());
    EXPECT_FALSE(ShaderProgram::get("../etc/passwd")->ready());
    EXPECT_FALSE(ShaderProgram::get("no_such_program")->ready());
}

}  // namespace

namespace {

// The web build compiles every program in its GLSL ES 3.00 form: the version line becomes ES's, with
// default precisions right after it; what stands before it (comments) and after it stays.
TEST(GlesSource, VersionLineBecomesEsWithPrecisions) {
    const std::string es = engine::gles_source("// sky\n#version 330 core\nin vec3 p;\nvoid main() {}\n");
    EXPECT_EQ(es.rfind("// sky\n#version 300 es\nprecision highp float;\n", 0), 0u) << es;
    EXPECT_NE(es.find("precision highp sampler2DShadow;\n"), std::string::npos);
    EXPECT_EQ(es.find("330"), std::string::npos);
    EXPECT_NE(es.find("\nin vec3 p;\nvoid main() {}\n"), std::string::npos);
    // A source without a 3.30 version line is left alone, and so is a version line that ends the text.
    EXPECT_EQ(engine::gles_source("void main() {}\n"), "void main() {}\n");
    EXPECT_EQ(engine::gles_source("#version 330").rfind("#version 300 es\n", 0), 0u);
}

}  // namespace
