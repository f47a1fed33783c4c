// Actor pictures: resting coins of every type with a gift box, pull flights of every beam rarity and a
// sale flight mid-air, and emote bubbles over a few figures; each a PNG in the output folder.
//   quillory-actorview [out-folder]   (default /tmp/actorview)
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/EmoteBubbles.h"
#include "actors/Gift.h"
#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Image.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/OutfitModels.h"
#include "kits/UIKit.h"
#include "services/Game.h"

using namespace engine;

namespace {

const glm::ivec2 kSize(960, 640);

// A lit stage with a grass floor, a sun and a camera; the actors go under `stage`.
struct Stage {
    SceneTree tree;
    RenderTarget& rt = *tree.root()->add<RenderTarget>(kSize);
    Camera3D* cam = nullptr;
    Node3D* stage = nullptr;
    Stage() {
        rt.msaa = 4;
        rt.clear_color = ColorOps::hex("53c6ec");
        auto* env = rt.add<WorldEnvironment>();
        env->environment->ambient_color = ColorOps::hex("e6f2ff");
        env->environment->ambient_energy = 0.7f;
        auto* sun = rt.add<DirectionalLight3D>();
        sun->look_at(glm::normalize(glm::vec3(0.4f, -0.8f, -0.45f)));
        sun->shadow = true;
        sun->shadow_opacity = 0.45f;
        sun->shadow_max_distance = 40.0f;
        cam = rt.add<Camera3D>();
        cam->current = true;
        cam->fov = 50.0f;
        Batcher b;
        b.add(Low::box(), Low::xf({0, -0.05f, 0}, {}, {60, 0.1f, 60}), ColorOps::hex("6dd14f"));
        auto* ground = b.instance(&rt);
        ground->name = "Ground";
        stage = rt.add<Node3D>("Stage");
    }
    void look(glm::vec3 from, glm::vec3 at) {
        cam->position = from;
        cam->look_at(at);
    }
    Image shot() {
        Renderer::get().render_target(rt);
        return rt.read_pixels();
    }
};

// Every node under n advances one frame (the stage has no scene tree of its own).
void tick(Node* n, double dt) {
    n->process(dt);
    for (const auto& c : n->children()) tick(c.get(), dt);
}

bool save(const std::string& dir, const char* name, const Image& img) {
    std::string path = dir + "/" + name;
    bool ok = !img.empty() && save_png(path, img);
    std::printf("[actorview] %s %s\n", ok ? "saved" : "failed", path.c_str());
    return ok;
}

// A plain standing figure for the bubbles to float over.
MeshInstance3D* figure(Node* parent, glm::vec3 at, glm::vec4 shirt) {
    Batcher b;
    OutfitModels::body(b);
    OutfitModels::shirt(b, shirt);
    b.add(Low::cyl(8), Low::xf({0.13f, 0.45f, 0}, {}, {0.12f, 0.9f, 0.12f}), ColorOps::hex("2d3e50"));
    b.add(Low::cyl(8), Low::xf({-0.13f, 0.45f, 0}, {}, {0.12f, 0.9f, 0.12f}), ColorOps::hex("2d3e50"));
    auto* n = b.instance(parent);
    n->material_override = Low::plain_material();
    n->position = at;
    return n;
}

// Straight-alpha overlay over an opaque picture of the same size.
void composite(Image& base, const Image& over) {
    if (over.width != base.width || over.height != base.height) return;
    for (size_t i = 0; i + 3 < base.rgba.size(); i += 4) {
        float a = over.rgba[i + 3] / 255.0f;
        for (int k = 0; k < 3; ++k)
            base.rgba[i + k] = uint8_t(std::lround(over.rgba[i + k] * a + base.rgba[i + k] * (1 - a)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp/actorview";
    make_dirs(dir);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        log("actorview", "no video: %s", SDL_GetError());
        return 1;
    }
    WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    cfg.hidden = true;
    auto win = Window::open(cfg);
    if (!win) return 1;
    ManualClock clk(100.0);
    set_clock(&clk);
    Game g;
    if (!g.load_economy_from(data_path("data/economy.json"), data_path("data/coin_points.json"), ""))
        return 1;
    g.unlocked_biomes.clear();
    for (size_t b = 0; b < g.BIOMES.size(); ++b) g.unlocked_biomes.push_back(int(b));
    Renderer::get().time = 1.3;
    bool ok = true;

    {  // Resting coins: one row per coin type, a gift box on the right, and one coin popping back.
        Stage s;
        auto* field = s.stage->add<CoinField>();
        field->game = &g;
        std::vector<CoinSpot> spots;
        int n = int(g.COIN_TYPES.size());
        for (int t = 0; t < n; ++t)
            for (int k = 0; k < 3; ++k)
                spots.push_back({float(t % 6) * 1.6f - 4.0f, float(t / 6) * 2.4f + k * 0.8f, t});
        field->setup(spots);
        auto* gift = s.stage->add<Gift>();
        gift->base = glm::vec3(6.0f, 0, 1.5f);
        gift->enter_tree();
        for (int i = 0; i < 20; ++i) tick(s.stage, 0.03);
        s.look({1.0f, 4.2f, 10.0f}, {1.0f, 0.4f, 2.0f});
        ok &= save(dir, "coins.png", s.shot());
        std::printf("[actorview] coins: %d spots in %d sets, %d coin types\n", int(spots.size()),
                    field->set_count(), n);
    }

    {  // Pull flights of every beam rarity toward their tips, and a sale flight arcing to the pad.
        Stage s;
        std::vector<int> by_rarity;
        for (int r = 0; r <= 5; ++r)
            for (size_t m = 0; m < g.MAGNETS.size(); ++m)
                if (g.MAGNETS[m].rarity == r) {
                    by_rarity.push_back(int(m));
                    break;
                }
        std::vector<Coin*> coins;
        for (size_t i = 0; i < by_rarity.size(); ++i) {
            float x = float(i) * 2.2f - 5.5f;
            auto* holder = figure(s.stage, {x, 0, -1.5f}, ColorOps::hex("3a7bd5"));
            auto* c = s.stage->add<Coin>();
            c->game = &g;
            c->enter_tree();
            glm::vec3 tip = holder->position + glm::vec3(0.35f, 1.2f, 0.6f);
            c->launch(
                {x + 0.8f, 0.66f, 2.5f}, holder, [tip] { return tip; }, by_rarity[i], false, int(i), -1,
                int(i * 2) % int(g.COIN_TYPES.size()));
            coins.push_back(c);
        }
        auto* sale = s.stage->add<Coin>();
        sale->game = &g;
        sale->enter_tree();
        sale->launch_to({-2.0f, 1.0f, 5.0f}, {1.5f, 0.2f, 5.5f}, 3);
        for (int i = 0; i < 4; ++i) {
            clk.advance(0.03);
            tick(s.stage, 0.03);
        }
        s.look({0.0f, 3.0f, 8.5f}, {0.0f, 1.0f, 0.5f});
        ok &= save(dir, "flights.png", s.shot());
        std::printf("[actorview] sale active=%d at (%.2f %.2f %.2f) scale %.2f\n", int(sale->active),
                    sale->position.x, sale->position.y, sale->position.z, sale->scale.x);
        for (Coin* c : coins)
            std::printf("[actorview] pull rarity=%d beam=%d at (%.2f %.2f %.2f)\n", c->rarity(),
                        int(c->beam_on()), c->position.x, c->position.y, c->position.z);
    }

    {  // Emote bubbles over three figures at different distances, plus one behind the camera.
        Stage s;
        auto* a = figure(s.stage, {-1.5f, 0, 2.0f}, ColorOps::hex("e8413a"));
        auto* b = figure(s.stage, {1.8f, 0, -6.0f}, ColorOps::hex("2fbf71"));
        auto* c = figure(s.stage, {-4.0f, 0, -16.0f}, ColorOps::hex("ffb21f"));
        auto* d = figure(s.stage, {0.0f, 0, 14.0f}, ColorOps::hex("3a7bd5"));
        s.look({0.0f, 3.2f, 9.0f}, {0.0f, 2.0f, -2.0f});
        Image scene = s.shot();
        Ui ui{glm::vec2(kSize)};
        Node root;
        ui.set_root(&root);
        auto* bubbles = root.add<EmoteBubbles>();
        bubbles->enter_tree();
        bubbles->camera = Weak<Camera3D>(s.cam);
        const std::vector<std::pair<Node3D*, int>> who = {{a, 0}, {b, 1}, {c, 2}, {d, 0}};
        for (auto [p, e] : who) {
            const EmoteDef& em = g.EMOTES[size_t(e) % g.EMOTES.size()];
            bubbles->show_for(p, em.say, ColorOps::hex(em.color), em.dur);
        }
        bubbles->process(0.5);
        ui.layout();
        Canvas canvas;
        canvas.begin(glm::vec2(kSize), 1.0f);
        ui.draw(canvas);
        Image over = render_canvas_to_image(canvas, glm::vec2(kSize), kSize);
        composite(scene, over);
        ok &= save(dir, "bubbles.png", scene);
        std::printf("[actorview] bubbles drawn=%d of %d\n", int(bubbles->placed(glm::vec2(kSize)).size()),
                    int(bubbles->items().size()));
    }

    set_clock(nullptr);
    win.reset();
    SDL_Quit();
    return ok ? 0 : 1;
}
