/*
 * Checks which players get a name over their head, in what order and where the text goes. The
 * fixture holds a scene root, an own player and a camera outside the tree and gives the NameTags
 * control pointers to them. Tests add other players through other() and call _tags(), which works
 * the list out from the current positions and camera, so no frame is needed after a change.
 */
#include "actors/Player.h"
#include "engine/render/Node3D.h"
#include "kits/UIKit.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/NameTags.h"
#include "ui/SceneRoot.h"

using glm::vec3;

namespace {

// Supplies only what SceneRoot requires; the tags use its player, camera and remotes.
class TestRoot : public SceneRoot {
public:
    std::vector<engine::Node3D*> minimap_hide_nodes() override { return {}; }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

class NameTagsTest : public wintest::WindowEnv {
protected:
    void SetUp() override {
        WindowEnv::SetUp();
        start();
        scene = std::make_unique<TestRoot>();
        me = std::make_unique<Player>();
        me->position = vec3(0, 0, 0);
        scene->player = me.get();
        cam = std::make_unique<engine::Camera3D>();
        cam->position = vec3(0, 6, 14);
        cam->look_at(vec3(0, 1, 0));
        scene->cam = cam.get();
        tags = add(std::make_unique<NameTags>());
        tags->set_anchors_preset(engine::Preset::FULL_RECT);
        tags->main = scene.get();
        tags->font = UIKit::title_font();
        frame();
    }
    // Adds a remote player under the given connection id. The fixture owns the player and the
    // scene keeps a plain pointer, so the entry stays valid for the whole test.
    Player* other(int sid, vec3 at, const std::string& name) {
        auto p = std::make_unique<Player>();
        p->remote = true;
        p->position = at;
        p->display_name = name;
        Player* raw = p.get();
        others.push_back(std::move(p));
        scene->remotes[sid] = raw;
        return raw;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& t : tags->_tags()) out.emplace_back(t.text);
        return out;
    }
    // These outlive the tags: TearDown empties the tree first, and only then are the fixture's own
    // members destroyed.
    std::unique_ptr<TestRoot> scene;
    std::unique_ptr<Player> me;
    std::unique_ptr<engine::Camera3D> cam;
    std::vector<std::unique_ptr<Player>> others;
    NameTags* tags = nullptr;
};

// The limit is strict, so exactly 12 m is already too far, and height counts: sqrt(11 * 11 + 5 *
// 5) is 12.08.
TEST_F(NameTagsTest, OnlyPlayersWithin12MetresInThreeDimensionsGetATag) {
    other(1, vec3(11.9f, 0, 0), "near");
    other(2, vec3(-12.0f, 0, 0), "edge");
    other(3, vec3(0, 5, -11), "above");  // 11 m across, 5 m up: 12.08 m
    EXPECT_EQ(names(), std::vector<std::string>{"near"});
}

// The players stand about 1 + 0.8 * i metres away, the last at 9.8, so all twelve are in range and
// only the limit of ten drops p10 and p11.
TEST_F(NameTagsTest, TheTenNearestInOrderAndOneBehindTheCameraStillCounts) {
    for (int i = 0; i < 12; ++i)
        other(100 + i, vec3(0.3f, 0, -1.0f - 0.8f * float(i)), "p" + std::to_string(i));
    auto n = names();
    ASSERT_EQ(n.size(), 10u);
    EXPECT_EQ(n.front(), "p0");
    EXPECT_EQ(n.back(), "p9");
    // The camera moves past the nearest one, which is then behind it: nine tags, not ten.
    cam->position = vec3(0, 2, -1.5f);
    cam->look_at(vec3(0, 1, -12));
    n = names();
    EXPECT_EQ(n.size(), 9u);
    EXPECT_EQ(n.front(), "p1");
    EXPECT_EQ(n.back(), "p9");
}

TEST_F(NameTagsTest, BlockedOrHiddenPlayersGetNoTagHoweverNear) {
    other(1, vec3(1, 0, 0), "blocked")->blocked = true;
    other(2, vec3(-1, 0, 0), "hidden")->shown = false;
    other(3, vec3(0, 0, -2), "ok");
    EXPECT_EQ(names(), std::vector<std::string>{"ok"});
}

TEST_F(NameTagsTest, TextIsCentredOverTheHead) {
    other(1, vec3(0, 0, -2), "Someone");
    auto t = tags->_tags();
    ASSERT_EQ(t.size(), 1u);
    // The anchor is 2.6 m above the player's feet. The baseline starts half the text's width to
    // the left of it; camera and player share x = 0, which gives the middle of the 720 px window.
    const glm::vec2 head = cam->project(vec3(0, 2.6f, -2), ui.viewport_size());
    const float w = tags->font->measure("Someone", NameTags::SIZE);
    EXPECT_NEAR(t[0].baseline.x + w * 0.5f, head.x, 0.01f);
    EXPECT_NEAR(t[0].baseline.y, head.y, 0.01f);
    EXPECT_NEAR(head.x, 360.0f, 0.5f);
}

TEST_F(NameTagsTest, NothingWithoutTheSceneRoot) {
    other(1, vec3(1, 0, 0), "x");
    tags->main = nullptr;
    EXPECT_TRUE(tags->_tags().empty());
}

}  // namespace
