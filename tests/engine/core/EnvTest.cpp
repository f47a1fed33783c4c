#include <gtest/gtest.h>

#include "engine/core/Env.h"

using namespace engine;

TEST(Env, ReadsSetsAndUnsets) {
    set_env("QUILLORY_TEST_SWITCH", "abc");
    EXPECT_EQ(env("QUILLORY_TEST_SWITCH"), "abc");
    set_env("QUILLORY_TEST_SWITCH", std::nullopt);
    EXPECT_EQ(env("QUILLORY_TEST_SWITCH"), std::nullopt);
}

TEST(Env, FlagTable) {
    struct Case {
        std::optional<std::string> value;
        bool want;
    } cases[] = {{std::nullopt, false}, {"", false},   {"0", false}, {"false", false}, {"FALSE", false},
                 {"off", false},        {"no", false}, {"1", true},  {"true", true},   {"yes", true}};
    for (const Case& c : cases) {
        set_env("QUILLORY_TEST_FLAG", c.value);
        EXPECT_EQ(env_flag("QUILLORY_TEST_FLAG"), c.want) << c.value.value_or("(unset)");
    }
    set_env("QUILLORY_TEST_FLAG", std::nullopt);
}

TEST(Env, DeveloperSwitchesFollowTheBuild) {
    set_env("QUILLORY_TEST_DEV", "1");
    if (production_build()) {
        EXPECT_EQ(dev_env("QUILLORY_TEST_DEV"), std::nullopt);
        EXPECT_FALSE(dev_flag("QUILLORY_TEST_DEV"));
    } else {
        EXPECT_EQ(dev_env("QUILLORY_TEST_DEV"), "1");
        EXPECT_TRUE(dev_flag("QUILLORY_TEST_DEV"));
    }
    EXPECT_EQ(env("QUILLORY_TEST_DEV"), "1");
    set_env("QUILLORY_TEST_DEV", std::nullopt);
}
