// The in-game equipment window: a turning 3D preview of the avatar, the six equipment slots, the stat
// chips, the pet slots, the bag grid of what the player owns of the selected kind and an info bar. Its
// class-wide text functions describe items for the pet viewer and the chest screen too.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/ui/Containers.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"

class Hud;
class Slot;
class Bevel;
class PetView;
class Player;
class InventoryStage;

// What the screens show of one item row.
struct ItemRow {
    std::string name;
    std::string color = "ffffff";
    int rarity = 0;
    bool has_rarity = false;  // shirts and pants carry none
};

class Inventory : public engine::Control {
public:
    static constexpr float WIN_W = 680.0f, WIN_H = 1180.0f;
    static constexpr float SLOT = 98.0f;
    static constexpr float CELL = 94.0f;
    static constexpr int COLS = 6;
    static constexpr float BAG_ROWS = 2.3f;
    static const std::vector<std::string> KINDS_LEFT, KINDS_RIGHT;
    static const std::map<std::string, std::string> TITLES, GHOST;

    Inventory();

    Hud* hud = nullptr;
    std::string kind = "magnet";
    std::map<std::string, Slot*> slots;
    std::map<std::string, engine::Label*> stat_labels;
    engine::Label* pet_title = nullptr;
    engine::HBox* pet_row = nullptr;
    engine::Label* bag_title = nullptr;
    engine::ScrollContainer* bag_scroll = nullptr;
    engine::GridContainer* bag_grid = nullptr;
    Slot* info_icon = nullptr;
    engine::Label* info_name = nullptr;
    engine::Label* info_desc = nullptr;
    InventoryStage* preview = nullptr;
    Player* avatar = nullptr;
    float preview_yaw = 3.14159265f - 0.5f;
    bool popping = false;
    float fit_scale = 1.0f;
    PetView* pet_view = nullptr;
    Bevel* win = nullptr;
    engine::Dim* dim = nullptr;
    int target_slot = 0;

    void open();
    void close();
    void refresh();
    // Asks the icon renderer for the pictures the window would show if it opened now (the worn items, the
    // pets out, the first rows of the bag), so they are ready before the first open.
    void prefetch_icons();
    void pick_pet_slot(int i);
    void show_pet(int n);

    // --- class-wide texts and tables ---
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
    // The five chips' texts, by icon name.
    static std::map<std::string, std::string> chip_texts();
    // The grid's cell count after `tiles` tiles: at least 18, the last row full.
    static int cell_count(int tiles);
    // The owned pets in list order: by the pet order of their types, then by uid.
    static std::vector<std::pair<int, int>> pet_list();

    // --- info bar ---
    void _info_item(const std::string& k, int tier, int uid = -1);
    void _info_default(const std::string& k);
    void _info_text(const std::string& title, glm::vec4 color, const std::string& desc);

    void _tap_slot(const std::string& k);
    void _put_on(const std::string& k, int tier);
    void _rebuild_bag();
    void _rebuild_pet_row();
    void _fit();
    void process(double dt) override;

private:
    Slot* _add_tile(int tier, int uid);
    bool _built_preview = false;
};
