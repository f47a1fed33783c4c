// The meadow's frame: the build order, the biome map, walkability, the segment grids and chunk batches.
#include "worlds/MeadowWorld.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "services/Game.h"
#include "services/Services.h"
#include "worlds/BiomeGates.h"
#include "worlds/BlockLands.h"
#include "worlds/BorderRidges.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/Festival.h"
#include "worlds/FrozenRivers.h"
#include "worlds/GiantPiggy.h"
#include "worlds/LightBake.h"
#include "worlds/LobbyLandmarks.h"
#include "worlds/MoonBase.h"
#include "worlds/MoonCraters.h"
#include "worlds/PlanMath.h"
#include "worlds/VoxelKit.h"

namespace {

// The angle in degrees from +x towards +z, since p.y holds world z; due south, +z, is 90.
float deg_of(glm::vec2 p) {
    return pm::atan2(p.y, p.x) / DEG;
}
// Takes exactly six hex digits of either case, without a prefix: "6aad3c" gives 0x6aad3c. Another
// length or a foreign character gives def, so a row without a colour becomes white in
// _read_biomes().
uint32_t hex_of(const std::string& s, uint32_t def) {
    if (s.size() != 6) return def;
    uint32_t v = 0;
    for (char c : s) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return def;
        v = v * 16u + uint32_t(d);
    }
    return v;
}

}  // namespace

// Nine of the ten helpers hold the same rng, so a draw made in one of them shifts the values the
// others get later. They receive a world that is still being constructed, and the stream is not
// seeded until build().
MeadowWorld::MeadowWorld() {
    name = "MeadowWorld";
    _gates = std::make_unique<BiomeGates>(*this, rng);
    _blocks = std::make_unique<BlockLands>(*this, rng);
    _ridges = std::make_unique<BorderRidges>(*this, rng);
    _datacenter = std::make_unique<Datacenter>(*this, rng);
    _festival = std::make_unique<Festival>(*this, rng);
    _rivers = std::make_unique<FrozenRivers>(*this, rng);
    _piggy = std::make_unique<GiantPiggy>(*this, rng);
    _bake = std::make_unique<LightBake>(*this);
    _lobby = std::make_unique<LobbyLandmarks>(*this, rng);
    _craters = std::make_unique<MoonCraters>(*this, rng);
}

// Defined here, where the helper types are complete; the header merely forward-declares them, and
// unique_ptr needs the full type to delete.
MeadowWorld::~MeadowWorld() = default;

void MeadowWorld::build() {
    // Seeding first makes the layout repeatable. The steps below draw from this one stream, so
    // swapping two of them or adding a draw changes what follows.
    rng.seed(SEED);
    _load_lobby();
    _read_biomes();
    // Found by id from row 1 on. The loop does not stop at a match, so with duplicates the last
    // row wins.
    cube_b = -1;
    for (size_t b = 1; b < biome_defs.size(); ++b)
        if (biome_defs[b].id == "cube") cube_b = int(b);
    // Infinity marks "no festival", which is_unset() tests; a festival entry without coordinates
    // lands at the origin instead.
    fest_pos = {INF, INF};
    if (FESTIVAL) {
        if (const engine::Json* f = engine::jobj(_econ, "festival"))
            fest_pos = {float(engine::jreal(*f, "x", 0.0)), float(engine::jreal(*f, "z", 0.0))};
    }
    _rivers->make_rivers();
    _rivers->make_ponds();
    _make_paths();
    _make_south_paths();
    _reserve_south();
    _build_water();
    _craters->plan_craters();
    _build_ground();
    _craters->build_craters();
    _lobby->build_plaza();
    _lobby->build_market();
    _build_paths();
    _rivers->build_ice();
    _rivers->build_bridges();
    _ridges->build();
    _blocks->build_voxel_terrain();
    _gates->build_gates();
    _gates->build_signs();
    _lobby->build_parkour();
    _lobby->build_towers();
    _piggy->build_coin_towers();
    _piggy->build_giant_piggy();
    _blocks->build_voxel_features();
    _reserve_play_ground();
    _scatter_props();
    if (FESTIVAL) _festival->scatter();
    _scatter_biomes();
    _bake->bake_lights();
    // Turns the chunk batches into meshes and empties them, so steps that add geometry through
    // chunk() have to run before this one.
    _instance_chunks();
    _blocks->instance_vchunks();
    _build_lobby();
    _lobby->build_rebirth_board();
    _festival->build();
    _blocks->build_torch_glow();
}

