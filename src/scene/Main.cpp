/*
 * Builds the play scene once and then runs it: ready() calls _build(), which creates world, HUD,
 * player, camera, coins and screens in an order where later ones use earlier ones, and process()
 * updates them frame by frame. Input is settled first in a frame, then the camera, coins and
 * network, then the shops and small games, with the self-tests near the end. The tree owns the
 * nodes, while members such as player, hud and cam are plain pointers that the destructor clears.
 * Leaving goes through _to_main_menu(), which ends the network session and saves before the scene
 * changes.
 */
#include "scene/Main.h"

#include <SDL2/SDL_scancode.h>

#include <chrono>
#include <cmath>

#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Crowd.h"
#include "actors/EmoteBubbles.h"
#include "actors/Gift.h"
#include "actors/JumpButton.h"
#include "actors/Player.h"
#include "actors/TouchStick.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Memory.h"
#include "engine/platform/SceneHost.h"
#include "engine/render/ShaderProgram.h"
#include "engine/text/Label3D.h"
#include "engine/ui/Ui.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/WebLook.h"
#include "scene/PerfOverlay.h"
#include "scene/PetLink.h"
#include "services/Services.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "ui/Minimap.h"
#include "ui/NameTags.h"
#include "worlds/MeadowWorld.h"

using engine::Json;

const glm::vec4 Main::SUN_COL = ColorOps::hex("ffdcb0");
const glm::vec4 Main::AMB_COL = ColorOps::hex("fff0e6");
std::function<void(const std::string&)> Main::change_scene;

void Main::_change_scene(const std::string& path) {
    if (change_scene) {
        change_scene(path);
        return;
    }
    if (auto* host = engine::SceneHost::current()) {
        host->change_scene(path);
        return;
    }
    engine::log("main", "no scene host: %s not shown", path.c_str());
}

namespace {

int64_t usec_now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Main::Main() : SceneRoot("Main") {
    _flyers.set_maker([this]() -> Coin* {
        Coin* c = add<Coin>();
        // Connected once, when the coin is made: the pool hands the same coin out again later, and
        // a connection per flight would report one pickup several times.
        c->collected.connect(this, [this](Coin* coin) { _on_coin_collected(coin); });
        return c;
    });
}

Main::~Main() {
    // Screens that outlive this object by a moment (the tree frees children after the root's body)
    // must not read freed members.
    _release_life();
    player = nullptr;
    cam = nullptr;
    hud = nullptr;
    crowd = nullptr;
    remotes.clear();
}

// Bad data is dropped, not fatal: an unreadable file or one that is not an object gives empty
// lists with ok false, and a malformed row is skipped while the rest are kept. An object without
// either array still counts as ok.
Main::Points Main::read_points(const std::string& path) {
    Points p;
    auto text = engine::read_file(path);
    if (!text) {
        engine::log("main", "no coin points at %s: the world has no coins", path.c_str());
        return p;
    }
    auto j = engine::json_parse(*text);
    if (!j || !j->is_object()) {
        engine::log("main", "coin points at %s are not valid: the world has no coins", path.c_str());
        return p;
    }
    p.ok = true;
    if (const Json* pts = engine::jarr(*j, "points"))
        for (const Json& row : *pts) {
            if (!row.is_array() || row.size() < 2) continue;
            // NAN as the fallback turns a value that is not a number into one isfinite rejects, so
            // it is not taken for a coin at 0.
            double x = engine::jreal(&row[0], NAN), z = engine::jreal(&row[1], NAN);
            if (!std::isfinite(x) || !std::isfinite(z)) continue;
            CoinSpot s;
            s.x = float(x);
            s.z = float(z);
            s.type = row.size() > 2 ? int(engine::jint(&row[2], 0, 0, 255)) : 0;
            p.coins.push_back(s);
        }
    if (const Json* gs = engine::jarr(*j, "gifts"))
        for (const Json& row : *gs) {
            // _build() uses the position in this list as the gift's id, so a row skipped here
            // lowers the ids of those after it.
            if (!row.is_array() || row.size() < 3) continue;
            double x = engine::jreal(&row[0], NAN), y = engine::jreal(&row[1], NAN),
                   z = engine::jreal(&row[2], NAN);
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) continue;
            p.gifts.push_back(GiftSpot{float(x), float(y), float(z)});
        }
    return p;
}

void Main::ready() {
    // A second call must not build again, as it would add the nodes twice; process() also does
    // nothing until this flag is set.
    if (_built) return;
    _built = true;
    _build();
}

