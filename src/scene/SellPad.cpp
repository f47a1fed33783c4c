#include "scene/SellPad.h"

#include <cmath>

bool SellPad::step(const Frame& f) {
    cd -= f.delta;
    if (_awaiting > 0.0) _awaiting -= f.delta;
    if (cd > 0.0 || f.bag_n <= 0 || !f.on_pad) return false;
    if (!f.offline && !f.online) return false;
    // The backpack online empties only with the server's next state record; until it arrives the
    // predicted count is still above 0 and the same coins would be sold (and shown) again.
    if (!f.offline && _awaiting > 0.0) return false;
    cd = SALE_EVERY;
    if (!f.offline) _awaiting = ANSWER_WAIT;
    return true;
}

float SellPad::ring_pulse(double t, bool full) {
    return float(full ? 1.0 + std::sin(t * 6.0) * 0.06 : 1.0 + std::sin(t * 2.5) * 0.03);
}

SellPad::ArrowPose SellPad::arrow_pose(glm::vec3 player, glm::vec3 to, double t) {
    ArrowPose a;
    glm::vec3 d(to.x, 0.0f, to.z);
    float len = glm::length(d);
    glm::vec3 dir = len > 1e-6f ? d / len : glm::vec3(0.0f, 0.0f, 1.0f);
    a.pos = player + dir * float(1.7 + std::sin(t * 6.0) * 0.15) + glm::vec3(0.0f, 0.15f, 0.0f);
    a.yaw = std::atan2(dir.x, dir.z);
    return a;
}

bool SellPad::arrow_shown(bool full, float dist_to_pad, float pad_r, bool switching) {
    return full && dist_to_pad > pad_r + 1.0f && !switching;
}

bool SellPad::card_shown(bool tutorial, bool arrow_visible, bool panel_visible) {
    return !tutorial && arrow_visible && !panel_visible;
}
