// The ore vein's rule: every block breaks after the configured number of hits (landing on it or walking
// into it, at most every 0.28 s); breaking the last one claims the reward; the cooldown hides the vein and
// its end brings every block back whole. The scene draws the blocks and plays the effects.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "scene/Landing.h"

class OreVein {
public:
    static constexpr double PUSH_EVERY = 0.28;
    static constexpr float NEAR = 30.0f;

    std::vector<int> hits;
    bool shown = true;
    Landing landing;
    double push_t = 0.0;
    double label_t = 0.0;

    // The rule's "hits" as a whole number, at least 1.
    static int need(double hits_field);
    void fit(size_t blocks);
    int broken(int need) const;
    bool all_broken(int need) const { return !hits.empty() && broken(need) == int(hits.size()); }
    // The drawn size of block i: it shrinks by a tenth over its hits.
    float size(size_t i, int need) const;
    // Follows the vein's ready state; true when it changed (showing resets every block's hits).
    bool follow(double wait);
    enum class Hit { NONE, SHAKE, BREAK, LAST };
    Hit hit(size_t i, int need);
    // The block a landing at p hits: the first in list order with hits left whose bottom centre is within
    // 0.8 m in x and z and whose top is within 0.35 m of p's height; -1 for none.
    int landing_block(const std::vector<glm::vec3>& bottoms, glm::vec3 p, int need) const;
    // Counts down the walk-in pause; true when a walk-in hit may count now.
    bool push_ready(double delta);
    void pushed() { push_t = PUSH_EVERY; }
    std::string label(double wait, int need) const;
};
