// The play scene's own frame: a whole logic frame (no render: the services, Main's rules and every node of
// the tree, the HUD's layout and recording) with 60 other players, 540 resting coins and 5 pets, its main
// thread's CPU time and its heap allocations, and one rendered frame of the whole game scene (the meadow)
// from the play camera at 720 x 1280: its main-pass draw calls (target <= 150), the triangles of its main
// and shadow passes (target: half what the renderer drew before its shadow map was fitted to the view), the
// GL vertex memory of every mesh alive (target <= 80 MB) and the frame time against a bare-GL replay of the
// same draws (the same buffers, instance counts and model matrices through one program, no state changes
// between them; target <= 1.25x), and the game's own heap allocations in a steady rendered frame with the
// HUD shown (logic, HUD, render and the HUD's submission, the GL driver's left out; target <= 20). Offline
// services on a private user folder.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <vector>

#include "HeapCount.h"
#include "Judge.h"
#include "OfflineMeadow.h"
#include "actors/CoinField.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Types.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "scene/Main.h"
#include "services/ServerMessages.h"
#include "services/Services.h"
#include "ui/Minimap.h"

namespace {

constexpr double TARGET_MS = 1.0;
constexpr double TARGET_ALLOCS = 2.0;
constexpr double TARGET_FRAME_ALLOCS = 20.0;
// Main + shadow pass of this stage (60 remote players and 540 coins at the spawn): half of the 418.7k
// (234.8k + 183.9k) the renderer drew when it fitted the shadow map around a sphere and drew every caster
// of it, measured on this stage with that renderer.
constexpr double TRIANGLE_TARGET = 209350.0;

struct Scene : bench::GameStage {
    engine::Canvas canvas;

