// The magnet pull, the flying coins landing, the popups and the coin bursts.
#include <cmath>

#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Player.h"
#include "engine/core/Tween.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "ui/Hud.h"

namespace {}

// Launches at most one coin per call towards the player's magnet and books its value when it
// lands, not when it leaves. _pull takes a spot from the field and a coin from the flyer pool;
// _on_coin_collected later adds it to the bag or, online, settles it by its sequence number.
// Collected values gather in popups until _flush_popup shows them as one sum.
void Main::_pull(double delta) {
    Game& g = game();
    if (!g.is_offline() && !net().is_online()) return;
    if (!_spawned || camera.intro_running()) {
        pull.hold();
        return;
    }
    if (!pull.ready(delta, g.pull_rate(), g.bag_n, _own_in_flight(), g.bag_capacity())) return;
    int spot = field->nearest(player->magnet_point(), float(g.magnet_radius()));
    if (spot < 0) return;
    Coin* coin = _flyer();
    if (!coin) return;
    // The pull is spent after both a spot and a free coin are found, so a failed try does not use
    // it up.
    pull.spend();
    int type = field->type_of(spot);
    double value = g.coin_value(type);
    // Units are whole: a value of 2.7 gives 2.
    int units = int(std::floor(value));
    int64_t seq = -1;
    if (!g.is_offline()) {
        // One new number ties the registered pull, the claim on the spot and the landing together;
        // offline coins keep -1.
        seq = ++_seq;
        g.register_pull(seq, value, units);
        zone.pose.add_claim(spot, seq);
    }
    // Read while the spot still holds its coin, before take empties it.
    glm::vec3 from = field->world_pos(spot);
    field->take(spot, g.coin_respawn());
    // The callback captures this pointer and asks for the tip again, so the coin can follow a
    // moving player.
    Player* p = player;
    coin->launch(
        from, p, [p] { return p->tip_position(); }, p->magnet_index(), false, spot, seq, type, value, units);
}

int Main::_own_in_flight() const {
    return _flyers.own_in_flight();
}

Coin* Main::_flyer() {
    return _flyers.get();
}

void Main::_on_coin_collected(Coin* coin) {
    // Ghost coins pay nothing; they just play the catch on their target, if that is still a
    // Player.
    if (coin->ghost) {
        if (auto* t = dynamic_cast<Player*>(coin->target.get())) t->on_coin_caught();
        return;
    }
    Game& g = game();
    if (g.is_offline())
        g.add_to_bag(coin->value, coin->units);
    else
        g.pull_landed(coin->seq);
    player->on_coin_caught();
    hud->bump_coin();
    sfx().play("coin");
    haptics().on_pickup();
    popups->add_value(coin->value);
}

void Main::_flush_popup(double delta) {
    if (auto v = popups->flush(delta))
        _popup(player->tip_position() + glm::vec3(0, 0.6f, 0), "+" + Game::fmt(*v), ColorOps::hex("ffe14d"));
}

void Main::_on_stats_changed() {
    if (_quiet) return;
    _popup(player->position + glm::vec3(0, 2.6f, 0), "UPGRADED!", ColorOps::hex("7dff8a"));
}

// May return null, so callers that use the label must test it.
engine::Label3D* Main::_popup(glm::vec3 pos, const std::string& text, glm::vec4 col) {
    return popups ? popups->show(pos, text, col) : nullptr;
}

void Main::_coin_burst(glm::vec3 at, int count, float spread) {
    engine::Rng& rng = game().rng();
    for (int i = 0; i < count; ++i) {
        auto* c = add<engine::MeshInstance3D>(Coin::shared_mesh(0));
        c->material_override = Low::plain_material();
        c->cast_shadow = false;
        c->position = at;
        float rx = float(rng.randf_range(0.0, TAU_D)), ry = float(rng.randf_range(0.0, TAU_D));
        c->rotation = glm::vec3(rx, ry, 0.0f);
        double ang = rng.randf_range(0.0, TAU_D), k = rng.randf_range(0.4, 1.0),
               drop = rng.randf_range(0.0, 1.0), rise = rng.randf_range(1.2, 2.6),
               dur = rng.randf_range(0.6, 0.95);
        glm::vec3 land(at.x + float(std::cos(ang) * k * spread), at.y - float(drop),
                       at.z + float(std::sin(ang) * k * spread));
        // Two tweens run side by side because sideways motion is parallel and height goes in
        // steps. With dur 0.8 the coin rises for 0.32 s and falls for 0.48 s, landing just as the
        // sideways motion stops; it then shrinks and frees itself.
        engine::Tween& flat = engine::create_tween(c);
        flat.set_parallel(true);
        flat.tween_property(c, &c->position.x, land.x, dur);
        flat.tween_property(c, &c->position.z, land.z, dur);
        flat.tween_property(c, &c->rotation.y, ry + float(2.0 * TAU_D), dur);
        engine::Tween& up = engine::create_tween(c);
        up.tween_property(c, &c->position.y, at.y + float(rise), 0.4 * dur)
            .set_ease(engine::Ease::QUAD, engine::EaseMode::OUT);
        up.tween_property(c, &c->position.y, land.y, 0.6 * dur)
            .set_ease(engine::Ease::QUAD, engine::EaseMode::IN);
        up.tween_property(c, &c->scale, glm::vec3(0.0f), 0.25);
        up.tween_callback([c] { c->queue_free(); }, c);
    }
}
