#pragma once
// The look kit of every 2D screen: palette, the title and body fonts, the packaged interface icons, three
// panel styles and two button stylers. Static only; fonts and icons are made on first request and kept
// for the whole run.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/text/Font.h"
#include "engine/ui/StyleBox.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Widgets.h"

class UIKit {
public:
    UIKit() = delete;

    static const glm::vec4 NAVY, NAVY_SOFT, CREAM, CREAM_D, GLASS, GOLD, GOLD_D, GREEN, GREEN_D, BLUE, BLUE_D,
        RED, RED_D, PURPLE, PURPLE_D, ORANGE, ORANGE_D, GREY, GREY_D;

    static engine::FontRef title_font();
    static engine::FontRef body_font();
    // The interface icon assets/ui/icons/<name>.png, or null; each name is looked up once per run.
    static engine::TextureRef icon(const std::string& name);
    // An image control showing icon(name), aspect kept and centred, minimum side x side, letting the
    // pointer through, its pivot kept at its centre.
    static std::unique_ptr<engine::ImageRect> icon_rect(const std::string& name, int side);

    static engine::StyleRef box(glm::vec4 bg, glm::vec4 border, int bw, int radius, int pad, int shadow = 0);
    static engine::StyleRef card(int pad = 18);
    static engine::StyleRef pill(int pad = 10);
    // Styles b in place: chunky face with a navy lip that shrinks when pressed, white outlined title text.
    static void style_button(engine::Button* b, glm::vec4 bg, glm::vec4 lip, int font_size, int radius = 26);
    static std::unique_ptr<engine::Button> round_button(const std::string& icon_name, int d,
                                                        glm::vec4 bg = glm::vec4(1.0f), float pad = 0.16f);

    // A bold system font found by family names ("Arial Rounded MT Bold", "Arial", "sans-serif").
    static engine::FontRef _system_fallback();

    // Class-wide caches.
    static engine::FontRef _title;
    static engine::FontRef _body;
    static std::map<std::string, engine::TextureRef> _icons;

    // Tests: where the packaged files are looked for ("" = the packaged folders), how many icon files
    // were looked for, and dropping the caches.
    static std::string _font_dir, _icon_dir;
    static int _icon_file_lookups;
    static void _reset_caches();
};
