// The scene's side of the play connection that needs no scene node: the pose-update and ping pace, the
// status line's text, and what a welcome asks of the scene (another level, a new economy, the update
// notice), decided before anything of it is applied.
#pragma once

#include <string>

#include "services/PoseSender.h"
#include "services/ServerMessages.h"

class PlayZone {
public:
    // The status line for a connection state (Net::Status); online_mode is Net.enabled.
    static std::string net_text(int status, bool online_mode, bool update_available);

    // The level a name stands for in this client: "tutorial", or the live world for anything else.
    static std::string normalise_level(const std::string& lv);

    struct WelcomePlan {
        bool switch_level = false;  // nothing else of the welcome is applied
        std::string level;          // the level to switch to
        bool fetch_economy = false;
        std::string econ;  // the server economy's hash to fetch
        bool update_available = false;
        bool first = false;  // the scene's first welcome: place the player
    };
    // Also marks the first welcome as taken when the welcome is applied.
    WelcomePlan plan_welcome(const WelcomeMessage& w, const std::string& level, const std::string& econ_hash,
                             int proto);

    PoseSender pose;
    bool first_welcome = true;
};
