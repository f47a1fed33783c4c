// The block biome's ground: whole-metre columns shaped by noise, walls on its rim, the building pads,
// the mine plan with the hill over it, the earth paths and the small plants.
#include "worlds/BlockLands.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "engine/render/Node3D.h"
#include "kits/Angles.h"
#include "worlds/MeadowWorld.h"
#include "worlds/VoxelKit.h"

namespace {

// A cell is named by its lower corner, so cell (-1, 0) has its centre at (-0.5, 0.5).
glm::vec2 cell_centre(BlockLands::Cell c) {
    return {float(c.first) + 0.5f, float(c.second) + 0.5f};
}

}  // namespace

// Rooms and corridors as cell offsets from the mouth, both ends included; negative dz leads into
// the mine. The first row is a corridor three cells wide and six long.
const BlockLands::MineRect BlockLands::MINE_LAYOUT[10] = {
    {-1, 1, -6, -1},  {-4, 4, -13, -7},  {-6, -5, -11, -9}, {-11, -7, -13, -7}, {5, 6, -11, -9},
    {7, 11, -13, -7}, {-1, 1, -19, -14}, {-3, 3, -24, -20}, {-1, 1, -27, -25},  {-10, 10, -45, -28},
};

// Raised floors inside the carved rooms, in the same offsets, with height, top tile and side tile.
// Rows overlap on purpose and the later one wins: offset (9, -44) is set to 1, then 2, then 3,
// which makes steps.
const BlockLands::MineFloor BlockLands::MINE_FLOORS[5] = {
    {5, 10, -45, -38, 1, PLANKS, PLANKS},   {7, 10, -45, -41, 2, PLANKS, PLANKS},
    {9, 10, -45, -43, 3, PLANKS, PLANKS},   {-4, 4, -45, -44, 1, STONE, ANDESITE},
    {-1, 1, -45, -45, 2, COBBLE, ANDESITE},
};

// Per side: the neighbour's offset, the face normal, the corner the face starts from, its
// direction along the ground, and its shade. Corner and direction are paired so that all four
// faces wind the same way round; changing one alone turns a face inside out.
const BlockLands::VoxSide BlockLands::VOX_SIDES[4] = {{1, 0, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.88f},
                                                      {-1, 0, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, 0.88f},
                                                      {0, 1, {0, 0, 1}, {1, 0, 1}, {-1, 0, 0}, 0.8f},
                                                      {0, -1, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, 0.8f}};

BlockLands::BlockLands(MeadowWorld& meadow, engine::Rng& rng) : _w(meadow), _rng(rng) {}

BlockLands::~BlockLands() = default;

int BlockLands::_int(int a, int b) {
    return int(_rng.randi_range(a, b));
}

// s is 0 for blocks without shadow, 1 for blocks that cast one, 2 for plants. The meshes are empty
// again after instance_vchunks.
const VoxMesh& BlockLands::vchunk_mesh(size_t i, int s) const {
    return _vchunks[i].second[size_t(s)];
}

// Signed angle in degrees from the biome's middle line, wrapped so that the seam of atan2 at 180
// degrees makes no jump. Needs a valid cube_b.
float BlockLands::_cube_off(glm::vec2 p) const {
    return MeadowWorld::wrap_deg(pm::atan2(p.y, p.x) / DEG - _w.biome_defs[size_t(_w.cube_b)].dir);
}

// Distance in metres, measured along the arc, to the border shared with the rig biome; INF when
// there is no such neighbour. Five degrees short of the border at radius 100 is about 8.7 m.
// Beyond the border it turns negative.
float BlockLands::_dc_side_dist(glm::vec2 p) const {
    if (_w.cube_b <= 0) return INF;
    const int rig = _w.biome_by_id("rig");
    if (rig < 0) return INF;
    const float rel =
        MeadowWorld::wrap_deg(_w.biome_defs[size_t(rig)].dir - _w.biome_defs[size_t(_w.cube_b)].dir);
    if (std::abs(rel) > 2.0f * MeadowWorld::SECTOR_HALF + 1.0f) return INF;
    const float sign = rel > 0.0f ? 1.0f : rel < 0.0f ? -1.0f : 0.0f;
    return (MeadowWorld::SECTOR_HALF - _cube_off(p) * sign) * DEG * glm::length(p);
}

