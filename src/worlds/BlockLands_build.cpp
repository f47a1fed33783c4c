// The block biome's buildings on the pads the terrain plan reserved: forge and cottage (rooms whose roofs
// hide), farm, watchtower, jump towers and lamp posts; and its trees, bushes and torches.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Random.h"
#include "engine/render/Node3D.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/BlockLands.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"
#include "worlds/VoxelKit.h"

// Raises the structures on the planned cells: blocks go to per-chunk meshes, while colliders,
// obstacles, gifts and light points go to the meadow. build_voxel_features hands each planned
// corner to a builder that works in offsets from it. Room roofs are captured in a mesh of their
// own so that they can be hidden. Torch sticks go to a chunk batch, but flames gather in _flames
// until build_torch_glow makes them one mesh, so that call must follow the last torch. Boxes are
// given by their low corner; this helper adds half the size to get the centre for col_box.
void BlockLands::_col_at(glm::vec3 lo, glm::vec3 size) {
    _w.col_box(Low::xf(lo + 0.5f * size), size);
}

// x and z are offsets from corner o and may be fractional; y is an absolute height. A negative
// side puts the top tile on the walls too. With solid false the piece is drawn but gets no
// collider, as for thin trim and shelves.
void BlockLands::_furn(Cell o, float x, float z, float y, glm::vec3 sz, int top, int side, bool solid) {
    const glm::vec3 lo(float(o.first) + x, y, float(o.second) + z);
    _vc({lo.x, lo.z}, true).cube(lo, sz, top, side < 0 ? top : side);
    if (solid) _col_at(lo, sz);
}

// One block-sized face looking up, without a collider. Callers lay floors at 0.02 or 0.03 instead
// of 0, so they share no plane with a face drawn at 0.
void BlockLands::_floor_face(int x, int z, float y, int tile, float shade) {
    _vc({float(x), float(z)}).face({float(x), y, float(z)}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, tile, shade);
}

// Builds the shell only. The door is a gap one wide and two high at x = w / 2 in the z = d - 1
// wall, so x = 3 for the 6 by 7 forge. h must be above 2, or the lintel's collider has no height.
void BlockLands::_block_room(Cell o, int w, int d, int h, bool windows) {
    const int door_x = w / 2;
    const float ox = float(o.first), oz = float(o.second);
    for (int x = 0; x < w; ++x)
        for (int z = 0; z < d; ++z) {
            const bool xb = x == 0 || x == w - 1, zb = z == 0 || z == d - 1;
            if (!xb && !zb) continue;
            for (int y = 0; y < h; ++y) {
                if (z == d - 1 && x == door_x && y < 2) continue;
                int top = PLANKS, side = PLANKS;
                // Windows sit in the third layer: mid-way along both side walls, and in the back
                // wall at the third cell from each end. A 7 by 6 room gets them at (0, 3), (6, 3),
                // (2, 0) and (4, 0).
                const bool window =
                    windows && y == 2 && ((xb && z == d / 2) || (z == 0 && (x == 2 || x == w - 3)));
                // Corners are tested first, so they stay logs even in the bottom layer, which is
                // cobble elsewhere.
                if (xb && zb) {
                    top = LOG_TOP;
                    side = LOG_SIDE;
                } else if (y == 0) {
                    top = side = COBBLE;
                } else if (window) {
                    side = GLASS;
                }
                const glm::vec3 lo(ox + float(x), float(y), oz + float(z));
                _vc({lo.x, lo.z}, true).cube(lo, glm::vec3(VOX), top, side);
            }
        }
    for (int x = 1; x <= w - 2; ++x)
        for (int z = 1; z <= d - 2; ++z) _floor_face(o.first + x, o.second + z, 0.03f, PLANKS, 0.95f);
    _floor_face(o.first + door_x, o.second + d - 1, 0.03f, PLANKS, 0.95f);
    // This cell lies outside the wall: a doorstep in front of the gap.
    _floor_face(o.first + door_x, o.second + d, 0.03f, PLANKS, 0.95f);
    const float fh = float(h);
    _col_at({ox, 0, oz}, {float(w), fh, 1});
    _col_at({ox, 0, oz}, {1, fh, float(d)});
    _col_at({ox + float(w - 1), 0, oz}, {1, fh, float(d)});
    // The door wall takes three boxes so that the gap stays open. For w = 6 they cover x 0 to 3
    // and 4 to 6 at full height, and the lintel covers 3 to 4 from y = 2 up.
    _col_at({ox, 0, oz + float(d - 1)}, {float(door_x), fh, 1});
    _col_at({ox + float(door_x + 1), 0, oz + float(d - 1)}, {float(w - door_x - 1), fh, 1});
    _col_at({ox + float(door_x), 2, oz + float(d - 1)}, {1, fh - 2.0f, 1});
    _w.torches.push_back({ox + 0.5f * float(w), fh - 0.8f, oz + 0.5f * float(d)});
}

