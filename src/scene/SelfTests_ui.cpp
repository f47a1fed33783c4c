// Interface self-tests (the emote wheel's drag, the shop list's scrolling) and the icon-sheet tool.
// Touches go through the input system as synthetic events, as if the platform had sent them.
#include <epoxy/gl.h>

#include <cmath>
#include <memory>

#include "actors/Player.h"
#include "engine/core/Log.h"
#include "engine/platform/Image.h"
#include "engine/platform/Input.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Widgets.h"
#include "kits/Angles.h"
#include "scene/Main.h"
#include "scene/SelfTests.h"
#include "services/Services.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "ui/IconCache.h"

namespace {

// Frames the icon sheet waits for its icons before it gives up (they come a few a frame).
constexpr int ICON_FRAMES = 600;

// A rectangle at (100, 40) sized 60 by 20 gives (130, 50). The control must not be null.
glm::vec2 centre(const engine::Control* c) {
    auto r = c->global_rect();
    return r.pos + r.size * 0.5f;
}

// The pixels of an icon: its CPU copy, else read back from the GPU.
engine::Image icon_pixels(engine::Texture& t) {
    // Preferring the CPU copy avoids a GPU read, which needs a current GL context.
    if (!t.image().empty()) return t.image();
    glm::ivec2 sz = t.size();
    engine::Image img(sz.x, sz.y);
    if (sz.x <= 0 || sz.y <= 0) return img;
    // Through a framebuffer, which GL ES (the web build) reads as well as desktop GL.
    GLint prev = 0;
    // The caller's read framebuffer is remembered and bound again below, so drawing code that
    // relies on it is not disturbed.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.gl_id(), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Writes width * height * 4 bytes, 16384 for a 64 by 64 icon, so the image must already have
    // its full size here.
    glReadPixels(0, 0, sz.x, sz.y, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(prev));
    glDeleteFramebuffers(1, &fb);
    // Render targets hold the bottom row first.
    img.flip_vertical();
    return img;
}

}  // namespace

// Drags one finger from the wheel's button to the direction of emote number want, then releases
// it. Press, moves and release all use touch index 0, which makes them one gesture.
void SelfTests::emote_drag_test(int want) {
    EmoteWheel* w = main.hud->emote_wheel;
    if (!w) {
        engine::out("emotedrag", "this interface has no emote wheel; nothing to test");
        return;
    }
    auto to = std::make_shared<glm::vec2>(0.0f);
    auto btn = std::make_shared<glm::vec2>(0.0f);
    // A few frames more: the HUD places the wheel's button in its first layout passes.
    add(1.0)
        .frames(3)
        .run([this, w, btn] {
            *btn = w->global_rect().pos + w->btn_c;
            engine::input().touch(0, true, to_window(*btn));
        })
        .wait(0.3)
        .run([this, w, want, to, btn] {
            int n = std::max(1, int(game().EMOTES.size()));
            // The emotes are spread evenly around the circle, starting at -90 degrees, which is up
            // when y grows downward. With 8 emotes, want = 2 gives -90 + 90 = 0 degrees, to the
            // right. The lower limit of 1 on n prevents a division by zero.
            double a = -PI_D / 2.0 + want * 2.0 * PI_D / n;
            *to = w->global_rect().pos + w->wheel_c() +
                  glm::vec2(float(std::cos(a)), float(std::sin(a))) * 120.0f;
        });
    // Picks up the script that add() has just appended, so that the loop can queue more steps
    // behind those above.
    SelfTestScript& s = *_scripts.back();
    for (int k = 0; k < 6; ++k)
        s.run([this, k, to, btn] {
             // The fractions run from 1/6 to 6/6, so the last move lands exactly on the target.
             // Both points are read when the step runs, because earlier steps fill them in.
             engine::input().drag(0, to_window(*btn + (*to - *btn) * float(k + 1) / 6.0f));
         }).frames(1);
    s.run([this, w, to] {
         // Logged before the release, while the open state and the hovered emote still reflect the
         // drag.
         engine::out("emotedrag", "open=%s hover=%d", boolean(w->open).c_str(), w->_hover);
         engine::input().touch(0, false, to_window(*to));
     })
        .frames(1)
        .run([this, w, want] {
            engine::out("emotedrag", "after release: open=%s player emote=%d (wanted %d)",
                        boolean(w->open).c_str(), main.player->emote, want);
        });
}

