// The distance rules for other players' figures and the tap that picks one on screen.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {
class Camera3D;
}

class RemoteRules {
public:
    static constexpr float REMOTE_VISIBLE_DIST = 30.0f;
    static constexpr float GHOST_DIST = 24.0f;
    static constexpr float TAP_RADIUS = 64.0f;

    // Ground-plane distances between a figure and the local player.
    static bool shown_at(glm::vec3 figure, glm::vec3 me);
    static bool ghost_within(glm::vec3 figure, glm::vec3 me);

    struct Candidate {
        int64_t sid;
        glm::vec3 feet;
    };
    // The figure whose body point (0.5, 1.3 or 2.1 m above its feet) projects nearest to the tap, nearer
    // than TAP_RADIUS; points behind the camera are skipped. -1 when none.
    static int64_t pick(const engine::Camera3D& cam, glm::vec2 viewport, glm::vec2 tap,
                        const std::vector<Candidate>& figures);
};
