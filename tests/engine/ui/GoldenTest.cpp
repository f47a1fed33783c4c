// A small screen drawn through the real GL path and compared with a stored picture, with a tolerance for
// rasteriser differences. QUILLORY_UPDATE_GOLDEN=1 rewrites the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// Opened on the first call and kept in a static, so the tests in this program share one window.
// The result is null when no window could be opened, and callers must check it and skip. The small
// size does not matter to the picture tests, as they render to an image of their own size.
Window* window() {
    static std::unique_ptr<Window> w = [] {
        WindowConfig cfg;
        cfg.hidden = true;
        cfg.width = 64;
        cfg.height = 64;
        return Window::open(cfg);
    }();
    return w.get();
}

// Builds the screen, lays it out, draws it and returns the pixels. One unit is one pixel, so a
// layout position can be looked up directly in the image. calls, when given, receives the number
// of draw calls. A change to any size, colour or text here needs a new stored picture.
Image small_screen(int* calls = nullptr) {
    const glm::vec2 size(320, 240);
    Ui ui(size);
    ui.default_theme.font = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    ui.default_theme.font_size = 24;
    Node root;
    ui.set_root(&root);
    auto* bg = root.add<ColorRect>(color_hex("8fb6d9"));
    bg->set_anchors_preset(Preset::FULL_RECT);
    auto card_style = make_style();
    card_style->bg = color_hex("fff6e3");
    card_style->border_color = color_hex("1c2547");
    card_style->set_border_all(6);
    card_style->border_bottom = 10;
    card_style->set_radius_all(30);
    card_style->set_margin_all(16);
    card_style->shadow_color = Color(0, 0, 0, 0.28f);
    card_style->shadow_size = 12;
    card_style->shadow_offset = glm::vec2(0, 6);
    auto* card = root.add<PanelContainer>(card_style);
    card->set_anchors_preset(Preset::CENTER);
    // The card grows to both sides of its centre anchor. Its width is at least 260 and its height
    // comes from the contents alone.
    card->grow_h = card->grow_v = Grow::BOTH;
    card->min_size = glm::vec2(260, 0);
    auto* col = card->add<VBox>();
    col->separation = 8;
    auto* title = col->add<Label>("HELLO!");
    title->theme.font_size = 34;
    title->h_align = HAlign::CENTER;
    title->color = color_hex("ffc83a");
    title->outline_size = 6;
    title->outline_color = color_hex("1c2547");
    auto* row = col->add<HBox>();
    row->separation = 10;
    auto* dot = row->add<Control>();
    dot->min_size = glm::vec2(44);
    // Coordinates are local to the control: the centre is (22, 22) in its 44 square, which leaves
    // 2 units around the circle of radius 20.
    dot->on_draw = [](Control& c, Canvas& cv) {
        cv.draw_circle(c.size() * 0.5f, 20, color_hex("e39a12"));
        cv.draw_circle(c.size() * 0.5f, 14, color_hex("ffd23f"));
        cv.draw_arc(c.size() * 0.5f, 20, 0, 6.2831853f, 32, color_hex("1c2547"), 3);
    };
    auto* b = row->add<Button>("PLAY");
    b->size_flags_h = SIZE_EXPAND_FILL;
    auto face = make_style();
    face->bg = color_hex("4cd964");
    face->border_color = color_hex("1c2547");
    face->set_border_all(5);
    face->border_bottom = 12;
    face->set_radius_all(22);
    face->set_margin_all(10);
    b->style_normal = face;
    b->outline_size = 6;
    b->outline_color = color_hex("1c2547");
    auto* sub = col->add<Label>("Plain <b>text</b> wraps at words in the card.");
    sub->theme.font_size = 18;
    sub->autowrap = true;
    sub->h_align = HAlign::CENTER;
    sub->color = color_hex("2c3a68");
    // Layout has to come before drawing, since the draw uses the rectangles it assigns.
    ui.layout();
    Canvas c;
    c.begin(size, 1.0f);
    ui.draw(c);
    if (calls) *calls = c.draw_calls();
    return render_canvas_to_image(c, size, glm::ivec2(size));
}

