/*
 * Turns the game server's JSON messages into typed records and writes some of those records back
 * as JSON. decode admits only an object, and the parser is then chosen by message type, as
 * parse_any does. The req_ helpers report a missing or bad value, so that a parser can refuse the
 * message or skip a row; the other helpers put a default or a clamped value in its place. Tiers
 * and look items are cut to the TableSizes passed in. No state is kept between calls, so messages
 * can be parsed in any order.
 */
#include "services/ServerMessages.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"

using engine::Json;

namespace {

// Bounds for values that no table limits. Both fit an int, so the cast in clamp_wire loses
// nothing.
constexpr int64_t INT_LO = -2147483647;
constexpr int64_t INT_HI = 2147483647;

// The bounds must fit an int, since the cast follows the clamp. An empty table gives hi = -1 with
// lo = 0; std::clamp is undefined for such a pair, so hi is raised to lo and the result is 0.
int clamp_wire(int64_t v, int64_t lo, int64_t hi) {
    if (hi < lo) hi = lo;
    return int(std::clamp(v, lo, hi));
}

// A whole number that is really there: integers and finite reals (cut toward zero).
std::optional<int64_t> req_int(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_float() && !std::isfinite(v->get<double>())) return std::nullopt;
    return engine::jint(v, 0);
}

// Has no default: text, null or a non-finite number gives nullopt, so the caller can tell a
// missing value from a real 0.
std::optional<double> req_real(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// For a position that may be absent: def stands in for it, and a value such as 2000000 is pulled
// back to 1000000.
double coord(const Json* v, double def) {
    return std::clamp(engine::jreal(v, def), -ServerMessages::MAX_COORD, ServerMessages::MAX_COORD);
}

// For a position the message cannot do without. Only a missing or non-finite value is refused; one
// that is too large is clamped as in coord.
std::optional<double> req_coord(const Json* v) {
    auto d = req_real(v);
    if (!d) return std::nullopt;
    return std::clamp(*d, -ServerMessages::MAX_COORD, ServerMessages::MAX_COORD);
}

// A missing or negative time becomes 0, which means ready now.
double seconds(const Json* v) {
    return std::clamp(engine::jreal(v, 0.0), 0.0, 1.0e9);
}

// Only logs; the caller must still return nullopt, often through the comma operator in the same
// return statement. Bad rows skipped inside a list leave no log line.
void dropped(const char* type, const char* why) {
    engine::log("net", "dropped \"%s\": %s", type, why);
}

// "p" of "s" and similar lists: nullptr unless an array.
const Json* list(const Json& m, std::string_view key) {
    return engine::jarr(m, key);
}

// keep_bad decides whether an entry's index matters. With bad = -1, the list [3, "x", 5] gives 3,
// -1, 5 when bad entries are kept, and 3, 5 when they are not. Whole numbers out of range are
// clamped in both cases.
std::vector<int64_t> whole_list(const Json* arr, int64_t lo, int64_t hi, bool keep_bad, int64_t bad) {
    std::vector<int64_t> out;
    size_t n = engine::jlen(arr);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        auto v = req_int(engine::jat(arr, i));
        if (v)
            out.push_back(std::clamp(*v, lo, hi));
        else if (keep_bad)
            out.push_back(bad);
    }
    return out;
}

// Does not clamp, because the nearest valid index would show a different pet; -1 stands for no
// pet.
int pet_type(const Json* v, const TableSizes& t) {
    auto p = req_int(v);
    if (!p || *p < 0 || *p >= t.pets) return -1;
    return int(*p);
}

}  // namespace

