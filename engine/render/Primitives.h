#pragma once
// Ready-made meshes as CPU arrays: smooth normals, white colours, uv; every triangle clockwise seen from
// the side its normals point to.
#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace engine::primitives {

// Flat plane on y = 0 facing +y, centred on the origin.
MeshData plane(glm::vec2 size, int subdivide_x = 0, int subdivide_z = 0);
// Quad in the x-y plane facing +z.
MeshData quad(glm::vec2 size);
MeshData box(glm::vec3 size);
// Axis along y, centred on the origin. rings = extra rows between the ends. Caps optional (open tube
// without them).
MeshData cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings = 0,
                  bool cap_top = true, bool cap_bottom = true);
// Radius r, `rings` rows between the poles; hemisphere: upper half standing on y = 0 with its floor.
MeshData sphere(float radius, int radial_segments, int rings, bool hemisphere = false);
// Around the y axis: rings segments around the centre, ring_segments around the tube.
MeshData torus(float inner_radius, float outer_radius, int rings, int ring_segments);

}  // namespace engine::primitives