// Labels with outline and shadow, an ellipsis, icons, a clipped scrolled list, text fields and shapes.
Image widgets_screen() {
    const glm::vec2 size(320, 320);
    Ui ui(size);
    ui.default_theme.font = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    ui.default_theme.font_size = 22;
    Node root;
    ui.set_root(&root);
    auto* bg = root.add<ColorRect>(color_hex("2c3a68"));
    bg->set_anchors_preset(Preset::FULL_RECT);
    auto* col = root.add<VBox>();
    col->set_offsets(8, 8, 200, 312);
    col->separation = 6;
    auto* title = col->add<Label>("Shadowed");
    title->theme.font_size = 30;
    title->color = color_hex("ffd23f");
    title->outline_size = 6;
    title->outline_color = color_hex("1c2547");
    title->shadow_color = Color(0, 0, 0, 0.35f);
    title->shadow_offset = glm::vec2(0, 3);
    // The column is 200 - 8 = 192 wide, too narrow for this text at size 22, so the ellipsis has
    // to appear.
    auto* cut = col->add<Label>("A name far too long to fit here");
    cut->ellipsis = true;
    auto* icons = col->add<HBox>();
    for (const char* n : {"coin", "magnet", "pet", "settings"}) {
        auto* img =
            icons->add<ImageRect>(load_texture(data_path(std::string("assets/ui/icons/") + n + ".png")));
        img->min_size = glm::vec2(36);
    }
    auto* sc = col->add<ScrollContainer>();
    // Five rows of 24 need at least 120 units in a view of 60, so there is something to clip and
    // to scroll.
    sc->min_size = glm::vec2(0, 60);
    auto* rows = sc->add<VBox>();
    for (int i = 0; i < 5; ++i) {
        auto* r = rows->add<ColorRect>(i % 2 ? color_hex("fff6e3") : color_hex("f1e2c0"));
        r->min_size = glm::vec2(0, 24);
    }
    auto box = make_style();
    box->bg = Color(1);
    box->border_color = color_hex("ffc928");
    box->set_border_all(4);
    box->set_radius_all(14);
    box->set_margin_all(8);
    auto* field = col->add<LineEdit>();
    field->style_normal = box;
    field->font_color = color_hex("1c2547");
    field->set_text("Typed text");
    field->clear_button = true;
    auto* empty = col->add<LineEdit>();
    empty->style_normal = box;
    empty->placeholder = "Your name";
    empty->h_align = HAlign::CENTER;
    auto* shapes = root.add<Control>();
    shapes->set_offsets(210, 8, 312, 312);
    FontRef font = ui.default_theme.font;
    // The font reference is captured by value, so the callback holds its own.
    shapes->on_draw = [font](Control&, Canvas& c) {
        c.draw_string_outline(font, {4, 262}, "OBAD", 30, 3, color_hex("ffd23f"));
        for (int i = 0; i < 6; ++i) {
            // Six sectors of 60 degrees, each trimmed by about 2 degrees at both ends to leave
            // gaps of about 4. The first is centred on -90 degrees, straight up with y pointing
            // down, and so runs from about -118 to -62.
            float a0 = -1.5707963f + float(i) * 1.0471976f - 0.5235988f + 0.035f;
            c.draw_ring_sector({50, 50}, 18, 46, a0, a0 + 1.0471976f - 0.07f, 18,
                               i == 0 ? color_hex("ffd23f") : color_hex("2a2521"));
        }
        c.draw_arc({50, 140}, 34, 0, 6.2831853f, 48, color_hex("4cd964"), 6);
        c.draw_polyline({{10, 200}, {40, 180}, {60, 215}, {95, 185}}, Color(1), 4);
    };
    ui.layout();
    // The list gets its sizes from the first layout, before it is scrolled; the second layout then
    // places the rows at the new offset. As 30 is more than one row of 24 but less than two, a row
    // is cut by the edge of the view.
    sc->set_scroll(30);
    ui.layout();
    Canvas c;
    c.begin(size, 1.0f);
    ui.draw(c);
    return render_canvas_to_image(c, size, glm::ivec2(size));
}