std::optional<Json> ServerMessages::decode(std::string_view text) {
    auto j = engine::json_parse(text, 32);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// Serves the nested look of "lk" and of profiles as well as the items player_info cuts from its
// row. Fewer than four items refuse the look, while a bad clothing item only falls back to 0.
std::optional<PlayerLook> ServerMessages::look(const Json& k, const TableSizes& t) {
    if (!k.is_array() || k.size() < 4) return std::nullopt;
    PlayerLook l;
    l.hat = clamp_wire(engine::jint(&k[0], 0), 0, t.hats - 1);
    l.shoes = clamp_wire(engine::jint(&k[1], 0), 0, t.shoes - 1);
    l.shirt = clamp_wire(engine::jint(&k[2], 0), 0, t.shirts - 1);
    l.pants = clamp_wire(engine::jint(&k[3], 0), 0, t.pants - 1);
    if (k.size() > 4) {
        const Json& p = k[4];
        if (p.is_array()) {
            l.has_pets = true;
            // One entry per slot, at most 64. Unknown types are stored as -1 instead of being
            // skipped, so the pets after them keep their slots.
            size_t n = std::min<size_t>(p.size(), 64);
            for (size_t i = 0; i < n; ++i) l.pets.push_back(pet_type(&p[i], t));
        } else if (p.is_number()) {
            // A bare number is a list of one pet: 5 reads the same as [5].
            l.has_pets = true;
            l.pets.push_back(pet_type(&p, t));
        }
    }
    return l;
}

// The row is read by position: sid, name, x, z, yaw, magnet, then optionally h, bag and the look.
// to_json for PlayerInfo writes the same order, so the two must change together. Only a short row
// or a bad sid is refused; other fields fall back to defaults.
std::optional<PlayerInfo> ServerMessages::player_info(const Json& row, const TableSizes& t) {
    if (!row.is_array() || row.size() < 6) return std::nullopt;
    auto sid = req_int(&row[0]);
    if (!sid) return std::nullopt;
    PlayerInfo p;
    p.sid = *sid;
    if (row[1].is_string())
        p.name = row[1].get<std::string>();
    else if (row[1].is_number_integer())
        p.name = std::to_string(engine::jint(&row[1], 0));
    p.x = coord(&row[2], 0);
    p.z = coord(&row[3], 0);
    p.yaw = engine::jreal(&row[4], 0);
    p.magnet = clamp_wire(engine::jint(&row[5], -1), -1, t.magnets - 1);
    if (row.size() > 6) p.h = coord(&row[6], 0);
    if (row.size() > 7) p.bag = clamp_wire(engine::jint(&row[7], 0), -1, t.bags - 1);
    // Items 8 to 11 are the clothes and item 12 the pets, so a look needs at least 12 items. A row
    // of exactly 12 gives a look with has_pets false, and items past index 12 are ignored.
    if (row.size() > 11) {
        Json items = Json::array();
        for (size_t i = 8; i < row.size() && i <= 12; ++i) items.push_back(row[i]);
        if (auto l = look(items, t)) {
            p.has_look = true;
            p.look = *l;
        }
    }
    return p;
}

// Stricter than player_info: the first five items are all required, since a default of 0 for a bad
// x would move the player to the origin. Only h may be absent.
std::optional<PoseRow> ServerMessages::pose_row(const Json& row) {
    if (!row.is_array() || row.size() < 5) return std::nullopt;
    auto sid = req_int(&row[0]);
    auto x = req_coord(&row[1]);
    auto z = req_coord(&row[2]);
    auto yaw = req_real(&row[3]);
    auto ct = req_int(&row[4]);
    if (!sid || !x || !z || !yaw || !ct) return std::nullopt;
    PoseRow r{*sid, *x, *z, *yaw, *ct, 0.0};
    if (row.size() > 5) r.h = coord(&row[5], 0);
    return r;
}

// Refuses only a non-object; a bad field inside is defaulted, clamped, skipped or left empty, so
// one bad value does not cost the whole record.
std::optional<StateRecord> ServerMessages::state(const Json& st, const TableSizes& t) {
    if (!st.is_object()) return std::nullopt;
    StateRecord r;
    r.magnet = clamp_wire(engine::jint(st, "magnet", 0), -1, t.magnets - 1);
    r.bag_tier = clamp_wire(engine::jint(st, "bag_tier", 0), -1, t.bags - 1);
    r.hat = clamp_wire(engine::jint(st, "hat", 0), 0, t.hats - 1);
    r.shoes = clamp_wire(engine::jint(st, "shoes", 0), 0, t.shoes - 1);
    r.shirt = clamp_wire(engine::jint(st, "shirt", 0), 0, t.shirts - 1);
    r.pants = clamp_wire(engine::jint(st, "pants", 0), 0, t.pants - 1);
    // These three arrays and r.own share the order magnet, bag, hat, shoes. The equipped tiers
    // must be read first because they are the fallback: with magnet 3 and no "own" list, own[0]
    // becomes 3.
    const int equipped[4] = {r.magnet, r.bag_tier, r.hat, r.shoes};
    const int lo[4] = {-1, -1, 0, 0};
    const int hi[4] = {t.magnets - 1, t.bags - 1, t.hats - 1, t.shoes - 1};
    const Json* own = engine::jarr(st, "own");
    for (int i = 0; i < 4; ++i)
        r.own[i] = clamp_wire(engine::jint(engine::jat(own, i), equipped[i]), lo[i], hi[i]);
    r.money = std::max(0.0, engine::jreal(st, "money", 0.0));
    r.pet_slots = clamp_wire(engine::jint(st, "pet_slots", -1), -1, int64_t(MAX_SLOTS));
    // No list leaves roles unset, while an empty list sets it to no roles at all. Entries that are
    // not text do not count toward the limit.
    if (const Json* roles = engine::jarr(st, "roles")) {
        std::vector<std::string> v;
        for (const Json& x : *roles)
            if (x.is_string() && v.size() < MAX_ROLES) v.push_back(x.get<std::string>());
        r.roles = std::move(v);
    }
    // "pet_eq" is read only when "pet_pos" is not a list. The index is the slot, so a bad entry
    // becomes -1 and the later ones do not shift.
    const Json* pos = engine::jarr(st, "pet_pos");
    if (!pos) pos = engine::jarr(st, "pet_eq");
    r.pet_pos = whole_list(pos, -1, MAX_UID, true, -1);
    if (r.pet_pos.size() > MAX_SLOTS) r.pet_pos.resize(MAX_SLOTS);
    if (const Json* pets = engine::jarr(st, "pets")) {
        for (const Json& e : *pets) {
            if (r.pets.size() >= MAX_LIST) break;
            // A type below the table stays "no pet" (-1); one above it waits for a newer economy.
            if (e.is_array() && e.size() >= 2) {
                // A pair is [uid, type], and both must be whole numbers or the pet is left out. A
                // type of -7 is stored as -1.
                auto uid = req_int(&e[0]);
                auto type = req_int(&e[1]);
                if (uid && type)
                    r.pets.push_back({clamp_wire(*uid, INT_LO, MAX_UID), clamp_wire(*type, -1, INT_HI)});
            } else if (auto type = req_int(&e)) {
                // A bare number is a type without a uid, which is stored as 0.
                r.pets.push_back({0, clamp_wire(*type, -1, INT_HI)});
            }
        }
    }
    // Bad entries become 0 instead of vanishing, so each later count keeps its index.
    r.chests = whole_list(engine::jarr(st, "chests"), 0, MAX_COUNT, true, 0);
    if (r.chests.size() > MAX_LIST) r.chests.resize(MAX_LIST);
    // total, rebirths and tokens stay unset when missing or bad, which keeps "not sent" apart from
    // a real 0.
    if (auto v = req_real(engine::jget(st, "total"))) r.total = std::max(0.0, *v);
    if (auto v = req_int(engine::jget(st, "rebirths"))) r.rebirths = std::clamp<int64_t>(*v, 0, MAX_COUNT);
    if (auto v = req_real(engine::jget(st, "tokens"))) r.tokens = std::max(0.0, *v);
    // Here bad entries are dropped. Without a list the default {0} stays, but an empty list leaves
    // no biomes. MAX_COUNT fits an int, so the copy into the int vector loses nothing.
    if (const Json* b = engine::jarr(st, "biomes")) {
        auto v = whole_list(b, 0, MAX_COUNT, false, 0);
        if (v.size() > MAX_LIST) v.resize(MAX_LIST);
        r.biomes.assign(v.begin(), v.end());
    }
    if (const Json* bag = engine::jarr(st, "bag")) {
        r.bag_n = std::max<int64_t>(0, engine::jint(engine::jat(bag, 0), 0, 0, INT_HI));
        r.bag_v = std::max(0.0, engine::jreal(engine::jat(bag, 1), 0.0));
    }
    return r;
}

// Keeps the order of the list, and refusals too, because PullLedger::judge counts refusals in a
// row.
std::vector<PullAck> ServerMessages::pull_acks(const Json& a) {
    std::vector<PullAck> out;
    if (!a.is_array()) return out;
    for (const Json& row : a) {
        if (!row.is_array() || row.size() < 2) continue;
        auto seq = req_int(&row[0]);
        if (!seq) continue;
        const Json& flag = row[1];
        // Accepts 1 or true. Any other value, such as 2 or text, still yields an entry, but as a
        // refusal. A real is cut first, so 1.5 counts as 1.
        bool ok = req_int(&flag).value_or(0) == 1 || (flag.is_boolean() && flag.get<bool>());
        out.push_back({*seq, ok});
    }
    return out;
}

// Only "sid" and "st" are required; anything else missing leaves the record's default.
std::optional<WelcomeMessage> ServerMessages::welcome(const Json& m, const TableSizes& t) {
    auto sid = req_int(engine::jget(m, "sid"));
    if (!sid) return dropped("w", "missing sid"), std::nullopt;
    const Json* stj = engine::jobj(m, "st");
    if (!stj) return dropped("w", "missing st"), std::nullopt;
    WelcomeMessage w;
    w.sid = *sid;
    // state gives nullopt only for a non-object, so this dereference relies on jobj yielding
    // objects only.
    w.st = *state(*stj, t);
    w.room = engine::jstr(m, "room", "");
    w.name = engine::jstr(m, "name", "");
    std::string lv = engine::jstr(m, "level", "main");
    // An unknown level becomes "main" here, whereas the "lvl" parser refuses it.
    w.level = lv == "tutorial" ? "tutorial" : "main";
    if (const Json* e = engine::jget(m, "econ"); e && e->is_string()) w.econ = e->get<std::string>();
    w.proto = req_int(engine::jget(m, "proto"));
    // A list shorter than two leaves the default place (0, 1.5); a bad item in a long enough list
    // falls back to the same numbers.
    if (const Json* pos = engine::jarr(m, "pos"); pos && pos->size() >= 2) {
        w.pos_x = coord(&(*pos)[0], 0.0);
        w.pos_z = coord(&(*pos)[1], 1.5);
    }
    if (const Json* g = engine::jobj(m, "gifts"))
        for (auto it = g->begin(); it != g->end(); ++it) w.gifts[it.key()] = seconds(&it.value());
    // JSON keys are text, so "17" is parsed to spot 17. A key that is no number, or a negative
    // one, is skipped.
    if (const Json* cd = engine::jobj(m, "cd"))
        for (auto it = cd->begin(); it != cd->end(); ++it)
            if (auto spot = engine::parse_int(it.key()); spot && *spot >= 0)
                w.cd[*spot] = seconds(&it.value());
    // A bad player row is skipped without losing the welcome or the other players.
    if (const Json* ps = engine::jarr(m, "players"))
        for (const Json& row : *ps)
            if (auto p = player_info(row, t)) w.players.push_back(std::move(*p));
    return w;
}

// Each list is optional and a bad row costs only itself, so a snapshot is never refused as a
// whole.
SnapshotMessage ServerMessages::snapshot(const Json& m) {
    SnapshotMessage s;
    if (const Json* p = list(m, "p")) {
        s.p.reserve(p->size());
        for (const Json& row : *p)
            if (auto r = pose_row(row)) s.p.push_back(*r);
    }
    if (const Json* L = list(m, "L")) {
        for (const Json& row : *L) {
            auto sid = req_int(engine::jat(&row, 0));
            auto spot = req_int(engine::jat(&row, 1));
            if (sid && spot) s.L.push_back({*sid, *spot});
        }
    }
    // has_acks tells an empty list from an absent one, which the vector alone could not.
    if (const Json* a = list(m, "a")) {
        s.has_acks = true;
        s.a = pull_acks(*a);
    }
    // Count and value are taken together: a list shorter than two leaves has_bag false and both at
    // 0.
    if (const Json* b = list(m, "b"); b && b->size() >= 2) {
        s.has_bag = true;
        s.bag_n = std::max<int64_t>(0, engine::jint(&(*b)[0], 0, 0, INT_HI));
        s.bag_v = std::max(0.0, engine::jreal(&(*b)[1], 0.0));
    }
    return s;
}

// Nullopt only for a non-object, which profile_reply turns into present = false.
std::optional<PlayerProfile> ServerMessages::profile(const Json& p, const TableSizes& t) {
    if (!p.is_object()) return std::nullopt;
    PlayerProfile r;
    r.name = engine::jstr(p, "name", "");
    r.avatar = engine::jint(p, "avatar", 0);
    r.joined = engine::jint(p, "joined", 0, 0, INT64_MAX);
    r.vip = engine::jbool(p, "vip", false);
    // A missing or malformed look keeps the record's default, which has has_pets set and no pets.
    if (const Json* k = engine::jget(p, "look"))
        if (auto l = look(*k, t)) r.look = *l;
    r.magnet = clamp_wire(engine::jint(p, "magnet", -1), -1, t.magnets - 1);
    r.bag = clamp_wire(engine::jint(p, "bag", -1), -1, t.bags - 1);
    r.total = std::max(0.0, engine::jreal(p, "total", 0.0));
    r.rebirths = engine::jint(p, "rebirths", 0, 0, INT64_MAX);
    r.pets = engine::jint(p, "pets", 0, 0, INT64_MAX);
    r.biomes = engine::jint(p, "biomes", 1, 0, INT64_MAX);
    return r;
}

// player_info does not log, so the one log line for an absent or a bad row is written here.
std::optional<PlayerInfo> ServerMessages::join(const Json& m, const TableSizes& t) {
    const Json* p = engine::jget(m, "p");
    auto info = p ? player_info(*p, t) : std::nullopt;
    if (!info) dropped("j", "missing or bad p");
    return info;
}

std::optional<int64_t> ServerMessages::leave(const Json& m) {
    auto sid = req_int(engine::jget(m, "sid"));
    if (!sid) dropped("l", "missing sid");
    return sid;
}

namespace {

// Shared by "mg", "bg" and "em". A value out of range is clamped, not refused: with 5 magnets, a
// tier of 9 becomes 4.
std::optional<SidValue> sid_value(const Json& m, const char* type, const char* key, int lo, int hi) {
    auto sid = req_int(engine::jget(m, "sid"));
    auto v = req_int(engine::jget(m, key));
    if (!sid || !v) return dropped(type, "missing sid or value"), std::nullopt;
    return SidValue{*sid, clamp_wire(*v, lo, hi)};
}

}  // namespace

std::optional<SidValue> ServerMessages::magnet(const Json& m, const TableSizes& t) {
    return sid_value(m, "mg", "m", -1, t.magnets - 1);
}

std::optional<SidValue> ServerMessages::bag(const Json& m, const TableSizes& t) {
    return sid_value(m, "bg", "b", -1, t.bags - 1);
}

std::optional<SidValue> ServerMessages::emote(const Json& m) {
    // No emote has a negative index: such a message is ignored rather than shown as the first emote.
    if (auto v = req_int(engine::jget(m, "e")); v && *v < 0)
        return dropped("em", "negative emote"), std::nullopt;
    return sid_value(m, "em", "e", 0, INT_HI);
}

// The inner look decides whether pets change: without its item 4, has_pets stays false.
std::optional<LookChange> ServerMessages::look_change(const Json& m, const TableSizes& t) {
    auto sid = req_int(engine::jget(m, "sid"));
    const Json* k = engine::jget(m, "k");
    auto l = k ? look(*k, t) : std::nullopt;
    if (!sid || !l) return dropped("lk", "missing sid or look"), std::nullopt;
    return LookChange{*sid, *l};
}

// All three fields are required, as a default place would move the other player to a spot the
// server never named.
std::optional<Teleport> ServerMessages::teleport(const Json& m) {
    auto sid = req_int(engine::jget(m, "sid"));
    auto x = req_coord(engine::jget(m, "x"));
    auto z = req_coord(engine::jget(m, "z"));
    if (!sid || !x || !z) return dropped("tp", "missing sid, x or z"), std::nullopt;
    return Teleport{*sid, *x, *z};
}

std::optional<PlaceReply> ServerMessages::teleport_reply(const Json& m) {
    const Json* ok = engine::jget(m, "ok");
    if (!ok || !ok->is_boolean()) return dropped("tpr", "missing ok"), std::nullopt;
    PlaceReply r;
    r.ok = ok->get<bool>();
    // Only a refusal must carry a place. On acceptance x and z are not read and stay 0, so they
    // mean nothing when ok is true.
    if (!r.ok) {
        auto x = req_coord(engine::jget(m, "x"));
        auto z = req_coord(engine::jget(m, "z"));
        if (!x || !z) return dropped("tpr", "refusal without x or z"), std::nullopt;
        r.x = *x;
        r.z = *z;
    }
    return r;
}

// Both types share this parser; "t" is read only to name the right one in the log.
std::optional<StateRecord> ServerMessages::state_message(const Json& m, const TableSizes& t) {
    const Json* st = engine::jobj(m, "st");
    if (!st) return dropped(engine::jstr(m, "t", "st") == "rs" ? "rs" : "st", "missing st"), std::nullopt;
    return state(*st, t);
}

std::optional<std::string> ServerMessages::level(const Json& m) {
    std::string lv = engine::jstr(m, "level", "");
    if (lv != "main" && lv != "tutorial") return dropped("lvl", "missing or unknown level"), std::nullopt;
    return lv;
}

std::optional<ChestResult> ServerMessages::chest_result(const Json& m) {
    auto c = req_int(engine::jget(m, "c"));
    auto pet = req_int(engine::jget(m, "pet"));
    if (!c || !pet) return dropped("ocr", "missing c or pet"), std::nullopt;
    // The pet type is not cut to the pet table here, only to the int range, so it must be checked
    // before it is used as an index. u stays -1 when the message has none.
    ChestResult r{*c, clamp_wire(*pet, INT_LO, INT_HI), -1};
    if (auto u = req_int(engine::jget(m, "u"))) r.u = *u;
    return r;
}

// Never refuses: an empty message reads as ok false with amount 0, cd 0 and id -1.
RewardReply ServerMessages::reward(const Json& m) {
    RewardReply r;
    r.ok = engine::jbool(m, "ok", false);
    r.amount = std::max(0.0, engine::jreal(m, "amount", 0.0));
    r.cd = seconds(engine::jget(m, "cd"));
    r.id = engine::jint(m, "id", -1);
    return r;
}

// Unlike teleport_reply, a missing place is no error: it becomes (0, 1.5), the same default as in
// a welcome.
PlaceReply ServerMessages::rebirth_reply(const Json& m) {
    PlaceReply r;
    r.ok = engine::jbool(m, "ok", false);
    r.x = coord(engine::jget(m, "x"), 0.0);
    r.z = coord(engine::jget(m, "z"), 1.5);
    return r;
}

std::optional<int64_t> ServerMessages::pong(const Json& m) {
    auto c = req_int(engine::jget(m, "c"));
    if (!c) dropped("po", "missing c");
    return c;
}

// The sid is kept even when "p" is unusable, so the reply can still be matched to its player; a
// missing sid becomes -1.
ProfileReply ServerMessages::profile_reply(const Json& m, const TableSizes& t) {
    ProfileReply r;
    r.sid = engine::jint(m, "sid", -1);
    if (const Json* p = engine::jget(m, "p"))
        if (auto prof = profile(*p, t)) {
            r.present = true;
            r.p = *prof;
        }
    return r;
}

ReportReply ServerMessages::report_reply(const Json& m) {
    return ReportReply{engine::jint(m, "sid", -1), engine::jbool(m, "ok", false), engine::jstr(m, "err", "")};
}

// Ids use the full 64-bit range, so none is altered by clamping; entries that are not numbers are
// dropped.
std::vector<int64_t> ServerMessages::blocks(const Json& m) {
    return whole_list(engine::jarr(m, "sids"), INT64_MIN, INT64_MAX, false, 0);
}

// Parsers without a required field count as true whatever they read, hence the (void) call
// followed by true. An unknown or missing type gives false without a log line. A new message type
// needs a line here to be covered.
bool ServerMessages::parse_any(const Json& m, const TableSizes& t) {
    std::string type = engine::jstr(m, "t", "");
    if (type == "w") return welcome(m, t).has_value();
    if (type == "s") return (void)snapshot(m), true;
    if (type == "j") return join(m, t).has_value();
    if (type == "l") return leave(m).has_value();
    if (type == "mg") return magnet(m, t).has_value();
    if (type == "bg") return bag(m, t).has_value();
    if (type == "lk") return look_change(m, t).has_value();
    if (type == "em") return emote(m).has_value();
    if (type == "tp") return teleport(m).has_value();
    if (type == "tpr") return teleport_reply(m).has_value();
    if (type == "st" || type == "rs") return state_message(m, t).has_value();
    if (type == "lvl") return level(m).has_value();
    if (type == "ocr") return chest_result(m).has_value();
    if (type == "gr" || type == "fr" || type == "pbr" || type == "rfr" || type == "omr" || type == "ber" ||
        type == "bsr")
        return (void)reward(m), true;
    if (type == "rbr") return (void)rebirth_reply(m), true;
    if (type == "po") return pong(m).has_value();
    if (type == "pf") return (void)profile_reply(m, t), true;
    if (type == "rp") return (void)report_reply(m), true;
    if (type == "bl") return (void)blocks(m), true;
    return false;
}

// Writes all five items even without pets, so look reads the result back with has_pets true.
Json ServerMessages::to_json(const PlayerLook& l) {
    Json pets = Json::array();
    for (int p : l.pets) pets.push_back(p);
    return Json::array({l.hat, l.shoes, l.shirt, l.pants, pets});
}

Json ServerMessages::to_json(const StateRecord& r) {
    Json st = {{"magnet", r.magnet}, {"bag_tier", r.bag_tier},  {"hat", r.hat},
               {"shoes", r.shoes},   {"shirt", r.shirt},        {"pants", r.pants},
               {"money", r.money},   {"pet_slots", r.pet_slots}};
    st["own"] = Json::array({r.own[0], r.own[1], r.own[2], r.own[3]});
    // Unset optionals are left out instead of written as null or 0, so state reads them back as
    // unset.
    if (r.roles) st["roles"] = *r.roles;
    st["pet_pos"] = r.pet_pos;
    Json pets = Json::array();
    for (auto& p : r.pets) pets.push_back(Json::array({p.uid, p.type}));
    st["pets"] = pets;
    st["chests"] = r.chests;
    if (r.total) st["total"] = *r.total;
    if (r.rebirths) st["rebirths"] = *r.rebirths;
    if (r.tokens) st["tokens"] = *r.tokens;
    st["biomes"] = r.biomes;
    st["bag"] = Json::array({r.bag_n, r.bag_v});
    return st;
}

// The look's five items are appended flat, not nested: 8 + 5 gives 13 items, with the look at
// indices 8 to 12 where player_info expects it. Without a look the row ends at 8.
Json ServerMessages::to_json(const PlayerInfo& p) {
    Json row = Json::array({p.sid, p.name, p.x, p.z, p.yaw, p.magnet, p.h, p.bag});
    if (p.has_look) {
        Json l = to_json(p.look);
        for (auto& item : l) row.push_back(item);
    }
    return row;
}

Json ServerMessages::to_json(const PlayerProfile& p) {
    return Json{{"name", p.name},          {"avatar", p.avatar}, {"joined", p.joined}, {"vip", p.vip},
                {"look", to_json(p.look)}, {"magnet", p.magnet}, {"bag", p.bag},       {"total", p.total},
                {"rebirths", p.rebirths},  {"pets", p.pets},     {"biomes", p.biomes}};
}

Json ServerMessages::to_json(const WelcomeMessage& w) {
    Json m = {{"t", "w"}, {"sid", w.sid}, {"room", w.room}, {"name", w.name}, {"level", w.level}};
    if (w.econ) m["econ"] = *w.econ;
    if (w.proto) m["proto"] = *w.proto;
    m["st"] = to_json(w.st);
    m["pos"] = Json::array({w.pos_x, w.pos_z});
    Json gifts = Json::object();
    for (auto& [k, v] : w.gifts) gifts[k] = v;
    m["gifts"] = gifts;
    // Spot numbers become decimal text, since JSON object keys are strings; welcome parses them
    // back.
    Json cd = Json::object();
    for (auto& [k, v] : w.cd) cd[std::to_string(k)] = v;
    m["cd"] = cd;
    Json players = Json::array();
    for (auto& p : w.players) players.push_back(to_json(p));
    m["players"] = players;
    return m;
}
