#pragma once
// The live world: a home meadow with its lobby, frozen rivers and festival, ringed by 45-degree biome
// sectors behind gates and closed by a cliff wall, generated once from fixed seeds and the packaged economy
// file. After build it only answers queries and exposes the landmarks the game scene drives.
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actors/World.h"
#include "kits/Batcher.h"
#include "worlds/IslandsWorld.h"

class BiomeGates;
class BlockLands;
class BorderRidges;
class BullMarket;
class Datacenter;
class Festival;
class FrozenRivers;
class GiantPiggy;
class LightBake;
class LobbyLandmarks;
class MoonBase;
class MoonCraters;

namespace engine {
class Label3D;
}

// One row of the packaged "biomes" list as the world reads it.
struct MeadowBiome {
    std::string id;
    std::string name;
    float dir = 0.0f;   // degrees, centre of the sector
    float gate = 0.0f;  // degrees added to dir for the gate and its path
    double cost = 0.0;
    uint32_t color = 0xffffff;
    int coin_common = 0, coin_rare = 0;
};

// A lamp to bake: position, sRGB colour, energy. Warm when red exceeds blue by more than 0.05.
struct BakedLamp {
    glm::vec3 pos{0.0f};
    glm::vec3 col{1.0f};
    float energy = 1.0f;
    bool warm() const;
};

// A segment-grid entry: the two ends of a segment and a half-width.
struct SegEntry {
    glm::vec2 a{0.0f}, b{0.0f};
    float hw = 0.0f;
};

class MeadowWorld : public World {
public:
    using Cell = std::pair<int, int>;
    using SegGrid = std::map<Cell, std::vector<SegEntry>>;

    static constexpr float PLAZA_R = 10.5f;
    static constexpr float COIN_FREE_R = 13.5f;
    static constexpr int COIN_COUNT = 540;
    static constexpr int BIOME_COINS = 450;
    static constexpr float COIN_SPACING = 2.6f;
    static constexpr float CHUNK = 28.0f;
    static constexpr float R_START = 50.0f;
    static constexpr float R_WALL = 150.0f;
    static constexpr float SECTOR_HALF = 22.5f;
    static constexpr float GATE_HALF = 3.2f;
    static inline const glm::vec2 MARKET_C{0.0f, 23.5f};
    static constexpr float MARKET_R = 10.0f;
    static constexpr bool FESTIVAL = true;
    static constexpr float TOWER_H_SCALE = 1.3f;
    static constexpr float TOWER_TOP = 4.16f;
    static constexpr float TOWER_YAW_DEG = 105.0f;
    static constexpr float INF = std::numeric_limits<float>::infinity();

    MeadowWorld();
    ~MeadowWorld() override;

    // World queries.
    void build() override;
    bool is_walkable(glm::vec2 p) const override;
    float height_at(glm::vec2 p) const override;
    glm::vec4 map_bounds() const override;
    bool in_lobby(glm::vec2 p) const override;
    std::vector<GiftSpot> gift_spots() const override;
    std::vector<GateSpot> gate_spots() const override;
    std::vector<CoinSpot> coin_spots() override;
    glm::vec2 random_spawn_point(glm::vec2 avoid, float avoid_r, bool skip_lobby = false) override;
    bool in_collider(glm::vec2 p, float pad = 0.45f, float y = 0.5f);
    void set_gate_open(int b, bool open);

    // The districts and features the meadow makes, each with its own state and the landmarks it exposes.
    const BiomeGates& biome_gates() const { return *_gates; }
    BlockLands& blocks() { return *_blocks; }
    const BlockLands& blocks() const { return *_blocks; }
    BorderRidges& ridges() { return *_ridges; }
    Datacenter& datacenter() { return *_datacenter; }
    const Datacenter& datacenter() const { return *_datacenter; }
    Festival& festival() { return *_festival; }
    const Festival& festival() const { return *_festival; }
    FrozenRivers& frozen_rivers() { return *_rivers; }
    const FrozenRivers& frozen_rivers() const { return *_rivers; }
    LightBake& light_bake() { return *_bake; }
    LobbyLandmarks& lobby() { return *_lobby; }
    const LobbyLandmarks& lobby() const { return *_lobby; }
    GiantPiggy& piggy() { return *_piggy; }
    const GiantPiggy& piggy() const { return *_piggy; }
    MoonCraters& moon_craters() { return *_craters; }
    const MoonCraters& moon_craters() const { return *_craters; }
    // The stock-market district (none without a "bull" row) and the moon's landmarks (none without "moon").
    std::unique_ptr<BullMarket> bull;
    std::unique_ptr<MoonBase> moon;

