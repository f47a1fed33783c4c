/*
 * Holds the avatar's yaw: press and drag control it while a finger is tracked, and step moves it
 * after release.
 */
#include "ui/MenuTurn.h"

#include <algorithm>

#include "kits/Angles.h"

namespace {}

void MenuTurn::press(int index) {
    if (finger != -1) return;
    finger = index;
    spin = 0.0;
    idle = 0.0;
}

void MenuTurn::release(int index) {
    if (index == finger) finger = -1;
}

bool MenuTurn::drag(int index, double dx, double vx, double vp_w) {
    if (finger == -1 || index != finger) return false;
    double k = RAD_PER_VP / std::max(vp_w, 1.0);
    yaw += dx * k;
    // Averaging with the old spin softens jerky events: from 0, a speed of 2 rad/s gives 1.
    spin = (spin + vx * k) * 0.5;
    idle = 0.0;
    return true;
}

double MenuTurn::nearest_front() const {
    return front + TAU_D * std::round((yaw - front) / TAU_D);
}

void MenuTurn::step(double dt) {
    if (finger != -1) return;
    yaw += spin * dt;
    spin *= std::exp(-DECAY * dt);
    idle += dt;
    if (idle > IDLE_WAIT && std::abs(spin) < SLOW_SPIN)
        yaw += (nearest_front() - yaw) * (1.0 - std::exp(-EASE * dt));
}
