// One character slide move (capsule, gravity, walking) against a world of about 2,000 colliders: a
// wavy triangle-soup ground and a grid of cylinders and turned boxes. Prints the median time of a move
// against the target of 50 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "Judge.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/StaticBody.h"

namespace {

using namespace engine;

constexpr double TARGET_US = 50.0;
constexpr double DT = 1.0 / 60.0;

// Heights stay within 0.4 of zero and depend on x and z alone, so cells that meet at a corner
// compute the same height for it.
float ground_y(float x, float z) {
    return 0.4f * std::sin(x * 0.15f) * std::cos(z * 0.12f);
}

struct Scene {
    // The world is declared before the body because the body is constructed from world.space().
    StaticBody world{"Collision"};
    CharacterBody body{world.space()};
    int colliders = 0;
    float t = 0.0f;
    long moves = 0, grounded = 0, walls = 0;

    Scene() {
        std::vector<glm::vec3> tris;
        const int n = 64;
        // 200 / 64 = 3.125 is exact in a float, so one cell's x1 equals the next cell's x0 and the
        // ground has no cracks between cells.
        const float cell = 200.0f / float(n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                float x0 = -100 + cell * float(i), z0 = -100 + cell * float(j), x1 = x0 + cell,
                      z1 = z0 + cell;
                glm::vec3 a(x0, ground_y(x0, z0), z0), b(x1, ground_y(x1, z0), z0),
                    c(x1, ground_y(x1, z1), z1), d(x0, ground_y(x0, z1), z1);
                tris.insert(tris.end(), {a, b, c, a, c, d});
            }
        }
        // The whole ground, 64 x 64 x 2 = 8192 triangles, goes in as a single shape; the 1980
        // props below are added one by one.
        world.add_shape(CollisionShape::triangles(std::move(tris)));
        // 44 x 45 props 4 m apart; the character walks the lanes between them and bumps into some.
        for (int i = 0; i < 44; ++i) {
            for (int j = 0; j < 45; ++j) {
                glm::vec3 p(-88.0f + 4.0f * float(i), 0.0f, -90.0f + 4.0f * float(j));
                if ((i + j) % 2 == 0) {
                    world.add_shape(CollisionShape::cylinder(p + glm::vec3(0, 1.5f, 0), 0.6f, 3.0f));
                } else {
                    // Translating first and rotating second turns each box about its own centre.
                    // The angle grows by 0.3 rad with i + j, so the walls face many directions.
                    glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.0f), p + glm::vec3(0, 0.6f, 0)),
                                              0.3f * float(i + j), glm::vec3(0, 1, 0));
                    world.add_shape(CollisionShape::box(t, {1.4f, 1.2f, 1.0f}));
                }
            }
        }
        colliders = world.shape_count();
        // x = 2 lies midway between the prop columns at x = 0 and x = 4, so the body starts in a
        // lane.
        body.teleport({2, 1, 2});
    }

    void move() {
        t += float(DT);
        const float speed = 7.0f;
        body.velocity.x = speed * std::cos(0.4f * t);
        body.velocity.z = speed * std::sin(0.31f * t);
        // The floor state here is the one left by the previous move, so gravity builds up only
        // while the body was last in the air.
        if (!body.is_on_floor()) body.velocity.y -= 20.0f * float(DT);
        body.move_and_slide(DT);
        ++moves;
        grounded += body.is_on_floor();
        walls += body.is_on_wall();
        // Sends the body back before it leaves the props, which span x from -88 to 84 and z from
        // -90 to 86. The time t runs on, so the next walk takes another course.
        if (body.position.y < -10.0f || std::fabs(body.position.x) > 80 || std::fabs(body.position.z) > 80)
            body.teleport({2, 1, 2});
    }
};

// Built on the first call and then kept, so the library's repeated calls of the benchmark do not
// rebuild the world. The walk and its counters carry on from the benchmark into median_move_us().
Scene& scene() {
    static Scene s;
    return s;
}

void BM_SlideMove(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.move();
    state.counters["colliders"] = s.colliders;
}
BENCHMARK(BM_SlideMove)->Unit(benchmark::kMicrosecond);

// Median over batches of 100 moves, so a timer read does not weigh on a few microseconds.
double median_move_us() {
    // Fetched before the first timer read, so building the scene is never timed, even if no
    // benchmark ran before.
    Scene& s = scene();
    std::vector<double> us;
    for (int k = 0; k < 200; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) s.move();
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / 100.0);
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double us = median_move_us();
    // The shares cover every move so far, the benchmark's included; the 20,000 moves of
    // median_move_us() keep the divisor above zero.
    const Scene& s = scene();
    char detail[160];
    std::snprintf(detail, sizeof detail, "%d colliders, %.0f%% of moves on the floor, %.0f%% against a wall",
                  s.colliders, 100.0 * double(s.grounded) / double(s.moves),
                  100.0 * double(s.walls) / double(s.moves));
    bench::at_most("slide move", us, TARGET_US, "us", detail);
    benchmark::Shutdown();
    return bench::exit_code();
}
