/*
 * Turns one economy JSON object into typed tables, checking each value as it is read. A single
 * Reader is passed through the helpers; it keeps the first error and a failed flag, while reads
 * after a failure still hand back defaults. EconomyData::parse fills a local table set and looks
 * at that flag at the end, so a caller gets the full set or nothing. The order of the sections
 * matters: coin types come before biomes and levels, and pets before chests, because the later
 * rows are checked against the earlier tables.
 */
#include "services/EconomyData.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "engine/core/Format.h"

using engine::Json;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// The widest range whole() allows by default. It lies below the largest 32-bit int (2147483647),
// so the narrowing cast to int there cannot overflow; a wider bound passed by a caller would break
// that.
constexpr int64_t BIG_INT = 1000000000;

// Builds the place named in an error. An empty where means a top-level key: join("", "proto")
// gives "proto", and join("hats[2]", "cost") gives "hats[2].cost".
std::string join(const std::string& where, const char* key) {
    return where.empty() ? std::string(key) : where + "." + key;
}

// Reads typed values out of one JSON object, remembering the first problem with its place.
class Reader {
public:
    // Keeps the pointer, not a copy, so the string must outlive the Reader. A null pointer is
    // accepted: failures then still clear ok() but leave no text.
    explicit Reader(std::string* error) : _error(error) {}

    bool ok() const { return _ok; }
    // Only the first failure writes its text; later ones are often just its consequences. Nothing
    // is thrown, so the caller carries on with default values until it tests ok(). A row missing
    // its price yields "hats[2].cost: missing".
    bool fail(const std::string& where, const char* what) {
        if (_ok && _error) *_error = where + ": " + what;
        _ok = false;
        return false;
    }

    // A finite number clamped into [lo, hi]; missing -> def, or a failure when required.
    double real(const Json& obj, const char* key, const std::string& where, double def, bool required,
                double lo = -INF, double hi = INF) {
        const Json* v = engine::jget(obj, key);
        if (!v) {
            if (required) fail(join(where, key), "missing");
            return def;
        }
        // Optional covers absence only: a value that is present with the wrong type fails the
        // parse even when a default exists.
        if (!v->is_number()) {
            fail(join(where, key), "not a number");
            return def;
        }
        double x = engine::jreal(v, def);
        // An out-of-range number is pulled to the nearest bound without a failure. A cost of -5
        // with lo 0 becomes 0 and the row is kept. The default returned for a missing key does not
        // pass through here, so callers must give one that is already in range.
        if (x < lo) x = lo;
        if (x > hi) x = hi;
        return x;
    }
    int whole(const Json& obj, const char* key, const std::string& where, int def, bool required,
              int64_t lo = -BIG_INT, int64_t hi = BIG_INT) {
        const Json* v = engine::jget(obj, key);
        if (!v) {
            if (required) fail(join(where, key), "missing");
            return def;
        }
        if (!v->is_number()) {
            fail(join(where, key), "not a number");
            return def;
        }
        // The bounds go to jint as 64-bit values and the result is narrowed afterwards, so lo and
        // hi must both fit an int.
        return int(engine::jint(v, def, lo, hi));
    }
    std::string text(const Json& obj, const char* key, const std::string& where, std::string_view def,
                     bool required) {
        const Json* v = engine::jget(obj, key);
        if (!v) {
            if (required) fail(join(where, key), "missing");
            return std::string(def);
        }
        if (!v->is_string()) {
            fail(join(where, key), "not a text");
            return std::string(def);
        }
        return v->get<std::string>();
    }
    HexColor color(const Json& obj, const char* key, const std::string& where, std::string_view def,
                   bool required) {
        // A missing required colour fails twice, first as "missing" in text() and then as "bad
        // colour" because the empty default does not parse; the first reason is the one kept. For
        // an optional colour the default itself goes through parse_color, so it must be six valid
        // hex digits.
        std::string t = text(obj, key, where, def, required);
        auto c = EconomyData::parse_color(t);
        if (!c) {
            fail(join(where, key), "bad colour");
            return HexColor{};
        }
        return *c;
    }
    std::string color_text(const Json& obj, const char* key, const std::string& where, std::string_view def) {
        // For rows that store the colour as text only. The result is the normalised form, lower
        // case and without '#', so "#B86E3A" in the data is stored as "b86e3a".
        return color(obj, key, where, def, false).hex;
    }
    // The list under key (nullptr and no failure when missing and optional).
    const Json* list(const Json& obj, const char* key, bool required) {
        // Null stands both for an absent optional list and for a failure. Callers skip the section
        // in either case, and the failed flag tells the two apart at the end of the parse.
        const Json* v = engine::jget(obj, key);
        if (!v) {
            if (required) fail(key, "missing");
            return nullptr;
        }
        if (!v->is_array()) {
            fail(key, "not a list");
            return nullptr;
        }
        return v;
    }
    const Json* map(const Json& obj, const char* key, const std::string& where, bool required) {
        const Json* v = engine::jget(obj, key);
        if (!v) {
            if (required) fail(join(where, key), "missing");
            return nullptr;
        }
        if (!v->is_object()) {
            fail(join(where, key), "not a map");
            return nullptr;
        }
        return v;
    }
    // Each element of a list must be a map.
    const Json* row(const Json& list, size_t i, const std::string& where) {
        // The index is not checked here: list must be an array, as list() returns it, and i must
        // be below its size. The returned pointer refers into the parsed JSON and is valid only as
        // long as that is.
        const Json& r = list[i];
        if (!r.is_object()) {
            fail(where, "row is not a map");
            return nullptr;
        }
        return &r;
    }

private:
    std::string* _error;
    bool _ok = true;
};

