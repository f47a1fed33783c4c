// The in-game equipment window: a turning 3D preview of the avatar, the six equipment slots, the stat
// chips, the pet slots, the bag grid of what the player owns of the selected kind and an info bar. Its
// class-wide text functions describe items for the pet viewer and the chest screen too.
#pragma once

#include <string>
#include <vector>

// What the screens show of one item row.
struct ItemRow {
    std::string name;
    std::string color = "ffffff";
    int rarity = 0;
    bool has_rarity = false;  // shirts and pants carry none
};

class Inventory {
public:
    // The text shown for an item: its name, then for some kinds "  -  " and details.
    static std::string describe(const std::string& kind, int tier);
    // The stats of a pet type, one per line.
    static std::string pet_stats(int id);
    // The data row of an item (the "no magnet" and "no backpack" rows for -1); an empty row past a table.
    static ItemRow item(const std::string& kind, int tier);
    // The tiers the bag lists for a kind, none first.
    static std::vector<int> owned(const std::string& kind);
    // The tier worn now.
    static int equipped(const std::string& kind);
    // Below 0, or 0 for a hat, shirt, pants or shoes.
    static bool is_none(const std::string& kind, int tier);
    // A number with at most two decimals and no trailing zeros (1.5, 2).
    static std::string _two_places(double v);
};
