#pragma once
// One faceted unit shape made by Low: three entries per triangle, in triangle order, of the corners, the
// flat face normal (repeated per corner) and the face's brightness factor (repeated per corner).
#include <glm/glm.hpp>
#include <vector>

struct FacetShape {
    std::vector<glm::vec3> v;
    std::vector<glm::vec3> n;
    std::vector<float> k;
    // A closed convex surface (Low's box, cylinder, cone, sphere and dome): whatever lies inside it, placed
    // opaque, can never be seen, nor win a shadow map's depth.
    bool solid = false;

    size_t triangle_count() const { return v.size() / 3; }
};
