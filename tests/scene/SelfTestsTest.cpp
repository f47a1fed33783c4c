// The self-tests inside a headless scene: what they leave behind in the world and how they end where
// they cannot work.
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "actors/World.h"
#include "engine/core/Log.h"
#include "engine/physics/StaticBody.h"
#include "scene/SelfTests.h"
#include "tests/scene/MainFixture.h"

namespace scenetest {
namespace {

class SelfTestsInScene : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        engine::set_log_sink([this](bool to_stdout, const std::string& line) {
            if (to_stdout) printed.push_back(line);
        });
    }
    void TearDown() override {
        engine::set_log_sink(nullptr);
        MainFixture::TearDown();
    }
    std::vector<std::string> lines_of(const std::string& tag) const {
        std::vector<std::string> v;
        for (const auto& l : printed)
            if (l.rfind("[" + tag + "]", 0) == 0) v.push_back(l);
        return v;
    }
    std::vector<std::string> printed;
};

// The step-up test takes away the two blocks it put in the player's way and nothing else, not even a box
// of the level that happens to stand at the same z.
TEST_F(SelfTestsInScene, StepTestRemovesOnlyTheBoxesItAdded) {
    start(false, "tutorial");
    frame();
    engine::StaticBody* body = main->world->collision;
    ASSERT_NE(body, nullptr);
    glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(20.0f, 0.2f, 5.0f));
    int level_box = main->world->col_box(at, glm::vec3(1.0f, 0.4f, 1.0f));
    ASSERT_GE(level_box, 0);
    int before = body->shape_count();

    main->tests->step_test();
    frames(5 * 60);

    EXPECT_EQ(lines_of("steptest").size(), 2u);
    EXPECT_EQ(body->shape_count(), before);
    const engine::CollisionShape& kept = body->shape(level_box);
    EXPECT_EQ(kept.kind, engine::ShapeKind::Box);
    EXPECT_EQ(kept.position(), glm::vec3(20.0f, 0.2f, 5.0f));
}

// Without a display no icon can be drawn: the sheet tool says so and ends instead of waiting forever,
// and writes no file.
TEST_F(SelfTestsInScene, IconSheetWithoutADisplayEndsWithAClearLine) {
    start(false, "tutorial");
    frame();
    std::filesystem::path sheet = dir / "sheet.png";
    main->tests->icon_sheet(sheet.string(), "bag");
    frames(3);
    EXPECT_EQ(lines_of("iconsheet"),
              std::vector<std::string>{"[iconsheet] no display: icons cannot be drawn, no sheet written"});
    EXPECT_FALSE(std::filesystem::exists(sheet));
    EXPECT_TRUE(loop->quitting());
}

}  // namespace
}  // namespace scenetest
