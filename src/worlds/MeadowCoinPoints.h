#pragma once
// The packaged coin-point file ("data/coin_points.json") as the meadow generates it: "ver", "points"
// rows [x, z] or [x, z, coin type] (the type left out when 0) and "gifts" rows [x, y, z], centimetres.
// The game and the stand-in server read the same rows, so the row order is the spots' ids.
#include "engine/core/Json.h"

class MeadowWorld;

class MeadowCoinPoints {
public:
    // The file's rows from the built world's coin_spots() and gift_spots(), with the given version.
    static engine::Json make(MeadowWorld& w, int64_t ver);
    // True when both hold the same "points" and "gifts" rows ("ver" is not compared).
    static bool same_rows(const engine::Json& a, const engine::Json& b);
    // The file's text: one row per line, so a change reads as a diff of rows.
    static std::string text(const engine::Json& file);
};
