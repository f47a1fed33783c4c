/*
 * Turns gathered pickups into vibration calls. process() feeds the frame time to the coalescer,
 * announces a resulting strength through the pulsed signal, and then drives the motor if the
 * platform and the setting allow it. Strength is mapped to a length and an amplitude, with
 * narrower ranges on iOS.
 */
#include "Haptics.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Page.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace {

// NaN and both infinities become 0, so a broken strength gives the weakest pulse.
double clamp01(double s) {
    return std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 0.0;
}

// A browser's vibration takes a length only.
class PageMotor : public Haptics::Motor {
public:
    explicit PageMotor(engine::Page& page) : _page(page) {}
    void vibrate(int duration_ms, double) override { _page.vibrate(duration_ms); }

private:
    engine::Page& _page;
};

// Without a browser page pulses are only recorded; real native vibration needs a motor passed to
// the constructor.
std::unique_ptr<Haptics::Motor> default_motor() {
    if (engine::Page* page = engine::browser_page()) return std::make_unique<PageMotor>(*page);
    return std::make_unique<Haptics::RecordingMotor>();
}

}  // namespace

void Haptics::RecordingMotor::vibrate(int duration_ms, double amplitude) {
    if (calls.size() >= 64) calls.erase(calls.begin());
    calls.push_back({duration_ms, amplitude});
}

Haptics::Platform Haptics::this_platform() {
    Platform p;
#if defined(__ANDROID__)
    p.can_vibrate = true;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    p.ios = true;
    p.can_vibrate = true;
#endif
    // A web build asks the browser: a phone's or tablet's browser vibrates, a desktop's does not.
    if (engine::Page* page = engine::browser_page()) {
        p.ios = page->on_ios();
        p.can_vibrate = page->on_phone();
    }
    return p;
}

Haptics::Haptics(Platform platform, std::unique_ptr<Motor> motor)
    : _platform(platform), _motor(motor ? std::move(motor) : default_motor()) {
    if (_platform.ios) set_window(IOS_WINDOW);
}

void Haptics::set_window(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) _coalescer.window = seconds;
}

void Haptics::process(double delta) {
    double strength = _coalescer.advance(delta);
    if (strength <= 0) return;
    // Emitted before the checks, so listeners hear of pulses even when vibration is off or
    // impossible.
    pulsed.emit(strength);
    if (!_platform.can_vibrate || !enabled) return;
    if (_platform.ios)
        _motor->vibrate(duration_for(strength, true), amplitude_for(strength, true));
    else
        _motor->vibrate(duration_for(strength), strength);
}

// One pickup has strength 0.3: 8 + 12 * 0.3 = 11.6 gives 12 ms, on iOS 9 + 8 * 0.3 = 11.4 gives 11
// ms.
int Haptics::duration_for(double strength, bool ios) {
    double lo = ios ? IOS_MIN_MS : MIN_MS;
    double hi = ios ? IOS_MAX_MS : MAX_MS;
    return int(std::lround(lo + (hi - lo) * clamp01(strength)));
}

double Haptics::amplitude_for(double strength, bool ios) {
    double s = clamp01(strength);
    return ios ? IOS_MIN_AMP + (IOS_MAX_AMP - IOS_MIN_AMP) * s : s;
}
