// Scenes drawn into render targets and read back.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "GLTestWindow.h"
#include "Stage.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

namespace {

using namespace engine;
using test_gl::Stage;

std::shared_ptr<Mesh> mesh_of(MeshData d, std::shared_ptr<Material> m = nullptr) {
    auto mesh = Mesh::make();
    mesh->add_surface(std::move(d), std::move(m));
    return mesh;
}

std::shared_ptr<Material> unshaded_white() {
    auto m = Material::make();
    m->unshaded = true;
    return m;
}

int luma(glm::u8vec4 c) {
    return (int(c.r) * 2126 + int(c.g) * 7152 + int(c.b) * 722) / 10000;
}

// Pixels whose colour differs between two pictures of the same size.
int pixels_apart(const Image& a, const Image& b) {
    int n = 0;
    for (size_t i = 0; i + 4 <= a.rgba.size() && i + 4 <= b.rgba.size(); i += 4)
        n += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0 ? 1 : 0;
    return n;
}

// Hands the tuning back to the driver when a test that overrides it ends.
struct TuningRestore {
    ~TuningRestore() { Renderer::get().tuning_override.reset(); }
};

// The triangle below is clockwise as seen from +z, where the camera is: it is a front face. The same
// triangle with two corners swapped is its back face and must not draw.
TEST(Render, ClockwiseTrianglesAreFrontFacesAndBackFacesAreCulled) {
    REQUIRE_GL();
    for (bool reversed : {false, true}) {
        Stage s;
        MeshData d;
        d.positions = {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}};
        if (reversed) std::swap(d.positions[1], d.positions[2]);
        d.normals.assign(3, glm::vec3(0, 0, 1));
        d.colors.assign(3, glm::vec4(1));
        s.rt->add<MeshInstance3D>(mesh_of(d, unshaded_white()));
        Image img = s.render();
        ASSERT_FALSE(img.empty());
        glm::u8vec4 centre = img.at(32, 36);
        if (reversed) {
            EXPECT_EQ(centre, glm::u8vec4(0, 0, 0, 255)) << "back face drawn";
        } else {
            EXPECT_EQ(centre, glm::u8vec4(255, 255, 255, 255)) << "front face missing";
        }
    }
}

TEST(Render, LitSideBrighterAndShadowOnTheGround) {
    REQUIRE_GL();
    Stage s({96, 96});
    s.cam->position = {0, 5, 6};
    s.cam->fov = 50;
    s.cam->look_at({0, 0.3f, 0});
    auto* env = s.rt->add<WorldEnvironment>();
    env->environment->ambient_color = {0.3f, 0.3f, 0.3f, 1};
    auto* sun = s.rt->add<DirectionalLight3D>();
    sun->look_at(glm::normalize(glm::vec3(1, -1, 0)));  // travels toward +x and down
    sun->shadow = true;
    sun->shadow_opacity = 1.0f;
    sun->shadow_max_distance = 20.0f;
    Renderer::get().shadow_map_size = 1024;
    s.rt->add<MeshInstance3D>(mesh_of(primitives::plane({8, 8})));
    auto* box = s.rt->add<MeshInstance3D>(mesh_of(primitives::box({1, 1, 1})));
    box->position = {0, 0.5f, 0};
    Image img = s.render();
    ASSERT_FALSE(img.empty());

    int top = luma(img.at(s.px({0, 1, 0}).x, s.px({0, 1, 0}).y));
    int front = luma(img.at(s.px({0, 0.5f, 0.5f}).x, s.px({0, 0.5f, 0.5f}).y));
    int ground_lit = luma(img.at(s.px({-1.5f, 0, 0.3f}).x, s.px({-1.5f, 0, 0.3f}).y));
    int ground_shadow = luma(img.at(s.px({1.0f, 0, 0.2f}).x, s.px({1.0f, 0, 0.2f}).y));
    // Top faces the light (cos 45 deg), the front only gets ambient light.
    EXPECT_GT(top, front + 40) << "top " << top << " front " << front;
    EXPECT_GT(ground_lit, ground_shadow + 40) << "lit " << ground_lit << " shadow " << ground_shadow;
    // The shadowed ground is as dark as the unlit front face: ambient only.
    EXPECT_NEAR(ground_shadow, front, 12);
    EXPECT_EQ(Renderer::get().stats().draw_calls, 2);
    EXPECT_EQ(Renderer::get().stats().triangles, 14);
    EXPECT_GE(Renderer::get().stats().shadow_draw_calls, 1);
    Renderer::get().shadow_map_size = 2048;
}

// The camera over the origin and a sun shining toward +x and down, its shadows 20 m deep.
void shadow_stage(Stage& s) {
    s.cam->position = {0, 5, 6};
    s.cam->fov = 50;
    s.cam->look_at({0, 0.3f, 0});
    auto* sun = s.rt->add<DirectionalLight3D>();
    sun->look_at(glm::normalize(glm::vec3(1, -1, 0)));
    sun->shadow = true;
    sun->shadow_opacity = 1.0f;
    sun->shadow_max_distance = 20.0f;
}

