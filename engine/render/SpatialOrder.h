#pragma once
// The triangle order a large mesh is uploaded in: grouped by cells of the ground plane (x, z in the mesh's
// own space), each cell a run of vertices with its bounds, so that a draw can leave out the runs that lie
// outside its view (a 28 m chunk of scenery seen through the corner of a frustum draws a few cells).
// Within a run the small pieces (triangles joined by shared corners into a shape no more than half a metre
// across: pebbles, petals, tiles) come last, in tiers by the area of their upright faces (the faces a level
// view of far ground sees), smallest last, so that a far view can leave them out where they would cover
// less than a pixel or two.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/MeshData.h"
#include "engine/render/Types.h"

namespace engine {

struct MeshCluster {
    int first = 0;  // vertices
    int count = 0;
    AABB box;
    // Per tier of small pieces (upright faces of at most SpatialOrder::DETAIL[t]): the vertex where the tier
    // starts (its pieces and every smaller tier's run to the end of the run; first + count when none) and the
    // largest face areas (yz, xz, xy) of its pieces' boxes.
    std::array<int, 4> detail_first{};
    std::array<glm::vec3, 4> detail_area{};
};

class SpatialOrder {
public:
    static constexpr float CELL = 8.0f;
    static constexpr size_t MIN_TRIANGLES = 192;
    static constexpr int MAX_CELLS = 256;  // along each axis
    // Small pieces: boxes no longer than this across (metres), in tiers by the area of their boxes' upright
    // faces (yz + xy, square metres), largest first.
    static constexpr float DETAIL_ACROSS = 0.5f;
    static constexpr std::array<float, 4> DETAIL{0.06f, 0.03f, 0.015f, 0.0075f};
    // A tier is left out where each of its pieces covers fewer pixels than this.
    static constexpr float DETAIL_PIXELS = 2.0f;

    // The source triangle of every uploaded triangle, and the runs; both empty (the mesh keeps its own
    // order and is drawn whole) for a small mesh or one that lies within one cell's width. Triangles keep
    // their own order within a cell's large pieces and within each tier of its small ones.
    // corner: distinct_positions' index of d's positions, when the caller has it already.
    static std::vector<uint32_t> triangles(const MeshData& d, std::vector<MeshCluster>& clusters,
                                           const std::vector<uint32_t>* corner = nullptr);
    // The distinct positions of positions (equal bits, in order of first use) and, per position, its index
    // among them.
    static std::vector<glm::vec3> distinct_positions(const std::vector<glm::vec3>& positions,
                                                     std::vector<uint32_t>& index);

    // At most how many pixels one shape covers whose box has at most these face areas (yz, xz, xy) and lies
    // within box, seen from eye (outside box) in a view whose pixel is pixel high at unit distance.
    static float pixels_covered(glm::vec3 face_area, const AABB& box, glm::vec3 eye, float pixel);
    // The vertices of the run to draw seen from eye (in the mesh's own space; pixel as above, 0: all): the
    // run without its tiers of small pieces that would cover fewer than DETAIL_PIXELS each.
    static int drawn_vertices(const MeshCluster& c, glm::vec3 eye, float pixel);
};

}  // namespace engine
