/*
 * Takes a play connection from its token to its end: open() checks it, gives it a player and a
 * room, and queues the welcome; after_action() and tick() queue what changed later; closed() saves
 * and removes it. Players are kept by connection id and rooms by name, and a room lists only the
 * ids of its members. Each listed id must have an entry in _players, as the code looks members up
 * with at(). Messages are queued as text in one shared outbox, and deliver() empties it after
 * asking the store to flush.
 */
#include "PlayRooms.h"

#include <algorithm>
#include <sstream>

#include "ClaimJudge.h"
#include "RuleCores.h"
#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Text.h"
#include "services/Game.h"

using engine::Json;

namespace {

double now() {
    return engine::clock().now();
}

// "a=b&c=d" of a request target into a map (URI-decoded; bad escapes give "").
std::map<std::string, std::string> query_of(const std::string& target) {
    // A piece without "=" is skipped and a repeated key keeps its last value. For example
    // "/play?zone=tut&x&v=12-b" gives zone "tut" and v "12-b".
    std::map<std::string, std::string> out;
    size_t q = target.find('?');
    if (q == std::string::npos) return out;
    std::string_view rest(target);
    rest.remove_prefix(q + 1);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        // The last piece has to empty the rest itself: npos + 1 wraps to 0, so substr would return
        // the same text and the loop would not end.
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        out[std::string(piece.substr(0, eq))] = engine::uri_decode(piece.substr(eq + 1)).value_or("");
    }
    return out;
}

}  // namespace

PlayRooms::PlayRooms(Settings settings, AccountStore& store, const RuleCores& cores, const ClaimJudge& judge,
                     const SendText& send_text, const CloseConn& close_conn)
    : _settings(std::move(settings)),
      _store(store),
      _cores(cores),
      _judge(judge),
      _send_text(send_text),
      _close_conn(close_conn) {}

PlayRooms::~PlayRooms() = default;

// Appends to both lists, so a second call would double the spots. Rooms copy a list when they are
// made, and rooms that already exist do not see spots loaded later.
void PlayRooms::load_spots(const Json* points) {
    if (points)
        for (size_t i = 0; i < engine::jlen(engine::jarr(*points, "points")); ++i) {
            // Each row gives one spot, so a spot's index equals its row number. That index is what
            // the welcome's "cd" uses as its key.
            const Json* row = engine::jat(engine::jarr(*points, "points"), i);
            PlayRoom::Spot s;
            s.x = engine::jreal(engine::jat(row, 0), 0.0);
            s.z = engine::jreal(engine::jat(row, 1), 0.0);
            s.type = int(engine::jint(engine::jat(row, 2), 0, 0, 1000));
            s.known = true;
            _main_spots.push_back(s);
        }
    // The tutorial island's resting coins are the tutorial level's points, in row order, as its world makes
    // them.
    for (auto& [name, lv] : _cores.econ().LEVELS)
        if (name == "tutorial")
            for (const LevelPoint& pt : lv.points)
                _tut_spots.push_back(PlayRoom::Spot{pt.x, pt.z, pt.type, true, 0});
}

RoomPlayer* PlayRooms::player(ConnId id) {
    auto it = _players.find(id);
    return it == _players.end() ? nullptr : &it->second;
}

PlayRoom* PlayRooms::room_of(const RoomPlayer& p) {
    auto it = _rooms.find(p.room);
    return it == _rooms.end() ? nullptr : &it->second;
}

// Only asks for the close. The player stays in the map until closed() is called for its
// connection.
void PlayRooms::close_account(const std::string& account_id, int code) {
    for (auto& [cid, p] : _players)
        if (p.account == account_id && _close_conn) _close_conn(cid, code);
}

// Puts the progress into the accounts and marks them dirty, but does not flush the store.
void PlayRooms::save_all() {
    for (auto& [id, p] : _players) _save_progress(p);
}

// The state record without the parts that the snapshots carry (backpack) or that change with every coin.
Json PlayRooms::state_key(const Json& st) {
    // Works on a copy, because the caller still sends the full record, bag and total included,
    // once another key differs.
    Json k = st;
    k.erase("bag");
    k.erase("total");
    return k;
}

