/*
 * Builds the tutorial island from the "tutorial" level of the economy file. build() parses that
 * level into _lvl and _coins first, because _load_lobby takes the sell pad and shops from _lvl,
 * and _keep_clear tests points against both. Only then are the island, water and lobby made.
 */
#include "worlds/TutorialWorld.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace {

ShopZone zone_of(const engine::Json& z) {
    return {glm::vec2(float(engine::jreal(z, "x", 0.0)), float(engine::jreal(z, "z", 0.0))),
            float(engine::jreal(z, "r", 0.0)), engine::jstr(z, "title", "")};
}

}  // namespace

TutorialWorld::TutorialWorld() {
    name = "TutorialWorld";
}

const std::vector<IslandCircle>& TutorialWorld::ISLAND() {
    static const std::vector<IslandCircle> island = {{0, 1, 12.0f}, {-6, 7, 7.0f}, {6, 7, 7.0f}};
    return island;
}

void TutorialWorld::build() {
    rng.seed(SEED);
    auto text = engine::read_file(engine::data_path("data/economy.json"));
    auto econ = text ? engine::json_parse(*text) : std::nullopt;
    const engine::Json* lvl =
        econ ? engine::jobj(engine::jget(engine::jget(*econ, "levels"), "tutorial")) : nullptr;
    if (!lvl) engine::log("world", "tutorial: no \"levels\".\"tutorial\" in the economy file");
    // An empty object stands in for a missing level, so the later lookups still have an object to
    // search and the build goes on.
    _lvl = lvl ? *lvl : engine::Json::object();
    _coins.clear();
    const engine::Json* points = engine::jarr(_lvl, "points");
    for (size_t i = 0; i < engine::jlen(points); ++i) {
        const engine::Json* row = engine::jat(points, i);
        if (engine::jlen(row) < 2) continue;
        _coins.push_back({float(engine::jreal(engine::jat(row, 0), 0.0)),
                          float(engine::jreal(engine::jat(row, 1), 0.0)),
                          int(engine::jint(engine::jat(row, 2), 0, 0, 1 << 20))});
    }
    // Must come before _build_island, which is handed islands[0].
    _set_islands({ISLAND()});
    lobby_circles = 0;
    _load_lobby();
    col_flat_floor();
    _build_water();
    _build_island(islands[0]);
    _build_lobby();
}

// The base class runs first, so its sell pad stays when the level has no "sell" block. Shops are
// cleared in either case, so only those of the level remain.
void TutorialWorld::_load_lobby() {
    World::_load_lobby();
    if (const engine::Json* sell = engine::jobj(engine::jget(_lvl, "sell"))) {
        deposit_pos = glm::vec2(float(engine::jreal(sell, "x", 0.0)), float(engine::jreal(sell, "z", 0.0)));
        deposit_r = float(engine::jreal(sell, "r", 2.3));
    }
    shops.clear();
    if (const engine::Json* s = engine::jobj(engine::jget(_lvl, "shops"))) {
        for (auto it = s->begin(); it != s->end(); ++it) shops.push_back({it.key(), zone_of(it.value())});
    }
}

// True when p is too close to a coin or to the start. With a margin of 0.5 a coin blocks points
// nearer than 1.6 and the start those nearer than 2.5; a point exactly at the limit is free.
bool TutorialWorld::_keep_clear(glm::vec2 p, float margin) const {
    for (const CoinSpot& c : _coins) {
        if (glm::distance(p, glm::vec2(c.x, c.z)) < 1.1f + margin) return true;
    }
    const engine::Json* spawn = engine::jarr(_lvl, "spawn");
    if (engine::jlen(spawn) >= 2) {
        glm::vec2 s(float(engine::jreal(engine::jat(spawn, 0), 0.0)),
                    float(engine::jreal(engine::jat(spawn, 1), 0.0)));
        if (glm::distance(p, s) < 2.0f + margin) return true;
    }
    return false;
}
