// The magnet's pace: at most one pull per interval of the equipped magnet's rate, never more than one a
// frame, and none while the backpack plus the own coins in flight is at capacity.
#pragma once

class PullLimiter {
public:
    // Time toward the next pull, never more than one interval.
    double timer = 0.0;

    // Not placed yet or the intro still runs: the timer starts over.
    void hold() { timer = 0.0; }
    // One frame: true when a pull may be tried now. A refused try (no coin in range, no free flyer)
    // leaves the timer full, so the first frame with a coin pulls at once.
    bool ready(double delta, double rate, int bag_n, int in_flight, int capacity);
    // A coin left: one interval is spent.
    void spend() { timer -= _interval; }

private:
    double _interval = 1.0;
};
