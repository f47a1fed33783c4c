// The player's actions: each checks its preconditions, then applies the rule offline (notify, save) or
// sends one play message online.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "services/Game.h"
#include "services/GameNumbers.h"

using engine::Json;
using namespace game_numbers;

namespace {

// Carries out what the player does: buying, equipping, opening chests, rebirth, timed rewards,
// collecting and selling. Actions available in both modes split on is_offline(): offline they
// change the fields, emit signals and save, while online they mostly send a message and leave the
// change to the server's next record. Outfits are the exception, shown locally in both modes.
// Timed rewards share _pay_reward, and _check_tutorial runs after purchases and pickups to see
// whether the tutorial is finished.
bool is_equipment(const std::string& kind) {
    return kind == "magnet" || kind == "bag" || kind == "hat" || kind == "shoes";
}

}  // namespace

// Any kind not named here lands in shoes, so callers must filter with is_equipment first.
// Ownership in own_max is left to the caller.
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
    // Tiers may be skipped but not bought again: with tier 2 owned in a shop of 6, tiers 3 to 5
    // are accepted. Buying 5 then reports 5 - 2 - 1 = 2 skipped.
    if (tier <= cur || tier >= shop_size(kind)) return false;
    double cost = shop_cost(kind, tier);
    if (money < cost) return false;
    _track("shop_buy", {{"kind", kind},
                        {"tier", tier},
                        {"item", shop_name(kind, tier)},
                        {"cost", cost},
                        {"skipped", tier - cur - 1}});
    // False here means not bought yet, even though the request went out; the item arrives through
    // apply_server_state.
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
    // Magnet and bag can be taken off, which is tier -1; hat and shoes go no lower than 0.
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
        // The flag must be set before send_outfit, which does nothing without it and clears it
        // once the message is sent. With no connection it stays set, and the save below keeps it
        // for a later attempt.
        outfit_dirty = true;
        send_outfit();
        save_look();
    }
    stats_changed.emit();
}

void Game::send_outfit() {
    if (!outfit_dirty || !_net || !_net->is_online()) return;
    _send({{"t", "cz"}, {"s", shirt}, {"p", pants}});
    outfit_dirty = false;
    save_look();
}

bool Game::buy_chest(int c) {
    if (c < 0 || c >= int(CHESTS.size())) return false;
    const ChestDef& ch = CHESTS[size_t(c)];
    // Room for a pet is checked before paying, because open_chest would refuse and leave the chest
    // unopened.
    if (money < ch.cost || pets_full()) return false;
    _track("chest_buy", {{"chest", ch.name}, {"cost", ch.cost}});
    // Unlike buy, this returns true once the request is sent, and the same message also asks for
    // the chest to be opened.
    if (!is_offline()) {
        if (!_net || !_net->is_online()) return false;
        _send({{"t", "bc"}, {"c", c}, {"open", true}});
        return true;
    }
    money -= ch.cost;
    // The list grows only as far as needed: buying chest 3 with an empty list creates four counts
    // of 0 first.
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
    // Walks the weights until the scaled draw is used up. With weights 70, 25 and 5, a draw of 0.8
    // starts at 80, drops to 10, then to -15, and picks the second pet. A draw of 1 ends at
    // exactly 0 and falls through to the last pet; NaN counts as 0.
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
        // The signal still goes out, with -1 for type and uid, so listeners learn that no pet
        // came.
        chest_opened.emit(c, -1, -1);
        return;
    }
    chests[size_t(c)] -= 1;
    int type = draw_pet(CHESTS[size_t(c)], _rng.randf());
    int uid = add_pet(type);
    // Saved before the signals, so the used chest and the new pet are on disk by the time
    // listeners react.
    save_game();
    chest_opened.emit(c, type, uid);
    stats_changed.emit();
}

