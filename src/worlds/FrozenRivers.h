#pragma once
// The home meadow's frozen water: two rivers and the ponds, planned before any geometry, their ice, banks,
// drifts and the ice falls and caves where the rivers meet the coast, and the footbridges where the paths
// cross them. A builder the meadow owns: it writes the meadow's batches, colliders, obstacles and path grid,
// and answers the meadow's distance and bridge-deck queries.
#include <glm/glm.hpp>
#include <vector>

#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

namespace engine {
class Rng;
}

struct RiverRecord {
    std::vector<glm::vec2> pts;
    float w = 0.0f;
};

struct PondCircle {
    float x = 0.0f, z = 0.0f, r = 0.0f;
    glm::vec2 centre() const { return {x, z}; }
};

class FrozenRivers : private DistrictDraws {
public:
    static constexpr float BRIDGE_W = 2.6f;
    static constexpr float BRIDGE_ARCH = 0.32f;
    static constexpr float BRIDGE_END_Y = 0.0f;

    // It draws from rng, the meadow's one generator, in the build's order.
    FrozenRivers(MeadowWorld& meadow, engine::Rng& rng);

    // The build steps, each at its place in the meadow's order.
    void make_rivers();
    void make_ponds();
    void build_ice();
    void build_bridges();

    // Distance from p to the nearest river edge (negative on the ice; 99 far from any); to any ice.
    float river_dist(glm::vec2 p) const { return MeadowWorld::grid_dist(_river_grid, p); }
    float ice_dist(glm::vec2 p) const;
    // The deck height at p when p is on a bridge.
    bool on_bridge(glm::vec2 p, float& y) const;
    static float deck_y(float t);

    const std::vector<RiverRecord>& rivers() const { return _rivers; }
    const std::vector<PondCircle>& ponds() const { return _ponds; }
    const std::vector<BridgeSpan>& bridges() const { return _bridges; }

private:
    MeadowWorld& _w;

    std::vector<RiverRecord> _rivers;
    std::vector<PondCircle> _ponds;
    std::vector<BridgeSpan> _bridges;
    MeadowWorld::SegGrid _river_grid;

    static std::vector<glm::vec2> _spline(const std::vector<glm::vec2>& ctrl);
    static glm::vec2 _normal(const std::vector<glm::vec2>& pts, size_t i);
    void _ribbon(const std::vector<glm::vec2>& pts, float w, float y, glm::vec4 col, float jitter);
    void _coast_at(glm::vec2 p, glm::vec2& q, glm::vec2& n, glm::vec2& t) const;
    void _river_details(const RiverRecord& r);
    void _cracks(const std::vector<glm::vec2>& pts, float w);
    void _banks(const std::vector<glm::vec2>& pts, float w);
    void _drift(glm::vec2 p);
    void _ice_fall(glm::vec2 c, glm::vec2 n, glm::vec2 t, float w);
    void _cave(glm::vec2 at, glm::vec2 d, float w);
    void _bridge(glm::vec2 a, glm::vec2 b);
};