void MeadowWorld::_read_biomes() {
    biome_defs.clear();
    auto text = engine::read_file(engine::data_path("data/economy.json"));
    auto parsed = text ? engine::json_parse(*text) : std::nullopt;
    const engine::Json* rows = parsed ? engine::jarr(*parsed, "biomes") : nullptr;
    // A missing file, broken JSON and an absent list end the same way, with the home meadow as the
    // sole row.
    if (!rows) {
        engine::log("world", "meadow: no \"biomes\" in data/economy.json, the home meadow alone");
        biome_defs.push_back({"meadow", "Home Meadow", 90.0f, 0.0f, 0.0, 0x6aad3c, 0, 1});
        return;
    }
    for (const engine::Json& r : *rows) {
        // A dropped row moves the later ones down by one index, and that index is the biome number
        // used throughout.
        if (!r.is_object()) continue;
        MeadowBiome b;
        b.id = engine::jstr(r, "id", "");
        b.name = engine::jstr(r, "name", b.id);
        b.dir = float(engine::jreal(r, "dir", 0.0));
        b.gate = float(engine::jreal(r, "gate", 0.0));
        b.cost = engine::jreal(r, "cost", 0.0);
        b.color = hex_of(engine::jstr(r, "color", ""), 0xffffff);
        const engine::Json* coins = engine::jarr(r, "coins");
        // The list holds the common value, then the rare one. A single entry serves for both: [3]
        // gives 3 and 3, [3, 8] gives 3 and 8.
        if (coins && coins->size() >= 1) b.coin_common = int(engine::jint(&(*coins)[0], 0, 0, 1000));
        b.coin_rare = b.coin_common;
        if (coins && coins->size() >= 2) b.coin_rare = int(engine::jint(&(*coins)[1], 0, 0, 1000));
        biome_defs.push_back(std::move(b));
    }
    // Covers a list that is empty or has no object in it. Row 0 has to exist, because ground
    // colouring falls back to it.
    if (biome_defs.empty()) biome_defs.push_back({"meadow", "Home Meadow", 90.0f, 0.0f, 0.0, 0x6aad3c, 0, 1});
}

// Starts at row 1, so the home row is not found by its id. With duplicate ids, last picks the
// final match instead of the first; no match gives -1.
int MeadowWorld::biome_by_id(const std::string& id, bool last) const {
    int found = -1;
    for (size_t b = 1; b < biome_defs.size(); ++b) {
        if (biome_defs[b].id != id) continue;
        found = int(b);
        if (!last) break;
    }
    return found;
}

// ---- geometry ----

float MeadowWorld::coast_r(float a) {
    // The squared sine swells the radius from 44 m at the sides to 60 m due south, and the ripples
    // add at most 4.5 m either way. At 90 degrees the sum is about 60.2. Whole multiples of the
    // angle keep the curve continuous over a full turn.
    const float s = pm::sin(a);
    return 44.0f + 16.0f * s * s + 2.2f * pm::sin(5.0f * a + 1.0f) + 1.4f * pm::sin(11.0f * a) +
           0.9f * pm::sin(23.0f * a + 2.0f);
}

bool MeadowWorld::in_south(float deg) {
    return deg > 22.5f && deg < 157.5f;
}

