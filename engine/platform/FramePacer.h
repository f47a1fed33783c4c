#pragma once
// How long the frame loop waits after a frame, so that it runs at the display's refresh rate where vertical
// sync is not in effect: refused by the driver, or accepted but not throttling (frames come far faster than
// the display refreshes, as on a virtual display). Uncapped, it never waits.
namespace engine {

class FramePacer {
public:
    // Frames a second to keep to; 0 or less (unknown): 60.
    void set_rate(double hz) { _period = 1.0 / (hz > 0.0 ? hz : 60.0); }
    double rate() const { return 1.0 / _period; }
    void set_uncapped(bool on) { _uncapped = on; }
    bool uncapped() const { return _uncapped; }
    // False once frames with vertical sync on have come too fast for it to be in effect.
    bool vsync_effective() const { return _vsync_effective; }

    // Seconds to wait after a frame that began at frame_start and ended at now (clock seconds); vsync_on:
    // the swap interval was accepted.
    double wait_after(double frame_start, double now, bool vsync_on);

    // Frames in a row at under half the period that show vertical sync is not throttling.
    static constexpr int FAST_FRAMES = 30;

private:
    double _period = 1.0 / 60.0;
    bool _uncapped = false;
    bool _vsync_effective = true;
    int _fast = 0;
    double _last_start = -1.0;
    double _target = -1.0;
};

}  // namespace engine
