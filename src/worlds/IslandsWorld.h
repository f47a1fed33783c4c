#pragma once
// Eight grassy islands of one to three overlapping circles in the sea, joined by nine plank bridges; the
// first island is the lobby. The ground has no collision of its own: the world stands on the infinite
// floor and is_walkable keeps the player on land and bridges.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "actors/World.h"

// A circle of land (x, z, radius), metres.
struct IslandCircle {
    float x = 0.0f, z = 0.0f, r = 0.0f;
    glm::vec2 centre() const { return {x, z}; }
};

// A bridge's centre line, from a circle centre of one island to a circle centre of the other.
struct BridgeSpan {
    glm::vec2 a{0.0f};
    glm::vec2 b{0.0f};
};

class IslandsWorld : public World {
public:
    static constexpr uint64_t SEED = 20261201;
    static constexpr float WALK_MARGIN = 0.85f;
    static constexpr float BRIDGE_WALK_W = 2.2f;

    IslandsWorld();

    // Island by island; the first circle of an island is its main circle.
    std::vector<std::vector<IslandCircle>> islands;
    std::vector<IslandCircle> circles;
    std::vector<BridgeSpan> bridges;
    // How many leading circles form the lobby.
    int lobby_circles = 0;

    void build() override;
    bool is_walkable(glm::vec2 p) const override;
    glm::vec2 random_spawn_point(glm::vec2 avoid, float avoid_r, bool skip_lobby = false) override;
    std::vector<CoinSpot> coin_spots() override;
    bool in_lobby(glm::vec2 p) const override;

    // Up to count scattered standing points from a temporary reseeding of rng (its state is restored).
    std::vector<glm::vec2> coin_points(int count, uint64_t seed);
    // Asked before any prop is placed at p: true keeps the spot free.
    virtual bool _keep_clear(glm::vec2 p, float margin = 0.0f) const;

    // The table of islands and the bridged pairs, in build order.
    static const std::vector<std::vector<IslandCircle>>& ISLANDS();
    static const std::vector<std::pair<int, int>>& BRIDGE_PAIRS();
    // The bridge between two islands: the circle pair with the smallest gap, the first one on ties.
    static BridgeSpan _bridge_between(const std::vector<IslandCircle>& i, const std::vector<IslandCircle>& j);

protected:
    void _set_islands(std::vector<std::vector<IslandCircle>> table);
    void _build_water();
    void _build_island(const std::vector<IslandCircle>& island);
    void _build_bridges();

private:
    void _bridge(Batcher& b, const BridgeSpan& span);
    void _land(Batcher& ground, const IslandCircle& c);
    void _decals(Batcher& ground, const std::vector<IslandCircle>& island);
    void _rim_plants(Batcher& ground, Batcher& tall, const IslandCircle& c);
    void _ground_cover(Batcher& ground, Batcher& tall, const IslandCircle& c);
    void _pillar_cluster(Batcher& tall, const IslandCircle& m);
    // Registers a prop's obstacle only where it touches walkable land.
    void _prop_obstacle(glm::vec2 p, float r);
    bool _in_other_circle(glm::vec2 p, const IslandCircle& self) const;
    float _bridge_dist(glm::vec2 p) const;
};