float MeadowWorld::wrap_deg(float d) {
    // fmod keeps the sign of its dividend, hence the correction for negatives. The result lies in
    // [-180, 180): 190 gives -170, and -190 gives 170.
    float m = std::fmod(d + 180.0f, 360.0f);
    if (m < 0.0f) m += 360.0f;
    return m - 180.0f;
}

void MeadowWorld::_side_coast_dirs(bool west, glm::vec2& e, glm::vec2& s) {
    // e points outward along the border between the south and the side sector; s is its unit
    // normal on the sea side, towards +z in both cases.
    e = unit_deg(west ? 157.5f : 22.5f);
    s = west ? glm::vec2(e.y, -e.x) : glm::vec2(-e.y, e.x);
}

float MeadowWorld::_side_coast_off(float L, bool west) const {
    const float ph = west ? 1.7f : 4.1f;
    const float r0 = coast_r((west ? 157.5f : 22.5f) * DEG);
    // The east border is bent, so its along value at the wall differs from the radius. _outline()
    // sets it; until then R_WALL stands in.
    const float l_end = west ? R_WALL : (east_l_wall > 0.0f ? east_l_wall : R_WALL);
    // Fades the wobble in over the first 6 m beyond the south coast and out again from 10 m to 4 m
    // before the wall, so the ends meet their neighbours without a step. In the west it has full
    // strength up to 140 m and is zero from 146 m.
    const float tp =
        std::clamp((L - r0) / 6.0f, 0.0f, 1.0f) * std::clamp((l_end - 4.0f - L) / 6.0f, 0.0f, 1.0f);
    return tp * (2.8f * pm::sin(0.19f * L + ph) + 1.6f * pm::sin(0.47f * L + 1.3f * ph) +
                 0.8f * pm::sin(1.05f * L + 0.7f * ph));
}

MeadowWorld::EastSeg MeadowWorld::_east_seg2() {
    const glm::vec2 e = unit_deg(22.5f);
    // The east border follows the 22.5 degree ray for 64 m, then heads for the point 175 m out at
    // 52 degrees. q1 is the bend, d the new unit direction and dp its normal on the sea side.
    const glm::vec2 q1 = EAST_BEND * e;
    const glm::vec2 d = glm::normalize(unit_deg(EAST_TO_DEG) * 175.0f - q1);
    return {q1, d, glm::vec2(-d.y, d.x)};
}

glm::vec2 MeadowWorld::east_frame(glm::vec2 p) {
    const glm::vec2 e = unit_deg(22.5f), ep(-e.y, e.x);
    // Returns the distance along the bent border and the offset from it, positive towards the sea.
    // The projection on the first leg decides which leg applies.
    const float al = glm::dot(p, e);
    if (al <= EAST_BEND) return {al, glm::dot(p, ep)};
    const EastSeg s = _east_seg2();
    const glm::vec2 q = p - s.q1;
    return {EAST_BEND + glm::dot(q, s.d), glm::dot(q, s.dp)};
}

glm::vec2 MeadowWorld::east_point(float al, float off) {
    const glm::vec2 e = unit_deg(22.5f), ep(-e.y, e.x);
    if (al <= EAST_BEND) return e * al + ep * off;
    const EastSeg s = _east_seg2();
    return s.q1 + s.d * (al - EAST_BEND) + s.dp * off;
}

