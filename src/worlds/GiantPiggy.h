#pragma once
// The piggy-bank biome "penny": a builder the meadow owns. It stands the coin towers and the giant piggy
// bank with its coin-stack steps and scatters piggies, money trees, coin stacks and gold bars, writing the
// meadow's chunk batches, colliders, obstacles, gifts and tower list. Afterwards it exposes the giant
// piggy's node, label and centre, which the game scene drives.
#include <glm/glm.hpp>

#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

class Batcher;
namespace engine {
class Label3D;
class MeshInstance3D;
class Rng;
}  // namespace engine

class GiantPiggy : private DistrictDraws {
public:
    static constexpr float INF = MeadowWorld::INF;
    static constexpr float PIGGY_S = 5.0f;

    // It draws from rng, the meadow's one generator, in the build's order.
    GiantPiggy(MeadowWorld& meadow, engine::Rng& rng);

    // The build steps, each at its place in the meadow's order; scatter fills the biome b.
    void build_coin_towers();
    void build_giant_piggy();
    void scatter(int b);

    // What the game scene drives: the piggy's centre (unset without the biome), node and label.
    glm::vec3 piggy_pos{INF, INF, INF};
    engine::MeshInstance3D* piggy_node = nullptr;
    engine::Label3D* piggy_label = nullptr;

private:
    MeadowWorld& _w;

    void _coin_columns(Batcher& b, const glm::mat4& t);
    void _piggy(Batcher& b, const glm::mat4& t, float s);
    void _money_tree(Batcher& b, const glm::mat4& t, float s);
    float _coin_stacks(Batcher& b, const glm::mat4& t);
    void _gold_bars(Batcher& b, const glm::mat4& t);
};