// Each layer is one block higher and one block smaller on every side, and the first overhangs the
// walls by one. For w = 6 and d = 7 the layers are 8 by 9, 6 by 7, 4 by 5 and 2 by 3; then the
// width reaches 0 and the loop ends.
void BlockLands::_block_roof(Cell o, int w, int d, int y0) {
    for (int k = 0; k <= 4; ++k) {
        const int x0 = k - 1, x1 = w - k, z0 = k - 1, z1 = d - k;
        const int lw = x1 - x0 + 1, ld = z1 - z0 + 1;
        if (lw <= 0 || ld <= 0) break;
        // Lower layers are rings, since the layer above covers their inside. The last one must be
        // full to close the top.
        const bool full = k == 4 || lw <= 2 || ld <= 2;
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                if (full || x == x0 || x == x1 || z == z0 || z == z1)
                    _blk(o.first + x, y0 + k, o.second + z, ROOF);
        // The collider fills the whole layer even where the mesh is a ring, so the hollow inside
        // is solid and the lowest box acts as the room's ceiling.
        _col_at({float(o.first + x0), float(y0 + k), float(o.second + z0)}, {float(lw), 1, float(ld)});
    }
}

// Only the blocks are redirected into the capture mesh. The roof's colliders go to the meadow as
// usual, so they still hold while the node is hidden.
void BlockLands::room_roof(Cell o, int w, int d, int y0) {
    VoxMesh cap;
    _roof_vm = &cap;
    _block_roof(o, w, d, y0);
    // Must be cleared before cap goes out of scope, or later _blk calls would write into a dead
    // mesh.
    _roof_vm = nullptr;
    auto* node = _w.add<engine::MeshInstance3D>(cap.commit());
    node->name = "RoomRoof_" + std::to_string(rooms.size());
    // The area leaves out the walls: a 6 by 7 room gives a 4 by 5 rectangle that starts one cell
    // in from the corner.
    rooms.push_back({{float(o.first + 1), float(o.second + 1), float(w - 2), float(d - 2)}, node});
}