// Height of a column before buildings, mine and paths change it. The first matching zone wins, so
// the order is part of the design. Heights of 6 and more count as rock elsewhere: flattening
// leaves them, plants avoid them and their colliders reach far up.
int BlockLands::calc_vox_h(Cell c) const {
    const glm::vec2 p = cell_centre(c);
    const float r = glm::length(p);
    const float a = std::abs(_cube_off(p));
    const float to_side = (MeadowWorld::SECTOR_HALF - a) * DEG * r;
    const float along_gate = a * DEG * r;
    const int bump = VoxelKit::h(c.first, c.second) % 3;
    const float dc = _dc_side_dist(p);
    // The rig border is tested before the general side wall, so this side gets a flat strip and a
    // low bank instead of columns 7 to 9 high.
    if (dc < 1.6f) return 0;
    if (dc < 3.5f) return 4 + bump;
    if (dc < 6.0f) return 3 + bump;
    if (r > MeadowWorld::R_WALL - 4.0f)
        return 9 + bump + int(std::clamp((r - (MeadowWorld::R_WALL - 4.0f)) * 0.6f, 0.0f, 3.0f));
    if (to_side < 3.5f) return 7 + bump;
    // Beside the opening the inner rim is walled; the next line keeps the ground in front of the
    // gate flat.
    if (r < MeadowWorld::R_START + 2.5f && along_gate > MeadowWorld::GATE_HALF + 0.4f) return 6 + bump;
    if (r < MeadowWorld::R_START + 6.0f && along_gate < MeadowWorld::GATE_HALF + 1.5f) return 0;
    const double n = _vnoise.get(p.x, p.y) + 0.35 * _vnoise.get(2.7 * p.x + 50.0, 2.7 * p.y);
    // Open ground ranges from 0 to 4. Noise below 0.08 gives 0, and 0.5 gives floor(0.42 * 6) = 2.
    return std::clamp(int(std::floor((n - 0.08) * 6.0)), 0, 4);
}

// Finds or creates the chunk holding p and returns one of its three meshes; plants takes
// precedence over shadows. The meshes sit in their own heap array, so a returned reference stays
// valid when _vchunks grows.
VoxMesh& BlockLands::_vc(glm::vec2 p, bool shadows, bool plants) {
    // floor, not a cast: truncation would merge the chunks on both sides of zero.
    const Cell key{int(std::floor(p.x / MeadowWorld::CHUNK)), int(std::floor(p.y / MeadowWorld::CHUNK))};
    auto it = _vchunk_index.find(key);
    size_t i;
    if (it == _vchunk_index.end()) {
        i = _vchunks.size();
        auto meshes = std::make_unique<VoxMesh[]>(3);
        meshes[2].plants = true;
        _vchunks.emplace_back(key, std::move(meshes));
        _vchunk_index[key] = i;
    } else {
        i = it->second;
    }
    return _vchunks[i].second[plants ? 2 : shadows ? 1 : 0];
}

// While _roof_vm is set, blocks go into that mesh and shadows is ignored. A negative side means
// the top tile on the sides too.
void BlockLands::_blk(int x, int y, int z, int top, int side, bool shadows) {
    VoxMesh& vm = _roof_vm ? *_roof_vm : _vc({float(x), float(z)}, shadows);
    vm.cube({float(x), float(y), float(z)}, glm::vec3(VOX), top, side < 0 ? top : side);
}

// Levels a building pad and its margin, but leaves rock of 6 and more standing. Only the pad
// itself is marked used, so paths may still cross the margin. The forge's 10 x 8 pad with margin 2
// levels up to 14 x 12 cells and reserves 80.
void BlockLands::_vflatten(Cell o, int w, int d, int margin) {
    for (int i = -margin; i < w + margin; ++i)
        for (int j = -margin; j < d + margin; ++j) {
            const Cell c{o.first + i, o.second + j};
            auto it = _w.vox_h.find(c);
            if (it != _w.vox_h.end() && it->second < 6) it->second = 0;
            if (i >= 0 && i < w && j >= 0 && j < d) _w.vused.insert(c);
        }
}

BlockLands::Cell BlockLands::_mine_origin() const {
    const float a = (_w.biome_defs[size_t(_w.cube_b)].dir + 13.0f) * DEG;
    const glm::vec2 p = (MeadowWorld::R_WALL - 9.0f) * glm::vec2(pm::cos(a), pm::sin(a));
    const int mx = int(std::floor(p.x));
    int mz = int(std::floor(p.y));
    // Walks toward -z until the cell centre reaches R_WALL - 4, then returns the cell before it,
    // the last one inside that ring. The -400 limit ends the walk in any case.
    while (glm::length(glm::vec2(float(mx) + 0.5f, float(mz) + 0.5f)) < MeadowWorld::R_WALL - 4.0f &&
           mz > -400)
        --mz;
    return {mx, mz + 1};
}