// The numbered steps depend on each other: the player takes the world and the HUD's joystick, the
// camera takes the player's position, and the tags and minimap take the HUD's font. The zone name
// is set before play() is called. Before moving a step, check which pointers it reads, as they are
// not filled in until their own step has run.
void Main::_build() {
    Game& g = game();
    Net& n = net();
    _trace = engine::dev_flag("QUILLORY_TRACE");

    // 1. A resync forgets the last pose sent and, when connected, reports it at once.
    g.resync_needed.connect(this, [this] {
        zone.pose.forget_sent();
        if (net().is_online()) _send_update(true);
    });
    // 2.
    _setup_env();
    // 3.
    tutorial = PlayZone::normalise_level(g.level) == "tutorial";
    // 4. The world, in the scene before its one synchronous build.
    {
        auto w = World::create(tutorial ? "tutorial" : g.biome_id());
        world = w.get();
        add_child(std::move(w));
        world->build();
    }
    // 5.
    hud = add<Hud>();
    // 6. The local player.
    player = add_child_player();
    // 7. Camera.
    cam = add<engine::Camera3D>();
    cam->fov = 46.0f;
    cam->near = FollowCamera::NEAR;
    cam->far = FollowCamera::FAR;
    cam->current = true;
    if (EmoteBubbles* b = Player::bubbles.get()) b->camera = engine::Weak<engine::Camera3D>(cam);
    FollowCamera::place(*cam, player->position);
    cam->look_at(player->position);
    if (auto z = engine::dev_env("QUILLORY_DEV_ZOOM"))
        if (auto v = engine::parse_real(*z); v && *v > 1.0) camera.zoom = *v;
    // 8-9. Coins and gift boxes.
    std::vector<CoinSpot> spots;
    std::vector<GiftSpot> gift_rows;
    if (tutorial) {
        spots = world->coin_spots();
    } else {
        Points pts = read_points(engine::data_path(POINTS_PATH));
        spots = std::move(pts.coins);
        gift_rows = std::move(pts.gifts);
    }
    field = add<CoinField>();
    World* w = world;
    field->setup(spots, [w](glm::vec2 p) { return w->height_at(p); });
    for (size_t i = 0; i < gift_rows.size(); ++i) {
        Gift* gb = add<Gift>();
        gb->id = int(i);
        gb->set_base(gift_rows[i]);
        gb->position = gb->base;
        gifts.push_back(gb);
        // Offline, a box whose wait is still running starts out hidden for the remainder of it.
        if (g.is_offline()) {
            double wait = g.gift_wait(int(i));
            if (wait > 0) gb->hide_for(wait);
        }
    }
    // 10-11.
    crowd = add<Crowd>();
    NameTags* tags = hud->add<NameTags>();
    hud->move_child(tags, 0);
    tags->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    tags->mouse_filter = engine::MouseFilter::IGNORE;
    tags->main = this;
    tags->font = hud->_font;
    // 12. Pets follow every change of equipment.
    PetLink::sync(player, g.pet_pos_types(), this);
    g.stats_changed.connect(this, [this] { PetLink::sync(player, game().pet_pos_types(), this); });
    // 13.
    _arrow = _make_arrow();
    _arrow->visible = false;
    // 14.
    minimap = hud->overlay->add<Minimap>();
    minimap->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    minimap->setup(this, world, hud->_font);
    hud->minimap = minimap;
    // 15. Developer switches: the state ones at once, the others as timers and self-tests.
    tests = std::make_unique<SelfTests>(*this);
    dev = DevSwitches::read();
    dev.apply(*this);
    // 16. The performance overlay; its compact counter hides with the HUD.
    perf = add<PerfOverlay>();
    perf->main = this;
    if (perf->compact && hud->root) hud->root->add_child(perf->remove_child(perf->compact));
    popups = std::make_unique<PopupPool>(this, hud->_font);
    // 17.
    _wire();
    // 18. This scene owns the play zone: it joins, and the welcome is applied here.
    n.zone = tutorial ? "tut" : "main";
    n.play();
    // 20.
    hud->set_net_info(_net_text());
    if (auto* ui = engine::Ui::current()) {
        _gesture =
            ui->add_gesture_handler(this, 100, [this](engine::InputEvent& ev) { return _on_input(ev); });
        // On desktop the mouse is the finger: drag to walk, tap a player, the emote wheel, the minimap.
        ui->mouse_as_finger(this);
    }
    // The world's build leaves a hundred megabytes of freed batches behind; give their pages back.
    engine::return_free_memory();
}

