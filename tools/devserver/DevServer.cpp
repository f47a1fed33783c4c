#include "DevServer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Text.h"
#include "services/ClientMessages.h"
#include "services/Game.h"

using engine::Json;
namespace fs = std::filesystem;

namespace {

double now() {
    return engine::clock().now();
}

HttpResponseOut reply(int status, const Json& body) {
    return {status, engine::json_dump(body)};
}
HttpResponseOut error(int status, const char* word) {
    return reply(status, Json{{"error", word}});
}

// "a=b&c=d" of a request target into a map (URI-decoded; bad escapes give "").
std::map<std::string, std::string> query_of(const std::string& target) {
    std::map<std::string, std::string> out;
    size_t q = target.find('?');
    if (q == std::string::npos) return out;
    std::string_view rest(target);
    rest.remove_prefix(q + 1);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        out[std::string(piece.substr(0, eq))] = engine::uri_decode(piece.substr(eq + 1)).value_or("");
    }
    return out;
}

// The methods each known path answers ("A, B" as an Allow header lists them); null for unknown paths. The
// transport answers HEAD as GET.
const char* allowed_methods(const std::string& path) {
    static const std::pair<const char*, const char*> ROUTES[] = {
        {"/auth/guest", "POST"},
        {"/economy", "GET, HEAD"},
        {"/batch", "POST"},
        {"/batch/", "POST"},
        {"/auth/solana/challenge", "POST"},
        {"/auth/solana/verify", "POST"},
        {"/me", "GET, HEAD, DELETE"},
        {"/me/name", "POST"},
        {"/me/name/reroll", "POST"},
        {"/me/avatar/reroll", "POST"},
    };
    for (auto& [p, m] : ROUTES)
        if (path == p) return m;
    return nullptr;
}

bool method_allowed(std::string_view allowed, std::string_view method) {
    while (!allowed.empty()) {
        size_t comma = allowed.find(", ");
        if (allowed.substr(0, comma) == method) return true;
        allowed = comma == std::string_view::npos ? std::string_view{} : allowed.substr(comma + 2);
    }
    return false;
}

// The credential of an "Authorization: Bearer <token>" header; the scheme's name is case-insensitive.
std::optional<std::string> bearer_token(const std::string& header) {
    static constexpr std::string_view SCHEME = "bearer ";
    if (header.size() <= SCHEME.size()) return std::nullopt;
    for (size_t i = 0; i < SCHEME.size(); ++i)
        if (std::tolower((unsigned char)header[i]) != SCHEME[i]) return std::nullopt;
    size_t start = header.find_first_not_of(' ', SCHEME.size());
    if (start == std::string::npos) return std::nullopt;
    return header.substr(start);
}

bool valid_name(const std::string& name, const char** err) {
    size_t n = engine::utf8_length(name);
    if (n < 3 || n > 16) return *err = "name_length", false;
    for (char c : name)
        if (!(std::isalnum((unsigned char)c) || c == '_' || c == ' ')) return *err = "name_chars", false;
    if (name.front() == ' ' || name.back() == ' ') return *err = "name_chars", false;
    return true;
}

// The state record without the parts that the snapshots carry (backpack) or that change with every coin.
Json state_key(const Json& st) {
    Json k = st;
    k.erase("bag");
    k.erase("total");
    return k;
}

}  // namespace

bool DevServer::is_play_target(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    return path == "/play" || path == "/v1/play";
}

DevServer::DevServer(Options opt)
    : _opt(std::move(opt)),
      _capture(_opt.data_dir + "/" + ANALYTICS_DIR, _opt.analytics_max_files, _opt.analytics_max_bytes) {}

DevServer::~DevServer() {
    for (auto& [id, p] : _players) _save_progress(p);
    _store.flush();
}

