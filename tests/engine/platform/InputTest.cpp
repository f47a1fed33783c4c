/*
 * Feeds keys, mouse, fingers and injected actions into the input state and checks both views of
 * it: what is held now, and the list of events for the current frame. begin_frame opens each frame
 * by ending the just-pressed and just-released marks and discarding old events, so tests call it
 * before the input they want to look at. SDL is used only for its scancodes and event structures;
 * no window is opened.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/Input.h"

namespace {

using engine::Input;
using engine::InputType;

TEST(Input, DefaultActionsMapPhysicalKeys) {
    Input in;
    struct Case {
        const char* action;
        std::vector<int> keys;
    };
    const Case table[] = {
        {"move_left", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}},
        {"move_right", {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}},
        {"move_up", {SDL_SCANCODE_W, SDL_SCANCODE_UP}},
        {"move_down", {SDL_SCANCODE_S, SDL_SCANCODE_DOWN}},
        {"jump", {SDL_SCANCODE_SPACE}},
        {"ui_cancel", {SDL_SCANCODE_ESCAPE}},
    };
    for (const auto& c : table) {
        EXPECT_EQ(in.action_keys(c.action), c.keys) << c.action;
        for (int k : c.keys) {
            // Starts a new frame for every key, so that exactly one event is in the list when it
            // is checked.
            in.begin_frame();
            in.key(k, true);
            EXPECT_TRUE(in.is_action_pressed(c.action)) << c.action << " key " << k;
            EXPECT_TRUE(in.is_action_just_pressed(c.action));
            ASSERT_EQ(in.events().size(), 1u);
            EXPECT_EQ(in.events()[0].action, c.action);
            in.key(k, false);
            EXPECT_FALSE(in.is_action_pressed(c.action));
        }
    }
}

TEST(Input, AddingKeysExtendsWithoutDuplicates) {
    Input in;
    // Space is bound to jump by default, so this call must change nothing; only J is appended,
    // after the existing key.
    in.action_add_key("jump", SDL_SCANCODE_SPACE);
    in.action_add_key("jump", SDL_SCANCODE_J);
    EXPECT_EQ(in.action_keys("jump"), (std::vector<int>{SDL_SCANCODE_SPACE, SDL_SCANCODE_J}));
    EXPECT_FALSE(in.has_action("dance"));
    in.action_add_key("dance", SDL_SCANCODE_SPACE);
    // One key may serve several actions. The names come back in alphabetical order, although dance
    // was added last.
    EXPECT_EQ(in.actions_for_key(SDL_SCANCODE_SPACE), (std::vector<std::string>{"dance", "jump"}));
}

TEST(Input, JustPressedLastsOneFrameAndIgnoresRepeats) {
    Input in;
    in.begin_frame();
    in.key(SDL_SCANCODE_SPACE, true);
    EXPECT_TRUE(in.is_action_just_pressed("jump"));
    in.begin_frame();
    // A repeat is still delivered as an event, marked as an echo, but it does not start a new
    // press.
    in.key(SDL_SCANCODE_SPACE, true, /*echo=*/true);
    EXPECT_TRUE(in.is_action_pressed("jump"));
    EXPECT_FALSE(in.is_action_just_pressed("jump"));
    ASSERT_EQ(in.events().size(), 1u);
    EXPECT_TRUE(in.events()[0].echo);
    // Both keys of an action held: releasing one keeps it pressed.
    in.key(SDL_SCANCODE_A, true);
    in.key(SDL_SCANCODE_LEFT, true);
    in.key(SDL_SCANCODE_A, false);
    EXPECT_TRUE(in.is_action_pressed("move_left"));
    in.begin_frame();
    in.key(SDL_SCANCODE_LEFT, false);
    // The action counts as released only now, when the last of its held keys goes up.
    EXPECT_TRUE(in.is_action_just_released("move_left"));
    // With neither side held the axis is 0; the positive action alone gives 1.
    EXPECT_EQ(in.get_axis("move_left", "move_right"), 0.0f);
    in.key(SDL_SCANCODE_D, true);
    EXPECT_EQ(in.get_axis("move_left", "move_right"), 1.0f);
}

TEST(Input, InjectedActionsAndFocusLossRelease) {
    Input in;
    in.begin_frame();
    in.action_press("move_up");
    EXPECT_TRUE(in.is_action_just_pressed("move_up"));
    in.key(SDL_SCANCODE_D, true);
    in.touch(0, true, {10, 10});
    in.begin_frame();
    // Done after begin_frame, so the forced releases belong to this frame and can still be seen as
    // just released. It also covers move_up, which no key is holding.
    in.release_all();
    EXPECT_FALSE(in.is_action_pressed("move_up"));
    EXPECT_FALSE(in.is_action_pressed("move_right"));
    EXPECT_TRUE(in.is_action_just_released("move_right"));
    EXPECT_TRUE(in.touches().empty());
}

