// The offline save, the online look cache and the settings file, each in its pure form and on disk.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "services/Game.h"
#include "services/GameNumbers.h"

using engine::Json;
using namespace game_numbers;

namespace {

// Converts the player's progress, look and settings to config sections "p", "l" and "o" and back,
// and moves them to and from disk. The *_cfg builders and load_*_cfg readers work on memory alone,
// while the wrappers around them choose the path and decide what a missing or damaged file means.
// Writes go through _write_cfg. Readers replace or clamp what they can't use instead of failing,
// and they fill fields in a fixed order, because later fields are checked against earlier ones:
// slots against pets, owned tiers against worn ones.
std::vector<int> int_list(const Json* v, int64_t def, int64_t lo, int64_t hi) {
    std::vector<int> out;
    const Json* a = engine::jarr(v);
    if (!a) return out;
    for (size_t i = 0; i < a->size() && i < MAX_LIST; ++i)
        out.push_back(int(engine::jint(&(*a)[i], def, lo, hi)));
    return out;
}

}  // namespace

// False covers both a Game without file access and a failed write; only the failed write is
// logged.
bool Game::_write_cfg(const engine::Cfg& cfg, const char* name) const {
    if (!_files) return false;
    if (cfg.save(engine::user_path(name))) return true;
    engine::log("game", "%s not written", name);
    return false;
}

engine::Cfg Game::save_cfg() const {
    engine::Cfg c;
    // Uses find because own_max is const here, so operator[] can't be used; a kind without an
    // entry is written as 0.
    auto own = [&](const char* k) {
        auto it = own_max.find(k);
        return it == own_max.end() ? 0 : it->second;
    };
    Json pl = Json::array();
    for (const auto& p : pets) pl.push_back({p.uid, p.type});
    Json gifts = Json::object();
    // JSON has no form for NaN or infinity. A ready time like that is left out, whereas the plain
    // numbers below are replaced by 0.
    for (const auto& [k, v] : gift_ready)
        if (std::isfinite(v)) gifts[k] = v;
    c.set("p", "money", finite_or(money, 0.0));
    c.set("p", "bag", Json::array({bag_n, finite_or(bag_v, 0.0)}));
    c.set("p", "bag_tier", bag_tier);
    c.set("p", "magnet", magnet);
    c.set("p", "hat", hat);
    c.set("p", "own",
          {{"magnet", own("magnet")}, {"bag", own("bag")}, {"hat", own("hat")}, {"shoes", own("shoes")}});
    c.set("p", "chests", chests);
    c.set("p", "pets", pl);
    c.set("p", "pet_eq", pet_eq);
    c.set("p", "roles", roles);
    c.set("p", "shoes", shoes);
    c.set("p", "shirt", shirt);
    c.set("p", "pants", pants);
    c.set("p", "biome", 0);
    c.set("p", "total", finite_or(total, 0.0));
    c.set("p", "rebirths", rebirths);
    c.set("p", "rebirth_tokens", finite_or(rebirth_tokens, 0.0));
    c.set("p", "gifts", gifts);
    c.set("p", "biomes", unlocked_biomes);
    c.set("p", "level", level);
    return c;
}

