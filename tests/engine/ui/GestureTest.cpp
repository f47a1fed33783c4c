// Button press signals, finger velocity for gesture handlers, the mouse as a finger, and centring.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Ui.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/ui/Events.h"

using namespace engine;
using namespace test_events;

// button_up pairs with button_down wherever the press ends, while pressed also needs the release
// to be over the button. The button covers x 100 to 200 and y 100 to 150, so (20, 20) is outside
// and (160, 130) is back inside.
TEST(ButtonSignals, DownUpAndPressedFollowWhereThePressEnds) {
    struct Case {
        const char* name;
        std::vector<glm::vec2> path;  // press at the first point, move through the rest, release at the last
        int pressed;
    };
    const std::vector<Case> cases = {
        {"tap", {{150, 120}}, 1},
        {"released outside", {{150, 120}, {20, 20}}, 0},
        {"left and came back", {{150, 120}, {20, 20}, {160, 130}}, 1},
    };
    for (const Case& c : cases) {
        Ui ui{glm::vec2(400, 300)};
        Node root;
        ui.set_root(&root);
        auto* b = root.add<Button>("Go");
        b->set_offsets(100, 100, 200, 150);
        ui.layout();
        int down = 0, up = 0, pressed = 0;
        b->button_down.connect([&] { ++down; });
        b->button_up.connect([&] { ++up; });
        b->pressed.connect([&] { ++pressed; });
        InputEvent p = mouse(true, c.path.front());
        ui.route_event(p);
        EXPECT_EQ(down, 1) << c.name;
        EXPECT_EQ(up, 0) << c.name;
        // Starts at 1 because the press used point 0. A path of one point, the tap, sends no
        // motion at all, and a path must never be empty.
        for (size_t i = 1; i < c.path.size(); ++i) {
            InputEvent m = motion(c.path[i]);
            ui.route_event(m);
        }
        InputEvent r = mouse(false, c.path.back());
        ui.route_event(r);
        EXPECT_EQ(up, 1) << c.name;
        EXPECT_EQ(pressed, c.pressed) << c.name;
    }
}

TEST(GestureInput, HandlersSeeTheFingersVelocityDuringADrag) {
    // With a clock moved by hand the time between two events is exact, so the velocity can be
    // predicted.
    ManualClock clk(10.0);
    set_clock(&clk);
    Ui ui{glm::vec2(400, 300)};
    Node root;
    ui.set_root(&root);
    glm::vec2 seen(0);
    int finger_seen = -1;
    // The handler asks for the velocity while the drag is still being routed, so it must already
    // include this very event. Returning false lets the event travel on.
    ui.add_gesture_handler(&ui, 0, [&](InputEvent& ev) {
        if (ev.type == InputType::DRAG) {
            seen = ui.finger_velocity(ev.finger);
            finger_seen = ev.finger;
        }
        return false;
    });
    InputEvent a = touch(1, true, {100, 100});
    ui.route_event(a);
    // A touch that has not moved yet has no velocity.
    EXPECT_EQ(ui.finger_velocity(1), glm::vec2(0));
    clk.advance(0.1);
    InputEvent d = drag(1, {130, 80}, {30, -20});
    ui.route_event(d);
    EXPECT_EQ(finger_seen, 1);
    // (30, -20) covered in 0.1 s gives (300, -200) per second; the tolerance allows for rounding
    // in the time step.
    EXPECT_NEAR(seen.x, 300.0f, 1e-3f);
    EXPECT_NEAR(seen.y, -200.0f, 1e-3f);
    // Another finger keeps its own value; a new touch of this finger starts again from rest.
    EXPECT_EQ(ui.finger_velocity(0), glm::vec2(0));
    InputEvent up = touch(1, false, {130, 80});
    ui.route_event(up);
    // After the release the finger reads as at rest.
    EXPECT_EQ(ui.finger_velocity(1), glm::vec2(0));
    // clk is a local, so the global clock must stop pointing at it before the test returns.
    set_clock(nullptr);
}

