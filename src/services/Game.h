// The game state service: economy tables, the player's progress with every rule of offline play, the
// mirror of the server's state online, and the settings, save and look files. Headless and instantiable
// more than once: the stand-in server runs one per player with file writes switched off.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cfg.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Signal.h"
#include "engine/platform/Window.h"
#include "services/EconomyCache.h"
#include "services/EconomyData.h"
#include "services/GameHooks.h"
#include "services/NetLink.h"
#include "services/PullLedger.h"
#include "services/ServerMessages.h"

// [uid, pet type]; uids count up from 1.
struct PetEntry {
    int uid = 0;
    int type = 0;
    bool operator==(const PetEntry&) const = default;
};

// One row of a shop list, whatever table it comes from.
struct ShopItem {
    std::string name;
    double cost = 0.0;
    int rarity = 0;
    std::string model;
    std::string color;
};

// What the desktop window fit decided: nothing, a size, or a size centred in the usable area.
struct WindowPlan {
    bool resize = false;
    bool move = false;
    int w = 0, h = 0, x = 0, y = 0;
};

class Game : public engine::Object, public EconomyData {
public:
    Game();
    ~Game() override;

    static constexpr const char* LOOK_PATH = "look.cfg";
    static constexpr const char* SAVE_PATH = "save_v2.cfg";
    static constexpr const char* SETTINGS_PATH = "settings.cfg";
    static constexpr const char* ECON_CACHE_PATH = "economy_remote.json";
    static constexpr size_t MAX_ECON_CACHE = EconomyCache::MAX_BYTES;
    static constexpr int COIN_SOUNDS = 8;

    // --- data version and server economy ---
    int PROTO = 0;
    std::string DATA_VER;
    std::string econ_hash;
    bool update_available = false;

    // --- progress ---
    std::string level = "tutorial";
    double money = 0.0;
    int bag_n = 0;
    double bag_v = 0.0;
    double total = 0.0;
    int magnet = -1;
    int bag_tier = -1;
    int hat = 0, shoes = 0;
    int shirt = 0, pants = 0;
    std::map<std::string, int> own_max = default_own();
    bool outfit_dirty = false;
    std::vector<int> chests;
    std::vector<PetEntry> pets;
    std::vector<int> pet_eq;
    std::vector<std::string> roles;
    int rebirths = 0;
    double rebirth_tokens = 0.0;
    std::vector<int> unlocked_biomes{0};
    int biome = 0;
    std::map<std::string, double> gift_ready;
    double fest_ready_at = 0.0, piggy_ready_at = 0.0, ram_ready_at = 0.0, ore_ready_at = 0.0,
           bell_ready_at = 0.0;
    double tut_start = -1.0;

    // --- settings ---
    std::map<std::string, bool> settings = default_settings();
    int coin_sound = 7;

    // --- notifications ---
    engine::Signal<> wallet_changed;
    engine::Signal<> stats_changed;
    engine::Signal<> settings_changed;
    engine::Signal<> biomes_changed;
    engine::Signal<> fest_reset;
    engine::Signal<> profile_reset;
    engine::Signal<std::string, bool> level_switch;
    engine::Signal<int> rebirthed;
    engine::Signal<int, int, int> chest_opened;
    engine::Signal<> economy_changed;
    engine::Signal<> resync_needed;

    // --- wiring ---
    void set_net(NetLink* net) { _net = net; }
    NetLink* net() const { return _net; }
    void set_hooks(GameHooks hooks) { _hooks = std::move(hooks); }
    GameHooks& hooks() { return _hooks; }
    // Off: no file of the user data folder is ever written (the stand-in server, tests).
    void set_file_writes(bool on) { _files = on; }
    engine::Rng& rng() { return _rng; }

    // --- start-up and frame ---
    // The whole start-up order; the platform pieces come from the hooks.
    void start();
    // Every rendered frame: the periodic save.
    void update(double dt);
    // Window close, pause and focus loss.
    void on_app_leaving();
    // Seconds of offline play since the last periodic save.
    double save_timer() const { return _save_timer; }

