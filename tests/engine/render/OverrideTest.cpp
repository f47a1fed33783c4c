// Whole-object material overrides, per-instance custom floats and axis-locked billboards, read back.
#include <gtest/gtest.h>

#include "GLTestWindow.h"
#include "Stage.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace {

using namespace engine;
using test_gl::Stage;

// Unlit and with vertex colours off, a surface shows its albedo alone, so channels of 0 or 1 read
// back as exactly 0 or 255 and the tests can compare with EXPECT_EQ.
std::shared_ptr<Material> flat(glm::vec4 c) {
    auto m = Material::make();
    m->unshaded = true;
    m->vertex_color = false;
    m->albedo = c;
    return m;
}

TEST(Render, MaterialOverrideReplacesEverySurfacesMaterial) {
    REQUIRE_GL();
    Stage s;
    s.cam->projection = Projection::ORTHOGONAL;
    s.cam->size = 4.0f;
    auto mesh = Mesh::make();
    MeshData left = primitives::box({1, 1, 1}), right = primitives::box({1, 1, 1});
    // A unit box spans -0.5 to 0.5, so the shifted ones cover x from -1.5 to -0.5 and from 0.5 to
    // 1.5: they never overlap, and the pixels read at x = -1 and x = 1 each belong to one surface.
    for (auto& p : left.positions) p.x -= 1.0f;
    for (auto& p : right.positions) p.x += 1.0f;
    mesh->add_surface(left, flat({1, 0, 0, 1}));
    mesh->add_surface(right, flat({0, 0, 1, 1}));
    auto* node = s.rt->add<MeshInstance3D>(mesh);
    s.render();
    EXPECT_EQ(s.at({-1, 0, 0}), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(s.at({1, 0, 0}), glm::u8vec4(0, 0, 255, 255));
    // Set on the node after a first picture with the mesh's own colours, so the second picture
    // differs by the override alone.
    node->material_override = flat({0, 1, 0, 1});
    s.render();
    EXPECT_EQ(s.at({-1, 0, 0}), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(s.at({1, 0, 0}), glm::u8vec4(0, 255, 0, 255));
    // The mesh itself keeps its own materials for other holders.
    EXPECT_EQ(mesh->surface_material(0)->albedo, glm::vec4(1, 0, 0, 1));
}

TEST(Render, InstanceCustomFloatsReachTheProgram) {
    REQUIRE_GL();
    // Three times as wide as high, to fit two boxes side by side at x = -1.5 and 1.5.
    Stage s({96, 32});
    s.cam->projection = Projection::ORTHOGONAL;
    s.cam->size = 2.0f;
    // The vertex stage hands the instance's custom value on and the fragment stage writes its xyz
    // as the colour. Alpha is fixed at 1, so the fourth float is not checked here.
    auto prog = ShaderProgram::from_source("test_inst_custom", R"(
        out vec4 v_custom;
        void main() {
            v_custom = a_inst_custom;
            gl_Position = q_view_proj * (q_model() * vec4(a_position, 1.0));
        })",
                                           R"(
        in vec4 v_custom;
        void main() { o_color = vec4(v_custom.xyz, 1.0); })");
    auto m = Material::make();
    m->shader = prog;
    auto mesh = Mesh::make();
    mesh->add_surface(primitives::box({1, 1, 1}), m);
    auto* mm = s.rt->add<MultiMeshInstance3D>();
    mm->mesh = mesh;
    mm->set_instance_count(2);
    mm->set_transform(0, compose_transform({-1.5f, 0, 0}, {}, glm::vec3(1)));
    mm->set_transform(1, compose_transform({1.5f, 0, 0}, {}, glm::vec3(1)));
    // Blue is 1 in both while red and green swap, so a value taken from the wrong instance shows:
    // {1, 0, 1, 0} must read back as (255, 0, 255).
    mm->set_custom(0, {1, 0, 1, 0});
    mm->set_custom(1, {0, 1, 1, 0});
    s.render();
    // With both boxes in one draw call, their different colours can only come from per-instance
    // data, not from state changed between draws.
    EXPECT_EQ(Renderer::get().stats().draw_calls, 1);
    EXPECT_EQ(s.at({-1.5f, 0, 0}), glm::u8vec4(255, 0, 255, 255));
    EXPECT_EQ(s.at({1.5f, 0, 0}), glm::u8vec4(0, 255, 255, 255));
    // A changed custom value is drawn by the next frame.
    mm->set_custom(0, {0, 0, 1, 0});
    s.render();
    EXPECT_EQ(s.at({-1.5f, 0, 0}), glm::u8vec4(0, 0, 255, 255));
}

// A camera straight above a sprite: a facing billboard turns to it and covers its centre; a y-axis
// billboard stays upright and is seen edge-on; a fixed one lying in the x-y plane is edge-on as well.
TEST(Render, BillboardModesFaceTheCameraOrStayUpright) {
    REQUIRE_GL();
    Image white(4, 4);
    for (auto& b : white.rgba) b = 255;
    auto tex = Texture::from_image(white);
    struct Case {
        Billboard mode;
        bool covers_centre;
    };
    for (Case c :
         {Case{Billboard::FACING, true}, Case{Billboard::Y_AXIS, false}, Case{Billboard::OFF, false}}) {
        // A new stage for each mode, so no sprite of an earlier case is left in the picture.
        Stage s;
        s.cam->position = {0, 3, 0};
        s.cam->rotation = {-1.5707963f, 0, 0};  // looking down -y
        auto* sp = s.rt->add<Sprite3D>();
        sp->texture = tex;
        sp->size = {1.5f, 1.5f};
        sp->billboard = c.mode;
        s.render();
        glm::u8vec4 centre = s.last.at(32, 32);
        if (c.covers_centre) {
            EXPECT_EQ(centre, glm::u8vec4(255, 255, 255, 255)) << int(c.mode);
        } else {
            // An edge-on sprite may still leave a faint sliver, so this asks only for a dark
            // centre, while the facing case must be exactly white.
            EXPECT_LT(int(centre.r), 128) << int(c.mode);
        }
    }
}

}  // namespace
