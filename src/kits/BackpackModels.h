#pragma once
// The 3D backpack models, built from a model name and the row's colour into a caller's batch. Frame: the
// pack anchor on the wearer's back; straps at z about 0, the bag standing out toward +z, y up.
#include <array>
#include <glm/glm.hpp>
#include <string_view>

#include "kits/Batcher.h"

class BackpackModels {
public:
    static constexpr std::array<std::string_view, 12> MODELS = {"satchel", "sack", "rucksack", "case",
                                                                "chest",   "jet",  "crystal",  "wings",
                                                                "vault",   "core", "rift",     "galaxy"};

    // The straps, then the model named exactly `model`; any other name builds the satchel.
    static void build(Batcher& b, std::string_view model, glm::vec4 col);
    static void _straps(Batcher& b, glm::vec4 col);

private:
    static void _satchel(Batcher& b, glm::vec4 col);
    static void _sack(Batcher& b, glm::vec4 col);
    static void _rucksack(Batcher& b, glm::vec4 col);
    static void _case(Batcher& b, glm::vec4 col);
    static void _chest(Batcher& b, glm::vec4 col);
    static void _jet(Batcher& b, glm::vec4 col);
    static void _crystal(Batcher& b, glm::vec4 col);
    static void _wings(Batcher& b, glm::vec4 col);
    static void _vault(Batcher& b, glm::vec4 col);
    static void _core(Batcher& b, glm::vec4 col);
    static void _rift(Batcher& b, glm::vec4 col);
    static void _galaxy(Batcher& b, glm::vec4 col);
};
