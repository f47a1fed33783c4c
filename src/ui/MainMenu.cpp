// The menu scene's start-up, its frame, the hand-over to the game scene and the developer switches.
#include "ui/MainMenu.h"

#include <cmath>

#include "actors/Player.h"
#include "engine/core/Env.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/SceneHost.h"
#include "engine/platform/Screenshot.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "services/Services.h"

using engine::Json;

const glm::vec4 MainMenu::C_BLUE = ColorOps::hex("3a8fd8");
const glm::vec4 MainMenu::C_BLUE_D = ColorOps::hex("1f5e99");
const glm::vec4 MainMenu::C_BAD = ColorOps::hex("d8392b");
const glm::vec4 MainMenu::C_GREY_LIP = ColorOps::hex("857d70");

namespace {

// Either variable is enough, and only its presence is tested here, never its value.
bool skips_menu() {
    return engine::dev_env("QUILLORY_START").has_value() || engine::dev_env("QUILLORY_SKIP_MENU").has_value();
}

// Does nothing when no scene host is running.
void change_scene(const char* name) {
    if (auto* host = engine::SceneHost::current()) host->change_scene(name);
}

}  // namespace

MainMenu::MainMenu() : engine::Node3D("MainMenu") {}

// _gesture stays 0 when ready() left through the skip path, so there is nothing to remove then.
// Otherwise the handler's lambda holds this menu's pointer and has to go with it.
MainMenu::~MainMenu() {
    if (_gesture)
        if (auto* ui = engine::Ui::current()) ui->remove_gesture_handler(_gesture);
}

void MainMenu::ready() {
    if (skips_menu()) {
        // Straight on to play, every time the menu is entered; the play connection is left alone.
        change_scene(GAME_SCENE);
        // Nothing is built on this path: player stays null, which makes process() return early.
        return;
    }
    net().leave();
    // The order matters. _build_cards() adds the modal to layer without a null check, and faces is
    // read by index, so the chip's face must come before those of the cards.
    _build_stage();
    _build_title();
    _build_cards();

    net().account_changed.connect(this, [this] { _refresh_name(); });
    net().status_changed.connect(this, [this](int) { _refresh_name(); });
    game().stats_changed.connect(this, [this] { _refresh_look(); });
    if (auto* ui = engine::Ui::current()) {
        ui->viewport_resized.connect(this, [this] { _layout(); });
        _gesture =
            ui->add_gesture_handler(this, 0, [this](engine::InputEvent& ev) { return _on_stage_input(ev); });
    }
    // Queued, so it runs after the _refresh_name() below has put the texts in place.
    engine::call_deferred(this, [this] { _layout(); });
    _refresh_name();

    // The variable gives how many menu entries of this run start the game by themselves. With 2,
    // the first entry sees 0 < 2 and the second 1 < 2; the third sees 2 < 2 and waits for the
    // player. Unset or unreadable leaves 0, so none do.
    int autostart = 0;
    if (auto v = engine::dev_env("QUILLORY_MENU_AUTOSTART"))
        if (auto n = engine::parse_int(*v)) autostart = int(*n);
    if (_autostarts < autostart) {
        ++_autostarts;
        engine::after(AUTOSTART_DELAY, this, [this] { _start_game(); });
    }
    // Last, because it may open a card, and _open() needs the cards built.
    _apply_developer_switches();
}

void MainMenu::_apply_developer_switches() {
    if (auto key = engine::dev_env("QUILLORY_MENU_PANEL")) _open(*key);
    // A NaN or infinite yaw would go straight into the figure's rotation, so only finite numbers
    // are taken.
    if (auto v = engine::dev_env("QUILLORY_MENU_YAW"))
        if (auto y = engine::parse_real(*v); y && std::isfinite(*y)) turn.yaw = *y;
    if (auto path = engine::dev_env("QUILLORY_SHOT"); path && !path->empty()) {
        std::string p = *path;
        engine::after(SHOT_DELAY, this, [this, p] {
            // Read back after this frame's world and interface are drawn.
            auto* loop = engine::MainLoop::current();
            if (!loop) return;
            // The hook must remove itself, but its id is known only once on_render() has returned.
            // The shared cell is captured first and filled afterwards.
            auto id = std::make_shared<engine::MainLoop::HookId>(0);
            *id = loop->on_render(this, [loop, id, p] {
                loop->remove_hook(*id);
                bool ok = engine::save_screenshot(p);
                engine::out("shot", "%s %s", ok ? "saved" : "failed", p.c_str());
                // The exit code reports the result: 0 for a saved picture, 1 for a failed one.
                loop->quit(ok ? 0 : 1);
            });
        });
    }
}

void MainMenu::process(double dt) {
    t += dt;
    if (!player) return;
    turn.step(dt);
    // The pets read the figure's turn, so they turn with it.
    if (player->model) player->model->rotation.y = float(turn.yaw);
    // Height and spin are computed from t, not added up, so they cannot drift with the frame rate.
    // A coin stays within 0.18 of its rest height and bobs once in about 5.2 seconds (2π / 1.2);
    // phase keeps coins with different values out of step.
    for (auto& c : coins) {
        if (!c.node) continue;
        c.node->position.y = c.rest + 0.18f * float(std::sin(1.2 * t + c.phase));
        c.node->rotation.y = float(1.4 * t + c.phase);
    }
}

void MainMenu::_start_game() {
    // The veil doubles as the guard: a button press and an autostart timer can both arrive here,
    // and the second finds loading set.
    if (loading) return;
    analytics().track("game_start", Json{{"level", game().level}});
    auto veil = std::make_unique<engine::ColorRect>(engine::Color(0.05f, 0.08f, 0.12f, 0.6f));
    veil->name = "loading";
    // The veil covers the full screen and stops the pointer, so nothing beneath it can be pressed
    // during the hand-over.
    veil->mouse_filter = engine::MouseFilter::STOP;
    veil->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    auto* text = veil->add<engine::Label>("LOADING...");
    text->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    text->theme.font = Hud::ui_font();
    text->theme.font_size = 56;
    text->color = glm::vec4(1.0f);
    text->outline_size = 14;
    text->outline_color = C_INK;
    text->h_align = engine::HAlign::CENTER;
    text->v_align = engine::VAlign::CENTER;
    // Over every card and the title screen.
    engine::Node* host = layer ? static_cast<engine::Node*>(layer) : this;
    loading = static_cast<engine::Control*>(host->add_child(std::move(veil)));
    _starting = true;
    // The veil is drawn in this frame and the next; the change happens at the end of the one after.
    engine::after_frames(2, this, [] {
        if (auto* host = engine::SceneHost::current(); !host || !host->change_scene(GAME_SCENE))
            engine::log("menu", "no game scene to start");
    });
}

void MainMenu::_reload_later() {
    engine::after(RELOAD_DELAY, this, [] {
        if (auto* host = engine::SceneHost::current()) host->reload_scene();
    });
}

// Both conditions count: a record held while networking is off is not a sign-in, nor is networking
// with an empty record.
bool MainMenu::_signed_in() {
    const Json& a = net().account;
    return net().enabled() && a.is_object() && !a.empty();
}
