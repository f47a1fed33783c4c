/*
 * Turns the meadow's coin and gift spots and the areas of its small games into a JSON document,
 * writes such a document as text, and compares two of them. Positions are rounded to two decimals
 * on the way in, so a document built from the world can be compared with one read back from its
 * text. The comparison covers rows and landmarks but not "ver", so a changed version number alone
 * does not make two documents differ. Writing and comparing both walk the LANDMARKS list, so a
 * landmark whose name is not in it is neither written nor compared.
 */
#include "worlds/MeadowCoinPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "worlds/BlockLands.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/GiantPiggy.h"
#include "worlds/MeadowWorld.h"

namespace {

// Rounded to the centimetre, written without a trailing ".0" for whole numbers.
engine::Json cm(float v) {
    const double r = std::round(double(v) * 100.0) / 100.0;
    // v must be finite, since infinity would pass this test and has no int64_t value. 12.004
    // becomes the integer 12, and 12.346 becomes 12.35.
    if (r == std::trunc(r)) return engine::Json(int64_t(r));
    return engine::Json(r);
}

std::string num(const engine::Json& v) {
    char buf[32];
    if (v.is_number_integer()) {
        std::snprintf(buf, sizeof buf, "%lld", (long long)v.get<int64_t>());
    } else {
        // Fractions get two digits, so 2.5 is written as 2.50; values from cm() lose nothing by
        // it.
        std::snprintf(buf, sizeof buf, "%.2f", v.get<double>());
    }
    return buf;
}

std::string row(const engine::Json& r) {
    std::string s = "[";
    for (size_t i = 0; i < r.size(); ++i) s += (i ? ", " : "") + num(r[i]);
    return s + "]";
}

// [x, z, reach, biome] of a circle around c holding every point of pts (plus pad); null when c is unset.
engine::Json landmark(const MeadowWorld& w, glm::vec2 c, const std::vector<glm::vec2>& pts, float pad) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return nullptr;
    // With no points the reach is pad alone, as for the bell. The piggy's single point, offset by
    // (2.9, 3.6), gives 4.62.
    float reach = 0.0f;
    for (glm::vec2 p : pts) reach = std::max(reach, glm::length(p - c));
    return engine::Json::array({cm(c.x), cm(c.y), cm(reach + pad), w.biome_at(c)});
}

// The small games where the game scene plays them: on the piggy bank's back, on a RAM table, on an ore block,
// landing beside the bell, and anywhere in the exchange hall during a bull run.
engine::Json landmarks(const MeadowWorld& w) {
    engine::Json out = engine::Json::object();
    const glm::vec2 piggy{w.piggy().piggy_pos.x, w.piggy().piggy_pos.z};
    out["piggy"] = landmark(w, piggy, {piggy + glm::vec2(2.9f, 3.6f)}, 0.0f);
    const glm::vec2 ram{w.datacenter().ram_pos.x, w.datacenter().ram_pos.z};
    std::vector<glm::vec2> tables;
    for (const RamTable& t : w.datacenter().ram_tables) tables.push_back({t.pos.x, t.pos.z});
    const float table_reach = glm::length(glm::vec2(Datacenter::RAM_TABLE.x, Datacenter::RAM_TABLE.z)) * 0.5f;
    out["ram"] = landmark(w, ram, tables, table_reach + 0.3f);
    const glm::vec2 ore{w.blocks().ore_pos.x, w.blocks().ore_pos.z};
    std::vector<glm::vec2> blocks;
    for (const OreBlock& b : w.blocks().ore_blocks) blocks.push_back({b.pos.x, b.pos.z});
    out["ore"] = landmark(w, ore, blocks, 1.2f);
    out["bell"] = out["bell_hall"] = nullptr;
    if (w.bull) {
        const BullMarket& m = *w.bull;
        out["bell"] = landmark(w, {m.bell_pos.x, m.bell_pos.z}, {}, 2.4f);
        const std::vector<glm::vec2> corners = {
            BullMarket::P(BullMarket::uw(BullMarket::VF), BullMarket::VF),
            BullMarket::P(BullMarket::ue(BullMarket::VF), BullMarket::VF),
            BullMarket::P(BullMarket::uw(BullMarket::VB), BullMarket::VB),
            BullMarket::P(BullMarket::ue(BullMarket::VB), BullMarket::VB)};
        glm::vec2 mid{0.0f};
        for (glm::vec2 c : corners) mid += c * 0.25f;
        // The hall's corners do not depend on the bell, so the bell's position is what decides
        // whether the hall is listed.
        if (std::isfinite(m.bell_pos.x)) out["bell_hall"] = landmark(w, mid, corners, 1.0f);
    }
    // Unset landmarks are removed rather than stored as null. erase() returns the next iterator,
    // so the loop steps forward itself only where it keeps an entry.
    for (auto it = out.begin(); it != out.end();) it = it->is_null() ? out.erase(it) : std::next(it);
    return out;
}

}  // namespace

