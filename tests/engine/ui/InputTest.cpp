/*
 * Sends hand-made events through Ui::route_event and checks two things: what the widgets did, and
 * whether the call reported the event as consumed. An event meets the gesture handlers first and
 * goes on to the controls under the pointer if none of them takes it. The interface must be laid
 * out before the first event, since hits are decided by the controls' rectangles. Tests build
 * their own Ui, so held presses, focus and hover do not carry over from one to another.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Ui.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/ui/Events.h"

using namespace engine;
using namespace test_events;

namespace {

// A button at x 100 to 200 and y 100 to 150, with a label on top of it, and a passing control at
// the top right, all inside a passing background. The press callback captures this, so a Scene
// must not be copied or moved.
struct Scene {
    Ui ui{glm::vec2(400, 300)};
    Node root;
    Button* button;
    Control* pass_over;
    Label* label_over;
    int presses = 0;
    Scene() {
        ui.set_root(&root);
        auto* back = root.add<Control>();
        back->set_anchors_preset(Preset::FULL_RECT);
        back->mouse_filter = MouseFilter::PASS;
        button = back->add<Button>("Go");
        button->set_offsets(100, 100, 200, 150);
        button->pressed.connect([this] { ++presses; });
        // A label over the button lets the pointer through.
        label_over = back->add<Label>("over");
        label_over->set_offsets(100, 100, 200, 150);
        pass_over = back->add<Control>();
        pass_over->set_offsets(300, 0, 400, 100);
        pass_over->mouse_filter = MouseFilter::PASS;
        ui.layout();
    }
    // Takes the event by value, so whatever a handler changes in it stays out of the caller's
    // table.
    bool send(InputEvent e) { return ui.route_event(e); }
};

}  // namespace

// consumed holds one flag for each event, in order. Once the button has taken a press it also
// consumes the moves and the release outside it, as at (250, 125), even when no click results.
// Only finger 0 acts as a pointer. Where a mouse press and its emulated touch both arrive, the
// first takes the press and the second is left unconsumed, which gives one click and not two.
TEST(InputRouting, ConsumeAndPassThroughTable) {
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        int presses;
        std::vector<bool> consumed;
    };
    std::vector<Case> cases = {
        {"click on button", {mouse(true, {150, 120}), mouse(false, {150, 125})}, 1, {true, true}},
        {"release outside", {mouse(true, {150, 120}), mouse(false, {250, 125})}, 0, {true, true}},
        {"drag out and back",
         {mouse(true, {150, 120}), motion({250, 125}), motion({150, 125}), mouse(false, {150, 125})},
         1,
         {true, true, true, true}},
        {"touch emulates pointer",
         {touch(0, true, {150, 120}), drag(0, {152, 121}, {2, 1}), touch(0, false, {152, 121})},
         1,
         {true, true, true}},
        {"second finger is no pointer",
         {touch(1, true, {150, 120}), touch(1, false, {150, 120})},
         0,
         {false, false}},
        {"mouse made from touch ignored",
         {mouse(true, {150, 120}, true), mouse(false, {150, 120}, true)},
         0,
         {false, false}},
        {"mouse with the touch it emulates",
         {mouse(true, {150, 120}), touch(0, true, {150, 120}), mouse(false, {150, 120}),
          touch(0, false, {150, 120})},
         1,
         {true, false, true, false}},
        {"passing controls do not consume",
         {mouse(true, {350, 50}), mouse(false, {350, 50})},
         0,
         {false, false}},
        {"empty space", {mouse(true, {10, 10}), mouse(false, {10, 10})}, 0, {false, false}},
    };
    for (auto& c : cases) {
        // A new scene for each case, so a press left open by one cannot affect the next.
        Scene s;
        std::vector<bool> got;
        for (auto& e : c.events) got.push_back(s.send(e));
        EXPECT_EQ(s.presses, c.presses) << c.name;
        EXPECT_EQ(got, c.consumed) << c.name;
    }
}

TEST(InputRouting, GestureHandlersRunFirstInTheirOrder) {
    Scene s;
    std::vector<std::string> seen;
    Object owner_a, owner_b;
    // Added before the handler of order 10 on purpose: the number decides who runs first, not the
    // time of adding.
    s.ui.add_gesture_handler(&owner_b, 20, [&](InputEvent& e) {
        seen.push_back("b");
        return e.type == InputType::TOUCH && e.finger == 0 && e.position.x < 120;
    });
    s.ui.add_gesture_handler(&owner_a, 10, [&](InputEvent& e) {
        seen.push_back("a");
        (void)e;
        return false;
    });
    // Consumed by b: the button never sees the press.
    EXPECT_TRUE(s.send(touch(0, true, {110, 120})));
    EXPECT_TRUE(s.send(touch(0, false, {110, 120})));
    EXPECT_EQ(s.presses, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "a", "b"}));
    // Left alone: it reaches the button as a pointer press.
    seen.clear();
    s.send(touch(0, true, {150, 120}));
    s.send(touch(0, false, {150, 120}));
    EXPECT_EQ(s.presses, 1);
    // A handler whose owner died is dropped.
    {
        Object gone;
        // It would swallow everything if it still ran, and the click count below would stay at 1.
        s.ui.add_gesture_handler(&gone, 0, [&](InputEvent&) { return true; });
    }
    s.send(touch(0, true, {150, 120}));
    s.send(touch(0, false, {150, 120}));
    EXPECT_EQ(s.presses, 2);
}

TEST(InputRouting, WindowPointsAreScaledToInterfaceUnits) {
    Scene s;
    // The window is half the base size, so points are doubled: (75, 60) becomes (150, 120), on the
    // button. Unscaled it would miss, as the button starts at x 100.
    s.ui.set_window_size({200, 150}, {200, 150});
    s.ui.set_base_size({400, 300});
    s.ui.layout();
    s.send(mouse(true, {75, 60}));
    s.send(mouse(false, {75, 60}));
    EXPECT_EQ(s.presses, 1);
}

TEST(InputRouting, DimReleaseClosesOnlyWindowsThatAllowIt) {
    for (bool closes : {true, false}) {
        Ui ui{glm::vec2(400, 300)};
        Node root;
        ui.set_root(&root);
        auto* dim = root.add<Dim>(Color(0, 0, 0, 0.5f), closes);
        auto* card = dim->add<Panel>();
        card->set_offsets(100, 100, 300, 200);
        int closed = 0;
        dim->close_requested.connect([&] { ++closed; });
        ui.layout();
        InputEvent a = mouse(true, {150, 150}), b = mouse(false, {150, 150});
        ui.route_event(a);
        ui.route_event(b);
        EXPECT_EQ(closed, 0) << "release on the card";
        InputEvent c = mouse(true, {20, 20}), d = mouse(false, {20, 20});
        // The dim consumes both events even when it may not close, so a tap never reaches what
        // lies behind it.
        EXPECT_TRUE(ui.route_event(c));
        EXPECT_TRUE(ui.route_event(d));
        EXPECT_EQ(closed, closes ? 1 : 0);
        // A press that began on the card and ended on the dim is no tap on the dim.
        InputEvent e = mouse(true, {150, 150}), f = mouse(false, {20, 20});
        ui.route_event(e);
        ui.route_event(f);
        EXPECT_EQ(closed, closes ? 1 : 0);
    }
}

TEST(InputRouting, HoverFromMouseOnlyAndButtonStates) {
    Scene s;
    s.send(motion({150, 120}));
    EXPECT_TRUE(s.button->hovered());
    EXPECT_EQ(s.button->state(), ButtonState::HOVER);
    s.send(mouse(true, {150, 120}));
    EXPECT_EQ(s.button->state(), ButtonState::PRESSED);
    EXPECT_TRUE(s.button->is_held());
    s.send(motion({20, 20}));
    // Held and pressed differ: dragging off the button ends the pressed look but keeps the hold,
    // which lasts until the release.
    EXPECT_FALSE(s.button->is_pressed());
    EXPECT_TRUE(s.button->is_held());
    s.send(mouse(false, {20, 20}));
    EXPECT_FALSE(s.button->is_held());
    EXPECT_FALSE(s.button->hovered());
    // A finger's drag over the button must not leave it hovered.
    s.send(drag(0, {150, 120}, {1, 1}));
    EXPECT_FALSE(s.button->hovered());
    s.button->disabled = true;
    s.send(mouse(true, {150, 120}));
    s.send(mouse(false, {150, 120}));
    // Still zero for the whole test: the first press was let go outside, the second met a disabled
    // button.
    EXPECT_EQ(s.presses, 0);
    EXPECT_EQ(s.button->state(), ButtonState::DISABLED);
}

TEST(InputRouting, WheelAndDragScrollTheList) {
    Ui ui{glm::vec2(400, 300)};
    Node root;
    ui.set_root(&root);
    auto* sc = root.add<ScrollContainer>();
    sc->set_offsets(0, 0, 100, 100);
    auto* col = sc->add<VBox>();
    int presses = 0;
    // Ten rows of 50 in a view of 100 leave at least 400 units to scroll, so neither the wheel nor
    // the drag reaches the end.
    for (int i = 0; i < 10; ++i) {
        auto* b = col->add<Button>("row");
        b->min_size = {10, 50};
        b->pressed.connect([&] { ++presses; });
    }
    ui.layout();
    InputEvent w;
    w.type = InputType::MOUSE_WHEEL;
    w.position = {50, 50};
    w.wheel = {0, -1};
    EXPECT_TRUE(ui.route_event(w));
    EXPECT_FLOAT_EQ(sc->scroll(), 90);
    // A drag inside the dead zone does not scroll; past it the list follows the finger.
    std::vector<InputEvent> evs = {touch(0, true, {50, 80}), drag(0, {50, 74}, {0, -6}),
                                   drag(0, {50, 40}, {0, -34}), touch(0, false, {50, 40})};
    ui.route_event(evs[0]);
    ui.route_event(evs[1]);
    EXPECT_FLOAT_EQ(sc->scroll(), 90);
    ui.route_event(evs[2]);
    // Measured from where the finger went down: 80 - 40 = 40, and 90 + 40 = 130. The 6 units spent
    // in the dead zone are caught up, not lost.
    EXPECT_FLOAT_EQ(sc->scroll(), 130);
    ui.route_event(evs[3]);
    EXPECT_EQ(presses, 0);  // the drag took the press away from the row's button
    // A still tap presses the row.
    InputEvent a = touch(0, true, {50, 80}), b = touch(0, false, {50, 80});
    ui.route_event(a);
    ui.route_event(b);
    EXPECT_EQ(presses, 1);
}

TEST(LineEdit, LimitCountsCodePointsAndEnterSubmits) {
    Ui ui{glm::vec2(400, 300)};
    Node root;
    ui.set_root(&root);
    ui.default_theme.font = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    auto* field = root.add<LineEdit>();
    field->set_offsets(10, 10, 300, 60);
    field->max_length = 5;
    field->clear_button = true;
    std::string submitted;
    field->text_submitted.connect([&](const std::string& t) { submitted = t; });
    ui.layout();
    InputEvent p = mouse(true, {50, 30}), r = mouse(false, {50, 30});
    ui.route_event(p);
    ui.route_event(r);
    // Typed text goes to the control with the focus, so the rest of the test depends on this.
    ASSERT_TRUE(field->has_focus());
    InputEvent t;
    t.type = InputType::TEXT;
    t.text = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // six two-byte letters
    EXPECT_TRUE(ui.route_event(t));
    // Five letters are ten bytes; a limit counted in bytes would have stopped in the middle of the
    // third letter.
    EXPECT_EQ(field->text(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    InputEvent bs;
    bs.type = InputType::KEY;
    bs.pressed = true;
    bs.scancode = SDL_SCANCODE_BACKSPACE;
    ui.route_event(bs);
    // Backspace removes a whole letter, both of its bytes.
    EXPECT_EQ(field->text(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    InputEvent ctl;
    ctl.type = InputType::TEXT;
    ctl.text = "a\nb";
    ui.route_event(ctl);
    // Four letters under a limit of five leave room for just the a. The literal is split because a
    // hex escape swallows the hex digits that follow it, and a is one.
    EXPECT_EQ(field->text(),
              "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
              "a");
    // Copied from the backspace event to keep its type and pressed flag; only the key changes.
    InputEvent enter = bs;
    enter.scancode = SDL_SCANCODE_RETURN;
    ui.route_event(enter);
    EXPECT_EQ(submitted, field->text());
    field->set_text("abcdefgh");
    // Text set from code is cut to the limit too, like typed text.
    EXPECT_EQ(field->text(), "abcde");
    // The clear button empties the field; a press elsewhere drops the focus.
    InputEvent c = mouse(true, {290, 35}), cr = mouse(false, {290, 35});
    ui.route_event(c);
    ui.route_event(cr);
    EXPECT_EQ(field->text(), "");
    // The press alone takes the focus away; no release is needed.
    InputEvent o = mouse(true, {350, 200});
    ui.route_event(o);
    EXPECT_FALSE(field->has_focus());
    InputEvent late;
    late.type = InputType::TEXT;
    late.text = "x";
    // Without a focused field the text has no taker and is reported as not consumed.
    EXPECT_FALSE(ui.route_event(late));
}
