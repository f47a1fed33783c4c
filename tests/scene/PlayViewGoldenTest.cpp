// The play view of the meadow (the 3D scene alone, from the follow camera at 720 x 1280) at the spawn, in the
// piggy fields and in the datacenter, against golden pictures kept in tests/scene/golden: the renderer's
// culling and shadow fitting may change what lies far from the player, never what lies near it.
// QUILLORY_GOLDEN_UPDATE=1 rewrites the golden pictures from this build; QUILLORY_TEST_SHOTS=DIR saves each
// picture and its difference from the golden one.
#include <algorithm>
#include <cmath>

#include "MainFixture.h"
#include "SceneTestSupport.h"
#include "actors/Player.h"
#include "engine/core/Files.h"
#include "engine/platform/Image.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "worlds/GiantPiggy.h"
#include "worlds/MeadowWorld.h"

namespace {

constexpr int W = scenetest::PICTURE_W, H = scenetest::PICTURE_H;
constexpr int DOWN = 4;  // the pictures are compared and kept at a quarter of the size, block averages

engine::Image shrink(const engine::Image& img) {
    engine::Image out(img.width / DOWN, img.height / DOWN);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            glm::ivec4 sum(0);
            for (int dy = 0; dy < DOWN; ++dy)
                for (int dx = 0; dx < DOWN; ++dx) sum += glm::ivec4(img.at(x * DOWN + dx, y * DOWN + dy));
            glm::ivec4 m = (sum + DOWN * DOWN / 2) / (DOWN * DOWN);
            out.set(x, y, glm::u8vec4(m.r, m.g, m.b, 255));
        }
    return out;
}

struct Difference {
    double near_bad = 0.0;   // share of the pixels near the player that differ clearly
    double all_bad = 0.0;    // the same over the whole picture
    double near_mean = 0.0;  // mean channel difference near the player, 0..255
    engine::Image picture;   // the difference, brightened
};

// A pixel differs clearly when one of its channels moved by more than 24 of 255. Near the player: within a
// third of the picture's width of its point on the screen.
Difference compare(const engine::Image& a, const engine::Image& b, glm::vec2 player) {
    Difference d;
    d.picture = engine::Image(a.width, a.height);
    const float r = a.width / 3.0f;
    int near = 0, near_bad = 0, bad = 0;
    double near_sum = 0.0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            glm::ivec4 p(a.at(x, y)), q(b.at(x, y));
            int m = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            bool clear = m > 24;
            bad += clear ? 1 : 0;
            if (glm::distance(glm::vec2(x, y), player) < r) {
                ++near;
                near_bad += clear ? 1 : 0;
                near_sum += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
            }
            uint8_t v = uint8_t(std::min(255, m * 4));
            d.picture.set(x, y, glm::u8vec4(v, v, v, 255));
        }
    d.all_bad = double(bad) / double(a.width * a.height);
    d.near_bad = near ? double(near_bad) / near : 0.0;
    d.near_mean = near ? near_sum / near : 0.0;
    return d;
}

class PlayViewGolden : public scenetest::MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        ASSERT_NE(scenetest::picture_window(), nullptr) << "needs a display (run under xvfb-run)";
        ui.set_window_size({W, H}, {W, H});
        start(false, "main");
        frames(5);
        world = dynamic_cast<MeadowWorld*>(main->world);
        ASSERT_NE(world, nullptr);
    }

    // Puts the player at p (on the ground there), lets the view settle and checks it against its golden.
    void check(const std::string& name, glm::vec2 p) {
        main->_place_player(glm::vec3(p.x, world->height_at(p), p.y), false);
        frames(90);
        scenetest::picture_window()->make_current();
        engine::Renderer::get().render_frame(tree.root(), {W, H}, glm::vec4(0, 0, 0, 1));
        engine::Image shot = shrink(engine::read_framebuffer());
        glm::vec2 at = main->cam->project(main->player->position, glm::vec2(W, H)) / float(DOWN);
        const std::string golden = engine::data_path("tests/scene/golden/play_" + name + ".png");
        const auto shots = engine::env("QUILLORY_TEST_SHOTS");
        if (shots && !shots->empty()) engine::save_png(*shots + "/play_" + name + ".png", shot);
        if (engine::env("QUILLORY_GOLDEN_UPDATE").value_or("").size()) {
            ASSERT_TRUE(engine::save_png(golden, shot));
            return;
        }
        engine::Image want = engine::decode_image(engine::read_file(golden).value_or(""));
        ASSERT_EQ(want.width, shot.width) << golden;
        ASSERT_EQ(want.height, shot.height) << golden;
        Difference d = compare(shot, want, at);
        if (shots && !shots->empty()) engine::save_png(*shots + "/play_" + name + "_diff.png", d.picture);
        EXPECT_LT(d.near_bad, 0.01) << name << ": near the player";
        EXPECT_LT(d.near_mean, 2.0) << name << ": near the player";
        EXPECT_LT(d.all_bad, 0.06) << name << ": whole picture";
    }

    MeadowWorld* world = nullptr;
};

TEST_F(PlayViewGolden, Spawn) {
    check("spawn", glm::vec2(0.0f, 1.5f));
}

TEST_F(PlayViewGolden, PiggyFields) {
    ASSERT_TRUE(std::isfinite(world->piggy().piggy_pos.x));
    check("piggy", glm::vec2(world->piggy().piggy_pos.x, world->piggy().piggy_pos.z + 9.0f));
}

TEST_F(PlayViewGolden, Datacenter) {
    const int b = world->biome_by_id("rig");
    ASSERT_GT(b, 0);
    check("datacenter", world->biome_dir(b) * 95.0f);
}

}  // namespace
