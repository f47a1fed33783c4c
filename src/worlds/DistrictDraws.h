#pragma once
// The random draws of a district of the meadow, taken from the meadow's one stream in the forms the
// world's own helpers give them (the same calls, so the build's draws keep their order).
#include "engine/core/Random.h"

class DistrictDraws {
protected:
    explicit DistrictDraws(engine::Rng& rng) : _rng(rng) {}

    float _uniform(float a, float b) { return float(_rng.randf_range(a, b)); }
    float _unit() { return float(_rng.randf()); }
    int _int(int a, int b) { return int(_rng.randi_range(a, b)); }

    engine::Rng& _rng;
};