    // --- economy ---
    // The start-up's economy load from explicit paths (tests, the stand-in server). cache_path "" skips the
    // cache.
    bool load_economy_from(const std::string& econ_path, const std::string& points_path,
                           const std::string& cache_path);
    // Swaps in a complete parsed table set (the gift rule stays when the data had none).
    void apply_economy(EconomyData data);
    // Required-key test plus full validation; false (nothing changed, one log line) on refusal.
    bool apply_economy_safe(const engine::Json& data);
    bool set_remote_economy(const engine::Json& data, const std::string& hash);

    // --- queries ---
    bool is_offline() const;
    const MagnetDef& magnet_def(int t) const;
    const BagDef& bag_def(int t) const;
    double magnet_radius() const;
    double pull_rate() const;
    int coin_mult() const;
    int coin_units(int type) const;
    double coin_value(int type) const;
    double move_speed() const;
    int bag_capacity() const;
    bool bag_full() const;
    double sell_price(double v) const;
    double rebirth_mult(int n = -1) const;
    double rebirth_cost() const;
    double rebirth_tokens_gain() const;
    double income_reward(const RewardConfig& cfg) const;
    double gift_reward() const;
    double fest_reward() const;
    double piggy_reward() const;
    double fest_next_reset(double now) const;
    double fest_wait() const;
    double piggy_wait() const;
    double ram_wait() const;
    double ore_wait() const;
    double bell_wait() const;
    double gift_wait(int id) const;
    int pet_type(int uid) const;
    std::vector<int> pet_eq_types() const;
    std::vector<int> pet_pos_types() const;
    int pet() const;
    int pets_out() const;
    int pet_coins() const;
    double pet_speed() const;
    double pet_sell() const;
    int pet_slots() const;
    int chest_count(int c) const;
    // The rows of a shop kind: "magnet" magnets, "bag" backpacks, "hat" hats, "pet" chests, else shoes.
    std::vector<ShopItem> shop_items(const std::string& kind) const;
    // The rows' count of a shop kind (magnets, backpacks, hats, chests, else shoes).
    int shop_size(const std::string& kind) const;
    // "cost" and "name" of row tier of a shop kind; 0 / "" outside the list.
    double shop_cost(const std::string& kind, int tier) const;
    std::string shop_name(const std::string& kind, int tier) const;
    int owned_tier(const std::string& kind) const;
    int max_tier(const std::string& kind) const;
    bool is_biome_unlocked(int b) const;
    int type_biome(int t) const;
    std::string biome_id() const;
    // The LevelDef of `level`, nullptr when absent (an empty level).
    const LevelDef* level_def() const;
    double coin_respawn() const;
    // The level's start point, [0, 1.5] when it gives none.
    glm::dvec2 level_spawn() const;
    static std::string fmt(double n);

    // --- pet records ---
    // The most pets a save or a state record keeps: a chest is neither bought nor opened at it, since the
    // pet it gives would be lost at the next load.
    static constexpr size_t MAX_PETS = ServerMessages::MAX_LIST;
    int add_pet(int type);
    static std::vector<int> trim_eq(const std::vector<int>& list);

    // --- actions ---
    bool buy(const std::string& kind, int tier);
    void equip(const std::string& kind, int tier);
    void set_outfit(int new_shirt, int new_pants);
    void send_outfit();
    bool buy_chest(int c);
    void open_chest(int c);
    // The chest draw: u01 is a uniform number in [0, 1]; -1 for a chest without pets.
    static int draw_pet(const ChestDef& chest, double u01);
    void equip_pet(int uid, bool on = true);
    void set_pet_slot(int s, int uid);
    void unlock_biome(int b);
    bool rebirth_offline();
    void admin(const std::string& op, double amount = 0.0);
    double open_gift_offline(int id);
    double open_fest_offline();
    double open_piggy_offline();
    double open_ram_offline();
    double open_ore_offline();
    double end_bell_offline(int n);
    void add_to_bag(double value, int units);
    void deposit();

