#pragma once
// The floating thumbstick of touch screens: it appears wherever a finger touches down outside the
// interface, steers the local player through `output`, and reports short taps. It reads raw touches
// before the interface's controls do and lets every pointer event through to them.
#include <glm/vec2.hpp>

#include "engine/core/Signal.h"
#include "engine/platform/Input.h"
#include "engine/ui/Control.h"

class TouchBlocker;

class TouchStick : public engine::Control {
public:
    static constexpr float RADIUS = 95.0f;  // the base; the knob's travel
    static constexpr float KNOB = 44.0f;
    static constexpr float DEAD_ZONE = 0.12f;
    static constexpr float TAP_MOVE_PX = 14.0f;
    static constexpr int TAP_MS = 350;
    // Raw-touch order: after the jump button, which takes its own touches first.
    static constexpr int GESTURE_ORDER = -10;

    TouchStick();
    ~TouchStick() override;

    const TouchBlocker* hud = nullptr;  // asked which touches belong to the interface
    glm::vec2 output{0.0f};             // x right, y down the screen: zero, or of length 0.12 to 1
    engine::Signal<glm::vec2> tapped;   // where the finger lifted

    bool is_active() const { return _touch >= 0; }
    // One raw touch or drag in interface units; never consumes it.
    bool handle(const engine::InputEvent& ev);

    void draw(engine::Canvas& c) override;
    void enter_tree() override;
    void exit_tree() override;

    glm::vec2 base() const { return _base; }
    glm::vec2 knob() const { return _knob; }

private:
    int _touch = -1;
    glm::vec2 _base{0.0f}, _knob{0.0f};
    int64_t _down_ms = 0;
    float _moved = 0.0f;
    uint64_t _handler = 0;
};