// The shadow map covers what the view shows: a caster far outside it is not drawn into the map, the near
// shadow stays, and of a large ground only the cells the view meets are drawn.
TEST(Render, ShadowPassLeavesOutCastersOutsideTheViewAndLargeMeshesDrawTheirVisibleCells) {
    REQUIRE_GL();
    Stage s({96, 96});
    shadow_stage(s);
    // 96 x 96 m of 1 m squares around the stage.
    MeshData ground;
    for (int z = -48; z < 48; ++z)
        for (int x = -48; x < 48; ++x) {
            glm::vec3 a(x, 0, z), b(x + 1, 0, z), c(x, 0, z + 1), e(x + 1, 0, z + 1);
            ground.positions.insert(ground.positions.end(), {a, b, c, b, e, c});
        }
    ground.normals.assign(ground.positions.size(), glm::vec3(0, 1, 0));
    const int64_t ground_tris = int64_t(ground.positions.size() / 3);
    s.rt->add<MeshInstance3D>(mesh_of(std::move(ground)));
    auto* box = s.rt->add<MeshInstance3D>(mesh_of(primitives::box({1, 1, 1})));
    box->position = {0, 0.5f, 0};

    s.render();
    const int shadow_draws = Renderer::get().stats().shadow_draw_calls;
    const int64_t drawn = Renderer::get().stats().triangles;
    auto* far = s.rt->add<MeshInstance3D>(mesh_of(primitives::box({2, 2, 2})));
    far->position = {0, 1, -70};
    s.render();
    EXPECT_EQ(Renderer::get().stats().shadow_draw_calls, shadow_draws)
        << "a caster 70 m away drawn into the map";
    EXPECT_LT(Renderer::get().stats().shadow_triangles, ground_tris / 4);
    EXPECT_EQ(Renderer::get().stats().triangles, drawn);
    EXPECT_LT(drawn, ground_tris / 2);
    const int lit = luma(s.at({-1.5f, 0, 0.3f})), shadowed = luma(s.at({1.0f, 0, 0.2f}));
    EXPECT_GT(lit, shadowed + 40) << "lit " << lit << " shadow " << shadowed;
}

// The depth-only passes drawn through the indexed copy of the positions lay the depth the arrays do: the
// same shadows and the same picture, from posts of many heights in one mesh of many cells, of which the
// view and the shadow map meet only some.
TEST(Render, IndexedPositionCopyDrawsTheSameDepth) {
    REQUIRE_GL();
    TuningRestore restore;
    Stage s({96, 96});
    shadow_stage(s);
    MeshData posts;
    for (int z = -30; z < 30; z += 2)
        for (int x = -30; x < 30; x += 2) {
            const float h = 0.3f + 0.15f * float(((x * 7 + z * 3) % 11 + 11) % 11);
            MeshData b = primitives::box({0.7f, h, 0.7f});
            for (glm::vec3& p : b.positions) p += glm::vec3(float(x), h * 0.5f, float(z));
            posts.positions.insert(posts.positions.end(), b.positions.begin(), b.positions.end());
            posts.normals.insert(posts.normals.end(), b.normals.begin(), b.normals.end());
        }
    const int64_t post_tris = int64_t(posts.positions.size() / 3);
    auto post_mesh = mesh_of(std::move(posts), Material::with_shader("world"));
    auto ground_mesh = mesh_of(primitives::plane({80, 80}, 40, 40), Material::with_shader("world"));
    s.rt->add<MeshInstance3D>(ground_mesh);
    s.rt->add<MeshInstance3D>(post_mesh);
    Renderer::Tuning t;
    t.depth_prepass = true;
    t.prepass_reach = 1000.0f;
    t.depth_stream = true;
    Renderer::get().tuning_override = t;
    post_mesh->upload();
    ground_mesh->upload();
    ASSERT_NE(post_mesh->surface_gpu(0).depth_vao, 0u);
    ASSERT_GT(post_mesh->surface_gpu(0).clusters.size(), 4u);

    t.depth_stream = false;
    Renderer::get().tuning_override = t;
    const Image arrays = s.render();
    t.depth_stream = true;
    Renderer::get().tuning_override = t;
    const Image indexed = s.render();
    const RenderStats& st = Renderer::get().stats();
    EXPECT_GT(st.shadow_triangles, 0);
    EXPECT_LT(st.shadow_triangles, post_tris) << "the map met every cell: no run was left out";
    EXPECT_GT(st.depth_triangles, 0);
    ASSERT_EQ(arrays.rgba.size(), indexed.rgba.size());
    EXPECT_EQ(pixels_apart(arrays, indexed), 0);
    // The posts cast shadows here: the comparison is about something.
    for (size_t i = 0; i < s.rt->child_count(); ++i)
        if (auto* sun = dynamic_cast<DirectionalLight3D*>(s.rt->child(i))) sun->shadow = false;
    const Image unshadowed = s.render();
    ASSERT_EQ(arrays.rgba.size(), unshadowed.rgba.size());
    EXPECT_GT(pixels_apart(arrays, unshadowed), 96 * 96 / 20);
}

