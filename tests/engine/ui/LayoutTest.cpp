/*
 * Builds small control trees, runs Ui::layout() on them and compares the resulting positions and
 * sizes with figures worked out by hand. Most tests start from a Fixture, add containers and
 * children, call layout() and then read rects, which are relative to the parent control. A change
 * to flags, offsets or visibility needs another layout() before the rects show it, whereas
 * global_rect(), effective_opacity() and hit tests are read straight after a change. Scrolling,
 * layers, viewport scaling and render views are covered in the same way.
 */
#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Ui.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// Members are destroyed in reverse order, so the node tree goes first, while ui is still alive. ui
// keeps the address of root, so a Fixture has to stay where it was built.
struct Fixture {
    Ui ui{glm::vec2(400, 300)};
    Node root;
    Fixture() {
        ui.set_root(&root);
        // Loaded on the first Fixture and shared by the later ones, so the font file is not read
        // again for each test.
        static FontRef f = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
        ui.default_theme.font = f;
        ui.default_theme.font_size = 20;
    }
};

// Adds an empty control whose only size is its minimum. The default flags fill the slot a
// container gives but claim no spare length, so a child grows along a box only when a test passes
// SIZE_EXPAND_FILL.
Control* fixed(Control* parent, glm::vec2 min, int hflags = SIZE_FILL, int vflags = SIZE_FILL) {
    auto* c = parent->add<Control>();
    c->min_size = min;
    c->size_flags_h = hflags;
    c->size_flags_v = vflags;
    return c;
}

}  // namespace

// Runs one table through both box directions. Lengths, flags and wanted values are given along the
// box, and the loop maps them to x or y.
TEST(Layout, BoxesShareByRatioKeepMinimumsAndAlign) {
    struct Case {
        const char* name;
        bool vertical;
        float length;
        BoxAlign align;
        std::vector<std::pair<float, int>> kids;    // min length, flags along the box
        std::vector<std::pair<float, float>> want;  // start, length
    };
    // Gaps are 10. Expanders share: 300 less 20 for gaps and 50 for the fixed child leaves 230, so
    // 115 each, starting at 60 and 185. Equal shares: 190 / 3 is not whole, so the children get
    // 63, 63 and 64 and still end at 210. Minimum beats share: half of 190 is 95, below the
    // minimum of 150, so the first keeps 150 and the second gets the remaining 40. Centred: 300 -
    // 110 leaves 190, half of it in front. Too small: minimums hold and the second child starts at
    // 50, the requested end.
    std::vector<Case> cases = {
        {"expanders share",
         false,
         300,
         BoxAlign::BEGIN,
         {{50, SIZE_FILL}, {30, SIZE_EXPAND_FILL}, {20, SIZE_EXPAND_FILL}},
         {{0, 50}, {60, 115}, {185, 115}}},
        {"equal shares",
         false,
         210,
         BoxAlign::BEGIN,
         {{0, SIZE_EXPAND_FILL}, {0, SIZE_EXPAND_FILL}, {0, SIZE_EXPAND_FILL}},
         {{0, 63}, {73, 63}, {146, 64}}},
        {"minimum beats share",
         false,
         200,
         BoxAlign::BEGIN,
         {{150, SIZE_EXPAND_FILL}, {0, SIZE_EXPAND_FILL}},
         {{0, 150}, {160, 40}}},
        {"centred without expanders",
         true,
         300,
         BoxAlign::CENTER,
         {{40, SIZE_FILL}, {60, SIZE_FILL}},
         {{95, 40}, {145, 60}}},
        {"end aligned", true, 300, BoxAlign::END, {{40, SIZE_FILL}}, {{260, 40}}},
        {"too small overflows",
         false,
         50,
         BoxAlign::BEGIN,
         {{40, SIZE_FILL}, {40, SIZE_FILL}},
         {{0, 40}, {50, 40}}},
    };
    // A new Fixture per case keeps one case's box out of the next one's tree.
    for (auto& c : cases) {
        Fixture f;
        BoxContainer* box = c.vertical ? static_cast<BoxContainer*>(f.root.add<VBox>()) : f.root.add<HBox>();
        box->separation = 10;
        box->alignment = c.align;
        box->set_offsets(0, 0, c.vertical ? 100 : c.length, c.vertical ? c.length : 100);
        std::vector<Control*> kids;
        for (auto& [len, flags] : c.kids)
            kids.push_back(c.vertical ? fixed(box, {0, len}, SIZE_FILL, flags)
                                      : fixed(box, {len, 0}, flags, SIZE_FILL));
        f.ui.layout();
        for (size_t i = 0; i < kids.size(); ++i) {
            // Index 0 is x and 1 is y, so 1 - ax is the direction across the box. The children
            // have a minimum of 0 there, and only the fill flag can bring them to 100.
            int ax = c.vertical ? 1 : 0;
            EXPECT_FLOAT_EQ(kids[i]->position()[ax], c.want[i].first) << c.name << " child " << i;
            EXPECT_FLOAT_EQ(kids[i]->size()[ax], c.want[i].second) << c.name << " child " << i;
            EXPECT_FLOAT_EQ(kids[i]->size()[1 - ax], 100) << c.name << " fills across";
        }
    }
}

