#pragma once
// The avatar: bare body with head and face, arms, legs, and every wearable piece, built into a caller's
// batch. Body space has its origin at the hip pivot; +y up, the figure faces -z, +x is its right side.
#include <array>
#include <glm/glm.hpp>
#include <string_view>

#include "kits/Batcher.h"

class OutfitModels {
public:
    static const glm::vec4 C_SKIN;
    static const glm::vec4 C_SKIN_D;
    static const glm::vec4 C_DARK;
    static const glm::vec4 C_HAIR;
    static const glm::vec4 C_UNDIES;
    static const glm::vec4 C_UNDIES_BAND;
    static const glm::vec4 C_GOLD;
    static const glm::vec4 C_WHITE;

    static constexpr glm::vec3 HEAD{0.0f, 0.98f, 0.0f};
    static constexpr glm::vec3 SHOULDER_R{0.4f, 0.55f, 0.0f};
    static constexpr glm::vec3 HAND_R{0.34f, 0.44f, -0.5f};
    static constexpr glm::vec3 SHOULDER_L{-0.4f, 0.55f, 0.0f};
    static constexpr glm::vec3 HAND_L{-0.17f, -0.4f, 0.03f};      // shoulder space
    static constexpr glm::vec3 HAND_R_DOWN{0.17f, -0.4f, 0.03f};  // shoulder space
    static constexpr glm::vec3 FOOT{0.0f, -0.53f, -0.06f};        // hip-joint space: every shoe's centre

    static constexpr std::array<std::string_view, 10> HATS = {
        "beanie", "cap", "hardhat", "cowboy", "tophat", "viking", "pirate", "wizard", "crown", "halo"};
    static constexpr std::array<std::string_view, 10> SHOES = {
        "flipflop", "sneaker", "boot", "runner", "hiker", "skate", "rocket", "lightning", "cloud", "winged"};

    static void body(Batcher& b, bool hair = true, bool right_arm = true);
    static void arm(Batcher& b);
    static void arm_r(Batcher& b);
    static void shirt(Batcher& b, glm::vec4 col, bool right_sleeve = true);
    static void sleeve(Batcher& b, glm::vec4 col);
    static void sleeve_r(Batcher& b, glm::vec4 col);
    static void pants_top(Batcher& b, glm::vec4 col);
    static void leg(Batcher& b);
    static void pants_leg(Batcher& b, glm::vec4 col);
    // A name outside HATS or SHOES adds nothing.
    static void hat(Batcher& b, std::string_view model, glm::vec4 col);
    static void shoe(Batcher& b, std::string_view model, glm::vec4 col);

    // The orientation whose -z axis runs along v (up hint +y, or -z for a nearly vertical v).
    static glm::mat3 _limb_frame(glm::vec3 v);
    static void _limb(Batcher& b, glm::vec3 s, glm::vec3 h);
    static void _sleeve(Batcher& b, glm::vec3 s, glm::vec3 h, glm::vec4 col);
};