// The room takes x 0 to 6 and the open awning x 6 to 9. Blocks placed after room_roof returns go
// to the chunk meshes, so the awning and the brick column stay visible when the roof is hidden.
void BlockLands::_voxel_forge(Cell o) {
    _block_room(o, 6, 7, 4);
    room_roof(o, 6, 7, 4);
    _furn(o, 1, 1, 0, glm::vec3(1), COBBLE, FURNACE);
    _furn(o, 2, 1, 0, glm::vec3(1), COBBLE, FURNACE);
    _furn(o, 4, 1, 0, glm::vec3(1), PLANKS, LOG_SIDE);
    _furn(o, 4.15f, 1.15f, 1, {0.7f, 0.12f, 0.7f}, IRON, -1, false);
    _furn(o, 1.1f, 4.1f, 0, glm::vec3(0.8f), LOG_TOP, LOG_SIDE);
    _furn(o, 1.1f, 5.1f, 0, glm::vec3(0.8f), LOG_TOP, LOG_SIDE);
    _furn(o, 4.1f, 4.2f, 0, {0.8f, 0.6f, 0.6f}, PLANKS, LOG_SIDE);
    _furn(o, 4.45f, 4.15f, 0.25f, {0.1f, 0.12f, 0.05f}, IRON, -1, false);
    for (int k = 0; k < 3; ++k) {
        _furn(o, 1.0f + float(k), 1.0f, 2.2f, {1, 0.1f, 0.4f}, PLANKS, -1, false);
        _furn(o, 1.3f + float(k), 1.05f, 2.3f, {0.15f, 0.5f, 0.15f}, IRON, -1, false);
    }
    const int px = o.first + 6, oz = o.second;
    for (int z : {oz, oz + 6}) {
        for (int y = 0; y < 4; ++y) _blk(px + 2, y, z, LOG_TOP, LOG_SIDE);
        _col_at({float(px + 2), 0, float(z)}, {1, 4, 1});
    }
    for (int x = px; x < px + 3; ++x)
        for (int z = oz; z < oz + 7; ++z) {
            _blk(x, 4, z, ROOF);
            _floor_face(x, z, 0.02f, COBBLE, 1.0f);
        }
    _col_at({float(px), 4, float(oz)}, {3, 1, 7});
    for (int z : {oz + 1, oz + 2}) {
        _blk(px, 0, z, COBBLE, FURNACE);
        _col_at({float(px), 0, float(z)}, {1, 1, 1});
    }
    for (int z : {oz + 3, oz + 4}) {
        // The cube starts at -0.85, so the lava surface lies at 0.15, half as high as the 0.3 rim
        // around it.
        _vc({float(px + 1), float(z)}, true)
            .cube({float(px + 1), -0.85f, float(z)}, glm::vec3(1), LAVA, LAVA);
        _w.torches.push_back({float(px + 1) + 0.5f, 0.6f, float(z) + 0.5f});
    }
    const Cell rim[6] = {{px, oz + 3},     {px, oz + 4},     {px + 2, oz + 3},
                         {px + 2, oz + 4}, {px + 1, oz + 2}, {px + 1, oz + 5}};
    for (const Cell& c : rim)
        _vc({float(c.first), float(c.second)}, true)
            .cube({float(c.first), 0, float(c.second)}, {1, 0.3f, 1}, COBBLE, COBBLE);
    // One box covers rim and lava alike, so a body is held at 0.3, above the lava surface.
    _col_at({float(px), 0, float(oz + 2)}, {3, 0.3f, 4});
    // This foot rises from the ground through the 0.3 rim, so only its top 0.05 shows below the
    // wider piece resting on it.
    _vc({float(px + 1), float(oz + 5)}, true)
        .cube({float(px) + 1.2f, 0, float(oz) + 5.3f}, {0.6f, 0.35f, 0.4f}, IRON, IRON);
    _vc({float(px + 1), float(oz + 5)}, true)
        .cube({float(px) + 1.0f, 0.35f, float(oz) + 5.2f}, {1.0f, 0.3f, 0.6f}, IRON, IRON);
    for (int y = 0; y < 8; ++y) _blk(o.first + 4, y, oz, BRICK);
    _col_at({float(o.first + 4), 0, float(oz)}, {1, 8, 1});
    // Centred on the 9 by 7 footprint of room and awning together, not on the room alone.
    _w._add_obstacle({float(o.first) + 4.5f, float(oz) + 3.5f}, 5.5f, 0.0f);
    // _voxel_torch only draws, so the light point is added by hand, here over the doorstep.
    _w.torches.push_back({float(o.first) + 3.5f, 2.2f, float(oz) + 7.3f});
    const glm::vec2 t(float(o.first) + 2.5f, float(oz) + 7.5f);
    _voxel_torch(_w.chunk(t, true), t);
}