engine::Json MeadowCoinPoints::make(MeadowWorld& w, int64_t ver) {
    engine::Json f = engine::Json::object();
    f["ver"] = ver;
    engine::Json pts = engine::Json::array();
    for (const CoinSpot& s : w.coin_spots()) {
        engine::Json r = engine::Json::array({cm(s.x), cm(s.z)});
        // A two-element row implies type 0; other types add a third element.
        if (s.type != 0) r.push_back(s.type);
        pts.push_back(std::move(r));
    }
    engine::Json gifts = engine::Json::array();
    for (const GiftSpot& g : w.gift_spots())
        gifts.push_back(engine::Json::array({cm(g.x), cm(g.y), cm(g.z)}));
    f["points"] = std::move(pts);
    f["gifts"] = std::move(gifts);
    f["landmarks"] = landmarks(w);
    return f;
}

namespace {

bool same_row(const engine::Json& rx, const engine::Json& ry) {
    if (!rx.is_array() || !ry.is_array() || rx.size() != ry.size()) return false;
    for (size_t k = 0; k < rx.size(); ++k) {
        if (!rx[k].is_number() || !ry[k].is_number()) return false;
        // Both sides are read as doubles, so an integer 3 equals 3.0. The tolerance is far below
        // the 0.01 rounding step and absorbs only conversion noise.
        if (std::abs(rx[k].get<double>() - ry[k].get<double>()) > 1e-6) return false;
    }
    return true;
}

}  // namespace

bool MeadowCoinPoints::same_rows(const engine::Json& a, const engine::Json& b) {
    for (const char* key : {"points", "gifts"}) {
        const engine::Json* x = engine::jarr(a, key);
        const engine::Json* y = engine::jarr(b, key);
        // A list missing from either side, or from both, counts as a difference. Rows are then
        // matched by position, so the same spots in another order differ too.
        if (!x || !y || x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!same_row((*x)[i], (*y)[i])) return false;
    }
    const engine::Json* la = engine::jobj(a, "landmarks");
    const engine::Json* lb = engine::jobj(b, "landmarks");
    for (const char* name : LANDMARKS) {
        const engine::Json* x = engine::jget(la, name);
        const engine::Json* y = engine::jget(lb, name);
        // A landmark absent from both sides counts as equal; one present on a single side does
        // not.
        if (!x != !y || (x && !same_row(*x, *y))) return false;
    }
    return true;
}

std::string MeadowCoinPoints::text(const engine::Json& file) {
    std::string s = "{\n  \"ver\": " + std::to_string(engine::jint(engine::jget(file, "ver"), 1)) + ",\n";
    for (const char* key : {"points", "gifts"}) {
        s += std::string("  \"") + key + "\": [\n";
        const engine::Json* rows = engine::jarr(file, key);
        for (size_t i = 0; rows && i < rows->size(); ++i)
            s += "    " + row((*rows)[i]) + (i + 1 < rows->size() ? ",\n" : "\n");
        s += "  ],\n";
    }
    s += "  \"landmarks\": {";
    const engine::Json* marks = engine::jobj(file, "landmarks");
    bool first = true;
    for (const char* name : LANDMARKS)
        if (const engine::Json* r = engine::jget(marks, name)) {
            s += std::string(first ? "\n" : ",\n") + "    \"" + name + "\": " + row(*r);
            first = false;
        }
    // If first is still true, no landmark was written, and the braces close on the same line as an
    // empty object.
    return s + (first ? "}\n}\n" : "\n  }\n}\n");
}
