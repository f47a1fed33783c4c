#pragma once
// The tutorial: one island of three circles where every new player starts. Its coins, sell pad, shops and
// the spot kept free around the start come from the tutorial level of the packaged economy file.
#include "engine/core/Json.h"
#include "worlds/IslandsWorld.h"

class TutorialWorld : public IslandsWorld {
public:
    static constexpr uint64_t SEED = 20261203;

    TutorialWorld();

    // "levels"."tutorial" of the packaged economy file.
    engine::Json _lvl;
    std::vector<CoinSpot> _coins;

    void build() override;
    void _load_lobby() override;
    std::vector<CoinSpot> coin_spots() override { return _coins; }
    glm::vec4 map_bounds() const override { return glm::vec4(-20.0f, -16.0f, 40.0f, 40.0f); }
    bool _keep_clear(glm::vec2 p, float margin = 0.0f) const override;

    static const std::vector<IslandCircle>& ISLAND();
};
