#pragma once
// The triangle order a large mesh is uploaded in: grouped by cells of the ground plane (x, z in the mesh's
// own space), each cell a run of vertices with its bounds, so that a draw can leave out the runs that lie
// outside its view (a 28 m chunk of scenery seen through the corner of a frustum draws a few cells).
#include <cstdint>
#include <vector>

#include "engine/render/MeshData.h"
#include "engine/render/Types.h"

namespace engine {

struct MeshCluster {
    int first = 0;  // vertices
    int count = 0;
    AABB box;
};

class SpatialOrder {
public:
    static constexpr float CELL = 8.0f;
    static constexpr size_t MIN_TRIANGLES = 192;
    static constexpr int MAX_CELLS = 256;  // along each axis

    // The source triangle of every uploaded triangle, and the runs; both empty (the mesh keeps its own
    // order and is drawn whole) for a small mesh or one that lies within one cell's width. Triangles keep
    // their own order within a cell.
    static std::vector<uint32_t> triangles(const MeshData& d, std::vector<MeshCluster>& clusters);
};

}  // namespace engine