bool BlockLands::_mine_carved(int dx, int dz) {
    for (const MineRect& r : MINE_LAYOUT)
        if (dx >= r.dx0 && dx <= r.dx1 && dz >= r.dz0 && dz <= r.dz1) return true;
    return false;
}

// Fixes where everything stands and shapes vox_h for it. Runs after the biome scan, whose heights
// it edits, and before the paths, which start from these origins. Pads come before the mine's hill
// because the hill leaves used cells alone.
void BlockLands::_plan_voxel_features() {
    const glm::vec2 dir = _w.biome_dir(_w.cube_b);
    const glm::vec2 side(-dir.y, dir.x);
    auto corner = [](glm::vec2 p, int ox, int oz) {
        return Cell{int(std::floor(p.x)) - ox, int(std::floor(p.y)) - oz};
    };
    _forge_o = corner(dir * (MeadowWorld::R_START + 24.0f) + side * 9.0f, 4, 3);
    _vflatten(_forge_o, 10, 8, 2);
    _cottage_o = corner(dir * 80.0f - side * 9.0f, 3, 3);
    _vflatten(_cottage_o, 7, 7, 2);
    _farm_o = corner(dir * 100.0f + side * 13.0f, 6, 3);
    _vflatten(_farm_o, 13, 7, 2);
    _watch_o = corner(dir * 120.0f - side * 12.0f, 2, 2);
    _vflatten({_watch_o.first - 1, _watch_o.second - 1}, 6, 6, 2);

    // The mine runs toward -z from its mouth.
    _mine_mouth = _mine_origin();
    const int mx = _mine_mouth.first, mz = _mine_mouth.second;
    for (int dx = -MINE_HALF_W; dx <= MINE_HALF_W; ++dx)
        for (int dz = 1; dz <= MINE_D; ++dz) {
            const Cell c{mx + dx, mz - dz};
            // Has to be asked before vox_h[c] is written below, or the cell would seem to have
            // come from the scan and never get its faces.
            if (!_w.vox_h.count(c)) _mine_new.push_back(c);
            _w.mine_fp.insert(c);
            _w.vused.insert(c);
            if (_mine_carved(dx, -dz)) {
                _mine_cells.insert(c);
                _w.vox_h[c] = 0;
                for (const MineFloor& f : MINE_FLOORS)
                    if (dx >= f.dx0 && dx <= f.dx1 && -dz >= f.dz0 && -dz <= f.dz1) {
                        _w.vox_h[c] = f.h;
                        _mine_tile[c] = {f.top, f.side};
                    }
            } else {
                // Uncarved cells stay as the walls between the rooms, lower in the front part than
                // in the back.
                _w.vox_h[c] = dz <= MINE_OLD_D + 3 ? 3 : 6;
            }
        }
    // The hill over the mine, with a three-cell lane up to the mouth.
    const float rx0 = float(mx - MINE_HALF_W), rx1 = rx0 + 2.0f * MINE_HALF_W + 1.0f;
    const float rz0 = float(mz - MINE_D), rz1 = rz0 + float(MINE_D);
    for (int x = mx - 18; x <= mx + 18; ++x)
        for (int z = mz - 53; z <= mz + 7; ++z) {
            const Cell c{x, z};
            auto it = _w.vox_h.find(c);
            if (it == _w.vox_h.end() || _w.mine_fp.count(c) || _w.vused.count(c)) continue;
            // This lane is cleared before the slope is computed, otherwise the hill would bury the
            // mouth.
            if (std::abs(x - mx) <= 1 && z >= mz) {
                it->second = 0;
                continue;
            }
            const glm::vec2 q = cell_centre(c);
            const float ex = std::max({rx0 - q.x, 0.0f, q.x - rx1});
            const float ez = std::max({rz0 - q.y, 0.0f, q.y - rz1});
            const float dist = std::sqrt(ex * ex + ez * ez);
            const int bump = VoxelKit::h(7 * x, 7 * z) % 2;
            // The slope falls 1.6 per metre from the footprint: 2 m away gives 10 - 3 = 7, 5 m
            // away gives 2, before bump and noise. It only raises ground, to 12 at most, so higher
            // rim rock keeps its height.
            const int want = 10 - int(std::floor(1.6f * dist)) + bump +
                             int(std::round(1.5 * _vnoise.get(1.7 * q.x, 1.7 * q.y)));
            if (want > it->second) it->second = std::min(want, 12);
        }
    // High rock behind and beside the footprint, where the biome scan left no cells.
    for (int dx = -16; dx <= 16; ++dx)
        for (int dz = 1; dz <= 51; ++dz) {
            const Cell c{mx + dx, mz - dz};
            if (_w.vox_h.count(c) || _w.mine_fp.count(c)) continue;
            // These cells are marked used and listed as new, so paths and plants skip them but
            // they still get faces.
            _w.vox_h[c] = 12 + VoxelKit::h(c.first, c.second) % 3;
            _w.vused.insert(c);
            _mine_new.push_back(c);
        }

    const float t_off[3] = {-13.0f, 2.0f, 14.0f};
    const float t_r[3] = {MeadowWorld::R_START + 58.0f, MeadowWorld::R_START + 82.0f,
                          MeadowWorld::R_START + 66.0f};
    for (int k = 0; k < 3; ++k) {
        const float a = (_w.biome_defs[size_t(_w.cube_b)].dir + t_off[k]) * DEG;
        const Cell o = corner(t_r[k] * glm::vec2(pm::cos(a), pm::sin(a)), 1, 1);
        // The reserved square starts one cell before the tower's origin, leaving a border around
        // it.
        _vflatten({o.first - 1, o.second - 1}, 4, 4, 1);
        _tower_os.push_back(o);
    }
}

