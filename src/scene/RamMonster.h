// The RAM monster's rule: landings on its tables feed it; the configured number of feeds fills it for a
// payout, then it sinks into its pit for the cooldown. Also the head, hatch and pile animation values the
// scene applies to the room's nodes.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "scene/Landing.h"

class RamMonster {
public:
    static constexpr float OUT_Y = 1.7f, TILT = -0.75f, PEEK_Y = 0.9f, SUNK_Y = -6.5f;
    static constexpr float NEAR = 40.0f;

    int count = 0;
    Landing landing;
    double label_t = 0.0;
    double awake = 0.0;
    double chomp = 0.0;
    double open_t = 0.0;
    float yaw = 0.0f;
    float hatch = 1.0f;

    enum class Feed { FULL, FED, LAST };
    // One landing on a table; `stomps` is the rule's count (at least 1).
    Feed feed(double wait, int stomps);
    // The timers of a frame: the raised head, the chewing and the wide-open jaw run down.
    void decay(double delta);
    // Target height of the head: sunk while full, raised while awake, else peeking.
    float head_target(double wait) const;
    // The turn the head wants toward a player at d (the player's (x, z) minus the head's): straight ahead
    // when the player stands almost on it, else the bearing, clamped to what the neck allows.
    static float head_want(glm::vec2 d);
    // Turns the head toward `want` along the shorter arc by the fraction w.
    void turn(float want, float w);
    // The jaw's wanted opening: wide while the bite lasts, else a small chew.
    float jaw_want() const;
    // The chewing squash, 0 at rest and 1 mid-bite.
    float squash() const;
    // Moves the hatch toward open (hungry, or the head still above -3.5) or closed.
    void step_hatch(double wait, float head_y, double delta);
    float door_slide(float pit_r) const;
    float door_dy() const;
    bool doors_visible() const { return hatch < 0.97f; }
    // How much of each table's pile is left: 0 while full.
    float pile_left(double wait, int stomps) const;
    std::string label(double wait, int stomps) const;
};