// With a file, one line must equal the id after trailing white space is cut, so CRLF line ends
// match too; leading spaces are kept and do not match. Without a readable file nobody is an
// administrator, unless admin_all is set.
bool PlayRooms::_is_admin(const std::string& account_id) const {
    if (_settings.admin_all) return true;
    if (_settings.admins_file.empty()) return false;
    auto text = engine::read_file(_settings.admins_file, 1 << 20);
    if (!text) return false;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && std::isspace((unsigned char)line.back())) line.pop_back();
        if (line == account_id) return true;
    }
    return false;
}

// Takes the first room of the zone with a free place, in name order. With a capacity of 20, a room
// of 19 takes one more and a room of 20 is passed over.
PlayRoom& PlayRooms::_room_for(const std::string& zone) {
    for (auto& [name, r] : _rooms)
        if (r.zone == zone && int(r.members.size()) < _settings.room_capacity) return r;
    PlayRoom r;
    r.zone = zone;
    // One serial counts for both zones and is not reset, as in "main-1", "tut-2", "main-3", so a
    // new name cannot replace a room that still exists.
    r.name = engine::strf("%s-%d", zone.c_str(), ++_room_serial);
    // A copy, so each room keeps its own respawn times and takers.
    r.spots = zone == "tut" ? _tut_spots : _main_spots;
    std::string name = r.name;
    return _rooms[name] = std::move(r);
}

// The message becomes text now, so later changes to the player do not alter what is queued.
void PlayRooms::send(ConnId id, const Json& msg) {
    _outbox.emplace_back(id, engine::json_dump(msg));
}

void PlayRooms::to_room(const PlayRoom& room, const Json& msg, ConnId except) {
    std::string text = engine::json_dump(msg);
    for (ConnId c : room.members)
        if (c != except) _outbox.emplace_back(c, text);
}

void PlayRooms::deliver() {
    // What a client is told has reached the accounts file first, so a crash never undoes a confirmed action.
    if (!_store.flush()) _drop_unstored();
    // Swapped out before sending, so a message queued by a callback does not disturb this loop and
    // waits for the next deliver().
    std::vector<std::pair<ConnId, std::string>> out;
    out.swap(_outbox);
    for (auto& [id, text] : out)
        if (_send_text) _send_text(id, std::move(text));
}

// The players whose change could not be stored are not told of it: their waiting replies go, and the
// connection closes with "try again later", so the client reconnects to a welcome from what is stored.
void PlayRooms::_drop_unstored() {
    // Collected first, because _leave() erases from the map being walked.
    std::set<ConnId> gone;
    for (auto& [id, p] : _players)
        if (_store.unconfirmed().count(p.account)) gone.insert(id);
    if (gone.empty()) return;
    std::erase_if(_outbox, [&](const auto& m) { return gone.count(m.first) > 0; });
    for (ConnId id : gone) {
        if (_close_conn) _close_conn(id, CLOSE_TRY_AGAIN);
        // Without saving, so the unstored progress is not put into the account again. closed()
        // would not do here, as it calls deliver(), which is what is running.
        _leave(id, false);
    }
}

// Looks only among this room's members: the sid of a player in another room gives null.
RoomPlayer* PlayRooms::by_sid(const PlayRoom& room, int64_t sid) {
    for (ConnId c : room.members) {
        auto it = _players.find(c);
        if (it != _players.end() && it->second.sid == sid) return &it->second;
    }
    return nullptr;
}

Json PlayRooms::_look(const RoomPlayer& p) const {
    const Game& g = *p.game;
    return Json::array({g.hat, g.shoes, g.shirt, g.pants, g.pet_pos_types()});
}

// The row is read by position: 0 to 7 are the values listed here and 8 to 12 the five parts of the
// look. A new value in the middle would shift the others. The name stays "" when the account is
// gone.
Json PlayRooms::_player_info(const RoomPlayer& p) const {
    const Game& g = *p.game;
    Json row = Json::array({p.sid, "", p.x, p.z, p.yaw, g.magnet, p.h, g.bag_tier});
    if (auto* a = _store.by_id(p.account)) row[1] = a->name;
    for (auto& item : _look(p)) row.push_back(item);
    return row;
}