// Lays the path lines into the terrain and picks the lamp spots. It needs the origins from
// _plan_voxel_features and must run before plants and faces, which both read _vpath.
void BlockLands::_plan_voxel_paths() {
    const glm::vec2 dir = _w.biome_dir(_w.cube_b);
    const glm::vec2 side(-dir.y, dir.x);
    const bool mouth = _mine_mouth != NO_CELL;
    const glm::vec2 g = dir * (MeadowWorld::R_START - 0.5f), mid = dir * 77.0f, far = dir * 129.0f;
    const glm::vec2 mm = cell_centre(_mine_mouth);
    const glm::vec2 fd(float(_forge_o.first) + 3.5f, float(_forge_o.second) + 7.6f);
    const glm::vec2 cd(float(_cottage_o.first) + 3.5f, float(_cottage_o.second) + 6.6f);
    const glm::vec2 fg(float(_farm_o.first) + 4.5f, float(_farm_o.second) + 7.6f), fj = dir * 100.0f;
    const glm::vec2 ws(float(_watch_o.first) - 0.5f, float(_watch_o.second) + 6.0f), wj = dir * 120.0f;
    std::vector<std::pair<glm::vec2, glm::vec2>> lines;
    lines.reserve(12 + _tower_os.size());
    lines.push_back({g, mid});
    lines.push_back({mid, far});
    // Each building's path first reaches a point 2.5 m in front of its end point, so the last
    // stretch runs straight along z.
    const glm::vec2 up25(0.0f, 2.5f);
    if (mouth) {
        lines.push_back({far, mm + glm::vec2(0.0f, 6.0f)});
        lines.push_back({mm + glm::vec2(0.0f, 6.0f), mm});
    }
    lines.insert(lines.end(), {{mid, fd + up25},
                               {fd + up25, fd},
                               {mid, cd + up25},
                               {cd + up25, cd},
                               {fj, fg + up25},
                               {fg + up25, fg},
                               {wj, ws + glm::vec2(0.0f, 2.0f)},
                               {ws + glm::vec2(0.0f, 2.0f), ws}});
    for (const Cell& t : _tower_os) lines.push_back({far, {float(t.first) + 1.0f, float(t.second) + 3.5f}});

    _lamp_spots = {mid + side * 2.2f,
                   fd + glm::vec2(1.8f, 1.2f),
                   cd + glm::vec2(-1.8f, 1.2f),
                   dir * 62.0f + side * 2.0f,
                   dir * 109.0f - side * 2.2f,
                   mouth ? glm::vec2(float(_mine_mouth.first) + 3.0f, float(_mine_mouth.second) + 3.0f)
                         : dir * (MeadowWorld::R_WALL - 12.0f)};

    for (const auto& [a, b] : lines) {
        // Samples lie at most half a metre apart: a 10 m line gets 21 steps. The added 1 also
        // avoids dividing by zero when both ends coincide.
        const int steps = int(2.0f * glm::distance(a, b)) + 1;
        for (int i = 0; i <= steps; ++i) {
            const glm::vec2 p = a + (b - a) * (float(i) / float(steps));
            const int px = int(std::floor(p.x)), pz = int(std::floor(p.y));
            for (int ix = -1; ix <= 1; ++ix)
                for (int iz = -1; iz <= 1; ++iz) {
                    const Cell c{px + ix, pz + iz};
                    auto it = _w.vox_h.find(c);
                    if (it == _w.vox_h.end() || _w.vused.count(c)) continue;
                    const glm::vec2 q = cell_centre(c);
                    // Cells whose centre is within 1.3 m of the line join the path, which makes it
                    // roughly 2.6 m wide.
                    if (glm::distance(q, p) > 1.3f) continue;
                    // Paths don't cut through rock, except close to the gate, where the inner
                    // rim's wall may stand in the way.
                    if (it->second >= 6 && glm::length(q) >= MeadowWorld::R_START + 3.0f) continue;
                    it->second = 0;
                    _vpath.insert(c);
                }
            MeadowWorld::grid_add(_w.path_grid, p, p + glm::vec2(0.01f, 0.0f), 0.8f);
        }
    }
}

