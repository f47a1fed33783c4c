// The economy tables: the packaged file, the server's copy and its cache; every value derived from the
// tables and the progress; the number format; the pet records.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "services/EconomyCache.h"
#include "services/Game.h"
#include "services/GameNumbers.h"

using engine::Json;
using namespace game_numbers;

namespace {

double hat_bonus(const std::vector<HatDef>& hats, int hat) {
    // The worn tier can lie outside the table, because apply_economy() swaps tables without
    // touching the progress; such a hat gives no bonus.
    return hat >= 0 && hat < int(hats.size()) ? hats[size_t(hat)].sell_bonus : 0.0;
}

}  // namespace

const std::vector<std::string>& Game::UNITS() {
    // Entry k - 1 stands for 1000 to the power k. fmt() divides at most 21 times, the length of
    // this list, so the two must change together.
    static const std::vector<std::string> u = {"K",   "M",   "B",   "T",   "Qa",  "Qi",  "Sx",
                                               "Sp",  "Oc",  "No",  "Dc",  "Ud",  "Dd",  "Td",
                                               "Qad", "Qid", "Sxd", "Spd", "Ocd", "Nod", "Vg"};
    return u;
}

void Game::_load_economy() {
    load_economy_from(engine::data_path("data/economy.json"), engine::data_path("data/coin_points.json"),
                      engine::user_path(ECON_CACHE_PATH));
}

// The result speaks for the packaged tables alone: an unreadable points file just leaves DATA_VER
// empty, and an unusable cache leaves the packaged tables in force, both still returning true.
bool Game::load_economy_from(const std::string& econ_path, const std::string& points_path,
                             const std::string& cache_path) {
    auto text = engine::read_file(econ_path);
    std::optional<Json> root = text ? engine::json_parse(*text) : std::nullopt;
    if (!root || !root->is_object()) {
        engine::log("game", "economy file %s unreadable", econ_path.c_str());
        return false;
    }
    // Set before the cache is read, because EconomyCache::read takes it as an argument.
    PROTO = int(engine::jint(*root, "proto", 0, 0, BIG));

    // Cleared first so that a repeated load without a usable version doesn't keep the previous
    // one. The version may be text, an integer or a real in the file, and is held as text in each
    // case.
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
    apply_economy(std::move(*packaged));

    if (cache_path.empty()) return true;
    // The cache is laid over the packaged tables, so if it carries no gift rule the packaged one
    // remains. econ_hash changes only when cached tables are really applied.
    if (auto cached = EconomyCache::read(cache_path, PROTO, _files)) {
        apply_economy(std::move(cached->data));
        econ_hash = cached->hash;
    }
    return true;
}

// Replaces just the EconomyData part of this object; tiers, pets and biomes keep their numbers
// even if the new tables are shorter, which is why the queries below test or clamp their indexes.
void Game::apply_economy(EconomyData data) {
    RewardConfig gift = GIFT;
    // Read before the move below, after which `data` can no longer be relied on.
    bool keep_gift = !data.has_gift;
    static_cast<EconomyData&>(*this) = std::move(data);
    if (keep_gift) GIFT = gift;
}

bool Game::apply_economy_safe(const Json& data) {
    std::string err;
    // Parsing into a separate value keeps the current tables whole when the data is refused
    // halfway.
    auto parsed = EconomyData::parse(data, true, &err);
    if (!parsed) {
        engine::log("game", "economy data refused: %s", err.c_str());
        return false;
    }
    apply_economy(std::move(*parsed));
    return true;
}

bool Game::set_remote_economy(const Json& data, const std::string& hash) {
    if (!apply_economy_safe(data)) return false;
    // Stored only once the tables are accepted, so that after a refusal the hash still belongs to
    // the tables in use. The signals come last, and listeners therefore see the new tables and
    // hash together.
    econ_hash = hash;
    if (_files) EconomyCache::write(engine::user_path(ECON_CACHE_PATH), hash, data);
    economy_changed.emit();
    stats_changed.emit();
    wallet_changed.emit();
    return true;
}

bool Game::is_offline() const {
    // Evaluated on every call, so the answer follows the link when it is set, enabled or disabled
    // during a run.
    return !_net || !_net->enabled();
}

const MagnetDef& Game::magnet_def(int t) const {
    // The reference points into the table, so don't hold it across apply_economy(), which replaces
    // the rows.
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
    // A type outside the table takes the nearest row instead of failing.
    const auto& c = COIN_TYPES[size_t(clamp_int(type, 0, int(COIN_TYPES.size()) - 1))];
    return int(engine::to_int_clamped(c.value, 0, 0, BIG));
}

double Game::coin_value(int type) const {
    // Pets add units to each coin before the magnet multiplies: 5 units, 2 from pets and a
    // multiplier of 3 give 21. The sum is made in int, which holds because both parts are capped
    // at BIG, and 2,000,000,000 still fits.
    return double(coin_units(type) + pet_coins()) * coin_mult();
}