float MeadowWorld::_east_along_at(float r) {
    // Bisection for the along value at which the border is r from the origin. It works because
    // that distance grows steadily past the bend; an r below 64 m settles at the bend itself.
    float lo = EAST_BEND, hi = 400.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (glm::length(east_point(mid, 0.0f)) < r)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

float MeadowWorld::gate_deg(int b) const {
    if (b < 0 || b >= int(biome_defs.size())) return 0.0f;
    return biome_defs[size_t(b)].dir + biome_defs[size_t(b)].gate;
}

glm::vec2 MeadowWorld::gate_dir(int b) const {
    return unit_deg(gate_deg(b));
}

glm::vec2 MeadowWorld::biome_dir(int b) const {
    if (b < 0 || b >= int(biome_defs.size())) return {1.0f, 0.0f};
    return unit_deg(biome_defs[size_t(b)].dir);
}

// ---- biome map ----

int MeadowWorld::biome_at(glm::vec2 p) const {
    // The mine's footprint comes first, in 1 m cells, and overrides the angle and radius tests
    // below.
    if (!mine_fp.empty() && mine_fp.count({int(std::floor(p.x)), int(std::floor(p.y))})) return cube_b;
    const float r = glm::length(p);
    float deg = deg_of(p);
    if (in_south(deg) && r < coast_r(deg * DEG)) return 0;
    // Near the two side borders the coast wobbles, so the angle alone cannot tell land from sea.
    // Such points are measured in the border's own frame, once past the south coast's radius.
    for (int side = 0; side < 2; ++side) {
        const bool west = side == 1;
        float along, sea_d;
        bool deep = false;
        if (west) {
            glm::vec2 e, s;
            _side_coast_dirs(true, e, s);
            along = glm::dot(p, e);
            sea_d = glm::dot(p, s);
        } else {
            const glm::vec2 f = east_frame(p);
            along = f.x;
            sea_d = f.y;
            // Past the bend the border swings away from the 22.5 degree ray and leaves a wedge of
            // land between them. It can be wider than the 9 m band, so it is admitted at any depth
            // on the land side.
            deep = along > EAST_BEND && sea_d < 0.0f && deg > 21.5f && deg < 90.0f;
        }
        const float edge = west ? 157.5f : 22.5f;
        if (!((std::abs(sea_d) < 9.0f || deep) && along > coast_r(edge * DEG))) continue;
        if (sea_d >= _side_coast_off(along, west) || r > R_OUT) return -1;
        if (r < R_START) return 0;
        // This point is land but its angle may fall in the south, which would read as sea. Putting
        // the angle one degree beyond the border lets the sector search below find the
        // neighbouring biome.
        deg = west ? 158.5f : 21.5f;
        break;
    }
    if (in_south(deg)) return r < coast_r(deg * DEG) ? 0 : -1;
    if (r < R_START) return 0;
    if (r > R_OUT) return -1;
    for (size_t b = 1; b < biome_defs.size(); ++b) {
        // Wrapping keeps the comparison right across the half turn: a sector at 180 and an angle
        // of -170 are 10 degrees apart. On a shared edge the lower row wins.
        if (std::abs(wrap_deg(deg - biome_defs[b].dir)) <= SECTOR_HALF) return int(b);
    }
    return -1;
}

bool MeadowWorld::_unlocked(int b) const {
    // Home is open and a negative number is closed. Without a scene tree or a Game to ask, other
    // biomes count as open.
    if (b <= 0) return b == 0;
    if (!is_inside_tree()) return true;
    const Game* g = game;
    if (!g && Services::current()) g = &Services::current()->game();
    if (!g) return true;
    return g->is_biome_unlocked(b);
}

bool MeadowWorld::is_walkable(glm::vec2 p) const {
    const int b = biome_at(p);
    // Half the margin keeps walkers 0.5 m from the coast line. Far inland coast_dist() returns 99,
    // which passes.
    return b >= 0 && _unlocked(b) && coast_dist(p) > WALK_MARGIN * 0.5f;
}

glm::vec4 MeadowWorld::map_bounds() const {
    return {-174.0f, -178.0f, 348.0f, 348.0f};
}

bool MeadowWorld::in_lobby(glm::vec2 p) const {
    return glm::length(p) < PLAZA_R + 0.3f || glm::distance(p, MARKET_C) < MARKET_R + 0.3f;
}

std::vector<GateSpot> MeadowWorld::gate_spots() const {
    std::vector<GateSpot> out;
    const std::vector<GateRecord>& gates = _gates->gates();
    // The list is indexed by biome, so home's entry 0 is skipped. The closed flag is worked out at
    // call time and can go stale once a biome is unlocked.
    for (size_t b = 1; b < gates.size(); ++b) out.push_back({gates[b].pos, int(b), !_unlocked(int(b))});
    return out;
}

void MeadowWorld::set_gate_open(int b, bool open) {
    _gates->set_gate_open(b, open);
}

std::vector<GiftSpot> MeadowWorld::gift_spots() const {
    return gifts;
}

// ---- segment grids and chunks ----

void MeadowWorld::grid_add(SegGrid& grid, glm::vec2 a, glm::vec2 b, float hw) {
    // Enters the segment in each cell touched by its bounding box, grown by the half-width and 7
    // m. This lets grid_dist() look in one cell and still find whatever lies within 7 m.
    const float m = hw + SEG_REACH;
    const int x0 = int(std::floor((std::min(a.x, b.x) - m) / SEG_CELL));
    const int x1 = int(std::floor((std::max(a.x, b.x) + m) / SEG_CELL));
    const int z0 = int(std::floor((std::min(a.y, b.y) - m) / SEG_CELL));
    const int z1 = int(std::floor((std::max(a.y, b.y) + m) / SEG_CELL));
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) grid[{x, z}].push_back({a, b, hw});
}

