#pragma once
// The base of every playable world and the one object the game asks about the ground: its static
// collision body, the placement obstacles with their 8 m grid, the seeded generator of its build, the
// lobby (sell pad and shop stalls), the palette, the scenery prop kit, and the queries a world overrides.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actors/CoinField.h"
#include "actors/Gift.h"
#include "engine/core/Json.h"
#include "engine/core/Random.h"
#include "engine/physics/StaticBody.h"
#include "engine/render/Node3D.h"

namespace engine {
class Label3D;
}
class Batcher;
class Game;

// A shop's circle on the ground and the title over its stall.
struct ShopZone {
    glm::vec2 pos{0.0f};  // (x, z)
    float r = 0.0f;
    std::string title;
};

// A biome gate marker for the minimap.
struct GateSpot {
    glm::vec2 pos{0.0f};
    int biome = 0;
    bool locked = false;
};

// A disc of the ground plane that placement avoids.
struct ObstacleCircle {
    float x = 0.0f, z = 0.0f, r = 0.0f;
};

// An sRGB colour from 0xrrggbb.
inline glm::vec4 world_rgb(uint32_t hex) {
    return glm::vec4(float((hex >> 16) & 255u) / 255.0f, float((hex >> 8) & 255u) / 255.0f,
                     float(hex & 255u) / 255.0f, 1.0f);
}

class World : public engine::Node3D {
public:
    static constexpr float WATER_Y = -3.6f;
    static constexpr float OBS_CELL = 8.0f;

    // The palette (sRGB).
    static inline const glm::vec4 C_GRASS = world_rgb(0x6dd14f);
    static inline const glm::vec4 C_GRASS_D = world_rgb(0x55b844);
    static inline const glm::vec4 C_DIRT = world_rgb(0xeeb46c);
    static inline const glm::vec4 C_DIRT_D = world_rgb(0xe3a25a);
    static inline const glm::vec4 C_STONE = world_rgb(0x8b909e);
    static inline const glm::vec4 C_STONE_D = world_rgb(0x6f7483);
    static inline const glm::vec4 C_STONE_L = world_rgb(0xa6abb8);
    static inline const glm::vec4 C_SAND = world_rgb(0xefd8a6);
    static inline const glm::vec4 C_WATER = world_rgb(0x53c6ec);
    static inline const glm::vec4 C_SHALLOW = world_rgb(0x8de6f7);
    static inline const glm::vec4 C_WOOD = world_rgb(0xe6a75e);
    static inline const glm::vec4 C_WOOD_L = world_rgb(0xf0bb74);
    static inline const glm::vec4 C_WOOD_D = world_rgb(0xa8703a);
    static inline const glm::vec4 C_TRUNK = world_rgb(0x8d5b34);
    static inline const glm::vec4 C_LEAF = world_rgb(0x3db34a);
    static inline const glm::vec4 C_LEAF2 = world_rgb(0x2a9a52);
    static inline const glm::vec4 C_LEAF3 = world_rgb(0x5cc94a);
    static inline const glm::vec4 C_ROCK = world_rgb(0x9ea4b1);
    static inline const glm::vec4 C_PINK = world_rgb(0xff5fae);
    static inline const glm::vec4 C_PURPLE = world_rgb(0xc552e8);
    static inline const glm::vec4 C_YELLOW = world_rgb(0xffd84a);
    static inline const glm::vec4 C_LILY = world_rgb(0x3fc46a);
    static inline const glm::vec4 C_SNOW = world_rgb(0xf4fbff);
    static inline const glm::vec4 C_ICE = world_rgb(0xa8e6f5);
    static inline const glm::vec4 C_ICE_L = world_rgb(0xd4f5fc);
    static inline const glm::vec4 C_ICE_D = world_rgb(0x7fd0ea);

    // Constructs the collision body (the first child) and nothing else; everything visible comes from build.
    World();
    ~World() override;

    // A new, unbuilt world of the class registered under id ("islands", "tutorial", ...). An id without a
    // builder logs one line and gives the islands world: never null.
    static std::unique_ptr<World> create(std::string_view id);

    // Every placement obstacle in registration order; the index is the obstacle's number in the grid.
    std::vector<ObstacleCircle> obstacles;
    // The world's one static body "Collision" (layer 1, mask 1); every collider is an entry of it.
    engine::StaticBody* collision = nullptr;
    // Ground collision triangles a subclass collects during its build and hands to col_tris.
    std::vector<glm::vec3> _ground_tris;
    // Cell (floor(x / 8), floor(z / 8)) -> the obstacles centred in it, in registration order.
    std::map<std::pair<int, int>, std::vector<int>> _obs_grid;
    // The source of every random choice of a build.
    engine::Rng rng;
    float _decal_y = 0.0f;
    glm::vec2 deposit_pos{0.0f};
    float deposit_r = 2.3f;
    // The sell pad's glowing ring (made by _build_lobby); the game scene rescales it.
    engine::MeshInstance3D* deposit_ring = nullptr;
    // Shop kind -> zone, in the packaged file's order.
    std::vector<std::pair<std::string, ShopZone>> shops;
    // The packaged economy file as _load_lobby read it.
    engine::Json _econ;
    // The game service gate_spots reads; the live one unless set.
    Game* game = nullptr;