double Game::move_speed() const {
    double shoe = shoes >= 0 && shoes < int(SHOES.size()) ? SHOES[size_t(shoes)].speed : 1.0;
    // Pet speeds are summed, so 0.1 and 0.2 give a factor of 1.3. The lower limit of 0 keeps
    // negative pet speeds from reversing the movement.
    return RUN_SPEED * shoe * std::max(0.0, 1.0 + pet_speed());
}

int Game::bag_capacity() const {
    return bag_def(bag_tier).cap;
}
bool Game::bag_full() const {
    // Not an equality test, since a table swap can lower the capacity beneath what is already
    // carried.
    return bag_n >= bag_capacity();
}

double Game::sell_price(double v) const {
    // Rounded down once, after all factors. With a SELL_VALUE of 1, a hat bonus of 0.25, a pet
    // factor of 1.2 and a rebirth factor of 1.5, a backpack worth 10 sells for 22, from 22.5. A
    // result that overflows sells for 0.
    double p = v * SELL_VALUE * (1.0 + hat_bonus(HATS, hat)) * pet_sell() * rebirth_mult();
    return std::isfinite(p) ? std::floor(p) : 0.0;
}

double Game::rebirth_mult(int n) const {
    // A negative n means the current count. The growth is linear: a step of 0.5 gives 2.5 at three
    // rebirths.
    return 1.0 + double(n < 0 ? rebirths : n) * REBIRTH.mult_step;
}

double Game::rebirth_cost() const {
    return REBIRTH.cost_step * double(rebirths + 1);
}

double Game::rebirth_tokens_gain() const {
    // Whole tokens only: 2500 money at 1000 per token gives 2. Dividing by a zero token_per gives
    // infinity or NaN, which the next line turns into 0.
    double g = std::floor(money / REBIRTH.token_per);
    return std::isfinite(g) && g > 0.0 ? g : 0.0;
}

