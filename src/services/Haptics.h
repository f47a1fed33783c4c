// Vibration: pickups are gathered by a HapticCoalescer and become at most one short pulse per window.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "HapticCoalescer.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"

class Haptics : public engine::Object {
public:
    static constexpr int MIN_MS = 8, MAX_MS = 20;
    static constexpr int IOS_MIN_MS = 9, IOS_MAX_MS = 17;
    static constexpr double IOS_MIN_AMP = 0.45, IOS_MAX_AMP = 0.5;
    static constexpr double IOS_WINDOW = 0.035;

    // The platform's vibration call.
    class Motor {
    public:
        virtual ~Motor() = default;
        virtual void vibrate(int duration_ms, double amplitude) = 0;
    };
    // Desktop has no motor: the calls are only remembered (the newest 64), nothing vibrates.
    class RecordingMotor : public Motor {
    public:
        struct Call {
            int ms;
            double amplitude;
        };
        void vibrate(int duration_ms, double amplitude) override;
        std::vector<Call> calls;
    };

    struct Platform {
        bool ios = false;
        bool can_vibrate = false;
    };
    // The platform of this build: desktop builds cannot vibrate.
    static Platform this_platform();

    explicit Haptics(Platform platform = this_platform(), std::unique_ptr<Motor> motor = nullptr);

    // "vibration" setting.
    bool enabled = true;
    engine::Signal<double> pulsed;

    void on_pickup() { _coalescer.add(); }
    // Every rendered frame.
    void process(double delta);

    double window() const { return _coalescer.window; }
    void set_window(double seconds);
    bool ios() const { return _platform.ios; }
    bool can_vibrate() const { return _platform.can_vibrate; }
    Motor& motor() { return *_motor; }
    const HapticCoalescer& coalescer() const { return _coalescer; }

    static int duration_for(double strength, bool ios = false);
    static double amplitude_for(double strength, bool ios = false);

private:
    Platform _platform;
    std::unique_ptr<Motor> _motor;
    HapticCoalescer _coalescer;
};