// The vertical flags place a 20 high child in a 100 high row: centred at (100 - 20) / 2 = 40, at
// the end at 80, at the beginning at 0. The separation is left at its default of 4, which gives
// the x starts 0, 10 + 4 = 14 and 28.
TEST(Layout, CrossAxisFlags) {
    Fixture f;
    auto* box = f.root.add<HBox>();
    box->set_offsets(0, 0, 300, 100);
    auto* a = fixed(box, {10, 20}, SIZE_FILL, SIZE_SHRINK_CENTER);
    auto* b = fixed(box, {10, 20}, SIZE_FILL, SIZE_SHRINK_END);
    auto* c = fixed(box, {10, 20}, SIZE_FILL, SIZE_SHRINK_BEGIN);
    f.ui.layout();
    EXPECT_EQ(a->rect(), Rect2(0, 40, 10, 20));
    EXPECT_EQ(b->rect(), Rect2(14, 80, 10, 20));
    EXPECT_EQ(c->rect(), Rect2(28, 0, 10, 20));
}

// Five children in three columns make two rows, the second one short. A column is as wide as its
// widest child and a row as high as its highest: widths max(10, 15), max(30, 5) and 20, heights
// max(10, 12, 8) and max(20, 5). The third column therefore starts at 15 + 5 + 30 + 5 = 55, and
// the 5 x 5 child is stretched to its 30 x 20 cell.
TEST(Layout, GridColumnsRowsAndExpansion) {
    Fixture f;
    auto* g = f.root.add<GridContainer>();
    g->columns = 3;
    g->h_separation = 5;
    g->v_separation = 5;
    std::vector<glm::vec2> mins = {{10, 10}, {30, 12}, {20, 8}, {15, 20}, {5, 5}};
    std::vector<Control*> kids;
    for (auto m : mins) kids.push_back(fixed(g, m));
    EXPECT_EQ(g->combined_min_size(), glm::vec2(15 + 30 + 20 + 10, 12 + 20 + 5));
    f.ui.layout();
    EXPECT_EQ(kids[0]->rect(), Rect2(0, 0, 15, 12));
    EXPECT_EQ(kids[1]->rect(), Rect2(20, 0, 30, 12));
    EXPECT_EQ(kids[2]->rect(), Rect2(55, 0, 20, 12));
    EXPECT_EQ(kids[3]->rect(), Rect2(0, 17, 15, 20));
    EXPECT_EQ(kids[4]->rect(), Rect2(20, 17, 30, 20));
    // An expanding child widens its column into the free width.
    g->set_offsets(0, 0, 200, 37);
    // The flag on one child is enough to make the whole column expand: 200 less the other columns
    // (45) and two gaps (10) leaves 145.
    kids[2]->size_flags_h = SIZE_EXPAND_FILL;
    f.ui.layout();
    EXPECT_FLOAT_EQ(kids[2]->size().x, 200 - 15 - 30 - 10);
}