// Pays the smaller of two estimates, income over a time span and the sale of a number of full
// backpacks, but at least cfg.min. For example, 60 seconds at rate 2, coins worth 10, multiplier 3
// and a sale factor of 1 make 3600; five trips with 200 capacity make 1000, so 1000 is paid, or
// 1500 if that is the minimum.
double Game::income_reward(const RewardConfig& cfg) const {
    const MagnetDef& m = magnet_def(magnet);
    double cv = 0.0;
    if (!BIOMES.empty() && !COIN_TYPES.empty()) {
        // Uses the highest unlocked biome, not the current one, so travelling doesn't change the
        // reward.
        int b =
            unlocked_biomes.empty() ? 0 : *std::max_element(unlocked_biomes.begin(), unlocked_biomes.end());
        const BiomeDef& best = BIOMES[size_t(clamp_int(b, 0, int(BIOMES.size()) - 1))];
        auto val = [&](size_t k) {
            // A biome listing fewer than two coins falls back to coin type 0 for the gap.
            int t = k < best.coins.size() ? best.coins[k] : 0;
            return COIN_TYPES[size_t(clamp_int(t, 0, int(COIN_TYPES.size()) - 1))].value;
        };
        // A weighted average of the biome's first two coins: values 10 and 30 give 8.5 + 4.5 = 13.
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
    // Start of the current UTC day plus the reset hour. With hour 12 and a time 50000 seconds into
    // the day, 43200 has passed, so the next day's reset is returned; a time exactly on the reset
    // also moves on a day.
    double t = std::floor(now / 86400.0) * 86400.0 + FEST.reset_utc_hour * 3600.0;
    return t <= now ? t + 86400.0 : t;
}

double Game::_offline_wait(const char* key) const {
    auto it = gift_ready.find(key);
    // The map holds absolute Unix times, so waits follow the clock and not play time. A key never
    // stored is ready at once.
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
    // Numbered gifts share the map with "fest", "piggy" and the rest, their decimal text as key.
    // Unlike the waits above, this one has no online branch.
    return _offline_wait(std::to_string(id).c_str());
}

int Game::pet_type(int uid) const {
    for (const auto& p : pets)
        if (p.uid == uid) return p.type;
    return -1;
}

// Pets whose type lies outside the pet table (a newer economy on its way) count as empty slots.
std::vector<int> Game::pet_eq_types() const {
    // Empty slots are dropped, so an index in the result is not a slot number; pet_pos_types()
    // keeps the positions. The range test here is what lets pet_coins(), pet_speed() and
    // pet_sell() index PETS directly.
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
    // The first usable pet in slot order, which need not sit in slot 0.
    auto t = pet_eq_types();
    return t.empty() ? -1 : t[0];
}

int Game::pets_out() const {
    // Counts filled slots without looking the pets up, so it can exceed the size of pet_eq_types()
    // when a type is outside the table.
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
    // Bonuses add up instead of compounding: 1.2 and 1.3 give 1.5, not 1.56.
    for (int t : pet_eq_types()) s += PETS[size_t(t)].sell - 1.0;
    return s;
}

int Game::pet_slots() const {
    // Online, the server's number wins once it has sent one; until then the count is worked out
    // from the roles as in offline play.
    if (!is_offline() && _pet_slots_server >= 0) return _pet_slots_server;
    int n = PET_SLOTS;
    for (const auto& role : PET_SLOT_UNLOCKS)
        if (std::find(roles.begin(), roles.end(), role) != roles.end()) ++n;
    return std::min(n, int(MAX_SLOTS));
}

int Game::chest_count(int c) const {
    // The list can be shorter than the CHESTS table; a chest beyond its end counts as none held.
    return c >= 0 && c < int(chests.size()) ? chests[size_t(c)] : 0;
}

// shop_cost() and shop_name() check their tier against this count and then index the table by the
// same kind tests, so a new kind has to be added to all three alike, or an index could overrun its
// table.
int Game::shop_size(const std::string& kind) const {
    if (kind == "magnet") return int(MAGNETS.size());
    if (kind == "bag") return int(BACKPACKS.size());
    if (kind == "hat") return int(HATS.size());
    if (kind == "pet") return int(CHESTS.size());
    return int(SHOES.size());
}

std::vector<ShopItem> Game::shop_items(const std::string& kind) const {
    // Rows keep the table's order, so a position in the result is the tier that shop_cost() and
    // shop_name() take.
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
    // Chests are counted, not worn, so this kind has no tier.
    if (kind == "pet") return -1;
    return shoes;
}

int Game::max_tier(const std::string& kind) const {
    auto it = own_max.find(kind);
    // Never reports less than what is worn, even if own_max lags behind: a record of 2 with tier 4
    // worn gives 4.
    return std::max(it == own_max.end() ? 0 : it->second, owned_tier(kind));
}

bool Game::is_biome_unlocked(int b) const {
    return std::find(unlocked_biomes.begin(), unlocked_biomes.end(), b) != unlocked_biomes.end();
}

int Game::type_biome(int t) const {
    // A coin listed by several biomes belongs to the first. One listed by none gives 0, which
    // can't be told apart from the first biome.
    for (size_t b = 0; b < BIOMES.size(); ++b)
        if (std::find(BIOMES[b].coins.begin(), BIOMES[b].coins.end(), t) != BIOMES[b].coins.end())
            return int(b);
    return 0;
}

std::string Game::biome_id() const {
    // Replaces only the id, as given and without a lookup in BIOMES; the `biome` index keeps its
    // value.
    if (auto dev = engine::dev_env("QUILLORY_DEV_BIOME"); dev && !dev->empty()) return *dev;
    if (BIOMES.empty()) return "";
    return BIOMES[size_t(clamp_int(biome, 0, int(BIOMES.size()) - 1))].id;
}

const LevelDef* Game::level_def() const {
    return level_of(level);
}

double Game::coin_respawn() const {
    const LevelDef* l = level_def();
    // Tests whether the level gives a value, not whether it is nonzero, so an explicit 0 overrides
    // the default.
    return l && l->coin_respawn_sec ? *l->coin_respawn_sec : COIN_RESPAWN;
}

glm::dvec2 Game::level_spawn() const {
    const LevelDef* l = level_def();
    return l && l->spawn ? *l->spawn : glm::dvec2(0.0, 1.5);
}

std::string Game::fmt(double n) {
    if (std::isnan(n)) return "0";
    n = std::floor(n);
    // Negative numbers end here too, and are written out in full whatever their size.
    if (n < 10000.0) return engine::strf("%.0f", n);
    double v = n;
    int k = 0;
    // 12345 is divided once and becomes "12.3K"; 123456 becomes "123K", without a decimal from 100
    // up.
    while (v >= 1000.0 && k < 21) {
        v /= 1000.0;
        ++k;
    }
    // The units have run out: 5e66 is still 5000 after 21 divisions, and is written as "5e66" once
    // the plus sign is removed.
    if (v >= 1000.0) {
        std::string s = engine::strf("%.3g", n);
        s.erase(std::remove(s.begin(), s.end(), '+'), s.end());
        return s;
    }
    // k is at least 1, because values below 10000 have already returned.
    const std::string& unit = UNITS()[size_t(k - 1)];
    if (v < 100.0) return engine::strf("%.1f", v) + unit;
    return engine::strf("%lld", (long long)engine::to_int_clamped(v, 0)) + unit;
}

int Game::add_pet(int type) {
    int top = 0;
    for (const auto& p : pets) top = std::max(top, p.uid);
    // One above the largest uid held, leaving gaps unfilled: 1, 2, 5 gives 6. The sum is made in
    // 64 bits and capped, so it can't overflow.
    int uid = top < 1 ? 1 : int(std::min<int64_t>(int64_t(top) + 1, INT_MAX));
    pets.push_back(PetEntry{uid, type});
    return uid;
}

std::vector<int> Game::trim_eq(const std::vector<int>& list) {
    std::vector<int> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        int u = list[i];
        // Keeps only the first appearance of a uid, since a repeated one would have its pet's
        // bonuses counted twice. Later copies become -1 instead of vanishing, because the position
        // is the slot: {4, -1, 4, 7, -1} becomes {4, -1, -1, 7} after the trailing blanks are
        // removed.
        bool first = u >= 0 && std::find(list.begin(), list.begin() + long(i), u) == list.begin() + long(i);
        out.push_back(first ? u : -1);
    }
    while (!out.empty() && out.back() == -1) out.pop_back();
    return out;
}
