// The menu scene's labels, panel styles and button styler: the HUD's static styles (one font, outlined
// labels with a drop shadow, flat rounded panels, the look kit's raised buttons).
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/text/Font.h"
#include "engine/ui/StyleBox.h"
#include "engine/ui/Widgets.h"

class MenuStyle {
public:
    static engine::FontRef ui_font();
    static std::unique_ptr<engine::Label> label(const std::string& text, int size, glm::vec4 color, int outline,
                                                glm::vec4 outline_col);
    static engine::StyleRef sb(glm::vec4 bg, glm::vec4 border, int bw, int radius, int pad, int shadow = 0);
    static void style_button(engine::Button* b, glm::vec4 bg, glm::vec4 border, int font_size);
};
