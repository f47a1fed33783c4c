// Renders the menu's logo into assets/ui/logo.png (or the path given as the argument): "Quillory" in the
// title font, gold with a lighter upper half, a thick navy outline, a soft drop shadow and two sparkles.
// Needs a display (run under xvfb-run on a headless machine).
#include <cmath>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRenderer.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"

namespace {

constexpr int W = 1060, H = 330;
constexpr float TEXT_PX = 230.0f;
constexpr const char* NAME = "Quillory";

// A four-pointed sparkle centred on c.
void sparkle(engine::Canvas& cv, glm::vec2 c, float r, engine::Color col) {
    std::vector<glm::vec2> pts;
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 3.14159265f / 4.0f;
        float rr = i % 2 == 0 ? r : r * 0.28f;
        pts.push_back(c + rr * glm::vec2(std::cos(a), std::sin(a)));
    }
    cv.draw_polygon(pts, col);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : engine::data_path("assets/ui") + "/logo.png";
    engine::WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 64;
    cfg.height = 64;
    auto win = engine::Window::open(cfg);
    if (!win) return 1;
    engine::FontRef font = UIKit::title_font();
    if (!font) {
        engine::log("logo", "no title font");
        return 1;
    }
    float tw = font->measure(NAME, TEXT_PX);
    engine::FontMetrics m = font->metrics(TEXT_PX);
    // The word's cap band centred in the picture.
    float base = H * 0.5f + (m.ascent - m.descent) * 0.5f - 10.0f;
    glm::vec2 at((W - tw) * 0.5f, base);

    engine::Canvas c;
    c.begin(glm::vec2(W, H), 1.0f);
    engine::TextStyle shadow;
    shadow.color = engine::Color(0, 0, 0, 0.3f);
    shadow.outline = 30;
    shadow.outline_color = engine::Color(0, 0, 0, 0.3f);
    c.draw_string(font, at + glm::vec2(0, 14), NAME, TEXT_PX, shadow);

    engine::TextStyle outer;
    outer.color = UIKit::NAVY;
    outer.outline = 30;
    outer.outline_color = UIKit::NAVY;
    c.draw_string(font, at, NAME, TEXT_PX, outer);

    engine::TextStyle rim;
    rim.color = UIKit::GOLD_D;
    rim.outline = 9;
    rim.outline_color = UIKit::GOLD_D;
    c.draw_string(font, at, NAME, TEXT_PX, rim);

    engine::TextStyle fill;
    fill.color = UIKit::GOLD;
    c.draw_string(font, at, NAME, TEXT_PX, fill);
    // The upper half catches the light.
    c.set_clip(engine::Rect2(glm::vec2(0, 0), glm::vec2(W, base - m.ascent * 0.42f)));
    fill.color = ColorOps::lighten(UIKit::GOLD, 0.45f);
    c.draw_string(font, at, NAME, TEXT_PX, fill);
    c.clear_clip();

    sparkle(c, at + glm::vec2(tw + 8, -m.ascent * 0.72f), 34, UIKit::NAVY);
    sparkle(c, at + glm::vec2(tw + 8, -m.ascent * 0.72f), 24, glm::vec4(1.0f));
    sparkle(c, at + glm::vec2(-18, -m.ascent * 0.25f), 22, UIKit::NAVY);
    sparkle(c, at + glm::vec2(-18, -m.ascent * 0.25f), 15, glm::vec4(1.0f));

    engine::Image img = engine::render_canvas_to_image(c, glm::vec2(W, H), glm::ivec2(W, H));
    if (img.empty() || !engine::save_png(out, img)) {
        engine::log("logo", "failed %s", out.c_str());
        return 1;
    }
    engine::out("logo", "wrote %s", out.c_str());
    return 0;
}
