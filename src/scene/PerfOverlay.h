// Frame rate and costs of the play scene: a compact frame counter at the top of the screen and a detailed
// overlay (frame times, script and render costs, draw statistics, players, flying coins, ping time and
// display geometry). Both hidden in a normal run: QUILLORY_FPS shows the counter, QUILLORY_PERF the overlay
// (and prints its text every 2 s as a "[perf]" line); F3 or a third finger toggles the overlay.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "engine/platform/Window.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"

class Main;

class PerfOverlay : public engine::CanvasLayer {
public:
    static constexpr int LAYER = 50;
    // Shows the compact counter without QUILLORY_FPS (a build-time switch).
    static constexpr bool DEV_FPS = false;

    PerfOverlay();
    ~PerfOverlay() override;

    Main* main = nullptr;
    int rtt_ms = -1;
    engine::Label* compact = nullptr;
    double _c_acc = 0.0, _c_worst = 0.0;
    int _c_frames = 0;
    engine::Label* _label = nullptr;
    double _acc = 0.0, _worst = 0.0;
    int _frames = 0;
    bool _print = false;

    // What one report shows.
    struct Sample {
        double acc = 0.0, worst = 0.0;
        int frames = 0;
        double script_ms = 0.0, cpu_ms = 0.0, gpu_ms = 0.0;
        int draws = 0, objects = 0;
        int64_t prims = 0, shadow_prims = 0;  // triangles of the main pass and of the shadow pass
        int64_t depth_prims = 0;              // of the depth pre-pass
        int players = 1, drawn = 0, flyers = 0;
        int rtt_ms = -1;
        std::string driver;
        glm::ivec2 win{0}, screen{0};
        glm::vec2 vp{0.0f};
        engine::IRect safe;
        float scale = 1.0f;
        int orient = 0;
    };
    // The detailed text: seven lines.
    static std::string report(const Sample& s);
    // "%d FPS   %.1f ms   max %.1f" of a window of frames.
    static std::string compact_text(double acc, int frames, double worst);
    // Green under 12 ms, yellow under 20 ms, else red.
    static engine::Color compact_color(double ms);

    void ready() override;
    void process(double dt) override;
    // F3 (not a repeat) or a third finger toggles the overlay; never consumes the event.
    bool on_input(const engine::InputEvent& ev);

private:
    Sample _sample() const;
    void _build_labels();
    uint64_t _gesture = 0;
};
