/*
 * Builds the menu's text and panel styles from plain numbers and hands them back for the caller to
 * place. Labels and panels are new objects on each call, so changing one leaves the others alone,
 * while font and button looks come from UIKit.
 */
#include "ui/MenuStyle.h"

#include "kits/UIKit.h"

engine::FontRef MenuStyle::ui_font() {
    return UIKit::title_font();
}

std::unique_ptr<engine::Label> MenuStyle::label(const std::string& text, int size, glm::vec4 color, int outline,
                                                glm::vec4 outline_col) {
    auto l = std::make_unique<engine::Label>(text);
    l->theme.font = ui_font();
    l->theme.font_size = size;
    l->color = color;
    l->outline_size = outline;
    l->outline_color = outline_col;
    // Only outlined labels get the drop shadow; with an outline of 0 the text stays flat.
    if (outline > 0) {
        l->shadow_color = glm::vec4(0, 0, 0, 0.35f);
        l->shadow_offset = glm::vec2(0, 3);
    }
    l->mouse_filter = engine::MouseFilter::IGNORE;
    return l;
}

engine::StyleRef MenuStyle::sb(glm::vec4 bg, glm::vec4 border, int bw, int radius, int pad, int shadow) {
    auto s = engine::make_style();
    s->bg = bg;
    s->border_color = border;
    s->set_border_all(float(bw));
    s->set_radius_all(float(radius));
    s->set_margin_all(float(pad));
    s->anti_aliased = true;
    // A shadow of 0, the default, leaves the style's shadow fields untouched.
    if (shadow > 0) {
        s->shadow_color = glm::vec4(0, 0, 0, 0.3f);
        s->shadow_size = float(shadow);
        s->shadow_offset = glm::vec2(0, 6);
    }
    return s;
}

void MenuStyle::style_button(engine::Button* b, glm::vec4 bg, glm::vec4 border, int font_size) {
    UIKit::style_button(b, bg, border, font_size);
}
