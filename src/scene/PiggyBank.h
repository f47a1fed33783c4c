// The giant piggy bank's rule: landings on its back count as stomps; the configured number of stomps
// bursts it for a payout, then it refills for its cooldown. The scene plays the effects.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "scene/Landing.h"

class PiggyBank {
public:
    static constexpr float HALF_X = 2.9f, HALF_Z = 3.6f, BELOW_TOP = 0.4f;

    int count = 0;
    Landing landing;
    double label_t = 0.0;

    enum class Stomp { SQUASH, SPILL, BURST };

    // The player stands on the bank's back (its top middle at top).
    static bool on_top(glm::vec3 top, glm::vec3 p);
    // One landing on the back: while refilling only a squash; else the count rises and the last stomp of
    // `stomps` (at least 1) bursts the bank and starts the count again.
    Stomp stomp(double wait, int stomps);
    std::string label(double wait, int stomps) const;
};
