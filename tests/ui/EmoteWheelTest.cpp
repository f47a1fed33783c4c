/*
 * Checks the emote wheel on two levels: its geometry functions are called directly, and gestures
 * go in as touch and drag events through route, whose result tells whether they were consumed.
 * Both depend on the centre that wheel_c derives from btn_c and the control's size, and the helper
 * at places its points around that centre. Choices arrive through the emote_chosen signal in the
 * fixture's list, and frame moves time on by known steps. The last test measures drawn vertices
 * instead.
 */
#include <cmath>

#include "tests/ui/WindowTestSupport.h"
#include "ui/EmoteWheel.h"
#include "ui/Slot.h"

using namespace test_events;
using glm::vec2;

namespace {

class EmoteWheelTest : public wintest::WindowEnv {
protected:
    void SetUp() override {
        WindowEnv::SetUp();
        start();
        // Six emotes make slices of 60 degrees, with slice 0 centred on straight up, from -30 to
        // 30. The angles used in the tests rest on this count.
        game().EMOTES.resize(6);
        for (size_t i = 0; i < 6; ++i) game().EMOTES[i].name = "e" + std::to_string(i);
        auto w = std::make_unique<EmoteWheel>();
        w->set_anchors_preset(engine::Preset::FULL_RECT);
        // The tree owns the wheel from here on; the fixture keeps a plain pointer for the tests.
        wheel = add(std::move(w));
        wheel->btn_c = vec2(600, 400);
        wheel->emote_chosen.connect([this](int i) { chosen.push_back(i); });
        frame();
    }
    // A point at `deg` clockwise from straight up, `dist` from the wheel's centre.
    vec2 at(float deg, float dist) const {
        // Screen y grows downwards, hence the minus before the cosine: at(0, 120) is 120 above the
        // centre and at(90, 120) is 120 to its right. The centre is read at each call, so a point
        // goes stale when btn_c or the control's size changes.
        float a = deg * 3.14159265f / 180.0f;
        return wheel->wheel_c() + vec2(std::sin(a), -std::cos(a)) * dist;
    }
    void tap(vec2 p) {
        route(touch(0, true, p));
        route(touch(0, false, p));
    }
    EmoteWheel* wheel = nullptr;
    std::vector<int> chosen;
};

TEST_F(EmoteWheelTest, SliceAtFollowsTheAngleClockwiseFromUpAndTheRingLimits) {
    struct Case {
        float deg, dist;
        int slice;
    };
    // The distances step over both limits of the ring: 51 is still the centre and 53 a slice, 224
    // a slice and 226 outside. Keeping 1 away from a limit stops rounding in the sine and cosine
    // from deciding the result. An angle of 90 is the border between slices 1 and 2 and belongs to
    // slice 2.
    const std::vector<Case> cases = {
        {20, 120, 0}, {40, 120, 1}, {-20, 120, 0}, {-40, 120, 5}, {180, 120, 3}, {90, 120, 2},
        {0, 30, -1},  {0, 51, -1},  {0, 53, 0},    {100, 200, 2}, {0, 224, 0},   {0, 226, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wheel->slice_at(at(c.deg, c.dist)), c.slice) << c.deg << " " << c.dist;
    // With an empty list there is no slice width to divide by, and even a point on the ring has to
    // give -1.
    game().EMOTES.clear();
    EXPECT_EQ(wheel->slice_at(at(0, 120)), -1);
}

TEST_F(EmoteWheelTest, WheelCentreStaysWholeOnTheScreen) {
    struct Case {
        vec2 btn, centre;
    };
    // On a 720 x 1280 screen the centre stays 197 from each edge, so x is held to 197..523 and y
    // to 197..1083. A button at x = 600 gives 523, while 360 is inside the range and stays.
    const std::vector<Case> cases = {
        {{600, 400}, {523, 400}},   // near the right edge: pushed left until 12 inside
        {{360, 640}, {360, 640}},   // in the middle: about the button
        {{40, 30}, {197, 197}},     // top left corner
        {{700, 1270}, {523, 1083}}  // bottom right corner
    };
    for (const Case& c : cases) {
        wheel->btn_c = c.btn;
        EXPECT_EQ(wheel->wheel_c(), c.centre);
    }
    // On a control narrower than the wheel the lower bound wins.
    wheel->set_anchors_preset(engine::Preset::TOP_LEFT);
    // With a width of 300 the upper bound is 300 - 197 = 103, below the lower bound of 197.
    // std::clamp does not allow bounds in that order, so the order in which the two limits are
    // applied decides the result.
    wheel->set_offsets(0, 0, 300, 300);
    frame();
    wheel->btn_c = vec2(250, 250);
    EXPECT_EQ(wheel->wheel_c(), vec2(197, 197));
}

TEST_F(EmoteWheelTest, GesturesOpenChooseAndClose) {
    struct Step {
        enum Kind { DOWN, MOVE, UP } kind;
        vec2 p;
    };
    struct Case {
        const char* name;
        bool start_open;
        std::vector<Step> steps;
        bool open_after;
        int chosen;
    };
    const vec2 btn = wheel->btn_c;
    const vec2 slice2 = at(120, 130), centre = at(0, 10), beyond = at(0, 240);
    // The centre is pushed to (523, 400), so the button at (600, 400) lies 77 to its right, within
    // the slice ring; a tap there must still choose nothing and leave the wheel open. The last
    // case shows that a finger moving 10 still counts as a tap, while the drag that first moves 30
    // and ends on the centre closes the wheel.
    const std::vector<Case> cases = {
        {"tap the button, closed", false, {{Step::DOWN, btn}, {Step::UP, btn}}, true, -1},
        {"tap the button, open", true, {{Step::DOWN, btn}, {Step::UP, btn}}, true, -1},
        {"tap a slice", true, {{Step::DOWN, slice2}, {Step::UP, slice2}}, false, 2},
        {"tap the centre", true, {{Step::DOWN, centre}, {Step::UP, centre}}, false, -1},
        {"tap beyond the slices", true, {{Step::DOWN, beyond}, {Step::UP, beyond}}, false, -1},
        {"press, drag onto a slice, let go",
         false,
         {{Step::DOWN, btn}, {Step::MOVE, slice2}, {Step::UP, slice2}},
         false,
         2},
        {"press, drag to the centre, let go",
         false,
         {{Step::DOWN, btn}, {Step::MOVE, btn + vec2(-30, 0)}, {Step::MOVE, centre}, {Step::UP, centre}},
         false,
         -1},
        {"press, drag 10, let go",
         false,
         {{Step::DOWN, btn}, {Step::MOVE, btn + vec2(10, 0)}, {Step::UP, btn}},
         true,
         -1},
    };
    for (const Case& c : cases) {
        wheel->_set_open(c.start_open);
        chosen.clear();
        vec2 last = c.steps.front().p;
        for (const Step& s : c.steps) {
            bool consumed = false;
            if (s.kind == Step::DOWN) consumed = route(touch(0, true, s.p));
            // A drag carries its position and the step since the previous event; the first move is
            // measured from the press.
            if (s.kind == Step::MOVE) consumed = route(drag(0, s.p, s.p - last));
            if (s.kind == Step::UP) consumed = route(touch(0, false, s.p));
            last = s.p;
            EXPECT_TRUE(consumed) << c.name;
        }
        EXPECT_EQ(wheel->open, c.open_after) << c.name;
        // The whole list is compared, so a choice announced twice fails as well.
        EXPECT_EQ(chosen, c.chosen < 0 ? std::vector<int>{} : std::vector<int>{c.chosen}) << c.name;
        EXPECT_EQ(wheel->_hover, -1) << c.name;
    }
}

TEST_F(EmoteWheelTest, ChoosingClosesBeforeTheNotification) {
    wheel->_set_open(true);
    // Starts as true so that the test also fails if the listener is never called.
    bool open_when_told = true;
    wheel->emote_chosen.connect([this, &open_when_told](int) { open_when_told = wheel->open; });
    tap(at(0, 120));
    EXPECT_FALSE(open_when_told);
}

TEST_F(EmoteWheelTest, ClosedWheelLeavesOtherTouchesAloneAndTheOpenWheelTakesAll) {
    EXPECT_FALSE(route(touch(0, true, {100, 1000})));
    route(touch(0, false, {100, 1000}));
    wheel->_set_open(true);
    // A second finger's drag while open is the wheel's too.
    EXPECT_TRUE(route(drag(1, {100, 1000}, {5, 0})));
    // The blocked disc ends between 190 and 192 from the centre, short of the 224 at which
    // slice_at still finds a slice. The button's own radius ends between 56 and 57.
    EXPECT_TRUE(wheel->blocks(at(0, 190)));
    EXPECT_FALSE(wheel->blocks(at(0, 192)));
    EXPECT_TRUE(wheel->hit_button(wheel->btn_c + vec2(56, 0)));
    EXPECT_FALSE(wheel->hit_button(wheel->btn_c + vec2(57, 0)));
    // The wheel is still open at this point, so being hidden alone must make it let go of touches,
    // even on its button.
    wheel->hide();
    EXPECT_FALSE(wheel->blocks(wheel->btn_c));
    EXPECT_FALSE(route(touch(0, true, wheel->btn_c)));
}

TEST_F(EmoteWheelTest, WithoutEmotesEveryTapCloses) {
    game().EMOTES.clear();
    tap(wheel->btn_c);
    EXPECT_TRUE(wheel->open);
    tap(at(30, 120));
    EXPECT_FALSE(wheel->open);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(EmoteWheelTest, OpenAmountAnimatesInAndOut) {
    wheel->_set_open(true);
    // 0.15 s falls in the middle of the opening, where the overshoot shows. After 0.65 s the value
    // must rest at 1, and closing has to be over within 0.2 s.
    for (int i = 0; i < 3; ++i) frame(0.05);
    // A back curve overshoots on its way to 1.
    EXPECT_GT(wheel->_k, 1.0f);
    for (int i = 0; i < 10; ++i) frame(0.05);
    EXPECT_FLOAT_EQ(wheel->_k, 1.0f);
    wheel->_set_open(false);
    for (int i = 0; i < 4; ++i) frame(0.05);
    EXPECT_FLOAT_EQ(wheel->_k, 0.0f);
}

// How far from `c` the stroke vertices of one colour reach along either diagonal.
float cross_reach(const engine::Canvas& cv, vec2 c, glm::vec4 col) {
    float reach = 0.0f;
    const vec2 d1 = glm::normalize(vec2(1, 1)), d2 = glm::normalize(vec2(1, -1));
    for (const engine::UiVertex& v : cv.vertices()) {
        if (glm::length(v.color - col) > 1e-3f) continue;
        // A stroke's length lies along one diagonal and its width along the other, so the larger
        // projection is the length as long as strokes are longer than wide. If no vertex has the
        // colour, the result is 0 and the caller's check fails.
        reach = std::max({reach, std::abs(glm::dot(v.pos - c, d1)), std::abs(glm::dot(v.pos - c, d2))});
    }
    return reach;
}

TEST_F(EmoteWheelTest, TheWheelsCentreCrossAndTheInventorysNoneCrossReachTheirLengthFromTheCentre) {
    // Both are "a cross reaching d from the centre": each stroke ends d away, along the diagonal.
    wheel->_set_open(true);
    // One second lets the opening animation finish, so the cross is measured at full size: 0.24 x
    // 52 = 12.48.
    for (int i = 0; i < 20; ++i) frame(0.05);
    engine::Canvas wc;
    wc.begin(vec2(720, 1280), 1.0f);
    wheel->draw(wc);
    EXPECT_NEAR(cross_reach(wc, wheel->wheel_c(), glm::vec4(1, 1, 1, 0.85f)), 0.24f * 52.0f, 0.01f);

    Slot slot;
    slot.kind = "hat";
    slot.tier = 0;
    slot.set_rect(engine::Rect2(vec2(0), vec2(98)));
    engine::Canvas sc;
    sc.begin(vec2(98), 1.0f);
    slot.draw(sc);
    const engine::Rect2 inner(5, 5, 88, 84);  // inside the border and the bottom lip
    const float h = 42.0f;                    // half the inner area's smaller side
    // 0.35 x 42 = 14.7, measured from (49, 47). The bottom lip puts this centre 2 above the middle
    // of the slot.
    EXPECT_NEAR(cross_reach(sc, inner.center(), glm::vec4(0.2f, 0.2f, 0.2f, 0.55f)), 0.35f * h, 0.01f);
}

}  // namespace
