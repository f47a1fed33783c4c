/*
 * Sets environment variables with set_env, where nullopt unsets, and compares the raw reader env
 * with dev_env and dev_flag, which report nothing in a production build. The environment belongs
 * to the whole process, so the tests unset their variables when done.
 */
#include <gtest/gtest.h>

#include "engine/core/Env.h"

using namespace engine;

TEST(Env, ReadsSetsAndUnsets) {
    set_env("QUILLORY_TEST_SWITCH", "abc");
    EXPECT_EQ(env("QUILLORY_TEST_SWITCH"), "abc");
    set_env("QUILLORY_TEST_SWITCH", std::nullopt);
    EXPECT_EQ(env("QUILLORY_TEST_SWITCH"), std::nullopt);
}

TEST(Env, ASwitchIsSetWhenItsValueIsNotEmpty) {
    struct Case {
        std::optional<std::string> value;
        bool set;
    } cases[] = {{std::nullopt, false}, {"", false}, {"0", true}, {"false", true}, {"off", true},
                 {"no", true},          {"1", true}, {" ", true}, {"3.5,-2", true}};
    for (const Case& c : cases) {
        set_env("QUILLORY_TEST_FLAG", c.value);
        const char* name = c.value ? c.value->c_str() : "(unset)";
        // In a production build the flag stays off whatever the value, so the table's expectations
        // do not apply.
        if (production_build()) {
            EXPECT_FALSE(dev_flag("QUILLORY_TEST_FLAG")) << name;
            continue;
        }
        EXPECT_EQ(dev_flag("QUILLORY_TEST_FLAG"), c.set) << name;
        // For a variable set to an empty string the two readers differ: dev_env gives nullopt, env
        // the empty string.
        EXPECT_EQ(dev_env("QUILLORY_TEST_FLAG"), c.set ? c.value : std::nullopt) << name;
        EXPECT_EQ(env("QUILLORY_TEST_FLAG"), c.value) << name;  // the raw value stays as it is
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
