#pragma once
// Lighting corrections for the compatibility renderer: factors for sun and ambient energy, and the
// renderer-wide albedo gamma and environment colour adjustment. Outside that renderer nothing changes.
namespace engine {
struct Environment;
}

class WebLook {
public:
    static constexpr float ALB_G = 1.9f;
    static constexpr float SUN_K = 0.68f;
    static constexpr float AMB_K = 0.36f;
    static constexpr float SAT = 1.0f;
    static constexpr float CONTRAST = 0.95f;

    static bool compat();
    static float sun_k();
    static float amb_k();
    // env may be nullptr: then only the shader parameter is set.
    static void apply(engine::Environment* env);

    // The same, for a given answer to compat().
    static float _sun_k(bool compat);
    static float _amb_k(bool compat);
    static void _apply(engine::Environment* env, bool compat);
};
