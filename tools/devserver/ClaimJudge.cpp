#include "ClaimJudge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "services/ClientMessages.h"
#include "services/Game.h"

using engine::Json;

namespace {

double now() {
    return engine::clock().now();
}

// The amount is taken before the cooldown is read: paying starts the cooldown.
Json reward(const char* type, double amount, double cd) {
    return Json{{"t", type}, {"ok", amount > 0}, {"amount", amount}, {"cd", cd}};
}

}  // namespace

void ClaimJudge::load_places(const Json& points) {
    for (size_t i = 0; i < engine::jlen(engine::jarr(points, "gifts")); ++i) {
        const Json* row = engine::jat(engine::jarr(points, "gifts"), i);
        _gifts.push_back({engine::jreal(engine::jat(row, 0), 0.0), engine::jreal(engine::jat(row, 1), 0.0),
                          engine::jreal(engine::jat(row, 2), 0.0)});
    }
    if (const Json* marks = engine::jobj(points, "landmarks"))
        for (auto& [name, row] : marks->items()) {
            Landmark l{engine::jreal(engine::jat(&row, 0), NAN), engine::jreal(engine::jat(&row, 1), NAN),
                       engine::jreal(engine::jat(&row, 2), -1.0),
                       int(engine::jint(engine::jat(&row, 3), -1, -1, 1000))};
            if (std::isfinite(l.x) && std::isfinite(l.z) && l.r >= 0 && l.r < 1e4 && l.biome >= 0)
                _landmarks[name] = l;
        }
}

const ShopDef& ClaimJudge::sell_pad(const Game& g) {
    const LevelDef* lv = g.level_def();
    return lv && lv->sell ? *lv->sell : g.DEPOSIT;
}

// A pose farther from the last accepted one than the player's running speed allows since then is cut
// to the reachable point: claims and rewards are judged from where the player can really be. Stepping
// back onto the level's spawn (a fall respawns there) is always accepted.
void ClaimJudge::_judge_pose(RoomPlayer& p, double x, double z) const {
    const Game& g = *p.game;
    double t = now();
    double reach = g.move_speed() * POSE_SPEED_SLACK * std::max(0.0, t - p.judged_at) + POSE_SLACK;
    double dx = x - p.x, dz = z - p.z;
    double d = std::sqrt(dx * dx + dz * dz);
    glm::dvec2 spawn = g.level_spawn();
    bool respawn = std::hypot(x - spawn.x, z - spawn.y) <= RESPAWN_RADIUS;
    if (d > reach && !respawn) {
        x = p.x + dx * (reach / d);
        z = p.z + dz * (reach / d);
        if (!p.pose_cut) engine::log("devserver", "pose of sid=%lld cut to its reach", (long long)p.sid);
        p.pose_cut = true;
    } else {
        p.pose_cut = false;
    }
    p.x = x;
    p.z = z;
    p.judged_at = t;
}

bool ClaimJudge::_near(const RoomPlayer& p, double x, double z, double r) {
    double dx = p.x - x, dz = p.z - z;
    return dx * dx + dz * dz <= r * r;
}

// The live world's rewards are for players of the main level in a main room; the tutorial pays none.
bool ClaimJudge::_in_live_world(const RoomPlayer& p, const PlayRoom& room) {
    return room.zone == "main" && p.game->level != "tutorial";
}

// A small game pays only where it stands, for a player who can be there: in the live world, within its
// circle (plus the usual slack) and with its biome unlocked.
bool ClaimJudge::_at_landmark(const RoomPlayer& p, const PlayRoom& room, const std::string& name) const {
    auto it = _landmarks.find(name);
    if (it == _landmarks.end() || !_in_live_world(p, room)) return false;
    const Landmark& l = it->second;
    return p.game->is_biome_unlocked(l.biome) && _near(p, l.x, l.z, l.r + TOUCH_RANGE);
}

void ClaimJudge::pose_update(RoomPlayer& p, PlayRoom& room, const PoseUpdate& u) const {
    if (u.has_pose && u.ct >= p.ct) {
        _judge_pose(p, std::clamp(u.x, -1e4, 1e4), std::clamp(u.z, -1e4, 1e4));
        p.yaw = u.y;
        p.h = std::clamp(u.h, -100.0, 1000.0);
        p.ct = u.ct;
        p.moved = true;
    }
    for (auto& c : u.p) _claim(p, room, c.spot, c.seq);
}

