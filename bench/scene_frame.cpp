// The play scene's own frame: Main's rules for one frame (no render) with 60 other players, 540 resting
// coins and 5 pets (target <= 1 ms), and one rendered frame of the play camera at 720 x 1280 with its draw
// calls and triangles. Offline services on a private user folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Judge.h"
#include "actors/CoinField.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "scene/Main.h"
#include "services/ServerMessages.h"
#include "services/Services.h"

namespace {

constexpr double TARGET_MS = 1.0;

struct Scene {
    std::unique_ptr<engine::Window> win;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<engine::Ui> ui;
    std::unique_ptr<Services> services;
    engine::SceneTree tree;
    Main* main = nullptr;

    explicit Scene(bool window) {
        std::string dir =
            std::filesystem::temp_directory_path() / ("scene_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        engine::set_env("QUILLORY_USER_DIR", dir + "/");
        engine::set_env("QUILLORY_OFFLINE", "1");
        engine::set_env("QUILLORY_DEV_FRESH", "1");
        engine::set_env("QUILLORY_LEVEL", "main");
        engine::set_env("QUILLORY_SKIP_MENU", "1");
        if (window) {
            engine::WindowConfig cfg;
            cfg.width = 720;
            cfg.height = 1280;
            cfg.hidden = true;
            cfg.vsync = false;
            win = engine::Window::open(cfg);
        }
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        ui = std::make_unique<engine::Ui>(glm::vec2(720, 1280));
        Services::Options o;
        o.loop = loop.get();
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        ui->set_root(tree.root());
        Game& g = game();
        // five pets out
        for (int i = 0; i < 5; ++i) g.add_pet(i % int(std::max<size_t>(g.PETS.size(), 1)));
        // every slot the rules allow, then the rest put out directly (slot unlocks come with roles)
        for (const PetEntry& p : g.pets) g.equip_pet(p.uid, true);
        g.pet_eq.clear();
        for (const PetEntry& p : g.pets) g.pet_eq.push_back(p.uid);
        main = static_cast<Main*>(tree.root()->add_child(std::make_unique<Main>()));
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
    ~Scene() {
        main = nullptr;
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
        loop.reset();
        engine::reset_loop();
    }
    void feed(int64_t ct) {
        for (auto& [sid, r] : main->remotes)
            r->add_sample(r->position.x + 0.3, r->position.z + 0.1, 0.2, double(ct), 0.0);
    }
    void frame(double dt) {
        loop->step(dt);
        ui->layout();
    }
};

void BM_SceneLogicFrame(benchmark::State& state) {
    Scene s(false);
    int64_t ct = 1000;
    int64_t frames = 0;
    double total_us = 0;
    for (auto _ : state) {
        if (frames % 6 == 0) s.feed(ct += 100);
        auto t0 = std::chrono::steady_clock::now();
        s.main->process(1.0 / 60.0);
        auto t1 = std::chrono::steady_clock::now();
        total_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        ++frames;
        // the rest of the frame (flights, tweens, children) outside the measured part
        state.PauseTiming();
        engine::process_frame(1.0 / 60.0);
        engine::end_frame();
        state.ResumeTiming();
    }
    double ms = total_us / double(std::max<int64_t>(frames, 1)) / 1000.0;
    state.counters["remotes"] = double(s.main->remotes.size());
    state.counters["coins"] = double(s.main->field->points.size());
    char detail[96];
    int pets = 0;
    for (auto& pn : s.main->player->pet_nodes) pets += pn.get() ? 1 : 0;
    std::snprintf(detail, sizeof detail, "%zu remotes, %zu coins, %d pets", s.main->remotes.size(),
                  s.main->field->points.size(), pets);
    bench::at_most("scene logic frame", ms, TARGET_MS, "ms", detail);
}
BENCHMARK(BM_SceneLogicFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_SceneRenderedFrame(benchmark::State& state) {
    Scene s(true);
    if (!s.win) {
        state.SkipWithError("no display");
        return;
    }
    auto& r = engine::Renderer::get();
    for (auto _ : state) {
        s.frame(1.0 / 60.0);
        r.render_frame(s.tree.root(), glm::ivec2(720, 1280));
        s.win->swap();
    }
    const auto& st = r.stats();
    state.counters["draw_calls"] = st.draw_calls;
    state.counters["triangles"] = double(st.triangles);
    std::printf("[bench] play camera 720x1280: %d draw calls, %lld triangles, %d shadow draw calls\n",
                st.draw_calls, (long long)st.triangles, st.shadow_draw_calls);
}
BENCHMARK(BM_SceneRenderedFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exit_code();
}
