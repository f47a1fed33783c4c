#pragma once
// Draws every shown remote figure with one instanced mesh per part-mesh key, so the number of draws
// follows the variety of outfits in view, not the number of players. It stands at the world origin,
// unturned and unscaled, so a part node's world transform serves as its instance transform.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Node3D.h"

class Player;

class Crowd : public engine::Node3D {
public:
    static constexpr int START_CAPACITY = 16;

    Crowd();

    // Redraws all shown remote figures of the list; called once a frame after every figure was ticked.
    void update(const std::vector<Player*>& remotes);

    // For tests, tools and the benchmark.
    engine::MultiMeshInstance3D* set_for(const std::string& key) const;
    const std::map<std::string, engine::MultiMeshInstance3D*>& sets() const { return _sets; }
    int drawn_sets() const;

private:
    engine::MultiMeshInstance3D* _fetch(const std::string& key, int need);

    // The part-mesh keys of one look (hat, shoes, shirt, pants, magnet, backpack): made once per look seen,
    // so that a frame of many figures builds no strings.
    struct Parts {
        std::vector<std::string> body, legs, arm_l, arm_r, magnet, pack;
    };
    const Parts& _parts(const Player& p);

    std::map<std::string, engine::MultiMeshInstance3D*> _sets;
    std::map<std::array<int, 6>, Parts> _looks;
};