// Checks two gestures on the shop list: a drag that begins on a row's button, which should scroll
// without buying, and then a tap on a visible row. Money and magnet are logged after both so the
// two outcomes can be compared.
void SelfTests::scroll_test() {
    struct S {
        glm::vec2 start{0.0f}, c{0.0f};
        double m0 = 0.0;
        int s0 = 0;
        int tier = -1;
    };
    auto s = std::make_shared<S>();
    Hud* hud = main.hud;
    SelfTestScript& sc = add(1.5);
    sc.run([this, s, hud] {
        // Row 2 is looked up with count first, since indexing a map with an absent key would
        // insert an empty row.
        if (!hud->shop_scroll || hud->rows.size() < 3 || !hud->rows.count(2)) {
            engine::out("scrolltest", "no shop list with three rows is open; nothing to test");
            quit();
            return;
        }
        s->start = centre(hud->rows[2].btn);
        s->m0 = game().money;
        s->s0 = int(hud->shop_scroll->scroll());
        // The list scrolls by touch; the test's mouse events reach it the way a touch screen's
        // platform delivers them, as touches as well.
        engine::input().set_emulate_touch_from_mouse(true);
        touch(s->start, true);
    });
    sc.frames(1);
    for (int i = 0; i < 15; ++i)
        sc.run([this, s, i] {
              // Fifteen moves of 20 units, one per frame, end 300 above the start. The release
              // below uses that same point, so it adds no further movement.
              engine::input().mouse_motion(to_window(s->start - glm::vec2(0.0f, 20.0f * float(i + 1))));
          }).frames(1);
    sc.run([this, s] { touch(s->start - glm::vec2(0.0f, 300.0f), false); })
        .wait(0.4)
        .run([s, hud] {
            engine::out("scrolltest", "drag: scroll %d -> %d, money %d -> %d, magnet %d", s->s0,
                        int(hud->shop_scroll->scroll()), int(s->m0), int(game().money), game().magnet);
        })
        .wait(0.5)
        .run([this, s, hud] {
            // Positions are measured again because the drag has moved the rows.
            auto list = hud->shop_scroll->global_rect();
            for (auto& [key, row] : hud->rows) {
                // Tiers up to the current magnet are passed over, so the tap goes to one above it.
                if (key <= game().magnet || !row.btn) continue;
                glm::vec2 c = centre(row.btn);
                // A row scrolled out of view still has a rectangle, so its centre must lie inside
                // the list: with the list from y = 100 to 300, a centre at 310 is rejected.
                if (c.x >= list.pos.x && c.y >= list.pos.y && c.x <= list.pos.x + list.size.x &&
                    c.y <= list.pos.y + list.size.y) {
                    s->tier = key;
                    s->c = c;
                    break;
                }
            }
            engine::out("scrolltest", "tapping visible tier %d", s->tier);
            if (s->tier >= 0) touch(s->c, true);
        })
        .frames(2)
        .run([this, s] {
            // The same test as for the press keeps the two paired: with no tier found, neither is
            // sent.
            if (s->tier >= 0) touch(s->c, false);
        })
        .wait(0.3)
        .run([this] {
            engine::out("scrolltest", "tap: money %d, magnet %d", int(game().money), game().magnet);
            // Mouse emulation is switched off again before the run ends.
            engine::input().set_emulate_touch_from_mouse(false);
            quit();
        });
}

// Collects the icons over several frames, then draws and saves the whole sheet in one pass. An
// empty kind means all magnets followed by all backpacks.
void SelfTests::icon_sheet(const std::string& path, const std::string& kind) {
    Game& g = game();
    std::vector<std::pair<std::string, int>> keys;
    if (!kind.empty()) {
        int n = kind == "pet"     ? int(g.PETS.size())
                : kind == "chest" ? int(g.CHESTS.size())
                                  : int(g.shop_items(kind).size());
        for (int i = 0; i < n; ++i) keys.emplace_back(kind, i);
    } else {
        for (int i = 0; i < int(g.MAGNETS.size()); ++i) keys.emplace_back("magnet", i);
        for (int i = 0; i < int(g.BACKPACKS.size()); ++i) keys.emplace_back("bag", i);
    }
    auto icons = std::make_shared<std::vector<engine::TextureRef>>(keys.size());
    auto frames = std::make_shared<int>(0);
    add(0.0).until([this, keys, icons, frames, path](double) {
        IconCache* cache = main.hud->icons;
        if (!cache || cache->headless) {
            engine::out("iconsheet", "no display: icons cannot be drawn, no sheet written");
            quit();
            return true;
        }
        size_t have = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            // Only icons still missing are requested again; those received stay referenced in the
            // shared vector until the sheet is drawn.
            if (!(*icons)[i]) (*icons)[i] = cache->get_icon(keys[i].first, keys[i].second);
            if ((*icons)[i]) ++have;
        }
        // The counter rises only in passes with icons missing, and the 600th such pass gives up.
        if (have < keys.size() && ++*frames < ICON_FRAMES) return false;
        if (have < keys.size()) {
            engine::out("iconsheet", "only %d of %d icons were drawn; no sheet written", int(have),
                        int(keys.size()));
            quit();
            return true;
        }
        const int cell = IconCache::SIZE;
        // Rounds up to whole rows of 8: 16 icons give 23 / 8 = 2 rows, 17 give 24 / 8 = 3.
        int rows = (int(keys.size()) + 7) / 8;
        engine::Image sheet(8 * cell, rows * cell);
        for (int y = 0; y < sheet.height; ++y)
            for (int x = 0; x < sheet.width; ++x) sheet.set(x, y, glm::u8vec4(0xfd, 0xe9, 0xb8, 0xff));
        for (size_t i = 0; i < keys.size(); ++i) {
            engine::Image img = icon_pixels(*(*icons)[i]);
            // Icon 10 goes to column 2, row 1. Larger icons are cropped to the cell, smaller ones
            // sit at its top left.
            int ox = int(i % 8) * cell, oy = int(i / 8) * cell;
            for (int y = 0; y < std::min(img.height, cell); ++y)
                for (int x = 0; x < std::min(img.width, cell); ++x) {
                    glm::vec4 src = glm::vec4(img.at(x, y)) / 255.0f;
                    glm::vec4 dst = glm::vec4(sheet.at(ox + x, oy + y)) / 255.0f;
                    // Blends the icon over the opaque background by its alpha: a white pixel at
                    // alpha 0.5 over a channel of 0.2 gives 0.5 + 0.1 = 0.6. The alpha stays 1.
                    glm::vec3 rgb = glm::vec3(src) * src.a + glm::vec3(dst) * (1.0f - src.a);
                    float a = src.a + dst.a * (1.0f - src.a);
                    sheet.set(ox + x, oy + y, glm::u8vec4(glm::round(glm::vec4(rgb, a) * 255.0f)));
                }
        }
        bool ok = engine::save_png(path, sheet);
        if (ok)
            engine::out("iconsheet", "%d icons -> %s", int(keys.size()), path.c_str());
        else
            engine::out("iconsheet", "could not write %s", path.c_str());
        quit();
        return true;
    });
}
