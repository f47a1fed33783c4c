#pragma once
// The moon sector's two landmarks, a staged moon-landing film set and three rockets on launch pads: a
// builder the meadow makes for the biome "moon". It writes into the meadow's chunk batches, colliders and
// obstacles at fixed world points and adds one glowing neon mesh; it has no behaviour after the build.
#include <glm/glm.hpp>
#include <limits>

#include "kits/Batcher.h"

class MeadowWorld;
namespace engine {
class Rng;
}

class MoonBase {
public:
    static constexpr float INF = std::numeric_limits<float>::infinity();
    // The landing set's centre and the rockets' ground points (x, z), in world coordinates.
    static inline const glm::vec2 SET_C{102.0f, 18.0f};
    static inline const glm::vec2 ROCKETS[3] = {{134.0f, -6.0f}, {136.0f, 26.0f}, {124.0f, 58.0f}};
    static constexpr float ROCKET_S[3] = {1.0f, 0.85f, 0.95f};

    static constexpr uint32_t FOIL = 0xd9a521, FOIL_D = 0xb8861a, HULL = 0xc9ccd2, HULL_D = 0x9aa0aa,
                              SOL_PURPLE = 0x9945ff, SOL_GREEN = 0x14f195, CHROMA = 0x16b04a;

    MeadowWorld* w = nullptr;
    engine::Rng* rng = nullptr;
    int b = -1;
    // Glowing parts (beacons, the flag's emblem, the tally light, the lamp faces) in world coordinates.
    Batcher neon;
    glm::vec3 set_pos{INF, INF, INF};

    void build(MeadowWorld& world, int biome);

    // A six-sided rod of radius r from a to c, at any angle.
    static void _strut(Batcher& bt, glm::vec3 a, glm::vec3 c, float r, glm::vec4 col);

    void _landing_set(glm::vec2 c);
    void _lander(const glm::mat4& t);
    void _flag(glm::vec2 at);
    void _astronaut(glm::vec2 at);
    void _tv_camera(glm::vec2 at);
    void _green_screen(glm::vec2 at);
    void _studio_light(glm::vec2 at, glm::vec3 look);
    void _big_rocket(glm::vec2 p, float s);

    Batcher& _ch(glm::vec2 p, bool shadows = true);
    static glm::vec4 col(uint32_t hex);
};
