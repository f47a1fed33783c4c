// Render overhead: a scene of 400 batched meshes through the renderer against bare GL with the same program
// and target: 400 bare draws of the same buffers (the renderer's own cost, target <= 1.25) and one draw of
// all the triangles merged into one buffer (the cost of not batching, target <= 2). Also the bytes the GL
// vertex buffers really hold.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Judge.h"
#include "engine/platform/Window.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

// Builds one hidden-window scene on first use and times the same triangles three ways: through the
// renderer, as one plain GL draw per mesh, and as a single merged draw. The small meshes and the
// merged one come from the same vertices, so the ratios compare drawing paths and not content. A
// renderer frame has to run before the per-mesh draws, because it uploads the buffers they read.
// Google Benchmark reports the paths separately; main then alternates them, judges the ratios of
// their medians and prints the size of the vertex buffers.
constexpr int kGrid = 20;  // kGrid x kGrid meshes
const glm::ivec2 kSize{360, 640};

// Members are destroyed in reverse order, so win stays first: the target, meshes and material then
// go while the window still exists. When no window opens, the constructor returns early with ok
// false and the other pointers null, so callers test ok before touching anything else.
struct Fixture {
    std::unique_ptr<Window> win;
    std::unique_ptr<RenderTarget> rt;
    std::shared_ptr<Mesh> merged;
    std::vector<std::pair<std::shared_ptr<Mesh>, glm::vec3>> meshes;
    std::shared_ptr<Material> mat;
    Camera3D* cam = nullptr;
    GLuint ubo = 0;
    int64_t triangles = 0;
    int64_t vertex_bytes = 0;
    bool ok = false;

    Fixture() {
        WindowConfig cfg;
        cfg.width = 64;
        cfg.height = 64;
        cfg.hidden = true;
        cfg.vsync = false;
        win = Window::open(cfg);
        if (!win) return;
        mat = Material::with_shader("world");
        rt = std::make_unique<RenderTarget>(kSize);
        auto* env = rt->add<WorldEnvironment>();
        env->environment->ambient_color = {0.5f, 0.5f, 0.5f, 1};
        auto* sun = rt->add<DirectionalLight3D>();
        sun->look_at(glm::normalize(glm::vec3(0.4f, -1, -0.3f)));
        cam = rt->add<Camera3D>();
        cam->position = {0, 40, 34};
        cam->look_at({0, 0, 0});
        MeshData all;
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                // A small faceted batch: a few shapes of different colours, as the kits make them.
                MeshData d = primitives::sphere(0.5f, 8, 5);
                MeshData c = primitives::cylinder(0.3f, 0.4f, 0.8f, 8);
                // Lowers the cylinder before it is appended, so both shapes become one surface and
                // cost one draw.
                for (auto& p : c.positions) p.y -= 0.6f;
                d.positions.insert(d.positions.end(), c.positions.begin(), c.positions.end());
                d.normals.insert(d.normals.end(), c.normals.begin(), c.normals.end());
                // Sized after both shapes are joined, so the cylinder's vertices get a colour too.
                d.colors.assign(d.positions.size(), glm::vec4(0.8f, 0.5f, 0.2f, 1.0f));
                // The cylinder's uv are not appended, so keeping the sphere's would leave the
                // array shorter than positions.
                d.uv.clear();
                // Integer halves put the grid at -10 to 9 steps: i = 0 gives x = -16.0 and i = 19
                // gives 14.4.
                glm::vec3 at((i - kGrid / 2) * 1.6f, 0.0f, (j - kGrid / 2) * 1.6f);
                auto mesh = Mesh::make();
                mesh->add_surface(d, mat);
                rt->add<MeshInstance3D>(mesh)->position = at;
                meshes.push_back({mesh, at});
                // Bakes each mesh's offset into the positions, since the merged buffer is drawn
                // with an identity model matrix. Normals are copied as they are because a
                // translation does not turn them.
                for (size_t k = 0; k < d.positions.size(); ++k) {
                    all.positions.push_back(d.positions[k] + at);
                    all.normals.push_back(d.normals[k]);
                    all.colors.push_back(d.colors[k]);
                }
            }
        merged = Mesh::make();
        merged->add_surface(all, mat);
        // Uploaded by hand: the merged mesh is never added to the target's scene, so no renderer
        // frame would do it.
        merged->upload();
        triangles = merged->triangle_count();
        vertex_bytes = merged->vertex_bytes();
        glGenBuffers(1, &ubo);
        ok = mat->shader->ready();
    }
};

// Built on the first call, which the benchmarks make before their timed loops, so the setup is not
// measured.
Fixture& fx() {
    static Fixture f;
    return f;
}