// Compares channel by channel and writes a reason to why in every outcome, success included, so
// why must not be null. In rewrite mode it stores got and reports a match without comparing.
bool matches_golden(const Image& got, const std::string& name, std::string* why) {
    std::string path = data_path("tests/engine/ui/golden/" + name);
    const char* upd = std::getenv("QUILLORY_UPDATE_GOLDEN");
    // The null check comes first because a std::string must not be built from a null pointer. Only
    // the exact value 1 turns rewriting on.
    if (upd && std::string(upd) == "1") {
        save_png(path, got);
        *why = "rewritten";
        return true;
    }
    auto bytes = read_file(path);
    if (!bytes) {
        *why = "missing " + path + " (run with QUILLORY_UPDATE_GOLDEN=1 once)";
        return false;
    }
    Image want = decode_image(*bytes);
    // Needed before the loop, which indexes both pictures by the length of got.
    if (want.width != got.width || want.height != got.height) {
        *why = "size differs";
        return false;
    }
    int64_t total = 0, off = 0;
    for (size_t i = 0; i < got.rgba.size(); ++i) {
        int d = std::abs(int(got.rgba[i]) - int(want.rgba[i]));
        total += d;
        if (d > 48) ++off;
    }
    double mean = double(total) / double(got.rgba.size()), frac = double(off) / double(got.rgba.size());
    *why = "mean " + std::to_string(mean) + ", far-off share " + std::to_string(frac);
    // The two limits catch different faults. The mean notices a slight change spread over the
    // whole picture; the share notices a small part that is badly wrong. If 1% of the channels
    // were off by 100, the mean would be only 1.0, but the share of 0.01 would fail. For 320 by
    // 320 pixels with four channels, 0.005 is 2048 of 409600 values.
    return mean < 2.0 && frac < 0.005;
}

}  // namespace

TEST(Golden, WidgetsMatchTheStoredPicture) {
    if (!window()) GTEST_SKIP() << "no display";
    Image got = widgets_screen();
    ASSERT_FALSE(got.empty());
    std::string why;
    EXPECT_TRUE(matches_golden(got, "widgets.png", &why)) << why;
}

TEST(Golden, SmallScreenMatchesTheStoredPicture) {
    if (!window()) GTEST_SKIP() << "no display";
    Image got = small_screen();
    ASSERT_FALSE(got.empty());
    std::string path = data_path("tests/engine/ui/golden/small_screen.png");
    const char* upd = std::getenv("QUILLORY_UPDATE_GOLDEN");
    if (upd && std::string(upd) == "1") {
        ASSERT_TRUE(save_png(path, got));
        // Reported as skipped, so that a run which only stored the picture does not count as a
        // comparison.
        GTEST_SKIP() << "golden picture rewritten: " << path;
    }
    auto bytes = read_file(path);
    ASSERT_TRUE(bytes) << "missing " << path << " (run with QUILLORY_UPDATE_GOLDEN=1 once)";
    Image want = decode_image(*bytes);
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    int64_t total = 0, off = 0;
    for (size_t i = 0; i < got.rgba.size(); ++i) {
        int d = std::abs(int(got.rgba[i]) - int(want.rgba[i]));
        total += d;
        if (d > 48) ++off;
    }
    double mean = double(total) / double(got.rgba.size());
    // The limits are the same as in matches_golden; keep the two in step.
    EXPECT_LT(mean, 2.0) << "mean channel difference";
    EXPECT_LT(double(off) / double(got.rgba.size()), 0.005) << "channels off by more than 48";
}

TEST(Golden, WholeScreenIsOneBatchAndFacesLandWhereLaidOut) {
    if (!window()) GTEST_SKIP() << "no display";
    int calls = 0;
    Image got = small_screen(&calls);
    ASSERT_FALSE(got.empty());
    // Text, panels, shapes and the button have to share one batch; a widget that breaks it shows
    // up here as a higher count.
    EXPECT_EQ(calls, 1);
    // The button's green face and the card's cream fill are where the layout puts them.
    auto near = [](glm::u8vec4 p, const char* hex) {
        Color c = color_hex(hex);
        // The margin of 12 out of 255 absorbs rasteriser rounding and the truncation in int(c.r *
        // 255).
        return std::abs(int(p.r) - int(c.r * 255)) < 12 && std::abs(int(p.g) - int(c.g * 255)) < 12 &&
               std::abs(int(p.b) - int(c.b * 255)) < 12;
    };
    EXPECT_TRUE(near(got.at(5, 5), "8fb6d9"));
    // A card 260 wide in 320 starts at x 30, so x 45 is past its border of 6 and just short of the
    // contents, which start at 30 + 16 = 46.
    EXPECT_TRUE(near(got.at(45, 60), "fff6e3"));
    // The dot takes 46 to 90 and the gap 10, so the button starts at x 100; x 120 is clear of its
    // border of 5.
    EXPECT_TRUE(near(got.at(120, 105), "4cd964"));
    // The dot's centre is at x 46 + 22 = 68, so x 70 falls in the inner circle of radius 14.
    EXPECT_TRUE(near(got.at(70, 120), "ffd23f"));
}

