/*
 * Supplies the 2D screens with one palette, two fonts, cached icons and ready-made style boxes and
 * buttons. Fonts and icons are looked up on first use and kept in static members, which the button
 * stylers draw on: style_button takes the title font, round_button an icon. card and pill are
 * variations of box, while the buttons build a separate style for each state. The caches are plain
 * statics without a lock, so calls must not overlap on different threads.
 */
#include "kits/UIKit.h"

#include "engine/core/Files.h"
#include "kits/ColorOps.h"

using engine::StyleBox;
using engine::StyleRef;

const glm::vec4 UIKit::NAVY = ColorOps::hex("1c2547");
const glm::vec4 UIKit::NAVY_SOFT = ColorOps::hex("2c3a68");
const glm::vec4 UIKit::CREAM = ColorOps::hex("fff6e3");
const glm::vec4 UIKit::CREAM_D = ColorOps::hex("f1e2c0");
const glm::vec4 UIKit::GLASS = glm::vec4(0.07f, 0.09f, 0.18f, 0.62f);
const glm::vec4 UIKit::GOLD = ColorOps::hex("ffc83a");
const glm::vec4 UIKit::GOLD_D = ColorOps::hex("c7831c");
const glm::vec4 UIKit::GREEN = ColorOps::hex("4cd964");
const glm::vec4 UIKit::GREEN_D = ColorOps::hex("1f8a3a");
const glm::vec4 UIKit::BLUE = ColorOps::hex("3d9bff");
const glm::vec4 UIKit::BLUE_D = ColorOps::hex("1c5cb8");
const glm::vec4 UIKit::RED = ColorOps::hex("ff5a4e");
const glm::vec4 UIKit::RED_D = ColorOps::hex("b02a22");
const glm::vec4 UIKit::PURPLE = ColorOps::hex("a66bff");
const glm::vec4 UIKit::PURPLE_D = ColorOps::hex("6a35c2");
const glm::vec4 UIKit::ORANGE = ColorOps::hex("ff9a2e");
const glm::vec4 UIKit::ORANGE_D = ColorOps::hex("c25e12");
const glm::vec4 UIKit::GREY = ColorOps::hex("aab0bf");
const glm::vec4 UIKit::GREY_D = ColorOps::hex("6d7487");

engine::FontRef UIKit::_title;
engine::FontRef UIKit::_body;
std::map<std::string, engine::TextureRef> UIKit::_icons;
std::string UIKit::_font_dir;
std::string UIKit::_icon_dir;
int UIKit::_icon_file_lookups = 0;

namespace {

// A set _font_dir is joined to the file name as it stands, so it has to end with a path separator:
// "fonts/" gives "fonts/Fredoka.ttf".
std::string font_path(const std::string& file) {
    return UIKit::_font_dir.empty() ? engine::data_path("assets/fonts/" + file) : UIKit::_font_dir + file;
}

}  // namespace

engine::FontRef UIKit::_system_fallback() {
    return engine::Font::system({"Arial Rounded MT Bold", "Arial", "sans-serif"}, 700);
}

// Prefers the packaged font, with the system font behind it as a fallback; if the file does not
// load, the system font takes its place. Should both be null, _title stays empty and the next call
// tries again.
engine::FontRef UIKit::title_font() {
    if (_title) return _title;
    engine::FontRef sys = _system_fallback();
    engine::FontRef f = engine::Font::load(font_path("LilitaOne-Regular.ttf"));
    if (f) {
        if (sys) f->fallbacks.push_back(sys);
        _title = f;
    } else {
        _title = sys;
    }
    return _title;
}

engine::FontRef UIKit::body_font() {
    if (_body) return _body;
    engine::FontRef sys = _system_fallback();
    engine::FontRef base = engine::Font::load(font_path("Fredoka.ttf"));
    // Loading and varying the weight can each fail: a null base skips the variation, and a null f
    // leads to the system font.
    engine::FontRef f = base ? base->with_variation("wght", 600) : nullptr;
    if (f) {
        if (sys) f->fallbacks.push_back(sys);
        _body = f;
    } else {
        _body = sys;
    }
    return _body;
}

// Stores whatever the lookup gives, null included. A missing or refused name therefore costs no
// second file check, and a file added later stays unseen until _reset_caches.
engine::TextureRef UIKit::icon(const std::string& name) {
    auto it = _icons.find(name);
    if (it != _icons.end()) return it->second;
    engine::TextureRef tex;
    // Names come from code, but keep them inside the icon folder all the same.
    bool safe = !name.empty() && name.find('/') == std::string::npos &&
                name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
    if (safe) {
        // Counted before the file check, so missing files count too, while cached and refused
        // names do not.
        ++_icon_file_lookups;
        std::string path = _icon_dir.empty() ? engine::data_path("assets/ui/icons/" + name + ".png")
                                             : _icon_dir + name + ".png";
        if (engine::file_exists(path)) tex = engine::load_texture(path);
    }
    _icons[name] = tex;
    return tex;
}

// For an unknown icon the control is still returned, built on a null texture and with its minimum
// size set.
std::unique_ptr<engine::ImageRect> UIKit::icon_rect(const std::string& name, int side) {
    auto r = std::make_unique<engine::ImageRect>(icon(name));
    r->stretch = engine::StretchMode::KEEP_ASPECT_CENTERED;
    r->min_size = glm::vec2(float(side));
    r->mouse_filter = engine::MouseFilter::IGNORE;
    r->pivot_at_center = true;
    return r;
}

