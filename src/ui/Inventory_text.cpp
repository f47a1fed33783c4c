// The inventory's class-wide item texts and tables.
#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "services/Services.h"
#include "ui/Inventory.h"

using engine::strf;

// Two decimals are printed first and then trimmed: 1.50 becomes 1.5 and 2.00 becomes 2. The
// decimal point stops the zero trimming, so 10.00 ends as 10 and not as 1.
std::string Inventory::_two_places(double v) {
    std::string s = strf("%.2f", v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

bool Inventory::is_none(const std::string& kind, int tier) {
    if (tier < 0) return true;
    return tier == 0 && (kind == "hat" || kind == "shirt" || kind == "pants" || kind == "shoes");
}

// Magnets and bags go through their own lookup functions, which also serve tier -1; the other
// kinds are checked against their table here, and a failed check leaves the row at its defaults.
ItemRow Inventory::item(const std::string& kind, int tier) {
    const Game& g = game();
    ItemRow r;
    auto in = [tier](size_t n) { return tier >= 0 && size_t(tier) < n; };
    if (kind == "magnet") {
        const MagnetDef& d = g.magnet_def(tier);
        r = {d.name, d.body.hex, d.rarity, tier >= 0};
    } else if (kind == "bag") {
        const BagDef& d = g.bag_def(tier);
        r = {d.name, d.color, d.rarity, tier >= 0};
    } else if (kind == "hat" && in(g.HATS.size())) {
        const HatDef& d = g.HATS[size_t(tier)];
        r = {d.name, d.color, d.rarity, true};
    } else if (kind == "shoes" && in(g.SHOES.size())) {
        const ShoeDef& d = g.SHOES[size_t(tier)];
        r = {d.name, d.color, d.rarity, true};
    } else if (kind == "shirt" && in(g.SHIRTS.size())) {
        r = {g.SHIRTS[size_t(tier)].name, g.SHIRTS[size_t(tier)].color, 0, false};
    } else if (kind == "pants" && in(g.PANTS.size())) {
        r = {g.PANTS[size_t(tier)].name, g.PANTS[size_t(tier)].color, 0, false};
    } else if (kind == "pet" && in(g.PETS.size())) {
        const PetDef& d = g.PETS[size_t(tier)];
        r = {d.name, d.c1, d.rarity, true};
    } else if (kind == "chest" && in(g.CHESTS.size())) {
        const ChestDef& d = g.CHESTS[size_t(tier)];
        r = {d.name, d.color, d.rarity, true};
    }
    const int n = int(g.RARITIES.size());
    // With an empty rarity table the upper bound would be -1, below the lower one, which
    // std::clamp does not allow; 0 is used instead.
    r.rarity = n > 0 ? std::clamp(r.rarity, 0, n - 1) : 0;
    return r;
}

std::string Inventory::pet_stats(int id) {
    const Game& g = game();
    if (id < 0 || size_t(id) >= g.PETS.size()) return "";
    const PetDef& d = g.PETS[size_t(id)];
    std::string s = strf("+%d coins per pickup", d.coins);
    // Rounds rather than truncates: 0.29 * 100 lands just under 29 in floating point, and a plain
    // cast would show 28.
    s += strf("\n+%d%% walking speed", int(std::lround(d.speed * 100.0)));
    // A factor of 1 changes nothing and gets no line.
    if (d.sell > 1.0) s += "\nx" + _two_places(d.sell) + " money when you sell";
    return s;
}

// Details are added only for a real item, so a "none" tier, a shirt, pants or a chest gives the
// bare name with no separator.
std::string Inventory::describe(const std::string& kind, int tier) {
    const Game& g = game();
    const std::string name = item(kind, tier).name;
    std::string details;
    if (kind == "magnet" && tier >= 0) {
        const MagnetDef& d = g.magnet_def(tier);
        details = strf("range %.1fm, %.1f coins/s", d.range, d.rate);
        if (d.mult > 1) details += strf(", x%d coins", d.mult);
    } else if (kind == "bag" && tier >= 0) {
        details = "carries " + Game::fmt(g.bag_def(tier).cap) + " coins";
    } else if (kind == "hat" && tier > 0 && size_t(tier) < g.HATS.size()) {
        details =
            strf("+%d%% money when you sell", int(std::lround(g.HATS[size_t(tier)].sell_bonus * 100.0)));
    } else if (kind == "shoes" && tier > 0 && size_t(tier) < g.SHOES.size()) {
        // A shoe's speed is a whole multiplier, so 1.15 reads as +15%, while a pet's speed in
        // pet_stats() is already the added fraction.
        details = strf("+%d%% walking speed", int(std::lround((g.SHOES[size_t(tier)].speed - 1.0) * 100.0)));
    } else if (kind == "pet" && tier >= 0) {
        details = pet_stats(tier);
        // Puts the pet's lines on one row. The replacement holds no line break, so each pass
        // leaves one fewer and the loop ends.
        for (size_t p; (p = details.find('\n')) != std::string::npos;) details.replace(p, 1, ", ");
    }
    return details.empty() ? name : name + "  -  " + details;
}

// Magnets and bags start at -1, their "none" tier, while the wearable kinds start at 0. Shirts and
// pants list the whole table without asking for a top tier. A kind not handled here, such as
// "pet", gives an empty list.
std::vector<int> Inventory::owned(const std::string& kind) {
    const Game& g = game();
    std::vector<int> out;
    // A top tier past its table (a shorter server economy) lists only rows that exist.
    auto top = [&](size_t rows) { return std::min(g.max_tier(kind), int(rows) - 1); };
    if (kind == "magnet" || kind == "bag") {
        // With a top tier of 5 but only 4 rows, hi is 3 and the list runs from -1 to 3; an empty
        // table still lists -1.
        const int hi = top(kind == "magnet" ? g.MAGNETS.size() : g.BACKPACKS.size());
        for (int t = -1; t <= hi; ++t) out.push_back(t);
    } else if (kind == "hat" || kind == "shoes") {
        // The lower limit of 0 keeps the "none" entry in the list even when the table is empty.
        const int hi = std::max(0, top(kind == "hat" ? g.HATS.size() : g.SHOES.size()));
        for (int t = 0; t <= hi; ++t) out.push_back(t);
    } else if (kind == "shirt" || kind == "pants") {
        const size_t n = kind == "shirt" ? g.SHIRTS.size() : g.PANTS.size();
        for (size_t t = 0; t < n; ++t) out.push_back(int(t));
        if (out.empty()) out.push_back(0);
    }
    return out;
}

int Inventory::equipped(const std::string& kind) {
    const Game& g = game();
    if (kind == "shirt") return g.shirt;
    if (kind == "pants") return g.pants;
    return g.owned_tier(kind);
}
