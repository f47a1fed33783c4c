// The live world's places and small games that the player uses by walking or jumping: the light moods,
// room roofs, gates and signs, gift boxes, the festival chest, the rebirth zone and the giant piggy bank.
// Each rule finds its world member missing in the other worlds and does nothing.
#include <algorithm>
#include <cmath>

#include "actors/CoinField.h"
#include "actors/Gift.h"
#include "actors/Player.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/render/Node3D.h"
#include "engine/render/ShaderProgram.h"
#include "engine/text/Label3D.h"
#include "kits/ColorOps.h"
#include "scene/Countdown.h"
#include "scene/Gates.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "worlds/BiomeGates.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/Festival.h"
#include "worlds/GiantPiggy.h"
#include "worlds/LobbyLandmarks.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

using engine::Json;

namespace {

// Compares the player's position with places in the meadow world and turns it into light, panels,
// labels and claims. Panels open on arrival, and a dismissed mark keeps a closed one shut until
// the player has left the place. Rewards take two paths: offline the game rule is applied at once
// and a positive amount is shown, online an update and a short message are sent and the effects
// wait for the answer. Gift, chest and piggy payouts all end in _payout_fx, which uses this
// colour.
const glm::vec4 C_PAY = ColorOps::hex("7dff8a");
// The shortest time an opened gift box stays away offline.
constexpr double GIFT_MIN_AWAY = 1.0;

}  // namespace

// Gives null for a missing world as well as for one of another type, so each caller has to test
// the result.
MeadowWorld* Main::_meadow() const {
    return dynamic_cast<MeadowWorld*>(world);
}

// Drops the height: the y of this pair is the world's z. The flat places compared with it, such as
// fest_pos, are read the same way.
glm::vec2 Main::_me() const {
    return {player->position.x, player->position.z};
}

void Main::_payout_fx(glm::vec3 column, glm::vec3 popup_at, double amount, int pulses) {
    _teleport_fx(column);
    _popup(popup_at, "+" + Game::fmt(amount), C_PAY);
    sfx().play("cash");
    for (int i = 0; i < pulses; ++i) haptics().on_pickup();
    hud->bump_money();
}

// --- light, roofs, gates, signs ---

void Main::_update_biome_light(double delta) {
    MeadowWorld* w = _meadow();
    // Without a cube biome the whole step is skipped, including the hall and datacenter roofs
    // below.
    if (!w || w->cube_b <= 0) return;
    glm::vec2 me = _me();
    int here = w->biome_at(me);
    BullMarket* bm = w->bull.get();
    // These are targets, not final values: ease moves the stored weights by delta, so crossing a
    // border can fade the light instead of switching it.
    light.ease(here == w->cube_b ? 1.0f : 0.0f,
               (w->datacenter().biome() > 0 && here == w->datacenter().biome()) ? 1.0f : 0.0f,
               bm ? bm->mood(me) : 0.0f, delta);
    // The mood is blended from the base constants, not from the values now in env and sun, so
    // nothing builds up from one update to the next.
    BiomeLight::Mood m = light.blend(AMB_E, AMB_COL, SUN_E, SUN_COL, _amb_k, _sun_k);
    if (env) {
        env->environment->ambient_energy = m.amb_e;
        env->environment->ambient_color = m.amb_col;
    }
    if (sun) {
        sun->energy = m.sun_e;
        sun->color = m.sun_col;
    }
    w->datacenter().set_dc_glow(light.dc_dark);
    if (bm) {
        bm->set_glow(light.bull);
        if (bm->board) bm->board->set_active(here == bm->b);
        // The hall's roof is hidden exactly while the player is in the hall.
        bool in_hall = bm->in_hall(me);
        // Equality is the wrong state here: a visible roof with the player inside, or a hidden one
        // with the player outside. The flag is written just in those two cases.
        if (bm->roof && bm->roof->visible == in_hall) bm->roof->visible = !in_hall;
    }
    engine::set_shader_global("dc_light_k", m.dc_light_k);
    engine::set_shader_global("cube_light_k", light.cube_light_k(double(engine::clock().ticks_msec())));
    // The datacenter's roof is switched only when the player enters or leaves it.
    bool in_dc = w->datacenter().biome() > 0 && here == w->datacenter().biome();
    // _in_dc holds the last side seen, so the roof is left alone between crossings.
    if (w->datacenter().dc_roof && in_dc != _in_dc) {
        _in_dc = in_dc;
        w->datacenter().dc_roof->visible = !in_dc;
    }
}