StyleRef UIKit::box(glm::vec4 bg, glm::vec4 border, int bw, int radius, int pad, int shadow) {
    auto s = engine::make_style();
    s->bg = bg;
    s->border_color = border;
    s->set_border_all(float(bw));
    s->set_radius_all(float(radius));
    s->set_margin_all(float(pad));
    s->anti_aliased = true;
    // A shadow of 0 or less turns the shadow off; otherwise the number is its size.
    if (shadow > 0) {
        s->shadow_color = glm::vec4(0, 0, 0, 0.28f);
        s->shadow_size = float(shadow);
        s->shadow_offset = glm::vec2(0, 6);
    } else {
        s->shadow_size = 0;
    }
    return s;
}

StyleRef UIKit::card(int pad) {
    auto s = box(CREAM, NAVY, 6, 30, pad, 12);
    // Has to follow box, which sets all four borders to 6.
    s->border_bottom = 10;
    return s;
}

StyleRef UIKit::pill(int pad) {
    glm::vec4 border = NAVY;
    border.a = 0.9f;
    return box(GLASS, border, 4, 40, pad, 0);
}

namespace {

StyleRef button_state(glm::vec4 face, glm::vec4 lip, int radius, float bottom, float top_margin) {
    auto s = engine::make_style();
    s->bg = face;
    s->border_color = UIKit::NAVY;
    s->border_left = s->border_top = s->border_right = 5;
    s->border_bottom = bottom;
    s->set_radius_all(float(radius));
    s->margin_left = s->margin_right = s->margin_bottom = 10;
    s->margin_top = top_margin;
    s->anti_aliased = true;
    // The lip colour rides along as a shadow of size 0, which never draws.
    s->shadow_color = lip;
    s->shadow_size = 0;
    return s;
}

}  // namespace

void UIKit::style_button(engine::Button* b, glm::vec4 bg, glm::vec4 lip, int font_size, int radius) {
    if (!b) return;
    b->style_normal = button_state(bg, lip, radius, 12, 10);
    b->style_hover = button_state(ColorOps::lighten(bg, 0.1f), lip, radius, 12, 10);
    // Pressed, the bottom border gives up 7 (12 to 5) and the top margin gains 7 (10 to 17), so
    // their sum stays 22 while the label moves down with the face. Change the two numbers
    // together.
    b->style_pressed = button_state(ColorOps::darken(bg, 0.08f), lip, radius, 5, 17);
    b->style_disabled = button_state(GREY, lip, radius, 12, 10);
    b->style_focus = engine::empty_style();
    b->theme.font = title_font();
    b->theme.font_size = font_size;
    glm::vec4 white(1.0f);
    b->font_color = b->font_hover_color = b->font_pressed_color = b->font_focus_color = white;
    b->font_disabled_color = ColorOps::hex("eef0f5");
    // A quarter of the font size in whole units, but at least 6: size 40 gives 10, size 20 gives 6
    // instead of 5.
    b->outline_size = std::max(6, font_size / 4);
    b->outline_color = NAVY;
    b->focus_mode = engine::FocusMode::NONE;
    b->pivot_at_center = true;
    b->pivot = b->size() * 0.5f;
}

std::unique_ptr<engine::Button> UIKit::round_button(const std::string& icon_name, int d, glm::vec4 bg,
                                                    float pad) {
    auto b = std::make_unique<engine::Button>();
    // The inner margin is a share of the diameter, cut to a whole number: d 90 with pad 0.16 gives
    // 14.
    int m = int(float(d) * pad);
    auto state = [&](glm::vec4 face, float bottom, float top_margin) {
        auto s = engine::make_style();
        s->bg = face;
        s->border_color = NAVY;
        s->border_left = s->border_top = s->border_right = 5;
        s->border_bottom = bottom;
        s->set_radius_all(float(d));
        s->set_margin_all(float(m));
        // Has to come after set_margin_all, which would overwrite it.
        s->margin_top = top_margin;
        s->anti_aliased = true;
        s->shadow_color = glm::vec4(0, 0, 0, 0.25f);
        s->shadow_size = 4;
        s->shadow_offset = glm::vec2(0, 4);
        return s;
    };
    b->style_normal = state(bg, 9, float(m));
    b->style_hover = state(ColorOps::lighten(bg, 0.08f), 9, float(m));
    // The press effect of style_button with smaller numbers: the bottom border goes from 9 to 5
    // and the top margin grows by those 4.
    b->style_pressed = state(ColorOps::darken(bg, 0.06f), 5, float(m + 4));
    b->style_focus = engine::empty_style();
    // An empty name means a button without an icon and does not reach the icon cache.
    b->icon = icon_name.empty() ? nullptr : icon(icon_name);
    b->expand_icon = true;
    b->min_size = glm::vec2(float(d));
    b->set_size(glm::vec2(float(d)));
    b->focus_mode = engine::FocusMode::NONE;
    b->pivot_at_center = true;
    b->pivot = glm::vec2(float(d) * 0.5f);
    return b;
}

// Leaves _font_dir and _icon_dir alone. Call it after changing either folder, or fonts and icons
// already cached keep coming from the old one.
void UIKit::_reset_caches() {
    _title.reset();
    _body.reset();
    _icons.clear();
    _icon_file_lookups = 0;
}