// The door falls at x = 7 / 2 = 3, so the torch at x = 4.5 stands one cell beside the doorstep.
void BlockLands::_voxel_cottage(Cell o) {
    _block_room(o, 7, 6, 4);
    room_roof(o, 7, 6, 4);
    _furn(o, 1, 1, 0, {1, 0.55f, 2}, WOOL_RED, PLANKS);
    _furn(o, 1, 1, 0.55f, {1, 0.12f, 0.6f}, SNOW_TOP, -1, false);
    _furn(o, 4, 2, 0, {1, 0.9f, 1}, PLANKS, LOG_SIDE);
    _furn(o, 3.25f, 2.25f, 0, glm::vec3(0.5f), PLANKS, -1);
    _furn(o, 5.25f, 2.25f, 0, glm::vec3(0.5f), PLANKS, -1);
    _furn(o, 3, 1, 0, {1, 2, 0.5f}, PLANKS, WOOL_BLUE);
    _furn(o, 4, 1, 0, {1, 2, 0.5f}, PLANKS, WOOL_GREEN);
    _furn(o, 5.1f, 4.1f, 0, {0.8f, 0.6f, 0.6f}, PLANKS, LOG_SIDE);
    _furn(o, 1.3f, 4.3f, 0, {0.4f, 0.35f, 0.4f}, DIRT, BRICK);
    const float ox = float(o.first), oz = float(o.second);
    // The pot above is 0.35 high and centred on (1.5, 4.5), which is where the flower starts. It
    // goes to the plants mesh rather than the shadow-casting one.
    _vc({ox + 1.5f, oz + 4.5f}, false, true).cross({ox + 1.5f, 0.35f, oz + 4.5f}, FLOWER_RED, 0.55f);
    // A striped awning along the door side, odd cells red and even ones orange. It has no
    // collider.
    for (int x = 1; x <= 5; ++x) {
        const int tile = x % 2 ? WOOL_RED : WOOL_ORANGE;
        _vc({ox + float(x), oz + 6.0f}, true)
            .cube({ox + float(x), 2.6f, oz + 6.0f}, {1, 0.2f, 1}, tile, tile);
    }
    _w._add_obstacle({ox + 3.5f, oz + 3.0f}, 4.6f, 0.0f);
    _w.torches.push_back({ox + 4.5f, 2.2f, oz + 6.3f});
    const glm::vec2 t(ox + 4.5f, oz + 6.5f);
    _voxel_torch(_w.chunk(t, true), t);
}