// Gate indices are biome numbers and start at 1, since 0 stands for no gate in _update_gates. The
// coin field is refreshed even when the world is not a meadow.
void Main::_on_biomes_changed() {
    if (MeadowWorld* w = _meadow())
        for (size_t b = 1; b < w->biome_gates().gates().size(); ++b)
            w->set_gate_open(int(b), game().is_biome_unlocked(int(b)));
    if (field) field->refresh_open();
}

void Main::_update_gates() {
    MeadowWorld* w = _meadow();
    if (!w || w->biome_gates().gates().empty()) return;
    Game& g = game();
    glm::vec2 me = _me();
    // The buffer is a member so that its storage is reused on each update. Positions are pushed in
    // gate order, which lets the returned index serve as the biome number.
    std::vector<glm::vec2>& pos = _gate_buf;
    pos.clear();
    for (const GateRecord& r : w->biome_gates().gates()) pos.push_back(r.pos);
    int at = Gates::gate_at(pos, me, MeadowWorld::R_START, [&g](int b) { return g.is_biome_unlocked(b); });
    // The dismissed mark is a gate number, not a flag: closing gate 2 keeps just gate 2 shut, gate
    // 3 can still open, and leaving all gates clears it.
    if (at == 0) _gate_dismissed = 0;
    // Also compares the gate number, so walking straight from one gate to another reopens the
    // panel for the new one.
    bool showing_at = hud->gate_panel && hud->gate_panel->visible && hud->gate_b == at;
    bool shop_open = hud->panel && hud->panel->visible;
    if (at != 0 && at != _gate_dismissed && !showing_at && !shop_open)
        hud->open_gate(at);
    else if (at == 0 && hud->gate_panel && hud->gate_panel->visible)
        hud->gate_panel->visible = false;
    for (const SignRecord& s : w->biome_gates().signs()) {
        if (!s.label) continue;
        bool near = glm::length(me - s.pos) < Gates::SIGN_NEAR;
        // Text is rebuilt on each near update, so an unlock shows while the player stands there. A
        // sign whose number is 0 or outside the table keeps its own text but still appears and
        // hides by distance.
        if (near && s.b > 0 && size_t(s.b) < g.BIOMES.size()) {
            const BiomeDef& row = g.BIOMES[size_t(s.b)];
            s.label->text = Gates::sign_text(row.name, g.is_biome_unlocked(s.b), row.cost);
        }
        s.label->visible = near;
    }
}

// --- gift boxes ---

void Main::_update_gifts() {
    Game& g = game();
    for (Gift* gb : gifts) {
        if (!gb->touches(player->position)) continue;
        if (g.is_offline()) {
            double amount = g.open_gift_offline(gb->id);
            // A zero amount shows no effects, yet the box is still hidden afterwards.
            if (amount > 0) _gift_opened(gb, amount);
            // A rule without a respawn time must not pay on every frame the player stands on the box.
            gb->hide_for(std::max(GIFT_MIN_AWAY, g.gift_wait(gb->id)));
        } else if (net().is_online()) {
            _send_update(true);
            net().send({{"t", "g"}, {"id", gb->id}});
            // The box is withdrawn before the answer arrives; _on_gift_result then either hides it
            // for a time or offers it again.
            gb->available = false;
            gb->pending = true;
            gb->visible = false;
        }
    }
}

void Main::_on_gift_result(const Json& m) {
    // A missing id becomes -1 and is dropped with the out-of-range ones, because the id is used
    // directly as an index into gifts.
    int64_t id = engine::jint(m, "id", -1);
    if (id < 0 || id >= int64_t(gifts.size())) return;
    Gift* gb = gifts[size_t(id)];
    bool ok = engine::jbool(m, "ok", false);
    if (ok) {
        double amount = engine::jreal(m, "amount", 0.0);
        analytics().track("gift_open", {{"amount", amount}});
        _gift_opened(gb, amount);
    }
    double cd = engine::jreal(m, "cd", 0.0);
    // A paid box without a cooldown still stays away a moment, so it is not claimed on every reply.
    if (ok && !(cd > 0)) cd = GIFT_MIN_AWAY;
    // Both answers meet here. A refusal with cd 30 hides the box for 30 seconds, a refusal with cd
    // 0 makes it available again, and a paid box with cd 0 was raised to 1 second above.
    if (cd > 0)
        gb->hide_for(cd);
    else
        gb->set_available(true);
}

void Main::_gift_opened(Gift* gb, double amount) {
    glm::vec3 at = gb->base + glm::vec3(0, 0.6f, 0);
    _payout_fx(at, at + glm::vec3(0, 1.4f, 0), amount, 2);
}

