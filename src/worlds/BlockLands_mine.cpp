// The mine behind the block biome: the hideable rock roof over its footprint, timber frames, torches,
// rails and carts, and the ore vein cavern with its twelve breakable ore blocks.
#include <algorithm>
#include <cmath>

#include "engine/physics/StaticBody.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Low.h"
#include "worlds/BlockLands.h"
#include "worlds/MeadowWorld.h"
#include "worlds/VoxelKit.h"

namespace {

// Fits out the carved mine, with positions counted from the mouth cell and more negative z lying
// deeper. _mineshaft drives it: the hideable roof first, then frames, torches, rails and carts,
// and last _mine_cavern, which goes on writing into the same mesh. The cavern step turns the ore
// table into instances, colliders and ore_blocks records, whose indices must agree. Timber, carts
// and rails go to chunk meshes, while the roof and the ore get nodes of their own.
struct Frame {
    int dx0, dx1, dz;
};
// Both dx ends are included, so {-1, 1, -2} is a beam of three blocks two rows in from the mouth.
const Frame FRAMES[11] = {{-1, 1, -2}, {-1, 1, -5},  {-1, 1, -15},  {-1, 1, -18},
                          {-4, 4, -7}, {-4, 4, -13}, {-11, -7, -7}, {-11, -7, -13},
                          {7, 11, -7}, {7, 11, -13}, {-3, 3, -20}};

}  // namespace

// Seven spots of kind 0, four of kind 1 and one of kind 2. Their order here becomes the instance
// order within each kind.
const BlockLands::OreSpot BlockLands::ORE_SPOTS[12] = {
    {-6, -30, 0}, {6, -30, 0}, {-3, -33, 1}, {3, -35, 0},  {9, -34, 1}, {-9, -32, 0},
    {6, -39, 0},  {8, -42, 1}, {10, -45, 2}, {-2, -44, 0}, {0, -45, 1}, {-3, -38, 0},
};

// Adds a per-cell hash, a ramp towards the wall and noise to a base of 10. The ramp is cut to a
// whole number: 5 units past its start gives 1.5, so 1. The lower limit is 4 down to 24 rows in,
// which clears the frames' beams ending at y = 3, and 7 from row 25 on.
int BlockLands::mine_roof_h(Cell c) const {
    const int mz = _mine_mouth.second;
    const glm::vec2 q(float(c.first) + 0.5f, float(c.second) + 0.5f);
    const int floor = c.second > mz - 25 ? 4 : 7;
    const int h = 10 + VoxelKit::h(c.first, c.second) % 2 +
                  int(std::clamp(0.3f * (glm::length(q) - (MeadowWorld::R_WALL - 4.0f)), 0.0f, 3.0f)) +
                  int(std::round(2.5 * _vnoise.get(1.3 * q.x + 17.0, 1.3 * q.y)));
    return std::clamp(h, floor, 15);
}

void BlockLands::_mine_roof() {
    const int mx = _mine_mouth.first, mz = _mine_mouth.second;
    std::map<Cell, int> roof;
    // All heights are gathered first, because a cell's walls depend on its neighbours' heights.
    for (const Cell& c : _w.mine_fp) roof[c] = mine_roof_h(c);
    VoxMesh vm;
    for (const auto& [c, h] : roof) {
        const int x0 = c.first, z0 = c.second;
        vm.face({float(x0), float(h), float(z0)}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0},
                h >= 11 ? SNOW_TOP : GRASS_TOP);
        for (const VoxSide& s : VOX_SIDES) {
            const Cell n{x0 + s.dx, z0 + s.dz};
            auto rit = roof.find(n);
            // Outside the footprint the ground's height counts, but at least 3, so no outer wall
            // hangs below y = 3 and the mouth stays open.
            const int level = rit != roof.end()
                                  ? rit->second
                                  : std::max(_w.vox_h_at(glm::vec2(n.first, n.second) + 0.5f), 3);
            if (level >= h) continue;
            const glm::vec3 base = glm::vec3(float(x0), 0.0f, float(z0)) + s.o;
            // Only the part above the neighbour is built. With h = 10 next to 8, y = 9 is the
            // grass edge and y = 8 is dirt; stone begins at the fourth block down.
            for (int y = level; y < h; ++y) {
                const int depth = h - 1 - y;
                int tile = depth == 0 ? GRASS_SIDE : depth <= 2 ? DIRT : STONE;
                if (depth >= 3 && VoxelKit::h(x0, y, z0) % 19 == 0)
                    tile = VoxelKit::h(x0, z0) % 2 ? ORE_GOLD : ORE_GEM;
                vm.face(base + glm::vec3(0.0f, float(y), 0.0f), s.u, {0, 1, 0}, s.n, tile, s.shade);
            }
        }
    }
    auto* node = _w.add<engine::MeshInstance3D>(vm.commit());
    node->name = "MineRoof";
    // The area is the mine's full 23 by 46 rectangle, and one node hides the whole roof.
    rooms.push_back(
        {{float(mx - MINE_HALF_W), float(mz - MINE_D), float(2 * MINE_HALF_W + 1), float(MINE_D)}, node});
}

