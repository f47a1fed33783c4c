#pragma once
// A growing batch of flat-shaded, vertex-coloured triangles that turns into one mesh with one surface.
// Entries 3i, 3i+1, 3i+2 of the arrays form triangle i; colours are linear, given to the operations in sRGB.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/render/MeshData.h"
#include "kits/FacetShape.h"

namespace engine {
class Mesh;
class MeshInstance3D;
class Node;
}  // namespace engine

class Batcher {
public:
    std::vector<glm::vec3> verts;
    std::vector<glm::vec3> norms;
    std::vector<glm::vec4> cols;
    std::vector<glm::vec2> uv2;  // used only when it holds one entry per vertex at commit time

    // Place's curved shapes take about two thirds of their sides and rings: a stand-in for what is seen
    // only blurred, as a shadow caster is.
    bool coarse = false;

    // The vertex ranges of the opaque closed convex shapes that add() and merge() placed.
    struct Solid {
        size_t first = 0, count = 0;
    };
    std::vector<Solid> solids;

    // The shape placed by t, in the sRGB colour col times each face's brightness factor.
    void add(const FacetShape& s, const glm::mat4& t, glm::vec4 col);
    // One flat triangle whose normal points to the side of `up`, stored clockwise seen from there.
    void tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 col, glm::vec3 up = glm::vec3(0, 1, 0));
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 col,
              glm::vec3 up = glm::vec3(0, 1, 0));
    // Every triangle of src placed by t, colours copied as they are.
    void merge(const Batcher& src, const glm::mat4& t);

    // Removes every triangle that lies wholly inside one of the solids it is not part of: faces that no
    // view from outside the batch can see, nor the shadow map keep. The solids cut into are no longer
    // closed, so the list is emptied. Returns the triangles removed.
    size_t drop_enclosed();

    // The CPU arrays of the mesh that commit() makes; a uv2 of the wrong length is first replaced, in the
    // batch itself, by zeros for every vertex.
    engine::MeshData to_mesh_data();
    // A new mesh of one surface (the arrays above, material Low::material()); none for an empty batch. The
    // batch is left as it is and can be committed again.
    std::shared_ptr<engine::Mesh> commit();
    // A mesh node holding commit()'s mesh, casting shadows exactly when `shadows`, added under parent.
    engine::MeshInstance3D* instance(engine::Node* parent, bool shadows = true);

    size_t vertex_count() const { return verts.size(); }
    size_t triangle_count() const { return verts.size() / 3; }

    // The normal matrix of t: the inverse transpose of its 3x3 part up to a positive factor. Defined for
    // singular parts too (a zero scale), where the inverse is not.
    static glm::mat3 normal_matrix(const glm::mat4& t);
    // N n normalised; for a direction that a singular transform flattens away, the direction t's own 3x3
    // part gives it, and +y when that vanishes as well. Never NaN.
    static glm::vec3 transform_normal(const glm::mat3& n_mat, const glm::mat3& lin, glm::vec3 n);
};