bool DevServer::load() {
    std::string econ_path = _opt.econ_path.empty() ? engine::data_path("data/economy.json") : _opt.econ_path;
    std::string points_path =
        _opt.points_path.empty() ? engine::data_path("data/coin_points.json") : _opt.points_path;
    if (!_cores.load(econ_path, points_path)) return false;
    if (auto pts = engine::read_file(points_path)) {
        if (auto j = engine::json_parse(*pts)) {
            for (size_t i = 0; i < engine::jlen(engine::jarr(*j, "points")); ++i) {
                const Json* row = engine::jat(engine::jarr(*j, "points"), i);
                Spot s;
                s.x = engine::jreal(engine::jat(row, 0), 0.0);
                s.z = engine::jreal(engine::jat(row, 1), 0.0);
                s.type = int(engine::jint(engine::jat(row, 2), 0, 0, 1000));
                s.known = true;
                _main_spots.push_back(s);
            }
            _judge.load_places(*j);
        }
    }
    // The tutorial island's resting coins are the tutorial level's points, in row order, as its world makes
    // them.
    for (auto& [name, lv] : _cores.econ().LEVELS)
        if (name == "tutorial")
            for (const LevelPoint& pt : lv.points) _tut_spots.push_back(Spot{pt.x, pt.z, pt.type, true, 0});
    if (!_store.open(_opt.data_dir)) return false;
    _capture.scan();
    engine::log("devserver",
                "economy proto=%d data=%s, %zu coin spots, %zu gifts, %zu landmarks, %zu accounts",
                _cores.proto(), _cores.data_ver().c_str(), _main_spots.size(), _judge.gift_count(),
                _judge.landmark_count(), _store.size());
    return true;
}

// ------------------------------------------------------------------------------------------------- REST

HttpResponseOut DevServer::http(const HttpRequestIn& req) {
    std::string path = req.target.substr(0, req.target.find('?'));
    if (path.starts_with("/v1/")) path = path.substr(3);
    if (const char* allowed = allowed_methods(path); allowed && !method_allowed(allowed, req.method)) {
        HttpResponseOut out = error(405, "method_not_allowed");
        out.allow = allowed;
        return out;
    }
    Json body = nullptr;
    if (!req.body.empty()) {
        auto j = engine::json_parse(req.body);
        if (!j) return error(400, "bad_json");
        body = *j;
    }
    DevAccount* acc = nullptr;
    if (auto token = bearer_token(req.authorization)) acc = _store.by_token(*token);
    HttpResponseOut out = _rest(req.method, path, acc, body);
    // What the reply would confirm is not stored; the store has gone back to what is.
    if (!_store.flush()) return error(503, "unavailable");
    return out;
}

Json DevServer::_account_json(const DevAccount& a) {
    Json stats = {{"total", 0.0}, {"rebirths", 0}, {"pets", 0}, {"biomes", 1}};
    auto g = _cores.make(a);
    stats = {{"total", g->total},
             {"rebirths", g->rebirths},
             {"pets", int(g->pets.size())},
             {"biomes", int(g->unlocked_biomes.size())}};
    return {{"id", a.id},
            {"name", a.name},
            {"name_source", a.name_source},
            {"custom_name", a.custom_name},
            {"avatar", a.avatar},
            {"identities", a.identities},
            {"country", a.country},
            {"stats", stats},
            {"joined", a.joined}};
}

