// Turning the menu's showcase avatar with one finger: the tracked finger sets the turn and the spin, a
// released spin coasts and slows, and an idle avatar swings back to face the camera by the shortest way.
#pragma once

#include <cmath>

class MenuTurn {
public:
    static constexpr double DECAY = 2.6;       // spin falls by e^(-DECAY t)
    static constexpr double IDLE_WAIT = 3.0;   // seconds untouched before the swing back
    static constexpr double SLOW_SPIN = 0.4;   // rad/s under which the swing back may start
    static constexpr double EASE = 1.6;        // rate of the swing back
    static constexpr double RAD_PER_VP = 7.0;  // radians per screen width of drag

    explicit MenuTurn(double front) : front(front), yaw(front) {}

    double front;
    double yaw;
    double spin = 0.0;
    double idle = 0.0;
    int finger = -1;

    // A finger down on the stage; it is tracked when none is.
    void press(int index);
    // Tracking ends for the tracked finger; the spin stays.
    void release(int index);
    // The tracked finger moved by dx pixels at vx pixels per second on a screen vp_w wide. True when the
    // drag was the tracked finger's.
    bool drag(int index, double dx, double vx, double vp_w);
    void step(double dt);
    // The front-facing turn nearest to yaw: front + 2 pi n.
    double nearest_front() const;
};
