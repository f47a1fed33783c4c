// Gathers reported events into fixed time windows and gives at most one pulse strength per window.
#pragma once

class HapticCoalescer {
public:
    double window = 0.05;

    void add() {
        if (_count < 1000000) ++_count;
    }
    // Advances the window clock; the strength of the pulse due now, 0 for none. A long frame closes one
    // window only and carries the remainder into the next.
    double advance(double delta);
    // 0 for count <= 0, else min(1, 0.3 + 0.12 * (count - 1)).
    static double strength_for(int count);

    int count() const { return _count; }
    double elapsed() const { return _elapsed; }

private:
    int _count = 0;
    double _elapsed = 0.0;
};