// The occlusion tests leave out what the depth hides and nothing else: posts of many cells (one mesh) and a
// set of instanced boxes, partly behind a wall, drawn frame after frame with the tests on are the picture
// drawn without them; with the wall gone, what waited as hidden shows again in the first frame.
TEST(Render, OcclusionTestsLeaveOutOnlyWhatTheDepthHides) {
    REQUIRE_GL();
    TuningRestore restore;
    Stage s({96, 96});
    s.cam->position = {0, 1.5f, 14};
    s.cam->fov = 60;
    s.cam->look_at({0, 1, 0});
    s.rt->add<WorldEnvironment>()->environment->ambient_color = {0.4f, 0.4f, 0.4f, 1};
    s.rt->add<DirectionalLight3D>()->look_at(glm::normalize(glm::vec3(1, -1, -0.5f)));
    auto world = Material::with_shader("world");
    ASSERT_TRUE(world->shader && world->shader->ready());
    MeshData posts;
    for (int z = -30; z < 0; z += 2)
        for (int x = -30; x < 30; x += 2) {
            MeshData b = primitives::box({0.8f, 2.0f, 0.8f});
            for (glm::vec3& p : b.positions) p += glm::vec3(float(x), 1.0f, float(z));
            posts.positions.insert(posts.positions.end(), b.positions.begin(), b.positions.end());
            posts.normals.insert(posts.normals.end(), b.normals.begin(), b.normals.end());
        }
    s.rt->add<MeshInstance3D>(mesh_of(std::move(posts), world));
    auto* wall = s.rt->add<MeshInstance3D>(mesh_of(primitives::box({7, 5, 0.5f}), world));
    wall->position = {0, 2.5f, 8};
    // Crates behind the wall on a program that moves nothing: a margin is all it takes to be tested.
    auto* crates = s.rt->add<MultiMeshInstance3D>();
    crates->mesh = mesh_of(primitives::box({0.5f, 0.5f, 0.5f}), world);
    crates->cull_margin = 0.05f;
    crates->set_instance_count(3);
    for (int i = 0; i < 3; ++i)
        crates->set_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(float(i - 1), 0.5f, 5.0f)));

    auto draw = [&](bool occlusion) {
        Renderer::Tuning t;
        t.occlusion = occlusion;
        t.occlusion_min_triangles = 1;
        t.occlusion_probe_frames = 1;
        Renderer& r = Renderer::get();
        r.tuning_override = t;
        r.reset_stats();
        ViewSettings v;
        v.size = s.rt->size;
        v.framebuffer = s.rt->draw_fbo();
        v.camera = s.cam;
        v.occlusion = true;
        r.render_view(s.rt.get(), v);
        s.rt->resolve();
        return std::make_pair(s.rt->read_pixels(), r.stats().triangles);
    };
    s.render();  // makes the target's buffers
    const auto [plain, plain_tris] = draw(false);
    for (int frame = 0; frame < 3; ++frame) {
        const auto [tested, tested_tris] = draw(true);
        ASSERT_EQ(plain.rgba.size(), tested.rgba.size());
        EXPECT_EQ(pixels_apart(plain, tested), 0) << "frame " << frame;
        // The first frame draws all and notes what was hidden; the next ones leave it out.
        if (frame == 0) {
            EXPECT_EQ(tested_tris, plain_tris);
        } else {
            EXPECT_LT(tested_tris, plain_tris * 3 / 4) << "frame " << frame;
        }
    }
    EXPECT_TRUE(crates->occluded);

    wall->visible = false;
    const auto [open, open_tris] = draw(false);
    const auto [reopened, reopened_tris] = draw(true);
    EXPECT_EQ(pixels_apart(open, reopened), 0);
    EXPECT_EQ(reopened_tris, open_tris);
    EXPECT_GT(pixels_apart(plain, open), 96 * 96 / 20);
    EXPECT_FALSE(crates->occluded);
}

// A grid of 1 m squares over [x0, x1) x [z0, z1) at height y, in one colour (linear).
void add_squares(MeshData& d, int x0, int x1, int z0, int z1, float y, glm::vec4 colour) {
    for (int z = z0; z < z1; ++z)
        for (int x = x0; x < x1; ++x) {
            const float fx = float(x), fz = float(z);
            glm::vec3 a(fx, y, fz), b(fx + 1, y, fz), c(fx, y, fz + 1), e(fx + 1, y, fz + 1);
            d.positions.insert(d.positions.end(), {a, b, c, b, e, c});
        }
    d.normals.resize(d.positions.size(), glm::vec3(0, 1, 0));
    d.colors.resize(d.positions.size(), colour);
}

