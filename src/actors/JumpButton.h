#pragma once
// The round jump button of touch screens: it jumps on touch-down and reports while it is held. It takes
// no pointer events through the interface's hit testing; it reads raw touches itself, ahead of the stick.
#include <glm/vec2.hpp>

#include "engine/core/Signal.h"
#include "engine/platform/Input.h"
#include "engine/ui/Control.h"

class JumpButton : public engine::Control {
public:
    static constexpr float HIT_SLACK = 12.0f;  // px beyond the drawn circle that still hit
    static constexpr int GESTURE_ORDER = -20;

    JumpButton();
    ~JumpButton() override;

    engine::Signal<> pressed;

    bool is_held() const { return _touch >= 0; }
    // Hidden (or under a hidden parent): never. Else within half the width plus 12 px of the centre.
    bool hit(glm::vec2 pos) const;
    // One raw touch in interface units; true when it took the touch-down.
    bool handle(const engine::InputEvent& ev);

    void draw(engine::Canvas& c) override;
    void enter_tree() override;
    void exit_tree() override;

private:
    int _touch = -1;
    uint64_t _handler = 0;
};