void BlockLands::_voxel_farm(Cell o) {
    constexpr int W = 9, D = 7, GATE_X = 4;
    // A local generator with a fixed seed: the crops come out alike in each build, and changing
    // them does not shift the numbers other steps draw from _rng.
    engine::Rng r(9191);
    const float ox = float(o.first), oz = float(o.second);
    for (int x = 1; x <= 7; ++x)
        for (int z = 1; z <= 5; ++z) {
            const int cx = o.first + x, cz = o.second + z;
            if (z == 3) {
                _floor_face(cx, cz, 0.03f, WOOL_BLUE, 0.9f);
                continue;
            }
            _floor_face(cx, cz, 0.03f, DIRT, 0.9f);
            // Left bare for the figure that stands at (4.5, 2.5). The test comes before the draws,
            // so skipping another cell would change the crops after it.
            if (x == 4 && z == 2) continue;
            const int tile = r.randf() < 0.55 ? FLOWER_YELLOW : TALL_GRASS;
            const float s = float(r.randf_range(0.75, 0.95));
            _vc({float(cx), float(cz)}, false, true)
                .cross({float(cx) + 0.5f, 0.03f, float(cz) + 0.5f}, tile, s);
        }
    // True where a fence post stands: on the border, except at the gate. Cells outside the grid
    // answer false, so the rail tests can ask about x + 1 and z + 1 freely.
    auto post_at = [&](int x, int z) {
        if (x < 0 || x >= W || z < 0 || z >= D) return false;
        if (x == GATE_X && z == D - 1) return false;
        return x == 0 || x == W - 1 || z == 0 || z == D - 1;
    };
    for (int x = 0; x < W; ++x)
        for (int z = 0; z < D; ++z) {
            if (!post_at(x, z)) continue;
            const glm::vec3 c(ox + float(x) + 0.5f, 0.0f, oz + float(z) + 0.5f);
            VoxMesh& vm = _vc({c.x, c.z}, true);
            vm.cube(c - glm::vec3(0.12f, 0, 0.12f), {0.24f, 1.1f, 0.24f}, LOG_TOP, LOG_SIDE);
            // A post reaches only to its +x and +z neighbours, so no rail is made twice. Between
            // centres one block apart a rail runs from 0.06 to 0.94, which buries 0.06 of each end
            // in a post of half width 0.12.
            for (float y : {0.4f, 0.8f}) {
                if (post_at(x + 1, z))
                    vm.cube({c.x + 0.06f, y, c.z - 0.06f}, {0.88f, 0.12f, 0.12f}, PLANKS, PLANKS);
                if (post_at(x, z + 1))
                    vm.cube({c.x - 0.06f, y, c.z + 0.06f}, {0.12f, 0.12f, 0.88f}, PLANKS, PLANKS);
            }
        }
    _col_at({ox, 0, oz + 0.35f}, {float(W), 1.2f, 0.3f});
    _col_at({ox + 0.35f, 0, oz}, {0.3f, 1.2f, float(D)});
    _col_at({ox + float(W - 1) + 0.35f, 0, oz}, {0.3f, 1.2f, float(D)});
    // The gate side is split in two, blocking x 0 to 4 and 5 to 9, so the one-block gap at GATE_X
    // can be walked through.
    _col_at({ox, 0, oz + float(D - 1) + 0.35f}, {float(GATE_X), 1.2f, 0.3f});
    _col_at({ox + float(GATE_X + 1), 0, oz + float(D - 1) + 0.35f}, {float(W - GATE_X - 1), 1.2f, 0.3f});

    const glm::vec2 s(ox + 4.5f, oz + 2.5f);
    VoxMesh& sv = _vc(s, true);
    // Centres a box on s with its underside at y. The heights are stacked by hand: the orange
    // block starts at 1.55 and is 0.6 high, so the brim starts at 2.15. Changing one size means
    // moving the pieces above it.
    auto piece = [&](glm::vec3 size, float y, int top, int side) {
        sv.cube({s.x - 0.5f * size.x, y, s.y - 0.5f * size.z}, size, top, side);
    };
    piece({0.2f, 1.9f, 0.2f}, 0.0f, LOG_TOP, LOG_SIDE);
    piece({1.6f, 0.16f, 0.16f}, 1.35f, PLANKS, PLANKS);
    piece({0.6f, 0.65f, 0.4f}, 0.9f, WOOL_BLUE, WOOL_BLUE);
    piece({0.6f, 0.6f, 0.6f}, 1.55f, WOOL_ORANGE, WOOL_ORANGE);
    piece({0.8f, 0.12f, 0.8f}, 2.15f, PLANKS, PLANKS);
    piece({0.44f, 0.3f, 0.44f}, 2.27f, PLANKS, PLANKS);
    _col_at({s.x - 0.3f, 0, s.y - 0.3f}, {0.6f, 2.0f, 0.6f});

    // The fence ends at x = 9, so the well stands one free cell beyond it.
    const int wx = o.first + 10, wz = o.second + 2;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The water face lies at 0.7, below the ring's top at 1. The collider further down
            // fills all nine cells, so nothing drops in.
            if (i == 1 && j == 1)
                _floor_face(wx + 1, wz + 1, 0.7f, WOOL_BLUE, 0.85f);
            else
                _blk(wx + i, 0, wz + j, COBBLE);
        }
    for (int x : {wx, wx + 2})
        for (int y = 1; y <= 2; ++y) _blk(x, y, wz + 1, LOG_TOP, LOG_SIDE);
    _vc({float(wx + 1), float(wz + 1)}, true)
        .cube({float(wx) + 1.35f, 1.9f, float(wz) + 1.35f}, {0.3f, 0.6f, 0.3f}, LOG_TOP, PLANKS);
    _vc({float(wx + 1), float(wz + 1)}, true)
        .cube({float(wx), 2.7f, float(wz) + 1.45f}, {3, 0.1f, 0.1f}, LOG_SIDE, LOG_SIDE);
    for (int x = wx - 1; x <= wx + 3; ++x)
        for (int z = wz; z <= wz + 2; ++z) _blk(x, 3, z, ROOF);
    _col_at({float(wx), 0, float(wz)}, {3, 1, 3});
    _col_at({float(wx - 1), 3, float(wz)}, {5, 1, 3});
    // 6.5 is the middle of the 13 cells from the fence to the far side of the well's ring.
    _w._add_obstacle({ox + 6.5f, oz + 3.5f}, 7.0f, 0.0f);
}

