/*
 * Fills the caller's batch with the whole scenery in one pass, working from the ground up to the
 * pedestal, coins, firs and rocks. Places and sizes are drawn from one seeded generator, so each
 * call builds the same scene. Because the draws share one sequence, adding, removing or reordering
 * one changes everything drawn after it.
 */
#include "ui/MenuStage.h"

#include <cmath>

#include "actors/World.h"
#include "engine/core/Random.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"

namespace {

// A cylinder (or a cone with top 0) of `seg` sides, centred on c, turned about y, with radii and height.
void cyl(Batcher& b, int seg, glm::vec3 c, float turn, float rx, float h, float rz, glm::vec4 col,
         float top = 1.0f) {
    b.add(Low::cyl(seg, top), Low::xf(c, glm::vec3(0, turn, 0), glm::vec3(rx, h, rz)), col);
}

}  // namespace

void MenuStage::scenery(Batcher& b) {
    engine::Rng rng(SEED);
    auto rnd = [&rng](double a, double c) { return float(rng.randf_range(a, c)); };

    // Centred at -0.05 with a height of 0.1, the ground has its top exactly at y 0, where the
    // other pieces stand.
    cyl(b, 40, {0, -0.05f, 0}, 0, 70, 0.1f, 70, World::C_GRASS);

    for (int i = 0; i < 14; ++i) {
        float a = float(rng.randf() * 2 * PI_D);
        // Each draw has its own statement, since C++ leaves the order of function arguments open
        // and the sequence could differ between compilers.
        float r = rnd(4, 16);
        float turn = float(rng.randf() * PI_D);
        float rx = rnd(0.6, 1.6);
        float rz = rnd(0.5, 1.1);
        cyl(b, 9, {r * std::cos(a), 0, r * std::sin(a) - 3}, turn, rx, 0.03f, rz, World::C_SNOW);
    }

    struct Disc {
        float y, r, h;
        glm::vec4 col;
    };
    // The discs overlap slightly in height and end a little higher each time: 0.28, 0.33, 0.345
    // and 0.355. The last is 0.08 narrower than the golden one, which leaves a thin gold ring
    // showing.
    for (const Disc& d :
         {Disc{0.14f, 1.7f, 0.28f, World::C_STONE}, Disc{0.3f, 1.6f, 0.06f, World::C_STONE_L},
          Disc{0.335f, 1.38f, 0.02f, ColorOps::hex("e6a812")}, Disc{0.345f, 1.3f, 0.02f, World::C_STONE_L}})
        cyl(b, 24, {0, d.y, 0}, 0, d.r, d.h, d.r, d.col);

    const glm::vec4 rim = ColorOps::hex("e39a12"), face = ColorOps::hex("ffd23f");
    for (glm::vec3 pile : {glm::vec3(-2.3f, 0, 0.4f), glm::vec3(2.5f, 0, -0.3f), glm::vec3(-1.5f, 0, -1.9f),
                           glm::vec3(1.9f, 0, 1.4f)}) {
        for (int k = 0; k < 6; ++k) {
            float ox = rnd(-0.35, 0.35);
            float oz = rnd(-0.35, 0.35);
            float turn = float(rng.randf() * PI_D);
            // The six coins lie at three heights, 0, 0.05 and 0.1, each used twice.
            float lift = 0.05f * float(k % 3);
            glm::vec3 at = pile + glm::vec3(ox, 0, oz);
            cyl(b, 12, at + glm::vec3(0, 0.04f + lift, 0), turn, 0.28f, 0.06f, 0.28f, rim);
            // The face is narrower than the rim but ends 0.0125 higher, so it shows on top and
            // does not flicker against it.
            cyl(b, 12, at + glm::vec3(0, 0.05f + lift, 0), turn, 0.21f, 0.065f, 0.21f, face);
        }
    }

    for (int i = 0; i < 16; ++i) {
        double k = i / 15.0;
        // The angles run from -0.95 pi to -0.05 pi, give or take 0.1, so the sine stays negative
        // and each fir has a negative z, behind the pedestal.
        float a = float(-0.95 * PI_D + (0.9 * PI_D) * k) + rnd(-0.1, 0.1);
        float r = rnd(9, 15);
        float h = rnd(2.2, 3.6);
        glm::vec3 p(r * std::cos(a), 0, r * std::sin(a));
        cyl(b, 6, p + glm::vec3(0, 0.35f, 0), 0, 0.22f, 0.7f, 0.22f, World::C_TRUNK);
        for (int lv = 0; lv < 3; ++lv) {
            float y = 0.6f + float(lv) * h * 0.25f;
            // Upper tiers are narrower: for h = 3 the widths are about 1.51, 1.13 and 0.76.
            float w = (1.2f - 0.3f * float(lv)) * h * 0.42f;
            cyl(b, 7, p + glm::vec3(0, y + 0.2f * h, 0), a, w, 0.42f * h, w,
                lv == 1 ? World::C_LEAF : World::C_LEAF2, 0.0f);
            // The snow cone's tip ends 0.01 h above the green one, so the cap covers the point.
            cyl(b, 7, p + glm::vec3(0, y + 0.33f * h, 0), a, 0.45f * w, 0.18f * h, 0.45f * w, World::C_SNOW,
                0.0f);
        }
    }

    for (int i = 0; i < 6; ++i) {
        float a = rnd(-0.9 * PI_D, -0.1 * PI_D);
        float r = rnd(5, 8);
        float turn = float(rng.randf() * PI_D);
        float s = rnd(0.7, 1.4);
        b.add(
            Low::sph(7, 5),
            Low::xf({r * std::cos(a), 0.1f, r * std::sin(a)}, {0, turn, 0}, glm::vec3(0.6f, 0.4f, 0.5f) * s),
            World::C_ROCK);
    }
}
