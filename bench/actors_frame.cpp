// One play-scene frame of the actors: 540 resting coins (some returning, some popping), 48 coins in
// flight, 60 remote figures replaying their poses and drawn by the crowd, 20 pets following on a world
// with colliders. Target: at most 1 ms a frame. Also prints how many draws the crowd takes.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "Judge.h"
#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Crowd.h"
#include "actors/Pet.h"
#include "actors/Player.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Random.h"
#include "engine/net/FakeHttp.h"
#include "engine/physics/StaticBody.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "services/Services.h"

namespace {

constexpr double TARGET_MS = 1.0;
// Simulated time a frame, fixed at 1/60 s, so the work of a step does not depend on how fast the
// machine runs it.
constexpr double DT = 1.0 / 60.0;
constexpr int LOOKS = 6;

// The world that all measurements share. The constructor builds it and step() moves it one frame
// on. Members are destroyed in reverse order, so the services go before the loop, and both before
// the tree, the http client and the clock they were given pointers to. The raw pointers own
// nothing: the nodes belong to the tree or, for pets, to their player's pet_nodes.
struct Scene {
    engine::ManualClock clk{100.0};
    engine::FakeHttpClient http;
    engine::SceneTree tree;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
    engine::RenderTarget* view = nullptr;
    CoinField* field = nullptr;
    Crowd* crowd = nullptr;
    std::vector<Coin*> coins;
    std::vector<Player*> remotes;
    std::vector<Pet*> pets;
    std::shared_ptr<engine::PhysicsSpace> space = std::make_shared<engine::PhysicsSpace>();
    engine::Rng rng{5};
    int64_t frame = 0;
    int landed = 0;

    Scene() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/quillory-bench-XXXXXX";
        std::string dir = std::string(mkdtemp(tmpl)) + "/";
        engine::set_env("QUILLORY_USER_DIR", dir);
        engine::set_env("QUILLORY_OFFLINE", "1");
        // Installed before the services and actors are built, so none of them starts out on
        // another clock. It stands still until step() advances it.
        engine::set_clock(&clk);
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        Services::Options o;
        o.loop = loop.get();
        o.net_transport.http = &http;
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        Game& g = services->game();
        g.set_file_writes(false);
        for (size_t b = 0; b < g.BIOMES.size(); ++b) g.unlocked_biomes.push_back(int(b));

        view = tree.root()->add<engine::RenderTarget>(glm::ivec2(640, 480));
        auto* cam = view->add<engine::Camera3D>();
        cam->current = true;
        cam->position = {0, 40, 60};
        cam->look_at({0, 0, 0});
        // The ground and its boxes go into the same physics space that the pets are given below.
        // The boxes lie within 40 units of the centre, around the circles of radius 20 that the
        // figures walk.
        auto* ground = view->add<engine::StaticBody>("Ground", space);
        ground->add_shape(engine::CollisionShape::plane({0, 1, 0}, 0.0f));
        for (int i = 0; i < 40; ++i)
            ground->add_shape(engine::CollisionShape::box(
                glm::translate(glm::mat4(1.0f),
                               glm::vec3(rng.randf_range(-40, 40), 1, rng.randf_range(-40, 40))),
                {1.5f, 2, 1.5f}));

        field = view->add<CoinField>();
        std::vector<CoinSpot> spots;
        // Spots cycle through the coin types by index; std::max keeps the modulo from dividing by
        // zero if there are no types.
        int types = int(g.COIN_TYPES.size());
        for (int i = 0; i < 540; ++i)
            spots.push_back(
                {float(rng.randf_range(-60, 60)), float(rng.randf_range(-60, 60)), i % std::max(types, 1)});
        field->setup(spots);

        crowd = view->add<Crowd>();
        // Players share starter gear and popular buys: six outfits (hat, shoes, shirt, pants, magnet, bag).
        const int outfits[LOOKS][6] = {{0, 0, 0, 0, -1, -1}, {0, 0, 1, 1, 0, 0}, {1, 1, 2, 1, 1, 0},
                                       {2, 1, 3, 2, 2, 1},   {0, 0, 4, 3, 3, 2}, {3, 2, 5, 4, 4, 3}};
        // Figures 0, 6, 12 and so on wear the same outfit, ten figures to each of the six. The
        // remote flag is set before the node joins the tree.
        for (int i = 0; i < 60; ++i) {
            auto up = std::make_unique<Player>();
            up->remote = true;
            Player* p = static_cast<Player*>(view->add_child(std::move(up)));
            const int* o = outfits[i % LOOKS];
            p->set_remote_magnet(o[4]);
            p->set_remote_bag(o[5]);
            p->set_remote_look(engine::Json::array({o[0], o[1], o[2], o[3]}));
            p->snap_to(rng.randf_range(-30, 30), rng.randf_range(-30, 30), 0.0);
            remotes.push_back(p);
        }
        // Five of them walk with four pets each.
        for (int o = 0; o < 5; ++o) {
            Pet::sync(remotes[size_t(o)], {o % int(g.PETS.size()), 1, 2, 3}, view);
            for (auto& w : remotes[size_t(o)]->pet_nodes) {
                w.get()->space = space;
                pets.push_back(w.get());
            }
        }
        for (int i = 0; i < 48; ++i) {
            Coin* c = view->add<Coin>();
            // The handler captures this, so the scene must not move or be copied; scene() keeps it
            // in a static.
            c->collected.connect([this](Coin*) { ++landed; });
            coins.push_back(c);
        }
        // 120 steps are 2 s of simulated time, as long as a taken coin stays away, so the first
        // ones are due back when measuring starts.
        for (int i = 0; i < 120; ++i) step();  // into the steady state: returns and pops under way
    }