float MeadowWorld::grid_dist(const SegGrid& grid, glm::vec2 p) {
    // Negative inside a segment's half-width. Results are dependable up to SEG_REACH; farther out
    // a segment may be absent from this cell, and 99 stands for nothing near.
    auto it = grid.find({int(std::floor(p.x / SEG_CELL)), int(std::floor(p.y / SEG_CELL))});
    if (it == grid.end()) return 99.0f;
    float best = 99.0f;
    for (const SegEntry& e : it->second) best = std::min(best, _seg_dist(p, e.a, e.b) - e.hw);
    return best;
}

Batcher& MeadowWorld::chunk(glm::vec2 p, bool shadows) {
    // Floor, not truncation, so that -5 m falls in cell -1 and not in cell 0 with +5 m.
    const Cell key{int(std::floor(p.x / CHUNK)), int(std::floor(p.y / CHUNK))};
    auto it = _chunk_index.find(key);
    size_t i;
    if (it == _chunk_index.end()) {
        i = chunks.size();
        // The vector keeps first-use order for _instance_chunks() while the map finds the slot.
        // The batches sit in their own heap array, so a returned reference stays valid when the
        // vector grows.
        chunks.emplace_back(key, std::make_unique<Batcher[]>(2));
        _chunk_index[key] = i;
    } else {
        i = it->second;
    }
    return chunks[i].second[shadows ? 1 : 0];
}

void MeadowWorld::_instance_chunks() {
    for (auto& [key, pair] : chunks) {
        for (int s = 0; s < 2; ++s) {
            Batcher& b = pair[s];
            // An unused shadow or no-shadow half gets no node.
            if (b.vertex_count() == 0) continue;
            if (auto* m = b.instance(this, s == 1))
                m->name = "Chunk_" + std::to_string(key.first) + "_" + std::to_string(key.second) + "_" +
                          std::to_string(s);
            // The mesh holds its own arrays now; the batch's copy is not needed again.
            b = Batcher();
        }
    }
}

int MeadowWorld::vox_h_at(glm::vec2 p) const {
    auto it = vox_h.find({int(std::floor(p.x)), int(std::floor(p.y))});
    return it == vox_h.end() ? -1 : it->second;
}

float MeadowWorld::height_at(glm::vec2 p) const {
    // The first match decides: crater floor, then block column, then bridge deck, then flat ground
    // at 0. A missing column (-1) and one of height 0 both fall through to the bridge test.
    const int c = _craters->crater_at(p);
    if (c >= 0) return _craters->crater_y(c, p);
    if (cube_b > 0) {
        const int h = vox_h_at(p);
        if (h > 0) return float(h);
    }
    float deck = 0.0f;
    if (_rivers->on_bridge(p, deck)) return deck;
    return 0.0f;
}
