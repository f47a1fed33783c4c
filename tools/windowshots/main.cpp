// Pictures of the play scene's windows, each laid out by the widget layer at 720 x 1280 over a plain
// backdrop and saved as a PNG, with the services running offline on the packaged economy.
//   quillory-windowshots [out_dir]
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "actors/Pet.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/text/Label3D.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/AvatarFace.h"
#include "ui/CaseOpen.h"
#include "ui/EmoteWheel.h"
#include "ui/Inventory.h"
#include "ui/InventoryStage.h"
#include "ui/Minimap.h"
#include "ui/NameTags.h"
#include "ui/PetView.h"
#include "ui/ProfileCard.h"
#include "ui/SceneRoot.h"

using namespace engine;
using engine::Json;
using glm::vec2;

namespace {

// Stages windows and overlays one at a time and writes a PNG for each. main() sets up a hidden
// window, a manual clock and services on fake connections, signs in, and then calls the scene
// functions in turn. These put game state in place and hand shot() a build callback; shot() owns a
// short-lived Ui and tree, steps them, lays them out, draws the off-screen previews and then the
// widgets. game() and net() are shared by all shots, so state set for one picture is still there
// for the next.
std::string g_out = ".";

// The previews' off-screen stages, drawn now (the shots draw no 3D frame of their own).
void render_targets(Node* n) {
    // Hidden branches are skipped with everything below them. The walk also stops at a
    // RenderTarget, whose own render covers its children.
    if (!n || !n->visible) return;
    if (auto* rt = dynamic_cast<RenderTarget*>(n)) {
        Renderer::get().render_target(*rt);
        return;
    }
    for (size_t i = 0; i < n->child_count(); ++i) render_targets(n->child(i));
}

// A play scene in miniature: the islands world lit by a sun, the local player, a few other players and a
// follow camera; the HUD's overlays read it as their scene root.
class ShotRoot : public SceneRoot {
public:
    // Borrowed pointer: the scene tree owns the world, so this is valid for as long as the tree
    // lives.
    World* world = nullptr;
    // Lists the figures, the local player first if there is one, then the remote players. The
    // pointers are borrowed from the tree.
    std::vector<Node3D*> minimap_hide_nodes() override {
        std::vector<Node3D*> out;
        if (player) out.push_back(player);
        for (auto& [sid, p] : remotes) out.push_back(p);
        return out;
    }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

// Builds the scene under the tree's root and returns a borrowed pointer to it, so the tree must
// outlive every use of the result. Player, remotes, world and cam are filled in here because the
// overlays read them from the root.
ShotRoot* play_scene(SceneTree& tree) {
    auto* root = tree.root()->add<ShotRoot>();
    auto* env = root->add<WorldEnvironment>();
    env->environment->ambient_color = ColorOps::hex("e6f2ff");
    env->environment->ambient_energy = 0.6f;
    auto* sun = root->add<DirectionalLight3D>();
    sun->look_at(glm::normalize(glm::vec3(0.4f, -0.8f, -0.45f)));
    auto w = World::create("islands");
    // The raw pointer is taken before the move, since w is empty afterwards.
    root->world = w.get();
    root->add_child(std::move(w));
    root->world->build();
    for (Label3D* l : root->world->labels()) l->update();
    auto* me = root->add<Player>();
    me->showcase = true;
    me->position = glm::vec3(0.5f, 0, -7.0f);
    if (me->model) me->model->rotation.y = 0.4f;
    root->player = me;
    const char* names[] = {"LuckyOtter75", "Mia", "CaptainCoin", "zz_top", "Beatrix Longname"};
    const glm::vec3 at[] = {
        {-2.2f, 0, -8.0f}, {2.4f, 0, -9.5f}, {-0.6f, 0, -11.5f}, {4.0f, 0, -7.2f}, {-3.6f, 0, -10.4f}};
    for (int i = 0; i < 5; ++i) {
        auto* p = root->add<Player>();
        p->showcase = true;
        p->custom_look = true;
        // The remainders keep the indices in range while varying the looks: i = 3 gives {3, 1, 1,
        // 1} with magnet 6 and bag 3. The figure is already in the tree at this point, so the
        // refresh calls have to come after these assignments.
        p->look_idx = {i % 4, i % 2, (i * 3) % 8, (i * 2) % 5};
        p->magnet_idx = i * 2;
        p->bag_idx = i;
        p->position = at[i];
        p->display_name = names[i];
        p->refresh_look();
        p->refresh_magnet();
        p->refresh_pack();
        // Turns run from 2.6 to 4.6 radians, so the five figures face different ways.
        if (p->model) p->model->rotation.y = 2.6f + 0.5f * float(i);
        // Remote players are keyed by session id, here 20 to 24.
        root->remotes[20 + i] = p;
    }
    auto* cam = root->add<Camera3D>();
    cam->fov = 55;
    cam->position = glm::vec3(0, 5.5f, 1.0f);
    cam->look_at(glm::vec3(0, 1.0f, -9.0f));
    cam->current = true;
    root->cam = cam;
    return root;
}

// The play camera's picture of a scene, as a texture for a backdrop.
std::shared_ptr<Texture> view_of(ShotRoot& root, glm::ivec2 size) {
    RenderTarget rt{size};
    rt.msaa = 4;
    rt.clear_color = ColorOps::hex("8fd0ff");
    // Without a usable framebuffer there is nothing to draw into, and the caller gets a null
    // texture.
    if (!rt.prepare()) return nullptr;
    ViewSettings v;
    v.size = size;
    // The scene is not a child of this target, so it is rendered explicitly into the target's
    // framebuffer through the scene's own camera.
    v.framebuffer = rt.draw_fbo();
    v.clear_color = rt.clear_color;
    v.camera = root.cam;
    Renderer::get().render_view(&root, v);
    // The multisampled picture has to be resolved before its pixels are read. The result becomes a
    // texture of its own, because rt goes away on return.
    rt.resolve();
    rt.count_frame();
    return Texture::from_image(rt.read_pixels());
}

// One picture: a fresh tree under a Ui of the given size, built by `build`, run for `frames` frames of
// 1/60 s, then drawn and saved.
void shot(const std::string& name, vec2 size, int frames,
          const std::function<void(Node& root, Ui& ui)>& build, Color backdrop = ColorOps::hex("5d8a4a")) {
    // Declared before the tree, so the nodes are destroyed first, while the Ui they were attached
    // to still exists.
    Ui ui(size);
    ui.default_theme.font = UIKit::title_font();
    ui.default_theme.font_size = 30;
    SceneTree tree;
    ui.set_root(tree.root());
    // Added before build runs, so the backdrop lies behind whatever the callback adds.
    auto* bg = tree.root()->add<ColorRect>(backdrop);
    bg->set_anchors_preset(Preset::FULL_RECT);
    bg->mouse_filter = MouseFilter::IGNORE;
    build(*tree.root(), ui);
    for (int i = 0; i < frames; ++i) {
        // The frame count fixes how far an animation has got: 30 frames are half a second, 420 are
        // seven.
        tree.advance_frame(1.0 / 60.0);
        ui.layout();
    }
    // Also covers a count of 0, when the loop has laid nothing out.
    ui.layout();
    // Needs the final layout, and must come before ui.draw(), which shows these targets' pictures.
    render_targets(tree.root());
    Canvas c;
    c.begin(size, 1.0f);
    ui.draw(c);
    Image im = render_canvas_to_image(c, size, glm::ivec2(size), Color(0, 0, 0, 1));
    std::string path = g_out + "/" + name + ".png";
    // A picture that cannot be drawn or written is logged and the run goes on to the next.
    if (im.empty() || !save_png(path, im))
        log("windowshots", "could not write %s", path.c_str());
    else
        log("windowshots", "wrote %s", path.c_str());
}

// Twenty seeds in two rows of ten, a 120 px face above the same face at 58 px. Cells are 122 wide
// and 214 high, so i = 13 (column 3, row 1) puts the large face at x 372 to 492 and y 222 to 342.
// The small one is centred under it.
void faces() {
    shot(
        "faces", vec2(1240, 440), 1,
        [](Node& root, Ui&) {
            for (int i = 0; i < 20; ++i) {
                auto* big = root.add<AvatarFace>();
                big->seed = i == 0 ? 0 : int64_t(i) * 7919;
                big->set_offsets(float(i % 10) * 122 + 6, float(i / 10) * 214 + 8, float(i % 10) * 122 + 126,
                                 float(i / 10) * 214 + 128);
                auto* small = root.add<AvatarFace>();
                // Sharing the seed makes the pair the same face, so the two sizes can be compared.
                small->seed = big->seed;
                small->rim = 4;
                small->set_offsets(float(i % 10) * 122 + 37, float(i / 10) * 214 + 140,
                                   float(i % 10) * 122 + 95, float(i / 10) * 214 + 198);
            }
            // A 92 px face with rim and shadow, 6 px in from the bottom right corner.
            auto* hud_btn = root.add<AvatarFace>();
            hud_btn->seed = 77;
            hud_btn->rim = 5;
            hud_btn->shadow = true;
            hud_btn->set_offsets(1240 - 98, 440 - 98, 1240 - 6, 440 - 6);
        },
        ColorOps::hex("fff6e3"));
}

void emote_wheel() {
    // The wheel is open in both pictures; they differ in _hover, which is -1 in the first and
    // entry 2 in the second.
    for (int hover : {-1, 2}) {
        shot(hover < 0 ? "emote_wheel_closed_open" : "emote_wheel_hover", vec2(720, 1280), 30,
             [hover](Node& root, Ui&) {
                 auto* w = root.add<EmoteWheel>();
                 w->set_anchors_preset(Preset::FULL_RECT);
                 // The sums put the button's centre at (634, 506).
                 w->btn_c = vec2(720 - 38 - 48, 38 + 104 + 190 + 16 + 96 + 16 + 46);
                 w->_set_open(true);
                 w->_hover = hover;
             });
    }
}

void chest() {
    // The same opening stopped at two moments: 2.5 seconds in and 7 seconds in.
    for (int frames : {150, 420}) {
        shot(frames < 400 ? "chest_spin" : "chest_revealed", vec2(720, 1280), frames, [](Node& root, Ui&) {
            game().money = 1e9;
            auto* c = root.add<CaseOpen>();
            // A fixed seed, together with money and chests assigned afresh in the callback, makes
            // both pictures show the same opening.
            c->rng.seed(4);
            game().chests = {0, 1};
            c->open(1);
            // Emitted by hand in place of the game's result, after open(1) and with the same chest
            // number.
            game().chest_opened.emit(1, 3, 17);
        });
    }
}

void profile() {
    // Opens the card for the session's own id and feeds it a reply directly. The reply carries the
    // id that was opened; main() must have completed the welcome first, as that is where net().sid
    // comes from.
    shot("profile_own", vec2(720, 1280), 30, [](Node& root, Ui&) {
        auto* p = root.add<ProfileCard>();
        p->open(net().sid);
        p->on_profile(Json{{"t", "pf"},
                           {"sid", net().sid},
                           {"p",
                            {{"name", "Ann"},
                             {"avatar", 77},
                             {"joined", 1709251200},
                             {"total", 123456},
                             {"rebirths", 1},
                             {"pets", 3},
                             {"biomes", 2},
                             {"magnet", 4}}}});
    });
    // Session 31 differs from the own id 12, so this is someone else's card. The long name, vip
    // flag and larger totals show the layout under more strain than the first card.
    shot("profile_other", vec2(720, 1280), 30, [](Node& root, Ui&) {
        auto* p = root.add<ProfileCard>();
        p->open(31);
        p->on_profile(Json{{"t", "pf"},
                           {"sid", 31},
                           {"p",
                            {{"name", "Bartholomew The Long-Named"},
                             {"avatar", 4242},
                             {"joined", 1700000000},
                             {"vip", true},
                             {"total", 98765432},
                             {"rebirths", 7},
                             {"pets", 12},
                             {"biomes", 5},
                             {"magnet", 9}}}});
        p->_act();
        // Written after _act(), so this line is the one that stands in the picture.
        p->status->text = "Blocked: you won't see their name or emotes.";
    });
}

void play_overlays() {
    // The 3D scene lives in a tree of its own, apart from the one shot() creates, and outlasts
    // both shots because the tags and the map keep pointers into it.
    SceneTree holder;
    ShotRoot* scene = play_scene(holder);
    for (int i = 0; i < 3; ++i) holder.advance_frame(1.0 / 60.0);
    for (bool large : {false, true}) {
        shot(large ? "minimap_large_nametags" : "minimap_small_nametags", vec2(720, 1280), large ? 40 : 8,
             [&](Node& root, Ui&) {
                 // Rendered through the scene's camera at the full size of the shot, so name tags
                 // placed from that camera fall on the figures in the backdrop.
                 auto* bg = root.add<ImageRect>(view_of(*scene, glm::ivec2(720, 1280)));
                 bg->set_anchors_preset(Preset::FULL_RECT);
                 bg->stretch = StretchMode::SCALE;
                 auto* tags = root.add<NameTags>();
                 tags->set_anchors_preset(Preset::FULL_RECT);
                 tags->main = scene;
                 tags->font = UIKit::title_font();
                 auto* map = root.add<Minimap>();
                 map->setup(scene, scene->world, UIKit::title_font());
                 // The map is toggled after 5 frames, which leaves 35 of the 40 for it to reach
                 // its large size.
                 if (large) after_frames(5, map, [map] { map->toggle(); });
             });
    }
}

void inventory() {
    // Set once and then read by all the inventory pictures below. It replaces the money left over
    // from the chest shots.
    Game& g = game();
    g.money = 1e7;
    g.own_max = {{"magnet", 6}, {"bag", 5}, {"hat", 3}, {"shoes", 2}};
    g.magnet = 4;
    g.bag_tier = 3;
    g.hat = 2;
    g.shoes = 1;
    g.shirt = 2;
    g.pants = 1;
    g.pets.clear();
    for (int t : {0, 3, 5, 5, 8, 11}) g.add_pet(t);
    // Index 2 is the first of the two type 5 pets, so one of a pair is equipped. This relies on
    // the list having been cleared before the pets were added.
    g.pet_eq = {g.pets[2].uid};
    for (const char* k : {"magnet", "bag", "hat", "shirt", "pants", "shoes", "pet"}) {
        shot(std::string("inventory_") + k, vec2(720, 1280), 30, [k](Node& root, Ui&) {
            auto* inv = root.add<Inventory>();
            inv->open();
            // Compared as a string because k is a bare pointer, and comparing it with a literal
            // would compare addresses. Pets go through their own slot call; the other kinds share
            // _tap_slot.
            if (std::string(k) == "pet")
                inv->pick_pet_slot(1);
            else
                inv->_tap_slot(k);
        });
    }
    shot("pet_viewer", vec2(720, 1280), 40, [](Node& root, Ui&) {
        auto* inv = root.add<Inventory>();
        inv->open();
        inv->pick_pet_slot(0);
        inv->show_pet(0);
    });
}

}  // namespace

int main(int argc, char** argv) {
    g_out = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(g_out);
    std::string user = (std::filesystem::temp_directory_path() / "quillory-windowshots").string();
    std::filesystem::create_directories(user);
    // Points the services at a scratch folder, away from a player's own files; it has to be set
    // before Services is constructed.
    set_env("QUILLORY_USER_DIR", user + "/");
    WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 320;
    cfg.height = 240;
    auto win = Window::open(cfg);
    if (!win) return 1;
    // Nothing here advances this clock, so code that reads the time through it sees the same
    // moment in every run.
    ManualClock clk(0.0);
    set_clock(&clk);
    SceneTree services_tree;
    MainLoop loop(nullptr);
    loop.set_tree(&services_tree);
    // Signed in and welcomed on a scripted play connection, so other players' cards can be shown.
    FakeHttpClient http;
    // Borrowed view of the socket that the service will own. It is filled in when make_ws is
    // called, so it stays null if no connection is asked for.
    FakeWebSocket* ws = nullptr;
    Services::Options o;
    o.loop = &loop;
    o.audio_device = false;
    o.net_transport.http = &http;
    o.net_transport.make_ws = [&ws] {
        auto w = std::make_unique<FakeWebSocket>();
        ws = w.get();
        return w;
    };
    o.analytics_http = std::make_unique<FakeHttpClient>();
    Services services(std::move(o));
    // The sign-in reply is put in place before play() starts the connection. After that the order
    // is open, deliver the welcome, then update so the service takes it in; the welcome gives
    // session id 12.
    http.respond(200, R"({"token": "t", "account": {"id": "a", "name": "Ann", "avatar": 77}})");
    net().play();
    if (ws) {
        ws->open();
        ws->deliver(R"({"t":"w","sid":12,"room":"main-1","name":"Ann","st":{}})");
        net().update();
    }

    faces();
    emote_wheel();
    chest();
    profile();
    inventory();
    play_overlays();
    // Detaches the global clock before the local one it points to goes out of scope.
    set_clock(nullptr);
    return 0;
}