// Minimums add up from the leaves. The margin container needs 10 + 2 * 3 = 16, the column 60 by 20
// + 30 + 16 + 2 * 5 = 76, and the panel's margins make that 80 by 96.
TEST(Layout, MinimumSizesPropagateUpAndGrowAnchoredControls) {
    Fixture f;
    auto style = make_style();
    style->set_margin_all(10);
    auto* panel = f.root.add<PanelContainer>(style);
    panel->set_anchors_preset(Preset::CENTER);
    // Growing both ways spreads the size evenly around the anchor at (200, 150), the middle of the
    // 400 x 300 viewport, so the panel starts 40 to the left and 48 above it.
    panel->grow_h = Grow::BOTH;
    panel->grow_v = Grow::BOTH;
    auto* col = panel->add<VBox>();
    col->separation = 5;
    auto* a = fixed(col, {40, 20});
    fixed(col, {60, 30});
    auto* m = col->add<MarginContainer>();
    m->set_margin_all(3);
    fixed(m, {10, 10});
    EXPECT_EQ(panel->combined_min_size(), glm::vec2(60 + 20, 20 + 30 + 16 + 10 + 20));
    f.ui.layout();
    EXPECT_EQ(panel->rect(), Rect2(200 - 40, 150 - 48, 80, 96));
    EXPECT_EQ(a->rect(), Rect2(0, 0, 60, 20));
    EXPECT_EQ(col->position(), glm::vec2(10, 10));
    // A hidden child takes no room.
    a->hide();
    f.ui.layout();
    // Hiding the child removes its height of 20 and also one gap of 5.
    EXPECT_EQ(panel->size(), glm::vec2(80, 96 - 25));
}

TEST(Layout, AnchorsOffsetsAndPivot) {
    Fixture f;
    auto* full = f.root.add<Control>();
    full->set_anchors_and_offsets_preset(Preset::FULL_RECT, 10);
    auto* br = full->add<Control>();
    // The size is set before the preset, which then puts a 50 x 40 box 5 in from the right and
    // bottom edges: x = 380 - 5 - 50 = 325, y = 280 - 5 - 40 = 235.
    br->set_size({50, 40});
    br->set_anchors_and_offsets_preset(Preset::BOTTOM_RIGHT, 5);
    br->pivot_at_center = true;
    f.ui.layout();
    EXPECT_EQ(full->rect(), Rect2(10, 10, 380, 280));
    EXPECT_EQ(br->rect(), Rect2(380 - 55, 280 - 45, 50, 40));
    EXPECT_EQ(br->pivot, glm::vec2(25, 20));
    // Scaling works about the pivot and leaves rect() alone. Doubling moves the global corner back
    // by the pivot (25, 20) and needs no new layout.
    br->scale = glm::vec2(2);
    EXPECT_EQ(br->global_rect(), Rect2(10 + 325 - 25, 10 + 235 - 20, 100, 80));
    br->move_to_front();
    EXPECT_EQ(full->children().back().get(), br);
}

