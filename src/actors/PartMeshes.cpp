/*
 * Turns a key such as "hat3" into a mesh: the trailing digits are a row of the game's tables, the
 * rest names the kind of part. get and caster share one path that looks in its own cache first and
 * builds on a miss, the caster with the batcher's coarse flag set. bind runs before each cache
 * lookup, so meshes built for another Game are dropped first, and an economy change empties the
 * caches too. A failed build yields an empty mesh, never null, so callers test the surface count.
 */
#include "actors/PartMeshes.h"

#include <cctype>
#include <limits>

#include "engine/core/Object.h"
#include "engine/render/Mesh.h"
#include "kits/BackpackModels.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/MagnetModels.h"
#include "kits/OutfitModels.h"
#include "kits/PetModels.h"
#include "services/Services.h"

namespace {

struct CacheState {
    // std::less<> lets find take a string_view, so a hit builds no string.
    std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> meshes, casters;
    std::map<int, float> mag_back;
    engine::Weak<Game> game;  // the instance the entries were built from
};

CacheState& state() {
    static CacheState s;
    return s;
}

template <class Row>
bool valid_row(const std::vector<Row>& table, int i) {
    return i >= 0 && i < int(table.size());
}

glm::vec4 col_of(const std::string& hex, glm::vec4 def = glm::vec4(1.0f)) {
    return ColorOps::hex(hex, def);
}

}  // namespace

// Cuts the digits off the end: "pack12" gives "pack", and a key without digits comes back whole.
// The cast matters because isdigit is undefined for negative char values.
std::string PartMeshes::kind_of(std::string_view key) {
    size_t end = key.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(key[end - 1]))) --end;
    return std::string(key.substr(0, end));
}

int PartMeshes::index_of(std::string_view key) {
    size_t end = key.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(key[end - 1]))) --end;
    // A key without a number, such as "body", counts as row 0.
    if (end == key.size()) return 0;
    int64_t v = 0;
    for (size_t i = end; i < key.size(); ++i) {
        v = v * 10 + (key[i] - '0');
        // Testing after each digit keeps v far from the int64 limit however long the number is.
        // The -1 then fails valid_row like any other bad row.
        if (v > std::numeric_limits<int>::max()) return -1;
    }
    return int(v);
}

// Drops only the cache's own references; a mesh still held elsewhere lives on. The bound game
// stays, so bind does not connect a second time.
void PartMeshes::clear() {
    state().meshes.clear();
    state().casters.clear();
    state().mag_back.clear();
}

size_t PartMeshes::size() {
    return state().meshes.size();
}

void PartMeshes::bind() {
    Services* s = Services::current();
    if (!s) return;
    Game* g = &s->game();
    CacheState& st = state();
    // A weak reference to a destroyed game no longer equals g, so a new instance is rebound even
    // if it has the same address.
    if (st.game.get() == g) return;
    clear();
    st.game = g;
    // Connected once per Game instance; the connection dies with it.
    g->economy_changed.connect(g, [] { PartMeshes::clear(); });
}

std::shared_ptr<engine::Mesh> PartMeshes::get(std::string_view key) {
    return _fetch(key, false);
}

std::shared_ptr<engine::Mesh> PartMeshes::caster(std::string_view key) {
    return _fetch(key, true);
}

std::shared_ptr<engine::Mesh> PartMeshes::_fetch(std::string_view key, bool coarse) {
    bind();
    auto& cache = coarse ? state().casters : state().meshes;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    bool valid = true;
    std::shared_ptr<engine::Mesh> m;
    if (Services* s = Services::current()) m = _build(s->game(), kind_of(key), index_of(key), coarse, &valid);
    if (!m) m = engine::Mesh::make();
    // A row outside its table is not cached, so the key is tried again next time and works once
    // the table holds that row. An unknown kind does not clear valid, so its empty result is kept.
    if (valid) cache.emplace(std::string(key), m);
    return m;
}

float PartMeshes::magnet_back(int i) {
    // 0.5 is the answer for no magnet, and below also for a mesh without a valid box; otherwise it
    // is the mesh's largest z.
    if (i < 0) return 0.5f;
    bind();
    CacheState& st = state();
    if (auto it = st.mag_back.find(i); it != st.mag_back.end()) return it->second;
    auto m = get("magnet" + std::to_string(i));
    float back = m->aabb().valid ? m->aabb().max.z : 0.5f;
    // Only rows the table holds are remembered; an out-of-range index may become valid later.
    Services* s = Services::current();
    if (s && i < int(s->game().MAGNETS.size())) st.mag_back[i] = back;
    return back;
}