    // Runs one frame by calling the actors directly. The order matters: figures move first, then
    // the crowd reads them and the pets follow them, so both see this frame's poses.
    void step() {
        clk.advance(DT);
        ++frame;
        double ms = clk.now() * 1000.0;
        // Poses arrive at 10 Hz for everyone.
        if (frame % 6 == 0)
            for (size_t i = 0; i < remotes.size(); ++i) {
                // Each figure circles with its own phase. Six frames turn it by 0.06 rad, 1.2
                // units along the circle between two poses. Samples are stamped 80 ms in the past,
                // as if they had travelled.
                float a = float(frame) * 0.01f + float(i);
                remotes[i]->add_sample(20 * std::cos(a), 20 * std::sin(a), a, ms - 80.0);
            }
        // The magnet takes a coin every frame; each comes back 2 s later.
        int taken = int(frame % 540);
        // The index sweeps all 540 coins in 9 s, well over the 2 s absence, so a coin is normally
        // back before its next turn.
        if (field->is_alive(taken)) field->take(taken, 2.0);
        for (size_t i = 0; i < coins.size(); ++i) {
            Coin* c = coins[i];
            // A flyer that has finished is launched again in the same frame, which keeps 48 in the
            // air. Coin 47 starts from spot 47 * 11 = 517, so no two flyers share a spot.
            if (!c->active) {
                Player* to = remotes[i % remotes.size()];
                c->launch(field->world_pos(int(i * 11 % 540)), to, i % 3 == 0, int(i), -1, int(i % 5), 1.0,
                          1);
            }
            c->process(DT);
        }
        field->process(DT);
        for (Player* p : remotes) p->remote_tick(DT);
        crowd->update(remotes);
        for (Pet* p : pets) p->process(DT);
    }
};

// Built on first use, warm-up included. Callers fetch it before they start timing, so the set-up
// is not measured, and each carries on from the state the previous one left.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_ActorsFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.step();
    // A running total since the scene was built, warm-up and earlier runs included, not a figure
    // per iteration.
    state.counters["flights_landed"] = s.landed;
}
BENCHMARK(BM_ActorsFrame)->Unit(benchmark::kMicrosecond);

// Instructions retired while fn runs, or -1 when the counter is not available here.
template <class F>
long long instructions(F fn) {
    perf_event_attr pe{};
    pe.type = PERF_TYPE_HARDWARE;
    pe.size = sizeof pe;
    pe.config = PERF_COUNT_HW_INSTRUCTIONS;
    pe.disabled = 1;
    pe.exclude_kernel = 1;
    pe.exclude_hv = 1;
    // Pid 0 and cpu -1 count the calling thread on whichever CPU it runs; work on other threads is
    // not included.
    int fd = int(syscall(SYS_perf_event_open, &pe, 0, -1, -1, 0));
    if (fd < 0) {
        // fn still runs without a counter, so its effects do not depend on the machine's
        // permissions.
        fn();
        return -1;
    }
    ioctl(fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
    fn();
    ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
    long long n = -1;
    if (read(fd, &n, sizeof n) != sizeof n) n = -1;
    close(fd);
    return n;
}

// Takes 120 samples, each the mean of ten frames, so that every sample holds one or two of the
// pose arrivals that come each sixth frame. The median keeps a few interrupted samples from
// shifting the result.
double median_frame_ms() {
    Scene& s = scene();
    std::vector<double> ms;
    for (int k = 0; k < 120; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) s.step();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / 10.0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Draw calls of the crowd alone: everything else in the view is hidden for one render.
int crowd_draws() {
    Scene& s = scene();
    engine::WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    cfg.hidden = true;
    auto win = engine::Window::open(cfg);
    // Without a window nothing can be rendered; -1 then appears in the printed line as the draw
    // count.
    if (!win) return -1;
    for (const auto& c : s.view->children())
        if (c.get() != s.crowd && dynamic_cast<engine::Camera3D*>(c.get()) == nullptr) c->visible = false;
    s.crowd->visible = true;
    // Clears the counters so that draw_calls covers just the render that follows.
    engine::Renderer::get().reset_stats();
    engine::Renderer::get().render_target(*s.view);
    int n = engine::Renderer::get().stats().draw_calls;
    for (const auto& c : s.view->children()) c->visible = true;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Measured apart from the library's run, so the target is judged even when a command-line
    // filter skips the benchmark.
    const double ms = median_frame_ms();
    const long long ins = instructions([] { scene().step(); });
    char ins_text[48] = "instructions n/a";
    if (ins >= 0) std::snprintf(ins_text, sizeof ins_text, "%lld instructions", ins);
    char detail[160];
    std::snprintf(detail, sizeof detail, "540 resting coins, 48 flyers, 60 remote figures, 20 pets; %s",
                  ins_text);
    bench::at_most("actors frame", ms, TARGET_MS, "ms", detail);
    // Comes after the timing, since it opens a window and changes visibility. The count is printed
    // but not judged.
    const int draws = crowd_draws();
    std::printf("[bench] crowd of 60 remote figures in %d outfits: %d draw calls (%d instanced sets shown)\n",
                LOOKS, draws, scene().crowd->drawn_sets());
    benchmark::Shutdown();
    return bench::exit_code();
}
