#include "worlds/MeadowCoinPoints.h"

#include <cmath>
#include <cstdio>

#include "worlds/MeadowWorld.h"

namespace {

// Rounded to the centimetre, written without a trailing ".0" for whole numbers.
engine::Json cm(float v) {
    const double r = std::round(double(v) * 100.0) / 100.0;
    if (r == std::trunc(r)) return engine::Json(int64_t(r));
    return engine::Json(r);
}

std::string num(const engine::Json& v) {
    char buf[32];
    if (v.is_number_integer()) {
        std::snprintf(buf, sizeof buf, "%lld", (long long)v.get<int64_t>());
    } else {
        std::snprintf(buf, sizeof buf, "%.2f", v.get<double>());
    }
    return buf;
}

std::string row(const engine::Json& r) {
    std::string s = "[";
    for (size_t i = 0; i < r.size(); ++i) s += (i ? ", " : "") + num(r[i]);
    return s + "]";
}

}  // namespace

engine::Json MeadowCoinPoints::make(MeadowWorld& w, int64_t ver) {
    engine::Json f = engine::Json::object();
    f["ver"] = ver;
    engine::Json pts = engine::Json::array();
    for (const CoinSpot& s : w.coin_spots()) {
        engine::Json r = engine::Json::array({cm(s.x), cm(s.z)});
        if (s.type != 0) r.push_back(s.type);
        pts.push_back(std::move(r));
    }
    engine::Json gifts = engine::Json::array();
    for (const GiftSpot& g : w.gift_spots())
        gifts.push_back(engine::Json::array({cm(g.x), cm(g.y), cm(g.z)}));
    f["points"] = std::move(pts);
    f["gifts"] = std::move(gifts);
    return f;
}

bool MeadowCoinPoints::same_rows(const engine::Json& a, const engine::Json& b) {
    for (const char* key : {"points", "gifts"}) {
        const engine::Json* x = engine::jarr(a, key);
        const engine::Json* y = engine::jarr(b, key);
        if (!x || !y || x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i) {
            const engine::Json& rx = (*x)[i];
            const engine::Json& ry = (*y)[i];
            if (!rx.is_array() || !ry.is_array() || rx.size() != ry.size()) return false;
            for (size_t k = 0; k < rx.size(); ++k) {
                if (!rx[k].is_number() || !ry[k].is_number()) return false;
                if (std::abs(rx[k].get<double>() - ry[k].get<double>()) > 1e-6) return false;
            }
        }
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
        s += std::string("  ]") + (std::string(key) == "points" ? ",\n" : "\n");
    }
    return s + "}\n";
}