Json PlayRooms::profile(const RoomPlayer& p) const {
    const Game& g = *p.game;
    const DevAccount* a = _store.by_id(p.account);
    bool vip = std::find(g.roles.begin(), g.roles.end(), "vip") != g.roles.end();
    return {{"name", a ? a->name : ""},
            {"avatar", a ? a->avatar : 0},
            {"joined", a ? a->joined : 0},
            {"vip", vip},
            {"look", _look(p)},
            {"magnet", g.magnet},
            {"bag", g.bag_tier},
            {"total", g.total},
            {"rebirths", g.rebirths},
            {"pets", int(g.pets.size())},
            {"biomes", int(g.unlocked_biomes.size())}};
}

void PlayRooms::open(ConnId id, const std::string& target) {
    auto q = query_of(target);
    // A missing parameter reads as "", because operator[] adds an empty entry.
    DevAccount* acc = _store.by_token(q["token"]);
    if (!acc) {
        engine::log("devserver", "play refused: unknown token");
        if (_close_conn) _close_conn(id, 4001);
        return;
    }
    std::string v = q["v"];
    // The number before the first "-" counts: "12-b" gives 12, and text that is no number gives 0.
    // A client newer than the server is let in.
    int client_proto = int(engine::parse_int(v.substr(0, v.find('-'))).value_or(0));
    if (client_proto < _cores.proto()) {
        engine::log("devserver", "play refused: client protocol %d < %d", client_proto, _cores.proto());
        if (_close_conn) _close_conn(id, 4005);
        return;
    }
    // The account starts playing here: an older connection of it is told it was replaced.
    for (auto it = _players.begin(); it != _players.end();) {
        // The iterator steps on before closed() erases the entry. This loop has to run before the
        // room is chosen and the game made: leaving may erase an empty room, and it saves the old
        // connection's progress, from which the new game then starts.
        if (it->second.account == acc->id) {
            ConnId old = it->first;
            ++it;
            if (_close_conn) _close_conn(old, 4002);
            closed(old);
        } else {
            ++it;
        }
    }
    // Any value other than "tut" means the main zone.
    std::string zone = q["zone"] == "tut" ? "tut" : "main";
    PlayRoom& room = _room_for(zone);
    RoomPlayer& p = _players[id];
    p.conn = id;
    p.sid = _next_sid++;
    p.account = acc->id;
    p.room = room.name;
    p.game = _cores.make(*acc);
    Game& g = *p.game;
    auto& roles = g.roles;
    // The role is decided anew at each connection, so an account taken off the list loses it even
    // if its stored progress still has it.
    roles.erase(std::remove(roles.begin(), roles.end(), "admin"), roles.end());
    if (_is_admin(acc->id)) roles.push_back("admin");
    glm::dvec2 spawn = g.level_spawn();
    p.x = spawn.x;
    p.z = spawn.y;
    p.pull_at = now();
    p.judged_at = now();

    RoomPlayer* pp = &p;  // the game and its connections go with the player
    // Connected after the game was loaded, so loading does not count as a change. The pointer
    // stays good because map entries do not move when others join or leave.
    for (engine::Signal<>* changed :
         {&g.wallet_changed, &g.stats_changed, &g.biomes_changed, &g.profile_reset})
        changed->connect([pp] { ++pp->revision; });
    ConnId conn = id;
    // Finds the player by connection id and does nothing once it has left. The level is set before
    // the save, so the progress is taken after the switch.
    g.level_switch.connect([this, conn](std::string level, bool) {
        auto it = _players.find(conn);
        if (it == _players.end()) return;
        it->second.game->level = level;
        _save_progress(it->second);
        send(conn, Json{{"t", "lvl"}, {"level", level}});
    });
    g.chest_opened.connect([this, conn](int c, int pet, int uid) {
        if (_players.count(conn)) send(conn, Json{{"t", "ocr"}, {"c", c}, {"pet", pet}, {"u", uid}});
    });

    Json gifts = Json::object();
    // Only gifts still waiting are listed by index; the named waits below are sent even at zero.
    for (size_t i = 0; i < _judge.gift_count(); ++i)
        if (double w = g.gift_wait(int(i)); w > 0) gifts[std::to_string(i)] = w;
    gifts["fest"] = g.fest_wait();
    gifts["piggy"] = g.piggy_wait();
    gifts["ram"] = g.ram_wait();
    gifts["ore"] = g.ore_wait();
    gifts["bell"] = g.bell_wait();
    Json cd = Json::object();
    double t = now();
    // Sends the time left, not the server's clock: respawn_at 105 at time 100 gives 5. Spots ready
    // to take are left out.
    for (size_t i = 0; i < room.spots.size(); ++i)
        if (room.spots[i].respawn_at > t) cd[std::to_string(i)] = room.spots[i].respawn_at - t;
    Json players = Json::array();
    // The newcomer joins the members further down, so this list holds only the others.
    for (ConnId c : room.members) players.push_back(_player_info(_players.at(c)));
    Json st = g.state_record();
    send(id, Json{{"t", "w"},
                  {"sid", p.sid},
                  {"room", room.name},
                  {"name", acc->name},
                  {"level", g.level},
                  {"proto", _cores.proto()},
                  {"econ", _cores.econ_hash()},
                  {"st", st},
                  {"pos", {p.x, p.z}},
                  {"gifts", gifts},
                  {"cd", cd},
                  {"players", players}});
    p.welcomed = true;
    // What the welcome told becomes the base for later comparisons; otherwise the first action
    // would send the same state again.
    p.last_state = state_key(st);
    p.last_look = _look(p);
    p.last_magnet = g.magnet;
    p.last_bag = g.bag_tier;
    p.told_revision = p.revision;
    to_room(room, Json{{"t", "j"}, {"p", _player_info(p)}}, id);
    // Has to come before the loop below, where send_blocks() looks for the newcomer among the
    // members.
    room.members.insert(id);
    send_blocks(p);
    // Players who block the newcomer get their list again with its connection id in it.
    for (ConnId c : room.members) {
        RoomPlayer& other = _players.at(c);
        DevAccount* oa = _store.by_id(other.account);
        if (c != id && oa && oa->blocks.count(p.account)) send_blocks(other);
    }
    engine::log("devserver", "welcome sid=%lld room=%s level=%s", (long long)p.sid, room.name.c_str(),
                g.level.c_str());
    _save_progress(p);
    // Stays last: if the store fails, this call can remove the player and even the room, and p and
    // room would then refer to nothing.
    deliver();
}

