/*
 * Passes the engine's answer about the running renderer to underscore twins, which choose between
 * the correction constants and no change.
 */
#include "kits/WebLook.h"

#include "engine/render/Environment.h"
#include "engine/render/ShaderProgram.h"

bool WebLook::compat() {
    return engine::is_compatibility_renderer();
}

float WebLook::sun_k() {
    return _sun_k(compat());
}

float WebLook::amb_k() {
    return _amb_k(compat());
}

void WebLook::apply(engine::Environment* env) {
    _apply(env, compat());
}

float WebLook::_sun_k(bool compat) {
    return compat ? SUN_K : 1.0f;
}

float WebLook::_amb_k(bool compat) {
    return compat ? AMB_K : 1.0f;
}

void WebLook::_apply(engine::Environment* env, bool compat) {
    if (!compat) return;
    // Comes before the env check because it needs no environment; 1 / 1.9 is about 0.53.
    engine::set_shader_global("albedo_gamma", 1.0f / ALB_G);
    if (!env) return;
    env->adjustment_enabled = true;
    env->saturation = SAT;
    env->contrast = CONTRAST;
}
