/*
 * Checks that WebLook leaves the scene alone in other renderers, and which corrections it makes in
 * the compatibility one. The underscore functions take the renderer choice as an argument, so both
 * cases run in one process.
 */
#include <gtest/gtest.h>

#include "engine/render/Environment.h"
#include "engine/render/ShaderProgram.h"
#include "kits/WebLook.h"

TEST(WebLook, OutsideTheCompatibilityRendererNothingChanges) {
    ASSERT_FALSE(WebLook::compat());
    EXPECT_EQ(WebLook::sun_k(), 1.0f);
    EXPECT_EQ(WebLook::amb_k(), 1.0f);
    const float gamma = engine::shader_global_float("albedo_gamma", 1.0f);
    engine::Environment env;
    WebLook::apply(&env);
    WebLook::apply(nullptr);
    EXPECT_EQ(engine::shader_global_float("albedo_gamma", -1.0f), gamma);
    EXPECT_FALSE(env.adjustment_enabled);
    EXPECT_EQ(env.contrast, 1.0f);
}

TEST(WebLook, CompatibilityCorrections) {
    EXPECT_FLOAT_EQ(WebLook::_sun_k(true), 0.68f);
    EXPECT_FLOAT_EQ(WebLook::_amb_k(true), 0.36f);
    engine::Environment env;
    env.brightness = 1.0f;
    WebLook::_apply(&env, true);
    // 0.526316 is 1 / 1.9.
    EXPECT_NEAR(engine::shader_global_float("albedo_gamma", 0.0f), 0.526316f, 1e-6f);
    EXPECT_TRUE(env.adjustment_enabled);
    EXPECT_FLOAT_EQ(env.saturation, 1.0f);
    EXPECT_FLOAT_EQ(env.contrast, 0.95f);
    EXPECT_FLOAT_EQ(env.brightness, 1.0f);
    // The shader global outlives this test, so it is set to 1 for whatever runs next.
    engine::set_shader_global("albedo_gamma", 1.0f);
}