// The depth pre-pass and the flushes between draws change what is shaded, never the picture: a ground
// with tiles 2 mm over it (one mesh, split into cells, as the world's are), canopies with holes and a
// small lit box, all under a shadowing sun.
TEST(Render, DepthPrePassAndFlushesLeaveThePictureAsItWas) {
    REQUIRE_GL();
    TuningRestore restore;
    Stage s({96, 96});
    s.cam->position = {0, 6, 9};
    s.cam->fov = 60;
    s.cam->look_at({0, 0, 0});
    s.rt->add<WorldEnvironment>()->environment->ambient_color = {0.3f, 0.3f, 0.3f, 1};
    auto* sun = s.rt->add<DirectionalLight3D>();
    sun->look_at(glm::normalize(glm::vec3(1, -1, -0.5f)));
    sun->shadow = true;
    sun->shadow_opacity = 1.0f;
    sun->shadow_max_distance = 30.0f;

    auto world = Material::with_shader("world");
    world->vertex_color = true;
    ASSERT_TRUE(world->shader && world->shader->ready());
    ASSERT_TRUE(world->shader->depth_like());
    MeshData ground;
    add_squares(ground, -16, 16, -16, 16, 0.0f, {0.2f, 0.5f, 0.2f, 1});
    add_squares(ground, -4, 4, -4, 4, 0.002f, {0.6f, 0.4f, 0.3f, 1});
    const int64_t ground_tris = int64_t(ground.positions.size() / 3);
    s.rt->add<MeshInstance3D>(mesh_of(std::move(ground), world));

    // Two canopies with holes: one program discards (it stays out of the pre-pass, or the ground under its
    // holes would vanish), the other is a cut-out program, which lays its depth with its own cut.
    const char* canopy_vert = R"GLSL(
#pragma quillory_plain_position
out vec3 v_world;
void main() {
    vec4 wp = q_model() * vec4(a_position, 1.0);
    v_world = wp.xyz;
    gl_Position = q_view_proj * wp;
}
)GLSL";
    auto discarding = Material::make();
    discarding->shader = ShaderProgram::from_source("test_discard", canopy_vert, R"GLSL(
in vec3 v_world;
void main() {
    if (fract(v_world.z * 0.5) < 0.5) discard;
    o_color = vec4(0.9, 0.1, 0.1, 1.0);
}
)GLSL");
    auto cutout = Material::make();
    cutout->shader = ShaderProgram::from_source("test_cutout", canopy_vert, R"GLSL(
#pragma quillory_cutout
in vec3 v_world;
void main() {
#ifndef QUILLORY_DEPTH_LAID
    if (fract(v_world.z * 0.5) < 0.5) discard;
#endif
#ifdef QUILLORY_DEPTH_ONLY
    o_color = vec4(1.0);
    return;
#endif
    o_color = vec4(0.1, 0.1, 0.9, 1.0);
}
)GLSL");
    ASSERT_TRUE(discarding->shader->ready() && cutout->shader->ready());
    EXPECT_FALSE(discarding->shader->depth_like());
    EXPECT_FALSE(discarding->shader->cutout());
    EXPECT_TRUE(cutout->shader->cutout());
    MeshData left, right;
    add_squares(left, -8, 0, -12, 4, 1.0f, glm::vec4(1));
    add_squares(right, 0, 8, -12, 4, 1.0f, glm::vec4(1));
    s.rt->add<MeshInstance3D>(mesh_of(std::move(left), discarding));
    auto right_mesh = mesh_of(std::move(right), cutout);
    s.rt->add<MeshInstance3D>(right_mesh);
    auto* box = s.rt->add<MeshInstance3D>(mesh_of(primitives::box({1, 1, 1})));
    box->position = {1.5f, 0.4f, 2.5f};  // its top below the canopies (a tie in depth is no test)
    // Uploaded with the indexed copies of their positions, which only the tuned views below draw the shadow
    // map and the pre-pass through.
    Renderer::Tuning upload;
    upload.depth_stream = true;
    Renderer::get().tuning_override = upload;
    for (size_t i = 0; i < s.rt->child_count(); ++i)
        if (auto* mi = dynamic_cast<MeshInstance3D*>(s.rt->child(i))) mi->mesh->upload();
    ASSERT_NE(right_mesh->surface_gpu(0).depth_vao, 0u);

    Renderer::get().tuning_override = Renderer::Tuning{};
    const Image plain = s.render();
    EXPECT_EQ(Renderer::get().stats().depth_triangles, 0);
    // Every cell in the pre-pass; only the cells within 8 m of the eye; no cell of the ground (each holds
    // more than 100 triangles). The rest are drawn as before.
    struct Case {
        const char* what;
        float reach;
        int cell_triangles;
    };
    const Case cases[] = {
        {"every cell", 1000.0f, 1500}, {"near cells", 8.0f, 1500}, {"sparse cells", 1000.0f, 100}};
    int64_t laid[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        Renderer::Tuning t;
        t.depth_prepass = true;
        t.prepass_reach = cases[c].reach;
        t.prepass_cell_triangles = cases[c].cell_triangles;
        t.flush_every = 1;
        t.depth_stream = true;
        Renderer::get().tuning_override = t;
        const Image tuned = s.render();
        laid[c] = Renderer::get().stats().depth_triangles;
        ASSERT_EQ(plain.rgba.size(), tuned.rgba.size());
        EXPECT_EQ(pixels_apart(plain, tuned), 0)
            << "pixels that changed with the pre-pass of " << cases[c].what;
    }
    EXPECT_GT(laid[1], 0) << "the ground laid no depth";
    EXPECT_LT(laid[1], laid[0]) << "cells beyond the reach laid their depth";
    EXPECT_LT(laid[2], laid[0]) << "dense cells laid their depth";
    EXPECT_GT(laid[2], 0) << "the cut-out canopy laid no depth";
    ASSERT_FALSE(right_mesh->surface_gpu(0).clusters.empty());
    const int64_t cut_tris = right_mesh->triangle_count();
    EXPECT_GT(laid[0], cut_tris) << "the ground and the cut-out canopy lay their depth";
    EXPECT_LE(laid[0], ground_tris + cut_tris) << "the discarding canopy was in the pre-pass";
    // The scene shows what the comparison is about: tiles, canopy and ground beside each other.
    EXPECT_NE(plain.at(s.px({0.5f, 0.002f, 0.5f}).x, s.px({0.5f, 0.002f, 0.5f}).y),
              plain.at(s.px({-10.5f, 0, 6.5f}).x, s.px({-10.5f, 0, 6.5f}).y));
}