// The Frame block as the program prelude declares it (std140).
struct FrameBlock {
    // Only mat4 and vec4 members, whose std140 offsets equal the C++ ones without padding: 5 x 64
    // + 2 x 16 + 8 x 16 + 3 x 16 = 528 bytes. A lone float or vec3 added here could shift what
    // follows it. Order must match the shader's block.
    glm::mat4 view, proj, view_proj, inv_view_proj, shadow;
    glm::vec4 cam_pos, ambient;
    glm::vec4 light_dir[4];
    glm::vec4 light_color[4];
    glm::vec4 shadow_params, env, misc;
};

// One frame of the same triangles drawn with plain GL calls: from the one merged buffer, or mesh by mesh
// from their own buffers (as many draws as the renderer makes).
void bare_frame(Fixture& f, bool each = false) {
    // Filled once, on the first call, and shared by both modes. A later change to the camera or
    // light would reach the renderer's frames but not these. Fields not set below stay zero.
    static FrameBlock fb = [&] {
        FrameBlock b{};
        float aspect = float(kSize.x) / float(kSize.y);
        b.view = f.cam->view_matrix();
        b.proj = f.cam->projection_matrix(aspect);
        b.view_proj = b.proj * b.view;
        b.inv_view_proj = glm::inverse(b.view_proj);
        // The same grey as the environment's ambient_color, converted to linear here because this
        // path bypasses the renderer.
        b.ambient = glm::vec4(glm::vec3(srgb_to_linear(glm::vec4(0.5f, 0.5f, 0.5f, 1))), 1);
        // Repeats the direction given to the sun in the fixture; change both together.
        b.light_dir[0] = glm::vec4(glm::normalize(glm::vec3(0.4f, -1, -0.3f)), 0);
        b.light_color[0] = glm::vec4(1, 1, 1, 0);
        b.env = glm::vec4(1, 1, 1, 1);
        b.misc = glm::vec4(1, 0, 0, 0);
        return b;
    }();
    ShaderProgram* prog = f.mat->shader.get();
    Mesh::Surface& s = f.merged->surface_gpu(0);
    static const glm::mat4 identity(1.0f);
    static const glm::vec4 white(1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, f.rt->draw_fbo());
    glViewport(0, 0, kSize.x, kSize.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindBuffer(GL_UNIFORM_BUFFER, f.ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(fb), &fb, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, f.ubo);
    // State is set again on every call, since renderer frames run in between and may leave it
    // different.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Clockwise triangles count as front faces; with culling on, GL's counter-clockwise default
    // would drop the opposite side.
    glFrontFace(GL_CW);
    prog->use();
    glUniformMatrix4fv(prog->location("u_model"), 1, GL_FALSE, glm::value_ptr(identity));
    glUniform4fv(prog->location("u_albedo"), 1, glm::value_ptr(white));
    // Constant values for attributes that have no array enabled: three rows of an identity
    // instance transform, then white. GL's default of (0, 0, 0, 1) would give neither.
    glVertexAttrib4f(ATTR_INST0, 1, 0, 0, 0);
    glVertexAttrib4f(ATTR_INST1, 0, 1, 0, 0);
    glVertexAttrib4f(ATTR_INST2, 0, 0, 1, 0);
    glVertexAttrib4f(ATTR_INST_COLOR, 1, 1, 1, 1);
    if (each) {
        // Looked up once, so the loop pays only for the matrix, the vertex array and the draw.
        GLint model = prog->location("u_model");
        for (auto& [mesh, at] : f.meshes) {
            Mesh::Surface& m = mesh->surface_gpu(0);
            glm::mat4 t = glm::translate(glm::mat4(1.0f), at);
            glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(t));
            glBindVertexArray(m.vao);
            glDrawArrays(GL_TRIANGLES, 0, m.gpu_vertices);
        }
    } else {
        glBindVertexArray(s.vao);
        glDrawArrays(GL_TRIANGLES, 0, s.gpu_vertices);
    }
    glBindVertexArray(0);
    f.rt->resolve();
    // Waits for the GPU, so the measured time covers the drawing itself and no work spills into
    // the next frame's time.
    glFinish();
}

// Clearing the statistics first makes them describe one frame, however many iterations ran. The
// wait at the end matches the one in bare_frame, so both sides are timed to the same point.
void scene_frame(Fixture& f) {
    Renderer::get().reset_stats();
    Renderer::get().render_target(*f.rt);
    glFinish();
}

