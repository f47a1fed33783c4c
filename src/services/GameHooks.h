// The services Game reaches without depending on them: analytics, sound, vibration, the interface's
// fallback font and the platform's window and keyboard. Every hook is optional; an empty one does nothing,
// so Game runs headless (tests, the stand-in server).
#pragma once

#include <functional>
#include <string>

#include "engine/core/Json.h"

namespace engine {
class Window;
class Input;
class MainLoop;
}  // namespace engine

struct GameHooks {
    // Analytics.track(event, props), Analytics.sold(units, value), Analytics.set_enabled(on).
    std::function<void(const std::string& event, const engine::Json& props)> track;
    std::function<void(int units, double value)> sold;
    std::function<void(bool on)> analytics_set_enabled;
    // Sfx.play(event).
    std::function<void(const std::string& event)> play_sound;
    // Sfx.enabled and Sfx.set_coin_sound; Haptics.enabled.
    std::function<void(bool enabled, int coin_sound)> apply_sound;
    std::function<void(bool enabled)> apply_haptics;
    // Makes the look kit's title font the interface's fallback font.
    std::function<void()> set_fallback_font;
    // The interface's scale factor.
    std::function<void(double scale)> set_ui_scale;

    // Platform pieces, nullptr when absent (headless).
    engine::Window* window = nullptr;
    engine::Input* input = nullptr;
    engine::MainLoop* loop = nullptr;
    // Device facts for the window and interface-scale fit.
    bool mobile = false;  // phone or tablet
    bool web = false;
    // The run writes its frames to a movie file, with the project's window-size override (0 = none).
    bool movie = false;
    int movie_w = 0, movie_h = 0;
};
