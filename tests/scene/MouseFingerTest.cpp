// The mouse as the first finger in the play scene: what no control takes walks, taps and works the
// gesture controls; what a control takes stays that control's alone.
#include <gtest/gtest.h>

#include "actors/Player.h"
#include "actors/TouchStick.h"
#include "tests/engine/ui/Events.h"
#include "tests/scene/MainFixture.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "ui/Inventory.h"
#include "ui/ProfileCard.h"

namespace {

using scenetest::Json;
using scenetest::MainFixture;

class MouseFinger : public MainFixture {
protected:
    // Press and release are both routed before the single frame runs, with no motion between them,
    // so the pair counts as a click and never as a drag.
    void click(glm::vec2 p) {
        route(test_events::mouse(true, p));
        route(test_events::mouse(false, p));
        frame();
    }
    glm::vec2 centre_of(engine::Control* c) { return c->global_rect().center(); }
};

TEST_F(MouseFinger, DragOnTheGroundWalksAndReleaseStops) {
    start(false);
    frames(3);
    Player* p = main->player;
    TouchStick* stick = main->hud->joystick;
    const glm::vec2 at(360, 760);
    // The rest relies on this point being bare ground: a control here would take the press and the
    // stick would never become active.
    ASSERT_EQ(ui.control_at(at), nullptr) << "a control covers the test's ground point";
    const glm::vec3 from = p->position;
    route(test_events::mouse(true, at));
    EXPECT_TRUE(stick->is_active());
    // Screen y grows downward, so the finger goes from (360, 760) to (360, 640), straight up; x
    // stays put, which is why the player's x must hardly change.
    route(test_events::motion(at + glm::vec2(0, -120)));
    frames(30);
    EXPECT_LT(p->position.z, from.z - 1.0f);  // up the screen is north, away from the camera
    EXPECT_NEAR(p->position.x, from.x, 0.3f);
    route(test_events::mouse(false, at + glm::vec2(0, -120)));
    EXPECT_FALSE(stick->is_active());
    EXPECT_EQ(stick->output, glm::vec2(0.0f));
    frames(30);  // the last glide
    // Sampled only after the glide has had its 30 frames, so the next 30 measure a player who
    // should be standing still.
    const glm::vec3 stopped = p->position;
    frames(30);
    EXPECT_NEAR(glm::length(p->position - stopped), 0.0f, 0.01f);
    // motion of a mouse whose button is up moves nothing
    route(test_events::motion(at + glm::vec2(100, 0)));
    EXPECT_FALSE(stick->is_active());
}

TEST_F(MouseFinger, AClickOnARemoteFigureOpensItsCard) {
    start(true);
    // The row's leading 21 is the key the figure gets in remotes, and the sid its card must show.
    welcome({{"pos", {0.0, 0.0}}, {"players", Json::array({Json::array({21, "Bo", 1.5, 0.0, 0.0, 0})})}});
    frames(10);
    ASSERT_TRUE(main->remotes.count(21));
    // Aims 1.3 above the figure's position, at its body rather than the ground under it, and
    // projects that into viewport pixels for the click.
    const glm::vec2 at =
        main->cam->project(main->remotes[21]->position + glm::vec3(0, 1.3f, 0), ui.viewport_size());
    ASSERT_EQ(ui.control_at(at), nullptr);
    // Hidden beforehand, so the card seen after the click can only come from it.
    EXPECT_FALSE(main->hud->profile->visible);
    click(at);
    EXPECT_TRUE(main->hud->profile->visible);
    EXPECT_EQ(main->hud->profile->sid, 21);
}

TEST_F(MouseFinger, AClickOnTheSmileyOpensTheWheelAndASliceChooses) {
    start(false);
    frames(3);
    EmoteWheel* w = main->hud->emote_wheel;
    ASSERT_TRUE(w->is_visible_in_tree());
    std::vector<int> chosen;
    w->emote_chosen.connect(w, [&](int i) { chosen.push_back(i); });
    // btn_c is relative to the wheel's own rectangle, while events need global coordinates.
    const glm::vec2 btn = w->global_rect().pos + w->btn_c;
    click(btn);
    EXPECT_TRUE(w->open);
    EXPECT_FALSE(main->hud->joystick->is_active());
    frames(20);
    // Straight up from the wheel's centre, 60 past the dead radius, so the point lies on a slice;
    // the assertion below pins it to slice 0.
    const glm::vec2 top = w->global_rect().pos + w->wheel_c() + glm::vec2(0, -(EmoteWheel::DEAD_R + 60.0f));
    ASSERT_EQ(w->slice_at(top), 0);
    click(top);
    EXPECT_FALSE(w->open);
    EXPECT_EQ(chosen, std::vector<int>{0});
    // press on the smiley, drag onto a slice, let go
    route(test_events::mouse(true, btn));
    frames(20);
    route(test_events::motion(top));
    route(test_events::mouse(false, top));
    EXPECT_FALSE(w->open);
    // The list keeps the first choice, so one more 0 shows that the held gesture chose exactly
    // once.
    EXPECT_EQ(chosen, (std::vector<int>{0, 0}));
}

TEST_F(MouseFinger, AClickOrDragOnAButtonPressesOnlyTheButton) {
    start(false);
    frames(3);
    Hud* hud = main->hud;
    int taps = 0;
    hud->joystick->tapped.connect(hud, [&](glm::vec2) { ++taps; });
    // Taken before both gestures, so the distance check at the end covers the click and the drag
    // together.
    const glm::vec3 from = main->player->position;
    const glm::vec2 at = centre_of(hud->inv_btn);
    route(test_events::mouse(true, at));
    EXPECT_FALSE(hud->joystick->is_active());
    // A slip of 6 within the press must still count as pressing the button.
    route(test_events::motion(at + glm::vec2(0, 6)));
    route(test_events::mouse(false, at + glm::vec2(0, 6)));
    frame();
    EXPECT_TRUE(hud->inventory->visible);
    EXPECT_EQ(taps, 0);
    hud->inventory->close();
    frames(10);
    // dragging off the settings button walks no one, and the button lets go unpressed
    const glm::vec2 gear = centre_of(hud->menu_btn);
    route(test_events::mouse(true, gear));
    route(test_events::motion(gear + glm::vec2(0, 300)));
    frames(20);
    EXPECT_FALSE(hud->joystick->is_active());
    EXPECT_NEAR(glm::length(main->player->position - from), 0.0f, 1e-4f);
    route(test_events::mouse(false, gear + glm::vec2(0, 300)));
    frame();
    // The release landed 300 below the button's centre, so the press is dropped and the menu stays
    // shut.
    EXPECT_FALSE(hud->menu_open);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(hud->profile->visible);
}

}  // namespace
