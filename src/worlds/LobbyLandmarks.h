#pragma once
// The lobby's landmarks: the plaza and market squares with their paving, the standing-stone climb, the
// pillar towers and the rebirth board. A builder the meadow owns, writing the meadow's batches, colliders,
// obstacles, gifts, tower list and light points; afterwards it exposes the rebirth zone the scene reads.
#include <glm/glm.hpp>

#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

class Batcher;
namespace engine {
class Rng;
}

class LobbyLandmarks : private DistrictDraws {
public:
    static constexpr float INF = MeadowWorld::INF;
    // The standing stones of the plaza climb: angle about (0, -2.5) in degrees, height, width, depth.
    struct ParkourStone {
        float angle, h, w, d;
    };
    static inline const ParkourStone PARKOUR[5] = {{200.0f, 0.55f, 1.3f, 1.1f},
                                                   {228.0f, 1.05f, 1.2f, 1.0f},
                                                   {256.0f, 1.55f, 1.15f, 0.95f},
                                                   {284.0f, 2.05f, 1.1f, 0.95f},
                                                   {312.0f, 2.55f, 1.05f, 0.9f}};

    // It draws from rng, the meadow's one generator, in the build's order.
    LobbyLandmarks(MeadowWorld& meadow, engine::Rng& rng);

    // The build steps, each at its place in the meadow's order.
    void build_plaza();
    void build_market();
    void build_parkour();
    void build_towers();
    void build_rebirth_board();

    // The rebirth zone the scene reads: its centre (unset without a "rebirth" entry) and radius.
    glm::vec2 rebirth_pos{INF, INF};
    float rebirth_r = 1.8f;

private:
    static constexpr int TOWER_COUNT = 6;
    static constexpr float TOWER_R = 38.0f;

    MeadowWorld& _w;

    void _paving_stones(Batcher& b, glm::vec2 centre, float radius, int tries, size_t most, uint32_t col_a,
                        uint32_t col_b);
    void _standing_stone(Batcher& b, glm::vec2 p, float yaw, float h, float w, float d);
};