void ClaimJudge::_claim(RoomPlayer& p, PlayRoom& room, int64_t spot, int64_t seq) const {
    Game& g = *p.game;
    bool ok = false;
    double t = now();
    p.pull_budget = std::min(3.0, p.pull_budget + (t - p.pull_at) * g.pull_rate() * 1.5);
    p.pull_at = t;
    if (spot >= 0 && spot < int64_t(room.spots.size())) {
        PlayRoom::Spot& s = room.spots[size_t(spot)];
        bool alive = s.respawn_at <= t;
        bool in_range = !s.known || _near(p, s.x, s.z, g.magnet_radius() + CLAIM_SLACK);
        bool open = room.zone == "tut" || g.is_biome_unlocked(g.type_biome(s.type));
        bool room_in_bag = g.bag_n < g.bag_capacity();
        if (alive && in_range && open && room_in_bag && p.pull_budget >= 1.0) {
            p.pull_budget -= 1.0;
            double value = g.coin_value(s.type);
            const uint64_t revision = p.revision;
            g.add_to_bag(value, int(value));
            p.revision = revision;
            p.claims_unsaved = true;
            s.respawn_at = t + g.coin_respawn();
            s.taker = p.sid;
            room.ghosts.push_back({p.sid, spot});
            ok = true;
        }
    }
    p.acks.push_back({seq, ok ? 1 : 0});
    p.bag_dirty = true;
}

std::optional<Json> ClaimJudge::open_gift(RoomPlayer& p, const PlayRoom& room,
                                          std::optional<int64_t> id) const {
    if (!id || *id < 0 || *id >= int64_t(_gifts.size())) return std::nullopt;
    Game& g = *p.game;
    auto& gp = _gifts[size_t(*id)];
    // The boxes stand in the live world only; the box is marked pending until this reply.
    bool open = _in_live_world(p, room) && _near(p, gp[0], gp[2], TOUCH_RANGE);
    double amount = open ? g.open_gift_offline(int(*id)) : 0.0;
    return Json{
        {"t", "gr"}, {"id", *id}, {"ok", amount > 0}, {"amount", amount}, {"cd", g.gift_wait(int(*id))}};
}

Json ClaimJudge::open_fest(RoomPlayer& p, const PlayRoom& room) const {
    Game& g = *p.game;
    bool near = _in_live_world(p, room) &&
                (!g.FEST.x || _near(p, *g.FEST.x, g.FEST.z.value_or(0), g.FEST.r.value_or(0) + TOUCH_RANGE));
    double amount = near ? g.open_fest_offline() : 0.0;
    return reward("fr", amount, g.fest_wait());
}

Json ClaimJudge::open_piggy(RoomPlayer& p, const PlayRoom& room) const {
    Game& g = *p.game;
    double amount = _at_landmark(p, room, "piggy") ? g.open_piggy_offline() : 0.0;
    return reward("pbr", amount, g.piggy_wait());
}

Json ClaimJudge::feed_ram(RoomPlayer& p, const PlayRoom& room) const {
    Game& g = *p.game;
    double amount = _at_landmark(p, room, "ram") ? g.open_ram_offline() : 0.0;
    return reward("rfr", amount, g.ram_wait());
}

Json ClaimJudge::mine_ore(RoomPlayer& p, const PlayRoom& room) const {
    Game& g = *p.game;
    double amount = _at_landmark(p, room, "ore") ? g.open_ore_offline() : 0.0;
    return reward("omr", amount, g.ore_wait());
}

Json ClaimJudge::start_bell(RoomPlayer& p, const PlayRoom& room) const {
    Game& g = *p.game;
    // A run whose end was never reported is over once its time and the grace have passed.
    bool running = p.bell_since >= 0 && now() - p.bell_since <= g.BELL.secs + BELL_GRACE;
    bool ok = !g.BELL.empty() && g.bell_wait() <= 0 && !running && _at_landmark(p, room, "bell");
    if (ok) p.bell_since = now();
    return Json{{"t", "bsr"}, {"ok", ok}, {"cd", ok ? 0.0 : g.bell_wait()}};
}

Json ClaimJudge::end_bell(RoomPlayer& p, const PlayRoom& room, std::optional<int64_t> score) const {
    Game& g = *p.game;
    double amount = 0;
    // The run is scored in the exchange hall; an end sent from elsewhere pays nothing.
    if (score && p.bell_since >= 0 && _at_landmark(p, room, "bell_hall")) {
        // A score above two hits a second of the run so far is not believed.
        double elapsed = std::min(now() - p.bell_since, g.BELL.secs + BELL_GRACE);
        int64_t believed = std::clamp<int64_t>(*score, 0, int64_t(std::ceil(elapsed * 2.0)));
        amount = g.end_bell_offline(int(believed));
    }
    p.bell_since = -1;
    return reward("ber", amount, g.bell_wait());
}

void ClaimJudge::deposit(RoomPlayer& p) const {
    const ShopDef& pad = sell_pad(*p.game);
    if (_near(p, pad.x, pad.z, pad.r + CLAIM_SLACK)) p.game->deposit();
    p.bag_dirty = true;
}