void Game::load_save_cfg(const engine::Cfg& cfg) {
    auto get = [&](const char* k) { return cfg.get("p", k); };
    std::string lv = engine::jstr(get("level"), "main");
    // Just two levels are accepted, so any unknown name ends up as "main".
    level = lv == "tutorial" ? "tutorial" : "main";
    money = std::max(0.0, engine::jreal(get("money"), 0.0));
    const Json* bag = engine::jarr(get("bag"));
    bag_n = int(engine::jint(engine::jat(bag, 0), 0, 0, INT_MAX));
    bag_v = std::max(0.0, engine::jreal(engine::jat(bag, 1), 0.0));
    total = std::max(0.0, engine::jreal(get("total"), 0.0));
    rebirths = int(engine::jint(get("rebirths"), 0, 0, BIG));
    rebirth_tokens = std::max(0.0, engine::jreal(get("rebirth_tokens"), 0.0));
    gift_ready.clear();
    // The NAN fallback makes an entry that jreal can't read fail the isfinite test, so it is
    // skipped instead of being stored as 0.
    if (const Json* g = engine::jobj(get("gifts")))
        for (auto it = g->begin(); it != g->end(); ++it)
            if (it->is_number() && std::isfinite(engine::jreal(&*it, NAN)))
                gift_ready[it.key()] = engine::jreal(&*it, 0.0);
    // Unlocked biomes the tables no longer have are dropped; the home biome is always there.
    unlocked_biomes = {0};
    if (const Json* b = engine::jarr(get("biomes")))
        for (const Json& x : *b) {
            // The -1 fallback makes an unreadable entry fail the i > 0 test, and 0 is skipped
            // because the list already starts with it. With four biomes, [2, 0, 2, 9, 1] gives 0,
            // 2, 1, which the sort turns into 0, 1, 2.
            int64_t i = engine::jint(&x, -1);
            if (i > 0 && i < int64_t(BIOMES.size()) && !is_biome_unlocked(int(i)))
                unlocked_biomes.push_back(int(i));
        }
    std::sort(unlocked_biomes.begin(), unlocked_biomes.end());
    // These three worn tiers must be read before own_max is built below, which uses them as
    // fallbacks.
    bag_tier = _clamp_tier("bag", engine::jint(get("bag_tier"), 0));
    magnet = _clamp_tier("magnet", engine::jint(get("magnet"), 0));
    hat = _clamp_tier("hat", engine::jint(get("hat"), 0));
    chests = int_list(get("chests"), 0, 0, BIG);

    // Pets: older files hold bare pet types, and then their slots hold types as well.
    pets.clear();
    const Json* pl = engine::jarr(get("pets"));
    // The first element alone decides the format: [[5, 2]] is current, [2, 2] is legacy, and an
    // empty list counts as current.
    bool legacy = pl && !pl->empty() && !(*pl)[0].is_array();
    if (pl)
        for (size_t i = 0; i < pl->size() && i < MAX_LIST; ++i) {
            const Json& e = (*pl)[i];
            // Pairs keep their saved uid, which the slots refer to. A bare type has none, so
            // add_pet makes the pet and its uid.
            if (e.is_array() && e.size() >= 2)
                pets.push_back(PetEntry{int(engine::jint(&e[0], 0, INT_MIN, MAX_UID)),
                                        int(engine::jint(&e[1], -1, -1, INT_MAX))});
            else if (e.is_number())
                add_pet(int(engine::jint(&e, -1, -1, INT_MAX)));
        }
    pet_eq.clear();
    std::vector<int> saved_eq = int_list(get("pet_eq"), -1, INT_MIN, MAX_UID);
    if (legacy) {
        // Each saved type claims the first pet of that type whose uid isn't in a slot yet, so
        // slots [3, 3] with pets of types 3, 3 and 1 get two different uids. A type with no
        // unclaimed pet adds no slot.
        for (int type : saved_eq)
            for (const auto& p : pets)
                if (p.type == type && std::find(pet_eq.begin(), pet_eq.end(), p.uid) == pet_eq.end()) {
                    pet_eq.push_back(p.uid);
                    break;
                }
    } else {
        // An unknown uid becomes -1 instead of being removed, so the others keep their position:
        // [7, 99, 8] without a pet 99 becomes [7, -1, 8].
        for (int uid : saved_eq) pet_eq.push_back(uid >= 0 && pet_type(uid) != -1 ? uid : -1);
    }
    roles.clear();
    if (const Json* r = engine::jarr(get("roles")))
        for (const Json& x : *r)
            if (x.is_string() && roles.size() < 64) roles.push_back(x.get<std::string>());
    // This only shortens the list; a shorter one isn't padded.
    if (int(pet_eq.size()) > pet_slots()) pet_eq.resize(size_t(pet_slots()));
    pet_eq = trim_eq(pet_eq);

    const Json* own = engine::jobj(get("own"));
    // A file without an owned tier for magnet, bag or hat falls back to the worn one, so the
    // player still owns what is equipped. Shoes fall back to 0.
    own_max = {{"magnet", _clamp_tier("magnet", engine::jint(own, "magnet", magnet))},
               {"bag", _clamp_tier("bag", engine::jint(own, "bag", bag_tier))},
               {"hat", _clamp_tier("hat", engine::jint(own, "hat", hat))},
               {"shoes", _clamp_tier("shoes", engine::jint(own, "shoes", 0))}};
    shoes = _clamp_tier("shoes", engine::jint(get("shoes"), 0));
    shirt = _clamp_tier("shirt", engine::jint(get("shirt"), 0));
    pants = _clamp_tier("pants", engine::jint(get("pants"), 0));
}

void Game::save_game() {
    // Online progress comes from the server's records and must not overwrite the offline save.
    if (!is_offline() || _fresh) return;
    _write_cfg(save_cfg(), SAVE_PATH);
}

