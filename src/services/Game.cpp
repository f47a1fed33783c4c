#include "services/Game.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SecureRandom.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainLoop.h"

using engine::Json;

namespace {

constexpr int64_t BIG = 1000000000;
// A pet list, chest list or slot list from a file or the server longer than this is cut.
constexpr size_t MAX_LIST = ServerMessages::MAX_LIST;
// Pet uids read from files or the server are cut to this, so that a new uid one above the largest fits.
constexpr int64_t MAX_UID = ServerMessages::MAX_UID;
// Pet slots never exceed this; a longer slot list from the server would make every coin's value walk it.
constexpr size_t MAX_SLOTS = ServerMessages::MAX_SLOTS;

double finite_or(double x, double def) {
    return std::isfinite(x) ? x : def;
}

double now_unix() {
    return engine::clock().unix_time();
}

bool is_equipment(const std::string& kind) {
    return kind == "magnet" || kind == "bag" || kind == "hat" || kind == "shoes";
}

int clamp_int(int64_t v, int64_t lo, int64_t hi) {
    return int(std::clamp(v, lo, std::max(lo, hi)));
}

std::vector<int> int_list(const Json* v, int64_t def, int64_t lo, int64_t hi) {
    std::vector<int> out;
    const Json* a = engine::jarr(v);
    if (!a) return out;
    for (size_t i = 0; i < a->size() && i < MAX_LIST; ++i)
        out.push_back(int(engine::jint(&(*a)[i], def, lo, hi)));
    return out;
}

// Comma-separated whole numbers; malformed items are skipped.
std::vector<int64_t> csv_ints(const std::string& text) {
    std::vector<int64_t> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (auto n = engine::parse_int(item)) out.push_back(*n);
        start = end + 1;
    }
    return out;
}

}  // namespace

Game::Game() = default;

Game::~Game() {
    _release_life();
}

const std::vector<std::string>& Game::UNITS() {
    static const std::vector<std::string> u = {"K",   "M",   "B",   "T",   "Qa",  "Qi",  "Sx",
                                               "Sp",  "Oc",  "No",  "Dc",  "Ud",  "Dd",  "Td",
                                               "Qad", "Qid", "Sxd", "Spd", "Ocd", "Nod", "Vg"};
    return u;
}

std::map<std::string, int> Game::default_own() {
    return {{"magnet", -1}, {"bag", -1}, {"hat", 0}, {"shoes", 0}};
}

std::map<std::string, bool> Game::default_settings() {
    return {
        {"sound", true}, {"music", true}, {"vibration", true}, {"range_always", false}, {"analytics", true}};
}

// ---------------------------------------------------------------------------------------------- start-up

void Game::start() {
    if (_started) return;
    _started = true;
    std::string seed = engine::secure_bytes(8);
    uint64_t s = 0;
    for (unsigned char c : seed) s = (s << 8) | c;
    _rng.seed(s ^ uint64_t(now_unix() * 1000.0));

    if (_hooks.set_fallback_font) _hooks.set_fallback_font();
    _load_economy();
    _load_settings();
    // Sound and vibration may start after us: apply at the end of the frame.
    engine::call_deferred(this, [this] { _apply_settings(); });
    _fit_desktop_window();
    engine::call_deferred(this, [this] { _fit_ui_scale(); });
    if (_hooks.window) _hooks.window->resized.connect(this, [this](glm::ivec2) { _fit_ui_scale(); });
    _setup_input();
    _fresh = is_offline() && engine::dev_flag("QUILLORY_DEV_FRESH");
    if (is_offline()) {
        if (!_fresh) load_game();
    } else {
        _load_look();
    }
    if (is_offline()) _apply_dev_switches();
    if (_hooks.loop) {
        _hooks.loop->on_process(this, [this](double dt) { update(dt); });
        _hooks.loop->close_requested.connect(this, [this] { on_app_leaving(); });
        _hooks.loop->focus_lost.connect(this, [this] { on_app_leaving(); });
        _hooks.loop->paused.connect(this, [this] { on_app_leaving(); });
    }
}

void Game::update(double dt) {
    if (!is_offline()) return;
    if (std::isfinite(dt) && dt > 0.0) _save_timer += dt;
    if (_save_timer > SAVE_EVERY) {
        _save_timer = 0.0;
        save_game();
    }
}

void Game::on_app_leaving() {
    save_game();
}

void Game::_apply_dev_switches() {
    if (auto lv = engine::dev_env("QUILLORY_LEVEL"); lv && !lv->empty()) level = *lv;
    if (auto look = engine::dev_env("QUILLORY_DEV_LOOK")) {
        auto v = csv_ints(*look);
        if (v.size() < 4) {
            engine::log("game", "QUILLORY_DEV_LOOK needs hat,shoes,shirt,pants[,pet]; ignored");
        } else {
            hat = _clamp_tier("hat", v[0]);
            shoes = _clamp_tier("shoes", v[1]);
            shirt = _clamp_tier("shirt", v[2]);
            pants = _clamp_tier("pants", v[3]);
            if (v.size() > 4 && v[4] >= 0 && !PETS.empty())
                pet_eq = {add_pet(clamp_int(v[4], 0, int(PETS.size()) - 1))};
        }
    }
    if (auto c = engine::dev_env("QUILLORY_DEV_CHESTS")) {
        chests.clear();
        for (int64_t n : csv_ints(*c))
            if (chests.size() < CHESTS.size()) chests.push_back(clamp_int(n, 0, BIG));
    }
    if (auto p = engine::dev_env("QUILLORY_DEV_PETS"); p && !PETS.empty())
        for (int64_t t : csv_ints(*p)) add_pet(clamp_int(t, 0, int(PETS.size()) - 1));
    if (auto p = engine::dev_env("QUILLORY_DEV_PETEQ"); p && !PETS.empty()) {
        for (int64_t t : csv_ints(*p)) pet_eq.push_back(add_pet(clamp_int(t, 0, int(PETS.size()) - 1)));
        if (int(pet_eq.size()) > pet_slots()) pet_eq.resize(size_t(pet_slots()));
        pet_eq = _trim_eq(pet_eq);
    }
}

// ----------------------------------------------------------------------------------------------- economy

void Game::_load_economy() {
    load_economy_from(engine::data_path("data/economy.json"), engine::data_path("data/coin_points.json"),
                      engine::user_path(ECON_CACHE_PATH));
}