// A label's height depends on the width it is given, so the column has to settle the width of 70
// before the wrapped lines can be counted. The requested height of 10 is too small, and the column
// grows to hold all three labels.
TEST(Layout, WrappedLabelGrowsToItsLinesAndEllipsisCuts) {
    Fixture f;
    auto* col = f.root.add<VBox>();
    col->set_offsets(0, 0, 70, 10);
    auto* wrap = col->add<Label>("one two three four five six");
    wrap->autowrap = true;
    auto* cut = col->add<Label>("a rather long name that cannot fit");
    cut->ellipsis = true;
    auto* capped = col->add<Label>("one two three four five six");
    capped->autowrap = true;
    capped->max_lines = 2;
    f.ui.layout();
    // Taken from the first label but used for the capped one too, as both use the same theme font
    // and size.
    float lh = wrap->text_layout().line_height;
    EXPECT_GE(wrap->text_layout().lines.size(), 3u);
    EXPECT_FLOAT_EQ(wrap->size().y, std::ceil(wrap->text_layout().height));
    EXPECT_FLOAT_EQ(wrap->size().x, 70);
    EXPECT_EQ(cut->text_layout().lines.size(), 1u);
    EXPECT_TRUE(cut->text_layout().truncated);
    EXPECT_LE(cut->text_layout().width, 70);
    EXPECT_EQ(capped->text_layout().lines.size(), 2u);
    EXPECT_FLOAT_EQ(capped->size().y, std::ceil(2 * lh));
    EXPECT_GE(col->size().y, wrap->size().y + cut->size().y + capped->size().y);
}

// Ten rows of 50 with no gap make 500 in a window of 100, so scrolling ends at 400. The zero
// separation matters: the default gap of 4 would shift the row positions used below. The first
// layout has to run before scrolling, since the limits come from the laid-out sizes.
TEST(Layout, ScrollClampsAndEnsuresVisibleWithLeastScroll) {
    Fixture f;
    auto* sc = f.root.add<ScrollContainer>();
    sc->set_offsets(0, 0, 100, 100);
    auto* col = sc->add<VBox>();
    col->separation = 0;
    std::vector<Control*> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(fixed(col, {10, 50}));
    f.ui.layout();
    EXPECT_FLOAT_EQ(sc->max_scroll(), 400);
    sc->set_scroll(1000);
    EXPECT_FLOAT_EQ(sc->scroll(), 400);
    sc->set_scroll(-5);
    EXPECT_FLOAT_EQ(sc->scroll(), 0);
    sc->ensure_visible(rows[3]);  // 150..200 -> bottom at the window's bottom
    EXPECT_FLOAT_EQ(sc->scroll(), 100);
    sc->ensure_visible(rows[2]);  // already visible: no move
    EXPECT_FLOAT_EQ(sc->scroll(), 100);
    sc->ensure_visible(rows[0]);
    EXPECT_FLOAT_EQ(sc->scroll(), 0);
    f.ui.layout();
    EXPECT_FLOAT_EQ(col->size().x, 100);
    // Clipped: a point outside the window does not reach a scrolled-away row.
    rows[5]->mouse_filter = MouseFilter::STOP;
    // Row 5 spans 250 to 300 at scroll 0, so the point lies on the row but below the 100 high
    // window.
    EXPECT_EQ(f.ui.control_at({5, 260}), nullptr);
}

TEST(Layout, LayersAndInheritedOpacity) {
    Fixture f;
    // Added before the layer 0 rectangle, so tree order alone would put it underneath.
    auto* hud = f.root.add<CanvasLayer>(10);
    auto* low = f.root.add<ColorRect>();
    low->set_anchors_preset(Preset::FULL_RECT);
    auto* top = hud->add<ColorRect>();
    top->set_anchors_preset(Preset::FULL_RECT);
    f.ui.layout();
    EXPECT_EQ(f.ui.control_at({5, 5}), top);  // layer 10 above layer 0 despite tree order
    top->modulate.a = 0.5f;
    auto* kid = top->add<Control>();
    kid->modulate.a = 0.5f;
    // Opacity multiplies down the tree: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(kid->effective_opacity(), 0.25f);
    hud->visible = false;
    EXPECT_EQ(f.ui.control_at({5, 5}), low);
}