// The tower is hollow below its deck layer at y = 8, yet a single collider fills it completely.
// The climb is by the stair outside.
void BlockLands::_watchtower(Cell o) {
    constexpr int N = 5, H = 9;
    for (int x = 0; x < N; ++x)
        for (int z = 0; z < N; ++z) {
            const bool border = x == 0 || x == N - 1 || z == 0 || z == N - 1;
            const bool corner = (x == 0 || x == N - 1) && (z == 0 || z == N - 1);
            for (int y = 0; y < H; ++y) {
                if (!border && y < H - 1) continue;
                // A fixed pattern mixes stone into the cobble: (1, 3, 0) gives 16 % 4 = 0, so
                // stone, and (1, 2, 0) gives 13 % 4 = 1, so cobble. Corners and windows then
                // override it.
                int side = (7 * x + 3 * y + 5 * z) % 4 == 0 ? STONE : COBBLE;
                if (corner)
                    side = STONE;
                else if (border && (x == 2 || z == 2) && (y == 3 || y == 6))
                    side = GLASS;
                _blk(o.first + x, y, o.second + z, COBBLE, side);
            }
        }
    const float ox = float(o.first), oz = float(o.second);
    _col_at({ox, 0, oz}, {float(N), float(H), float(N)});
    // (0, 0) and (2, 0) carry no block, which keeps the deck's edge open next to the stair's last
    // step at (1, -1).
    const Cell battlements[6] = {{4, 0}, {0, 2}, {4, 2}, {0, 4}, {2, 4}, {4, 4}};
    for (const Cell& b : battlements) {
        _blk(o.first + b.first, H, o.second + b.second, COBBLE, STONE);
        _col_at({ox + float(b.first), float(H), oz + float(b.second)}, {1, 1, 1});
    }
    // Step i is a column i + 1 high, so each rise is one block: from 1 at (-1, 4) to 8 at (1, -1),
    // one below the deck's surface at 9. The cells must stay neighbours in this order for the
    // climb to work.
    const Cell steps[8] = {{-1, 4}, {-1, 3}, {-1, 2}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int i = 0; i < 8; ++i) {
        const int x = o.first + steps[i].first, z = o.second + steps[i].second;
        for (int y = 0; y <= i; ++y) _blk(x, y, z, y == i ? PLANKS : COBBLE, y == i ? PLANKS : COBBLE);
        _col_at({float(x), 0, float(z)}, {1, float(i + 1), 1});
    }
    VoxMesh& fm = _vc({ox + 2.4f, oz + 2.4f}, true);
    for (int y = H; y < H + 3; ++y)
        fm.cube({ox + 2.4f, float(y), oz + 2.4f}, {0.2f, 1, 0.2f}, LOG_TOP, LOG_SIDE);
    fm.cube({ox + 2.6f, 10.6f, oz + 2.45f}, {1.2f, 0.7f, 0.1f}, WOOL_RED, WOOL_RED);
    fm.cube({ox + 2.6f, 10.4f, oz + 2.45f}, {1.2f, 0.2f, 0.1f}, WOOL_ORANGE, WOOL_ORANGE);
    _col_at({ox + 2.5f - 0.125f, float(H), oz + 2.5f - 0.125f}, {0.25f, 3, 0.25f});
    const glm::vec2 tp[4] = {{1.5f, 1.5f}, {3.5f, 1.5f}, {1.5f, 3.5f}, {3.5f, 3.5f}};
    for (glm::vec2 t : tp) {
        const glm::vec2 p(ox + t.x, oz + t.y);
        _voxel_torch(_w.chunk(p, true), p, float(H));
        _w.torches.push_back(v3(p, float(H) + 1.25f));
    }
    _w.gifts.push_back({ox + 2.5f, 9.05f, oz + 3.5f});
    // The stair adds a row at -1 on two sides, so the footprint runs from -1 to 5 and its middle
    // is 2, not 2.5.
    _w._add_obstacle({ox + 2.0f, oz + 2.0f}, 4.6f, 0.0f);
}

// Seven columns with tops from 1 to 7 wind round a 2 by 2 core. The core's top at 8 is one more
// block up and holds the gift.
void BlockLands::_jump_tower(Cell o) {
    constexpr int H = 8;
    const float ox = float(o.first), oz = float(o.second);
    for (int x = 0; x < 2; ++x)
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < H; ++y) _blk(o.first + x, y, o.second + z, DIAMOND);
    _col_at({ox, 0, oz}, {2, float(H), 2});
    const Cell steps[7] = {{2, 1}, {2, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 2}};
    const int tops[7] = {GOLD, WOOL_GREEN, WOOL_RED, WOOL_BLUE, WOOL_ORANGE, WOOL_PURPLE, GOLD};
    for (int i = 0; i < 7; ++i) {
        const int x = o.first + steps[i].first, z = o.second + steps[i].second;
        for (int y = 0; y <= i; ++y) {
            // Only the top block shows the step's own colour. In the column for i = 4, y = 2 is
            // stone because 2 + 4 divides by 3, and y = 0, 1 and 3 are cobble.
            const int t = y == i ? tops[i] : (y + i) % 3 == 0 ? STONE : COBBLE;
            _blk(x, y, z, t);
        }
        _col_at({float(x), 0, float(z)}, {1, float(i + 1), 1});
    }
    _w._add_obstacle({ox + 1.0f, oz + 1.0f}, 3.2f, 0.0f);
    _w.gifts.push_back({ox + 1.0f, 8.05f, oz + 1.0f});
}

