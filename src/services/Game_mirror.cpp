// The online mirror: the server's state records, and the predicted backpack reconciled with the server's
// judgement of each pull.
#include <algorithm>
#include <climits>

#include "services/Game.h"
#include "services/GameNumbers.h"

using engine::Json;
using namespace game_numbers;

// Keeps the local game in step with the server while showing pulls before the server has confirmed
// them. Pulls are registered, then marked as landed or judged by acknowledgements, and _reconcile
// lays them over the last bag the server reported. Full state records replace equipment, pets and
// biomes and renew the _server_* base values that _reconcile starts from. Money is never
// predicted, just copied from the server.
void Game::reset_pulls() {
    _pulls.clear();
}

// The shown bag doesn't move yet; that happens when pull_landed or pulls_acked runs _reconcile.
void Game::register_pull(int64_t seq, double value, int units) {
    _pulls.add(seq, value, units);
}

void Game::pull_landed(int64_t seq) {
    _pulls.landed(seq);
    _reconcile();
}

void Game::_reconcile() {
    auto [n, v] = _pulls.settle(_server_bag_n, _server_bag_v);
    int new_n = int(std::clamp<int64_t>(n, 0, INT_MAX));
    double new_v = std::max(0.0, v);
    // Compared before the fields are overwritten, so listeners are only woken by a real change in
    // bag or money.
    bool changed = new_n != bag_n || new_v != bag_v || money != _server_money;
    bag_n = new_n;
    bag_v = new_v;
    money = _server_money;
    // Adds the units gained since the bag count that came with the server's total: total 500 at
    // bag 20 with 26 now shows 506. A bag that has shrunk adds 0, and a negative _server_total
    // leaves total alone.
    if (_server_total >= 0.0) total = _server_total + double(std::max(0, bag_n - _server_total_bag));
    if (changed) wallet_changed.emit();
}

void Game::pulls_acked(const std::vector<PullAck>& acks, std::optional<std::pair<int64_t, double>> bag) {
    // Without a bag in the message the earlier server values stay the base.
    if (bag) {
        _server_bag_n = int(std::clamp<int64_t>(bag->first, 0, INT_MAX));
        _server_bag_v = std::max(0.0, finite_or(bag->second, 0.0));
    }
    // Judging must come before _reconcile, so that the new bag already reflects the verdicts.
    if (_pulls.judge(acks)) resync_needed.emit();
    _reconcile();
}

void Game::pulls_acked(const Json& acks, const Json& bag) {
    // Wrapping both parts as a snapshot message lets them go through the same parser as live ones.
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
    // A record the parser turns down is dropped whole and changes nothing.
    if (auto r = ServerMessages::state(st, table_sizes())) apply_server_state(*r);
}

void Game::apply_server_state(const StateRecord& st) {
    // The record is read (and clamped into the tables) by ServerMessages; this applies it in order.
    int n_magnet = _clamp_tier("magnet", st.magnet), n_bag = _clamp_tier("bag", st.bag_tier),
        n_hat = _clamp_tier("hat", st.hat), n_shoes = _clamp_tier("shoes", st.shoes);
    // An outfit chosen here but not yet sent wins over the record, which would otherwise undo the
    // choice.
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
        // A change of owned tiers together with less money than in the last record counts as a
        // purchase. _server_money must therefore keep its old value until the end of this method.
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
    // The look file is written only on a difference. This write still holds the old equipment; if
    // that changes too, the second save_look below stores it.
    if (n_eq != pet_eq || n_pets != pets || n_chests != chests) {
        pet_eq = std::move(n_eq);
        pets = std::move(n_pets);
        chests = std::move(n_chests);
        save_look();
        stats_changed.emit();
    }

    // 5-6. equipment change, totals
    bool equip_changed = n_magnet != magnet || n_bag != bag_tier || n_hat != hat || n_shoes != shoes ||
                         n_shirt != shirt || n_pants != pants;
    // Absent optional fields leave the current value, and so does a number that isn't finite.
    if (st.total) total = std::max(0.0, finite_or(*st.total, total));
    if (st.rebirths) rebirths = clamp_int(*st.rebirths, 0, BIG);
    if (st.tokens) rebirth_tokens = std::max(0.0, finite_or(*st.tokens, rebirth_tokens));

    // 7. biomes
    std::vector<int> n_biomes;
    for (int b : st.biomes)
        if (n_biomes.size() < MAX_LIST) n_biomes.push_back(std::max(0, b));
    if (n_biomes != unlocked_biomes) {
        // Must be worked out before the move, while both list sizes and the old _server_money are
        // still available.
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
    if (equip_changed) save_look();

    // 9-11. money and backpack
    _server_money = rec_money;
    _server_bag_n = int(std::clamp<int64_t>(st.bag_n, 0, INT_MAX));
    _server_bag_v = std::max(0.0, finite_or(st.bag_v, 0.0));
    // Total and bag count are stored as a pair from the same record, because _reconcile measures
    // growth from that count.
    if (st.total) {
        _server_total = total;
        _server_total_bag = _server_bag_n;
    }
    _reconcile();
    // Emitted regardless of what _reconcile did, since its check doesn't cover total, rebirths or
    // tokens.
    wallet_changed.emit();
    if (equip_changed) stats_changed.emit();
    if (bought) _sound("buy");
}

void Game::apply_reset(const Json& st) {
    if (auto r = ServerMessages::state(st, table_sizes())) apply_reset(*r);
}

void Game::apply_reset(const StateRecord& st) {
    // Pulls left from before the reset would otherwise be laid over the new bag.
    _pulls.clear();
    // With 0 as the old balance no record can show less money, so a reset is never taken for a
    // purchase and plays no buy sound.
    _server_money = 0.0;
    apply_server_state(st);
    stats_changed.emit();
    profile_reset.emit();
}

Json Game::state_record() const {
    Json pl = Json::array();
    for (const auto& p : pets) pl.push_back({p.uid, p.type});
    // All four keys must exist in own_max, as at() throws on a missing one. Their order matches
    // the indexes apply_server_state reads from st.own, and the bag is the predicted one, not the
    // server's base.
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
