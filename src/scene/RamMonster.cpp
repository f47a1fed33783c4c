/*
 * A landing raises the count and sets the timers, decay runs them down, and the remaining methods
 * turn timers, count and cooldown into poses and texts. A positive wait overrides the rest: no
 * feeding, a sunk head, an empty pile.
 */
#include "scene/RamMonster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "scene/Countdown.h"

RamMonster::Feed RamMonster::feed(double wait, int stomps) {
    if (wait > 0) return Feed::FULL;
    ++count;
    awake = 2.5;
    open_t = 0.42;
    label_t = 0.0;
    if (count >= Countdown::at_least_one(stomps)) {
        count = 0;
        awake = 4.0;
        return Feed::LAST;
    }
    return Feed::FED;
}

void RamMonster::decay(double delta) {
    double d = std::max(0.0, delta);
    awake = std::max(0.0, awake - d);
    chomp = std::max(0.0, chomp - 3.0 * d);
    open_t = std::max(0.0, open_t - d);
}

float RamMonster::head_want(glm::vec2 d) {
    // Written as a negated comparison so that a NaN distance also gives 0.
    if (!(glm::length(d) > 0.5f)) return 0.0f;
    return std::clamp(std::atan2(d.x, d.y), -1.3f, 1.3f);
}

void RamMonster::turn(float want, float w) {
    constexpr float TAU = 6.28318530717958647692f;
    float diff = std::fmod(want - yaw, TAU);
    // Takes the signed shorter way round. For diff = 4, fmod(8, 6.283) - 4 is about -2.283, so the
    // head turns back instead of 4 forward.
    float shortest = std::fmod(2.0f * diff, TAU) - diff;
    yaw += shortest * std::clamp(w, 0.0f, 1.0f);
}

float RamMonster::jaw_want() const {
    if (open_t > 0) return 0.5f;
    return float(0.12 * chomp * std::sin(3.0 * 3.14159265358979323846 * chomp));
}

float RamMonster::squash() const {
    return float(std::sin(3.14159265358979323846 * chomp));
}

float RamMonster::head_target(double wait) const {
    if (wait > 0) return SUNK_Y;
    return awake > 0 ? OUT_Y : PEEK_Y;
}

void RamMonster::step_hatch(double wait, float head_y, double delta) {
    // The hatch stays open until the sinking head has passed -3.5, so the doors do not close over
    // it.
    float want = (!(wait > 0) || head_y > -3.5f) ? 1.0f : 0.0f;
    float step = 1.5f * float(std::max(0.0, delta));
    hatch = want > hatch ? std::min(want, hatch + step) : std::max(want, hatch - step);
}

float RamMonster::door_slide(float pit_r) const {
    // The slide starts only at a hatch of 0.25, where door_dy has finished lowering the doors from
    // 0.09 to -0.08; closing runs the other way.
    float t = std::clamp((hatch - 0.25f) / 0.75f, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t) * (pit_r + 0.45f);
}

float RamMonster::door_dy() const {
    float k = std::clamp(4.0f * hatch, 0.0f, 1.0f);
    return 0.09f + (-0.08f - 0.09f) * k;
}

float RamMonster::pile_left(double wait, int stomps) const {
    if (wait > 0) return 0.0f;
    return std::clamp(1.0f - float(count) / float(Countdown::at_least_one(stomps)), 0.0f, 1.0f);
}

std::string RamMonster::label(double wait, int stomps) const {
    if (wait > 0) return "RAM MONSTER\nFULL - HUNGRY IN " + Countdown::ms(wait);
    return engine::strf("RAM MONSTER\nJUMP ON THE TABLES!  %d/%d", count, Countdown::at_least_one(stomps));
}