TEST(UiLoop, AttachedInterfaceRoutesInputRendersAndFollowsResizes) {
    Window* win = window();
    if (!win) GTEST_SKIP() << "no display";
    win->set_size({200, 160});
    win->notify_resized();
    // Deliberately not the window's size, so the check after attach() proves that it takes the
    // size over.
    Ui ui(glm::vec2(10, 10));
    Node root;
    ui.set_root(&root);
    ui.default_theme.font = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    auto* b = root.add<Button>("OK");
    // A margin of 20 on all sides makes the button 40 smaller than the window in both directions,
    // whatever size the window really gets. That is why the checks read win->size() and not the
    // numbers asked for.
    b->set_anchors_and_offsets_preset(Preset::FULL_RECT, 20);
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    MainLoop loop(win);
    Object owner;
    bool inject = false;
    loop.on_process(&owner, [&](double) {
        // The flag limits the injection to one step; without it each later frame would click
        // again.
        if (!inject) return;
        input().mouse_button(MOUSE_LEFT, true, {100, 80});
        input().mouse_button(MOUSE_LEFT, false, {100, 80});
    });
    ui.attach(loop, *win);
    EXPECT_EQ(ui.viewport_size(), glm::vec2(win->size()));
    loop.step(1.0 / 60.0);  // the first frame lays the button out
    inject = true;
    loop.step(1.0 / 60.0);
    // Input added in on_process is routed within the same step.
    EXPECT_EQ(presses, 1);
    EXPECT_GE(ui.last_draw_calls(), 1);
    EXPECT_EQ(b->size(), glm::vec2(win->size()) - glm::vec2(40));
    inject = false;
    win->set_size({240, 200});
    win->notify_resized();
    // One step is enough for both the viewport and the button to follow the new size.
    loop.step(1.0 / 60.0);
    EXPECT_EQ(ui.viewport_size(), glm::vec2(win->size()));
    EXPECT_EQ(b->size(), glm::vec2(win->size()) - glm::vec2(40));
}

namespace {
// Presses a button from its per-frame update and another from a deferred call, as a self-test drives a
// scene.
struct Presser : Node {
    bool armed = false;
    void process(double) override {
        if (!armed) return;
        // Cleared before the input is sent, so arming once gives one pair of clicks.
        armed = false;
        input().mouse_button(MOUSE_LEFT, true, {50, 40});
        input().mouse_button(MOUSE_LEFT, false, {50, 40});
        // The deferred call runs after process() has returned, so the right click is queued behind
        // the left one.
        call_deferred(this, [] {
            input().mouse_button(MOUSE_LEFT, true, {150, 40});
            input().mouse_button(MOUSE_LEFT, false, {150, 40});
        });
    }
};
}  // namespace

TEST(UiLoop, InputInjectedDuringAFrameIsRoutedNextFrameInOrder) {
    Window* win = window();
    if (!win) GTEST_SKIP() << "no display";
    win->set_size({200, 160});
    win->notify_resized();
    reset_loop();
    Ui ui(glm::vec2(10, 10));
    SceneTree tree;
    ui.set_root(tree.root());
    std::vector<std::string> pressed;
    float x = 0.0f;
    for (const char* name : {"left", "right"}) {
        auto* b = tree.root()->add<Button>(name);
        // The buttons cover x 0 to 100 and 100 to 200, so the points (50, 40) and (150, 40) used
        // by Presser are their centres.
        b->set_offsets(x, 0, x + 100, 80);
        x += 100.0f;
        // name is captured by value because the loop variable is gone by the time the signal
        // fires.
        b->pressed.connect([&pressed, name] { pressed.push_back(name); });
    }
    auto* presser = tree.root()->add<Presser>();
    MainLoop loop(win);
    loop.set_tree(&tree);
    ui.attach(loop, *win);
    // The buttons need a layout before a click can find them.
    loop.step(1.0 / 60.0);
    presser->armed = true;
    loop.step(1.0 / 60.0);
    // The clicks are sent in this step, yet nothing may be pressed until the next one.
    EXPECT_TRUE(pressed.empty());
    loop.step(1.0 / 60.0);
    EXPECT_EQ(pressed, (std::vector<std::string>{"left", "right"}));
    loop.step(1.0 / 60.0);
    // A further step must not route the same clicks again.
    EXPECT_EQ(pressed.size(), 2u);
}