HttpResponseOut DevServer::_rest(const std::string& method, const std::string& path, DevAccount* acc,
                                 const Json& body) {
    if (method == "POST" && path == "/auth/guest") {
        std::string secret = engine::jstr(body, "device_secret", "");
        if (secret.size() < 16 || secret.size() > 256) return error(400, "bad_secret");
        DevAccount* a = _store.by_secret(secret);
        if (!a) a = &_store.create(secret);
        std::string token = _store.issue_token(a->id);
        return reply(200, Json{{"token", token}, {"account", _account_json(*a)}});
    }
    if (method == "GET" && path == "/economy") return {200, _cores.econ_text()};
    if (method == "POST" && (path == "/batch/" || path == "/batch")) return _capture.take(body);
    if (method == "POST" && path == "/auth/solana/challenge") {
        if (!acc) return error(401, "unauthorized");
        return reply(200,
                     Json{{"code", engine::uuid_v4()}, {"statement", "Sign in to Quillory (local server)"}});
    }
    if (method == "POST" && path == "/auth/solana/verify") {
        if (!acc) return error(401, "unauthorized");
        // The local server cannot check wallet signatures.
        return error(400, "unavailable");
    }
    if (!path.starts_with("/me")) return error(404, "not_found");
    if (!acc) return error(401, "unauthorized");

    if (method == "GET" && path == "/me") return reply(200, Json{{"account", _account_json(*acc)}});
    if (method == "DELETE" && path == "/me") {
        std::string id = acc->id;
        for (auto& [cid, p] : _players)
            if (p.account == id && close_conn) close_conn(cid, 4001);
        _store.remove(id);
        return {204, ""};
    }
    if (method == "POST" && path == "/me/name") {
        std::string name = engine::jstr(body, "name", "");
        const char* err = "";
        if (engine::jstr(body, "use", "") != "custom" || !valid_name(name, &err))
            return error(400, *err ? err : "name_chars");
        acc->name = name;
        acc->name_source = "custom";
        acc->custom_name = name;
        _store.mark_dirty(*acc);
        return reply(200, Json{{"name", name}, {"name_source", "custom"}, {"custom_name", name}});
    }
    if (method == "POST" && path == "/me/name/reroll") {
        std::string seed = engine::uuid_v4();
        acc->name = AccountStore::generated_name(engine::hash32(seed));
        acc->name_source = "skr";
        _store.mark_dirty(*acc);
        return reply(200, Json{{"name", acc->name}, {"name_source", "skr"}});
    }
    if (method == "POST" && path == "/me/avatar/reroll") {
        acc->avatar = int64_t(engine::hash32(engine::uuid_v4()) % 1000000);
        _store.mark_dirty(*acc);
        return reply(200, Json{{"avatar", acc->avatar}});
    }
    return error(404, "not_found");
}

// ----------------------------------------------------------------------------------------------- rooms

bool DevServer::_is_admin(const std::string& account_id) const {
    if (_opt.admin_all) return true;
    if (_opt.admins_file.empty()) return false;
    auto text = engine::read_file(_opt.admins_file, 1 << 20);
    if (!text) return false;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && std::isspace((unsigned char)line.back())) line.pop_back();
        if (line == account_id) return true;
    }
    return false;
}

DevServer::Room& DevServer::_room_for(const std::string& zone) {
    for (auto& [name, r] : _rooms)
        if (r.zone == zone && int(r.members.size()) < _opt.room_capacity) return r;
    Room r;
    r.zone = zone;
    r.name = engine::strf("%s-%d", zone.c_str(), ++_room_serial);
    r.spots = zone == "tut" ? _tut_spots : _main_spots;
    std::string name = r.name;
    return _rooms[name] = std::move(r);
}

void DevServer::_send(ConnId id, const Json& msg) {
    _outbox.emplace_back(id, engine::json_dump(msg));
}

void DevServer::_to_room(const Room& room, const Json& msg, ConnId except) {
    std::string text = engine::json_dump(msg);
    for (ConnId c : room.members)
        if (c != except) _outbox.emplace_back(c, text);
}

void DevServer::_deliver() {
    // What a client is told has reached the accounts file first, so a crash never undoes a confirmed action.
    if (!_store.flush()) _drop_unstored();
    std::vector<std::pair<ConnId, std::string>> out;
    out.swap(_outbox);
    for (auto& [id, text] : out)
        if (send_text) send_text(id, std::move(text));
}