// basis turns the flame along with its stick. The inner box is moved 0.14 along the basis's own up
// axis, so it also sits on the tip of a tilted flame.
void BlockLands::_flame(glm::vec3 at, const glm::mat3& basis) {
    glm::mat4 t(basis);
    t[3] = glm::vec4(at, 1.0f);
    _flames.add(Low::box(), t * glm::scale(glm::mat4(1.0f), glm::vec3(0.22f, 0.2f, 0.22f)),
                world_rgb(0xffd84a));
    glm::mat4 c(basis);
    c[3] = glm::vec4(at + basis * glm::vec3(0.0f, 0.14f, 0.0f), 1.0f);
    _flames.add(Low::box(), c * glm::scale(glm::mat4(1.0f), glm::vec3(0.12f)), world_rgb(0xff8a2a));
}

// y is the height of the stick's foot. The flame is centred at 1.08 with half height 0.1, so it
// dips 0.02 into the stick and leaves no gap. The stick goes to b, the flame does not. No collider
// or light point is added; callers push the light.
void BlockLands::_voxel_torch(Batcher& b, glm::vec2 p, float y) {
    Place::box(b, v3(p, y + 0.5f), {0.16f, 1.0f, 0.16f}, world_rgb(0x6b4a2b));
    _flame(v3(p, y + 1.08f), glm::mat3(1.0f));
}

void BlockLands::lamp_post(glm::vec2 p) {
    const glm::vec2 c = _snap(p);
    // Ground below 0 counts as 0, so the post never starts lower than that.
    const float hy = float(std::max(_w.vox_h_at(c), 0));
    Batcher& b = _w.chunk(c, true);
    Place::box(b, v3(c, hy + 1.5f), {0.25f, 3.0f, 0.25f}, world_rgb(0x8a6440));
    Place::box(b, v3(c, hy + 3.5f), {1, 1, 1}, world_rgb(0x1c1c22));
    const glm::vec3 dirs[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& u : dirs) {
        const glm::vec3 centre = v3(c, hy + 3.3f) + 0.6f * u;
        // Turning about up cross u leans the stick's top outwards, towards u. Swapping the two
        // operands would lean it into the post.
        const glm::mat3 tilt(glm::rotate(glm::mat4(1.0f), 0.45f, glm::cross(glm::vec3(0, 1, 0), u)));
        glm::mat4 t(tilt);
        t[3] = glm::vec4(centre, 1.0f);
        b.add(Low::box(), t * glm::scale(glm::mat4(1.0f), glm::vec3(0.14f, 0.55f, 0.14f)),
              world_rgb(0x6b4a2b));
        // 0.34 is measured along the tilted stick, whose half length is 0.275, so the flame caps
        // its outer end.
        _flame(centre + tilt * glm::vec3(0.0f, 0.34f, 0.0f), tilt);
    }
    _w.col_box(Low::xf(v3(c, hy + 1.5f)), {0.3f, 3.0f, 0.3f});
    _w.col_box(Low::xf(v3(c, hy + 3.5f)), {1, 1, 1});
    _w._add_obstacle(c, 0.6f, 0.0f);
    _w.torches.push_back(v3(c, hy + 3.9f));
    // pool_r runs parallel to torches, so the push above must come first. Lights added since the
    // last lamp get 0 and this one gets 1: with 12 lights and 9 entries, entries 9 and 10 become 0
    // and entry 11 becomes 1.
    _w.pool_r.resize(_w.torches.size(), 0.0f);
    _w.pool_r.back() = 1.0f;
}