void Game::load_game() {
    std::string path = engine::user_path(SAVE_PATH);
    engine::CfgLoad ld = engine::Cfg::load(path);
    if (ld.status == engine::CfgLoad::MISSING) return;
    if (ld.status == engine::CfgLoad::CORRUPT) {
        engine::log("game", "save file unreadable and kept aside; a new game starts");
        return;
    }
    // The file parsed but has nothing in "p", and the next save_game would overwrite it, so it is
    // put aside first. Without _files nothing is renamed and the logged name is empty.
    if (ld.cfg.keys("p").empty()) {
        std::string aside = _files ? engine::keep_aside(path) : "";
        engine::log("game", "save file holds no progress; kept aside as %s", aside.c_str());
        return;
    }
    load_save_cfg(ld.cfg);
}

engine::Cfg Game::look_cfg() const {
    engine::Cfg c;
    c.set("l", "level", level);
    c.set("l", "magnet", magnet);
    c.set("l", "bag_tier", bag_tier);
    c.set("l", "hat", hat);
    c.set("l", "shoes", shoes);
    c.set("l", "shirt", shirt);
    c.set("l", "pants", pants);
    // Stored so that an outfit not yet sent to the server is still marked as pending after a
    // restart.
    c.set("l", "outfit_dirty", outfit_dirty);
    c.set("l", "pets", pet_eq_types());
    return c;
}

void Game::load_look_cfg(const engine::Cfg& c) {
    std::string lv = c.get_str("l", "level", "main");
    level = lv == "tutorial" ? "tutorial" : "main";
    magnet = _clamp_tier("magnet", c.get_int("l", "magnet", 0));
    bag_tier = _clamp_tier("bag", c.get_int("l", "bag_tier", 0));
    hat = _clamp_tier("hat", c.get_int("l", "hat", 0));
    shoes = _clamp_tier("shoes", c.get_int("l", "shoes", 0));
    shirt = _clamp_tier("shirt", c.get_int("l", "shirt", 0));
    pants = _clamp_tier("pants", c.get_int("l", "pants", 0));
    outfit_dirty = c.get_bool("l", "outfit_dirty", false);
    // The cache holds types, not uids, so each one becomes a new pet through add_pet. They stand
    // in until apply_server_state replaces pets and slots with the server's lists.
    for (int t : int_list(c.get("l", "pets"), -1, -1, INT_MAX))
        if (t >= 0 && t < int(PETS.size()) && int(pet_eq.size()) < pet_slots()) pet_eq.push_back(add_pet(t));
}

void Game::load_look() {
    engine::CfgLoad ld = engine::Cfg::load(engine::user_path(LOOK_PATH));
    if (ld.status == engine::CfgLoad::OK) {
        load_look_cfg(ld.cfg);
        return;
    }
    // A new player never starts without clothes.
    if (SHIRTS.size() > 1) shirt = int(_rng.randi_range(1, int64_t(SHIRTS.size()) - 1));
    // Index 0 is kept out of the draw: five entries give the bounds 1 and 4. A table with a single
    // entry leaves the field as it was.
    if (PANTS.size() > 1) pants = int(_rng.randi_range(1, int64_t(PANTS.size()) - 1));
}

void Game::save_look() {
    _write_cfg(look_cfg(), LOOK_PATH);
}

engine::Cfg Game::settings_cfg() const {
    engine::Cfg c;
    for (const auto& [k, v] : settings) c.set("o", k, v);
    c.set("o", "coin_sound2", coin_sound);
    return c;
}

void Game::load_settings() {
    engine::CfgLoad ld = engine::Cfg::load(engine::user_path(SETTINGS_PATH));
    if (ld.status != engine::CfgLoad::OK) return;
    // Only keys already in settings are looked up, with the current value as fallback, so a
    // setting missing from the file keeps its default and unknown keys are ignored.
    for (auto& [k, v] : settings) v = ld.cfg.get_bool("o", k, v);
    coin_sound = int(ld.cfg.get_int("o", "coin_sound2", 7, 0, COIN_SOUNDS - 1));
}

void Game::set_setting(const std::string& key, bool value) {
    // The hook is told at once when analytics is switched off; switching it on is only stored
    // here.
    if (key == "analytics" && !value && _hooks.analytics_set_enabled) _hooks.analytics_set_enabled(false);
    settings[key] = value;
    _write_cfg(settings_cfg(), SETTINGS_PATH);
    _apply_settings();
    settings_changed.emit();
}

void Game::cycle_coin_sound() {
    coin_sound = (coin_sound + 1) % COIN_SOUNDS;
    // Setting "sound" to its present value reuses the save, the hooks and the signal of
    // set_setting. The index wraps: with three sounds, 2 is followed by 0.
    set_setting("sound", settings["sound"]);
}

void Game::_apply_settings() {
    if (_hooks.apply_sound) _hooks.apply_sound(settings["sound"], coin_sound);
    if (_hooks.apply_haptics) _hooks.apply_haptics(settings["vibration"]);
}
