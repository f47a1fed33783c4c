#pragma once
// The scenery that closes the sectors: the rim ring, the coast corners, the border ridges between the
// biomes, the cliff wall with its invisible wall along the far edge, the background mountains and Block
// Lands' rock slopes. A builder the meadow owns, writing the meadow's batches, colliders and obstacles; it
// has no behaviour after the build.
#include <glm/glm.hpp>

#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

namespace engine {
class Rng;
}

class BorderRidges : private DistrictDraws {
public:
    // Block Lands' rock slopes: the tallest pillar's height and the band's width.
    static constexpr float SLOPE_H = 7.6f;
    static constexpr float SLOPE_W = 4.6f;

    // It draws from rng, the meadow's one generator, in the build's order.
    BorderRidges(MeadowWorld& meadow, engine::Rng& rng);

    // The whole scenery, at its place in the meadow's order.
    void build();
    // A mountain of radius r and height h at p (solid: with its collider); the gates flank their paths with
    // them.
    void mountain(glm::vec2 p, float r, float h, bool solid = true);
    // The cliff wall with its posts from angle a0 to a1 (degrees).
    void cliff_wall(float a0, float a1);

private:
    MeadowWorld& _w;

    bool _in_dc_sector(glm::vec2 p, float margin_deg = 0.0f) const;
    bool _in_bull_sector(glm::vec2 p) const;
    bool _in_cube_sector(glm::vec2 p, float margin_deg = 2.0f) const;
};
