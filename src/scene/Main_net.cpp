// The play zone: pose updates and pings, the welcome, the dispatch of every server message and the
// status line.
#include <cmath>

#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Gift.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "scene/Main.h"
#include "scene/PerfOverlay.h"
#include "scene/PetLink.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/ProfileCard.h"

using engine::Json;

namespace {

// Counted anew on each call, because a fetched economy can replace the tables. The message parsers
// take these sizes along with the tiers they read.
TableSizes table_sizes(const Game& g) {
    TableSizes t;
    t.magnets = int(g.MAGNETS.size());
    t.bags = int(g.BACKPACKS.size());
    t.hats = int(g.HATS.size());
    t.shoes = int(g.SHOES.size());
    t.shirts = int(g.SHIRTS.size());
    t.pants = int(g.PANTS.size());
    t.pets = int(g.PETS.size());
    return t;
}

// Sends and the round-trip time in "po" must use this same clock, since the reply's "c" is
// subtracted from it.
int64_t client_ms() {
    return engine::clock().ticks_msec();
}

}  // namespace

PoseSender::Pose Main::_pose() const {
    PoseSender::Pose p;
    p.x = player->position.x;
    p.z = player->position.z;
    // The facing is read from the model, and a player without one reports 0.
    p.yaw = player->model ? player->model->rotation.y : 0.0f;
    p.h = player->position.y;
    return p;
}

// Runs while offline too: the pose sender is told the connection state and decides what, if
// anything, is due.
void Main::_net_tick(double delta) {
    bool online = net().is_online();
    for (Json& m : zone.pose.tick(delta, online, _pose(), client_ms())) net().send(m);
}

// The sender may have nothing to build, and then nothing goes out.
void Main::_send_update(bool force) {
    if (auto m = zone.pose.build(force, _pose(), client_ms())) net().send(*m);
}

std::string Main::_net_text() const {
    return PlayZone::net_text(net().status, net().enabled(), game().update_available);
}

// The status passed in is ignored, as the text is built from the connection's current state.
void Main::_on_net_status(int) {
    hud->set_net_info(_net_text());
}

// Brings the scene in line with the server after each connect: economy and state first, then
// placement, cooldowns and the other players. An unreadable welcome changes nothing.
void Main::_on_welcome(const Json& m) {
    Game& g = game();
    auto w = ServerMessages::welcome(m, table_sizes(g));
    if (!w) return;
    auto plan = zone.plan_welcome(*w, g.level, g.econ_hash, g.PROTO);
    // Leaves before anything else is applied, so no state or cooldown lands in the level being
    // replaced, and _quiet is not left raised.
    if (plan.switch_level) {
        _switch_level(plan.level, false);
        return;
    }
    _quiet = true;
    // Pulls and a sale still waiting from before this welcome are dropped rather than awaited.
    g.reset_pulls();
    pad.answered();
    const Json* st = engine::jobj(m, "st");
    if (plan.fetch_economy) {
        engine::log("game", "server economy differs; fetching it");
        // The state and a pending outfit wait for the tables they were made against: the server's record
        // names tiers of its own economy, and an outfit clamped into the old tables must not go back.
        engine::Weak<Main> self(this);
        // The reply comes after this method has returned, so the hash is copied into the callback,
        // and the scene is reached through a weak reference in case it is gone by then.
        std::string hash = plan.econ;
        net().api("GET", "/economy", nullptr, [self, hash](int code, const Json& data) {
            Main* me = self.get();
            if (!me) return;
            Game& g = game();
            if (code == 200 && data.is_object() && g.set_remote_economy(data, hash))
                engine::log("game", "server economy applied and cached");
            // the newest record, not the welcome's: a later "st" may have come in meanwhile
            me->_quiet = true;
            // This also runs after a failed fetch, using the tables already loaded, so the outfit
            // is still sent. The check covers the case that no state record has come yet.
            if (me->_last_state.is_object()) g.apply_server_state(me->_last_state);
            g.send_outfit();
            me->_quiet = false;
        });
    }
    g.update_available = plan.update_available;
    if (st) {
        // Applied now even when an economy is being fetched, and applied again from _last_state
        // once the fetch ends. Only the outfit is held back.
        _last_state = *st;
        g.apply_server_state(*st);
    }
    if (!plan.fetch_economy) g.send_outfit();
    _quiet = false;

    // Only the first welcome places the player, with camera and pets alongside. A reconnect leaves
    // them where they stand.
    if (plan.first) {
        glm::vec3 at(float(w->pos_x), 0.0f, float(w->pos_z));
        player->teleport(at);
        FollowCamera::place(*cam, at);
        player->visible = true;
        PetLink::place_around(player, at, player->model ? player->model->rotation.y : 0.0f);
        _spawned = true;
    }
    zone.pose.forget_sent();
    // A start request whose reply was lost with the old connection is forgotten.
    bell.forget_request();

    // A key missing from the map means no time left, so the matching reward is ready at once.
    auto left = [&](const std::string& key) {
        auto it = w->gifts.find(key);
        return it == w->gifts.end() ? 0.0 : it->second;
    };
    // Gift boxes share the map with the named rewards, keyed by their id as text. A box with no
    // time left that is still hidden comes back.
    for (Gift* gb : gifts) {
        double l = left(std::to_string(gb->id));
        if (l > 0)
            gb->hide_for(l);
        else if (!gb->available)
            gb->set_available(true);
    }
    // The server sends seconds remaining, which become times on the local clock: 90 s left at 1000
    // gives 1090. The two clocks need not agree.
    double now = engine::clock().unix_time();
    g.fest_ready_at = now + left("fest");
    g.piggy_ready_at = now + left("piggy");
    g.ram_ready_at = now + left("ram");
    g.ore_ready_at = now + left("ore");
    g.bell_ready_at = now + left("bell");
    int spots = int(field->points.size());
    // The spot number comes from the message, so its range is checked before the field is asked.
    // Coins already gone are not taken twice.
    for (auto& [spot, secs] : w->cd)
        if (spot >= 0 && spot < spots && field->is_alive(int(spot))) field->take(int(spot), secs);

    // The ids are copied first because removing a player changes the map being walked. The list is
    // then rebuilt from the welcome, so nobody from the old connection lingers.
    std::vector<int64_t> old;
    for (auto& [sid, r] : remotes) old.push_back(sid);
    for (int64_t sid : old) _remove_remote(sid);
    for (const PlayerInfo& p : w->players) _add_remote(p);
    hud->set_net_info(_net_text());
}

