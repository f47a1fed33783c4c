/*
 * Checks the timing and order of a level switch. With a celebration it waits three seconds before
 * the commit, without one it commits inside the request, and in both cases the stop and then the
 * reload follow on later frames. The four steps only write to a log, so its contents and size show
 * what has run so far. Time passes solely through advance_frame, and the scene handed to request
 * must stay alive for the later steps to run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SceneTestSupport.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Object.h"
#include "scene/LevelSwitch.h"

class LevelSwitchTest : public scenetest::LoopTest {
protected:
    LevelSwitch::Steps steps() {
        return {[this] { log.push_back("celebrate"); },
                [this](const std::string& l) { log.push_back("commit " + l); },
                [this] { log.push_back("stop"); }, [this] { log.push_back("reload"); }};
    }
    std::vector<std::string> log;
};

TEST_F(LevelSwitchTest, CelebratesThreeSecondsThenReloadsTwoFramesLater) {
    engine::Object scene;
    LevelSwitch ls;
    ASSERT_TRUE(ls.request(&scene, "main", true, steps()));
    EXPECT_EQ(log, std::vector<std::string>{"celebrate"});
    EXPECT_FALSE(ls.request(&scene, "tutorial", false, steps()));  // a second switch is ignored
    // 29 frames of 0.1 s make 2.9 s, just short of the commit; the thirtieth reaches 3.0 s.
    for (int i = 0; i < 29; ++i) engine::advance_frame(0.1);
    EXPECT_EQ(log.size(), 1u);
    engine::advance_frame(0.1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "commit main");
    engine::advance_frame(0.01);
    EXPECT_EQ(log.back(), "stop");
    engine::advance_frame(0.01);
    EXPECT_EQ(log.back(), "reload");
    EXPECT_EQ(log.size(), 4u);
    EXPECT_TRUE(ls.switching());
}

TEST_F(LevelSwitchTest, NothingRunsOnceTheSceneIsGone) {
    auto scene = std::make_unique<engine::Object>();
    LevelSwitch ls;
    ls.request(scene.get(), "main", true, steps());
    scene.reset();
    // Five seconds, well past the moment the commit and the reload would have come.
    for (int i = 0; i < 50; ++i) engine::advance_frame(0.1);
    EXPECT_EQ(log, std::vector<std::string>{"celebrate"});
}

TEST_F(LevelSwitchTest, WithoutCelebrationCommitsAtOnce) {
    engine::Object scene;
    LevelSwitch ls;
    ls.request(&scene, "tutorial", false, steps());
    EXPECT_EQ(log, std::vector<std::string>{"commit tutorial"});
    for (int i = 0; i < 3; ++i) engine::advance_frame(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"commit tutorial", "stop", "reload"}));
}
