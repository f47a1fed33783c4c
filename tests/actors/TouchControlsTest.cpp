// The floating stick and the jump button on raw touches: dead zone, follow, taps, blocked touches, and the
// jump button taking its touch ahead of the stick.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "actors/JumpButton.h"
#include "actors/TouchBlocker.h"
#include "actors/TouchStick.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

// Position is in screen pixels, and finger tells the touches apart. The drag helper below leaves
// pressed at its default.
InputEvent touch(int finger, bool down, glm::vec2 p) {
    InputEvent e;
    e.type = InputType::TOUCH;
    e.finger = finger;
    e.pressed = down;
    e.position = p;
    return e;
}
InputEvent drag(int finger, glm::vec2 p) {
    InputEvent e;
    e.type = InputType::DRAG;
    e.finger = finger;
    e.position = p;
    return e;
}

// A minimal blocker that claims one rectangle, so a test can place a panel without building an
// interface.
struct RectBlocker : TouchBlocker {
    Rect2 r;
    bool is_blocking(glm::vec2 pos) const override { return r.has_point(pos); }
};

// Feeds events straight to the stick, without a tree or a Ui. The manual clock is needed because a
// tap is judged by how long the finger was down.
struct StickFixture : ::testing::Test {
    ManualClock clk{100.0};
    TouchStick stick;
    void SetUp() override { set_clock(&clk); }
    void TearDown() override { set_clock(nullptr); }
};

TEST_F(StickFixture, DragSetsOutputWithDeadZoneAndFollow) {
    struct Case {
        float dx;
        float want_len;
        float base_pull;  // how far the base moved after the finger
    };
    // Full deflection is 95 px and the output is the drag divided by it, without rescaling past
    // the dead zone: 12 px gives 0.126 at once. Beyond 95 px the length stays 1 and the base
    // trails the finger, so 200 px pulls it 200 - 95 = 105 px.
    const std::vector<Case> cases = {
        {10.0f, 0.0f, 0.0f},           // below the dead zone (11.4 px)
        {11.0f, 0.0f, 0.0f},           //
        {12.0f, 12.0f / 95.0f, 0.0f},  // just past it
        {40.0f, 40.0f / 95.0f, 0.0f}, {95.0f, 1.0f, 0.0f}, {200.0f, 1.0f, 105.0f},
    };
    for (const Case& c : cases) {
        // The stick is reused for all cases, so each touch-down also has to put the base back
        // under the finger.
        stick.handle(touch(0, true, {300, 600}));
        stick.handle(drag(0, {300 + c.dx, 600}));
        EXPECT_NEAR(glm::length(stick.output), c.want_len, 1e-5f) << c.dx;
        EXPECT_NEAR(stick.base().x - 300.0f, c.base_pull, 1e-4f) << c.dx;
        if (c.want_len > 0) {
            EXPECT_GT(stick.output.x, 0.0f) << c.dx;
        }
        stick.handle(touch(0, false, {300 + c.dx, 600}));
        EXPECT_EQ(stick.output, glm::vec2(0.0f)) << "lifting resets the output";
        EXPECT_FALSE(stick.is_active());
    }
}

TEST_F(StickFixture, OutputPointsDownTheScreenForADownwardDrag) {
    // Finger 2 takes the stick as well as finger 0 would. Screen y grows downwards and is not
    // flipped, so the output is positive.
    stick.handle(touch(2, true, {300, 600}));
    stick.handle(drag(2, {300, 660}));
    EXPECT_NEAR(stick.output.y, 60.0f / 95.0f, 1e-5f);
    EXPECT_NEAR(stick.output.x, 0.0f, 1e-6f);
    // Within 95 px the knob sits right under the finger.
    EXPECT_EQ(stick.knob(), glm::vec2(300, 660));
}