bool Game::load_economy_from(const std::string& econ_path, const std::string& points_path,
                             const std::string& cache_path) {
    auto text = engine::read_file(econ_path);
    std::optional<Json> root = text ? engine::json_parse(*text) : std::nullopt;
    if (!root || !root->is_object()) {
        engine::log("game", "economy file %s unreadable", econ_path.c_str());
        return false;
    }
    PROTO = int(engine::jint(*root, "proto", 0, 0, BIG));

    DATA_VER.clear();
    if (auto pt = engine::read_file(points_path)) {
        auto pj = engine::json_parse(*pt);
        if (pj && pj->is_object()) {
            const Json* v = engine::jget(*pj, "ver");
            if (v && v->is_string())
                DATA_VER = v->get<std::string>();
            else if (v && v->is_number_integer())
                DATA_VER = engine::strf("%lld", (long long)engine::jint(v, 0));
            else if (v && v->is_number())
                DATA_VER = engine::real_str(engine::jreal(v, 0.0));
        }
    }

    std::string err;
    auto packaged = EconomyData::parse(*root, false, &err);
    if (!packaged) {
        engine::log("game", "economy file %s refused: %s", econ_path.c_str(), err.c_str());
        return false;
    }
    _apply_economy(std::move(*packaged));

    if (cache_path.empty() || !engine::file_exists(cache_path)) return true;
    auto ct = engine::read_file(cache_path, MAX_ECON_CACHE);
    auto cj = ct ? engine::json_parse(*ct) : std::nullopt;
    const Json* data = cj ? engine::jobj(engine::jget(*cj, "data")) : nullptr;
    if (!data) {
        // Set aside, so that it is not read again at every start; the next server copy replaces it.
        std::string aside = _files ? engine::keep_aside(cache_path) : "";
        engine::log("game", "economy cache unreadable; packaged data stays; kept aside as %s", aside.c_str());
        return true;
    }
    if (engine::jint(*data, "proto", 0, 0, BIG) < PROTO) {
        engine::log("game", "economy cache older than the packaged data; passed over");
        return true;
    }
    auto cached = EconomyData::parse(*data, true, &err);
    if (!cached) {
        engine::log("game", "economy cache refused: %s", err.c_str());
        return true;
    }
    _apply_economy(std::move(*cached));
    econ_hash = engine::jstr(*cj, "hash", "");
    return true;
}

void Game::_apply_economy(EconomyData data) {
    RewardConfig gift = GIFT;
    bool keep_gift = !data.has_gift;
    static_cast<EconomyData&>(*this) = std::move(data);
    if (keep_gift) GIFT = gift;
}

bool Game::_apply_economy_safe(const Json& data) {
    std::string err;
    auto parsed = EconomyData::parse(data, true, &err);
    if (!parsed) {
        engine::log("game", "economy data refused: %s", err.c_str());
        return false;
    }
    _apply_economy(std::move(*parsed));
    return true;
}

bool Game::set_remote_economy(const Json& data, const std::string& hash) {
    if (!_apply_economy_safe(data)) return false;
    econ_hash = hash;
    if (_files) {
        Json cache = {{"hash", hash}, {"data", data}};
        if (!engine::write_atomic(engine::user_path(ECON_CACHE_PATH), engine::json_dump(cache)))
            engine::log("game", "economy cache not written");
    }
    economy_changed.emit();
    stats_changed.emit();
    wallet_changed.emit();
    return true;
}

// ----------------------------------------------------------------------------------------------- queries

bool Game::is_offline() const {
    return !_net || !_net->enabled();
}

const MagnetDef& Game::magnet_def(int t) const {
    return t >= 0 && t < int(MAGNETS.size()) ? MAGNETS[size_t(t)] : NO_MAGNET;
}

const BagDef& Game::bag_def(int t) const {
    return t >= 0 && t < int(BACKPACKS.size()) ? BACKPACKS[size_t(t)] : NO_BAG;
}

double Game::magnet_radius() const {
    return magnet_def(magnet).range;
}
double Game::pull_rate() const {
    return magnet_def(magnet).rate;
}
int Game::coin_mult() const {
    return magnet_def(magnet).mult;
}

int Game::coin_units(int type) const {
    if (COIN_TYPES.empty()) return 0;
    const auto& c = COIN_TYPES[size_t(clamp_int(type, 0, int(COIN_TYPES.size()) - 1))];
    return int(engine::to_int_clamped(c.value, 0, 0, BIG));
}

double Game::coin_value(int type) const {
    return double(coin_units(type) + pet_coins()) * coin_mult();
}

double Game::move_speed() const {
    double shoe = shoes >= 0 && shoes < int(SHOES.size()) ? SHOES[size_t(shoes)].speed : 1.0;
    return RUN_SPEED * shoe * std::max(0.0, 1.0 + pet_speed());
}

int Game::bag_capacity() const {
    return bag_def(bag_tier).cap;
}
bool Game::bag_full() const {
    return bag_n >= bag_capacity();
}

namespace {
double hat_bonus(const std::vector<HatDef>& hats, int hat) {
    return hat >= 0 && hat < int(hats.size()) ? hats[size_t(hat)].sell_bonus : 0.0;
}
}  // namespace

double Game::sell_price(double v) const {
    double p = v * SELL_VALUE * (1.0 + hat_bonus(HATS, hat)) * pet_sell() * rebirth_mult();
    return std::isfinite(p) ? std::floor(p) : 0.0;
}

double Game::rebirth_mult(int n) const {
    return 1.0 + double(n < 0 ? rebirths : n) * REBIRTH.mult_step;
}

double Game::rebirth_cost() const {
    return REBIRTH.cost_step * double(rebirths + 1);
}

double Game::rebirth_tokens_gain() const {
    double g = std::floor(money / REBIRTH.token_per);
    return std::isfinite(g) && g > 0.0 ? g : 0.0;
}

double Game::income_reward(const RewardConfig& cfg) const {
    const MagnetDef& m = magnet_def(magnet);
    double cv = 0.0;
    if (!BIOMES.empty() && !COIN_TYPES.empty()) {
        int b =
            unlocked_biomes.empty() ? 0 : *std::max_element(unlocked_biomes.begin(), unlocked_biomes.end());
        const BiomeDef& best = BIOMES[size_t(clamp_int(b, 0, int(BIOMES.size()) - 1))];
        auto val = [&](size_t k) {
            int t = k < best.coins.size() ? best.coins[k] : 0;
            return COIN_TYPES[size_t(clamp_int(t, 0, int(COIN_TYPES.size()) - 1))].value;
        };
        cv = 0.85 * val(0) + 0.15 * val(1);
    }
    double per_coin = SELL_VALUE * (1.0 + hat_bonus(HATS, hat)) * pet_sell() * rebirth_mult();
    double income = cfg.income_sec * m.rate * (cv + pet_coins()) * m.mult * per_coin;
    double bags = cfg.bag_trips * bag_capacity() * per_coin;
    double r = std::floor(std::min(income, bags));
    if (!std::isfinite(r)) r = 0.0;
    return std::max(cfg.min, r);
}