TEST(Render, DriverTuning) {
    struct Case {
        const char* renderer;
        bool software;
        bool occlusion;  // reads depth back (WebGL cannot)
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, true},
        {"softpipe", true, true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
         true, false},
        {"Mali-G78", false, false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const Renderer::Tuning t = Renderer::tuning_for(c.renderer);
        EXPECT_EQ(t.depth_prepass, c.software) << c.renderer;
        EXPECT_EQ(t.flush_every > 0, c.software) << c.renderer;
        EXPECT_EQ(t.depth_stream, c.software) << c.renderer;
        EXPECT_EQ(t.occlusion, c.occlusion) << c.renderer;
    }
}

// Of the casters over the shadow map, one beside the camera's view (whose shadow falls outside it too) is
// left out, and what the view shows keeps its shadows.
TEST(Render, ShadowPassLeavesOutCastersBesideTheView) {
    REQUIRE_GL();
    Stage s({96, 96});
    shadow_stage(s);
    s.rt->add<MeshInstance3D>(mesh_of(primitives::plane({60, 60})));
    auto* box = s.rt->add<MeshInstance3D>(mesh_of(primitives::box({1, 1, 1})));
    box->position = {0, 0.5f, 0};
    const Image before = s.render();
    const int draws = Renderer::get().stats().shadow_draw_calls;
    auto* aside = s.rt->add<MeshInstance3D>(mesh_of(primitives::box({1, 1, 1})));
    aside->position = {9, 0.5f, 3};
    const glm::ivec2 at = s.px(aside->position);
    ASSERT_TRUE(at.x > 96 + 10 || at.x < -10) << "the test's box must lie beside the view, not at " << at.x;
    const Image after = s.render();
    EXPECT_EQ(Renderer::get().stats().shadow_draw_calls, draws)
        << "a caster beside the view drawn into the map";
    EXPECT_EQ(before.rgba, after.rgba);
}

TEST(Render, InstancesDrawInOneCallWithTheirColours) {
    REQUIRE_GL();
    Stage s({96, 32});
    s.cam->projection = Projection::ORTHOGONAL;
    s.cam->size = 2.0f;
    auto* mm = s.rt->add<MultiMeshInstance3D>();
    mm->mesh = mesh_of(primitives::box({1, 1, 1}), unshaded_white());
    mm->set_instance_count(3);
    const glm::vec4 cols[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        mm->set_transform(i, compose_transform({(i - 1) * 2.0f, 0, 0}, {}, glm::vec3(1)));
        mm->set_color(i, cols[i]);
    }
    Image img = s.render();
    EXPECT_EQ(Renderer::get().stats().draw_calls, 1);
    EXPECT_EQ(Renderer::get().stats().triangles, 36);
    for (int i = 0; i < 3; ++i) {
        glm::ivec2 p = s.px({(i - 1) * 2.0f, 0, 0});
        EXPECT_EQ(img.at(p.x, p.y), glm::u8vec4(glm::vec4(cols[i]) * 255.0f)) << i;
    }
    mm->visible_count = 2;
    img = s.render();
    glm::ivec2 p = s.px({2, 0, 0});
    EXPECT_EQ(img.at(p.x, p.y), glm::u8vec4(0, 0, 0, 255));
}

// A set wholly past its far distance draws its far mesh (a quad's 2 faces instead of a box's 12); one
// instance inside the distance keeps the whole set on its own mesh.
TEST(Render, InstancedSetPastItsFarDistanceDrawsItsFarMesh) {
    REQUIRE_GL();
    Stage s;
    auto* mm = s.rt->add<MultiMeshInstance3D>();
    mm->mesh = mesh_of(primitives::box({1, 1, 1}), unshaded_white());
    mm->far_mesh = mesh_of(primitives::quad({1, 1}), unshaded_white());
    mm->far_distance = 10.0f;
    mm->set_instance_count(2);
    struct Case {
        float z0, z1;
        int64_t triangles;
    };
    for (const Case& c : {Case{-20, -30, 4}, Case{-20, 0, 24}, Case{-6, -30, 24}}) {
        mm->set_transform(0, compose_transform({0, 0, c.z0}, {}, glm::vec3(1)));
        mm->set_transform(1, compose_transform({0.5f, 0, c.z1}, {}, glm::vec3(1)));
        s.render();
        EXPECT_EQ(Renderer::get().stats().triangles, c.triangles) << c.z0 << " " << c.z1;
    }
}

