// Actor pictures: resting coins of every type with a gift box, pull flights of every beam rarity and a
// sale flight mid-air, emote bubbles over a few figures, a crowd of remote figures in varied looks and the
// pets of every body plan in formation around their owner; each a PNG in the output folder.
//   quillory-actorview [out-folder]   (default /tmp/actorview)
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Crowd.h"
#include "actors/EmoteBubbles.h"
#include "actors/Gift.h"
#include "actors/JumpButton.h"
#include "actors/Pet.h"
#include "actors/Player.h"
#include "actors/TouchStick.h"
#include "actors/World.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainLoop.h"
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
#include "services/Services.h"

using namespace engine;

namespace {

// Shared by the render target, the UI and the canvas, because composite does nothing when its two
// pictures differ in size.
const glm::ivec2 kSize(960, 640);

// A lit stage with a grass floor, a sun and a camera; the actors go under `stage`.
struct Stage {
    // The tree must stay declared before rt, whose initializer adds the target to the tree's root.
    // Members are built in this order. The pointers cam and stage are borrowed from the tree and
    // end with it.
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
        // The slab is 0.1 thick and centred at -0.05, so its top is at y = 0, where the actors
        // stand.
        b.add(Low::box(), Low::xf({0, -0.05f, 0}, {}, {60, 0.1f, 60}), ColorOps::hex("6dd14f"));
        auto* ground = b.instance(&rt);
        // The islands picture finds the floor by this name to hide it.
        ground->name = "Ground";
        stage = rt.add<Node3D>("Stage");
    }
    void look(glm::vec3 from, glm::vec3 at) {
        // The position comes first, since look_at aims from where the camera stands.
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

// An empty image counts as a failure without trying to write it. The result is also printed, so a
// failed picture can be told from the others in the output. The folder must already exist.
bool save(const std::string& dir, const char* name, const Image& img) {
    std::string path = dir + "/" + name;
    bool ok = !img.empty() && save_png(path, img);
    std::printf("[actorview] %s %s\n", ok ? "saved" : "failed", path.c_str());
    return ok;
}

// A plain standing figure for the bubbles to float over.
MeshInstance3D* figure(Node* parent, glm::vec3 at, glm::vec4 shirt) {
    // All parts go into one batch and become a single mesh instance owned by the parent. The legs
    // are 0.9 high and centred at 0.45, so the feet touch y = 0 and `at` is the point the figure
    // stands on.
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
    // Pictures of different sizes leave the base untouched, without a message.
    if (over.width != base.width || over.height != base.height) return;
    for (size_t i = 0; i + 3 < base.rgba.size(); i += 4) {
        // Alpha 128 is about 0.502, so 200 over 100 gives 100.4 + 49.8, rounded to 150. The base
        // keeps its own alpha, which is why it has to be opaque.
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
    // The window can be tiny and hidden because the pictures are read from render targets of kSize
    // and not from its surface.
    cfg.width = 64;
    cfg.height = 64;
    cfg.hidden = true;
    auto win = Window::open(cfg);
    if (!win) return 1;
    // Time moves only when a block advances this clock, so flights and movement samples do not
    // depend on how long rendering takes.
    ManualClock clk(100.0);
    set_clock(&clk);
    // Offline services on a headless loop in a private folder: the figures read the live game's tables.
    char tmpl[] = "/tmp/quillory-actorview-XXXXXX";
    // mkdtemp writes the final name into its argument, so tmpl has to be a writable array. Both
    // variables are set before Services is constructed, so they are in place for whatever it reads
    // at start.
    set_env("QUILLORY_USER_DIR", std::string(mkdtemp(tmpl)) + "/");
    set_env("QUILLORY_OFFLINE", "1");
    SceneTree services_tree;
    MainLoop loop(nullptr);
    loop.set_tree(&services_tree);
    // Services gets plain pointers to the loop and this client. Both are declared before it, so
    // they are destroyed after it.
    FakeHttpClient http;
    Services::Options opt;
    opt.loop = &loop;
    opt.net_transport.http = &http;
    opt.audio_device = false;
    Services services(std::move(opt));
    Game& g = services.game();
    // Writes are switched off before the biome list is changed, so unlocking everything for the
    // pictures is not stored.
    g.set_file_writes(false);
    g.unlocked_biomes.clear();
    for (size_t b = 0; b < g.BIOMES.size(); ++b) g.unlocked_biomes.push_back(int(b));
    // One fixed render time is set for all the pictures, so they do not depend on when the tool
    // runs.
    Renderer::get().time = 1.3;
    bool ok = true;

    {  // Resting coins: one row per coin type, a gift box on the right, and one coin popping back.
        // Each picture has its own block and stage, so its actors are gone before the next one
        // starts.
        Stage s;
        auto* field = s.stage->add<CoinField>();
        field->game = &g;
        std::vector<CoinSpot> spots;
        int n = int(g.COIN_TYPES.size());
        // Six types share a band, with three coins of a type one behind the other. Type 7 with k =
        // 2 lands at x = 1.6 - 4.0 = -2.4 and z = 2.4 + 1.6 = 4.0.
        for (int t = 0; t < n; ++t)
            for (int k = 0; k < 3; ++k)
                spots.push_back({float(t % 6) * 1.6f - 4.0f, float(t / 6) * 2.4f + k * 0.8f, t});
        field->setup(spots);
        auto* gift = s.stage->add<Gift>();
        gift->base = glm::vec3(6.0f, 0, 1.5f);
        // Called by hand once base is set, so the gift has its place before it starts.
        gift->enter_tree();
        for (int i = 0; i < 20; ++i) tick(s.stage, 0.03);
        s.look({1.0f, 4.2f, 10.0f}, {1.0f, 0.4f, 2.0f});
        ok &= save(dir, "coins.png", s.shot());
        std::printf("[actorview] coins: %d spots in %d sets, %d coin types\n", int(spots.size()),
                    field->set_count(), n);
    }

    {  // The islands world with resting coins of every type on walkable ground, seen from above.
        Stage s;
        auto* world = static_cast<World*>(s.stage->add_child(World::create("islands")));
        // World::create returns an unbuilt world, so build has to run before the spawn, height and
        // walkable queries below.
        world->build();
        if (Node* floor = s.rt.find("Ground", false)) floor->visible = false;
        auto* field = s.stage->add<CoinField>();
        field->game = &g;
        std::vector<CoinSpot> spots;
        int n = int(g.COIN_TYPES.size());
        // Rows of coins on the walkable ground around the first spawn point, one type after another.
        glm::vec2 at = world->random_spawn_point(glm::vec2(0), 0.0f, true);
        // Walks a grid 12 cells wide and keeps the usable ones: i = 25 is column 1, row 2, an
        // offset of (-6.6, -2.8). The cap of 2000 ends the search when there is too little free
        // ground, which leaves fewer coins.
        for (int i = 0; spots.size() < size_t(n * 3) && i < 2000; ++i) {
            glm::vec2 p = at + glm::vec2(float(i % 12) * 1.4f - 8.0f, float(i / 12) * 1.6f - 6.0f);
            // The type follows from the number of accepted spots and not from i, so rejected cells
            // do not break the groups of three: the seventh accepted spot gets type 6 / 3 = 2.
            if (world->is_walkable(p) && world->is_clear(p, 0.4f))
                spots.push_back({p.x, p.y, int(spots.size() / 3) % n});
        }
        field->setup(spots, world);
        for (int i = 0; i < 10; ++i) tick(s.stage, 0.03);
        // A ground point is a vec2 whose y is the world's z; the height goes in between.
        glm::vec3 c(at.x, world->height_at(at), at.y);
        s.look(c + glm::vec3(0, 9.0f, 13.0f), c + glm::vec3(0, 0, 1.0f));
        ok &= save(dir, "islands_coins.png", s.shot());
        std::printf("[actorview] islands: %d coins of %d types in %d sets\n", int(spots.size()), n,
                    field->set_count());
    }

    {  // Pull flights of every beam rarity toward their tips, and a sale flight arcing to the pad.
        Stage s;
        std::vector<int> by_rarity;
        // Takes the first magnet of each rarity from 0 to 5. A rarity without a magnet is skipped,
        // so a position in by_rarity is not always the rarity itself.
        for (int r = 0; r <= 5; ++r)
            for (size_t m = 0; m < g.MAGNETS.size(); ++m)
                if (g.MAGNETS[m].rarity == r) {
                    by_rarity.push_back(int(m));
                    break;
                }
        std::vector<Coin*> coins;
        for (size_t i = 0; i < by_rarity.size(); ++i) {
            // Six holders stand 2.2 apart from -5.5 to 5.5, centred on x = 0.
            float x = float(i) * 2.2f - 5.5f;
            auto* holder = figure(s.stage, {x, 0, -1.5f}, ColorOps::hex("3a7bd5"));
            auto* c = s.stage->add<Coin>();
            c->game = &g;
            c->enter_tree();
            // The tip is computed once and copied into the callback, which the coin may call after
            // this loop pass has ended. That holds because the holder does not move.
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
        // Clock and nodes advance together by the same step. The total of 0.12 s is short, so the
        // picture shows the coins on their way.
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
        // The scene is taken first. The bubbles are drawn on a separate canvas and laid over it
        // afterwards.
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
        // One step of half a second moves the bubbles past their start before they are laid out
        // and drawn.
        bubbles->process(0.5);
        ui.layout();
        Canvas canvas;
        canvas.begin(glm::vec2(kSize), 1.0f);
        ui.draw(canvas);
        Image over = render_canvas_to_image(canvas, glm::vec2(kSize), kSize);
        composite(scene, over);
        ok &= save(dir, "bubbles.png", scene);
        // Compares the bubbles that have a place on screen with all that exist, so a bubble left
        // out, such as the one behind the camera, shows in the numbers.
        std::printf("[actorview] bubbles drawn=%d of %d\n", int(bubbles->placed(glm::vec2(kSize)).size()),
                    int(bubbles->items().size()));
    }

    {  // A crowd of 20 remote figures in varied looks, some walking, one waving.
        Stage s;
        auto* crowd = s.stage->add<Crowd>();
        std::vector<Player*> rs;
        // The fixed seed gives the same crowd on each run. Adding, removing or moving a draw
        // changes the looks and headings that come after it.
        Rng rng(3);
        for (int i = 0; i < 20; ++i) {
            auto up = std::make_unique<Player>();
            up->remote = true;
            Player* p = static_cast<Player*>(s.stage->add_child(std::move(up)));
            // The range starts at -1, which is no table index, so figures without a magnet or bag
            // can also occur.
            p->set_remote_magnet(int(rng.randi_range(-1, int(g.MAGNETS.size()) - 1)));
            p->set_remote_bag(int(rng.randi_range(-1, int(g.BACKPACKS.size()) - 1)));
            p->set_remote_look(Json::array(
                {rng.randi_range(0, int(g.HATS.size()) - 1), rng.randi_range(0, int(g.SHOES.size()) - 1),
                 rng.randi_range(0, int(g.SHIRTS.size()) - 1), rng.randi_range(0, int(g.PANTS.size()) - 1)}));
            // Rows of five: x runs from -3.8 to 3.8, and each further row stands 2.2 farther back,
            // down to z = -5.1.
            float x = float(i % 5) * 1.9f - 3.8f, z = float(i / 5) * -2.2f + 1.5f;
            p->snap_to(x, z, rng.randf_range(-0.8, 0.8));
            // Figures 1, 5, 9, 13 and 17 walk. Sample times are in milliseconds. This one lies 170
            // ms back and the later ones 100 ms behind a clock that moves on 30 ms per step, so
            // the times keep rising.
            if (i % 4 == 1) p->add_sample(x, z, 0, clk.now() * 1000.0 - 170.0);
            rs.push_back(p);
        }
        // Figure 7 is not one of the walkers, so it waves standing still.
        rs[7]->play_emote(0);
        for (int f = 0; f < 20; ++f) {
            clk.advance(0.03);
            for (size_t i = 0; i < rs.size(); ++i) {
                if (i % 4 == 1) {
                    glm::vec3 p = rs[i]->position;
                    // Each new sample lies 0.2 ahead of where the figure is now, so it keeps
                    // walking and does not arrive before the picture is taken.
                    rs[i]->add_sample(p.x, p.z + 0.2f, 3.1416, clk.now() * 1000.0 - 100.0);
                }
                rs[i]->remote_tick(0.03);
            }
        }
        // Runs once after all the steps, so the crowd is built from the final poses.
        crowd->update(rs);
        s.look({0.0f, 3.4f, 7.5f}, {0.0f, 1.0f, -2.0f});
        ok &= save(dir, "crowd.png", s.shot());
        std::printf("[actorview] crowd: 20 figures in %d instanced sets (%zu keys seen)\n",
                    crowd->drawn_sets(), crowd->sets().size());
    }

    {  // One pet of every body plan in formation around a figure, in a play world and standing still.
        Stage s;
        auto up = std::make_unique<Player>();
        up->remote = true;
        Player* owner = static_cast<Player*>(s.stage->add_child(std::move(up)));
        owner->set_remote_magnet(2);
        owner->set_remote_bag(1);
        owner->snap_to(0, 0, 0.5);
        std::vector<int> types;
        // Takes the first pet of each body plan; a kind missing from the table is left out.
        for (const char* kind : {"quad", "bird", "frog", "blob", "whale"})
            for (size_t i = 0; i < g.PETS.size(); ++i)
                if (g.PETS[i].kind == kind) {
                    types.push_back(int(i));
                    break;
                }
        Pet::sync(owner, types, s.stage);
        // 90 frames make 1.5 s, time for the pets to take their places. The owner steps first in
        // each frame, so the pets react to where it stands in that frame.
        for (int f = 0; f < 90; ++f) {
            clk.advance(1.0 / 60.0);
            owner->remote_tick(1.0 / 60.0);
            for (auto& w : owner->pet_nodes) w.get()->process(1.0 / 60.0);
        }
        auto* crowd = s.stage->add<Crowd>();
        crowd->update({owner});
        s.look({2.0f, 4.2f, 6.0f}, {0.3f, 0.5f, 1.0f});
        ok &= save(dir, "pets.png", s.shot());
        for (auto& w : owner->pet_nodes) {
            Pet* p = w.get();
            std::printf("[actorview] pet slot %d type %d (%s) at (%.2f %.2f %.2f)\n", p->index, p->pet_id,
                        g.PETS[size_t(p->pet_id)].kind.c_str(), p->position.x, p->position.y, p->position.z);
        }
    }

    {  // The touch controls over the flights picture: a stick dragged up-right, a resting and a held button.
        Stage s;
        // Same camera as the flights picture, but this stage has no actors, so the controls lie
        // over bare ground and sky.
        s.look({0.0f, 3.0f, 8.5f}, {0.0f, 1.0f, 0.5f});
        Image scene = s.shot();
        Ui ui{glm::vec2(kSize)};
        Node root;
        ui.set_root(&root);
        auto* stick = root.add<TouchStick>();
        auto* up = root.add<JumpButton>();
        up->set_offsets(640, 440, 760, 560);
        auto* held = root.add<JumpButton>();
        held->set_offsets(800, 440, 920, 560);
        // The layout has to run before the touches are sent, so the controls have their rectangles
        // when handle tests a position.
        ui.layout();
        // One event object is reused, so fields keep their values unless they are set again. Each
        // event goes straight to one control and not through the UI.
        InputEvent ev;
        ev.type = InputType::TOUCH;
        ev.pressed = true;
        ev.finger = 0;
        ev.position = {220, 420};
        stick->handle(ev);
        ev.type = InputType::DRAG;
        // The drag moves 70 right and 60 up, since y grows downwards on screen.
        ev.position = {290, 360};
        stick->handle(ev);
        ev.type = InputType::TOUCH;
        // A second finger, so this press is separate from the one holding the stick. The point
        // (860, 500) is the centre of the held button, and pressed is still true from the first
        // event.
        ev.finger = 1;
        ev.position = {860, 500};
        held->handle(ev);
        Canvas canvas;
        canvas.begin(glm::vec2(kSize), 1.0f);
        ui.draw(canvas);
        composite(scene, render_canvas_to_image(canvas, glm::vec2(kSize), kSize));
        ok &= save(dir, "touch.png", scene);
        std::printf("[actorview] stick output (%.2f, %.2f), held=%d\n", stick->output.x, stick->output.y,
                    int(held->is_held()));
    }

    // The clock is a local of main, so the engine's pointer to it is cleared before it goes. The
    // window is closed before SDL shuts down, because SDL owns what lies beneath it.
    set_clock(nullptr);
    win.reset();
    SDL_Quit();
    // A failed picture does not stop the later ones, but it makes the whole run return 1.
    return ok ? 0 : 1;
}