// A second call for the same id finds no player and only delivers.
void PlayRooms::closed(ConnId id) {
    _leave(id, true);
    deliver();
}

void PlayRooms::_leave(ConnId id, bool save) {
    auto it = _players.find(id);
    if (it == _players.end()) return;
    RoomPlayer& p = it->second;
    if (save) _save_progress(p);
    auto rit = _rooms.find(p.room);
    if (rit != _rooms.end()) {
        rit->second.members.erase(id);
        to_room(rit->second, Json{{"t", "l"}, {"sid", p.sid}}, id);
        // An empty room goes with its spots and respawn times, so references to a room must not be
        // kept across a leave.
        if (rit->second.members.empty()) _rooms.erase(rit);
    }
    // Erased last, since p refers into this entry; its game goes with it.
    _players.erase(it);
}

void PlayRooms::_save_progress(RoomPlayer& p) {
    DevAccount* a = _store.by_id(p.account);
    if (!a || !p.game) return;
    a->progress = p.game->save_cfg().data();
    _store.mark_dirty(*a);
}

// Sids last only as long as a connection, so the list is rebuilt from the blocked accounts now in
// the room. An empty list is sent too.
void PlayRooms::send_blocks(RoomPlayer& p) {
    DevAccount* a = _store.by_id(p.account);
    auto rit = _rooms.find(p.room);
    Json sids = Json::array();
    if (a && rit != _rooms.end())
        for (ConnId c : rit->second.members) {
            const RoomPlayer& o = _players.at(c);
            if (c != p.conn && a->blocks.count(o.account)) sids.push_back(o.sid);
        }
    send(p.conn, Json{{"t", "bl"}, {"sids", sids}});
}