double Game::gift_reward() const {
    return income_reward(GIFT);
}
double Game::fest_reward() const {
    return income_reward(FEST);
}
double Game::piggy_reward() const {
    return income_reward(PIGGY);
}

double Game::fest_next_reset(double now) const {
    double t = std::floor(now / 86400.0) * 86400.0 + FEST.reset_utc_hour * 3600.0;
    return t <= now ? t + 86400.0 : t;
}

double Game::_offline_wait(const char* key) const {
    auto it = gift_ready.find(key);
    return it == gift_ready.end() ? 0.0 : std::max(0.0, it->second - now_unix());
}

double Game::fest_wait() const {
    return is_offline() ? _offline_wait("fest") : std::max(0.0, fest_ready_at - now_unix());
}
double Game::piggy_wait() const {
    return is_offline() ? _offline_wait("piggy") : std::max(0.0, piggy_ready_at - now_unix());
}
double Game::ram_wait() const {
    return is_offline() ? _offline_wait("ram") : std::max(0.0, ram_ready_at - now_unix());
}
double Game::ore_wait() const {
    return is_offline() ? _offline_wait("ore") : std::max(0.0, ore_ready_at - now_unix());
}
double Game::bell_wait() const {
    return is_offline() ? _offline_wait("bell") : std::max(0.0, bell_ready_at - now_unix());
}
double Game::gift_wait(int id) const {
    return _offline_wait(std::to_string(id).c_str());
}

int Game::pet_type(int uid) const {
    for (const auto& p : pets)
        if (p.uid == uid) return p.type;
    return -1;
}

// Pets whose type lies outside the pet table (a newer economy on its way) count as empty slots.
std::vector<int> Game::pet_eq_types() const {
    std::vector<int> out;
    for (int uid : pet_eq) {
        if (uid < 0) continue;
        int t = pet_type(uid);
        if (t >= 0 && t < int(PETS.size())) out.push_back(t);
    }
    return out;
}

std::vector<int> Game::pet_pos_types() const {
    std::vector<int> out;
    for (int uid : pet_eq) {
        int t = uid >= 0 ? pet_type(uid) : -1;
        out.push_back(t >= 0 && t < int(PETS.size()) ? t : -1);
    }
    return out;
}

int Game::pet() const {
    auto t = pet_eq_types();
    return t.empty() ? -1 : t[0];
}

int Game::pets_out() const {
    return int(std::count_if(pet_eq.begin(), pet_eq.end(), [](int u) { return u >= 0; }));
}

int Game::pet_coins() const {
    int64_t s = 0;
    for (int t : pet_eq_types()) s += PETS[size_t(t)].coins;
    return int(std::min<int64_t>(s, BIG));
}

double Game::pet_speed() const {
    double s = 0.0;
    for (int t : pet_eq_types()) s += PETS[size_t(t)].speed;
    return s;
}

double Game::pet_sell() const {
    double s = 1.0;
    for (int t : pet_eq_types()) s += PETS[size_t(t)].sell - 1.0;
    return s;
}

int Game::pet_slots() const {
    if (!is_offline() && _pet_slots_server >= 0) return _pet_slots_server;
    int n = PET_SLOTS;
    for (const auto& role : PET_SLOT_UNLOCKS)
        if (std::find(roles.begin(), roles.end(), role) != roles.end()) ++n;
    return std::min(n, int(MAX_SLOTS));
}

int Game::chest_count(int c) const {
    return c >= 0 && c < int(chests.size()) ? chests[size_t(c)] : 0;
}

int Game::shop_size(const std::string& kind) const {
    if (kind == "magnet") return int(MAGNETS.size());
    if (kind == "bag") return int(BACKPACKS.size());
    if (kind == "hat") return int(HATS.size());
    if (kind == "pet") return int(CHESTS.size());
    return int(SHOES.size());
}

std::vector<ShopItem> Game::shop_items(const std::string& kind) const {
    std::vector<ShopItem> out;
    if (kind == "magnet")
        for (const auto& r : MAGNETS) out.push_back({r.name, r.cost, r.rarity, r.model, r.body.hex});
    else if (kind == "bag")
        for (const auto& r : BACKPACKS) out.push_back({r.name, r.cost, r.rarity, r.model, r.color});
    else if (kind == "hat")
        for (const auto& r : HATS) out.push_back({r.name, r.cost, r.rarity, r.model, r.color});
    else if (kind == "pet")
        for (const auto& r : CHESTS) out.push_back({r.name, r.cost, r.rarity, "", r.color});
    else
        for (const auto& r : SHOES) out.push_back({r.name, r.cost, r.rarity, r.model, r.color});
    return out;
}

double Game::shop_cost(const std::string& kind, int t) const {
    if (t < 0 || t >= shop_size(kind)) return 0.0;
    size_t i = size_t(t);
    if (kind == "magnet") return MAGNETS[i].cost;
    if (kind == "bag") return BACKPACKS[i].cost;
    if (kind == "hat") return HATS[i].cost;
    if (kind == "pet") return CHESTS[i].cost;
    return SHOES[i].cost;
}

std::string Game::shop_name(const std::string& kind, int t) const {
    if (t < 0 || t >= shop_size(kind)) return "";
    size_t i = size_t(t);
    if (kind == "magnet") return MAGNETS[i].name;
    if (kind == "bag") return BACKPACKS[i].name;
    if (kind == "hat") return HATS[i].name;
    if (kind == "pet") return CHESTS[i].name;
    return SHOES[i].name;
}

int Game::owned_tier(const std::string& kind) const {
    if (kind == "magnet") return magnet;
    if (kind == "bag") return bag_tier;
    if (kind == "hat") return hat;
    if (kind == "pet") return -1;
    return shoes;
}

int Game::max_tier(const std::string& kind) const {
    auto it = own_max.find(kind);
    return std::max(it == own_max.end() ? 0 : it->second, owned_tier(kind));
}

bool Game::is_biome_unlocked(int b) const {
    return std::find(unlocked_biomes.begin(), unlocked_biomes.end(), b) != unlocked_biomes.end();
}

int Game::type_biome(int t) const {
    for (size_t b = 0; b < BIOMES.size(); ++b)
        if (std::find(BIOMES[b].coins.begin(), BIOMES[b].coins.end(), t) != BIOMES[b].coins.end())
            return int(b);
    return 0;
}

std::string Game::biome_id() const {
    if (auto dev = engine::dev_env("QUILLORY_DEV_BIOME"); dev && !dev->empty()) return *dev;
    if (BIOMES.empty()) return "";
    return BIOMES[size_t(clamp_int(biome, 0, int(BIOMES.size()) - 1))].id;
}