// The scale is the smaller of the window to design ratios, times the content scale. 540 / 720 and
// 960 / 1280 are both 0.75; at 1080 wide the height still decides, so the width becomes 1080 /
// 0.75 = 1440. A content scale of 2 makes it 1.5, giving 720 x 640.
TEST(Display, ViewportFollowsWindowDesignSizeAndContentScale) {
    Ui ui(glm::vec2(100, 100));
    int resized = 0;
    ui.viewport_resized.connect([&] { ++resized; });
    ui.set_base_size({720, 1280});
    ui.set_window_size({540, 960}, {540, 960});
    EXPECT_EQ(ui.viewport_size(), glm::vec2(720, 1280));
    ui.set_window_size({1080, 960}, {1080, 960});  // wider: the width grows
    EXPECT_EQ(ui.viewport_size(), glm::vec2(1440, 1280));
    ui.set_content_scale(2.0f);
    EXPECT_EQ(ui.viewport_size(), glm::vec2(720, 640));
    EXPECT_EQ(ui.window_to_ui({1080, 960}), glm::vec2(720, 640));
    // The viewport size changes at least three times above. A lower bound leaves room for a signal
    // from set_base_size() as well.
    EXPECT_GE(resized, 3);
    EXPECT_EQ(ui.safe_area(), Rect2(0, 0, 720, 640));
    // Given in window pixels and read back in UI units: 90 / 1.5 = 60 and 780 / 1.5 = 520.
    ui.set_safe_area(Rect2(0, 90, 1080, 780));
    EXPECT_EQ(ui.safe_area(), Rect2(0, 60, 720, 520));
    // A content scale that is not a number falls back to 1 and does not reach the viewport
    // arithmetic.
    ui.set_content_scale(std::nanf(""));
    EXPECT_EQ(ui.content_scale(), 1.0f);
}

// The handler changes the child list while layout() is working on it, so the container must not
// hold on to a freed child or to a position in a list that has since grown.
TEST(Layout, ResizeHandlersMayAddAndFreeControlsMidLayout) {
    Fixture f;
    auto* col = f.root.add<VBox>();
    col->set_offsets(0, 0, 100, 100);
    auto* first = fixed(col, {10, 10});
    fixed(col, {10, 10});
    bool done = false;
    first->resized.connect([&] {
        // Adding rows can lead to further resize signals. Without this guard each one would remove
        // a child and add 50 more.
        if (done) return;
        done = true;
        col->remove_child(col->child(1));  // freed at once
        for (int i = 0; i < 50; ++i) fixed(col, {10, 5});
    });
    f.ui.layout();
    // The second pass settles the rows added during the first. Row 50 follows the first child (10
    // + 4) and 49 new rows of 5 + 4, so it starts at 455.
    f.ui.layout();
    EXPECT_TRUE(done);
    EXPECT_EQ(col->child_count(), 51u);
    EXPECT_FLOAT_EQ(static_cast<Control*>(col->child(50))->position().y, 10 + 4 + 49 * 9);
}

TEST(RenderViewTest, DrivesItsTargetOnlyWhileShown) {
    Fixture f;
    auto* target = f.root.add<RenderTarget>(glm::ivec2(16, 16));
    auto* view = f.root.add<RenderView>();
    // These are edges, not a position and size: 110 - 10 by 60 - 10 gives the 100 x 50 the target
    // must take on.
    view->set_offsets(10, 10, 110, 60);
    view->target = Weak<RenderTarget>(target);
    f.ui.layout();
    // The view updates its target in process(), not in layout(), so the size has to be laid out
    // first. After hide(), it takes another process() to switch the target off.
    view->process(0.016);
    EXPECT_EQ(target->size, glm::ivec2(100, 50));
    EXPECT_EQ(target->update, UpdateMode::ALWAYS);
    EXPECT_EQ(view->texture, target->texture());
    view->hide();
    view->process(0.016);
    EXPECT_EQ(target->update, UpdateMode::DISABLED);
}