void BlockLands::_build_voxel_plants(const std::vector<Cell>& cells) {
    // A generator of its own with a fixed seed gives the same plants every time and leaves the
    // shared generator's sequence untouched. Draws are used up cell by cell, so the order of cells
    // decides the result.
    engine::Rng r(4545);
    for (const Cell& c : cells) {
        const int h = _w.vox_h[c];
        if (h >= 6 || _vpath.count(c) || _w.vused.count(c)) continue;
        const double d = r.randf();
        int tile = -1;
        // Cumulative limits: 16 % tall grass, 2.5 % red, 2 % yellow and 1 % blue flowers, the rest
        // bare. A draw of 0.19 gives a yellow one.
        if (d < 0.16)
            tile = TALL_GRASS;
        else if (d < 0.185)
            tile = FLOWER_RED;
        else if (d < 0.205)
            tile = FLOWER_YELLOW;
        else if (d < 0.215)
            tile = FLOWER_BLUE;
        if (tile < 0) continue;
        const float jx = float(r.randf_range(-0.15, 0.15));
        const float jz = float(r.randf_range(-0.15, 0.15));
        const glm::vec3 base{float(c.first) + 0.5f + jx, float(h), float(c.second) + 0.5f + jz};
        _vc({float(c.first), float(c.second)}, false, true)
            .cross(base, tile, tile == TALL_GRASS ? 0.85f : 0.7f);
    }
}

