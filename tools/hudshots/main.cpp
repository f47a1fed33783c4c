// HUD screenshots: builds the play scene's HUD offline over a plain sky, puts it in each state and saves
// one PNG per state and size.
//   quillory-hudshots [out_dir]      (default /tmp/hudshots)
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "kits/ColorOps.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/SceneRoot.h"

using namespace engine;

namespace {

// Minimal parent for the Hud: it offers no nodes to hide for the minimap and merely records the
// hidden flag, so no real play scene has to be built.
class ShotRoot : public SceneRoot {
public:
    std::vector<Node3D*> minimap_hide_nodes() override { return {}; }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

// One picture to take: name becomes the first part of the PNG's file name, and enter puts a
// freshly built Hud into the wanted state.
struct State {
    const char* name;
    std::function<void(Hud&)> enter;
};

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "/tmp/hudshots";
    std::filesystem::create_directories(out);
    std::string user = out + "/user/";
    // Emptied on each run so that data saved by an earlier run cannot change the pictures. PNGs
    // already in out stay until they are overwritten.
    std::filesystem::remove_all(user);
    std::filesystem::create_directories(user);
    // These must be set before Services is constructed below, so that anything reading them during
    // start-up already sees the scratch folder and the offline flag.
    set_env("QUILLORY_USER_DIR", user);
    set_env("QUILLORY_OFFLINE", "1");
    set_env("QUILLORY_DEV_JUMPBTN", "1");

    WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 320;
    cfg.height = 240;
    // The window's size has no bearing on the pictures, which are rendered at the sizes listed
    // further down. Declared before services, win is also destroyed after it.
    auto win = Window::open(cfg);
    if (!win) return 1;

    Services::Options o;
    o.audio_device = false;
    Services services(std::move(o));
    Game& g = services.game();

    // The lambdas hold g by reference and run in this order for each size. A state may change g
    // freely, because the loop resets the game before entering the next one.
    const std::vector<State> states = {
        {"tutorial",
         [&](Hud& h) {
             g.level = "tutorial";
             g.bag_n = g.bag_capacity() / 2;
             g.wallet_changed.emit();
             h.set_tutorial("Walk into the coins!", "Your magnet pulls them into your backpack.");
         }},
        {"sell",
         [&](Hud& h) {
             g.bag_n = g.bag_capacity();
             g.wallet_changed.emit();
             h.set_teleport_visible(true);
             h.set_net_info("Reconnecting...");
         }},
        {"shop_magnet",
         [&](Hud& h) {
             g.money = 2500;
             h.open_shop("magnet");
         }},
        {"shop_bag", [&](Hud& h) { h.open_shop("bag"); }},
        {"shop_hat", [&](Hud& h) { h.open_shop("hat"); }},
        {"shop_shoes", [&](Hud& h) { h.open_shop("shoes"); }},
        {"shop_pet",
         [&](Hud& h) {
             // The comma makes both assignments depend on the if. With three chest kinds the
             // counts become 2, 0, 0; with none, chests is left alone and index 0 is not touched.
             if (!g.CHESTS.empty()) g.chests.assign(g.CHESTS.size(), 0), g.chests[0] = 2;
             h.open_shop("pet");
         }},
        {"shop_tutorial",
         [&](Hud& h) {
             h.set_tutorial("Buy a magnet!", "Tap a price.");
             h.open_shop("magnet");
         }},
        {"gate", [&](Hud& h) { h.open_gate(g.BIOMES.size() > 1 ? 1 : 0); }},
        {"fest", [&](Hud& h) { h.open_fest(); }},
        {"rebirth",
         [&](Hud& h) {
             g.rebirths = 2;
             h.open_rebirth();
         }},
        {"rebirth_confirm",
         [&](Hud& h) {
             h.open_rebirth();
             // Shows the confirmation directly, without simulating a press, so the dialog has to
             // be opened first.
             h._rb_confirm->visible = true;
         }},
        {"menu_main", [&](Hud& h) { h.open_menu(); }},
        {"menu_options",
         [&](Hud& h) {
             h.open_menu();
             // Swaps the cards by hand after open_menu; hiding the main one keeps the two from
             // being drawn together.
             h._card(h._menu_main)->visible = false;
             h._card(h._menu_opts)->visible = true;
         }},
        {"menu_admin",
         [&](Hud& h) {
             h.open_menu();
             h._card(h._menu_main)->visible = false;
             h._card(h._menu_admin)->visible = true;
         }},
        {"celebrate", [&](Hud& h) { h.celebrate("WELL DONE!", "Off to the meadow..."); }},
    };

