// Selling on the pad, the guide arrow, the teleport, the tutorial card and level switches.
#include <algorithm>
#include <cmath>

#include "actors/Coin.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Tween.h"
#include "engine/render/Primitives.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "scene/Main.h"
#include "scene/TutorialCoach.h"
#include "services/Services.h"
#include "ui/Hud.h"

namespace {

// Built on first use and shared by every teleport effect; each node sets its own width and height
// through its scale.
std::shared_ptr<engine::Mesh> column_mesh() {
    static std::shared_ptr<engine::Mesh> m = [] {
        auto mesh = engine::Mesh::make();
        mesh->add_surface(engine::primitives::cylinder(1.0f, 1.0f, 1.0f, 12, 0, false, false),
                          Coin::_beam_mat(ColorOps::hex("7dffb0"), 0.7f));
        return mesh;
    }();
    return m;
}
}  // namespace

void Main::_update_deposit(double delta) {
    Game& g = game();
    double t = double(engine::clock().ticks_msec()) / 1000.0;
    bool full = g.bag_full();
    if (world->deposit_ring) {
        float pulse = SellPad::ring_pulse(t, full);
        world->deposit_ring->scale = glm::vec3(pulse, 0.3f, pulse);
    }
    glm::vec3 pad_at(world->deposit_pos.x, 0.0f, world->deposit_pos.y);
    glm::vec3 to = pad_at - player->position;
    // Height is dropped so that the distance compared with the pad's radius is measured along the
    // ground, even in the middle of a jump.
    to.y = 0.0f;
    // This has to come before the tutorial and the teleport card: the tutorial may point the arrow
    // elsewhere in the same frame, and the card's rule reads the visibility set here.
    _point_arrow(to, SellPad::arrow_shown(full, glm::length(to), world->deposit_r, _switching()), t);
    if (tutorial) {
        _update_tutorial(t);
        hud->set_teleport_visible(false);
    } else {
        bool panel = hud->panel && hud->panel->is_visible_in_tree();
        hud->set_teleport_visible(SellPad::card_shown(false, _arrow->visible, panel));
    }
    SellPad::Frame f;
    f.delta = delta;
    f.bag_n = g.bag_n;
    f.on_pad = world->in_deposit(glm::vec2(player->position.x, player->position.z));
    f.offline = g.is_offline();
    f.online = net().is_online();
    // pad.step decides from this frame's state whether a sale happens now; on other frames the
    // method ends here, so everything below runs once per sale.
    if (!pad.step(f)) return;

    // The price and the coin count are read from the bag before g.deposit() sells it; the popup at
    // the end still needs the price.
    double value = g.sell_price(g.bag_v);
    glm::vec3 dest(world->deposit_pos.x, 0.3f, world->deposit_pos.y);
    engine::Rng& rng = g.rng();
    // The flying coins are decoration: their number is capped, and running out of free flyers ends
    // the shower early, while the sale and the popup still cover the whole bag.
    int n = std::min(g.bag_n, SellPad::MAX_SALE_COINS);
    for (int i = 0; i < n; ++i) {
        Coin* c = _flyer();
        if (!c) break;
        glm::vec3 start = player->tip_position() + glm::vec3(float(rng.randf_range(-0.4, 0.4)),
                                                             float(rng.randf_range(0.0, 0.5)),
                                                             float(rng.randf_range(-0.4, 0.4)));
        glm::vec3 end =
            dest + glm::vec3(float(rng.randf_range(-0.6, 0.6)), 0.0f, float(rng.randf_range(-0.6, 0.6)));
        c->launch_to(start, end);
    }
    g.deposit();
    sfx().play("cash");
    for (int i = 0; i < 3; ++i) haptics().on_pickup();
    hud->bump_money();
    _popup(dest + glm::vec3(0, 1.8f, 0), "+" + Game::fmt(value), ColorOps::hex("7dff8a"));
}

void Main::_point_arrow(glm::vec3 to, bool show, double t) {
    // A hidden arrow keeps its last pose; the pose is computed again on the next call that shows
    // it.
    _arrow->visible = show;
    if (!show) return;
    auto a = SellPad::arrow_pose(player->position, to, t);
    _arrow->position = a.pos;
    _arrow->rotation = glm::vec3(0.0f, a.yaw, 0.0f);
}

engine::MeshInstance3D* Main::_make_arrow() {
    static std::shared_ptr<engine::Mesh> mesh = [] {
        Batcher b;
        glm::vec4 col = ColorOps::hex("5fe38a");
        // The three-sided cylinder is the head, on the +z side, and the box behind it on the -z
        // side is the shaft, so at yaw 0 the arrow points along +z. _point_arrow only turns it
        // about the vertical axis.
        b.add(Low::cyl(3), Low::xf({0, 0, 0.25f}, {0, float(TAU_D / 4.0), 0}, {0.55f, 0.08f, 0.55f}), col);
        b.add(Low::box(), Low::xf({0, 0, -0.3f}, {0, 0, 0}, {0.32f, 0.08f, 0.7f}), col);
        return b.commit();
    }();
    auto* a = add<engine::MeshInstance3D>(mesh);
    a->cast_shadow = false;
    return a;
}