// Also decides how the scene opens: intro_t = 0 starts the camera flight, which the tutorial and a
// skipped menu go without, unless QUILLORY_DEV_INTRO asks for it outside the tutorial. The player
// is fully placed before it enters the tree, and raw is taken first because the move leaves p
// empty.
Player* Main::add_child_player() {
    Game& g = game();
    auto p = std::make_unique<Player>();
    p->world = world;
    p->joystick = hud->joystick;
    p->position = glm::vec3(0.0f, 0.0f, 1.5f);
    if (!g.is_offline()) {
        p->visible = false;
        _spawned = false;
    }
    bool skip_menu = engine::dev_flag("QUILLORY_SKIP_MENU") && !engine::dev_flag("QUILLORY_DEV_INTRO");
    if (!tutorial && !skip_menu) camera.intro_t = 0.0;
    if (tutorial) {
        glm::dvec2 s = g.level_spawn();
        p->position = glm::vec3(float(s.x), 0.0f, float(s.y));
    }
    Player* raw = p.get();
    add_child(std::move(p));
    if (hud->joystick) hud->joystick->tapped.connect(this, [this](glm::vec2 pos) { _tap_player(pos); });
    return raw;
}

void Main::_update_shops() {
    std::string kind = world->shop_at(glm::vec2(player->position.x, player->position.z));
    // Leaving every zone forgets a dismissal; walking from one zone into another keeps the old value.
    if (kind.empty()) _shop_dismissed = "";
    // The last test keeps open_shop() from running again on each frame spent in the zone.
    if (!kind.empty() && kind != _shop_dismissed && hud->shop_kind != kind) {
        hud->open_shop(kind);
    } else if (kind.empty() && !hud->shop_kind.empty()) {
        // Walked out: hidden without a dismissal.
        if (hud->panel) hud->panel->visible = false;
        hud->shop_kind = "";
    }
}

void Main::_setup_env() {
    _sun_k = WebLook::sun_k();
    _amb_k = WebLook::amb_k();
    env = add<engine::WorldEnvironment>();
    auto& e = *env->environment;
    e.background = engine::Background::COLOR;
    e.background_color = World::C_WATER;
    e.ambient_color = AMB_COL;
    e.ambient_energy = AMB_E * _amb_k;
    e.exposure = 1.0f;
    WebLook::apply(env->environment.get());
    sun = add<engine::DirectionalLight3D>();
    sun->rotation = glm::vec3(float(-46.0 * PI_D / 180.0), float(34.0 * PI_D / 180.0), 0.0f);
    sun->color = SUN_COL;
    sun->energy = SUN_E * _sun_k;
    sun->shadow = true;
    sun->shadow_opacity = 0.5f;
    sun->shadow_blur = 2.0f;
    sun->shadow_max_distance = 32.0f;
}

glm::vec2 Main::_viewport() const {
    if (auto* ui = engine::Ui::current()) return ui->viewport_size();
    // Without a UI the size is the same 720 x 1280 as the defaults of FollowCamera::Frame, so the
    // lens fit still has usable numbers.
    return glm::vec2(720, 1280);
}

void Main::process(double dt) {
    if (!_built) return;
    int64_t t0 = usec_now();
    _frame_delta = dt;
    engine::set_shader_global("occl_player", player->position);
    // The camera is updated further down, so this sees the flight as the last frame left it: input
    // opens one frame after the flight ends.
    bool input_on = !hud->menu_open && _spawned && !camera.intro_running();
    player->input_enabled = input_on;
    if (!_spawned) PetLink::show(player, false);
    bool jump_btn = hud->jump_btn && hud->jump_btn->is_held();
    // Gated as well, so a jump key held while the menu opens counts as released.
    player->jump_held = input_on && (engine::input().is_action_pressed("jump") || jump_btn);
    glm::vec2 me(player->position.x, player->position.z);
    player->range_shown = (game().settings["range_always"] || world->in_lobby(me)) ? 1.0f : 0.0f;
    for (engine::InputEvent& ev : engine::input().events())
        if (!ev.handled) _unhandled_input(ev);

    _update_camera(dt);
    _pull(dt);
    _net_tick(dt);
    _tick_remotes(dt);
    crowd->update(_remote_list());
    _flush_popup(dt);
    _update_deposit(dt);
    _update_shops();
    _update_gifts();
    _update_fest();
    _update_piggy(dt);
    _update_ram(dt);
    _update_ore(dt);
    _update_bell(dt);
    _update_rebirth();
    _update_gates();
    _update_biome_light(dt);
    _update_rooms();
    if (tests) tests->tick(dt);
    if (player->has_moved || tutorial) hud->hide_hint();
    script_usec = usec_now() - t0;
}