    const std::vector<std::pair<const char*, glm::vec2>> sizes = {{"720x1280", {720, 1280}},
                                                                  {"1280x720", {1280, 720}}};
    int written = 0;
    for (const auto& [size_name, size] : sizes) {
        for (const State& st : states) {
            // The reset comes first because the level and money set next are the common starting
            // point. A state can still override them, as shop_magnet does with 2500.
            g.admin("reset");
            g.level = "main";
            g.money = 1234;
            // The game's design size: at least 720 x 1280 interface units, growing along the longer side.
            Ui ui(size);
            ui.set_base_size({720, 1280});
            ui.set_window_size(glm::ivec2(size), glm::ivec2(size));
            // This is in interface units while size is in pixels. The two can differ, so the final
            // render is given both.
            glm::vec2 vp = ui.viewport_size();
            ui.default_theme.font = UIKit::title_font();
            SceneTree tree;
            services.loop().set_tree(&tree);
            ui.set_root(tree.root());
            auto* bg = tree.root()->add<ColorRect>(ColorOps::hex("7fb7e6"));
            bg->set_anchors_preset(Preset::FULL_RECT);
            auto* ground = tree.root()->add<ColorRect>(ColorOps::hex("79c26a"));
            ground->set_anchors_preset(Preset::FULL_RECT);
            // The ground starts 55% of the way down, at y = 704 on a 1280 high picture, and is
            // added after the sky so that it covers it.
            ground->anchor_top = 0.55f;
            // The tree takes ownership of the nodes; scene and hud are plain pointers that stay
            // valid only while tree lives.
            auto* scene = static_cast<ShotRoot*>(tree.root()->add_child(std::make_unique<ShotRoot>()));
            Hud* hud = static_cast<Hud*>(scene->add_child(std::make_unique<Hud>()));
            scene->hud = hud;
            // A few steps and layouts let the new Hud settle before a state is applied to it.
            for (int f = 0; f < 3; ++f) {
                services.loop().step(1.0 / 60.0);
                ui.layout();
            }
            st.enter(*hud);
            // Enough frames for the pops to settle and the shop's icons to be rendered.
            Canvas canvas;
            // 90 steps of 1/60 s give 1.5 s of game time, however long the rendering really takes.
            for (int f = 0; f < 90; ++f) {
                services.loop().step(1.0 / 60.0);
                ui.layout();
                Renderer::get().render_frame(tree.root(), glm::ivec2(64, 64));
                // Drawing is what asks for the icons, as in the game.
                canvas = Canvas();
                // The canvas was just replaced, so after the loop it holds the last frame's
                // drawing alone, and that is what gets saved.
                canvas.begin(size, ui.pixels_per_unit());
                ui.draw(canvas);
            }
            Image img = render_canvas_to_image(canvas, vp, glm::ivec2(size));
            std::string path = out + "/" + st.name + "_" + size_name + ".png";
            if (img.empty() || !save_png(path, img)) {
                log("hudshots", "could not write %s", path.c_str());
                return 1;
            }
            ++written;
            engine::out("hudshots", "wrote %s (%d draw calls)", path.c_str(), canvas.draw_calls());
            // tree dies at the end of this pass, so the loop must let go of its pointer before
            // then.
            services.loop().set_tree(nullptr);
        }
    }
    // A failed write has already returned 1 above, so reaching this point with pictures written
    // means that each of them was saved.
    return written > 0 ? 0 : 1;
}
