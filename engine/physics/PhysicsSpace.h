#pragma once
// A collision world without dynamics: holds the shapes of every static body and answers ray, capsule
// sweep and overlap queries against the layers a query's mask selects.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/physics/Shapes.h"

namespace engine {

class PhysicsSpace {
public:
    PhysicsSpace();
    ~PhysicsSpace();
    PhysicsSpace(const PhysicsSpace&) = delete;
    PhysicsSpace& operator=(const PhysicsSpace&) = delete;

    // The closest shape whose layer meets `mask` on the segment from..to.
    std::optional<Hit> ray(glm::vec3 from, glm::vec3 to, uint32_t mask = 0xffffffffu) const;
    // An upright capsule (radius, total height, centre) moved from..to: the first contact on the way.
    // Contacts whose normal does not oppose the motion (touching while sliding along or leaving a
    // surface) are not hits.
    std::optional<Hit> sweep_capsule(float radius, float height, glm::vec3 from, glm::vec3 to,
                                     uint32_t mask = 0xffffffffu) const;
    // Penetrating contacts of a capsule at `center`: calls visit(hit, depth) with the normal pointing
    // out of the shape toward the capsule and depth > 0.
    void overlap_capsule(float radius, float height, glm::vec3 center, uint32_t mask,
                         const std::function<void(const Hit&, float depth)>& visit) const;

    // Entries of all bodies (for tests and tools).
    int object_count() const;

    struct Impl;
    Impl& impl() const { return *_impl; }

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
