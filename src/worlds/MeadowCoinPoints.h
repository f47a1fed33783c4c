#pragma once
// The packaged coin-point file ("data/coin_points.json") as the meadow generates it: "ver", "points"
// rows [x, z] or [x, z, coin type] (the type left out when 0), "gifts" rows [x, y, z] and "landmarks", a row
// [x, z, reach, biome] per small game ("piggy", "ram", "ore", "bell", "bell_hall"): the circle within which
// a player can play it and the biome it stands in. Centimetres. The game and the stand-in server read the
// same rows, so the row order is the spots' ids; readers that know no "landmarks" ignore them.
#include "engine/core/Json.h"

class MeadowWorld;

class MeadowCoinPoints {
public:
    static constexpr const char* LANDMARKS[] = {"piggy", "ram", "ore", "bell", "bell_hall"};

    // The file's rows from the built world's coin_spots(), gift_spots() and landmarks, with the given
    // version.
    static engine::Json make(MeadowWorld& w, int64_t ver);
    // True when both hold the same "points", "gifts" and "landmarks" rows ("ver" is not compared).
    static bool same_rows(const engine::Json& a, const engine::Json& b);
    // The file's text: one row per line, so a change reads as a diff of rows.
    static std::string text(const engine::Json& file);
};
