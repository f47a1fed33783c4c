#pragma once
// One-sided flat unit faces for small details that are only ever seen from one side (a fan on a card, a
// light on a front, vent squares on a tile): the square from -0.5 to +0.5 in x and z and the regular
// polygon of radius 1, both at y 0 facing +y, at full brightness. Placed with Batcher::add like Low's shapes.
#include "kits/FacetShape.h"

class FlatFace {
public:
    // 2 triangles.
    static const FacetShape& square();
    // seg - 2 triangles; seg is clamped to at least 3.
    static const FacetShape& disc(int seg);
};