const LevelDef* Game::level_def() const {
    return level_of(level);
}

double Game::coin_respawn() const {
    const LevelDef* l = level_def();
    return l && l->coin_respawn_sec ? *l->coin_respawn_sec : COIN_RESPAWN;
}

glm::dvec2 Game::level_spawn() const {
    const LevelDef* l = level_def();
    return l && l->spawn ? *l->spawn : glm::dvec2(0.0, 1.5);
}

std::string Game::fmt(double n) {
    if (std::isnan(n)) return "0";
    n = std::floor(n);
    if (n < 10000.0) return engine::strf("%.0f", n);
    double v = n;
    int k = 0;
    while (v >= 1000.0 && k < 21) {
        v /= 1000.0;
        ++k;
    }
    if (v >= 1000.0) {
        std::string s = engine::strf("%.3g", n);
        s.erase(std::remove(s.begin(), s.end(), '+'), s.end());
        return s;
    }
    const std::string& unit = UNITS()[size_t(k - 1)];
    if (v < 100.0) return engine::strf("%.1f", v) + unit;
    return engine::strf("%lld", (long long)engine::to_int_clamped(v, 0)) + unit;
}

// ------------------------------------------------------------------------------------------- pet records

int Game::add_pet(int type) {
    int top = 0;
    for (const auto& p : pets) top = std::max(top, p.uid);
    int uid = top < 1 ? 1 : int(std::min<int64_t>(int64_t(top) + 1, INT_MAX));
    pets.push_back(PetEntry{uid, type});
    return uid;
}

std::vector<int> Game::_trim_eq(const std::vector<int>& list) {
    std::vector<int> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        int u = list[i];
        bool first = u >= 0 && std::find(list.begin(), list.begin() + long(i), u) == list.begin() + long(i);
        out.push_back(first ? u : -1);
    }
    while (!out.empty() && out.back() == -1) out.pop_back();
    return out;
}

// ----------------------------------------------------------------------------------------------- actions

void Game::_track(const std::string& event, Json props) {
    if (_hooks.track) _hooks.track(event, props);
}

void Game::_sound(const std::string& event) {
    if (_hooks.play_sound) _hooks.play_sound(event);
}

void Game::_send(Json msg) {
    if (_net) _net->send(msg);
}

int Game::_clamp_tier(const std::string& kind, int64_t t) const {
    if (kind == "magnet") return clamp_int(t, -1, int64_t(MAGNETS.size()) - 1);
    if (kind == "bag") return clamp_int(t, -1, int64_t(BACKPACKS.size()) - 1);
    if (kind == "hat") return clamp_int(t, 0, int64_t(HATS.size()) - 1);
    if (kind == "shirt") return clamp_int(t, 0, int64_t(SHIRTS.size()) - 1);
    if (kind == "pants") return clamp_int(t, 0, int64_t(PANTS.size()) - 1);
    return clamp_int(t, 0, int64_t(SHOES.size()) - 1);
}

void Game::_set_equipped(const std::string& kind, int tier) {
    if (kind == "magnet")
        magnet = tier;
    else if (kind == "bag")
        bag_tier = tier;
    else if (kind == "hat")
        hat = tier;
    else
        shoes = tier;
}

bool Game::buy(const std::string& kind, int tier) {
    if (!is_equipment(kind)) return false;
    int cur = max_tier(kind);
    if (tier <= cur || tier >= shop_size(kind)) return false;
    double cost = shop_cost(kind, tier);
    if (money < cost) return false;
    _track("shop_buy", {{"kind", kind},
                        {"tier", tier},
                        {"item", shop_name(kind, tier)},
                        {"cost", cost},
                        {"skipped", tier - cur - 1}});
    if (!is_offline()) {
        _send({{"t", "b"}, {"id", kind}, {"tier", tier}});
        return false;
    }
    money -= cost;
    own_max[kind] = tier;
    _set_equipped(kind, tier);
    wallet_changed.emit();
    stats_changed.emit();
    save_game();
    _sound("buy");
    _check_tutorial();
    return true;
}

void Game::equip(const std::string& kind, int tier) {
    if (!is_equipment(kind)) return;
    int lowest = (kind == "magnet" || kind == "bag") ? -1 : 0;
    if (tier < lowest || tier > max_tier(kind) || tier >= shop_size(kind) || tier == owned_tier(kind)) return;
    _track("equip", {{"kind", kind}, {"tier", tier}});
    if (!is_offline()) {
        _send({{"t", "eq"}, {"id", kind}, {"tier", tier}});
        return;
    }
    _set_equipped(kind, tier);
    stats_changed.emit();
    wallet_changed.emit();
    save_game();
}

void Game::set_outfit(int new_shirt, int new_pants) {
    _track("outfit", {{"shirt", new_shirt}, {"pants", new_pants}});
    shirt = _clamp_tier("shirt", new_shirt);
    pants = _clamp_tier("pants", new_pants);
    if (is_offline()) {
        save_game();
    } else {
        outfit_dirty = true;
        send_outfit();
        _save_look();
    }
    stats_changed.emit();
}

void Game::send_outfit() {
    if (!outfit_dirty || !_net || !_net->is_online()) return;
    _send({{"t", "cz"}, {"s", shirt}, {"p", pants}});
    outfit_dirty = false;
    _save_look();
}

bool Game::buy_chest(int c) {
    if (c < 0 || c >= int(CHESTS.size())) return false;
    const ChestDef& ch = CHESTS[size_t(c)];
    if (money < ch.cost || pets_full()) return false;
    _track("chest_buy", {{"chest", ch.name}, {"cost", ch.cost}});
    if (!is_offline()) {
        if (!_net || !_net->is_online()) return false;
        _send({{"t", "bc"}, {"c", c}, {"open", true}});
        return true;
    }
    money -= ch.cost;
    if (chests.size() <= size_t(c)) chests.resize(size_t(c) + 1, 0);
    chests[size_t(c)] += 1;
    wallet_changed.emit();
    open_chest(c);
    return true;
}

int Game::draw_pet(const ChestDef& chest, double u01) {
    if (chest.pets.empty()) return -1;
    double w = 0.0;
    for (const auto& p : chest.pets) w += p.weight;
    double r = std::clamp(finite_or(u01, 0.0), 0.0, 1.0) * w;
    for (const auto& p : chest.pets) {
        r -= p.weight;
        if (r < 0.0) return p.type;
    }
    return chest.pets.back().type;
}

