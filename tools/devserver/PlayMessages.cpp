/*
 * Routes one parsed play message by its "t" tag to the judge, the player's rule core or a handler
 * here, and sends the replies. Claims that depend on where the player stands go through the judge,
 * while purchases and equipment go straight to the rule core, which decides them. Handlers that
 * move the player write the pose and its time together, because the judge measures the next pose
 * from both.
 */
#include "PlayMessages.h"

#include <algorithm>
#include <cstdint>

#include "ClaimJudge.h"
#include "PlayRooms.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "services/ClientMessages.h"
#include "services/Game.h"

using engine::Json;

PlayMessages::PlayMessages(PlayRooms& rooms, const ClaimJudge& judge, AccountStore& store)
    : _rooms(rooms), _judge(judge), _store(store) {}

// A player without a room, an unknown tag or a missing required number ends the message silently.
// Nothing here saves or sends snapshots; the caller does its follow-up work after this returns.
void PlayMessages::handle(RoomPlayer& p, const Json& m) {
    Game& g = *p.game;
    PlayRoom* found = _rooms.room_of(p);
    if (!found) return;
    PlayRoom& room = *found;
    std::string t = engine::jstr(m, "t", "");
    auto num = [&](const char* key) { return ClientMessages::read_int(m, key); };

    if (t == "u") {
        if (auto u = ClientMessages::read_pose_update(m)) _judge.pose_update(p, room, *u);
    } else if (t == "pi") {
        if (auto c = num("c")) _rooms.send(p.conn, Json{{"t", "po"}, {"c", *c}});
    } else if (t == "em") {
        auto e = num("e");
        if (e && *e >= 0 && *e < int64_t(g.EMOTES.size()))
            _rooms.to_room(room, Json{{"t", "em"}, {"sid", p.sid}, {"e", *e}}, p.conn);
    } else if (t == "g") {
        // A missing id or a box that does not exist yields no reply at all, unlike a refused box,
        // which is answered with ok false.
        if (auto reply = _judge.open_gift(p, room, num("id"))) _rooms.send(p.conn, *reply);
    } else if (t == "fc") {
        _rooms.send(p.conn, _judge.open_fest(p, room));
    } else if (t == "pb") {
        _rooms.send(p.conn, _judge.open_piggy(p, room));
    } else if (t == "rf") {
        _rooms.send(p.conn, _judge.feed_ram(p, room));
    } else if (t == "om") {
        _rooms.send(p.conn, _judge.mine_ore(p, room));
    } else if (t == "bs") {
        _rooms.send(p.conn, _judge.start_bell(p, room));
    } else if (t == "be") {
        // Passed on even without a score: end_bell() then pays nothing but still closes the run,
        // so that a new one can start.
        _rooms.send(p.conn, _judge.end_bell(p, room, num("n")));
    } else if (t == "rb") {
        _rebirth(p, room);
    } else if (t == "tp") {
        _teleport(p, room);
    } else if (t == "d") {
        _judge.deposit(p);
    } else if (t == "b" || t == "eq") {
        auto kt = ClientMessages::read_kind_tier(m);
        if (!kt) return;
        // Clamped while still 64 bits wide, because narrowing first could turn a huge number into
        // a valid one: 4294967297 would become tier 1, but is cut to 100000 here. The other clamps
        // in this chain serve the same purpose.
        int tier = int(std::clamp<int64_t>(kt->tier, -1, 100000));
        if (t == "b")
            g.buy(kt->kind, tier);
        else
            g.equip(kt->kind, tier);
    } else if (t == "ub") {
        if (auto b = num("b")) g.unlock_biome(int(std::clamp<int64_t>(*b, -1, 100000)));
    } else if (t == "bc") {
        if (auto c = num("c")) g.buy_chest(int(std::clamp<int64_t>(*c, -1, 100000)));
    } else if (t == "oc") {
        if (auto c = num("c")) g.open_chest(int(std::clamp<int64_t>(*c, -1, 100000)));
    } else if (t == "pe") {
        if (auto u = num("u"))
            g.equip_pet(int(std::clamp<int64_t>(*u, -1, INT32_MAX)), engine::jbool(m, "on", true));
    } else if (t == "ps") {
        auto s = num("s"), u = num("u");
        if (s && u)
            g.set_pet_slot(int(std::clamp<int64_t>(*s, -1, 64)), int(std::clamp<int64_t>(*u, -1, INT32_MAX)));
    } else if (t == "cz") {
        auto s = num("s"), pt = num("p");
        if (s && pt)
            g.set_outfit(int(std::clamp<int64_t>(*s, 0, 1000)), int(std::clamp<int64_t>(*pt, 0, 1000)));
    } else if (t == "adm") {
        _admin(p, m);
    } else if (t == "pf") {
        auto sid = num("sid");
        if (!sid) return;
        // The player's own sid needs no lookup; any other is searched in this room only, and one
        // not found is answered with a null profile.
        RoomPlayer* o = *sid == p.sid ? &p : _rooms.by_sid(room, *sid);
        _rooms.send(p.conn, Json{{"t", "pf"}, {"sid", *sid}, {"p", o ? _rooms.profile(*o) : Json(nullptr)}});
    } else if (t == "blk") {
        _block(p, room, m);
    } else if (t == "rp") {
        _report(p, room, m);
    }
}

