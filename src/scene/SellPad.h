// The sell pad's rules: the sale cadence (once a second; online never again while an earlier sale is
// unanswered), the ring pulse, where the guide arrow lies and when the full-backpack card shows.
#pragma once

#include <glm/glm.hpp>

class SellPad {
public:
    static constexpr int MAX_SALE_COINS = 14;
    static constexpr double SALE_EVERY = 1.0;
    // An unanswered sale stops blocking after this long (a lost reply must not end selling for good).
    static constexpr double ANSWER_WAIT = 5.0;

    struct Frame {
        double delta = 0.0;
        int bag_n = 0;
        bool on_pad = false;
        bool offline = true;
        bool online = false;  // the play connection is open
    };
    // One frame: true when a sale happens now (the cooldown is then restarted).
    bool step(const Frame& f);
    // Online: the server's state record arrived (or the connection started over): the sale is answered.
    void answered() { _awaiting = 0.0; }
    bool awaiting() const { return _awaiting > 0.0; }

    // Ring scale factor at time t (seconds).
    static float ring_pulse(double t, bool full);

    // The arrow's place and yaw, lying 1.55 to 1.85 m from the player toward `to` (ground direction).
    struct ArrowPose {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
    };
    static ArrowPose arrow_pose(glm::vec3 player, glm::vec3 to, double t);
    // Shown when the backpack is full, the player is away from the pad and no level switch runs.
    static bool arrow_shown(bool full, float dist_to_pad, float pad_r, bool switching);
    // The "BACKPACK FULL!" card: never in the tutorial, else with the arrow while no shop is open.
    static bool card_shown(bool tutorial, bool arrow_visible, bool panel_visible);

    double cd = 0.0;

private:
    double _awaiting = 0.0;  // seconds left to wait for the answer of the last online sale
};
