#pragma once
// The one clock everything reads: monotonic seconds for timers and cooldowns, Unix seconds for
// ready times. Tests install a ManualClock and move time themselves.

#include <cstdint>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() = 0;        // monotonic seconds
    virtual double unix_time() = 0;  // seconds since 1970-01-01 UTC
    virtual int64_t ticks_msec();    // now() in whole milliseconds
};

// Real time: steady clock counted from the first use, system clock for Unix time.
class SystemClock : public Clock {
public:
    double now() override;
    double unix_time() override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(double now = 0.0, double unix_time = 1700000000.0) : _now(now), _unix(unix_time) {}
    ~ManualClock() override;  // uninstalls itself if it is the current clock

    double now() override { return _now; }
    double unix_time() override { return _unix; }
    // Moves both the monotonic and the Unix time; negative steps are ignored (monotonic).
    void advance(double seconds);
    void set_unix_time(double unix_time) { _unix = unix_time; }

private:
    double _now;
    double _unix;
};

Clock& clock();
// nullptr goes back to the real clock. The caller keeps ownership.
void set_clock(Clock* c);

}  // namespace engine