// Names a row by its zero-based index, so at("hats", 2) gives "hats[2]", the third hat.
std::string at(const char* table, size_t i) {
    return engine::strf("%s[%zu]", table, i);
}

// The value 0 to 15 of one hex digit in either case, or -1 for another character, which
// parse_color tests for.
int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Shared by the "magnets" rows and "no_magnet". With tier false, cost stays 0 and body and tip
// keep the white HexColor default without being looked up; the laser colour, range, rate and mult
// are required in both cases.
MagnetDef read_magnet(Reader& rd, const Json& r, const std::string& w, bool tier) {
    MagnetDef m;
    m.name = rd.text(r, "name", w, "", false);
    m.cost = tier ? rd.real(r, "cost", w, 0.0, true, 0.0) : 0.0;
    m.range = rd.real(r, "range", w, 0.0, true, 0.0);
    m.rate = rd.real(r, "rate", w, 0.0, true, 0.0);
    m.mult = rd.whole(r, "mult", w, 1, true, 0);
    m.size = rd.real(r, "size", w, 1.0, false, 0.0);
    m.rarity = rd.whole(r, "rarity", w, 0, false, 0);
    m.model = rd.text(r, "model", w, "horseshoe", false);
    if (tier) {
        m.body = rd.color(r, "body", w, "", true);
        m.tip = rd.color(r, "tip", w, "", true);
    }
    m.laser = rd.color(r, "laser", w, "", true);
    return m;
}

// Position and radius are required for each circle, whether deposit, shop or sell pad. A negative
// radius is clamped to 0 rather than refused.
ShopDef read_circle(Reader& rd, const Json& r, const std::string& w) {
    ShopDef s;
    s.x = rd.real(r, "x", w, 0.0, true);
    s.z = rd.real(r, "z", w, 0.0, true);
    s.r = rd.real(r, "r", w, 0.0, true, 0.0);
    s.title = rd.text(r, "title", w, "", false);
    return s;
}

// The map's keys become the shop kinds that shop() searches for. A value that is not a map ends
// the loop, while a bad field inside a circle only marks the Reader as failed; either way the
// whole parse is dropped later.
std::vector<std::pair<std::string, ShopDef>> read_shops(Reader& rd, const Json& m, const std::string& w) {
    std::vector<std::pair<std::string, ShopDef>> out;
    for (auto it = m.begin(); it != m.end(); ++it) {
        std::string ww = w + "." + it.key();
        if (!it->is_object()) {
            rd.fail(ww, "not a map");
            break;
        }
        out.emplace_back(it.key(), read_circle(rd, *it, ww));
    }
    return out;
}

// A null v means the key was absent and is no failure, which leaves the caller to decide whether
// the pair is needed. Elements after the second are ignored.
std::optional<glm::dvec2> read_xz_pair(Reader& rd, const Json* v, const std::string& w) {
    if (!v) return std::nullopt;
    if (!v->is_array() || v->size() < 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) {
        rd.fail(w, "not an [x, z] pair");
        return std::nullopt;
    }
    return glm::dvec2(engine::jreal(&(*v)[0], 0.0), engine::jreal(&(*v)[1], 0.0));
}