    explicit Scene(bool window) : GameStage("scene_bench", {720, 1280}, window) {
        Game& g = game();
        // five pets out
        for (int i = 0; i < 5; ++i) g.add_pet(i % int(std::max<size_t>(g.PETS.size(), 1)));
        // every slot the rules allow, then the rest put out directly (slot unlocks come with roles)
        for (const PetEntry& p : g.pets) g.equip_pet(p.uid, true);
        g.pet_eq.clear();
        for (const PetEntry& p : g.pets) g.pet_eq.push_back(p.uid);
        add_main();
        // 540 resting coins around the player
        std::vector<CoinSpot> spots;
        engine::Rng rng(3);
        for (int i = 0; i < 540; ++i)
            spots.push_back(CoinSpot{float(rng.randf_range(-60, 60)), float(rng.randf_range(-60, 60)),
                                     int(rng.randi_range(0, 1))});
        World* w = main->world;
        main->field->setup(spots, [w](glm::vec2 p) { return w->height_at(p); });
        // 60 other players, walking
        for (int i = 0; i < 60; ++i) {
            PlayerInfo info;
            info.sid = 100 + i;
            info.name = "P" + std::to_string(i);
            info.x = rng.randf_range(-25, 25);
            info.z = rng.randf_range(-25, 25);
            info.magnet = 0;
            main->_add_remote(info);
        }
        for (int i = 0; i < 30; ++i) frame(1.0 / 60.0);
    }
    void feed(int64_t ct) {
        for (auto& [sid, r] : main->remotes)
            r->add_sample(r->position.x + 0.3, r->position.z + 0.1, 0.2, double(ct), 0.0);
    }
    // One logic frame: what the game does each frame before its render.
    void frame(double dt) {
        loop->step(dt);
        ui->layout();
        canvas.begin(glm::vec2(720, 1280), 1.0f);
        ui->draw(canvas);
    }
};

void BM_SceneLogicFrame(benchmark::State& state) {
    Scene s(false);
    int64_t ct = 1000;
    int64_t frames = 0, allocs = 0;
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        if (frames % 6 == 0) s.feed(ct += 100);
        const int64_t a0 = bench::heap_allocs();
        bench::Stopwatch w;
        s.frame(1.0 / 60.0);
        const bench::Span t = w.elapsed();
        allocs += bench::heap_allocs() - a0;
        cpu.push_back(t.cpu * 1000.0);
        wall.push_back(t.wall * 1000.0);
        ++frames;
    }
    state.counters["remotes"] = double(s.main->remotes.size());
    state.counters["coins"] = double(s.main->field->points.size());
    char detail[160];
    int pets = 0;
    for (auto& pn : s.main->player->pet_nodes) pets += pn.get() ? 1 : 0;
    std::snprintf(detail, sizeof detail, "%zu remotes, %zu coins, %d pets; median of %lld, wall %.3f ms",
                  s.main->remotes.size(), s.main->field->points.size(), pets, (long long)frames,
                  bench::median(wall));
    bench::at_most("scene logic frame CPU", bench::median(cpu), TARGET_MS, "ms", detail);
    bench::at_most("heap allocations a logic frame", double(allocs) / double(std::max<int64_t>(frames, 1)),
                   TARGET_ALLOCS, "allocs", "the game's own code and its libraries, without the render");
}
BENCHMARK(BM_SceneLogicFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

const glm::ivec2 kFrame{720, 1280};

void scene_render(Scene& s) {
    engine::Renderer::get().render_frame(s.tree.root(), kFrame);
    glFinish();
}

// The same draws with plain GL: the recorded frame blocks in a buffer of our own, the shadow casters into a
// depth texture of the same size through the depth program, then the main pass through one program with
// that texture bound; depth test and back-face culling on, nothing changed between draws but the model
// matrix and the vertex arrays.
struct Bare {
    GLuint ubo = 0, fbo = 0, depth = 0;
    engine::ShaderProgram *world = nullptr, *caster = nullptr;
    bool init(const engine::RecordedView& v) {
        world = engine::ShaderProgram::get("world").get();
        caster = engine::ShaderProgram::get("depth").get();
        if (!world->ready() || !caster->ready() || v.frame.empty()) return false;
        glGenBuffers(1, &ubo);
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(v.frame.size()), nullptr, GL_DYNAMIC_DRAW);
        if (v.shadow_size.x > 0) {
            glGenTextures(1, &depth);
            glBindTexture(GL_TEXTURE_2D, depth);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, v.shadow_size.x, v.shadow_size.y, 0,
                         GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        return true;
    }
    ~Bare() {
        if (ubo) glDeleteBuffers(1, &ubo);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (depth) glDeleteTextures(1, &depth);
    }
    static void draws(const engine::RecordedView& v, engine::ShaderProgram* prog, bool shadow) {
        prog->use();
        const GLint model = prog->location("u_model");
        for (const engine::RecordedDraw& d : v.draws) {
            if (d.shadow != shadow) continue;
            glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(d.model));
            glBindVertexArray(d.vao);
            if (d.index_type != 0)
                glDrawElements(d.mode, d.vertices, d.index_type,
                               reinterpret_cast<const void*>(size_t(d.first) *
                                                             (d.index_type == GL_UNSIGNED_SHORT ? 2 : 4)));
            else if (d.instances > 0)
                glDrawArraysInstanced(d.mode, d.first, d.vertices, d.instances);
            else
                glDrawArrays(d.mode, d.first, d.vertices);
        }
    }
    void frame(const engine::RecordedView& v) {
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        glVertexAttrib4f(engine::ATTR_INST0, 1, 0, 0, 0);
        glVertexAttrib4f(engine::ATTR_INST1, 0, 1, 0, 0);
        glVertexAttrib4f(engine::ATTR_INST2, 0, 0, 1, 0);
        glVertexAttrib4f(engine::ATTR_INST_COLOR, 1, 1, 1, 1);
        if (fbo) {
            glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(v.shadow_frame.size()), v.shadow_frame.data());
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, v.shadow_size.x, v.shadow_size.y);
            glClear(GL_DEPTH_BUFFER_BIT);
            draws(v, caster, true);
        }
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(v.frame.size()), v.frame.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kFrame.x, kFrame.y);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0 + engine::UNIT_SHADOW);
        glBindTexture(GL_TEXTURE_2D, depth);
        glActiveTexture(GL_TEXTURE0);
        static const glm::vec4 white(1.0f);
        world->use();
        glUniform4fv(world->location("u_albedo"), 1, glm::value_ptr(white));
        draws(v, world, false);
        glBindVertexArray(0);
        glUseProgram(0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glFinish();
    }
};