// The players whose change could not be stored are not told of it: their waiting replies go, and the
// connection closes with "try again later", so the client reconnects to a welcome from what is stored.
void DevServer::_drop_unstored() {
    std::set<ConnId> gone;
    for (auto& [id, p] : _players)
        if (_store.unconfirmed().count(p.account)) gone.insert(id);
    if (gone.empty()) return;
    std::erase_if(_outbox, [&](const auto& m) { return gone.count(m.first) > 0; });
    for (ConnId id : gone) {
        if (close_conn) close_conn(id, CLOSE_TRY_AGAIN);
        _leave(id, false);
    }
}

DevServer::Player* DevServer::_by_sid(const Room& room, int64_t sid) {
    for (ConnId c : room.members) {
        auto it = _players.find(c);
        if (it != _players.end() && it->second.sid == sid) return &it->second;
    }
    return nullptr;
}

Json DevServer::_look(const Player& p) const {
    const Game& g = *p.game;
    return Json::array({g.hat, g.shoes, g.shirt, g.pants, g.pet_pos_types()});
}

Json DevServer::_player_info(const Player& p) const {
    const Game& g = *p.game;
    Json row = Json::array({p.sid, "", p.x, p.z, p.yaw, g.magnet, p.h, g.bag_tier});
    if (auto* a = const_cast<AccountStore&>(_store).by_id(p.account)) row[1] = a->name;
    for (auto& item : _look(p)) row.push_back(item);
    return row;
}