std::shared_ptr<engine::Mesh> PartMeshes::_build(const Game& g, const std::string& kind, int idx, bool coarse,
                                                 bool* valid) {
    Batcher b;
    b.coarse = coarse;
    // Passes the check's result through and clears valid on failure, which tells _fetch not to
    // keep the result.
    auto need = [&](bool ok) {
        if (!ok) *valid = false;
        return ok;
    };
    if (kind == "body") {
        // An h in the kind turns the first flag off and an n the second, so "bodyhn" passes false
        // for both.
        OutfitModels::body(b, true, true);
    } else if (kind == "bodyh") {
        OutfitModels::body(b, false, true);
    } else if (kind == "bodyn") {
        OutfitModels::body(b, true, false);
    } else if (kind == "bodyhn") {
        OutfitModels::body(b, false, false);
    } else if (kind == "arm") {
        OutfitModels::arm(b);
    } else if (kind == "armr") {
        OutfitModels::arm_r(b);
    } else if (kind == "leg") {
        OutfitModels::leg(b);
    } else if (kind == "shirt" || kind == "shirtn" || kind == "sleeve" || kind == "sleever" ||
               kind == "shirtfull") {
        if (!need(valid_row(g.SHIRTS, idx))) return nullptr;
        glm::vec4 c = col_of(g.SHIRTS[size_t(idx)].color);
        if (kind == "shirt") OutfitModels::shirt(b, c, true);
        if (kind == "shirtn") OutfitModels::shirt(b, c, false);
        if (kind == "sleeve") OutfitModels::sleeve(b, c);
        if (kind == "sleever") OutfitModels::sleeve_r(b, c);
        if (kind == "shirtfull") {
            OutfitModels::shirt(b, c, true);
            Batcher extra;
            // A new batcher does not take over the flag from b; without this line a caster would
            // get a full-detail sleeve.
            extra.coarse = coarse;
            OutfitModels::sleeve(extra, c);
            b.merge(extra, Low::xf(OutfitModels::SHOULDER_L));
        }
    } else if (kind == "pants" || kind == "legp" || kind == "pantsfull") {
        if (!need(valid_row(g.PANTS, idx))) return nullptr;
        glm::vec4 c = col_of(g.PANTS[size_t(idx)].color);
        if (kind == "pants") OutfitModels::pants_top(b, c);
        if (kind == "legp") OutfitModels::pants_leg(b, c);
        if (kind == "pantsfull") {
            OutfitModels::pants_top(b, c);
            Batcher extra;
            extra.coarse = coarse;
            OutfitModels::pants_leg(extra, c);
            // One trouser leg is built once and merged twice, at x = -0.17 and 0.17.
            b.merge(extra, Low::xf(glm::vec3(-0.17f, -0.1f, 0.0f)));
            b.merge(extra, Low::xf(glm::vec3(0.17f, -0.1f, 0.0f)));
        }
    } else if (kind == "hat") {
        if (!need(valid_row(g.HATS, idx))) return nullptr;
        const HatDef& r = g.HATS[size_t(idx)];
        OutfitModels::hat(b, r.model, col_of(r.color));
    } else if (kind == "shoe") {
        if (!need(valid_row(g.SHOES, idx))) return nullptr;
        const ShoeDef& r = g.SHOES[size_t(idx)];
        OutfitModels::shoe(b, r.model, col_of(r.color));
    } else if (kind == "pet") {
        if (!need(valid_row(g.PETS, idx))) return nullptr;
        PetModels::build(b, g.PETS[size_t(idx)].row);
    } else if (kind == "chest") {
        if (!need(valid_row(g.CHESTS, idx))) return nullptr;
        PetModels::chest(b, col_of(g.CHESTS[size_t(idx)].color));
    } else if (kind == "magnet") {
        if (!need(valid_row(g.MAGNETS, idx))) return nullptr;
        const MagnetDef& r = g.MAGNETS[size_t(idx)];
        // An empty model name falls back to "horseshoe", and the alpha of both colours is forced
        // to 1.
        MagnetModels::build(b, r.model.empty() ? "horseshoe" : r.model, glm::vec4(r.body.rgb, 1.0f),
                            glm::vec4(r.tip.rgb, 1.0f));
    } else if (kind == "pack") {
        if (!need(valid_row(g.BACKPACKS, idx))) return nullptr;
        const BagDef& r = g.BACKPACKS[size_t(idx)];
        BackpackModels::build(b, r.model.empty() ? "satchel" : r.model,
                              col_of(r.color.empty() ? "b86e3a" : r.color, ColorOps::hex("b86e3a")));
    }
    // Figures are drawn by the dozen; the faces their own parts cover are never seen.
    b.drop_enclosed();
    return b.commit();
}
