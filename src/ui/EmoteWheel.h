// The emote control of the play scene: a round button under the inventory button that opens a radial
// wheel with one slice per emote of the economy. Tap the button then a slice, or press the button, drag
// onto a slice and let go. It reads touches ahead of the widgets and the touch stick; while it is open
// every touch is its own.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <set>

#include "engine/core/Signal.h"
#include "engine/platform/Input.h"
#include "engine/text/Font.h"
#include "engine/ui/Control.h"

class Hud;

class EmoteWheel : public engine::Control {
public:
    static constexpr float BTN_D = 92.0f;
    static constexpr float WHEEL_R = 185.0f;
    static constexpr float DEAD_R = 52.0f;
    static constexpr float MARGIN = 12.0f;

    EmoteWheel();

    Hud* hud = nullptr;
    glm::vec2 btn_c{0.0f};  // the button's centre in this control's coordinates; the HUD sets it
    bool open = false;
    float _k = 0.0f;  // open amount, 0 closed .. 1 open (drawing scale)
    bool _pressing = false;
    int _press_finger = -1;
    glm::vec2 _press_pos{0.0f};
    bool _moved = false;
    int _hover = -1;
    engine::FontRef font;

    // Emote i was chosen; the wheel has closed already.
    engine::Signal<int> emote_chosen;

    glm::vec2 wheel_c() const;
    bool hit_button(glm::vec2 pos) const;
    bool blocks(glm::vec2 pos) const;
    int slice_at(glm::vec2 pos) const;
    void _set_open(bool v);

    // One raw input event (interface units); true when it is consumed.
    bool _on_touch(const engine::InputEvent& ev);

    void draw(engine::Canvas& c) override;
    bool gui_input(const engine::PointerEvent& ev) override;
    void enter_tree() override;
    void exit_tree() override;

private:
    int _count() const;
    int _slice_local(glm::vec2 local) const;
    bool _menu_open() const;
    void _choose(int i);
    glm::vec2 _extent() const;
    uint64_t _handler = 0;
    std::set<int> _taken;
};