Json DevServer::_profile(const Player& p) const {
    const Game& g = *p.game;
    const DevAccount* a = const_cast<AccountStore&>(_store).by_id(p.account);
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

void DevServer::ws_open(ConnId id, const std::string& target) {
    auto q = query_of(target);
    DevAccount* acc = _store.by_token(q["token"]);
    if (!acc) {
        engine::log("devserver", "play refused: unknown token");
        if (close_conn) close_conn(id, 4001);
        return;
    }
    std::string v = q["v"];
    int client_proto = int(engine::parse_int(v.substr(0, v.find('-'))).value_or(0));
    if (client_proto < _cores.proto()) {
        engine::log("devserver", "play refused: client protocol %d < %d", client_proto, _cores.proto());
        if (close_conn) close_conn(id, 4005);
        return;
    }
    // The account starts playing here: an older connection of it is told it was replaced.
    for (auto it = _players.begin(); it != _players.end();) {
        if (it->second.account == acc->id) {
            ConnId old = it->first;
            ++it;
            if (close_conn) close_conn(old, 4002);
            ws_closed(old);
        } else {
            ++it;
        }
    }
    std::string zone = q["zone"] == "tut" ? "tut" : "main";
    Room& room = _room_for(zone);
    Player& p = _players[id];
    p.conn = id;
    p.sid = _next_sid++;
    p.account = acc->id;
    p.room = room.name;
    p.game = _cores.make(*acc);
    Game& g = *p.game;
    auto& roles = g.roles;
    roles.erase(std::remove(roles.begin(), roles.end(), "admin"), roles.end());
    if (_is_admin(acc->id)) roles.push_back("admin");
    glm::dvec2 spawn = g.level_spawn();
    p.x = spawn.x;
    p.z = spawn.y;
    p.pull_at = now();
    p.judged_at = now();

    Player* pp = &p;  // the game and its connections go with the player
    for (engine::Signal<>* changed :
         {&g.wallet_changed, &g.stats_changed, &g.biomes_changed, &g.profile_reset})
        changed->connect([pp] { ++pp->revision; });
    ConnId conn = id;
    g.level_switch.connect([this, conn](std::string level, bool) {
        auto it = _players.find(conn);
        if (it == _players.end()) return;
        it->second.game->level = level;
        _save_progress(it->second);
        _send(conn, Json{{"t", "lvl"}, {"level", level}});
    });
    g.chest_opened.connect([this, conn](int c, int pet, int uid) {
        if (_players.count(conn)) _send(conn, Json{{"t", "ocr"}, {"c", c}, {"pet", pet}, {"u", uid}});
    });

    Json gifts = Json::object();
    for (size_t i = 0; i < _judge.gift_count(); ++i)
        if (double w = g.gift_wait(int(i)); w > 0) gifts[std::to_string(i)] = w;
    gifts["fest"] = g.fest_wait();
    gifts["piggy"] = g.piggy_wait();
    gifts["ram"] = g.ram_wait();
    gifts["ore"] = g.ore_wait();
    gifts["bell"] = g.bell_wait();
    Json cd = Json::object();
    double t = now();
    for (size_t i = 0; i < room.spots.size(); ++i)
        if (room.spots[i].respawn_at > t) cd[std::to_string(i)] = room.spots[i].respawn_at - t;
    Json players = Json::array();
    for (ConnId c : room.members) players.push_back(_player_info(_players.at(c)));
    Json st = g.state_record();
    _send(id, Json{{"t", "w"},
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
    p.last_state = state_key(st);
    p.last_look = _look(p);
    p.last_magnet = g.magnet;
    p.last_bag = g.bag_tier;
    p.told_revision = p.revision;
    _to_room(room, Json{{"t", "j"}, {"p", _player_info(p)}}, id);
    room.members.insert(id);
    _send_blocks(p);
    // Players who block the newcomer get their list again with its connection id in it.
    for (ConnId c : room.members) {
        Player& other = _players.at(c);
        DevAccount* oa = _store.by_id(other.account);
        if (c != id && oa && oa->blocks.count(p.account)) _send_blocks(other);
    }
    engine::log("devserver", "welcome sid=%lld room=%s level=%s", (long long)p.sid, room.name.c_str(),
                g.level.c_str());
    _save_progress(p);
    _deliver();
}

void DevServer::ws_closed(ConnId id) {
    _leave(id, true);
    _deliver();
}

void DevServer::_leave(ConnId id, bool save) {
    auto it = _players.find(id);
    if (it == _players.end()) return;
    Player& p = it->second;
    if (save) _save_progress(p);
    auto rit = _rooms.find(p.room);
    if (rit != _rooms.end()) {
        rit->second.members.erase(id);
        _to_room(rit->second, Json{{"t", "l"}, {"sid", p.sid}}, id);
        if (rit->second.members.empty()) _rooms.erase(rit);
    }
    _players.erase(it);
}

void DevServer::_save_progress(Player& p) {
    DevAccount* a = _store.by_id(p.account);
    if (!a || !p.game) return;
    a->progress = p.game->save_cfg().data();
    _store.mark_dirty(*a);
}

void DevServer::_send_blocks(Player& p) {
    DevAccount* a = _store.by_id(p.account);
    auto rit = _rooms.find(p.room);
    Json sids = Json::array();
    if (a && rit != _rooms.end())
        for (ConnId c : rit->second.members) {
            const Player& o = _players.at(c);
            if (c != p.conn && a->blocks.count(o.account)) sids.push_back(o.sid);
        }
    _send(p.conn, Json{{"t", "bl"}, {"sids", sids}});
}

void DevServer::ws_message(ConnId id, const std::string& text) {
    auto it = _players.find(id);
    if (it == _players.end()) return;
    auto m = engine::json_parse(text, 16);
    if (!m || !m->is_object()) return;
    _handle(it->second, *m);
    // The handler may have closed the connection.
    it = _players.find(id);
    if (it == _players.end()) return;
    engine::end_frame();  // the rule core's deferred notifications (level switches)
    it = _players.find(id);
    if (it != _players.end()) _after_action(it->second);
    _deliver();
}

void DevServer::_handle(Player& p, const Json& m) {
    Game& g = *p.game;
    auto rit = _rooms.find(p.room);
    if (rit == _rooms.end()) return;
    Room& room = rit->second;
    std::string t = engine::jstr(m, "t", "");
    auto num = [&](const char* key) { return ClientMessages::read_int(m, key); };

    if (t == "u") {
        if (auto u = ClientMessages::read_pose_update(m)) _judge.pose_update(p, room, *u);
    } else if (t == "pi") {
        if (auto c = num("c")) _send(p.conn, Json{{"t", "po"}, {"c", *c}});
    } else if (t == "em") {
        auto e = num("e");
        if (e && *e >= 0 && *e < int64_t(g.EMOTES.size()))
            _to_room(room, Json{{"t", "em"}, {"sid", p.sid}, {"e", *e}}, p.conn);
    } else if (t == "g") {
        if (auto reply = _judge.open_gift(p, room, num("id"))) _send(p.conn, *reply);
    } else if (t == "fc") {
        _send(p.conn, _judge.open_fest(p, room));
    } else if (t == "pb") {
        _send(p.conn, _judge.open_piggy(p, room));
    } else if (t == "rf") {
        _send(p.conn, _judge.feed_ram(p, room));
    } else if (t == "om") {
        _send(p.conn, _judge.mine_ore(p, room));
    } else if (t == "bs") {
        _send(p.conn, _judge.start_bell(p, room));
    } else if (t == "be") {
        _send(p.conn, _judge.end_bell(p, room, num("n")));
    } else if (t == "rb") {
        bool ok = g.rebirth_offline();
        glm::dvec2 spawn = g.level_spawn();
        if (ok) {
            p.x = spawn.x;
            p.z = spawn.y;
            p.judged_at = now();
            // The reborn client brings every coin back at once; the spots it took are free again here
            // too, so its next pulls are not refused.
            for (Spot& s : room.spots)
                if (s.taker == p.sid) {
                    s.respawn_at = 0;
                    s.taker = 0;
                }
        }
        _send(p.conn, Json{{"t", "rbr"}, {"ok", ok}, {"x", spawn.x}, {"z", spawn.y}});
    } else if (t == "tp") {
        if (g.bag_full()) {
            const ShopDef& pad = ClaimJudge::sell_pad(g);
            p.x = pad.x;
            p.z = pad.z;
            p.judged_at = now();
            _send(p.conn, Json{{"t", "tpr"}, {"ok", true}, {"x", p.x}, {"z", p.z}});
            _to_room(room, Json{{"t", "tp"}, {"sid", p.sid}, {"x", p.x}, {"z", p.z}}, p.conn);
        } else {
            _send(p.conn, Json{{"t", "tpr"}, {"ok", false}, {"x", p.x}, {"z", p.z}});
        }
    } else if (t == "d") {
        _judge.deposit(p);
    } else if (t == "b" || t == "eq") {
        auto kt = ClientMessages::read_kind_tier(m);
        if (!kt) return;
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
        std::string op = engine::jstr(m, "op", "");
        if (!ClientMessages::is_admin_op(op)) return;
        if (std::find(g.roles.begin(), g.roles.end(), "admin") == g.roles.end()) {
            engine::log("devserver", "admin request refused for sid=%lld", (long long)p.sid);
            return;
        }
        double amount = std::clamp(engine::jreal(m, "amount", 0.0), 0.0, 1e15);
        std::string level_before = g.level;
        g.admin(op, amount);
        if (op == "reset") {
            g.level = level_before;  // the level follows with "lvl" once the reset is applied
            _send(p.conn, Json{{"t", "rs"}, {"st", g.state_record()}});
            p.last_state = state_key(g.state_record());
        }
        p.bag_dirty = true;
    } else if (t == "pf") {
        auto sid = num("sid");
        if (!sid) return;
        Player* o = *sid == p.sid ? &p : _by_sid(room, *sid);
        _send(p.conn, Json{{"t", "pf"}, {"sid", *sid}, {"p", o ? _profile(*o) : Json(nullptr)}});
    } else if (t == "blk") {
        auto sid = num("sid");
        DevAccount* a = _store.by_id(p.account);
        Player* o = sid ? _by_sid(room, *sid) : nullptr;
        if (a && o && o != &p) {
            if (engine::jbool(m, "on", true))
                a->blocks.insert(o->account);
            else
                a->blocks.erase(o->account);
            _store.mark_dirty(*a);
        }
        _send_blocks(p);
    } else if (t == "rp") {
        auto sid = num("sid");
        std::string reason = engine::jstr(m, "reason", "");
        Player* o = sid ? _by_sid(room, *sid) : nullptr;
        std::string err;
        if (!ClientMessages::is_report_reason(reason))
            err = "bad_reason";
        else if (!o || o == &p)
            err = "not_found";
        else if (_reports_by[p.account] >= MAX_REPORTS)
            err = "too_many_reports";
        if (err.empty()) {
            ++_reports_by[p.account];
            _store.add_report({int64_t(engine::clock().unix_time()), p.account, o->account, reason});
        }
        _send(p.conn, Json{{"t", "rp"}, {"sid", sid.value_or(-1)}, {"ok", err.empty()}, {"err", err}});
    }
}

void DevServer::_after_action(Player& p) {
    const bool changed = p.revision != p.told_revision;
    if (changed) {
        p.told_revision = p.revision;
        _tell_changes(p);
    }
    if (changed || p.claims_unsaved) _save_progress(p);
    p.claims_unsaved = false;
}

void DevServer::_tell_changes(Player& p) {
    Game& g = *p.game;
    Json st = g.state_record();
    Json key = state_key(st);
    if (key != p.last_state) {
        p.last_state = key;
        _send(p.conn, Json{{"t", "st"}, {"st", st}});
    }
    auto rit = _rooms.find(p.room);
    if (rit == _rooms.end()) return;
    if (g.magnet != p.last_magnet) {
        p.last_magnet = g.magnet;
        _to_room(rit->second, Json{{"t", "mg"}, {"sid", p.sid}, {"m", g.magnet}}, p.conn);
    }
    if (g.bag_tier != p.last_bag) {
        p.last_bag = g.bag_tier;
        _to_room(rit->second, Json{{"t", "bg"}, {"sid", p.sid}, {"b", g.bag_tier}}, p.conn);
    }
    Json look = _look(p);
    if (look != p.last_look) {
        p.last_look = look;
        _to_room(rit->second, Json{{"t", "lk"}, {"sid", p.sid}, {"k", look}}, p.conn);
    }
}

void DevServer::tick() {
    engine::end_frame();
    double t = now();
    if (t < _next_snapshot) return _deliver();
    _next_snapshot = t + SNAPSHOT_EVERY;
    for (auto& [name, room] : _rooms) {
        Json rows = Json::array();
        std::vector<std::pair<ConnId, Json>> own_rows;
        for (ConnId c : room.members) {
            Player& p = _players.at(c);
            if (!p.moved) continue;
            p.moved = false;
            rows.push_back(Json::array({p.sid, p.x, p.z, p.yaw, p.ct, p.h}));
        }
        for (ConnId c : room.members) {
            Player& p = _players.at(c);
            Json msg = {{"t", "s"}};
            Json prow = Json::array();
            for (auto& r : rows)
                if (r[0] != p.sid) prow.push_back(r);
            if (!prow.empty()) msg["p"] = prow;
            Json ghosts = Json::array();
            for (auto& [sid, spot] : room.ghosts)
                if (sid != p.sid) ghosts.push_back(Json::array({sid, spot}));
            if (!ghosts.empty()) msg["L"] = ghosts;
            if (!p.acks.empty() || p.bag_dirty) {
                Json acks = Json::array();
                for (auto& [seq, ok] : p.acks) acks.push_back(Json::array({seq, ok}));
                msg["a"] = acks;
                msg["b"] = Json::array({p.game->bag_n, p.game->bag_v});
                p.acks.clear();
                p.bag_dirty = false;
            }
            if (msg.size() > 1) _send(c, msg);
        }
        room.ghosts.clear();
    }
    _deliver();
}
