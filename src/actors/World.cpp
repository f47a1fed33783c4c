/*
 * Answers a world's questions about the ground and keeps the records its build fills. The default
 * queries describe a flat, fully walkable world at height 0 with no coins, gifts or lobby area,
 * and subclasses override them. Placement goes through _add_obstacle into a list plus a grid of
 * indices into that list, and is_clear and push_out read both back through one shared cell walk.
 * Colliders all land on the single body the constructor makes. Ground points are glm::vec2 values
 * whose y is the world's z.
 */
#include "actors/World.h"

#include <cmath>

#include "engine/text/Label3D.h"
#include "kits/Batcher.h"
#include "services/Game.h"
#include "services/Services.h"

World::World() : Node3D("World") {
    collision = add<engine::StaticBody>("Collision");
}

World::~World() = default;

bool World::is_walkable(glm::vec2) const {
    return true;
}

float World::height_at(glm::vec2) const {
    return 0.0f;
}

glm::vec2 World::random_spawn_point(glm::vec2, float, bool) {
    return glm::vec2(0.0f);
}

std::vector<CoinSpot> World::coin_spots() {
    return {};
}

glm::vec4 World::map_bounds() const {
    return glm::vec4(-90.0f, -90.0f, 180.0f, 180.0f);
}

std::vector<GateSpot> World::gate_spots() const {
    std::vector<GateSpot> out;
    if (!is_inside_tree()) return out;
    Game* g = game;
    if (!g && Services::current()) g = &Services::current()->game();
    if (!g) return out;
    for (size_t i = 0; i < g->BIOMES.size(); ++i) {
        const auto& gate = g->BIOMES[i].gate_pos;
        if (!gate) continue;
        // Biomes up to and including the current one are open: with biome 1, gates 0 and 1 are
        // unlocked and gate 2 is locked.
        out.push_back({glm::vec2(float(gate->x), float(gate->y)), int(i), int(i) > g->biome});
    }
    return out;
}

std::vector<engine::Label3D*> World::labels() const {
    std::vector<engine::Label3D*> out;
    for (const auto& c : children()) {
        if (auto* l = dynamic_cast<engine::Label3D*>(c.get())) out.push_back(l);
    }
    return out;
}

std::vector<GiftSpot> World::gift_spots() const {
    return {};
}

bool World::in_lobby(glm::vec2) const {
    return false;
}

std::string World::shop_at(glm::vec2 p) const {
    for (const auto& [kind, z] : shops) {
        // The test is strict, so a zone of radius 0 matches no point; where zones overlap, the
        // earlier shop wins.
        if (glm::distance(p, z.pos) < z.r) return kind;
    }
    return "";
}

bool World::in_deposit(glm::vec2 p) const {
    return glm::distance(p, deposit_pos) < deposit_r;
}

// The pointer leads into shops, so it holds only until that vector changes, as when _load_lobby
// refills it.
const ShopZone* World::shop(std::string_view kind) const {
    for (const auto& [k, z] : shops) {
        if (k == kind) return &z;
    }
    return nullptr;
}

glm::vec2 World::stall_pos(std::string_view kind) const {
    const ShopZone* z = shop(kind);
    return z ? glm::vec2(z->pos.x, z->pos.y - 2.4f) : glm::vec2(0.0f);
}

bool World::_near_lobby_feature(glm::vec2 p, float margin) const {
    if (glm::distance(p, deposit_pos) < deposit_r + margin) return true;
    for (const auto& [kind, z] : shops) {
        if (glm::distance(p, z.pos) < z.r + margin) return true;
        if (glm::distance(p, glm::vec2(z.pos.x, z.pos.y - 2.4f)) < 2.2f + margin) return true;
    }
    return false;
}

int World::col_cyl(glm::vec2 p, float r, float h, float y0) {
    return collision->add_shape(engine::CollisionShape::cylinder({p.x, y0 + h * 0.5f, p.y}, r, h));
}