// An instanced set with a shadow mesh casts the stand-in's shadow and shows its own mesh: the box's own
// shadow is gone and the stand-in's, 3 m to the side, is there, near and past the far distance alike.
TEST(Render, InstancedSetCastsItsShadowMeshInsteadOfItsMesh) {
    REQUIRE_GL();
    Stage s({96, 96});
    shadow_stage(s);
    s.rt->add<MeshInstance3D>(mesh_of(primitives::plane({20, 20})));
    auto* mm = s.rt->add<MultiMeshInstance3D>();
    mm->mesh = mesh_of(primitives::box({1, 1, 1}));
    MeshData aside = primitives::box({1, 1, 1});
    for (glm::vec3& p : aside.positions) p.x -= 3.0f;
    mm->shadow_mesh = mesh_of(std::move(aside));
    mm->far_mesh = mesh_of(primitives::box({1, 1, 1}));
    mm->set_instance_count(1);
    mm->set_transform(0, compose_transform({0, 0.5f, 0}, {}, glm::vec3(1)));
    const glm::vec3 own_shadow(1.0f, 0, 0.2f), stand_in_shadow(-2.0f, 0, 0.2f), open_ground(-0.7f, 0, 1.5f);
    for (float far : {INFINITY, 1.0f, INFINITY}) {
        mm->far_distance = far;
        s.render();
        const int open = luma(s.at(open_ground));
        EXPECT_GT(open, luma(s.at(stand_in_shadow)) + 40) << "far distance " << far;
        EXPECT_NEAR(luma(s.at(own_shadow)), open, 8) << "far distance " << far;
        EXPECT_EQ(Renderer::get().stats().shadow_triangles, 2 + 12);
    }
}

// A drawable that would cover less than a pixel or two is left out: a 10 cm box 60 m away, not the same box
// 3 m away nor a 5 m box 60 m away; nor the small one within a sun's shadow distance (its bounds fit the
// shadow map, which the near shadows keep to).
TEST(Render, DrawablesTooSmallToSeeAreLeftOut) {
    REQUIRE_GL();
    Stage s({256, 256});
    auto small = mesh_of(primitives::box({0.1f, 0.1f, 0.1f}), unshaded_white());
    auto big = mesh_of(primitives::box({5, 5, 5}), unshaded_white());
    struct Case {
        const char* what;
        std::shared_ptr<Mesh> mesh;
        float z;
        int64_t triangles;
    };
    for (const Case& c : {Case{"small, near", small, 0, 12}, Case{"small, far", small, -57, 0},
                          Case{"big, far", big, -57, 12}}) {
        auto* n = s.rt->add<MeshInstance3D>(c.mesh);
        n->position = {0, 0, c.z};
        s.render();
        EXPECT_EQ(Renderer::get().stats().triangles, c.triangles) << c.what;
        s.rt->remove_child(n);
    }
    auto* sun = s.rt->add<DirectionalLight3D>();
    sun->shadow = true;
    sun->shadow_max_distance = 100.0f;
    s.rt->add<MeshInstance3D>(small)->position = {0, 0, -57};
    s.render();
    EXPECT_EQ(Renderer::get().stats().triangles, 12) << "small, far, within the shadow distance";
}

TEST(Render, FrustumAndLayerMaskLeaveNodesOut) {
    REQUIRE_GL();
    Stage s;
    auto cube = mesh_of(primitives::box({1, 1, 1}), unshaded_white());
    s.rt->add<MeshInstance3D>(cube);                         // in view
    s.rt->add<MeshInstance3D>(cube)->position = {0, 0, 10};  // behind the camera
    s.rt->add<MeshInstance3D>(cube)->position = {50, 0, 0};  // far to the side
    auto* roof = s.rt->add<MeshInstance3D>(cube);
    roof->layers = 2;
    auto* hidden_parent = s.rt->add<Node3D>();
    hidden_parent->visible = false;
    hidden_parent->add<MeshInstance3D>(cube);
    s.render();
    EXPECT_EQ(Renderer::get().stats().draw_calls, 2);
    EXPECT_EQ(Renderer::get().stats().culled, 2);
    s.cam->cull_mask = ~2u;
    s.render();
    EXPECT_EQ(Renderer::get().stats().draw_calls, 1);
}