// c0 is the low corner of the tray. The wheels reach 0.1 below it, so callers pass y = 0.12 to
// keep them just off the ground.
void BlockLands::_minecart(VoxMesh& vm, glm::vec3 c0, bool chest, bool along_z) {
    const float w = along_z ? 0.84f : 0.9f, d = along_z ? 0.9f : 0.84f, t = 0.08f;
    vm.cube(c0, {w, t, d}, IRON, IRON);
    vm.cube(c0, {w, 0.6f, t}, IRON, IRON);
    vm.cube(c0 + glm::vec3(0, 0, d - t), {w, 0.6f, t}, IRON, IRON);
    vm.cube(c0, {t, 0.6f, d}, IRON, IRON);
    vm.cube(c0 + glm::vec3(w - t, 0, 0), {t, 0.6f, d}, IRON, IRON);
    // The dark inner floor lies 0.001 above the 0.08 tray, so the two faces do not flicker.
    vm.face(c0 + glm::vec3(t, 0.081f, t), {w - 2 * t, 0, 0}, {0, 0, d - 2 * t}, {0, 1, 0}, IRON, 0.08f);
    for (float wx : {-0.03f, w - 0.1f})
        for (float wz : {0.15f, d - 0.33f})
            vm.cube(c0 + glm::vec3(wx, -0.1f, wz), {0.13f, 0.18f, 0.18f}, IRON, IRON);
    if (chest) vm.cube(c0 + glm::vec3(0.1f), {w - 0.2f, 0.7f, d - 0.2f}, CHEST_TOP, CHEST_SIDE);
    _col_at(c0, {w, 0.8f, d});
}

void BlockLands::_mine_frame(VoxMesh& vm, int dx0, int dx1, int dz, bool torch) {
    const int mx = _mine_mouth.first, mz = _mine_mouth.second;
    const int x0 = mx + dx0, x1 = mx + dx1, z = mz + dz;
    for (float px : {float(x0) + 0.3f, float(x1) + 0.32f}) {
        const glm::vec3 lo(px, 0.0f, float(z) + 0.31f), sz(0.38f, 2.0f, 0.38f);
        vm.cube(lo, sz, PLANKS, PLANKS);
        _col_at(lo, sz);
    }
    for (int x = x0; x <= x1; ++x) vm.cube({float(x), 2.0f, float(z)}, glm::vec3(VOX), PLANKS, PLANKS);
    _col_at({float(x0), 2.0f, float(z)}, {float(x1 - x0 + 1), 1, 1});
    if (!torch) return;
    // Torches switch sides with the row: even dz uses the x0 end, odd the x1 end. Testing against
    // 0 also works for negative rows, where -5 % 2 is -1.
    const int tx = dz % 2 == 0 ? x0 : x1;
    const glm::vec2 p(float(tx) + 0.5f, float(z) + 0.9f);
    _voxel_torch(_w.chunk(p, true), p, 0.95f);
    _w.torches.push_back({p.x, 2.05f, p.y});
}

void BlockLands::_mine_torch(glm::vec2 p, float y) {
    _voxel_torch(_w.chunk(p, true), p, y);
    _w.torches.push_back({p.x, y + 1.25f, p.y});
}

void BlockLands::_mineshaft() {
    const int mx = _mine_mouth.first, mz = _mine_mouth.second;
    const float fx = float(mx), fz = float(mz);
    _mine_roof();
    // Solid rock over the front part, from y = 3 to 30 and from fz - 23.5 to fz + 0.5. Its
    // underside meets the tops of the beams.
    _w.col_box(Low::xf({fx - 11.0f + 11.5f, 16.5f, fz - 23.5f + 12.0f}), {23, 27, 24});
    // Each chunk's meshes sit in a heap array behind a unique_ptr, so this reference survives
    // while later steps add chunks.
    VoxMesh& vm = _vc({fx, fz - 10.0f}, true);
    for (const Frame& f : FRAMES) _mine_frame(vm, f.dx0, f.dx1, f.dz, true);
    const Cell wall_torches[5] = {{-11, -10}, {11, -10}, {0, -24}, {-4, -10}, {4, -10}};
    for (const Cell& t : wall_torches)
        _mine_torch({fx + float(t.first) + 0.5f, fz + float(t.second) + 0.5f}, 0.0f);
    VoxMesh& rails = _vc({fx, fz}, false, true);
    for (int z = mz - 34; z <= mz + 6; ++z)
        rails.face({fx, 0.04f, float(z)}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, RAIL);
    // The branch runs along x: its tile's rails turned a quarter.
    for (int x = mx + 1; x <= mx + 10; ++x)
        rails.face({float(x), 0.045f, fz - 10.0f}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, RAIL);
    // A cart 0.84 wide, moved in by 0.08, sits centred on the one-block track.
    _minecart(vm, {fx + 0.08f, 0.12f, fz + 2.05f}, false, true);
    _minecart(vm, {fx + 8.05f, 0.12f, fz - 9.92f}, true, false);
    _mine_torch({fx - 0.8f, fz + 0.5f}, 0.0f);
    _mine_torch({fx + 1.8f, fz + 0.5f}, 0.0f);
    _w.gifts.push_back({fx + 0.5f, 0.05f, fz - 22.5f});
    _mine_cavern(vm);
}