int World::col_box(const glm::mat4& t, glm::vec3 size) {
    return collision->add_shape(engine::CollisionShape::box(t, size));
}

int World::col_tris(const std::vector<glm::vec3>& tris) {
    if (tris.empty()) return -1;
    return collision->add_shape(engine::CollisionShape::triangles(tris));
}

int World::col_flat_floor() {
    return collision->add_shape(engine::CollisionShape::plane({0, 1, 0}, 0.0f));
}

// The modulo joins the last point back to the first, so four points give four quads, or eight
// triangles.
int World::col_wall_loop(const std::vector<glm::vec2>& outline, float y0, float y1) {
    std::vector<glm::vec3> tris;
    for (size_t i = 0; i < outline.size(); ++i) {
        glm::vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        tris.insert(tris.end(), {{a.x, y0, a.y}, {b.x, y0, b.y}, {b.x, y1, b.y}});
        tris.insert(tris.end(), {{a.x, y0, a.y}, {b.x, y1, b.y}, {a.x, y1, a.y}});
    }
    return col_tris(tris);
}

std::pair<int, int> World::_obs_cell(glm::vec2 p) {
    // Rounds down rather than toward zero: x = -0.5 falls in cell -1, where a plain cast would
    // merge it into cell 0.
    return {int(std::floor(p.x / OBS_CELL)), int(std::floor(p.y / OBS_CELL))};
}

void World::_add_obstacle(glm::vec2 p, float r, float h, float y0) {
    if (h > 0.0f) col_cyl(p, r, h, y0);
    obstacles.push_back({p.x, p.y, r});
    _obs_grid[_obs_cell(p)].push_back(int(obstacles.size()) - 1);
}

// Obstacles are filed by centre alone, so the 3 x 3 walk finds every overlap as long as obstacle
// radius plus query radius is at most 8 m. A visitor that returns false ends the whole walk.
void World::_visit_obstacles(glm::vec2 p, const std::function<bool(int)>& visit) const {
    auto [cx, cz] = _obs_cell(p);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            auto it = _obs_grid.find({cx + dx, cz + dz});
            if (it == _obs_grid.end()) continue;
            for (int i : it->second) {
                if (!visit(i)) return;
            }
        }
    }
}

bool World::is_clear(glm::vec2 p, float r) const {
    bool clear = true;
    _visit_obstacles(p, [&](int i) {
        const ObstacleCircle& o = obstacles[size_t(i)];
        glm::vec2 d = p - glm::vec2(o.x, o.z);
        float m = o.r + r;
        if (glm::dot(d, d) < m * m) clear = false;
        return clear;
    });
    return clear;
}

glm::vec2 World::push_out(glm::vec2 p, float r) const {
    glm::vec2 q = p;
    _visit_obstacles(p, [&](int i) {
        const ObstacleCircle& o = obstacles[size_t(i)];
        glm::vec2 c(o.x, o.z);
        glm::vec2 d = q - c;
        float m = o.r + r;
        if (glm::dot(d, d) < m * m) {
            // At the obstacle's centre there is no direction to normalize, so the disc leaves
            // along +x.
            if (glm::dot(d, d) < 0.0001f) d = glm::vec2(1.0f, 0.0f);
            q = c + glm::normalize(d) * m;
        }
        return true;
    });
    return q;
}

float World::_seg_dist(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    glm::vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // A zero-length segment counts as the point a. The clamp keeps the nearest point between the
    // ends: for a segment from (0, 0) to (10, 0) and p = (12, 3), t is cut from 1.2 to 1.
    float t = len2 > 0.0f ? glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + ab * t);
}

void World::_merge(Batcher& dst, const Batcher& src, const glm::mat4& t) {
    dst.merge(src, t);
}

float World::_next_decal_y() {
    _decal_y += 0.0025f;
    return _decal_y;
}