void PlayMessages::_rebirth(RoomPlayer& p, PlayRoom& room) {
    Game& g = *p.game;
    bool ok = g.rebirth_offline();
    // Read after the rebirth, so the reply carries the spawn of the level as it is now. A refused
    // rebirth sends it too but leaves the player's position alone.
    glm::dvec2 spawn = g.level_spawn();
    if (ok) {
        p.x = spawn.x;
        p.z = spawn.y;
        // Restarts the reach of the next pose at the spawn. With the old time, the seconds since
        // the last pose would count as running time: at a speed of 8, a pose 0.1 s from now may
        // lie 8 * 1.25 * 0.1 + 1.5 = 2.5 metres away, but one judged over 2 s may lie 21.5.
        p.judged_at = engine::clock().now();
        // The reborn client brings every coin back at once; the spots it took are free again here
        // too, so its next pulls are not refused.
        for (PlayRoom::Spot& s : room.spots)
            if (s.taker == p.sid) {
                // A respawn time of 0 has already passed, so the judge's next claim check finds
                // the coin alive.
                s.respawn_at = 0;
                s.taker = 0;
            }
    }
    _rooms.send(p.conn, Json{{"t", "rbr"}, {"ok", ok}, {"x", spawn.x}, {"z", spawn.y}});
}

// A full backpack may be taken straight to the sell pad.
void PlayMessages::_teleport(RoomPlayer& p, const PlayRoom& room) {
    const Game& g = *p.game;
    if (g.bag_full()) {
        const ShopDef& pad = ClaimJudge::sell_pad(g);
        // The server sets the position itself, since a client pose this far off would be cut to
        // the player's reach. The new position also lets the deposit that follows pass the judge's
        // distance check.
        p.x = pad.x;
        p.z = pad.z;
        p.judged_at = engine::clock().now();
        _rooms.send(p.conn, Json{{"t", "tpr"}, {"ok", true}, {"x", p.x}, {"z", p.z}});
        _rooms.to_room(room, Json{{"t", "tp"}, {"sid", p.sid}, {"x", p.x}, {"z", p.z}}, p.conn);
    } else {
        // The refusal carries the position the server holds, which has not changed.
        _rooms.send(p.conn, Json{{"t", "tpr"}, {"ok", false}, {"x", p.x}, {"z", p.z}});
    }
}

void PlayMessages::_admin(RoomPlayer& p, const Json& m) {
    Game& g = *p.game;
    std::string op = engine::jstr(m, "op", "");
    // An unknown operation is dropped before the role is looked at, so only real operations from
    // players without the role reach the log.
    if (!ClientMessages::is_admin_op(op)) return;
    if (std::find(g.roles.begin(), g.roles.end(), "admin") == g.roles.end()) {
        engine::log("devserver", "admin request refused for sid=%lld", (long long)p.sid);
        return;
    }
    // A missing amount counts as 0, and a negative one is raised to 0, so an operation cannot be
    // run backwards.
    double amount = std::clamp(engine::jreal(m, "amount", 0.0), 0.0, 1e15);
    std::string level_before = g.level;
    g.admin(op, amount);
    if (op == "reset") {
        g.level = level_before;  // the level follows with "lvl" once the reset is applied
        _rooms.send(p.conn, Json{{"t", "rs"}, {"st", g.state_record()}});
        // Remembers the state just sent as the last one this client was given.
        p.last_state = PlayRooms::state_key(g.state_record());
    }
    p.bag_dirty = true;
}

// Blocks are kept by account id, not by sid, so they outlast the connection. The target has to be
// in the same room, and blocking someone twice changes nothing because the ids form a set.
void PlayMessages::_block(RoomPlayer& p, const PlayRoom& room, const Json& m) {
    auto sid = ClientMessages::read_int(m, "sid");
    DevAccount* a = _store.by_id(p.account);
    RoomPlayer* o = sid ? _rooms.by_sid(room, *sid) : nullptr;
    if (a && o && o != &p) {
        if (engine::jbool(m, "on", true))
            a->blocks.insert(o->account);
        else
            a->blocks.erase(o->account);
        // flush() writes marked accounts only; without this the change would stay in memory.
        _store.mark_dirty(*a);
    }
    // Sent even when nothing changed, so the client ends up with the list the server holds.
    _rooms.send_blocks(p);
}

// The first check that fails names the error, and only an accepted report raises the count. The
// count is kept per account, so a new sid does not reset it.
void PlayMessages::_report(RoomPlayer& p, const PlayRoom& room, const Json& m) {
    auto sid = ClientMessages::read_int(m, "sid");
    std::string reason = engine::jstr(m, "reason", "");
    RoomPlayer* o = sid ? _rooms.by_sid(room, *sid) : nullptr;
    std::string err;
    if (!ClientMessages::is_report_reason(reason))
        err = "bad_reason";
    else if (!o || o == &p)
        err = "not_found";
    else if (_reports_by[p.account] >= MAX_REPORTS)
        err = "too_many_reports";
    if (err.empty()) {
        ++_reports_by[p.account];
        // Only queued here; the report reaches the database with the store's next flush.
        _store.add_report({int64_t(engine::clock().unix_time()), p.account, o->account, reason});
    }
    // A request without a readable sid is answered with -1, and err is empty exactly when ok is
    // true.
    _rooms.send(p.conn, Json{{"t", "rp"}, {"sid", sid.value_or(-1)}, {"ok", err.empty()}, {"err", err}});
}