void Game::open_chest(int c) {
    if (chest_count(c) <= 0 || pets_full()) return;
    if (!is_offline()) {
        _send({{"t", "oc"}, {"c", c}});
        return;
    }
    // A chest kind the tables no longer have, or one without pets, stays unopened.
    if (c >= int(CHESTS.size()) || CHESTS[size_t(c)].pets.empty()) {
        chest_opened.emit(c, -1, -1);
        return;
    }
    chests[size_t(c)] -= 1;
    int type = draw_pet(CHESTS[size_t(c)], _rng.randf());
    int uid = add_pet(type);
    save_game();
    chest_opened.emit(c, type, uid);
    stats_changed.emit();
}

void Game::equip_pet(int uid, bool on) {
    if (!is_offline()) {
        _send({{"t", "pe"}, {"u", uid}, {"on", on}});
        return;
    }
    if (uid < 0) {
        pet_eq.clear();
        save_game();
        stats_changed.emit();
        return;
    }
    if (!on) {
        for (int& u : pet_eq)
            if (u == uid) u = -1;
        pet_eq = _trim_eq(pet_eq);
        save_game();
        stats_changed.emit();
        return;
    }
    if (pet_type(uid) == -1 || std::find(pet_eq.begin(), pet_eq.end(), uid) != pet_eq.end()) return;
    for (int i = 0; i < pet_slots(); ++i)
        if (i >= int(pet_eq.size()) || pet_eq[size_t(i)] == -1) {
            set_pet_slot(i, uid);
            return;
        }
}

void Game::set_pet_slot(int s, int uid) {
    if (uid < 0) uid = -1;
    if (s < 0 || s >= pet_slots() || (uid >= 0 && pet_type(uid) == -1)) return;
    int t = uid >= 0 ? pet_type(uid) : -1;
    _track("pet_slot", {{"slot", s}, {"pet", t >= 0 && t < int(PETS.size()) ? PETS[size_t(t)].name : ""}});
    if (!is_offline()) {
        _send({{"t", "ps"}, {"s", s}, {"u", uid}});
        return;
    }
    if (uid >= 0)
        for (int& u : pet_eq)
            if (u == uid) u = -1;
    if (int(pet_eq.size()) <= s) pet_eq.resize(size_t(s) + 1, -1);
    pet_eq[size_t(s)] = uid;
    pet_eq = _trim_eq(pet_eq);
    save_game();
    stats_changed.emit();
}

void Game::unlock_biome(int b) {
    if (b <= 0 || b >= int(BIOMES.size()) || is_biome_unlocked(b) || money < BIOMES[size_t(b)].cost) return;
    if (!is_offline()) {
        _send({{"t", "ub"}, {"b", b}});
        return;
    }
    money -= BIOMES[size_t(b)].cost;
    unlocked_biomes.push_back(b);
    std::sort(unlocked_biomes.begin(), unlocked_biomes.end());
    wallet_changed.emit();
    biomes_changed.emit();
    save_game();
    _sound("buy");
}

bool Game::rebirth_offline() {
    if (!is_offline() || money < rebirth_cost()) return false;
    rebirth_tokens += rebirth_tokens_gain();
    money = 0.0;
    bag_n = 0;
    bag_v = 0.0;
    magnet = MAGNETS.empty() ? -1 : 0;
    own_max["magnet"] = magnet;
    bag_tier = BACKPACKS.empty() ? -1 : 0;
    own_max["bag"] = bag_tier;
    unlocked_biomes = {0};
    auto fest = gift_ready.find("fest");
    std::optional<double> keep;
    if (fest != gift_ready.end()) keep = fest->second;
    gift_ready.clear();
    if (keep) gift_ready["fest"] = *keep;
    biomes_changed.emit();
    hat = 0;
    shoes = 0;
    own_max["hat"] = 0;
    own_max["shoes"] = 0;
    rebirths += 1;
    wallet_changed.emit();
    stats_changed.emit();
    save_game();
    return true;
}

void Game::admin(const std::string& op, double amount) {
    static const char* OPS[] = {"fest", "mini", "fill", "money", "reset"};
    if (std::none_of(std::begin(OPS), std::end(OPS), [&](const char* o) { return op == o; })) return;
    amount = finite_or(amount, 0.0);
    if (op == "fest" || op == "mini") {
        fest_ready_at = 0.0;
        if (op == "mini") piggy_ready_at = ram_ready_at = ore_ready_at = bell_ready_at = 0.0;
        fest_reset.emit();
    }
    if (!is_offline()) {
        _send({{"t", "adm"}, {"op", op}, {"amount", op == "money" ? amount : 0.0}});
        return;
    }
    if (op == "fest") {
        gift_ready.erase("fest");
    } else if (op == "mini") {
        for (const char* k : {"fest", "piggy", "ram", "ore", "bell"}) gift_ready.erase(k);
    } else if (op == "fill") {
        int cap = bag_capacity();
        if (cap > bag_n) {
            bag_v += cap - bag_n;
            bag_n = cap;
        }
    } else if (op == "money") {
        money += amount;
    } else if (op == "reset") {
        money = 0.0;
        bag_n = 0;
        bag_v = 0.0;
        total = 0.0;
        bag_tier = -1;
        magnet = -1;
        hat = 0;
        shoes = 0;
        own_max = default_own();
        rebirths = 0;
        rebirth_tokens = 0.0;
        chests.clear();
        pets.clear();
        pet_eq.clear();
        unlocked_biomes = {0};
        gift_ready.clear();
        stats_changed.emit();
        biomes_changed.emit();
        profile_reset.emit();
        if (level != "tutorial") level_switch.emit_deferred("tutorial", false);
    }
    wallet_changed.emit();
    save_game();
}

double Game::_pay_reward(const char* key, double amount, double ready_at) {
    money += amount;
    gift_ready[key] = ready_at;
    wallet_changed.emit();
    save_game();
    return amount;
}

double Game::open_gift_offline(int id) {
    if (!is_offline() || gift_wait(id) > 0.0) return 0.0;
    return _pay_reward(std::to_string(id).c_str(), gift_reward(), now_unix() + GIFT.respawn_sec);
}

double Game::open_fest_offline() {
    if (!is_offline() || FEST.empty() || fest_wait() > 0.0) return 0.0;
    double now = now_unix();
    return _pay_reward("fest", fest_reward(), fest_next_reset(now));
}

double Game::open_piggy_offline() {
    if (!is_offline() || PIGGY.empty() || piggy_wait() > 0.0) return 0.0;
    return _pay_reward("piggy", piggy_reward(), now_unix() + PIGGY.cooldown_sec);
}

double Game::open_ram_offline() {
    if (!is_offline() || RAM.empty() || ram_wait() > 0.0) return 0.0;
    return _pay_reward("ram", income_reward(RAM), now_unix() + RAM.cooldown_sec);
}