    // The layout and the biome map. The data rows (row 0 the home meadow) and the block biome's row (-1
    // none).
    std::vector<MeadowBiome> biome_defs;
    int cube_b = -1;
    glm::vec2 fest_pos{INF, INF};
    float east_l_wall = 0.0f, east_l_out = 0.0f;
    std::vector<std::vector<glm::vec2>> paths;
    std::vector<std::vector<glm::vec2>> coasts;
    SegGrid path_grid;
    // Block columns, the mine's footprint and the block cells taken: written by Block Lands.
    std::map<Cell, int> vox_h;
    std::set<Cell> mine_fp;
    std::set<Cell> vused;
    int biome_at(glm::vec2 p) const;
    int biome_by_id(const std::string& id, bool last = false) const;
    float gate_deg(int b) const;
    glm::vec2 gate_dir(int b) const;
    glm::vec2 biome_dir(int b) const;
    int vox_h_at(glm::vec2 p) const;
    float coast_dist(glm::vec2 p) const { return grid_dist(_coast_grid, p); }
    float path_dist(glm::vec2 p) const { return grid_dist(path_grid, p); }
    static bool is_unset(glm::vec2 p) { return std::isinf(p.x); }

    // Sector and coast geometry.
    static float coast_r(float a);
    static bool in_south(float deg);
    static float wrap_deg(float d);
    static glm::vec2 east_frame(glm::vec2 p);
    static glm::vec2 east_point(float along, float off);
    static void grid_add(SegGrid& grid, glm::vec2 a, glm::vec2 b, float hw);
    static float grid_dist(const SegGrid& grid, glm::vec2 p);

    // What the districts share while they build: the gift boxes, the towers and the light points they add,
    // the chunk batches (28 m cell -> no-shadow and shadow batch, in first-use order), the placement on free
    // land, and billboard labels.
    std::vector<GiftSpot> gifts;
    std::vector<glm::mat4> towers;
    // Torch positions for the light bake (the block biome only lights them); entry i > 0 of pool_r: light
    // point i is a lamp post's.
    std::vector<glm::vec3> torches;
    std::vector<float> pool_r;
    std::vector<BakedLamp> dc_lamps;
    std::vector<std::pair<Cell, std::unique_ptr<Batcher[]>>> chunks;
    Batcher& chunk(glm::vec2 p, bool shadows);
    glm::vec2 rand_land(float margin = 3.0f, int b = 0);
    bool is_free(glm::vec2 p, float r, float ice_gap = 0.8f, int b = 0) const;
    using MakeFn = std::function<void(glm::vec2, const glm::mat4&)>;
    void place(int count, float r, const MakeFn& make, float ice_gap = 0.8f, int b = 0);
    engine::Label3D* label(const std::string& text, glm::vec3 pos, int font_size, glm::vec4 color,
                           glm::vec4 outline_color) {
        return _label(text, pos, font_size, color, outline_color);
    }

private:
    static constexpr uint64_t SEED = 20261202;
    static constexpr float WALK_MARGIN = 1.0f;
    static constexpr float SEG_CELL = 8.0f;
    static constexpr float SEG_REACH = 7.0f;
    static constexpr float R_OUT = 162.0f;
    static constexpr float EAST_BEND = 64.0f;
    static constexpr float EAST_TO_DEG = 52.0f;
    static constexpr float GROUND_STEP = 3.6f;

    std::unique_ptr<BiomeGates> _gates;
    std::unique_ptr<BlockLands> _blocks;
    std::unique_ptr<BorderRidges> _ridges;
    std::unique_ptr<Datacenter> _datacenter;
    std::unique_ptr<Festival> _festival;
    std::unique_ptr<FrozenRivers> _rivers;
    std::unique_ptr<GiantPiggy> _piggy;
    std::unique_ptr<LightBake> _bake;
    std::unique_ptr<LobbyLandmarks> _lobby;
    std::unique_ptr<MoonCraters> _craters;

    SegGrid _coast_grid;
    std::map<Cell, size_t> _chunk_index;
    std::map<Cell, std::vector<int>> _col_grid;
    // The ground a player steps on to play (sell pad, shop zones and stalls, rebirth zone and board,
    // festival ring, gift boxes), which no scattered prop may cover; set just before the scatter, since
    // the rebirth board and the festival ground are built after it.
    std::vector<ObstacleCircle> _play_ground;

    bool _unlocked(int b) const;
    static void _side_coast_dirs(bool west, glm::vec2& e, glm::vec2& s);
    float _side_coast_off(float along, bool west) const;
    struct EastSeg {
        glm::vec2 q1, d, dp;
    };
    static EastSeg _east_seg2();
    static float _east_along_at(float r);
    // The fixed coin grid of the stock-market district or the datacenter, in pick order; none for a biome
    // whose coins are drawn at random.
    std::optional<std::vector<glm::vec2>> _coin_grid(int b);

    // Build steps of the meadow itself, in the order build() runs them with the districts'.
    void _read_biomes();
    void _make_paths();
    void _make_south_paths();
    void _reserve_south();
    void _build_water();
    void _build_ground();
    std::vector<glm::vec2> _outline();
    glm::vec4 _ground_col(glm::vec2 p, engine::Rng& r) const;
    static float _snow_patch(glm::vec2 p);
    void _coast_edge();
    void _build_paths();
    void _reserve_play_ground();
    void _scatter_props();
    void _scatter_biomes();
    void _instance_chunks();
    void _build_col_grid();
};
