#pragma once
// CPU side of a mesh: non-indexed triangle arrays, entries 3i..3i+2 form triangle i. Builders fill these
// without a GPU; the renderer uploads them lazily on first draw.
#include <glm/glm.hpp>
#include <vector>

namespace engine {

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colors;  // linear RGBA, may exceed 1 (baked glow)
    std::vector<glm::vec2> uv;      // empty or one per vertex
    std::vector<glm::vec2> uv2;     // empty or one per vertex

    size_t vertex_count() const { return positions.size(); }
    size_t triangle_count() const { return positions.size() / 3; }
    bool empty() const { return positions.empty(); }
};

}  // namespace engine
