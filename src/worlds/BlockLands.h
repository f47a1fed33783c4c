#pragma once
// Block Lands, the biome "cube": a builder the meadow owns. It raises the voxel terrain into the meadow's
// block height map, plans and builds the forge, cottage, farm, watchtower, jump towers, lamp posts, trees and
// torches, carves the mine with its ore vein behind them, and writes the meadow's colliders, obstacles,
// gifts, path grid and light points. Afterwards it exposes the hideable roofs and the ore vein the scene
// drives.
#include <cmath>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Noise.h"
#include "kits/Batcher.h"
#include "worlds/MeadowWorld.h"

namespace engine {
class Label3D;
class Mesh;
class MultiMeshInstance3D;
class Node3D;
class Rng;
}  // namespace engine
class VoxMesh;

// A hideable roof: the area under it (x, z, width, depth) and its node.
struct RoomRoof {
    glm::vec4 rect{0.0f};
    engine::Node3D* roof = nullptr;
};

// One breakable block of the ore vein: the centre of its bottom face, its kind (0 gold, 1 gem, 2 diamond),
// its collision shape, and its instance in the kind's instanced set.
struct OreBlock {
    glm::vec3 pos{0.0f};
    int kind = 0;
    int cs = -1;
    engine::MultiMeshInstance3D* mm = nullptr;
    int i = 0;
};

class BlockLands {
public:
    using Cell = MeadowWorld::Cell;
    static constexpr float INF = MeadowWorld::INF;
    static constexpr float VOX = 1.0f;
    static constexpr int MINE_HALF_W = 11;
    static constexpr int MINE_D = 46;
    static constexpr int MINE_OLD_D = 24;
    static inline const Cell NO_CELL{999999, 0};

    // It draws from rng, the meadow's one generator, in the build's order.
    BlockLands(MeadowWorld& meadow, engine::Rng& rng);
    ~BlockLands();

    // The build steps, each at its place in the meadow's order: the terrain (heights, plan, paths, faces),
    // the buildings, trees and torches, the scattered props of biome b, the block meshes' nodes and, last of
    // all, the one self-lit mesh of every flame.
    void build_voxel_terrain();
    void build_voxel_features();
    void cube_scatter(int b);
    void instance_vchunks();
    void build_torch_glow();
    // Every block mesh ([plain, shadow-casting, plants] of each chunk key, in first-use order), for the bake.
    template <class Fn>
    void each_block_mesh(Fn&& fn) {
        for (auto& [key, meshes] : _vchunks)
            for (int s = 0; s < 3; ++s) fn(key, meshes[s]);
    }

    // What the game scene drives: the roofs it hides over the player, the ore vein's blocks, their meshes by
    // kind, its label and its centre (unset without the mine).
    std::vector<RoomRoof> rooms;
    glm::vec3 ore_pos{INF, INF, INF};
    std::vector<OreBlock> ore_blocks;
    std::vector<std::shared_ptr<engine::Mesh>> ore_meshes;
    engine::Label3D* ore_label = nullptr;

    // The plan, read by the landmark views and the tests.
    Cell forge_o() const { return _forge_o; }
    Cell cottage_o() const { return _cottage_o; }
    Cell farm_o() const { return _farm_o; }
    Cell mine_mouth() const { return _mine_mouth; }
    const std::vector<Cell>& tower_os() const { return _tower_os; }
    const std::set<Cell>& vpath() const { return _vpath; }
    const std::set<Cell>& mine_cells() const { return _mine_cells; }
    const std::map<Cell, std::pair<int, int>>& mine_tile() const { return _mine_tile; }
    const std::vector<glm::vec2>& lamp_spots() const { return _lamp_spots; }
    size_t vchunk_count() const { return _vchunks.size(); }
    const VoxMesh& vchunk_mesh(size_t i, int s) const;
    const Batcher& flames() const { return _flames; }