double Game::open_ore_offline() {
    if (!is_offline() || ORE.empty() || ore_wait() > 0.0) return 0.0;
    return _pay_reward("ore", income_reward(ORE), now_unix() + ORE.cooldown_sec);
}

double Game::end_bell_offline(int n) {
    if (!is_offline() || BELL.empty() || bell_wait() > 0.0) return 0.0;
    double share = std::max(0.15, std::min(1.0, double(n) / BELL.target));
    double amount = std::max(BELL.min, std::floor(income_reward(BELL) * share));
    return _pay_reward("bell", amount, now_unix() + BELL.cooldown_sec);
}

void Game::add_to_bag(double value, int units) {
    if (!is_offline()) return;
    value = std::max(0.0, finite_or(value, 0.0));
    units = std::max(0, units);
    bag_n = int(std::min<int64_t>(int64_t(bag_n) + units, INT_MAX));
    bag_v += value;
    total += units;
    wallet_changed.emit();
    _check_tutorial();
}

void Game::deposit() {
    int server_n = is_offline() ? 0 : _server_bag_n;
    if (bag_n <= 0 && (is_offline() || _server_bag_n <= 0)) return;
    if (_hooks.sold) _hooks.sold(std::max(bag_n, server_n), bag_v);
    if (!is_offline()) {
        _send({{"t", "d"}});
        return;
    }
    money += sell_price(bag_v);
    bag_n = 0;
    bag_v = 0.0;
    wallet_changed.emit();
    save_game();
}

void Game::_check_tutorial() {
    if (level != "tutorial" || max_tier("magnet") < 0 || max_tier("bag") < 0) return;
    if (tut_start < 0.0) tut_start = total;
    if (is_offline() && total - tut_start >= TUTORIAL_COINS) {
        tut_start = -1.0;
        level_switch.emit_deferred("main", true);
    }
}

// --------------------------------------------------------------------------------------------- the mirror

void Game::reset_pulls() {
    _pulls.clear();
}

void Game::register_pull(int64_t seq, double value, int units) {
    _pulls[seq] = PullRecord{std::max(0.0, finite_or(value, 0.0)), std::max(0, units), false, false, false};
}

void Game::pull_landed(int64_t seq) {
    auto it = _pulls.find(seq);
    if (it != _pulls.end()) it->second.landed = true;
    _reconcile();
}

void Game::_reconcile() {
    int64_t n = _server_bag_n;
    double v = _server_bag_v;
    for (auto it = _pulls.begin(); it != _pulls.end();) {
        const PullRecord& p = it->second;
        if (p.landed && !p.acked) {
            n += p.units;
            v += p.value;
        } else if (p.acked && p.ok && !p.landed) {
            n -= p.units;
            v -= p.value;
        }
        if (p.acked && (p.landed || !p.ok))
            it = _pulls.erase(it);
        else
            ++it;
    }
    int new_n = int(std::clamp<int64_t>(n, 0, INT_MAX));
    double new_v = std::max(0.0, v);
    bool changed = new_n != bag_n || new_v != bag_v || money != _server_money;
    bag_n = new_n;
    bag_v = new_v;
    money = _server_money;
    if (_server_total >= 0.0) total = _server_total + double(std::max(0, bag_n - _server_total_bag));
    if (changed) wallet_changed.emit();
}

void Game::pulls_acked(const std::vector<PullAck>& acks, std::optional<std::pair<int64_t, double>> bag) {
    if (bag) {
        _server_bag_n = int(std::clamp<int64_t>(bag->first, 0, INT_MAX));
        _server_bag_v = std::max(0.0, finite_or(bag->second, 0.0));
    }
    for (const PullAck& ack : acks) {
        _rej_streak = ack.ok ? 0 : _rej_streak + 1;
        auto it = _pulls.find(ack.seq);
        if (it != _pulls.end()) {
            it->second.acked = true;
            it->second.ok = ack.ok;
        }
    }
    if (_rej_streak >= 3) {
        _rej_streak = 0;
        _pulls.clear();
        resync_needed.emit();
    }
    _reconcile();
}

void Game::pulls_acked(const Json& acks, const Json& bag) {
    SnapshotMessage s = ServerMessages::snapshot(Json{{"a", acks}, {"b", bag}});
    pulls_acked(s.a, s.has_bag ? std::optional(std::pair(s.bag_n, s.bag_v)) : std::nullopt);
}

TableSizes Game::table_sizes() const {
    TableSizes t;
    t.magnets = int(MAGNETS.size());
    t.bags = int(BACKPACKS.size());
    t.hats = int(HATS.size());
    t.shoes = int(SHOES.size());
    t.shirts = int(SHIRTS.size());
    t.pants = int(PANTS.size());
    t.pets = int(PETS.size());
    return t;
}

void Game::apply_server_state(const Json& st) {
    if (auto r = ServerMessages::state(st, table_sizes())) apply_server_state(*r);
}

