/*
 * Counts hits per block and derives everything else from them: how many blocks are broken, their
 * drawn size and the label. fit() must size the list first, because an index beyond it counts as
 * no block, and the same need should be passed to every call in a frame.
 */
#include "scene/OreVein.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "scene/Countdown.h"

int OreVein::need(double hits_field) {
    return Countdown::at_least_one(std::isfinite(hits_field) ? hits_field : 3.0);
}

void OreVein::fit(size_t blocks) {
    // A changed block count wipes all progress; an unchanged one keeps it, so repeated calls do no
    // harm.
    if (hits.size() != blocks) hits.assign(blocks, 0);
}

int OreVein::broken(int need) const {
    return int(std::count_if(hits.begin(), hits.end(), [need](int h) { return h >= need; }));
}

float OreVein::size(size_t i, int need) const {
    if (i >= hits.size()) return 1.0f;
    // With need 3 and 2 hits the block is drawn at 1 - 0.1 * 2 / 3, about 0.93.
    return 1.0f - 0.1f * float(std::min(hits[i], need)) / float(std::max(1, need));
}

bool OreVein::follow(double wait) {
    // Written as a negation so that a NaN wait counts as ready.
    bool show = !(wait > 0);
    if (show == shown) return false;
    shown = show;
    if (show) std::fill(hits.begin(), hits.end(), 0);
    return true;
}

OreVein::Hit OreVein::hit(size_t i, int need) {
    // A broken block takes no more hits, so LAST is returned only by the hit that finishes the
    // vein.
    if (i >= hits.size() || hits[i] >= need) return Hit::NONE;
    ++hits[i];
    label_t = 0.0;
    if (hits[i] < need) return Hit::SHAKE;
    return all_broken(need) ? Hit::LAST : Hit::BREAK;
}

int OreVein::landing_block(const std::vector<glm::vec3>& bottoms, glm::vec3 p, int need) const {
    for (size_t i = 0; i < bottoms.size() && i < hits.size(); ++i) {
        if (hits[i] >= need) continue;
        const glm::vec3& b = bottoms[i];
        if (std::abs(p.x - b.x) <= 0.8f && std::abs(p.z - b.z) <= 0.8f && std::abs(b.y + 1.0f - p.y) <= 0.35f)
            return int(i);
    }
    return -1;
}

bool OreVein::push_ready(double delta) {
    push_t = std::max(0.0, push_t - delta);
    return push_t <= 0.0;
}

std::string OreVein::label(double wait, int need) const {
    if (wait > 0) return "ORE VEIN\nGROWS BACK IN " + Countdown::ms(wait);
    return engine::strf("ORE VEIN\nMINE THE ORE!  %d/%d", broken(need), int(hits.size()));
}