TEST(GestureInput, TheMouseIsFingerZeroWhereNoControlTakesThePress) {
    struct Case {
        const char* name;
        glm::vec2 at;
        bool owner_alive, platform_touches;
        std::vector<std::string> seen;  // what the gestures see of press, drag, release
        int pressed;                    // presses of the button
    };
    const std::vector<Case> cases = {
        {"open ground", {50, 50}, true, false, {"down 0", "drag 0", "up 0"}, 0},
        {"a button takes it", {150, 120}, true, false, {}, 1},
        {"the scene that asked is gone", {50, 50}, false, false, {}, 0},
        // the platform already makes touches from the mouse: the finger comes once, from there
        {"platform touches", {50, 50}, true, true, {"down 0", "drag 0", "up 0"}, 0},
    };
    for (const Case& c : cases) {
        Ui ui{glm::vec2(400, 300)};
        Node root;
        ui.set_root(&root);
        auto* b = root.add<Button>("Go");
        b->set_offsets(100, 100, 200, 150);
        ui.layout();
        int pressed = 0;
        b->pressed.connect([&] { ++pressed; });
        std::vector<std::string> seen;
        // The handler belongs to ui, not to the node given to mouse_as_finger, so it still listens
        // in the case where that node is gone. An empty list there means that no finger was made.
        ui.add_gesture_handler(&ui, 0, [&](InputEvent& ev) {
            if (ev.type == InputType::TOUCH)
                seen.push_back((ev.pressed ? "down " : "up ") + std::to_string(ev.finger));
            if (ev.type == InputType::DRAG) seen.push_back("drag " + std::to_string(ev.finger));
            return false;
        });
        {
            auto owner = std::make_unique<Node>();
            ui.mouse_as_finger(owner.get());
            // Destroying the node before any input arrives must switch the mouse finger off
            // without a further call.
            if (!c.owner_alive) owner.reset();
            // With emulation on, the input layer supplies touches beside the mouse events. The
            // expected list still has three entries, not six, so the interface must not add a
            // second finger of its own.
            input().set_emulate_touch_from_mouse(c.platform_touches);
            input().begin_frame();
            input().mouse_button(MOUSE_LEFT, true, c.at);
            // The move is small enough that (150, 120) ends at (155, 123), still on the button,
            // and the button case counts as a press.
            input().mouse_motion(c.at + glm::vec2(5, 3));
            input().mouse_button(MOUSE_LEFT, false, c.at + glm::vec2(5, 3));
            ui.route(input().events());
            // input() is shared by all tests, so the switch is put back and a new frame begun;
            // otherwise this case would leak into the next.
            input().set_emulate_touch_from_mouse(false);
            input().begin_frame();
        }
        EXPECT_EQ(seen, c.seen) << c.name;
        EXPECT_EQ(pressed, c.pressed) << c.name;
        // a mouse moving with its button up is no finger
        seen.clear();
        InputEvent m = motion({60, 60});
        ui.route_event(m);
        EXPECT_TRUE(seen.empty()) << c.name;
    }
}

TEST(Layout, CenterContainerPlacesChildrenAtTheirMinimumInTheMiddle) {
    Ui ui{glm::vec2(400, 300)};
    Node root;
    ui.set_root(&root);
    auto* cc = root.add<CenterContainer>();
    cc->set_offsets(0, 0, 300, 200);
    auto* child = cc->add<Control>();
    child->min_size = {100, 41};
    child->size_flags_h = SIZE_EXPAND_FILL;  // ignored: centred children keep their minimum
    ui.layout();
    EXPECT_EQ(child->size(), glm::vec2(100, 41));
    // Across (300 - 100) / 2 = 100; down (200 - 41) / 2 = 79.5, which lands on the whole unit 79.
    // The odd height is there to pin that rounding.
    EXPECT_EQ(child->position(), glm::vec2(100, 79));
    EXPECT_EQ(cc->combined_min_size(), glm::vec2(100, 41));
}

TEST(LineEdit, CompositionShowsAtTheCaretUntilTypedTextCommitsIt) {
    LineEdit field;
    field.max_length = 4;
    field.set_text("ab");
    field.set_composition("\xE3\x81\x8B");  // a kana being composed
    // Composed text is held apart from text() until it is committed.
    EXPECT_EQ(field.text(), "ab");
    EXPECT_EQ(field.composition(), "\xE3\x81\x8B");
    field.insert_text("\xE3\x81\x8B\xE3\x81\x84\xE3\x81\x86");  // three kana committed, two fit
    // The limit of 4 counts characters: two letters leave room for two kana, though each kana
    // takes three bytes.
    EXPECT_EQ(field.text(), "ab\xE3\x81\x8B\xE3\x81\x84");
    EXPECT_EQ(field.composition(), "");
    // The caret is a byte offset, here 2 + 3 + 3 = 8, and not a count of characters.
    EXPECT_EQ(field.caret(), field.text().size());
}
