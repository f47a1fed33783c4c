// Renders every interface icon into assets/ui/icons/<name>.png (or the folder given as the argument).
// Needs a display (run under xvfb-run on a headless machine).
#include <cstdio>
#include <string>

#include "IconArt.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/ui/UiRenderer.h"

int main(int argc, char** argv) {
    // Optional: --sheet FILE also writes every icon on one picture, to look at.
    std::string sheet;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sheet" && i + 1 < argc)
            sheet = argv[++i];
        else
            out = a;
    }
    if (out.empty()) out = engine::data_path("assets/ui/icons");
    // File names are appended to out directly, so it has to end in a slash.
    if (!out.empty() && out.back() != '/') out += '/';
    engine::make_dirs(out);
    engine::WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 256;
    cfg.height = 256;
    auto win = engine::Window::open(cfg);
    if (!win) return 1;
    int failed = 0;
    for (auto& name : icons::names()) {
        engine::Canvas c;
        // One unit is one pixel here, so each PNG comes out at 128 x 128.
        c.begin(glm::vec2(icons::SIZE), 1.0f);
        icons::draw(name, c);
        engine::Image img =
            engine::render_canvas_to_image(c, glm::vec2(icons::SIZE), glm::ivec2(icons::SIZE));
        // A failure is counted and the loop goes on, so one bad icon does not stop the others from
        // being written.
        if (img.empty() || !engine::save_png(out + name + ".png", img)) {
            engine::log("icons", "failed %s", name.c_str());
            ++failed;
        }
    }
    if (!sheet.empty()) {
        engine::Canvas c;
        const int per_row = 6, cell = icons::SIZE + 16;
        // Rounds up so that a part-filled last row gets its space: 23 icons give 28 / 6 = 4 rows,
        // and with cells of 144 the sheet is 864 x 576.
        int rows = int((icons::names().size() + per_row - 1) / per_row);
        glm::vec2 size(float(per_row * cell), float(rows * cell));
        c.begin(size, 1.0f);
        c.draw_rect(engine::Rect2(glm::vec2(0), size), engine::color_hex("8fb6d9"));
        int i = 0;
        for (auto& name : icons::names()) {
            // Reads back the PNGs saved above, so the sheet has to come after that loop and shows
            // what is in the files.
            auto tex = engine::load_texture(out + name + ".png");
            // The 8 units centre an icon in its cell. Index 7 falls in column 1 of row 1, at (152,
            // 152).
            glm::vec2 at(float((i % per_row) * cell + 8), float((i / per_row) * cell + 8));
            c.draw_texture_rect(tex, engine::Rect2(at, glm::vec2(float(icons::SIZE))));
            ++i;
        }
        engine::save_png(sheet, engine::render_canvas_to_image(c, size, glm::ivec2(size)));
    }
    engine::out("icons", "wrote %zu icons to %s", icons::names().size() - size_t(failed), out.c_str());
    // A single failed icon is enough for a non-zero exit code, so a calling script notices it.
    return failed ? 1 : 0;
}
