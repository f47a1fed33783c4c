/*
 * Decides whether a landing hits the bank's top and counts the stomps until it bursts; during the
 * cooldown a stomp only squashes it and is not counted.
 */
#include "scene/PiggyBank.h"

#include <cmath>

#include "engine/core/Format.h"
#include "scene/Countdown.h"

bool PiggyBank::on_top(glm::vec3 top, glm::vec3 p) {
    return std::abs(p.x - top.x) < HALF_X && std::abs(p.z - top.z) < HALF_Z && p.y > top.y - BELOW_TOP;
}

PiggyBank::Stomp PiggyBank::stomp(double wait, int stomps) {
    if (wait > 0) return Stomp::SQUASH;
    ++count;
    label_t = 0.0;
    // With 3 stomps needed, the first two return SPILL and the third returns BURST and clears the
    // count.
    if (count >= Countdown::at_least_one(stomps)) {
        count = 0;
        return Stomp::BURST;
    }
    return Stomp::SPILL;
}

std::string PiggyBank::label(double wait, int stomps) const {
    if (wait > 0) return "GIANT PIGGY BANK\nREFILLS IN " + Countdown::ms(wait);
    return engine::strf("GIANT PIGGY BANK\nJUMP ON IT!  %d/%d", count, Countdown::at_least_one(stomps));
}
