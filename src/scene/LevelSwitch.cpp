/*
 * Chains the steps of a level change through waits tied to the scene, with the steps copied into
 * each closure so they outlive the call.
 */
#include "scene/LevelSwitch.h"

#include "engine/core/Loop.h"

bool LevelSwitch::request(const engine::Object* scene, const std::string& level, bool celebrate, Steps s) {
    if (_switching) return false;
    // Nothing here clears it, so one object grants one switch.
    _switching = true;
    auto finish = [scene, level, s] {
        if (s.commit) s.commit(level);
        engine::after_frames(1, scene, [scene, s] {
            if (s.stop_sounds) s.stop_sounds();
            engine::after_frames(1, scene, [s] {
                if (s.leave_and_reload) s.leave_and_reload();
            });
        });
    };
    if (celebrate) {
        if (s.celebrate) s.celebrate();
        engine::after(CELEBRATE_SEC, scene, finish);
    } else {
        finish();
    }
    return true;
}
