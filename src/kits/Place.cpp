/*
 * Places sized, rotated and coloured shapes in a batch. The named helpers choose a mesh from Low
 * and pass through shape, which builds the transform; curved ones first cut their facet counts if
 * the batch is coarse.
 */
#include "kits/Place.h"

#include <algorithm>

#include "kits/Low.h"

// Coarse keeps about two thirds, rounded, but at least 4: 9 becomes 6 and 5 becomes 4. The outer
// min stops that floor from raising a count of 3.
int Place::sides(const Batcher& b, int seg) {
    return b.coarse ? std::min(seg, std::max(4, (2 * seg + 1) / 3)) : seg;
}

// Same rule with a floor of 2, so 6 rings become 4.
int Place::rings(const Batcher& b, int rings) {
    return b.coarse ? std::min(rings, std::max(2, (2 * rings + 1) / 3)) : rings;
}

void Place::shape(Batcher& b, const FacetShape& s, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                  glm::vec3 rot) {
    b.add(s, Low::xf(pos, rot, size), col);
}

void Place::box(Batcher& b, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot) {
    shape(b, Low::box(), pos, size, col, rot);
}

void Place::sph(Batcher& b, int seg, int rings, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot) {
    shape(b, Low::sph(sides(b, seg), Place::rings(b, rings)), pos, size, col, rot);
}

void Place::dome(Batcher& b, int seg, int rings, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                 glm::vec3 rot) {
    shape(b, Low::sph(sides(b, seg), Place::rings(b, rings), true), pos, size, col, rot);
}

void Place::cyl(Batcher& b, int seg, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot, float top) {
    shape(b, Low::cyl(sides(b, seg), top), pos, size, col, rot);
}

void Place::cone(Batcher& b, int seg, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot) {
    shape(b, Low::cyl(sides(b, seg), 0.0f), pos, size, col, rot);
}
