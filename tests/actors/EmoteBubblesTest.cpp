// Emote bubbles: what is shown, replaced, culled (distance, behind the camera, hidden figures), the
// drawing order and the size curve.
#include <gtest/gtest.h>

#include "actors/EmoteBubbles.h"
#include "engine/core/Node.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"

using namespace engine;

namespace {

// The camera sits at head height, so a figure at ground level straight ahead has its head on the
// view axis, and its distance is simply -z. The tree owns the nodes that the tests point to.
struct BubbleScene : ::testing::Test {
    SceneTree tree;
    Camera3D* cam = nullptr;
    EmoteBubbles* bubbles = nullptr;
    void SetUp() override {
        cam = tree.root()->add<Camera3D>();
        cam->current = true;
        cam->position = glm::vec3(0, EmoteBubbles::HEAD_Y, 0);  // level with the heads, looking along -z
        bubbles = tree.root()->add<EmoteBubbles>();
    }
    Node3D* figure_at(glm::vec3 p) {
        auto* n = tree.root()->add<Node3D>();
        n->position = p;
        return n;
    }
    // Returns the players in drawing order for a 720 x 1280 view, with culled bubbles left out.
    std::vector<const Node3D*> drawn() {
        std::vector<const Node3D*> out;
        for (const auto& pl : bubbles->placed({720, 1280})) out.push_back(pl.item->player.get());
        return out;
    }
};

// Empty text is tried with no bubble and then over an existing one: it neither creates, replaces
// nor removes.
TEST_F(BubbleScene, EmptyTextAddsNothingAndKeepsTheEarlierBubble) {
    Node3D* a = figure_at({0, 0, -10});
    bubbles->show_for(a, "", glm::vec4(1), 2.0);
    EXPECT_TRUE(bubbles->items().empty());
    bubbles->show_for(a, "HI!", glm::vec4(1), 2.0);
    bubbles->show_for(a, "", glm::vec4(1), 2.0);
    ASSERT_EQ(bubbles->items().size(), 1u);
    EXPECT_EQ(bubbles->items()[0].text, "HI!");
}

// The first bubble is aged by 1 s so that a restarted t can be told from one that carried on. A
// requested time of 1.0 is kept as 1.6, that is, with 0.6 s added.
TEST_F(BubbleScene, ASecondEmoteReplacesTheBubbleAndRestartsItsPop) {
    Node3D* a = figure_at({0, 0, -10});
    bubbles->show_for(a, "HI!", glm::vec4(1), 2.0);
    bubbles->process(1.0);
    bubbles->show_for(a, "GG", glm::vec4(1, 0, 0, 1), 1.0);
    ASSERT_EQ(bubbles->items().size(), 1u);
    EXPECT_EQ(bubbles->items()[0].text, "GG");
    EXPECT_EQ(bubbles->items()[0].t, 0.0);
    EXPECT_NEAR(bubbles->items()[0].dur, 1.6, 1e-9);
}

// Three of the figures each break one rule: 61 m is past the limit of 60, z = 10 is behind the
// camera, and the hidden one is within range at 20 m but not visible.
TEST_F(BubbleScene, CulledPastSixtyMetresBehindTheCameraAndOverHiddenFigures) {
    Node3D* near = figure_at({0, 0, -30});
    Node3D* far = figure_at({0, 0, -61});
    Node3D* behind = figure_at({0, 0, 10});
    Node3D* hidden = figure_at({0, 0, -20});
    hidden->visible = false;  // a remote figure out of view range
    for (Node3D* n : {near, far, behind, hidden}) bubbles->show_for(n, "HI!", glm::vec4(1), 2.0);
    EXPECT_EQ(drawn(), std::vector<const Node3D*>{near});
    // Culled bubbles still age and go when their time is up.
    bubbles->process(2.5);
    // A request of 2.0 s lasts 2.6 s, so all four are still held at 2.5 s and gone after another
    // 0.1 s.
    EXPECT_EQ(bubbles->items().size(), 4u);
    bubbles->process(0.1);
    EXPECT_TRUE(bubbles->items().empty());
}

// The distances are about 8, 40 and 20 m in the order added, so the expected b, c, a is neither
// that order nor its reverse. Drawing the farthest first lets nearer bubbles cover it.
TEST_F(BubbleScene, FarthestIsDrawnFirst) {
    Node3D* a = figure_at({1, 0, -8});
    Node3D* b = figure_at({-2, 0, -40});
    Node3D* c = figure_at({0, 0, -20});
    for (Node3D* n : {a, b, c}) bubbles->show_for(n, "HI!", glm::vec4(1), 2.0);
    EXPECT_EQ(drawn(), (std::vector<const Node3D*>{b, c, a}));
}

// Removing the child frees it, so the pointer a must not be used afterwards. The bubble goes at
// the next process.
TEST_F(BubbleScene, AFreedPlayerTakesItsBubbleAlong) {
    Node3D* a = figure_at({0, 0, -10});
    bubbles->show_for(a, "HI!", glm::vec4(1), 2.0);
    tree.root()->remove_child(a);
    bubbles->process(0.016);
    EXPECT_TRUE(bubbles->items().empty());
}

// Both cameras are current, and a plain search of the tree would meet the picture's camera first.
// That one hangs 50 m up, so using it would change both the distance and the screen position.
TEST(EmoteBubbleCamera, HeadsAreProjectedWithTheScenesCameraNotAnOffScreenPicturesOne) {
    SceneTree tree;
    // An off-screen picture comes first in the tree, with a current camera of its own world.
    auto* pic = tree.root()->add<RenderTarget>();
    auto* pic_cam = pic->add<Camera3D>();
    pic_cam->current = true;
    pic_cam->position = glm::vec3(0, 50, 0);
    auto* cam = tree.root()->add<Camera3D>();
    cam->current = true;
    cam->position = glm::vec3(0, EmoteBubbles::HEAD_Y, 0);
    auto* bubbles = tree.root()->add<EmoteBubbles>();
    auto* a = tree.root()->add<Node3D>();
    a->position = glm::vec3(0, 0, -10);
    bubbles->show_for(a, "HI!", glm::vec4(1), 2.0);
    const auto placed = bubbles->placed({720, 1280});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NEAR(placed[0].dist, 10.0f, 1e-4f);
    // A head straight ahead of the scene's camera lands in the middle of the view: 720 / 2 = 360
    // and 1280 / 2 = 640.
    EXPECT_NEAR(placed[0].screen.x, 360.0f, 0.5f);
    EXPECT_NEAR(placed[0].screen.y, 640.0f, 0.5f);
}

// After the pop the size is 26 / distance, held between 0.72 and 1.15. At 22.6 m the quotient is
// 1.1504 and is cut to 1.15; at 36.2 m it is 0.718 and is raised to 0.72. At t = 0 the size is 0
// at any distance.
TEST(EmoteBubbleSize, PopsInThenFollowsTheDistance) {
    struct Case {
        double t;
        float d, want;
    };
    const std::vector<Case> cases = {
        {0.0, 10.0f, 0.0f},          {1.0, 10.0f, 1.15f}, {1.0, 22.6f, 1.15f},
        {1.0, 30.0f, 26.0f / 30.0f}, {1.0, 36.2f, 0.72f}, {1.0, 55.0f, 0.72f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EmoteBubbles::scale_at(c.t, c.d), c.want, 1e-4f) << c.t << " " << c.d;
    float peak = 0;
    // The curve is sampled at 301 points because its peak lies inside the range, not at an end.
    for (int i = 0; i <= 300; ++i) peak = std::max(peak, EmoteBubbles::pop_ease(i / 300.0f));
    EXPECT_NEAR(peak, 1.10f, 0.005f);
}

}  // namespace
