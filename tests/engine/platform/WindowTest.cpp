// A real window under Xvfb: cleared to a colour, read back through the screenshot path.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"

namespace {

// The process id keeps test runs going on at the same time from sharing a file: for process 42 the
// name ends in _42_shot.png, under /tmp when TMPDIR is not set.
std::string temp_path(const char* name) {
    const char* d = std::getenv("TMPDIR");
    return std::string(d ? d : "/tmp") + "/quillory_" + std::to_string(::getpid()) + "_" + name;
}

TEST(Window, OpensAtItsSizeCentredInTheUsableArea) {
    const engine::IRect u = engine::Window::first_usable_rect();
    ASSERT_GT(u.w, 0) << "needs a display (run under xvfb-run)";
    struct Case {
        const char* name;
        glm::ivec2 size, at;
    };
    // A smaller window is centred: in an area 1280 wide at x = 0, a width of 200 gives (1280 -
    // 200) / 2 = 540. For the one 40 wider than the area the same formula would give 20 left of
    // the area, so it is expected at the left edge instead.
    const std::vector<Case> cases = {
        {"smaller", {200, 300}, {u.x + (u.w - 200) / 2, u.y + (u.h - 300) / 2}},
        {"wider than the area", {u.w + 40, 100}, {u.x, u.y + (u.h - 100) / 2}},
    };
    for (const Case& c : cases) {
        engine::WindowConfig cfg;
        cfg.width = c.size.x;
        cfg.height = c.size.y;
        cfg.area = u;
        auto win = engine::Window::open(cfg);
        ASSERT_TRUE(win) << c.name;
        // the first frame has the whole size to draw into
        EXPECT_EQ(win->size(), c.size) << c.name;
        // The drawable is measured in pixels and cut to whole numbers: at a scale of 1.5, 200 x
        // 300 becomes 300 x 450.
        EXPECT_EQ(win->drawable_size(), glm::ivec2(glm::vec2(c.size) * win->content_scale())) << c.name;
        EXPECT_EQ(win->position(), c.at) << c.name;
    }
}

TEST(Window, ClearedColourReadsBackFromScreenshotPng) {
    engine::WindowConfig cfg;
    cfg.width = 96;
    cfg.height = 160;
    auto win = engine::Window::open(cfg);
    ASSERT_TRUE(win) << "needs a display (run under xvfb-run)";
    EXPECT_EQ(engine::Window::current(), win.get());
    EXPECT_EQ(win->size(), glm::ivec2(96, 160));
    EXPECT_EQ(win->safe_area(), (engine::IRect{0, 0, 96, 160}));
    EXPECT_GE(win->content_scale(), 1.0f);
    engine::IRect u = win->usable_rect();
    EXPECT_GT(u.w, 0);
    EXPECT_GT(u.h, 0);

    engine::MainLoop loop(win.get());
    std::string path = temp_path("shot.png");
    bool saved = false;
    loop.on_render(nullptr, [&] {
        // Left half red, right half blue: the picture must not come back mirrored or flipped.
        glm::ivec2 d = win->drawable_size();
        // glClear ignores the viewport but respects the scissor box, so each clear below paints
        // just one rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, d.x / 2, d.y);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The right part takes the remainder, so an odd width leaves no column unpainted: 97
        // splits into 48 and 49.
        glScissor(d.x / 2, 0, d.x - d.x / 2, d.y);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // GL counts rows from the bottom, so the top strip starts at d.y - 10. The decoded picture
        // counts from the top, which is why the strip is looked for in row 2 below.
        glScissor(0, d.y - 10, d.x, 10);  // top strip green
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        if (loop.frames() == 2) saved = engine::save_screenshot(path);
    });
    // The counter reads 1 after one step, so three steps are enough for the render hook to see the
    // value 2.
    for (int i = 0; i < 3; ++i) loop.step(1.0 / 60.0);
    ASSERT_TRUE(saved);

    auto bytes = engine::read_file(path);
    ASSERT_TRUE(bytes);
    engine::Image img = engine::decode_image(*bytes);
    glm::ivec2 d = win->drawable_size();
    ASSERT_EQ(img.width, d.x);
    ASSERT_EQ(img.height, d.y);
    // The sample points keep clear of the borders between colours: half the height lies below the
    // green strip, and 5 pixels in from each side is far from the middle.
    EXPECT_EQ(img.at(5, d.y / 2), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(img.at(d.x - 5, d.y / 2), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(img.at(d.x / 4, 2), glm::u8vec4(0, 255, 0, 255));
    engine::remove_file(path);
}

TEST(Window, ResizeNotifiesOnceWithNewSize) {
    engine::WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    auto win = engine::Window::open(cfg);
    ASSERT_TRUE(win);
    int calls = 0;
    glm::ivec2 got{0};
    win->resized.connect([&](glm::ivec2 s) {
        ++calls;
        got = s;
    });
    // Changing the size already emits the signal. The explicit call that follows finds the same
    // size and stays silent.
    win->set_size({80, 120});
    win->notify_resized();  // the SDL event arriving later must not notify twice
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, glm::ivec2(80, 120));
    win->set_vsync(false);  // Xvfb may not offer swap control; either way vsync reads off
    EXPECT_FALSE(win->vsync());
}

TEST(WindowSize, ParsesOverrideAndFitsPortrait) {
    struct Case {
        const char* text;
        bool ok;
        glm::ivec2 size;
    };
    // The whole text must be two positive numbers joined by a small x. Signs, leading spaces, a
    // missing side, text after the second number and numbers that are too large are all refused.
    const Case cases[] = {
        {"540x960", true, {540, 960}}, {"1x1", true, {1, 1}},
        {"0x960", false, {}},          {"540x", false, {}},
        {"x960", false, {}},           {"540X960", false, {}},
        {"-5x10", false, {}},          {"99999x10", false, {}},
        {"540x960x2", false, {}},      {"", false, {}},
        {" 540x960", false, {}},
    };
    for (const auto& c : cases) {
        glm::ivec2 s{0};
        EXPECT_EQ(engine::parse_window_size(c.text, &s), c.ok) << c.text;
        // The size is compared only on success, so nothing is promised here about its value after
        // a refusal.
        if (c.ok) {
            EXPECT_EQ(s, c.size) << c.text;
        }
    }
    // 92 % of 1024 = 942 (whole part), width 942 * 9 / 16 = 529, centred in the usable area.
    EXPECT_EQ(engine::fit_portrait({0, 0, 1280, 1024}), (engine::IRect{375, 41, 529, 942}));
    // 92 % of 1050 is 966, and 966 * 9 / 16 gives 543. The margins are (1920 - 543) / 2 = 688 and
    // (1050 - 966) / 2 = 42, added to the area's own origin.
    EXPECT_EQ(engine::fit_portrait({100, 30, 1920, 1050}), (engine::IRect{100 + 688, 30 + 42, 543, 966}));
}

}  // namespace