TEST_F(StickFixture, TapOnlyWhenShortAndStill) {
    struct Case {
        const char* name;
        double held_s;
        std::vector<glm::vec2> path;  // drags after the touch-down at (300, 600)
        bool tap;
    };
    // A tap needs less than 350 ms and a path that stayed within 13 px; 14 px is too far. The
    // largest distance counts, not the last one: going 30 px out and back to the start is no tap.
    // In the last case the drag to 600 pulls the base to 505, and the finger ends 85 px from it.
    const std::vector<Case> cases = {
        {"still", 0.1, {}, true},
        {"349 ms within 13 px", 0.349, {{313, 600}}, true},
        {"350 ms", 0.350, {}, false},
        {"moved 14 px", 0.1, {{314, 600}}, false},
        {"moved away and back", 0.1, {{330, 600}, {300, 600}}, false},
        {"dragged the base along", 0.2, {{600, 600}, {590, 600}}, false},
    };
    for (const Case& c : cases) {
        int taps = 0;
        glm::vec2 at(-1);
        // The lambda refers to locals of this loop pass while the stick outlives them, hence the
        // disconnect at the end of the pass.
        auto conn = stick.tapped.connect([&](glm::vec2 p) {
            ++taps;
            at = p;
        });
        stick.handle(touch(0, true, {300, 600}));
        for (glm::vec2 p : c.path) stick.handle(drag(0, p));
        clk.advance(c.held_s);
        // The signal is expected to carry the point where the finger lifted, not where it went
        // down: (313, 600) in the second case.
        glm::vec2 lift = c.path.empty() ? glm::vec2(300, 600) : c.path.back();
        stick.handle(touch(0, false, lift));
        EXPECT_EQ(taps, c.tap ? 1 : 0) << c.name;
        if (c.tap) {
            EXPECT_EQ(at, lift) << c.name;
        }
        stick.tapped.disconnect(conn);
    }
}

TEST_F(StickFixture, BlockedTouchGivesNoStickAndNoTap) {
    RectBlocker panel;
    panel.r = Rect2(0, 0, 200, 200);
    stick.hud = &panel;
    int taps = 0;
    stick.tapped.connect([&](glm::vec2) { ++taps; });
    // Blocking is decided at touch-down. The drag that follows covers 70 px, well past the dead
    // zone, so it would show in the output if the stick had taken the finger.
    stick.handle(touch(0, true, {50, 50}));
    EXPECT_FALSE(stick.is_active());
    stick.handle(drag(0, {120, 50}));
    stick.handle(touch(0, false, {120, 50}));
    EXPECT_EQ(stick.output, glm::vec2(0.0f));
    EXPECT_EQ(taps, 0);
    // Outside the panel the same finger takes the stick.
    stick.handle(touch(0, true, {300, 300}));
    EXPECT_TRUE(stick.is_active());
}

TEST_F(StickFixture, SecondFingerNeitherMovesNorTaps) {
    int taps = 0;
    stick.tapped.connect([&](glm::vec2) { ++taps; });
    stick.handle(touch(0, true, {300, 600}));
    stick.handle(drag(0, {340, 600}));
    // Output of the first finger, 40 / 95, which the second finger's whole touch, drag and lift
    // must leave as it is.
    glm::vec2 held = stick.output;
    stick.handle(touch(1, true, {100, 100}));
    stick.handle(drag(1, {10, 10}));
    stick.handle(touch(1, false, {10, 10}));
    EXPECT_EQ(stick.output, held);
    EXPECT_EQ(stick.base(), glm::vec2(300, 600));
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(stick.is_active());
}

