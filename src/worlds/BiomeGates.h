#pragma once
// The biome gates on the home meadow's rim, with their labels and barriers, and the signposts by the plaza:
// a builder the meadow owns, writing the meadow's batches, colliders and obstacles. Afterwards it opens and
// closes the gates for the game scene and gives their records to the minimap and the scene.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

namespace engine {
class Label3D;
class MeshInstance3D;
class Rng;
}  // namespace engine

struct GateRecord {
    int b = 0;
    glm::vec2 pos{0.0f};
    glm::vec2 dir{0.0f};
    engine::MeshInstance3D* barrier = nullptr;
    engine::Label3D* label = nullptr;
};

struct SignRecord {
    int b = 0;
    glm::vec2 pos{0.0f};
    engine::Label3D* label = nullptr;
};

class BiomeGates : private DistrictDraws {
public:
    // It draws from rng, the meadow's one generator, in the build's order.
    BiomeGates(MeadowWorld& meadow, engine::Rng& rng);

    // The build steps, each at its place in the meadow's order.
    void build_gates();
    void build_signs();
    // Shows biome b's gate open (its name) or locked (barrier and price); other indices do nothing.
    void set_gate_open(int b, bool open);

    // Indexed by biome; entry 0 stays empty (the home meadow has no gate).
    const std::vector<GateRecord>& gates() const { return _gates; }
    const std::vector<SignRecord>& signs() const { return _signs; }

    // A price as the labels write it: 950, 3K, 1.5M.
    static std::string fmt(double n);

private:
    MeadowWorld& _w;

    std::vector<GateRecord> _gates;
    std::vector<SignRecord> _signs;

    void _build_gate(int b);
    void _build_sign(int b);
};