// Gives an empty config when the key is missing or its map is {}, which means the feature is off.
// The two flags make single fields required: gift demands respawn_sec and stomps demands the stomp
// count. They apply only to a map with content, so an empty one passes.
RewardConfig read_reward(Reader& rd, const Json& top, const char* key, bool gift, bool stomps) {
    RewardConfig c;
    const Json* m = rd.map(top, key, "", false);
    if (!m) return c;
    c.present = !m->empty();
    if (!c.present) return c;
    std::string w = key;
    c.income_sec = rd.real(*m, "income_sec", w, 300.0, false, 0.0);
    c.bag_trips = rd.real(*m, "bag_trips", w, 10.0, false, 0.0);
    c.min = rd.real(*m, "min", w, 0.0, false, 0.0);
    c.respawn_sec = rd.real(*m, "respawn_sec", w, 86400.0, gift, 0.0);
    // The upper bound keeps the hour below 24, so 24 in the data becomes 23.999 and does not wrap
    // to 0.
    c.reset_utc_hour = rd.real(*m, "reset_utc_hour", w, 22.0, false, 0.0, 23.999);
    // x, z and r are set only when their keys exist, so an unset position stays distinct from a
    // real coordinate of 0.
    if (engine::jget(*m, "x")) c.x = rd.real(*m, "x", w, 0.0, false);
    if (engine::jget(*m, "z")) c.z = rd.real(*m, "z", w, 0.0, false);
    if (engine::jget(*m, "r")) c.r = rd.real(*m, "r", w, 0.0, false, 0.0);
    c.cooldown_sec = rd.real(*m, "cooldown_sec", w, 3600.0, false, 0.0);
    c.stomps = rd.whole(*m, "stomps", w, 1, stomps, 1);
    c.hits = rd.whole(*m, "hits", w, 3, false, 1);
    c.target = rd.real(*m, "target", w, 40.0, false, 1.0);
    c.secs = rd.real(*m, "secs", w, 45.0, false, 0.0);
    return c;
}

}  // namespace

// Presence is the sole test made with this list; types are checked when each section is read.
// Tables left out of it, such as pets, chests, emotes and levels, may be missing from a server
// copy and then stay empty. The order decides which missing key is reported.
const std::vector<std::string_view>& EconomyData::required_keys() {
    static const std::vector<std::string_view> keys = {"coin_respawn_sec",
                                                       "deposit",
                                                       "run_speed",
                                                       "shops",
                                                       "backpacks",
                                                       "hats",
                                                       "shoes",
                                                       "shirts",
                                                       "pants",
                                                       "biomes",
                                                       "rarities",
                                                       "coin_types",
                                                       "magnets",
                                                       "no_magnet",
                                                       "no_bag"};
    return keys;
}

// The gift rule used when the data has no "gift" or an empty one. It differs from the defaults
// read_reward uses for single missing fields: income_sec is 60 here and 300 there, and bag_trips 2
// against 10.
RewardConfig EconomyData::default_gift() {
    RewardConfig g;
    g.present = true;
    g.min = 200.0;
    g.income_sec = 60.0;
    g.bag_trips = 2.0;
    g.respawn_sec = 86400.0;
    return g;
}