// --- festival chest ---

void Main::_update_fest() {
    MeadowWorld* w = _meadow();
    Game& g = game();
    if (!w || _unset(w->fest_pos) || g.FEST.empty() || !g.FEST.r) return;
    // The panel reaches 0.8 beyond the rule's radius: with r 2 it opens within 2.8 of the chest.
    bool near = glm::length(_me() - w->fest_pos) < float(*g.FEST.r) + 0.8f;
    double wait = g.fest_wait();
    bool showing = hud->fest_panel && hud->fest_panel->visible;
    bool shop_open = hud->panel && hud->panel->visible;
    if (!near) {
        // Leaving ends the dismissal, so the next visit may open the panel again.
        _fest_dismissed = false;
        if (showing) hud->fest_panel->visible = false;
    } else if (wait <= 0 && !_fest_dismissed && !showing && !shop_open) {
        hud->open_fest();
    }
    // Closes the panel on a player who is still near once a wait has begun.
    if (wait > 0 && hud->fest_panel && hud->fest_panel->visible) hud->fest_panel->visible = false;
    _fest_label_t -= _frame_delta;
    if (_fest_label_t <= 0 && w->festival().fest_label) {
        _fest_label_t = 0.25;
        w->festival().fest_label->text = fest_label_text(wait);
    }
}

std::string Main::fest_label_text(double wait) {
    if (wait <= 0) return "FESTIVAL CHEST\nREADY!";
    return "FESTIVAL CHEST\n" + Countdown::hms(wait);
}

// Offline the panel closes whether or not anything was paid; online it stays until _on_fest_result
// closes it.
void Main::_open_fest() {
    MeadowWorld* w = _meadow();
    if (!w || _unset(w->fest_pos)) return;
    Game& g = game();
    if (g.is_offline()) {
        double amount = g.open_fest_offline();
        if (amount > 0) _fest_opened(amount);
        if (hud->fest_panel) hud->fest_panel->visible = false;
    } else if (net().is_online()) {
        _send_update(true);
        net().send({{"t", "fc"}});
    }
}

void Main::_on_fest_result(const Json& m) {
    Game& g = game();
    // cd is a span in seconds, stored as an absolute time on the local clock: at 1000 with cd 60
    // the chest is ready at 1060. This is set for refusals too, and a missing cd means ready now.
    g.fest_ready_at = engine::clock().unix_time() + engine::jreal(m, "cd", 0.0);
    if (engine::jbool(m, "ok", false)) {
        double amount = engine::jreal(m, "amount", 0.0);
        analytics().track("fest_open", {{"amount", amount}});
        _fest_opened(amount);
    }
    if (hud->fest_panel) hud->fest_panel->visible = false;
}

void Main::_fest_opened(double amount) {
    MeadowWorld* w = _meadow();
    if (!w) return;
    // fest_pos.y is a world z; the effect stands 0.6 towards negative z from the chest's place.
    glm::vec3 at(w->fest_pos.x, 2.6f, w->fest_pos.y - 0.6f);
    _payout_fx(at, at + glm::vec3(0, 1.8f, 0), amount, 2);
    _fest_label_t = 0.0;
}

// --- rebirth zone ---

void Main::_update_rebirth() {
    MeadowWorld* w = _meadow();
    if (!w || _unset(w->lobby().rebirth_pos) || game().REBIRTH.empty()) return;
    bool near = glm::length(_me() - w->lobby().rebirth_pos) < w->lobby().rebirth_r + 0.3f;
    bool showing = hud->rebirth_panel && hud->rebirth_panel->visible;
    bool shop_open = hud->panel && hud->panel->visible;
    // Walking out also closes the confirm box, so a half-made choice does not wait for the next
    // visit.
    if (!near) {
        _rebirth_dismissed = false;
        if (hud->rebirth_panel) hud->rebirth_panel->visible = false;
        if (hud->_rb_confirm) hud->_rb_confirm->visible = false;
    } else if (!_rebirth_dismissed && !showing && !shop_open) {
        hud->open_rebirth();
    }
}

void Main::_do_rebirth() {
    Game& g = game();
    if (g.is_offline()) {
        // A refused rebirth returns before anything has been reset.
        if (!g.rebirth_offline()) return;
        glm::dvec2 s = g.level_spawn();
        _rebirthed(glm::vec3(float(s.x), 0.0f, float(s.y)));
    } else if (net().is_online()) {
        _send_update(true);
        net().send({{"t", "rb"}});
    }
}