void Game::apply_server_state(const StateRecord& st) {
    // The record is read (and clamped into the tables) by ServerMessages; this applies it in order.
    int n_magnet = _clamp_tier("magnet", st.magnet), n_bag = _clamp_tier("bag", st.bag_tier),
        n_hat = _clamp_tier("hat", st.hat), n_shoes = _clamp_tier("shoes", st.shoes);
    int n_shirt = outfit_dirty ? shirt : _clamp_tier("shirt", st.shirt);
    int n_pants = outfit_dirty ? pants : _clamp_tier("pants", st.pants);
    double rec_money = std::max(0.0, finite_or(st.money, 0.0));

    // 2. owned tiers
    std::map<std::string, int> n_own = {{"magnet", _clamp_tier("magnet", st.own[0])},
                                        {"bag", _clamp_tier("bag", st.own[1])},
                                        {"hat", _clamp_tier("hat", st.own[2])},
                                        {"shoes", _clamp_tier("shoes", st.own[3])}};
    bool bought = false;
    if (n_own != own_max) {
        bought = rec_money < _server_money;
        own_max = n_own;
        stats_changed.emit();
    }

    // 3. slots and roles
    _pet_slots_server = clamp_int(st.pet_slots, -1, int64_t(MAX_SLOTS));
    if (st.roles) roles = *st.roles;

    // 4. pets, slots, chests
    std::vector<int> n_eq;
    for (int64_t u : st.pet_pos)
        if (n_eq.size() < MAX_SLOTS) n_eq.push_back(clamp_int(u, -1, MAX_UID));
    std::vector<PetEntry> n_pets;
    for (const WirePet& p : st.pets)
        if (n_pets.size() < MAX_LIST) n_pets.push_back(PetEntry{int(p.uid), p.type});
    std::vector<int> n_chests;
    for (int64_t c : st.chests)
        if (n_chests.size() < MAX_LIST) n_chests.push_back(clamp_int(c, 0, BIG));
    if (n_eq != pet_eq || n_pets != pets || n_chests != chests) {
        pet_eq = std::move(n_eq);
        pets = std::move(n_pets);
        chests = std::move(n_chests);
        _save_look();
        stats_changed.emit();
    }

    // 5-6. equipment change, totals
    bool equip_changed = n_magnet != magnet || n_bag != bag_tier || n_hat != hat || n_shoes != shoes ||
                         n_shirt != shirt || n_pants != pants;
    if (st.total) total = std::max(0.0, finite_or(*st.total, total));
    if (st.rebirths) rebirths = clamp_int(*st.rebirths, 0, BIG);
    if (st.tokens) rebirth_tokens = std::max(0.0, finite_or(*st.tokens, rebirth_tokens));

    // 7. biomes
    std::vector<int> n_biomes;
    for (int b : st.biomes)
        if (n_biomes.size() < MAX_LIST) n_biomes.push_back(std::max(0, b));
    if (n_biomes != unlocked_biomes) {
        bool gate_bought = n_biomes.size() > unlocked_biomes.size() && rec_money < _server_money;
        unlocked_biomes = std::move(n_biomes);
        biomes_changed.emit();
        if (gate_bought) _sound("buy");
    }

    // 8. equipment
    magnet = n_magnet;
    bag_tier = n_bag;
    hat = n_hat;
    shoes = n_shoes;
    shirt = n_shirt;
    pants = n_pants;
    if (equip_changed) _save_look();

    // 9-11. money and backpack
    _server_money = rec_money;
    _server_bag_n = int(std::clamp<int64_t>(st.bag_n, 0, INT_MAX));
    _server_bag_v = std::max(0.0, finite_or(st.bag_v, 0.0));
    if (st.total) {
        _server_total = total;
        _server_total_bag = _server_bag_n;
    }
    _reconcile();
    wallet_changed.emit();
    if (equip_changed) stats_changed.emit();
    if (bought) _sound("buy");
}

void Game::apply_reset(const Json& st) {
    if (auto r = ServerMessages::state(st, table_sizes())) apply_reset(*r);
}

void Game::apply_reset(const StateRecord& st) {
    _pulls.clear();
    _server_money = 0.0;
    apply_server_state(st);
    stats_changed.emit();
    profile_reset.emit();
}

Json Game::state_record() const {
    Json pl = Json::array();
    for (const auto& p : pets) pl.push_back({p.uid, p.type});
    return {{"magnet", magnet},
            {"bag_tier", bag_tier},
            {"hat", hat},
            {"shoes", shoes},
            {"shirt", shirt},
            {"pants", pants},
            {"own", {own_max.at("magnet"), own_max.at("bag"), own_max.at("hat"), own_max.at("shoes")}},
            {"money", money},
            {"pet_slots", pet_slots()},
            {"roles", roles},
            {"pet_pos", pet_eq},
            {"pets", pl},
            {"chests", chests},
            {"total", total},
            {"rebirths", rebirths},
            {"tokens", rebirth_tokens},
            {"biomes", unlocked_biomes},
            {"bag", {bag_n, bag_v}}};
}

// ------------------------------------------------------------------------------------------------- files

bool Game::_write_cfg(const engine::Cfg& cfg, const char* name) const {
    if (!_files) return false;
    if (cfg.save(engine::user_path(name))) return true;
    engine::log("game", "%s not written", name);
    return false;
}

engine::Cfg Game::save_cfg() const {
    engine::Cfg c;
    auto own = [&](const char* k) {
        auto it = own_max.find(k);
        return it == own_max.end() ? 0 : it->second;
    };
    Json pl = Json::array();
    for (const auto& p : pets) pl.push_back({p.uid, p.type});
    Json gifts = Json::object();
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
    level = lv == "tutorial" ? "tutorial" : "main";
    money = std::max(0.0, engine::jreal(get("money"), 0.0));
    const Json* bag = engine::jarr(get("bag"));
    bag_n = int(engine::jint(engine::jat(bag, 0), 0, 0, INT_MAX));
    bag_v = std::max(0.0, engine::jreal(engine::jat(bag, 1), 0.0));
    total = std::max(0.0, engine::jreal(get("total"), 0.0));
    rebirths = int(engine::jint(get("rebirths"), 0, 0, BIG));
    rebirth_tokens = std::max(0.0, engine::jreal(get("rebirth_tokens"), 0.0));
    gift_ready.clear();
    if (const Json* g = engine::jobj(get("gifts")))
        for (auto it = g->begin(); it != g->end(); ++it)
            if (it->is_number() && std::isfinite(engine::jreal(&*it, NAN)))
                gift_ready[it.key()] = engine::jreal(&*it, 0.0);
    // Unlocked biomes the tables no longer have are dropped; the home biome is always there.
    unlocked_biomes = {0};
    if (const Json* b = engine::jarr(get("biomes")))
        for (const Json& x : *b) {
            int64_t i = engine::jint(&x, -1);
            if (i > 0 && i < int64_t(BIOMES.size()) && !is_biome_unlocked(int(i)))
                unlocked_biomes.push_back(int(i));
        }
    std::sort(unlocked_biomes.begin(), unlocked_biomes.end());
    bag_tier = _clamp_tier("bag", engine::jint(get("bag_tier"), 0));
    magnet = _clamp_tier("magnet", engine::jint(get("magnet"), 0));
    hat = _clamp_tier("hat", engine::jint(get("hat"), 0));
    chests = int_list(get("chests"), 0, 0, BIG);

    // Pets: older files hold bare pet types, and then their slots hold types as well.
    pets.clear();
    const Json* pl = engine::jarr(get("pets"));
    bool legacy = pl && !pl->empty() && !(*pl)[0].is_array();
    if (pl)
        for (size_t i = 0; i < pl->size() && i < MAX_LIST; ++i) {
            const Json& e = (*pl)[i];
            if (e.is_array() && e.size() >= 2)
                pets.push_back(PetEntry{int(engine::jint(&e[0], 0, INT_MIN, MAX_UID)),
                                        int(engine::jint(&e[1], -1, -1, INT_MAX))});
            else if (e.is_number())
                add_pet(int(engine::jint(&e, -1, -1, INT_MAX)));
        }
    pet_eq.clear();
    std::vector<int> saved_eq = int_list(get("pet_eq"), -1, INT_MIN, MAX_UID);
    if (legacy) {
        for (int type : saved_eq)
            for (const auto& p : pets)
                if (p.type == type && std::find(pet_eq.begin(), pet_eq.end(), p.uid) == pet_eq.end()) {
                    pet_eq.push_back(p.uid);
                    break;
                }
    } else {
        for (int uid : saved_eq) pet_eq.push_back(uid >= 0 && pet_type(uid) != -1 ? uid : -1);
    }
    roles.clear();
    if (const Json* r = engine::jarr(get("roles")))
        for (const Json& x : *r)
            if (x.is_string() && roles.size() < 64) roles.push_back(x.get<std::string>());
    if (int(pet_eq.size()) > pet_slots()) pet_eq.resize(size_t(pet_slots()));
    pet_eq = _trim_eq(pet_eq);

    const Json* own = engine::jobj(get("own"));
    own_max = {{"magnet", _clamp_tier("magnet", engine::jint(own, "magnet", magnet))},
               {"bag", _clamp_tier("bag", engine::jint(own, "bag", bag_tier))},
               {"hat", _clamp_tier("hat", engine::jint(own, "hat", hat))},
               {"shoes", _clamp_tier("shoes", engine::jint(own, "shoes", 0))}};
    shoes = _clamp_tier("shoes", engine::jint(get("shoes"), 0));
    shirt = _clamp_tier("shirt", engine::jint(get("shirt"), 0));
    pants = _clamp_tier("pants", engine::jint(get("pants"), 0));
}

