// A landing: the frame in which the player's grounded state turns from false to true. Each small game
// keeps its own, so each sees every landing once.
#pragma once

struct Landing {
    bool was_grounded = true;

    bool step(bool grounded) {
        bool landed = grounded && !was_grounded;
        was_grounded = grounded;
        return landed;
    }
};
