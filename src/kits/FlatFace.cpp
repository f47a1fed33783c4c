#include "kits/FlatFace.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/PortableMath.h"

namespace {

// Corners in the order the toolkit's shapes keep them: clockwise seen from the side they face.
void face_tri(FacetShape& s, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    s.v.insert(s.v.end(), {a, b, c});
    s.n.insert(s.n.end(), 3, glm::vec3(0.0f, 1.0f, 0.0f));
    s.k.insert(s.k.end(), 3, 1.0f);
}

}  // namespace

const FacetShape& FlatFace::square() {
    static const FacetShape s = [] {
        FacetShape f;
        const glm::vec3 a(-0.5f, 0.0f, -0.5f), b(0.5f, 0.0f, -0.5f), c(0.5f, 0.0f, 0.5f),
            d(-0.5f, 0.0f, 0.5f);
        face_tri(f, a, b, c);
        face_tri(f, a, c, d);
        return f;
    }();
    return s;
}

const FacetShape& FlatFace::disc(int seg) {
    seg = std::max(seg, 3);
    static std::map<int, FacetShape> cache;
    auto it = cache.find(seg);
    if (it != cache.end()) return it->second;
    FacetShape f;
    auto at = [seg](int k) {
        const float a = 6.2831853f * float(k) / float(seg);
        return glm::vec3(pm::cos(a), 0.0f, pm::sin(a));
    };
    for (int k = 1; k + 1 < seg; ++k) face_tri(f, at(0), at(k), at(k + 1));
    return cache.emplace(seg, std::move(f)).first->second;
}