TEST(JumpButtonHit, CircleWithTwelvePixelSlackAndHiddenNeverHits) {
    Ui ui{glm::vec2(720, 1280)};
    Node root;
    ui.set_root(&root);
    auto* parent = root.add<Control>("Holder");
    parent->set_anchors_and_offsets_preset(Preset::FULL_RECT);
    auto* jb = parent->add<JumpButton>();
    jb->set_offsets(500, 1000, 620, 1120);  // centre (560, 1060), half width 60
    // Turns anchors and offsets into the rectangle that hit() is tested against, so it has to run
    // before the checks.
    ui.layout();
    struct Case {
        glm::vec2 p;
        bool hit;
    };
    // The reach is 60 + 12 = 72 px from the centre, edge included: 632 - 560 and 1060 - 988 are
    // both 72. The corner (620, 1000) is about 85 px away.
    const std::vector<Case> cases = {
        {{560, 1060}, true},     {{632, 1060}, true},  // exactly half width + 12: a hit
        {{632.5f, 1060}, false}, {{560, 988}, true},
        {{620, 1000}, false},  // the rectangle's corner lies outside the circle
    };
    for (const Case& c : cases) EXPECT_EQ(jb->hit(c.p), c.hit) << c.p.x << "," << c.p.y;
    parent->hide();
    EXPECT_FALSE(jb->hit({560, 1060})) << "a hidden parent hides the button";
    // Shown again so that the last check depends on the button's own flag alone.
    parent->show();
    jb->hide();
    EXPECT_FALSE(jb->hit({560, 1060}));
}

// Through the widget layer's raw-touch pass: the jump button takes its touch before the stick sees it.
TEST(TouchControls, JumpTakesItsTouchAndTheStickAnother) {
    ManualClock clk(5.0);
    set_clock(&clk);
    {
        // The inner scope destroys the tree and the Ui while the manual clock is still installed;
        // only then is the clock taken away.
        Ui ui{glm::vec2(720, 1280)};
        SceneTree tree;
        ui.set_root(tree.root());
        auto* stick = tree.root()->add<TouchStick>();
        auto* jb = tree.root()->add<JumpButton>();
        jb->set_offsets(500, 1000, 620, 1120);
        ui.layout();
        int jumps = 0, taps = 0;
        jb->pressed.connect([&] { ++jumps; });
        stick->tapped.connect([&](glm::vec2) { ++taps; });

        InputEvent down = touch(0, true, {560, 1060});
        // The button fires on touch-down, and the event is marked handled, which keeps it from the
        // stick.
        EXPECT_TRUE(ui.route_event(down));
        EXPECT_TRUE(down.handled);
        EXPECT_EQ(jumps, 1);
        EXPECT_TRUE(jb->is_held());
        EXPECT_FALSE(stick->is_active());
        // The finger belongs to the button until it lifts, wherever it slides. This point is free
        // of the button, so a stick that looked only at positions might take it.
        InputEvent slide = drag(0, {300, 700});
        ui.route_event(slide);
        EXPECT_EQ(stick->output, glm::vec2(0.0f)) << "sliding off the button never moves the stick";

        // A second finger takes the stick while the first holds the button.
        InputEvent d1 = touch(1, true, {200, 600});
        ui.route_event(d1);
        EXPECT_FALSE(d1.handled) << "the stick lets touches through to the interface";
        InputEvent m1 = drag(1, {250, 600});
        ui.route_event(m1);
        EXPECT_NEAR(stick->output.x, 50.0f / 95.0f, 1e-5f);

        // Lifting finger 0 ends the hold but leaves finger 1 in control of the stick, and it
        // counts neither as a jump nor as a tap.
        InputEvent up = touch(0, false, {300, 700});
        ui.route_event(up);
        EXPECT_FALSE(jb->is_held());
        EXPECT_TRUE(stick->is_active());
        EXPECT_EQ(jumps, 1);
        EXPECT_EQ(taps, 0);

        // A hidden button does not hit, so the touch there moves the stick.
        InputEvent u1 = touch(1, false, {250, 600});
        // Frees the stick first: while finger 1 holds it, a new finger would be ignored.
        ui.route_event(u1);
        jb->hide();
        // The same point that pressed the button at the start; with the button hidden, jumps stays
        // at 1.
        InputEvent d2 = touch(0, true, {560, 1060});
        ui.route_event(d2);
        EXPECT_EQ(jumps, 1);
        EXPECT_TRUE(stick->is_active());
    }
    set_clock(nullptr);
}

}  // namespace