    // The overridable operations.
    virtual void build() {}
    virtual bool is_walkable(glm::vec2 p) const;
    virtual float height_at(glm::vec2 p) const;
    // A walkable point clear of obstacles, not within avoid_r of avoid, outside the lobby on request.
    virtual glm::vec2 random_spawn_point(glm::vec2 avoid, float avoid_r, bool skip_lobby = false);
    // The world's own resting coins in spot-index order.
    virtual std::vector<CoinSpot> coin_spots();
    // (x, z, width, depth) of the square the minimap photographs.
    virtual glm::vec4 map_bounds() const;
    virtual std::vector<GateSpot> gate_spots() const;
    // The 3D text labels that are direct children of the world, in child order.
    virtual std::vector<engine::Label3D*> labels() const;
    virtual std::vector<GiftSpot> gift_spots() const;
    // Fills _econ, the sell pad and the shops from the packaged economy file.
    virtual void _load_lobby();
    virtual bool in_lobby(glm::vec2 p) const;

    // The kind of the first shop whose zone holds p strictly inside; "" when none.
    std::string shop_at(glm::vec2 p) const;
    bool in_deposit(glm::vec2 p) const;
    // The stall stands 2.4 m toward -z from its zone's centre ((0, 0) for an unknown kind).
    glm::vec2 stall_pos(std::string_view kind) const;
    const ShopZone* shop(std::string_view kind) const;
    bool _near_lobby_feature(glm::vec2 p, float margin) const;

    // Collision building: each call adds one entry to `collision` and returns its index (-1: nothing).
    int col_cyl(glm::vec2 p, float r, float h, float y0 = 0.0f);
    int col_box(const glm::mat4& t, glm::vec3 size);
    int col_tris(const std::vector<glm::vec3>& tris);
    int col_flat_floor();
    int col_wall_loop(const std::vector<glm::vec2>& outline, float y0, float y1);

    // Registers an obstacle; with h > 0 also a solid cylinder from y0 to y0 + h.
    void _add_obstacle(glm::vec2 p, float r, float h = 3.0f, float y0 = 0.0f);
    // No obstacle of the 3 x 3 cells around p overlaps the disc (p, r).
    bool is_clear(glm::vec2 p, float r) const;
    // One pass moving the disc out of the obstacles of the cells around p.
    glm::vec2 push_out(glm::vec2 p, float r) const;
    static std::pair<int, int> _obs_cell(glm::vec2 p);

    static float _seg_dist(glm::vec2 p, glm::vec2 a, glm::vec2 b);
    static void _merge(Batcher& dst, const Batcher& src, const glm::mat4& t);

    // The sell pad, then one stall per shop in order.
    void _build_lobby();

    // The scenery prop kit: each appends one prop to b under t, drawing from rng in a fixed order.
    void _palm(Batcher& b, const glm::mat4& t, float s);
    void _round_tree(Batcher& b, const glm::mat4& t, float s);
    void _pine(Batcher& b, const glm::mat4& t, float s, bool snowy);
    void _fern(Batcher& b, const glm::mat4& t, float s);
    void _bush(Batcher& b, const glm::mat4& t, float s);
    void _rock(Batcher& b, const glm::mat4& t, float s, bool snowy = false);
    void _pebble(Batcher& b, const glm::mat4& t, float s);
    void _tuft(Batcher& b, const glm::mat4& t, float s);
    void _flower(Batcher& b, const glm::mat4& t, float s);
    // Returns the height of its top face.
    float _stump(Batcher& b, const glm::mat4& t);
    void _pillars(Batcher& b, const glm::mat4& t, bool fern = true, float h_scale = 1.0f);
    // Raises the decal height by 2.5 mm and returns it.
    float _next_decal_y();

protected:
    // Generator helpers named as the builders' draws are: uniform(a, b), unit(), int(a, b).
    float _uniform(float a, float b) { return float(rng.randf_range(a, b)); }
    float _unit() { return float(rng.randf()); }
    int _int(int a, int b) { return int(rng.randi_range(a, b)); }

    // A billboard label as a direct child of the world.
    engine::Label3D* _label(const std::string& text, glm::vec3 pos, int font_size, glm::vec4 color,
                            glm::vec4 outline_color);

private:
    void _build_sell_pad();
    void _build_stall(const std::string& kind, const ShopZone& zone);
    void _stall_display(Batcher& b, const std::string& kind);
    void _visit_obstacles(glm::vec2 p, const std::function<bool(int)>& visit) const;
};
