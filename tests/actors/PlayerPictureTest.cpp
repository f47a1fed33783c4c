// The figure drawn off screen in three looks: every part joins the body (one silhouette) and is lit.
// With QUILLORY_PICTURES set to a folder the pictures are saved there.
#include <gtest/gtest.h>

#include <queue>

#include "actors/RarityFX.h"
#include "engine/core/Files.h"
#include "engine/platform/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "kits/ColorOps.h"
#include "tests/actors/PlayerTestSupport.h"
#include "tests/engine/render/GLTestWindow.h"

namespace {

using PlayerPicture = playertest::PlayerEnv;
// In bytes this is about (51, 153, 230), the numbers is_bg compares with. The two must change
// together, or the whole picture would count as figure.
const glm::vec4 BG(0.2f, 0.6f, 0.9f, 1.0f);

// Adds up the differences of the three channels and ignores alpha. (55, 150, 233) is 4 + 3 + 3 =
// 10 away and still background, while a sum of 12 is already figure. A figure part painted close
// to this blue would be taken for a hole.
bool is_bg(glm::u8vec4 c) {
    return std::abs(int(c.r) - 51) + std::abs(int(c.g) - 153) + std::abs(int(c.b) - 230) < 12;
}

// Figure pixels, and how many of them the largest 4-connected patch holds.
std::pair<int, int> silhouette(const engine::Image& img) {
    const int w = img.width, h = img.height;
    std::vector<int> seen(size_t(w * h), 0);
    int total = 0, best = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (is_bg(img.at(x, y))) continue;
            // Counted before the seen test, so pixels that an earlier flood already reached still
            // enter the total, once each.
            ++total;
            if (seen[size_t(y * w + x)]) continue;
            int n = 0;
            std::queue<glm::ivec2> q;
            q.push({x, y});
            // Marked when queued, not when taken out; otherwise two neighbours could queue the
            // same pixel and n would count it twice.
            seen[size_t(y * w + x)] = 1;
            while (!q.empty()) {
                auto p = q.front();
                q.pop();
                ++n;
                // Diagonals are left out, so two areas that touch only at a corner count as
                // separate patches.
                const glm::ivec2 nb[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto d : nb) {
                    glm::ivec2 r = p + d;
                    // Must come before the index is built: x = -1 would otherwise land on the last
                    // pixel of the row above.
                    if (r.x < 0 || r.y < 0 || r.x >= w || r.y >= h) continue;
                    size_t i = size_t(r.y * w + r.x);
                    if (seen[i] || is_bg(img.at(r.x, r.y))) continue;
                    seen[i] = 1;
                    q.push(r);
                }
            }
            best = std::max(best, n);
        }
    return {total, best};
}

}  // namespace

TEST_F(PlayerPicture, FiguresInThreeLooksAreJoinedAndLit) {
    REQUIRE_GL();
    // Replaces the small economy that SetUp applied, since the looks below use indices as high as
    // 12.
    ASSERT_TRUE(game().load_economy_from(engine::data_path("data/economy.json"),
                                         engine::data_path("data/coin_points.json"), ""));
    game().economy_changed.emit();
    auto* rt = tree.root()->add<engine::RenderTarget>(glm::ivec2(360, 480));
    rt->clear_color = BG;
    auto* env = rt->add<engine::WorldEnvironment>();
    env->environment->ambient_color = glm::vec4(0.9f, 0.95f, 1.0f, 1.0f);
    env->environment->ambient_energy = 0.6f;
    auto* sun = rt->add<engine::DirectionalLight3D>();
    sun->look_at(glm::normalize(glm::vec3(0.4f, -0.8f, -0.45f)));
    auto* cam = rt->add<engine::Camera3D>();
    cam->current = true;
    cam->fov = 40.0f;
    struct Look {
        const char* name;
        std::array<int, 4> look;
        int magnet, bag;
        float yaw;
    };
    // Yaw is in radians: 0.6, 2.5 and 3.6 are about 34, 143 and 206 degrees, so the figures are
    // seen from different sides.
    const Look looks[] = {{"default", {0, 0, 0, 0}, -1, -1, 0.6f},
                          {"worker", {3, 4, 2, 1}, 5, 3, 2.5f},
                          {"wizard", {8, 7, 5, 3}, 12, 8, 3.6f}};
    const char* out = std::getenv("QUILLORY_PICTURES");
    for (const auto& l : looks) {
        auto up = std::make_unique<Player>();
        // The look is complete before add_child puts the figure into the scene. The render target
        // then owns it and p is only borrowed.
        up->showcase = true;
        up->custom_look = true;
        up->look_idx = l.look;
        up->magnet_idx = l.magnet;
        up->bag_idx = l.bag;
        Player* p = static_cast<Player*>(rt->add_child(std::move(up)));
        p->model->rotation.y = l.yaw;
        tree.process(0.3);
        cam->position = {0.0f, 1.6f, 5.2f};
        cam->look_at({0.0f, 1.25f, 0.0f});
        engine::Renderer::get().render_target(*rt);
        engine::Image img = rt->read_pixels();
        if (out) engine::save_png(std::string(out) + "/player_" + l.name + ".png", img);
        // Rarity effects float free of the figure (orbiting gems); judge the figure without them.
        for (RarityFX* fx : {p->magnet_fx, p->pack_fx})
            if (fx) fx->visible = false;
        // Drawn a second time because img still shows the effects; the saved picture keeps them.
        engine::Renderer::get().render_target(*rt);
        img = rt->read_pixels();
        auto [total, best] = silhouette(img);
        // 8000 of 360 x 480 = 172800 pixels is just under 5 percent. Without this check an empty
        // picture would pass the next one, as 0 >= 0.
        EXPECT_GT(total, 8000) << l.name;
        // Integer arithmetic: with 20000 figure pixels the largest patch needs 19800, which leaves
        // one percent for stray edge pixels.
        EXPECT_GE(best, total * 99 / 100) << l.name << ": a part floats apart from the figure";
        // Lit: the figure is not drawn black.
        double lum = 0.0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (!is_bg(img.at(x, y)))
                    lum += 0.2126 * img.at(x, y).r + 0.7152 * img.at(x, y).g + 0.0722 * img.at(x, y).b;
        // The mean luminance of the figure's pixels on a 0 to 255 scale. The max avoids dividing
        // by zero when nothing was drawn.
        EXPECT_GT(lum / std::max(total, 1), 60.0) << l.name;
        // Without this the next look would be drawn together with this one at the same spot.
        rt->remove_child(p);
    }
}
