// The economy tables (items, coins, biomes, levels, reward and rebirth rules) parsed from the packaged
// economy file or from the server's copy into typed rows. A parse either yields a complete table set or
// nothing: rows are validated first, so data is never applied half-way.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Json.h"

// sRGB colour as the data writes it ("b86e3a") plus its 0..1 channels.
struct HexColor {
    std::string hex = "ffffff";
    glm::vec3 rgb{1.0f};
};

struct MagnetDef {
    std::string name;
    double cost = 0.0;
    double range = 0.0;  // m
    double rate = 0.0;   // pulls per second
    int mult = 1;
    double size = 1.0;
    int rarity = 0;
    std::string model = "horseshoe";
    HexColor body, tip, laser;
};

struct BagDef {
    std::string name;
    double cost = 0.0;
    int cap = 0;  // backpack value units
    std::string color = "b86e3a";
    int rarity = 0;
    std::string model = "satchel";
};

struct HatDef {
    std::string name;
    double cost = 0.0;
    double sell_bonus = 0.0;  // 0.1 = +10 % on every sale
    std::string model;
    std::string color = "ffffff";
    int rarity = 0;
};

struct ShoeDef {
    std::string name;
    double cost = 0.0;
    double speed = 1.0;  // multiplier of the running speed
    std::string model;
    std::string color = "ffffff";
    int rarity = 0;
};

struct ShirtDef {
    std::string name;
    std::string color = "ffffff";
    int rarity = 0;
};

struct PantsDef {
    std::string name;
    std::string color = "ffffff";
    int rarity = 0;
};

struct ChestPet {
    int type = 0;
    double weight = 0.0;
};

struct ChestDef {
    std::string name;
    double cost = 0.0;
    std::string color = "ffffff";
    int rarity = 0;
    std::vector<ChestPet> pets;
};

struct PetDef {
    std::string name;
    int coins = 0;       // added to every coin's units while out
    double speed = 0.0;  // fraction added to the running speed
    double sell = 1.0;   // multiplier of the sale
    int rarity = 0;
    std::string kind = "quad";
    std::string c1 = "ffffff", c2 = "ffffff", c3 = "888888";
    engine::Json row = engine::Json::object();  // the whole row: the pet builder reads its shape keys
};

struct RarityDef {
    std::string name;
    HexColor color;
};

struct CoinTypeDef {
    std::string name;
    double value = 1.0;  // its whole part is the coin's units
    HexColor face, rim;
};

// A circle of the ground plane with an optional title: shop stalls, sell pads.
struct ShopDef {
    double x = 0.0, z = 0.0, r = 0.0;
    std::string title;
};

struct LevelPoint {
    double x = 0.0, z = 0.0;
    int type = 0;
};

struct LevelDef {
    std::optional<glm::dvec2> spawn;
    std::optional<double> coin_respawn_sec;
    std::vector<LevelPoint> points;
    std::optional<ShopDef> sell;
    std::vector<std::pair<std::string, ShopDef>> shops;
};

struct BiomeDef {
    std::string id;
    std::string name;
    double cost = 0.0;
    std::vector<int> coins;  // [0] common coin type, [1] rare coin type
    std::string color = "ffffff";
    double dir = 0.0;                    // degrees: centre of the sector in the live world
    double gate = 0.0;                   // degrees added to dir where the live world's gate stands
    std::optional<glm::dvec2> gate_pos;  // a gate marker {"x", "z"} for worlds that place gates by point
};

struct EmoteDef {
    std::string id;  // pose word
    std::string name;
    std::string say;
    std::string color = "3a8fd8";
    double dur = 1.5;
};

// The rule of one timed reward. An absent entry in the data is an empty config: the feature is off.
struct RewardConfig {
    bool present = false;
    double income_sec = 300.0;
    double bag_trips = 10.0;
    double min = 0.0;
    double respawn_sec = 86400.0;
    double reset_utc_hour = 22.0;
    std::optional<double> x, z, r;
    double cooldown_sec = 3600.0;
    int stomps = 0;
    int hits = 3;
    double target = 40.0;
    double secs = 45.0;

    bool empty() const { return !present; }
};

struct RebirthConfig {
    bool present = false;
    double mult_step = 1.0;
    double cost_step = 500000000.0;
    double token_per = 25000000.0;
    std::optional<double> x, z, r;

    bool empty() const { return !present; }
};

class EconomyData {
public:
    // The top-level keys a server copy must carry.
    static const std::vector<std::string_view>& required_keys();

    // A complete, validated table set, or nullopt with one reason in *error. require_keys adds the
    // required top-level key test (server copies and the cache).
    static std::optional<EconomyData> parse(const engine::Json& data, bool require_keys,
                                            std::string* error = nullptr);
    // Six hex digits, with or without a leading '#'.
    static std::optional<HexColor> parse_color(std::string_view text);

    double COIN_RESPAWN = 30.0;
    double RUN_SPEED = 7.0;
    ShopDef DEPOSIT;
    std::vector<std::pair<std::string, ShopDef>> SHOPS;
    std::vector<BagDef> BACKPACKS;
    std::vector<HatDef> HATS;
    std::vector<ShoeDef> SHOES;
    std::vector<ShirtDef> SHIRTS;
    std::vector<PantsDef> PANTS;
    std::vector<BiomeDef> BIOMES;
    std::vector<RarityDef> RARITIES;
    std::vector<CoinTypeDef> COIN_TYPES;
    std::vector<MagnetDef> MAGNETS;
    MagnetDef NO_MAGNET;
    BagDef NO_BAG;
    double SELL_VALUE = 1.0;
    int TUTORIAL_COINS = 20;
    std::vector<ChestDef> CHESTS;
    std::vector<PetDef> PETS;
    std::vector<EmoteDef> EMOTES;
    int PET_SLOTS = 2;
    std::vector<std::string> PET_SLOT_UNLOCKS;  // one role per row
    std::vector<std::pair<std::string, LevelDef>> LEVELS;
    RewardConfig GIFT = default_gift();
    RewardConfig FEST, PIGGY, RAM, ORE, BELL;
    RebirthConfig REBIRTH;

    // "proto" of the parsed data itself (0 when missing); the packaged one is Game::PROTO.
    int data_proto = 0;
    // Whether the data carried "gift"; without it the gift rule in force stays.
    bool has_gift = false;

    static RewardConfig default_gift();

    const ShopDef* shop(std::string_view kind) const;
    const LevelDef* level_of(std::string_view name) const;
};
