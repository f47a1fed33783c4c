// What the play scene's screens (HUD, minimap, name tags, profile card) read of the scene root: the
// local player, the other players, the camera and the nodes the minimap's picture leaves out. The game
// scene's root derives from it; the screens reach it as the HUD's parent. The pointers name nodes the
// scene root owns (directly or through the scene tree) and are cleared by it before those go.
#pragma once

#include <map>
#include <vector>

#include "engine/render/Node3D.h"

class Player;
class Hud;
class Crowd;

class SceneRoot : public engine::Node3D {
public:
    using engine::Node3D::Node3D;

    Player* player = nullptr;          // the local player, placed once the scene (or the welcome) puts it
    std::map<int, Player*> remotes;    // connection id -> the figure of another player of the play zone
    engine::Camera3D* cam = nullptr;   // the play camera
    Hud* hud = nullptr;                // the HUD, a direct child of the scene root
    Crowd* crowd = nullptr;            // draws every shown remote figure
    std::map<int, bool> blocked_sids;  // changed only by a "bl" message; shared with the profile card
    bool ui_hidden = false;

    // The 3D nodes the minimap's top-down picture leaves out. Never fails.
    virtual std::vector<engine::Node3D*> minimap_hide_nodes() = 0;
    // Hides or shows the whole HUD layer (and the performance overlay with it); same value: nothing.
    virtual void set_ui_hidden(bool v) = 0;
};