// Returns false even after a toggle, so it does not claim the event for itself. The H key is
// ignored while the menu is open; a touch with finger index 2 toggles then too.
bool Main::_on_input(engine::InputEvent& ev) {
    if (ev.type == engine::InputType::KEY && ev.pressed && !ev.echo && ev.scancode == SDL_SCANCODE_H &&
        !hud->menu_open)
        set_ui_hidden(!ui_hidden);
    if (ev.type == engine::InputType::TOUCH && ev.pressed && ev.finger == 2) set_ui_hidden(!ui_hidden);
    return false;
}

// Escape comes before the menu check because it must also close an open menu; the jump comes after
// it and is dropped while the menu is up. Echoes of a held key are ignored, or holding Escape
// would flip the menu open and shut.
void Main::_unhandled_input(engine::InputEvent& ev) {
    bool press =
        ev.pressed && !ev.echo && (ev.type == engine::InputType::KEY || ev.type == engine::InputType::ACTION);
    if (!press) return;
    if (ev.type == engine::InputType::KEY && ev.scancode == SDL_SCANCODE_ESCAPE) {
        ev.handled = true;
        if (hud->menu_open)
            hud->close_menu();
        else
            hud->open_menu();
        return;
    }
    if (hud->menu_open) return;
    if (ev.action == "jump") {
        ev.handled = true;
        player->request_jump();
    }
}

void Main::set_ui_hidden(bool v) {
    // More than a shortcut: hiding twice would store the already hidden overlay's state in
    // _perf_was_visible, and showing the HUD again would then leave the overlay off.
    if (v == ui_hidden) return;
    ui_hidden = v;
    hud->visible = !v;
    if (perf) {
        if (v) {
            _perf_was_visible = perf->visible;
            perf->visible = false;
        } else {
            perf->visible = _perf_was_visible;
        }
    }
}

void Main::_set_signs(bool on) {
    if (on == _signs_on) return;
    _signs_on = on;
    for (engine::Label3D* l : world->labels()) l->visible = on;
    PetLink::show(player, on);
}

// Collected anew on each call, because remotes, popups and flying coins change during play; the
// pointers are borrowed, so use the list at once and do not keep it. Idle pooled coins are listed
// as well.
std::vector<engine::Node3D*> Main::minimap_hide_nodes() {
    std::vector<engine::Node3D*> out;
    if (player) out.push_back(player);
    if (field) out.push_back(field);
    if (crowd) out.push_back(crowd);
    if (_arrow) out.push_back(_arrow);
    if (world) {
        if (world->deposit_ring) out.push_back(world->deposit_ring);
        for (engine::Label3D* l : world->labels()) out.push_back(l);
    }
    for (Gift* gb : gifts) out.push_back(gb);
    for (Coin* c : _flyers.coins) out.push_back(c);
    if (popups)
        for (engine::Label3D* l : popups->labels) out.push_back(l);
    for (auto& [sid, r] : remotes) out.push_back(r);
    return out;
}

// The sounds stop a frame ahead of the scene change. The session is left and the game saved before
// the new scene is asked for, and the wait is bound to this scene, so it lapses if the scene goes
// first.
void Main::_to_main_menu() {
    sfx().stop_all();
    engine::after_frames(1, this, [] {
        net().leave();
        game().save_game();
        _change_scene(MENU_PATH);
    });
}

void Main::_update_camera(double delta) {
    FollowCamera::Frame f;
    f.delta = delta;
    f.player = player->position;
    glm::vec2 vp = _viewport();
    f.view_w = vp.x;
    f.view_h = vp.y;
    bool panel = hud->panel && hud->panel->is_visible_in_tree();
    // A kind counts only while its panel is really on screen, so a hidden panel sends the camera
    // back even if shop_kind still holds a value.
    f.shop = panel ? hud->shop_kind : "";
    if (panel) f.panel_top = hud->panel->global_rect().pos.y;
    auto r = camera.update(*cam, f);
    // Assigned even when it is NaN, which drops the yaw of a shop just left; during the flight and
    // the zoom the old value stays.
    if (!camera.intro_running() && camera.zoom <= 1.0) player->face_yaw = r.face_yaw;
    if (r.signs >= 0) _set_signs(r.signs == 1);
}