// p must be a cell centre: the blocks use its floor, but the colliders are centred on p itself.
void BlockLands::_voxel_tree(glm::vec2 p) {
    const int x0 = int(std::floor(p.x)), z0 = int(std::floor(p.y));
    const int base = std::max(_w.vox_h_at(p), 0);
    const int h = _int(4, 5);
    VoxMesh& vm = _vc(p, true);
    for (int i = 0; i < h; ++i)
        vm.cube({float(x0), float(base + i), float(z0)}, glm::vec3(VOX), LOG_TOP, LOG_SIDE);
    // The three leaf layers start level with the top trunk block: two of 5 by 5 without their
    // corners, then one of 3 by 3. With h = 4 on ground 0 they lie at y = 3, 4 and 5.
    for (int k = 0; k < 3; ++k)
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j) {
                const bool edge = std::abs(i) == 2 || std::abs(j) == 2;
                if (std::abs(i) == 2 && std::abs(j) == 2) continue;
                if (k == 2 && edge) continue;
                // The top trunk block already fills this cell.
                if (k == 0 && i == 0 && j == 0) continue;
                _blk(x0 + i, base + h - 1 + k, z0 + j, LEAVES);
            }
    const float fb = float(base), fh = float(h);
    _w.col_box(Low::xf(v3(p, fb + 0.5f * fh)), {1, fh, 1});
    // Two high and centred on the trunk's top, this box covers both wide leaf layers: y 3 to 5 for
    // h = 4. The next box covers the small layer, 5 to 6.
    _w.col_box(Low::xf(v3(p, fb + fh)), {5, 2, 5});
    _w.col_box(Low::xf(v3(p, fb + fh + 1.5f)), {3, 1, 3});
}

// The cube is inset by 0.1 to sit in the middle of its cell. It has no collider or obstacle.
void BlockLands::_voxel_bush(glm::vec2 p) {
    const float x0 = std::floor(p.x), z0 = std::floor(p.y);
    _vc(p, true).cube({x0 + 0.1f, float(std::max(_w.vox_h_at(p), 0)), z0 + 0.1f}, glm::vec3(0.8f), LEAVES,
                      LEAVES);
}

// The order here fixes the order of the entries in rooms, torches and gifts. Places still at
// NO_CELL are skipped.
void BlockLands::build_voxel_features() {
    if (_w.cube_b <= 0) return;
    if (_forge_o != NO_CELL) _voxel_forge(_forge_o);
    if (_cottage_o != NO_CELL) _voxel_cottage(_cottage_o);
    if (_farm_o != NO_CELL) _voxel_farm(_farm_o);
    if (_watch_o != NO_CELL) _watchtower(_watch_o);
    for (const Cell& o : _tower_os) _jump_tower(o);
    if (!_mine_cells.empty()) _mineshaft();
    for (glm::vec2 p : _lamp_spots) lamp_post(p);
}

// Each callback snaps its point to a cell centre, as the block shapes need, and trees and torches
// register their obstacle at the snapped point, not the one they were given.
void BlockLands::cube_scatter(int b) {
    _w.place(
        45, 3.2f,
        [&](glm::vec2 p, const glm::mat4&) {
            // Returning drops the tree. The callback reports nothing back, so place cannot tell
            // that the spot stayed empty.
            if (_dc_side_dist(p) < 8.0f) return;
            const glm::vec2 c = _snap(p);
            _voxel_tree(c);
            _w._add_obstacle(c, 2.6f, 0.0f);
        },
        0.8f, b);
    _w.place(
        105, 0.6f, [&](glm::vec2 p, const glm::mat4&) { _voxel_bush(_snap(p)); }, 0.3f, b);
    _w.place(
        68, 0.5f,
        [&](glm::vec2 p, const glm::mat4&) {
            const glm::vec2 c = _snap(p);
            const float hy = float(std::max(_w.vox_h_at(c), 0));
            _voxel_torch(_w.chunk(c, true), c, hy);
            _w.torches.push_back(v3(c, hy + 1.25f));
            _w._add_obstacle(c, 0.3f, 0.0f);
        },
        0.8f, b);
}

// Run this after the last call that adds a flame, since later ones would miss the mesh. Without
// any flames no node is made.
void BlockLands::build_torch_glow() {
    if (_flames.vertex_count() == 0) return;
    auto* node = _flames.instance(&_w, false);
    node->name = "TorchFlames";
    if (node->mesh && node->mesh->surface_count() > 0)
        node->mesh->set_surface_material(0, engine::Material::with_shader("neon"));
    // Lets go of the gathered boxes and makes a second call stop at the count test. From here on
    // flames() is empty.
    _flames = Batcher();
}