// Builds a touch event as SDL would send it, with x and y as fractions of the window from 0 to 1.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(Input, SdlFingersGetLowestFreeIndices) {
    Input in;
    glm::ivec2 ws{200, 400};
    in.begin_frame();
    in.handle_sdl(finger(SDL_FINGERDOWN, 901, 0.5f, 0.5f), ws);
    in.handle_sdl(finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f), ws);
    ASSERT_EQ(in.events().size(), 2u);
    EXPECT_EQ(in.events()[0].finger, 0);
    EXPECT_EQ(in.events()[1].finger, 1);
    // The fractions are scaled by the window size: 0.25 of 200 is 50 and 0.75 of 400 is 300.
    EXPECT_EQ(in.events()[1].position, glm::vec2(50, 300));
    in.handle_sdl(finger(SDL_FINGERUP, 901, 0.5f, 0.5f), ws);
    in.handle_sdl(finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f), ws);  // reuses index 0
    EXPECT_EQ(in.events().back().finger, 0);
    in.handle_sdl(finger(SDL_FINGERMOTION, 77, 0.3f, 0.75f), ws);
    const auto& drag = in.events().back();
    EXPECT_EQ(drag.type, InputType::DRAG);
    EXPECT_EQ(drag.finger, 1);
    // The finger moved from 0.25 to 0.3 of a 200 pixel width, which makes 10 pixels.
    EXPECT_FLOAT_EQ(drag.relative.x, 10.0f);
    // A release of a finger never seen down is dropped.
    size_t n = in.events().size();
    in.handle_sdl(finger(SDL_FINGERUP, 12345, 0.1f, 0.1f), ws);
    EXPECT_EQ(in.events().size(), n);
    // Fingers 77 and 5 are still down; the stray release took away neither.
    EXPECT_EQ(in.touches().size(), 2u);
}

TEST(Input, MouseStateWheelAndTouchEmulation) {
    Input in;
    in.begin_frame();
    in.mouse_button(engine::MOUSE_LEFT, true, {30, 40});
    EXPECT_TRUE(in.is_mouse_button_pressed(engine::MOUSE_LEFT));
    EXPECT_EQ(in.mouse_position(), glm::vec2(30, 40));
    in.mouse_wheel({0, -2}, {30, 40});
    EXPECT_EQ(in.events().back().wheel.y, -2.0f);
    in.mouse_button(engine::MOUSE_LEFT, false, {30, 40});
    EXPECT_EQ(in.events().size(), 3u);  // no touch events unless emulation is on

    in.set_emulate_touch_from_mouse(true);
    in.begin_frame();
    in.mouse_button(engine::MOUSE_LEFT, true, {1, 2});
    in.mouse_motion({5, 2});
    // Each mouse event is followed by its touch counterpart, so the order is button, touch,
    // motion, drag.
    ASSERT_EQ(in.events().size(), 4u);
    EXPECT_EQ(in.events()[1].type, InputType::TOUCH);
    EXPECT_EQ(in.events()[1].finger, 0);
    EXPECT_EQ(in.events()[3].type, InputType::DRAG);
    EXPECT_EQ(in.events()[3].relative, glm::vec2(4, 0));
}

TEST(Input, EventsQueuedAfterRoutingLeadTheNextFrame) {
    Input in;
    in.begin_frame();
    in.key(SDL_SCANCODE_A, true);
    // Says that the first event has been handed out. Whatever is queued behind it has not been
    // seen yet and must outlive the next begin_frame.
    in.mark_routed(1);
    in.key(SDL_SCANCODE_B, true);  // a node's update, after the router ran
    in.key(SDL_SCANCODE_C, true);
    in.begin_frame();
    ASSERT_EQ(in.events().size(), 2u);
    EXPECT_EQ(in.events()[0].scancode, SDL_SCANCODE_B);
    EXPECT_EQ(in.events()[1].scancode, SDL_SCANCODE_C);
    // New input goes behind the two carried events, which keeps the order in which they happened.
    in.key(SDL_SCANCODE_D, true);
    EXPECT_EQ(in.events().back().scancode, SDL_SCANCODE_D);
    // A frame without a router carries nothing over.
    in.begin_frame();
    // Three events were waiting, but mark_routed was not called during that frame, so they are
    // dropped instead of piling up.
    EXPECT_TRUE(in.events().empty());
}

}  // namespace