void Game::equip_pet(int uid, bool on) {
    if (!is_offline()) {
        _send({{"t", "pe"}, {"u", uid}, {"on", on}});
        return;
    }
    // A negative uid empties all slots, whatever the value of on.
    if (uid < 0) {
        pet_eq.clear();
        save_game();
        stats_changed.emit();
        return;
    }
    if (!on) {
        for (int& u : pet_eq)
            if (u == uid) u = -1;
        pet_eq = trim_eq(pet_eq);
        save_game();
        stats_changed.emit();
        return;
    }
    if (pet_type(uid) == -1 || std::find(pet_eq.begin(), pet_eq.end(), uid) != pet_eq.end()) return;
    // Takes the first gap or the first place past the end of the list: with [4, -1, 9] the pet
    // goes into slot 1. If all slots are taken, nothing happens.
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
    // The pet leaves its old slot first, so it never sits in two. Putting 5 into slot 1 of [5, 6]
    // gives [-1, 6] and then [-1, 5]; pet 6 is unequipped.
    if (uid >= 0)
        for (int& u : pet_eq)
            if (u == uid) u = -1;
    if (int(pet_eq.size()) <= s) pet_eq.resize(size_t(s) + 1, -1);
    pet_eq[size_t(s)] = uid;
    pet_eq = trim_eq(pet_eq);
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
    // The whole balance is lost, not just the rebirth cost.
    money = 0.0;
    bag_n = 0;
    bag_v = 0.0;
    magnet = MAGNETS.empty() ? -1 : 0;
    // Owned tiers fall along with the worn ones, or equip would hand the old gear straight back.
    own_max["magnet"] = magnet;
    bag_tier = BACKPACKS.empty() ? -1 : 0;
    own_max["bag"] = bag_tier;
    unlocked_biomes = {0};
    // The fest wait outlives a rebirth while the other reward timers are cleared. Its value is
    // copied out first because clear() invalidates the iterator.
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
    // These local ready times are cleared in both modes; the gift_ready entries below are erased
    // only offline.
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
        // Only ever adds, and each added unit is worth 1: a capacity of 50 with 30 in the bag adds
        // 20 to both count and value.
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
        // Deferred so that the wallet signal and the save below come before the level switch.
        if (level != "tutorial") level_switch.emit_deferred("tutorial", false);
    }
    wallet_changed.emit();
    save_game();
}

// Makes no checks, so callers must have tested the wait already. Money and the next ready time, an
// absolute Unix time, are set before the single save, so a file never holds the payout without its
// wait.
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
    // The next fest is due at a reset moment worked out from now, not after a cooldown as with the
    // other rewards.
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
    // The share follows the result but stays between 0.15 and 1. With a target of 20, 5 hits give
    // 0.25 and 1 hit gives 0.15 instead of 0.05. The payout is rounded down and then raised to
    // BELL.min if lower.
    double share = std::max(0.15, std::min(1.0, double(n) / BELL.target));
    double amount = std::max(BELL.min, std::floor(income_reward(BELL) * share));
    return _pay_reward("bell", amount, now_unix() + BELL.cooldown_sec);
}

void Game::add_to_bag(double value, int units) {
    // Online the bag comes from _reconcile, and adding here would count a pull twice.
    if (!is_offline()) return;
    value = std::max(0.0, finite_or(value, 0.0));
    units = std::max(0, units);
    // Summed in 64 bits so that a huge bag stops at INT_MAX instead of overflowing. There is no
    // save here; pickups reach the disk with the next action that saves.
    bag_n = int(std::min<int64_t>(int64_t(bag_n) + units, INT_MAX));
    bag_v += value;
    total += units;
    wallet_changed.emit();
    _check_tutorial();
}

void Game::deposit() {
    int server_n = is_offline() ? 0 : _server_bag_n;
    // Online a deposit also goes ahead when the shown bag is empty but the server's last count
    // isn't.
    if (bag_n <= 0 && (is_offline() || _server_bag_n <= 0)) return;
    // Called before the bag is emptied, and online before the server has answered.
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
    // A negative tut_start means counting hasn't begun, so coins collected before both magnet and
    // bag were owned don't count. If total is 40 at that point, the switch comes at 40 +
    // TUTORIAL_COINS.
    if (tut_start < 0.0) tut_start = total;
    if (is_offline() && total - tut_start >= TUTORIAL_COINS) {
        tut_start = -1.0;
        level_switch.emit_deferred("main", true);
    }
}
