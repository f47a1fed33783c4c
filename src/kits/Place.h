#pragma once
// The item builders' one-line placements: a cached unit shape scaled to `size`, turned by `rot` and moved
// to `pos`, added to a batch in one sRGB colour.
#include <glm/glm.hpp>

#include "kits/Batcher.h"
#include "kits/FacetShape.h"

class Place {
public:
    // The two sides of a mirrored pair of parts, as the sign of their x.
    static constexpr float SIDES[2] = {-1.0f, 1.0f};

    // The sides and rings a curved shape takes in the batch: fewer in a coarse one.
    static int sides(const Batcher& b, int seg);
    static int rings(const Batcher& b, int rings);

    static void shape(Batcher& b, const FacetShape& s, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                      glm::vec3 rot = glm::vec3(0.0f));
    static void box(Batcher& b, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                    glm::vec3 rot = glm::vec3(0.0f));
    static void sph(Batcher& b, int seg, int rings, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                    glm::vec3 rot = glm::vec3(0.0f));
    static void dome(Batcher& b, int seg, int rings, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                     glm::vec3 rot = glm::vec3(0.0f));
    static void cyl(Batcher& b, int seg, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                    glm::vec3 rot = glm::vec3(0.0f), float top = 1.0f);
    static void cone(Batcher& b, int seg, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                     glm::vec3 rot = glm::vec3(0.0f));
};
