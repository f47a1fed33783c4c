#pragma once
// The moon sector's ground: the crater plan (from a stream of its own), the crater bowls with their lips,
// pebbles and collision, and the scattered moon rocks, dishes and diamond crystals. A builder the meadow
// owns, writing the meadow's batches, colliders and obstacles; the meadow's height and placement queries
// ask it for the bowls.
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

class Batcher;
namespace engine {
class Rng;
}

// A moon crater: the centre (x, z) and the rim radius, in metres.
struct Crater {
    float x = 0.0f, z = 0.0f, r = 0.0f;
};

class MoonCraters : private DistrictDraws {
public:
    static constexpr float CRATER_DEPTH = 0.36f;

    // It draws from rng, the meadow's one generator, in the build's order (the plan has its own).
    MoonCraters(MeadowWorld& meadow, engine::Rng& rng);

    // The build steps, each at its place in the meadow's order; scatter fills the moon biome b.
    void plan_craters();
    void build_craters();
    void scatter(int b);

    // The first crater whose rim (grown by margin) holds p, -1 for none; the bowl's height at p in crater i.
    int crater_at(glm::vec2 p, float margin = 0.0f) const;
    float crater_y(int i, glm::vec2 p) const;
    const std::vector<Crater>& craters() const { return _craters; }
    // Replaces the plan, for tests of the bowls.
    void set_craters(std::vector<Crater> c) { _craters = std::move(c); }

private:
    MeadowWorld& _w;
    std::vector<Crater> _craters;

    void _moon_rock(Batcher& b, const glm::mat4& t, float s);
    void _dish(Batcher& b, const glm::mat4& t);
    void _diamond_crystal(Batcher& b, const glm::mat4& t, float s);
};
