// The rising 3D text popups of the play scene (landed coins, sales, rewards, "UPGRADED!"): at most ten
// labels, reused once hidden, and the batching of landed coins into one popup every 0.14 s.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/Font.h"

namespace engine {
class Node;
class Label3D;
}  // namespace engine

class PopupPool {
public:
    static constexpr int MAX_POPUPS = 10;
    static constexpr double POPUP_EVERY = 0.14;

    // Labels are made on demand as children of parent, in font.
    PopupPool(engine::Node* parent, engine::FontRef font) : _parent(parent), _font(std::move(font)) {}

    // Shows text in col (sRGB) at pos: grows in, rises 1.3 m and fades over 0.85 s, then is free again.
    // nullptr when all ten are showing (the popup is dropped).
    engine::Label3D* show(glm::vec3 pos, const std::string& text, glm::vec4 col);

    // Landed coins' value, shown together at most every POPUP_EVERY seconds.
    void add_value(double v) { _value += v; }
    // One frame: the value to show now, if any.
    std::optional<double> flush(double delta);

    std::vector<engine::Label3D*> labels;

private:
    engine::Node* _parent;
    engine::FontRef _font;
    double _value = 0.0;
    double _timer = 0.0;
};