void Main::_teleport() {
    Game& g = game();
    if (!g.bag_full()) return;
    // Counts presses with a full bag, including those that the connection check below turns away.
    analytics().track("teleport_sell");
    double a = g.rng().randf_range(0.0, TAU_D);
    // Lands at a random angle, 40% of the pad's radius from its centre, so with a radius of 2.5 m
    // the player arrives 1 m from the middle, well inside the edge.
    glm::vec3 dest = glm::vec3(world->deposit_pos.x, 0.0f, world->deposit_pos.y) +
                     glm::vec3(float(std::cos(a)), 0.0f, float(std::sin(a))) * world->deposit_r * 0.4f;
    if (!g.is_offline()) {
        if (!net().is_online()) return;
        // When playing online, both messages go out while the figure still stands at its departure
        // point; _place_player moves it only afterwards. Without a connection the teleport is
        // dropped before anything moves.
        _send_update(true);
        net().send({{"t", "tp"}});
    }
    _place_player(dest, true);
    sfx().play("teleport");
    haptics().on_pickup();
    haptics().on_pickup();
}

void Main::_place_player(glm::vec3 at, bool fx) {
    // The departure effect reads the old position, so it must come before the teleport call.
    if (fx) _teleport_fx(player->position);
    player->teleport(at);
    // Both velocity fields are cleared so that no speed from before the jump carries the player
    // away from the new spot.
    player->vel = glm::vec3(0.0f);
    player->velocity = glm::vec3(0.0f);
    // The camera is placed from the new position at once, so this has to follow the teleport.
    FollowCamera::place(*cam, player->position);
    zone.pose.forget_sent();
    if (fx) _teleport_fx(at);
}

void Main::_teleport_fx(glm::vec3 at) {
    auto* col = add<engine::MeshInstance3D>(column_mesh());
    col->cast_shadow = false;
    // The lift of 3 is half the starting height of 6, which puts the column's foot at the given
    // point. It then thins from 0.9 to 0.05 while stretching to 7 in 0.45 s.
    col->position = at + glm::vec3(0, 3.0f, 0);
    col->scale = glm::vec3(0.9f, 6.0f, 0.9f);
    engine::Tween& tw = engine::create_tween(col);
    tw.tween_property(col, &col->scale, glm::vec3(0.05f, 7.0f, 0.05f), 0.45)
        .set_ease(engine::Ease::CUBIC, engine::EaseMode::IN);
    // The node frees itself once the shrink has finished, so callers keep no pointer to it.
    tw.tween_callback([col] { col->queue_free(); }, col);
}

void Main::_update_tutorial(double t) {
    if (_switching()) return;
    World* w = world;
    auto p = TutorialCoach::prompt(game(), hud->shop_kind, glm::vec2(player->position.x, player->position.z),
                                   [w](const std::string& kind) -> std::optional<TutorialCoach::Zone> {
                                       const ShopZone* z = w->shop(kind);
                                       if (!z) return std::nullopt;
                                       return TutorialCoach::Zone{z->pos, z->r, z->title};
                                   });
    // Overrides the pad direction that _update_deposit gave the arrow earlier in the same frame;
    // without a redirect the arrow keeps pointing at the pad.
    if (p.redirect) _point_arrow(p.to, p.show, t);
    hud->set_tutorial(p.title, p.sub);
}

void Main::_switch_level(const std::string& lv, bool celebrate) {
    // Only fills in what each step does; level_switch receives the steps and decides when they
    // run, so nothing in these functions happens at this point.
    LevelSwitch::Steps s;
    s.celebrate = [this] {
        hud->close_shop();
        hud->celebrate("WELL DONE!", "You've got the hang of it.\nTime for the real world!");
        sfx().play("buy");
        haptics().on_pickup();
    };
    s.commit = [](const std::string& level) {
        Game& g = game();
        // The level is normalised before saving, so the save file gets the same spelling that the
        // log line below prints.
        g.level = PlayZone::normalise_level(level);
        g.save_game();
        g.save_look();
    };
    s.stop_sounds = [] { sfx().stop_all(); };
    s.leave_and_reload = [] {
        net().leave();
        _change_scene(SCENE_PATH);
    };
    // A refused request leaves the scene as it was, with the arrow still showing; only an accepted
    // one is logged and hides it.
    if (!level_switch.request(this, lv, celebrate, std::move(s))) return;
    engine::log("main", "level switch to %s", PlayZone::normalise_level(lv).c_str());
    _arrow->visible = false;
}
