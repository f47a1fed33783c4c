// The biome gates and signposts of the live world as the scene reads them: which locked gate the player
// stands at (from the home side), and what a signpost says.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace Gates {

constexpr float NEAR = 5.0f;       // gate window range
constexpr float SIGN_NEAR = 4.5f;  // signpost range

// The biome index of the locked gate the player stands at, 0 for none; pos is indexed by biome (entry 0
// unused). Only from inside the home meadow (r_start + 0.5 of the centre); the last match wins.
int gate_at(const std::vector<glm::vec2>& pos, glm::vec2 me, float r_start,
            const std::function<bool(int)>& unlocked);

// "NAME\nUNLOCKED" or "NAME\n$price".
std::string sign_text(const std::string& name, bool unlocked, double cost);

}  // namespace Gates

namespace Roofs {

constexpr float MARGIN = 0.2f;

// The rectangle (x, z, width, depth), grown by MARGIN on every side, holds p.
bool inside(glm::vec4 rect, glm::vec2 p);

}  // namespace Roofs