TEST(Render, TransparentMultisampledTargetReadsBackAndCopiesStayPut) {
    REQUIRE_GL();
    Stage s({32, 32});
    s.rt->transparent = true;
    s.rt->msaa = 4;
    s.rt->mipmaps = true;
    auto mat = Material::unshaded_color({1, 0, 0, 1});
    auto* q = s.rt->add<MeshInstance3D>(mesh_of(primitives::quad({1, 1}), mat));
    Image img = s.render();
    ASSERT_EQ(img.width, 32);
    EXPECT_EQ(img.at(0, 0), glm::u8vec4(0, 0, 0, 0));
    EXPECT_EQ(img.at(16, 16), glm::u8vec4(255, 0, 0, 255));
    auto copy = s.rt->copy_texture();
    ASSERT_TRUE(copy);
    mat->albedo = {0, 0, 1, 1};
    img = s.render();
    EXPECT_EQ(img.at(16, 16), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(copy->image().at(16, 16), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(s.rt->frames_rendered(), 2);
    EXPECT_EQ(s.rt->texture()->size(), glm::ivec2(32, 32));
    (void)q;
}

TEST(Render, AdditiveWithoutDepthTestShowsThroughAndPriorityOrders) {
    REQUIRE_GL();
    Stage s({32, 32});
    s.cam->projection = Projection::ORTHOGONAL;
    s.cam->size = 2;
    // An opaque grey wall in front of an additive red quad drawn without depth test.
    auto wall = Material::unshaded_color(glm::vec4(0.5f, 0.5f, 0.5f, 1));
    s.rt->add<MeshInstance3D>(mesh_of(primitives::quad({4, 4}), wall))->position = {0, 0, 1};
    auto glow = Material::additive({1, 0, 0, 1}, /*depth_test=*/false);
    glow->vertex_color = false;
    s.rt->add<MeshInstance3D>(mesh_of(primitives::quad({4, 4}), glow))->position = {0, 0, -1};
    Image img = s.render();
    glm::u8vec4 c = img.at(16, 16);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 128);
    // Two alpha quads at the same spot: the higher priority draws last, on top.
    Stage t({16, 16});
    auto a = Material::unshaded_color({1, 0, 0, 0.99f});
    auto b = Material::unshaded_color({0, 1, 0, 0.99f});
    a->render_priority = 5;
    t.rt->add<MeshInstance3D>(mesh_of(primitives::quad({4, 4}), a));
    t.rt->add<MeshInstance3D>(mesh_of(primitives::quad({4, 4}), b))->position = {0, 0, 0.5f};
    img = t.render();
    EXPECT_GT(img.at(8, 8).r, 200);
}

TEST(Render, SkyGradientFillsTheBackground) {
    REQUIRE_GL();
    Stage s({16, 64});
    s.cam->fov = 120;
    auto* we = s.rt->add<WorldEnvironment>();
    auto& env = *we->environment;
    env.background = Background::SKY;
    env.sky.top = color_hex("4fa8f0");
    env.sky.horizon = color_hex("cfeeff");
    env.sky.curve = 0.12f;
    env.sky.ground_bottom = color_hex("5cb848");
    env.sky.ground_horizon = color_hex("cfeeff");
    Image img = s.render();
    glm::u8vec4 top = img.at(8, 0), bottom = img.at(8, 63), high = img.at(8, 30), low = img.at(8, 32);
    EXPECT_GT(int(top.b), int(top.r) + 60);        // blue sky above
    EXPECT_GT(int(bottom.g), int(bottom.r) + 40);  // green ground below
    // Lighter toward the horizon on both sides.
    EXPECT_GT(int(high.r), int(top.r) + 20);
    EXPECT_GT(int(low.r), int(bottom.r));
}

TEST(Render, BillboardSpriteShowsItsTexture) {
    REQUIRE_GL();
    Stage s({32, 32});
    s.cam->position = {0, 0, 3};
    Image px(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) px.set(x, y, {0, 255, 0, 255});
    auto* sp = s.rt->add<Sprite3D>();
    sp->texture = Texture::from_image(px);
    sp->size = {2, 2};
    sp->rotation = {0, 3.0f, 0};  // turned away: a billboard faces the camera anyway
    Image img = s.render();
    EXPECT_EQ(img.at(16, 16), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(img.at(0, 0), glm::u8vec4(0, 0, 0, 255));
}

// A program that only draws lets meshes and textures drop their CPU copies once uploaded: what they
// draw, their counts, bounds and sizes stay.
TEST(Render, MeshesAndTexturesWithoutCpuCopiesDrawTheSame) {
    REQUIRE_GL();
    struct KeepAgain {
        ~KeepAgain() { Mesh::set_keep_arrays(true); }
    } restore;
    Stage s({32, 32});
    s.cam->position = {0, 0, 3};
    Mesh::set_keep_arrays(false);
    auto mesh = mesh_of(primitives::quad({1, 1}), Material::unshaded_color({1, 0, 0, 1}));
    const int64_t bytes = mesh->vertex_bytes();
    EXPECT_TRUE(mesh->surface_arrays_freed(0));
    EXPECT_TRUE(mesh->surface_data(0).positions.empty());
    EXPECT_EQ(mesh->triangle_count(), 2);
    EXPECT_EQ(mesh->vertex_count(), 6);
    EXPECT_GT(bytes, 0);
    EXPECT_TRUE(mesh->aabb().valid);
    auto* q = s.rt->add<MeshInstance3D>(mesh);
    q->position = {-0.6f, 0, 0};
    Image px(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) px.set(x, y, {0, 255, 0, 255});
    Texture::Options o;
    o.keep_image = false;
    auto* sp = s.rt->add<Sprite3D>();
    sp->texture = Texture::from_image(px, o);
    sp->size = {1, 1};
    sp->position = {0.6f, 0, 0};
    Image img = s.render();
    EXPECT_EQ(img.at(11, 16), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(img.at(21, 16), glm::u8vec4(0, 255, 0, 255));
    EXPECT_TRUE(sp->texture->image().empty());
    EXPECT_EQ(sp->texture->size(), glm::ivec2(2, 2));
    EXPECT_EQ(mesh->vertex_bytes(), bytes);
    // Drawn again from the GL objects alone.
    img = s.render();
    EXPECT_EQ(img.at(11, 16), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(img.at(21, 16), glm::u8vec4(0, 255, 0, 255));
    // Meshes made where they keep their arrays are untouched by the switch.
    Mesh::set_keep_arrays(true);
    auto kept = mesh_of(primitives::quad({1, 1}));
    EXPECT_EQ(kept->surface_data(0).positions.size(), 6u);
}

}  // namespace

namespace {

// Sent ahead of its first draw, in the middle of someone else's drawing: what that drawing has bound stays
// bound, and the texture later draws its own pixels.
TEST(Render, TextureSentAheadLeavesTheBindingsAsTheyWere) {
    REQUIRE_GL();
    Stage s({32, 32});
    s.cam->position = {0, 0, 3};
    Image red(1, 1);
    red.set(0, 0, {255, 0, 0, 255});
    auto theirs = Texture::from_image(red);
    theirs->bind(0);
    glActiveTexture(GL_TEXTURE3);
    Image green(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) green.set(x, y, {0, 255, 0, 255});
    Texture::Options o;
    o.keep_image = false;
    o.mipmaps = true;
    auto mine = Texture::from_image(green, o);
    mine->upload();
    EXPECT_TRUE(mine->image().empty());  // sent: the CPU copy is gone
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), theirs->gl_id());
    auto* sp = s.rt->add<Sprite3D>();
    sp->texture = mine;
    sp->size = {1, 1};
    Image img = s.render();
    EXPECT_EQ(img.at(16, 16), glm::u8vec4(0, 255, 0, 255));
}

// Programs are built with a view's light count and colour adjustment compiled in: one program drawn in
// views that differ in both follows each, back and forth.
TEST(Render, OneProgramFollowsEachViewsLightsAndAdjustment) {
    REQUIRE_GL();
    auto world = Material::with_shader("world");
    ASSERT_TRUE(world->shader && world->shader->ready());
    struct Case {
        int lights;
        bool grey;
    };
    // Red quad facing the camera, each light straight onto it, no ambient light.
    auto draw = [&](const Case& c) {
        Stage s({16, 16});
        auto& env = *s.rt->add<WorldEnvironment>()->environment;
        env.ambient_color = {0, 0, 0, 1};
        env.adjustment_enabled = c.grey;
        env.saturation = 0.0f;
        for (int i = 0; i < c.lights; ++i) {
            auto* l = s.rt->add<DirectionalLight3D>();
            l->look_at({0, 0, -1});
            l->energy = 0.25f;
            l->shadow = false;
        }
        MeshData d = primitives::quad({4, 4});
        d.colors.assign(d.positions.size(), glm::vec4(1, 0, 0, 1));
        s.rt->add<MeshInstance3D>(mesh_of(std::move(d), world));
        return s.render().at(8, 8);
    };
    // Linear red 0.25 per light: sRGB 137 with one, 188 with two, 225 with three.
    const Case cases[] = {{1, false}, {2, false}, {1, true}, {3, false}, {0, false}, {1, false}, {2, true}};
    const int red[] = {0, 137, 188, 225};
    for (const Case& c : cases) {
        const glm::u8vec4 px = draw(c);
        const std::string what = std::to_string(c.lights) + (c.grey ? " lights, grey" : " lights");
        if (c.grey) {
            EXPECT_EQ(px.r, px.g) << what;
            EXPECT_EQ(px.g, px.b) << what;
            EXPECT_GT(int(px.g), 0) << what;
        } else {
            EXPECT_NEAR(px.r, red[c.lights], 3) << what;
            EXPECT_EQ(px.g, 0) << what;
        }
    }
}

TEST(Render, EnvironmentAdjustmentAndExposure) {
    REQUIRE_GL();
    struct Case {
        float saturation, contrast, exposure;
        bool grey;
    };
    const Case cases[] = {{1, 1, 1, false}, {0, 1, 1, true}, {1, 1, 0.5f, false}};
    for (const auto& c : cases) {
        Stage s({16, 16});
        auto& env = *s.rt->add<WorldEnvironment>()->environment;
        env.adjustment_enabled = true;
        env.saturation = c.saturation;
        env.contrast = c.contrast;
        env.exposure = c.exposure;
        s.rt->add<MeshInstance3D>(
            mesh_of(primitives::quad({4, 4}), Material::unshaded_color({1, 0.2f, 0, 1})));
        glm::u8vec4 px = s.render().at(8, 8);
        if (c.grey) {
            EXPECT_EQ(px.r, px.g);
            EXPECT_EQ(px.g, px.b);
        } else {
            EXPECT_GT(int(px.r), int(px.b) + 100);
        }
        if (c.exposure < 1) {
            EXPECT_NEAR(px.r, 188, 3);  // linear 0.5 -> sRGB 188
        }
    }
}

}  // namespace
