#pragma once
// The winter festival: a builder the meadow owns. It scatters decorated pines, candy canes and presents over
// the home meadow and builds the festival ground around the meadow's festival point (snowman, big tree and
// giant chest), writing the meadow's batches, colliders and obstacles. Afterwards it exposes the chest's
// label, which the game scene drives.
#include <glm/glm.hpp>

#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

class Batcher;
namespace engine {
class Label3D;
class Rng;
}  // namespace engine

class Festival : private DistrictDraws {
public:
    // It draws from rng, the meadow's one generator, in the build's order.
    Festival(MeadowWorld& meadow, engine::Rng& rng);

    // The build steps, each at its place in the meadow's order.
    void scatter();
    void build();

    // Where the snowman and the big tree stand, beside the meadow's festival point.
    glm::vec2 snowman_pos() const { return _w.fest_pos + glm::vec2(-6.0f, -2.5f); }
    glm::vec2 big_tree_pos() const { return _w.fest_pos + glm::vec2(6.5f, -3.5f); }

    // What the game scene drives: the label over the festival chest (none without the festival).
    engine::Label3D* fest_label = nullptr;

private:
    MeadowWorld& _w;

    void _ornaments(Batcher& b, const glm::mat4& t, float s);
    void _candy_cane(Batcher& b, const glm::mat4& t, float s);
    void _presents(Batcher& b, const glm::mat4& t);
};