    // Single steps, each run on its own by the tests of its part.
    int calc_vox_h(Cell c) const;
    void voxel_faces(const std::vector<Cell>& cells);
    void room_roof(Cell o, int w, int d, int y0);
    int mine_roof_h(Cell c) const;
    void lamp_post(glm::vec2 p);

private:
    struct MineRect {
        int dx0, dx1, dz0, dz1;
    };
    struct MineFloor {
        int dx0, dx1, dz0, dz1, h, top, side;
    };
    static const MineRect MINE_LAYOUT[10];
    static const MineFloor MINE_FLOORS[5];
    // The four wall sides of a block cell in face order (+x, -x, +z, -z): neighbour step, normal, the
    // wall's origin from the cell corner, its along-edge axis and its shade.
    struct VoxSide {
        int dx, dz;
        glm::vec3 n, o, u;
        float shade;
    };
    static const VoxSide VOX_SIDES[4];
    struct OreSpot {
        int dx, dz, kind;
    };
    static const OreSpot ORE_SPOTS[12];

    MeadowWorld& _w;
    engine::Rng& _rng;

    std::set<Cell> _vpath;
    engine::SimplexNoise _vnoise{33, 0.045};
    // Chunk key -> [plain, shadow-casting, plants] block meshes, in first-use order.
    std::vector<std::pair<Cell, std::unique_ptr<VoxMesh[]>>> _vchunks;
    std::map<Cell, size_t> _vchunk_index;
    Cell _forge_o = NO_CELL, _cottage_o = NO_CELL, _farm_o = NO_CELL, _watch_o = NO_CELL;
    std::vector<Cell> _tower_os;
    Cell _mine_mouth = NO_CELL;
    std::set<Cell> _mine_cells;
    std::vector<Cell> _mine_new;
    std::map<Cell, std::pair<int, int>> _mine_tile;
    std::vector<glm::vec2> _lamp_spots;
    // While set, _blk writes into this roof capture mesh instead of the chunk meshes.
    VoxMesh* _roof_vm = nullptr;
    // Flame boxes of every torch and lamp post, one self-lit mesh at the end of the build.
    Batcher _flames;

    int _int(int a, int b);

    // Terrain and the mine plan.
    static glm::vec2 _snap(glm::vec2 p) { return {std::floor(p.x) + 0.5f, std::floor(p.y) + 0.5f}; }
    VoxMesh& _vc(glm::vec2 p, bool shadows = false, bool plants = false);
    void _blk(int x, int y, int z, int top, int side = -1, bool shadows = true);
    float _dc_side_dist(glm::vec2 p) const;
    void _vflatten(Cell o, int w, int d, int margin = 1);
    void _plan_voxel_features();
    void _plan_voxel_paths();
    void _build_voxel_plants(const std::vector<Cell>& cells);
    float _cube_off(glm::vec2 p) const;
    Cell _mine_origin() const;
    static bool _mine_carved(int dx, int dz);

    // Buildings, trees and torches.
    void _col_at(glm::vec3 lo, glm::vec3 size);
    void _furn(Cell o, float x, float z, float y, glm::vec3 sz, int top, int side = -1, bool solid = true);
    void _floor_face(int x, int z, float y, int tile, float shade);
    void _block_room(Cell o, int w, int d, int h, bool windows = true);
    void _block_roof(Cell o, int w, int d, int y0);
    void _voxel_forge(Cell o);
    void _voxel_cottage(Cell o);
    void _voxel_farm(Cell o);
    void _watchtower(Cell o);
    void _jump_tower(Cell o);
    void _voxel_tree(glm::vec2 p);
    void _voxel_bush(glm::vec2 p);
    void _voxel_torch(Batcher& b, glm::vec2 p, float y = 0.0f);
    void _flame(glm::vec3 at, const glm::mat3& basis);

    // The mine and the ore vein.
    void _mine_roof();
    void _mineshaft();
    void _mine_cavern(VoxMesh& vm);
    void _minecart(VoxMesh& vm, glm::vec3 c0, bool chest, bool along_z);
    void _mine_frame(VoxMesh& vm, int dx0, int dx1, int dz, bool torch);
    void _mine_torch(glm::vec2 p, float y);
};
