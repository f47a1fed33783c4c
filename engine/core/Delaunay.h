// 2D Delaunay triangulation of a point list with exact predicates: the points are snapped to a 1/4096
// grid and orientation and in-circle tests are done in integers, so every platform and compiler gives the
// same triangles in the same order.
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

// Triangles as index triples into pts, counter-clockwise in (x, y), in the triangulation's own order
// (deterministic for a given point list). Points that snap onto an earlier point are left out.
std::vector<std::array<int, 3>> delaunay(const std::vector<glm::vec2>& pts);

}  // namespace engine