void BM_RendererScene(benchmark::State& state) {
    Fixture& f = fx();
    if (!f.ok) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) scene_frame(f);
    state.counters["draws"] = Renderer::get().stats().draw_calls;
    state.counters["tris"] = double(Renderer::get().stats().triangles);
}

// Argument 1: mesh by mesh, as many draws as the renderer makes; 0: one draw of the merged buffer.
void BM_BareGL(benchmark::State& state) {
    Fixture& f = fx();
    if (!f.ok) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool each = state.range(0) == 1;
    // This and the next call stay outside the timed loop, so one-time setup is not counted.
    f.rt->prepare();
    scene_frame(f);  // uploads the meshes
    for (auto _ : state) bare_frame(f, each);
    state.counters["draws"] = each ? double(f.meshes.size()) : 1.0;
    state.counters["tris"] = double(f.triangles);
}

// The three frames alternated, so that a change of machine load hits them alike: the median of each.
struct Medians {
    // Milliseconds, in the order in which interleaved returns them.
    double scene = 0, bare_each = 0, bare_merged = 0;
};
// Each timestamp ends one frame and starts the next, and every frame finishes its GPU work before
// returning, so no interval includes another's drawing. The vectors a, b and c hold the renderer,
// per-mesh and merged times.
Medians interleaved(Fixture& f) {
    std::vector<double> a, b, c;
    using ms = std::chrono::duration<double, std::milli>;
    for (int i = 0; i < 120; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        scene_frame(f);
        auto t1 = std::chrono::steady_clock::now();
        bare_frame(f, true);
        auto t2 = std::chrono::steady_clock::now();
        bare_frame(f, false);
        auto t3 = std::chrono::steady_clock::now();
        a.push_back(ms(t1 - t0).count());
        b.push_back(ms(t2 - t1).count());
        c.push_back(ms(t3 - t2).count());
    }
    for (auto* v : {&a, &b, &c}) std::sort(v->begin(), v->end());
    // With 120 sorted samples this takes index 60, the upper of the two middle values, which a few
    // slow frames hardly move.
    return {a[a.size() / 2], b[b.size() / 2], c[c.size() / 2]};
}

// What the GL vertex buffers of the scene's meshes hold, asked of GL itself.
int64_t gl_vertex_bytes(Fixture& f, int64_t* vertices) {
    // Sums only the small meshes; the merged buffer is not in the list. The vertices pointer must
    // not be null, and its count restarts from zero.
    int64_t bytes = 0;
    *vertices = 0;
    for (auto& [mesh, at] : f.meshes) {
        Mesh::Surface& m = mesh->surface_gpu(0);
        // A surface with no buffer adds neither bytes nor vertices, so the average per vertex
        // stays consistent.
        if (!m.vbo) continue;
        GLint64 size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        bytes += size;
        *vertices += m.gpu_vertices;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return bytes;
}

BENCHMARK(BM_RendererScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareGL)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs after the registered benchmarks and does not depend on them: a command-line filter may
    // have skipped them all, in which case the fixture is built here.
    if (fx().ok) {
        scene_frame(fx());  // every mesh uploaded before anything is timed
        Medians m = interleaved(fx());
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "scene %.3f ms / bare %.3f ms, %zu draws each, medians of alternated frames", m.scene,
                      m.bare_each, fx().meshes.size());
        // For example, 2.4 ms against 2.0 ms gives 1.2, within the 1.25 limit. The test on the
        // divisor avoids dividing by zero.
        bench::at_most("render overhead at an equal draw count",
                       m.bare_each > 0 ? m.scene / m.bare_each : 0.0, 1.25, "x", detail);
        std::snprintf(detail, sizeof detail, "scene %.3f ms / one merged draw %.3f ms, %lld triangles",
                      m.scene, m.bare_merged, (long long)fx().triangles);
        bench::at_most("render cost of not batching", m.bare_merged > 0 ? m.scene / m.bare_merged : 0.0, 2.0,
                       "x", detail);
        int64_t vertices = 0;
        int64_t bytes = gl_vertex_bytes(fx(), &vertices);
        // Guards the divisions below. The draws use no indices, so a triangle takes three whole
        // vertices: 28 bytes a vertex would print as 84 a triangle.
        if (vertices > 0)
            std::printf(
                "[bench] GL vertex buffers of %zu meshes: %lld bytes for %lld vertices (%.1f a vertex, %.1f "
                "a "
                "triangle)\n",
                fx().meshes.size(), (long long)bytes, (long long)vertices, double(bytes) / double(vertices),
                3.0 * double(bytes) / double(vertices));
    }
    benchmark::Shutdown();
    return bench::exit_code();
}
