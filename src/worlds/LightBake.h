#pragma once
// The light bake: the lamps and Block Lands' torches the districts collected become two energies per vertex
// (cool, warm) in the second UV channel of the meadow's chunk batches and block meshes, which the world and
// voxel shaders scale by "dc_light_k" and "cube_light_k". Run once near the end of the meadow's build.
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "worlds/MeadowWorld.h"

class Batcher;
class VoxMesh;

class LightBake {
public:
    using Cell = MeadowWorld::Cell;
    static constexpr float BAKE_RANGE = 9.0f;
    static constexpr float TORCH_RANGE = 6.5f;
    struct BakeLight {
        glm::vec3 pos;
        float range, cool, warm, exponent;
    };

    explicit LightBake(MeadowWorld& meadow);

    // Bakes every chunk batch and block mesh; the time it took, in milliseconds.
    void bake_lights();
    double bake_ms() const { return _bake_ms; }
    // The meadow's lamps, then the block biome's torches and lamp posts, as lights to bake.
    std::vector<BakeLight> bake_light_list() const;
    // Lights the vertices (per_vertex) or triangles of one mesh of chunk k; the count of lit ones.
    static int bake_mesh(const std::vector<glm::vec3>& verts, const std::vector<glm::vec3>& norms,
                         std::vector<glm::vec2>& uv2, Cell k, const std::vector<BakeLight>& lamps,
                         bool per_vertex);

private:
    MeadowWorld& _w;
    double _bake_ms = 0.0;

    static int _bake_into(Batcher& b, Cell k, const std::vector<BakeLight>& lamps);
    static int _bake_into(VoxMesh& vm, Cell k, const std::vector<BakeLight>& lamps);
};