// Picks the handler by the "t" field; a missing or unknown type does nothing.
void Main::_on_net_message(const Json& m) {
    Game& g = game();
    std::string t = engine::jstr(m, "t", "");
    TableSizes ts = table_sizes(g);
    // Gives null for a player not in the scene, so each use has to check before touching the
    // result.
    auto remote = [&](int64_t sid) -> Player* {
        auto it = remotes.find(sid);
        return it == remotes.end() ? nullptr : it->second;
    };
    double now = engine::clock().unix_time();
    if (t == "s") {
        SnapshotMessage s = ServerMessages::snapshot(m);
        if (_trace) {
            std::string ids;
            for (auto& [sid, r] : remotes) ids += " " + std::to_string(sid);
            engine::out("snap", "%s remotes=%s",
                        engine::json_dump(engine::jget(m, "p") ? m["p"] : Json()).c_str(), ids.c_str());
        }
        for (const PoseRow& r : s.p)
            if (Player* p = remote(r.sid)) p->add_sample(r.x, r.z, r.yaw, double(r.ct), r.h);
        for (const GhostPull& gp : s.L) _ghost_pull(gp.sid, gp.spot);
        if (s.has_acks) {
            // Acks are repacked as [seq, 1 or 0], so pull 12 accepted and 13 refused become
            // [[12,1],[13,0]]. Without a bag in the snapshot the current bag is passed, which
            // leaves it as it is.
            Json acks = Json::array();
            for (const PullAck& a : s.a) acks.push_back(Json::array({a.seq, a.ok ? 1 : 0}));
            Json bag = s.has_bag ? Json::array({s.bag_n, s.bag_v}) : Json::array({g.bag_n, g.bag_v});
            g.pulls_acked(acks, bag);
        }
    } else if (t == "j") {
        if (auto p = ServerMessages::join(m, ts)) _add_remote(*p);
        hud->set_net_info(_net_text());
    } else if (t == "l") {
        if (auto sid = ServerMessages::leave(m)) _remove_remote(*sid);
        hud->set_net_info(_net_text());
    } else if (t == "mg") {
        if (auto v = ServerMessages::magnet(m, ts))
            if (Player* p = remote(v->sid)) p->set_remote_magnet(v->value);
    } else if (t == "bg") {
        if (auto v = ServerMessages::bag(m, ts))
            if (Player* p = remote(v->sid)) p->set_remote_bag(v->value);
    } else if (t == "lk") {
        auto sid = engine::jint(m, "sid", -1);
        const Json* k = engine::jarr(m, "k");
        if (Player* p = remote(sid); p && k && k->size() >= 4) {
            p->set_remote_look(*k);
            // Pets are synced after the look is set, since the sync reads the player's pet ids.
            PetLink::sync(p, p->pet_ids, this);
        }
    } else if (t == "em") {
        if (auto v = ServerMessages::emote(m))
            if (Player* p = remote(v->sid); p && !p->blocked) p->play_emote(v->value);
    } else if (t == "tp") {
        if (auto v = ServerMessages::teleport(m))
            if (Player* p = remote(v->sid)) {
                // The first effect needs the old position, so it must come before the snap, and
                // only for a player who was visible. The message has no yaw, so the current one is
                // kept.
                if (p->shown) _teleport_fx(p->position);
                float yaw = p->model ? p->model->rotation.y : 0.0f;
                p->snap_to(v->x, v->z, yaw);
                _teleport_fx(p->position);
            }
    } else if (t == "bl") {
        // The message holds the whole list, not a change to it. Every remote's flag is recomputed,
        // which also lifts blocks that are no longer listed.
        blocked_sids.clear();
        for (int64_t sid : ServerMessages::blocks(m)) blocked_sids[int(sid)] = true;
        for (auto& [sid, r] : remotes) r->blocked = blocked_sids.count(sid) > 0;
        if (hud->profile) {
            hud->profile->blocked_sids = blocked_sids;
            hud->profile->on_blocks();
        }
    } else if (t == "pf") {
        if (hud->profile) hud->profile->on_profile(m);
    } else if (t == "rp") {
        if (hud->profile) hud->profile->on_report(m);
    } else if (t == "st") {
        if (const Json* st = engine::jobj(m, "st")) {
            // Kept as the newest record, so an economy arriving later applies this one and not the
            // welcome's.
            _last_state = *st;
            g.apply_server_state(*st);
        }
        pad.answered();
    } else if (t == "rs") {
        if (const Json* st = engine::jobj(m, "st")) {
            _last_state = *st;
            g.apply_reset(*st);
        }
        pad.answered();
    } else if (t == "lvl") {
        if (auto lv = ServerMessages::level(m)) _switch_level(*lv, *lv == "main");
    } else if (t == "tpr") {
        // Only a refusal needs action: the player is put at the position the server gives, without
        // the effect.
        if (auto r = ServerMessages::teleport_reply(m); r && !r->ok)
            _place_player(glm::vec3(float(r->x), 0.0f, float(r->z)), false);
    } else if (t == "pbr" || t == "rfr" || t == "ber" || t == "omr" || t == "fr") {
        RewardReply r = ServerMessages::reward(m);
        // The cooldown is taken from refusals too, so the local ready time follows the server even
        // when nothing is paid.
        double at = now + r.cd;
        if (t == "pbr") g.piggy_ready_at = at;
        if (t == "rfr") g.ram_ready_at = at;
        if (t == "ber") g.bell_ready_at = at;
        if (t == "omr") {
            g.ore_ready_at = at;
            // A refused claim without a cooldown brings the whole vein back on the next frame.
            if (!r.ok && r.cd <= 0) ore.shown = false;
        }
        if (t == "fr") _on_fest_result(m);
        if (r.ok) {
            if (t == "pbr") _piggy_paid(r.amount);
            if (t == "rfr") _ram_paid(r.amount);
            if (t == "ber") _bell_paid(r.amount);
            if (t == "omr") _ore_paid(r.amount);
        }
    } else if (t == "gr") {
        _on_gift_result(m);
    } else if (t == "rbr") {
        _on_rebirth_result(m);
    } else if (t == "bsr") {
        RewardReply r = ServerMessages::reward(m);
        g.bell_ready_at = now + r.cd;
        // Cleared on a refusal as well, so that a later ring can ask again. A reply that comes
        // during a run does not restart it.
        bell.asked = false;
        if (r.ok && !bell.on) _bell_start();
    } else if (t == "ocr") {
        if (auto c = ServerMessages::chest_result(m)) g.chest_opened.emit(int(c->c), c->pet, int(c->u));
    } else if (t == "po") {
        // The "c" field is compared with the current tick: 5000 answered at 5042 gives 42 ms. A
        // reply without it counts as about zero.
        if (perf) perf->rtt_ms = int(client_ms() - engine::jint(m, "c", client_ms()));
    }
}