void PlayRooms::after_action(RoomPlayer& p) {
    // Several changes are told at once: revision 7 against 5 told gives one round of messages.
    // Claims alone are saved without telling, as the next snapshot carries the backpack.
    const bool changed = p.revision != p.told_revision;
    if (changed) {
        p.told_revision = p.revision;
        _tell_changes(p);
    }
    if (changed || p.claims_unsaved) _save_progress(p);
    p.claims_unsaved = false;
}

void PlayRooms::_tell_changes(RoomPlayer& p) {
    Game& g = *p.game;
    Json st = g.state_record();
    Json key = state_key(st);
    // The revision can rise while the key stays equal, for example when only the total changed;
    // then no state is sent.
    if (key != p.last_state) {
        p.last_state = key;
        send(p.conn, Json{{"t", "st"}, {"st", st}});
    }
    auto rit = _rooms.find(p.room);
    if (rit == _rooms.end()) return;
    if (g.magnet != p.last_magnet) {
        p.last_magnet = g.magnet;
        to_room(rit->second, Json{{"t", "mg"}, {"sid", p.sid}, {"m", g.magnet}}, p.conn);
    }
    if (g.bag_tier != p.last_bag) {
        p.last_bag = g.bag_tier;
        to_room(rit->second, Json{{"t", "bg"}, {"sid", p.sid}, {"b", g.bag_tier}}, p.conn);
    }
    Json look = _look(p);
    if (look != p.last_look) {
        p.last_look = look;
        to_room(rit->second, Json{{"t", "lk"}, {"sid", p.sid}, {"k", look}}, p.conn);
    }
}

void PlayRooms::tick() {
    double t = now();
    if (t < _next_snapshot) return deliver();
    // Counted from now, not from the missed time: a tick at 10.25 for a snapshot due at 10.10
    // sends one and sets the next to 10.35, with no burst to catch up.
    _next_snapshot = t + SNAPSHOT_EVERY;
    for (auto& [name, room] : _rooms) _snapshot(room);
    deliver();
}

// Each member is sent the others' moves, the others' pulls since the last snapshot and, when it claimed or
// its backpack changed, its acknowledgements and backpack. Each moved player's row is written once and its
// text goes into every other member's snapshot (the text JSON would give: keys t, p, L, a, b in that order);
// copying every row into a JSON value per member and writing it again was a third of the server's time.
void PlayRooms::_snapshot(PlayRoom& room) {
    std::vector<std::pair<int64_t, std::string>> rows;
    for (ConnId c : room.members) {
        RoomPlayer& p = _players.at(c);
        if (!p.moved) continue;
        p.moved = false;
        rows.emplace_back(p.sid, engine::json_dump(Json::array({p.sid, p.x, p.z, p.yaw, p.ct, p.h})));
    }
    for (ConnId c : room.members) {
        RoomPlayer& p = _players.at(c);
        std::string text = "{\"t\":\"s\"";
        // The length with nothing added. A member whose text is still this long at the end gets no
        // message.
        const size_t bare = text.size();
        // The first row opens the list and later ones follow a comma: with rows of sids 1, 2 and
        // 3, player 2 gets "p":[row 1,row 3].
        const char* sep = ",\"p\":[";
        for (auto& [sid, row] : rows)
            if (sid != p.sid) {
                text += sep;
                text += row;
                sep = ",";
            }
        if (text.size() > bare) text += ']';
        Json ghosts = Json::array();
        for (auto& [sid, spot] : room.ghosts)
            if (sid != p.sid) ghosts.push_back(Json::array({sid, spot}));
        if (!ghosts.empty()) text += ",\"L\":" + engine::json_dump(ghosts);
        // Either reason sends both keys, so "a" may be an empty list when only the backpack
        // changed.
        if (!p.acks.empty() || p.bag_dirty) {
            Json acks = Json::array();
            for (auto& [seq, ok] : p.acks) acks.push_back(Json::array({seq, ok}));
            text += ",\"a\":" + engine::json_dump(acks);
            text += ",\"b\":" + engine::json_dump(Json::array({p.game->bag_n, p.game->bag_v}));
            p.acks.clear();
            p.bag_dirty = false;
        }
        if (text.size() > bare) _outbox.emplace_back(c, text + '}');
    }
    // Cleared only after the last member's text is built, as each member reads the same list.
    room.ghosts.clear();
}