// Each channel is two hex digits divided by 255. "#B86E3A" loses its '#', gives 11*16+8 = 184,
// 6*16+14 = 110 and 3*16+10 = 58, and so about 0.72, 0.43 and 0.23, with "b86e3a" as the stored
// text. Short forms such as "fff" are refused by the length test.
std::optional<HexColor> EconomyData::parse_color(std::string_view t) {
    if (!t.empty() && t[0] == '#') t.remove_prefix(1);
    if (t.size() != 6) return std::nullopt;
    int ch[3];
    for (int i = 0; i < 3; ++i) {
        int hi = hexval(t[2 * i]), lo = hexval(t[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        ch[i] = hi * 16 + lo;
    }
    HexColor c;
    c.hex.assign(t);
    for (auto& ch_ : c.hex) ch_ = char(std::tolower((unsigned char)ch_));
    c.rgb = glm::vec3(ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f);
    return c;
}

// A linear search that returns the first match or nullptr. The pointer refers into SHOPS, so it is
// invalid once this object is destroyed or SHOPS is changed.
const ShopDef* EconomyData::shop(std::string_view kind) const {
    for (auto& [k, s] : SHOPS)
        if (k == kind) return &s;
    return nullptr;
}

const LevelDef* EconomyData::level_of(std::string_view name) const {
    for (auto& [k, l] : LEVELS)
        if (k == name) return &l;
    return nullptr;
}

// Reads the sections in a fixed order into a local object. List loops stop at the row after which
// ok() is false; that row may already have been appended, which does no harm because the object is
// discarded at the end.
std::optional<EconomyData> EconomyData::parse(const Json& d, bool require_keys, std::string* error) {
    std::string scratch;
    Reader rd(error ? error : &scratch);
    if (!d.is_object()) {
        rd.fail("economy", "not a map");
        return std::nullopt;
    }
    if (require_keys)
        for (auto k : required_keys())
            if (!engine::jget(d, k)) {
                rd.fail(std::string(k), "missing");
                return std::nullopt;
            }

    EconomyData e;
    e.data_proto = rd.whole(d, "proto", "", 0, false, 0, BIG_INT);
    e.COIN_RESPAWN = rd.real(d, "coin_respawn_sec", "", 30.0, false, 0.0);
    e.RUN_SPEED = rd.real(d, "run_speed", "", 7.0, false, 0.0);
    e.SELL_VALUE = rd.real(d, "sell_value", "", 1.0, false, 0.0);
    e.TUTORIAL_COINS = rd.whole(d, "tutorial_coins", "", 20, false, 0);
    // Capped at 64 slots; a larger number is lowered to 64, not refused.
    e.PET_SLOTS = rd.whole(d, "pet_slots", "", 2, false, 0, 64);
    if (const Json* dep = rd.map(d, "deposit", "", false)) e.DEPOSIT = read_circle(rd, *dep, "deposit");
    if (const Json* sh = rd.map(d, "shops", "", false)) e.SHOPS = read_shops(rd, *sh, "shops");

    // Must be read before "biomes" and "levels", whose coin indices are checked against the size
    // of this table.
    if (const Json* l = rd.list(d, "coin_types", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("coin_types", i);
            if (const Json* r = rd.row(*l, i, w)) {
                CoinTypeDef c;
                c.name = rd.text(*r, "name", w, "", false);
                c.value = rd.real(*r, "value", w, 1.0, true, 0.0);
                c.face = rd.color(*r, "face", w, "", true);
                c.rim = rd.color(*r, "rim", w, "", true);
                e.COIN_TYPES.push_back(std::move(c));
            }
        }
    if (const Json* l = rd.list(d, "rarities", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("rarities", i);
            if (const Json* r = rd.row(*l, i, w)) {
                RarityDef x;
                x.name = rd.text(*r, "name", w, "", false);
                x.color = rd.color(*r, "color", w, "", true);
                e.RARITIES.push_back(std::move(x));
            }
        }
    if (const Json* l = rd.list(d, "magnets", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("magnets", i);
            if (const Json* r = rd.row(*l, i, w)) e.MAGNETS.push_back(read_magnet(rd, *r, w, true));
        }
    if (const Json* m = rd.map(d, "no_magnet", "", false))
        e.NO_MAGNET = read_magnet(rd, *m, "no_magnet", false);
    if (const Json* l = rd.list(d, "backpacks", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("backpacks", i);
            if (const Json* r = rd.row(*l, i, w)) {
                BagDef b;
                b.name = rd.text(*r, "name", w, "", false);
                b.cost = rd.real(*r, "cost", w, 0.0, true, 0.0);
                b.cap = rd.whole(*r, "cap", w, 0, true, 0);
                b.color = rd.color_text(*r, "color", w, "b86e3a");
                b.rarity = rd.whole(*r, "rarity", w, 0, false, 0);
                b.model = rd.text(*r, "model", w, "satchel", false);
                e.BACKPACKS.push_back(std::move(b));
            }
        }
    // Only name and cap come from the data. The other fields keep the BagDef defaults, such as a
    // cost of 0.
    if (const Json* m = rd.map(d, "no_bag", "", false)) {
        e.NO_BAG.name = rd.text(*m, "name", "no_bag", "", false);
        e.NO_BAG.cap = rd.whole(*m, "cap", "no_bag", 0, true, 0);
    }
    if (const Json* l = rd.list(d, "hats", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("hats", i);
            if (const Json* r = rd.row(*l, i, w)) {
                HatDef h;
                h.name = rd.text(*r, "name", w, "", false);
                // The price is required from the second row on. Row 0 may leave it out and then
                // costs 0; shoes and biomes follow the same rule.
                h.cost = rd.real(*r, "cost", w, 0.0, i > 0, 0.0);
                // The bonus is a fraction added to a sale, so the bound of -1 means a loss of 100
                // % at worst and keeps one hat from turning a sale negative.
                h.sell_bonus = rd.real(*r, "sell_bonus", w, 0.0, false, -1.0);
                h.model = rd.text(*r, "model", w, "", false);
                h.color = rd.color_text(*r, "color", w, "ffffff");
                h.rarity = rd.whole(*r, "rarity", w, 0, false, 0);
                e.HATS.push_back(std::move(h));
            }
        }
    if (const Json* l = rd.list(d, "shoes", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("shoes", i);
            if (const Json* r = rd.row(*l, i, w)) {
                ShoeDef s;
                s.name = rd.text(*r, "name", w, "", false);
                s.cost = rd.real(*r, "cost", w, 0.0, i > 0, 0.0);
                s.speed = rd.real(*r, "speed", w, 1.0, false, 0.0);
                s.model = rd.text(*r, "model", w, "", false);
                s.color = rd.color_text(*r, "color", w, "ffffff");
                s.rarity = rd.whole(*r, "rarity", w, 0, false, 0);
                e.SHOES.push_back(std::move(s));
            }
        }
    // Both clothing lists have the same fields and share this loop. The first letter of the key
    // picks the target table, so another key starting with 's' would land in SHIRTS.
    for (const char* key : {"shirts", "pants"})
        if (const Json* l = rd.list(d, key, false))
            for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
                std::string w = at(key, i);
                if (const Json* r = rd.row(*l, i, w)) {
                    std::string name = rd.text(*r, "name", w, "", false);
                    std::string color = rd.color_text(*r, "color", w, "ffffff");
                    int rarity = rd.whole(*r, "rarity", w, 0, false, 0);
                    if (key[0] == 's')
                        e.SHIRTS.push_back(ShirtDef{name, color, rarity});
                    else
                        e.PANTS.push_back(PantsDef{name, color, rarity});
                }
            }
    // Must come before "chests", which refer to pets by their index in this table.
    if (const Json* l = rd.list(d, "pets", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("pets", i);
            if (const Json* r = rd.row(*l, i, w)) {
                PetDef p;
                p.name = rd.text(*r, "name", w, "", false);
                p.coins = rd.whole(*r, "coins", w, 0, false, 0);
                // The speed is a fraction added to the running speed, so -0.9 leaves a tenth of it
                // with this pet taken alone.
                p.speed = rd.real(*r, "speed", w, 0.0, false, -0.9);
                p.sell = rd.real(*r, "sell", w, 1.0, false, 0.0);
                p.rarity = rd.whole(*r, "rarity", w, 0, false, 0);
                p.kind = rd.text(*r, "kind", w, "quad", false);
                p.c1 = rd.color_text(*r, "c1", w, "ffffff");
                p.c2 = rd.color_text(*r, "c2", w, "ffffff");
                p.c3 = rd.color_text(*r, "c3", w, "888888");
                p.row = *r;
                e.PETS.push_back(std::move(p));
            }
        }
    if (const Json* l = rd.list(d, "chests", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("chests", i);
            if (const Json* r = rd.row(*l, i, w)) {
                ChestDef c;
                c.name = rd.text(*r, "name", w, "", false);
                c.cost = rd.real(*r, "cost", w, 0.0, true, 0.0);
                c.color = rd.color_text(*r, "color", w, "ffffff");
                c.rarity = rd.whole(*r, "rarity", w, 0, false, 0);
                // The entries are [pet index, weight] pairs. This inner loop does not test ok()
                // but leaves by break at its own failures, and the outer loop then stops too.
                if (const Json* pl = rd.list(*r, "pets", false))
                    for (size_t k = 0; k < pl->size(); ++k) {
                        const Json& pr = (*pl)[k];
                        std::string ww = w + engine::strf(".pets[%zu]", k);
                        if (!pr.is_array() || pr.size() < 2 || !pr[0].is_number() || !pr[1].is_number()) {
                            rd.fail(ww, "not a [pet, weight] pair");
                            break;
                        }
                        int64_t type = engine::jint(&pr[0], -1, -1, BIG_INT);
                        // With three pets the valid types are 0 to 2, so [3, 1.0] fails the parse.
                        // Refusing it here lets later code index PETS with a stored type. If the
                        // pets table is absent, the first pair in a chest is refused.
                        if (type < 0 || type >= int64_t(e.PETS.size())) {
                            rd.fail(ww, "pet type outside the pet table");
                            break;
                        }
                        double wt = engine::jreal(&pr[1], 0.0);
                        // A negative weight becomes 0 and the entry stays in the list, so a chest
                        // can hold pets whose weight is 0, or have no positive weight at all.
                        c.pets.push_back(ChestPet{int(type), wt > 0.0 ? wt : 0.0});
                    }
                e.CHESTS.push_back(std::move(c));
            }
        }
    if (const Json* l = rd.list(d, "emotes", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("emotes", i);
            if (const Json* r = rd.row(*l, i, w)) {
                EmoteDef em;
                em.id = rd.text(*r, "id", w, "", false);
                em.name = rd.text(*r, "name", w, "", false);
                em.say = rd.text(*r, "say", w, "", false);
                em.color = rd.color_text(*r, "color", w, "3a8fd8");
                em.dur = rd.real(*r, "dur", w, 1.5, false, 0.0, 60.0);
                e.EMOTES.push_back(std::move(em));
            }
        }
    if (const Json* l = rd.list(d, "biomes", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("biomes", i);
            if (const Json* r = rd.row(*l, i, w)) {
                BiomeDef b;
                b.id = rd.text(*r, "id", w, "", true);
                b.name = rd.text(*r, "name", w, "", false);
                b.cost = rd.real(*r, "cost", w, 0.0, i > 0, 0.0);
                b.color = rd.color_text(*r, "color", w, "ffffff");
                b.dir = rd.real(*r, "dir", w, 0.0, false);
                // The gate has two forms. A number is an angle stored in gate; a map needs both x
                // and z and fills gate_pos. Without the key, gate stays 0 and gate_pos unset.
                if (const Json* g = engine::jget(*r, "gate")) {
                    if (g->is_number())
                        b.gate = engine::jreal(g, 0.0);
                    else if (g->is_object())
                        b.gate_pos = glm::dvec2(rd.real(*g, "x", w + ".gate", 0.0, true),
                                                rd.real(*g, "z", w + ".gate", 0.0, true));
                    else
                        rd.fail(w + ".gate", "neither a number nor a map");
                }
                const Json* cl = rd.list(*r, "coins", true);
                // Entries 0 and 1 are the common and the rare coin, so a shorter list is refused;
                // this lets a reader of a finished table use both indices without a size test.
                if (cl && cl->size() < 2) rd.fail(w + ".coins", "fewer than two coin types");
                if (cl && rd.ok())
                    for (size_t k = 0; k < cl->size(); ++k) {
                        const Json& c = (*cl)[k];
                        // A value that is not a number is turned into -1, so it is refused by the
                        // same range test as a bad index.
                        int64_t t = c.is_number() ? engine::jint(&c, -1, -1, BIG_INT) : -1;
                        if (t < 0 || t >= int64_t(e.COIN_TYPES.size())) {
                            rd.fail(w + ".coins", "coin type outside the coin table");
                            break;
                        }
                        b.coins.push_back(int(t));
                    }
                e.BIOMES.push_back(std::move(b));
            }
        }
    if (const Json* l = rd.list(d, "pet_slot_unlocks", false))
        for (size_t i = 0; i < l->size() && rd.ok(); ++i) {
            std::string w = at("pet_slot_unlocks", i);
            if (const Json* r = rd.row(*l, i, w))
                e.PET_SLOT_UNLOCKS.push_back(rd.text(*r, "role", w, "", true));
        }
    // Levels are a map from name to level, unlike the list tables, so errors name the key, as in
    // "levels.tutorial.spawn".
    if (const Json* lv = rd.map(d, "levels", "", false))
        for (auto it = lv->begin(); it != lv->end() && rd.ok(); ++it) {
            std::string w = "levels." + it.key();
            if (!it->is_object()) {
                rd.fail(w, "not a map");
                break;
            }
            LevelDef L;
            const Json& m = *it;
            L.spawn = read_xz_pair(rd, engine::jget(m, "spawn"), w + ".spawn");
            // Only the tutorial level must have a spawn. If the pair was present but malformed,
            // read_xz_pair has already recorded its own reason and this second failure changes
            // nothing.
            if (it.key() == "tutorial" && !L.spawn) rd.fail(w + ".spawn", "missing");
            // Left unset when the key is missing, so a level without its own respawn time can be
            // told from one that sets 0.
            if (engine::jget(m, "coin_respawn_sec"))
                L.coin_respawn_sec = rd.real(m, "coin_respawn_sec", w, 0.0, false, 0.0);
            if (const Json* pts = rd.list(m, "points", false))
                for (size_t k = 0; k < pts->size(); ++k) {
                    const Json& p = (*pts)[k];
                    // The third element is optional but must be a number when given; elements
                    // after it are ignored.
                    if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number() ||
                        (p.size() > 2 && !p[2].is_number())) {
                        rd.fail(w + engine::strf(".points[%zu]", k), "not [x, z] or [x, z, type]");
                        break;
                    }
                    int type = p.size() > 2 ? int(engine::jint(&p[2], 0, 0, BIG_INT)) : 0;
                    // Here an unknown coin type is lowered to the last one instead of failing,
                    // unlike in biomes. With five coin types, type 9 becomes 4; with an empty coin
                    // table it becomes 0, so an index still needs a check against an empty
                    // COIN_TYPES.
                    if (type >= int(e.COIN_TYPES.size()))
                        type = e.COIN_TYPES.empty() ? 0 : int(e.COIN_TYPES.size()) - 1;
                    L.points.push_back(
                        LevelPoint{engine::jreal(&p[0], 0.0), engine::jreal(&p[1], 0.0), type});
                }
            if (const Json* s = rd.map(m, "sell", w, false)) L.sell = read_circle(rd, *s, w + ".sell");
            if (const Json* s = rd.map(m, "shops", w, false)) L.shops = read_shops(rd, *s, w + ".shops");
            e.LEVELS.emplace_back(it.key(), std::move(L));
        }

    e.has_gift = engine::jget(d, "gift") != nullptr;
    if (e.has_gift) {
        e.GIFT = read_reward(rd, d, "gift", true, false);
        // An empty "gift" map counts as absent: the rule in force stays.
        if (!e.GIFT.present) {
            e.has_gift = false;
            e.GIFT = default_gift();
        }
    }
    // Missing or empty maps leave these features off. Only piggy and ram, once they have content,
    // must state their stomps.
    e.FEST = read_reward(rd, d, "festival", false, false);
    e.PIGGY = read_reward(rd, d, "piggy", false, true);
    e.RAM = read_reward(rd, d, "ram", false, true);
    e.ORE = read_reward(rd, d, "ore", false, false);
    e.BELL = read_reward(rd, d, "bell", false, false);
    if (const Json* rb = rd.map(d, "rebirth", "", false)) {
        // An empty map leaves the feature off, and its reads below return the same values that
        // RebirthConfig starts with.
        e.REBIRTH.present = !rb->empty();
        e.REBIRTH.mult_step = rd.real(*rb, "mult_step", "rebirth", 1.0, false, 0.0);
        e.REBIRTH.cost_step = rd.real(*rb, "cost_step", "rebirth", 500000000.0, false, 0.0);
        // A token price of 0 would divide by zero.
        e.REBIRTH.token_per = rd.real(*rb, "token_per", "rebirth", 25000000.0, false, 1.0);
        if (engine::jget(*rb, "x")) e.REBIRTH.x = rd.real(*rb, "x", "rebirth", 0.0, false);
        if (engine::jget(*rb, "z")) e.REBIRTH.z = rd.real(*rb, "z", "rebirth", 0.0, false);
        if (engine::jget(*rb, "r")) e.REBIRTH.r = rd.real(*rb, "r", "rebirth", 0.0, false, 0.0);
    }
    // The one point where failures recorded by the section readers take effect. A new section must
    // be read above this line, or its errors would not stop the tables from being returned.
    if (!rd.ok()) return std::nullopt;
    return e;
}
