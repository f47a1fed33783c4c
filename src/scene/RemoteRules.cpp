/*
 * Decides by ground distance which figures count as near, and by screen distance which one a tap
 * means.
 */
#include "scene/RemoteRules.h"

#include "engine/render/Node3D.h"

namespace {
// Squared, so callers compare with a squared limit and need no root; height is left out.
float ground_d2(glm::vec3 a, glm::vec3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}
}  // namespace

bool RemoteRules::shown_at(glm::vec3 figure, glm::vec3 me) {
    return ground_d2(figure, me) < REMOTE_VISIBLE_DIST * REMOTE_VISIBLE_DIST;
}

bool RemoteRules::ghost_within(glm::vec3 figure, glm::vec3 me) {
    return ground_d2(figure, me) <= GHOST_DIST * GHOST_DIST;
}

int64_t RemoteRules::pick(const engine::Camera3D& cam, glm::vec2 viewport, glm::vec2 tap,
                          const std::vector<Candidate>& figures) {
    int64_t best = -1;
    // Starting at the radius makes it the limit too: a point exactly 64 away is no hit, and on a
    // tie the earlier candidate stays.
    float best_d = TAP_RADIUS;
    for (const Candidate& c : figures)
        for (float hgt : {0.5f, 1.3f, 2.1f}) {
            glm::vec3 p = c.feet + glm::vec3(0.0f, hgt, 0.0f);
            if (cam.is_position_behind(p)) continue;
            float d = glm::length(cam.project(p, viewport) - tap);
            if (d < best_d) {
                best = c.sid;
                best_d = d;
            }
        }
    return best;
}
