// The item icon renderer: its queue (no key twice, request order), at least one picture a frame, one
// ready_icon per key, the poses by key, and nothing at all without a display.
#include <gtest/gtest.h>

#include "engine/core/Loop.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/GLTestWindow.h"
#include "ui/IconCache.h"

namespace {

constexpr float PI = 3.14159265358979f;

// A tree holding one renderer whose items are plain boxes; frames render its target like the game does.
struct IconStage {
    engine::SceneTree tree;
    IconCache* icons = nullptr;
    std::vector<std::string> ready;
    std::vector<std::string> meshes_asked;
    IconStage() {
        auto ic = std::make_unique<IconCache>();
        ic->headless = false;
        ic->mesh_source = [this](const std::string& key) {
            meshes_asked.push_back(key);
            auto m = engine::Mesh::make();
            m->add_surface(engine::primitives::box(glm::vec3(0.6f)), engine::Material::make());
            return m;
        };
        icons = static_cast<IconCache*>(tree.root()->add_child(std::move(ic)));
        icons->ready_icon.connect([this](std::string k) { ready.push_back(k); });
    }
    void frame() {
        tree.advance_frame(1.0 / 60.0);
        engine::Renderer::get().render_frame(tree.root(), {64, 64});
    }
};

}  // namespace

TEST(IconCache, QueuesEachKeyOnceAndDeliversInTheNextFrames) {
    REQUIRE_GL();
    engine::reset_loop();
    IconStage s;
    EXPECT_EQ(s.icons->get_icon("hat", 3), nullptr);
    EXPECT_EQ(s.icons->get_icon("hat", 3), nullptr);
    EXPECT_EQ(s.icons->get_icon("magnet", 1), nullptr);
    EXPECT_EQ(s.icons->_queue, (std::deque<std::string>{"hat3", "magnet1"}));
    // At least one picture a frame, in the order asked.
    s.frame();
    ASSERT_GE(s.ready.size(), 1u);
    EXPECT_EQ(s.ready[0], "hat3");
    s.frame();
    s.frame();
    EXPECT_EQ(s.ready, (std::vector<std::string>{"hat3", "magnet1"}));
    engine::TextureRef t = s.icons->get_icon("hat", 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size(), glm::ivec2(IconCache::SIZE));
    EXPECT_EQ(s.icons->get_icon("hat", 3), t);
    EXPECT_EQ(s.meshes_asked, (std::vector<std::string>{"hat3", "magnet1"}));
    EXPECT_EQ(s.icons->target()->update, engine::UpdateMode::DISABLED);  // never drawn by the frame's pass

    // The picture is lit and sits in the middle on a transparent background (the magnet's camera looks
    // at the origin, where the test's box stands).
    engine::TextureRef m = s.icons->get_icon("magnet", 1);
    ASSERT_NE(m, nullptr);
    const engine::Image& img = m->image();
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(img.at(2, 2).a, 0);
    glm::u8vec4 mid = img.at(IconCache::SIZE / 2, IconCache::SIZE / 2);
    EXPECT_GT(mid.a, 200);
    EXPECT_GT(int(mid.r) + mid.g + mid.b, 60);
    engine::reset_loop();
}

TEST(IconCache, HeadlessNeverQueues) {
    IconCache ic;
    ic.headless = true;
    EXPECT_EQ(ic.get_icon("bag", 0), nullptr);
    EXPECT_TRUE(ic._queue.empty());
}

TEST(IconCache, PosesNameTheirPartMeshes) {
    struct Case {
        const char* key;
        const char* mesh;
        float yaw, view;
    };
    const Case cases[] = {
        {"magnet3", "magnet3", 0.82f * PI, 1.45f},  {"hat2", "hat2", PI + 0.5f, 1.25f},
        {"shoes2", "shoe2", 0.62f * PI, 0.58f},     {"pet4", "pet4", PI - 0.55f, 1.05f},
        {"chest1", "chest1", PI - 0.5f, 0.95f},     {"shirt3", "shirtfull3", PI + 0.35f, 1.25f},
        {"pants1", "pantsfull1", PI + 0.35f, 1.0f}, {"bag5", "pack5", PI + 0.55f, 1.15f},
    };
    for (const Case& c : cases) {
        IconCache::Pose p = IconCache::pose_for(c.key);
        EXPECT_EQ(p.mesh_key, c.mesh) << c.key;
        EXPECT_FLOAT_EQ(p.yaw, c.yaw) << c.key;
        EXPECT_FLOAT_EQ(p.view, c.view) << c.key;
    }
    // The shoe's foot point, turned with it, comes to the origin.
    IconCache::Pose shoe = IconCache::pose_for("shoes0");
    EXPECT_NEAR(shoe.offset.y, 0.53f, 1e-6);
    EXPECT_NEAR(glm::length(shoe.offset), glm::length(glm::vec3(0, 0.53f, 0.06f)), 1e-6);
}
