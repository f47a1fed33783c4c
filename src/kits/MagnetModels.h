#pragma once
// The 3D magnet models, built from a model name and the row's body and tip colours into a caller's batch.
// Frame: flat in the x-z plane, poles toward -z (to about z = -0.6), grip end toward +z.
#include <array>
#include <glm/glm.hpp>
#include <string_view>

#include "kits/Batcher.h"

class MagnetModels {
public:
    static constexpr std::array<std::string_view, 19> MODELS = {
        "horseshoe", "fork",    "ring",  "claw",  "coil",  "star",   "orb",    "bar",   "dual",       "bolt",
        "sunring",   "trident", "wings", "crown", "comet", "kraken", "galaxy", "prism", "singularity"};

    // The model named exactly `model`; any other name builds the horseshoe.
    static void build(Batcher& b, std::string_view model, glm::vec4 body, glm::vec4 tip);
    // A box of width th, height 1.1 th and length 1.2 |p1 - p0| centred between the points, its length
    // along the segment. Equal points add nothing: there is no direction to lay it along.
    static void _seg(Batcher& b, glm::vec3 p0, glm::vec3 p1, float th, glm::vec4 col);

private:
    // n segments joining c + turn (r cos a, 0, r sin a) for a from a0 to a1.
    static void _arc(Batcher& b, int n, float th, float r, glm::vec3 c, float a0, float a1, glm::vec4 col,
                     const glm::mat3& turn = glm::mat3(1.0f));

    static void _horseshoe(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _fork(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _ring(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _claw(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _coil(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _star(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _orb(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _bar(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _dual(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _bolt(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _sunring(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _trident(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _wings(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _crown(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _comet(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _kraken(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _galaxy(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _prism(Batcher& b, glm::vec4 body, glm::vec4 tip);
    static void _singularity(Batcher& b, glm::vec4 body, glm::vec4 tip);
};