void Game::save_game() {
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
    for (int t : int_list(c.get("l", "pets"), -1, -1, INT_MAX))
        if (t >= 0 && t < int(PETS.size()) && int(pet_eq.size()) < pet_slots()) pet_eq.push_back(add_pet(t));
}

void Game::_load_look() {
    engine::CfgLoad ld = engine::Cfg::load(engine::user_path(LOOK_PATH));
    if (ld.status == engine::CfgLoad::OK) {
        load_look_cfg(ld.cfg);
        return;
    }
    // A new player never starts without clothes.
    if (SHIRTS.size() > 1) shirt = int(_rng.randi_range(1, int64_t(SHIRTS.size()) - 1));
    if (PANTS.size() > 1) pants = int(_rng.randi_range(1, int64_t(PANTS.size()) - 1));
}

void Game::_save_look() {
    _write_cfg(look_cfg(), LOOK_PATH);
}

engine::Cfg Game::settings_cfg() const {
    engine::Cfg c;
    for (const auto& [k, v] : settings) c.set("o", k, v);
    c.set("o", "coin_sound2", coin_sound);
    return c;
}

void Game::_load_settings() {
    engine::CfgLoad ld = engine::Cfg::load(engine::user_path(SETTINGS_PATH));
    if (ld.status != engine::CfgLoad::OK) return;
    for (auto& [k, v] : settings) v = ld.cfg.get_bool("o", k, v);
    coin_sound = int(ld.cfg.get_int("o", "coin_sound2", 7, 0, COIN_SOUNDS - 1));
}

void Game::set_setting(const std::string& key, bool value) {
    if (key == "analytics" && !value && _hooks.analytics_set_enabled) _hooks.analytics_set_enabled(false);
    settings[key] = value;
    _write_cfg(settings_cfg(), SETTINGS_PATH);
    _apply_settings();
    settings_changed.emit();
}

void Game::cycle_coin_sound() {
    coin_sound = (coin_sound + 1) % COIN_SOUNDS;
    set_setting("sound", settings["sound"]);
}

void Game::_apply_settings() {
    if (_hooks.apply_sound) _hooks.apply_sound(settings["sound"], coin_sound);
    if (_hooks.apply_haptics) _hooks.apply_haptics(settings["vibration"]);
}

// ---------------------------------------------------------------------------------- window and keyboard

WindowPlan Game::plan_desktop_window(bool mobile, bool web, bool display, bool movie, int movie_w,
                                     int movie_h, const engine::IRect& usable,
                                     const std::optional<std::string>& window_switch) {
    WindowPlan plan;
    if (mobile || web || !display) return plan;
    if (movie) {
        if (movie_w > 0 && movie_h > 0 && usable.w > 0 && usable.h > 0) {
            double k = std::min({1.0, 0.95 * usable.w / movie_w, 0.95 * usable.h / movie_h});
            plan.resize = true;
            plan.w = int(std::lround(movie_w * k));
            plan.h = int(std::lround(movie_h * k));
        }
        return plan;
    }
    if (window_switch) {
        glm::ivec2 s;
        if (engine::parse_window_size(*window_switch, &s)) {
            plan.resize = true;
            plan.w = s.x;
            plan.h = s.y;
            return plan;
        }
        engine::log("game", "QUILLORY_WINDOW=%s is not WIDTHxHEIGHT; fitting the screen",
                    window_switch->c_str());
    }
    if (usable.w <= 0 || usable.h <= 0) return plan;
    engine::IRect r = engine::fit_portrait(usable);
    plan.resize = plan.move = true;
    plan.w = r.w;
    plan.h = r.h;
    plan.x = r.x;
    plan.y = r.y;
    return plan;
}

double Game::ui_scale_for(bool mobile, int w, int h) {
    return mobile && w > h ? 1.35 : 1.0;
}

void Game::_fit_desktop_window() {
    engine::Window* win = _hooks.window;
    WindowPlan plan = plan_desktop_window(
        _hooks.mobile, _hooks.web, win != nullptr, _hooks.movie, _hooks.movie_w, _hooks.movie_h,
        win ? win->usable_rect() : engine::IRect{}, engine::dev_env("QUILLORY_WINDOW"));
    if (!win || !plan.resize) return;
    win->set_size({plan.w, plan.h});
    if (plan.move) win->set_position({plan.x, plan.y});
}

void Game::_fit_ui_scale() {
    glm::ivec2 s = _hooks.window ? _hooks.window->size() : glm::ivec2(0);
    if (_hooks.set_ui_scale) _hooks.set_ui_scale(ui_scale_for(_hooks.mobile, s.x, s.y));
}

void Game::_setup_input() {
    engine::Input* in = _hooks.input;
    if (!in) return;
    static const std::pair<const char*, std::vector<int>> KEYS[] = {
        {"move_left", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}},
        {"move_right", {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}},
        {"move_up", {SDL_SCANCODE_W, SDL_SCANCODE_UP}},
        {"move_down", {SDL_SCANCODE_S, SDL_SCANCODE_DOWN}},
        {"jump", {SDL_SCANCODE_SPACE}},
    };
    for (const auto& [name, keys] : KEYS) {
        if (!in->has_action(name)) in->add_action(name);
        for (int k : keys) in->action_add_key(name, k);
    }
}
