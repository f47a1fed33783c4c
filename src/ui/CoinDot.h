// A coin face: rim, face and a bar in between, for the coin types of a biome.
#pragma once

#include <string>

#include "engine/ui/Control.h"

class CoinDot : public engine::Control {
public:
    CoinDot();
    std::string face = "ffd23f";
    std::string rim = "e39a12";
    void draw(engine::Canvas& c) override;
};