// Builds the visible faces and the collision triangles of the listed columns. Only the parts of a
// side that rise above the neighbour are made; hidden faces cost nothing. Every cell must already
// have its final height.
void BlockLands::voxel_faces(const std::vector<Cell>& cells) {
    std::vector<glm::vec3> tris;
    const int mouth_x = _mine_mouth.first;
    auto quad = [&tris](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        tris.insert(tris.end(), {a, b, c, a, c, d});
    };
    for (const Cell& c : cells) {
        const int h = _w.vox_h[c];
        const int x0 = c.first, z0 = c.second;
        const bool fp = _w.mine_fp.count(c) > 0;
        const int k = VoxelKit::h(x0, z0);
        auto mt = _mine_tile.find(c);
        int top = _vpath.count(c) ? PATH : h >= 11 ? SNOW_TOP : GRASS_TOP;
        if (fp) {
            static const int floor_tiles[6] = {STONE, GRAVEL, GRAVEL, DIRT, COBBLE, ANDESITE};
            // The hash picks the tile, so a cell looks the same on each build without using random
            // draws.
            top = h == 0 ? floor_tiles[k % 6] : (k % 3 == 0 ? COBBLE : STONE);
            if (mt != _mine_tile.end()) top = mt->second.first;
        }
        VoxMesh& vm = _vc(cell_centre(c));
        const glm::vec3 o{float(x0), float(h), float(z0)};
        vm.face(o, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, top, 1.0f);
        quad(o, o + glm::vec3(1, 0, 0), o + glm::vec3(1, 0, 1), o + glm::vec3(0, 0, 1));
        for (const VoxSide& s : VOX_SIDES) {
            auto nit = _w.vox_h.find({x0 + s.dx, z0 + s.dz});
            // A missing neighbour counts as height 0, so the terrain's outer edge is closed down
            // to the ground.
            const int nh = nit == _w.vox_h.end() ? 0 : nit->second;
            if (nh >= h) continue;
            const int lo = std::max(nh, 0);
            const glm::vec3 base = glm::vec3(float(x0), 0.0f, float(z0)) + s.o;
            for (int y = lo; y < h; ++y) {
                const int depth = h - 1 - y;
                int tile;
                if (fp) {
                    static const int wall_tiles[5] = {STONE, STONE, ANDESITE, COBBLE, GRAVEL};
                    const int kk = VoxelKit::h(x0, y, z0);
                    tile = wall_tiles[kk % 5];
                    // Cells more than six to the -x side of the mouth, where the layout has its
                    // side room, show ore in one block of three instead of one in thirteen.
                    const bool ore_room = x0 < mouth_x - 6;
                    if ((ore_room && kk % 3 == 0) || (!ore_room && kk % 13 == 0))
                        tile = kk % 2 ? ORE_GOLD : ORE_GEM;
                    // Comes last so that the raised floors keep their own side tile and never show
                    // ore.
                    if (mt != _mine_tile.end()) tile = mt->second.second;
                } else {
                    // Depth counts down from the top block. A column of 5 beside one of 1 shows
                    // grass, two dirt blocks and then stone or, rarely, ore.
                    tile = depth == 0 ? GRASS_SIDE : depth <= 2 ? DIRT : STONE;
                    if (depth >= 3 && VoxelKit::h(x0, y, z0) % 19 == 0) tile = k % 2 ? ORE_GOLD : ORE_GEM;
                }
                vm.face(base + glm::vec3(0.0f, float(y), 0.0f), s.u, {0, 1, 0}, s.n, tile, s.shade);
            }
            // Collision uses one quad per side instead of one per block. From height 6 it reaches
            // up to 30, so rock that looks climbable still stops the player.
            const float y1 = h >= 6 ? 30.0f : float(h);
            const glm::vec3 b0 = base + glm::vec3(0.0f, float(lo), 0.0f);
            quad(b0, b0 + s.u, glm::vec3(b0.x + s.u.x, y1, b0.z + s.u.z), glm::vec3(b0.x, y1, b0.z));
        }
    }
    _w.col_tris(tris);
}

// Runs the whole terrain build in its required order: heights, features, paths, plants, faces.
// Does nothing when there is no block biome.
void BlockLands::build_voxel_terrain() {
    if (_w.cube_b <= 0) return;
    // calc_vox_h and the hill both read this noise, so it is set up first; the fixed seed gives
    // the same land each time.
    _vnoise = engine::SimplexNoise(33, 0.045);
    std::vector<Cell> cells;
    for (int x = -152; x <= 151; ++x)
        for (int z = -152; z <= 1; ++z) {
            const Cell c{x, z};
            if (_w.biome_at(cell_centre(c)) != _w.cube_b) continue;
            _w.vox_h[c] = calc_vox_h(c);
            cells.push_back(c);
        }
    _plan_voxel_features();
    // The mine's extra cells lie outside the biome scan and need faces too. All of them are marked
    // used, so they take no plant draws.
    cells.insert(cells.end(), _mine_new.begin(), _mine_new.end());
    _plan_voxel_paths();
    _build_voxel_plants(cells);
    voxel_faces(cells);
}

// Turns the collected meshes into scene nodes, one per non-empty mesh. Blocks added later are not
// shown until it runs again.
void BlockLands::instance_vchunks() {
    for (auto& [key, meshes] : _vchunks) {
        for (int s = 0; s < 3; ++s) {
            VoxMesh& vm = meshes[s];
            if (vm.verts.empty()) continue;
            auto* node = _w.add<engine::MeshInstance3D>(vm.commit());
            node->cast_shadow = s == 1;
            node->name = "Blocks_" + std::to_string(key.first) + "_" + std::to_string(key.second) + "_" +
                         std::to_string(s);
            // Emptying the mesh releases its data and keeps a second call from adding the same
            // blocks twice. The plants flag is lost with it and has to be set again.
            vm = VoxMesh();
            vm.plants = s == 2;
        }
    }
}