void BlockLands::_mine_cavern(VoxMesh& vm) {
    const int mx = _mine_mouth.first, mz = _mine_mouth.second;
    const float fx = float(mx), fz = float(mz);
    auto floor_h = [&](int dx, int dz) {
        return float(std::max(_w.vox_h_at({fx + float(dx) + 0.5f, fz + float(dz) + 0.5f}), 0));
    };
    _mine_frame(vm, -1, 1, -27, false);
    const Cell cav_torches[8] = {{-10, -29}, {10, -29}, {-10, -45}, {4, -37},
                                 {10, -37},  {-4, -45}, {-3, -29},  {3, -29}};
    for (const Cell& t : cav_torches)
        _mine_torch({fx + float(t.first) + 0.5f, fz + float(t.second) + 0.5f}, floor_h(t.first, t.second));
    _minecart(vm, {fx + 0.08f, 0.12f, fz - 33.95f}, false, true);
    const int lumps[3] = {ORE_GOLD, ORE_GEM, ORE_GOLD};
    // The lumps rest on the tray at 0.12 + 0.08 = 0.2. k = 0 and 1 lie side by side, and k = 2
    // sits at 0.5 above the first.
    for (int k = 0; k < 3; ++k)
        vm.cube({fx + 0.15f + 0.33f * float(k % 2), 0.2f + 0.3f * float(k / 2),
                 fz - 34.0f + 0.2f + 0.17f * float(k)},
                glm::vec3(0.36f), lumps[k], lumps[k]);
    ore_pos = {fx + 0.5f, 0.0f, fz - 35.5f};
    ore_meshes.clear();
    // This order must match the kinds 0, 1 and 2, which index ore_meshes below.
    for (int tile : {ORE_GOLD, ORE_GEM, DIAMOND}) {
        VoxMesh one;
        // The origin is the middle of the bottom face, so an instance stands on pos while its
        // collider is centred 0.5 higher.
        one.cube({-0.5f, 0.0f, -0.5f}, glm::vec3(1.0f), tile, tile);
        one.uv2.assign(one.verts.size(), glm::vec2(0.0f, 0.7f));
        ore_meshes.push_back(one.commit());
    }
    for (int kind = 0; kind < 3; ++kind) {
        int n = 0;
        for (const OreSpot& s : ORE_SPOTS) n += s.kind == kind;
        if (n == 0) continue;
        auto* mm = _w.add<engine::MultiMeshInstance3D>();
        mm->name = "Ore_" + std::to_string(kind);
        mm->mesh = ore_meshes[size_t(kind)];
        mm->set_instance_count(n);
        int j = 0;
        for (const OreSpot& s : ORE_SPOTS) {
            if (s.kind != kind) continue;
            const glm::vec3 pos(fx + float(s.dx) + 0.5f, floor_h(s.dx, s.dz), fz + float(s.dz) + 0.5f);
            mm->set_transform(j, Low::xf(pos));
            const int cs = _w.col_box(Low::xf(pos + glm::vec3(0.0f, 0.5f, 0.0f)), glm::vec3(1.0f));
            // j counts within the kind and is the index just given to set_transform, so each
            // record finds its own instance and collider.
            ore_blocks.push_back({pos, kind, cs, mm, j});
            ++j;
        }
    }
    ore_label = _w.label("ORE VEIN", ore_pos + glm::vec3(0.0f, 4.2f, 0.0f), 56, world_rgb(0xffe9a8),
                         world_rgb(0x3a2410));
    ore_label->outline_size = 16;
    ore_label->pixel_size = 0.011f;
    // Without the depth test the label shows through the rock.
    ore_label->depth_test = false;
}