// The heap allocations of a steady rendered frame as the game makes it, the HUD with the minimap's picture
// shown: the game's own on the main thread (the GL driver's and the window system's left out, printed
// beside) in the logic frame, the HUD's layout and recording, the 3D render and the HUD's submission,
// counted by stage; the buffer swap is the driver's alone.
void judge_frame_allocs(Scene& s) {
    bench::mark_foreign_libraries({"/dri/", "libGL", "libEGL", "libgallium", "libLLVM", "libX11", "libxcb"});
    engine::UiRenderer hud_gl;
    constexpr int FRAMES = 120;
    int64_t logic = 0, hud = 0, render = 0, submit = 0;
    auto count = [](int64_t& into, auto&& work) {
        const int64_t a0 = bench::own_heap_allocs();
        work();
        into += bench::own_heap_allocs() - a0;
    };
    int64_t t0 = 0, o0 = 0;
    for (int i = -10; i < FRAMES; ++i) {
        if (i == 0) {
            logic = hud = render = submit = 0;
            t0 = bench::thread_heap_allocs();
            o0 = bench::own_heap_allocs();
        }
        count(logic, [&] { s.loop->step(1.0 / 60.0); });
        count(hud, [&] {
            s.ui->layout();
            s.canvas.begin(glm::vec2(kFrame), 1.0f);
            s.ui->draw(s.canvas);
        });
        count(render, [&] { engine::Renderer::get().render_frame(s.tree.root(), kFrame); });
        count(submit, [&] { hud_gl.submit(s.canvas, glm::vec2(kFrame), kFrame); });
        glFinish();
        s.win->swap();
    }
    const int64_t driver = (bench::thread_heap_allocs() - t0) - (bench::own_heap_allocs() - o0);
    const bool map_shown = s.main->minimap && s.main->minimap->picture;
    const double n = FRAMES;
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "a frame: logic %.1f, HUD layout and recording %.1f, 3D render %.1f, HUD submission %.1f; "
                  "the driver's beside them %.1f; minimap picture %s",
                  double(logic) / n, double(hud) / n, double(render) / n, double(submit) / n,
                  double(driver) / n, map_shown ? "shown" : "MISSING");
    if (!map_shown) return bench::fail("heap allocations a steady rendered frame", detail);
    bench::at_most("heap allocations a steady rendered frame, the game's own, HUD shown",
                   double(logic + hud + render + submit) / n, TARGET_FRAME_ALLOCS, "allocs", detail);
}

void BM_SceneRenderedFrame(benchmark::State& state) {
    Scene s(true);
    if (!s.win) {
        state.SkipWithError("no display");
        return;
    }
    auto& r = engine::Renderer::get();
    for (auto _ : state) {
        s.frame(1.0 / 60.0);
        scene_render(s);
        s.win->swap();
    }
    state.counters["draw_calls"] = r.stats().draw_calls;
    state.counters["triangles"] = double(r.stats().triangles);
    judge_frame_allocs(s);

    // The scene held still from here on, so both sides draw the same thing; frames alternated, so that a
    // change of machine load hits them alike: the median of each.
    r.record_draws = true;
    scene_render(s);
    r.record_draws = false;
    const engine::RenderStats st = r.stats();
    const engine::RecordedView view = r.recorded_view();
    Bare bare_gl;
    if (!bare_gl.init(view)) {
        state.SkipWithError("no world or depth program");
        return;
    }
    std::vector<double> scene_ms, bare_ms;
    using ms = std::chrono::duration<double, std::milli>;
    for (int i = 0; i < 40; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        scene_render(s);
        auto t1 = std::chrono::steady_clock::now();
        bare_gl.frame(view);
        auto t2 = std::chrono::steady_clock::now();
        scene_ms.push_back(ms(t1 - t0).count());
        bare_ms.push_back(ms(t2 - t1).count());
    }
    std::sort(scene_ms.begin(), scene_ms.end());
    std::sort(bare_ms.begin(), bare_ms.end());
    const double scene = scene_ms[scene_ms.size() / 2], bare = bare_ms[bare_ms.size() / 2];
    std::printf(
        "[bench] play camera 720x1280: %d draw calls, %lld triangles, %d shadow draw calls, %lld shadow "
        "triangles, %d meshes, frame %.2f ms, bare replay of its %zu draws %.2f ms\n",
        st.draw_calls, (long long)st.triangles, st.shadow_draw_calls, (long long)st.shadow_triangles,
        st.mesh_count, scene, view.draws.size(), bare);
    bench::at_most("main-pass draw calls from the play camera", st.draw_calls, 150, "draws");
    char tris[128];
    std::snprintf(tris, sizeof tris, "%lld main + %lld shadow; depth pre-pass %lld more",
                  (long long)st.triangles, (long long)st.shadow_triangles, (long long)st.depth_triangles);
    bench::at_most("triangles per frame from the play camera", double(st.triangles + st.shadow_triangles),
                   TRIANGLE_TARGET, "triangles", tris);
    char detail[96];
    std::snprintf(detail, sizeof detail, "%.2f ms / %.2f ms, medians of 40 alternated frames", scene, bare);
    bench::at_most("game scene frame against the bare draw of its triangles", bare > 0 ? scene / bare : 0.0,
                   1.25, "x", detail);
    bench::at_most("GL vertex memory of the game scene", double(st.vertex_bytes) / (1024.0 * 1024.0), 80.0,
                   "MB");
}
BENCHMARK(BM_SceneRenderedFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exit_code();
}