void Main::_on_rebirth_result(const Json& m) {
    if (!engine::jbool(m, "ok", false)) return;
    double x = engine::jreal(m, "x", 0.0), z = engine::jreal(m, "z", 1.5);
    // Missing coordinates fall back to (0, 1.5), but non-finite ones drop the whole reply, since
    // the player would be placed at no real position.
    if (!std::isfinite(x) || !std::isfinite(z)) return;
    _rebirthed(glm::vec3(float(x), 0.0f, float(z)));
}

void Main::_rebirthed(glm::vec3 start) {
    Game& g = game();
    if (hud->rebirth_panel) hud->rebirth_panel->visible = false;
    if (hud->_rb_confirm) hud->_rb_confirm->visible = false;
    // Zero ready times and counts let the small games start afresh after the rebirth.
    g.piggy_ready_at = 0.0;
    piggy.count = 0;
    g.ram_ready_at = 0.0;
    ram.count = 0;
    g.ore_ready_at = 0.0;
    field->respawn_all();
    // Must come before the effects below, which read the player's new position.
    _place_player(start, true);
    for (Gift* gb : gifts)
        if (!gb->available) gb->set_available(true);
    glm::vec3 at = player->position + glm::vec3(0, 1.0f, 0);
    _teleport_fx(at);
    _popup(at + glm::vec3(0, 2.2f, 0), "REBIRTH!  x" + Game::fmt(g.rebirth_mult()) + " MONEY",
           ColorOps::hex("e8dcff"));
    sfx().play("cash");
    sfx().play("buy");
    haptics().on_pickup();
    haptics().on_pickup();
    // Emitted last, so listeners find the player placed and the timers already cleared.
    g.rebirthed.emit(g.rebirths);
}

// --- giant piggy bank ---

void Main::_update_piggy(double delta) {
    MeadowWorld* w = _meadow();
    Game& g = game();
    if (!w || _unset(w->piggy().piggy_pos) || g.PIGGY.empty()) return;
    bool top = PiggyBank::on_top(w->piggy().piggy_pos, player->position);
    // The landing step stands left of && on purpose: it has to run on every update, and with top
    // first it would be skipped whenever the player is off the pig.
    if (piggy.landing.step(player->grounded) && top) _piggy_stomp();
    piggy.label_t -= delta;
    if (piggy.label_t <= 0 && w->piggy().piggy_label) {
        piggy.label_t = 0.25;
        w->piggy().piggy_label->text = piggy.label(g.piggy_wait(), g.PIGGY.stomps);
    }
}

void Main::_piggy_stomp() {
    MeadowWorld* w = _meadow();
    Game& g = game();
    if (!w) return;
    if (engine::MeshInstance3D* node = w->piggy().piggy_node) {
        // Runs before the stomp is judged, so the pig wobbles on every landing, even one that
        // earns nothing. Each stomp starts again from the squashed scale.
        node->scale = glm::vec3(1.06f, 0.9f, 1.06f);
        engine::create_tween(node)
            .tween_property(node, &node->scale, glm::vec3(1.0f), 0.35)
            .set_ease(engine::Ease::ELASTIC, engine::EaseMode::OUT);
    }
    PiggyBank::Stomp s = piggy.stomp(g.piggy_wait(), g.PIGGY.stomps);
    // SQUASH ends with the wobble alone; other results throw 5 coins, and BURST adds 30 more and
    // claims the reward.
    if (s == PiggyBank::Stomp::SQUASH) return;
    glm::vec3 at = w->piggy().piggy_pos + glm::vec3(0, 0.3f, 0);
    _coin_burst(at, 5, 2.5f);
    sfx().play("coin", 1.2);
    haptics().on_pickup();
    if (s != PiggyBank::Stomp::BURST) return;
    _coin_burst(at, 30, 5.0f);
    if (g.is_offline()) {
        double amount = g.open_piggy_offline();
        if (amount > 0) _piggy_paid(amount);
    } else if (net().is_online()) {
        _send_update(true);
        net().send({{"t", "pb"}});
    }
}

void Main::_piggy_paid(double amount) {
    MeadowWorld* w = _meadow();
    if (!w || _unset(w->piggy().piggy_pos)) return;
    analytics().track("minigame", {{"game", "piggy"}, {"amount", amount}});
    glm::vec3 at = w->piggy().piggy_pos + glm::vec3(0, 1.5f, 0);
    _payout_fx(at, at + glm::vec3(0, 1.4f, 0), amount, 1);
    // Makes the next label check rewrite the text without waiting out the quarter second.
    piggy.label_t = 0.0;
}
