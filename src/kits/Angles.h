#pragma once
// The angle constants of the game code: a half turn, a whole turn and one degree in radians, in float,
// and the half and whole turn in double for the sums the game keeps in double.
#include <glm/gtc/constants.hpp>
#include <numbers>

inline constexpr float PI = glm::pi<float>();
inline constexpr float TAU = glm::two_pi<float>();
inline constexpr float DEG = PI / 180.0f;

inline constexpr double PI_D = std::numbers::pi;
inline constexpr double TAU_D = 2.0 * std::numbers::pi;
