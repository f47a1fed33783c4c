#include "kits/Place.h"

#include "kits/Low.h"

void Place::shape(Batcher& b, const FacetShape& s, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                  glm::vec3 rot) {
    b.add(s, Low::xf(pos, rot, size), col);
}

void Place::box(Batcher& b, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot) {
    shape(b, Low::box(), pos, size, col, rot);
}

void Place::sph(Batcher& b, int seg, int rings, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot) {
    shape(b, Low::sph(seg, rings), pos, size, col, rot);
}

void Place::dome(Batcher& b, int seg, int rings, glm::vec3 pos, glm::vec3 size, glm::vec4 col,
                 glm::vec3 rot) {
    shape(b, Low::sph(seg, rings, true), pos, size, col, rot);
}

void Place::cyl(Batcher& b, int seg, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot, float top) {
    shape(b, Low::cyl(seg, top), pos, size, col, rot);
}

void Place::cone(Batcher& b, int seg, glm::vec3 pos, glm::vec3 size, glm::vec4 col, glm::vec3 rot) {
    shape(b, Low::cyl(seg, 0.0f), pos, size, col, rot);
}
