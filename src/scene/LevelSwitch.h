// A change of level: one at a time (a second request while one runs is dropped), an optional 3 s
// celebration while play goes on, then the level recorded and saved, sounds stopped, the play zone left
// and the scene rebuilt, two frames apart. Every wait is bound to the scene that asked, so nothing runs
// once that scene is gone.
#pragma once

#include <functional>
#include <string>

namespace engine {
class Object;
}

class LevelSwitch {
public:
    static constexpr double CELEBRATE_SEC = 3.0;

    struct Steps {
        std::function<void()> celebrate;                 // banner, sound, pulse
        std::function<void(const std::string&)> commit;  // Game.level, the save and the look cache
        std::function<void()> stop_sounds;
        std::function<void()> leave_and_reload;  // Net.leave, then the new scene
    };

    // false when a switch already runs (this one is ignored).
    bool request(const engine::Object* scene, const std::string& level, bool celebrate, Steps steps);
    bool switching() const { return _switching; }

private:
    bool _switching = false;
};