    // --- online mirror ---
    void reset_pulls();
    // The pulls the server has not settled yet.
    const PullLedger& pulls() const { return _pulls; }
    void register_pull(int64_t seq, double value, int units);
    void pull_landed(int64_t seq);
    // The typed forms take what ServerMessages read; the map forms read it through ServerMessages first.
    void pulls_acked(const std::vector<PullAck>& acks, std::optional<std::pair<int64_t, double>> bag);
    void pulls_acked(const engine::Json& acks, const engine::Json& bag);
    void apply_server_state(const StateRecord& st);
    void apply_server_state(const engine::Json& st);
    void apply_reset(const StateRecord& st);
    void apply_reset(const engine::Json& st);
    // The row counts of the tables, for clamping what the server sends.
    TableSizes table_sizes() const;

    // --- files ---
    void save_game();
    void load_game();
    void load_look();
    void save_look();
    void load_settings();
    void set_setting(const std::string& key, bool value);
    void cycle_coin_sound();

    // Pure forms of the files: progress and look to and from their sectioned files.
    engine::Cfg save_cfg() const;
    void load_save_cfg(const engine::Cfg& cfg);
    engine::Cfg look_cfg() const;
    void load_look_cfg(const engine::Cfg& cfg);
    // The progress as the server's state record (what a server sends as "st").
    engine::Json state_record() const;

    // --- window and interface scale ---
    static WindowPlan plan_desktop_window(bool mobile, bool web, bool display, bool movie, int movie_w,
                                          int movie_h, const engine::IRect& usable,
                                          const std::optional<std::string>& window_switch);
    static double ui_scale_for(bool mobile, int w, int h);

    // The offline developer switches of the start-up.
    void apply_dev_switches();

private:
    static constexpr double SAVE_EVERY = 5.0;
    static const std::vector<std::string>& UNITS();
    static std::map<std::string, int> default_own();
    static std::map<std::string, bool> default_settings();

    // Game.cpp: the hooks and the tier clamp every concern uses.
    void _track(const std::string& event, engine::Json props);
    void _sound(const std::string& event);
    void _send(engine::Json msg);
    int _clamp_tier(const std::string& kind, int64_t t) const;

    // Game_economy.cpp
    void _load_economy();
    double _offline_wait(const char* key) const;
    bool pets_full() const { return pets.size() >= MAX_PETS; }

    // Game_rules.cpp
    void _set_equipped(const std::string& kind, int tier);
    double _pay_reward(const char* key, double amount, double ready_at);
    void _check_tutorial();

    // Game_mirror.cpp
    void _reconcile();

    // Game_files.cpp
    bool _write_cfg(const engine::Cfg& cfg, const char* name) const;
    engine::Cfg settings_cfg() const;
    void _apply_settings();

    // Game_window.cpp
    void _fit_desktop_window();
    void _fit_ui_scale();
    void _setup_input();

    NetLink* _net = nullptr;
    GameHooks _hooks;
    bool _files = true;
    engine::Rng _rng;
    bool _started = false;

    // The server's own record online: its money and backpack, and the pet slots it gave (-1: none).
    double _server_money = 0.0;
    int _server_bag_n = 0;
    double _server_bag_v = 0.0;
    // The total of the last record that carried one (-1: none yet) and that record's backpack count: online
    // the shown total runs ahead of it by what the shown backpack has gained since, as coins land.
    double _server_total = -1.0;
    int _server_total_bag = 0;
    int _pet_slots_server = -1;
    PullLedger _pulls;

    // The fresh-profile developer switch is on: the save file is neither read nor written.
    bool _fresh = false;
    double _save_timer = 0.0;
};
