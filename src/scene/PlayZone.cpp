#include "scene/PlayZone.h"

#include "services/Net.h"

std::string PlayZone::net_text(int status, bool online_mode, bool update_available) {
    switch (status) {
        case Net::ONLINE:
            return update_available ? "Update available!" : "";
        case Net::REPLACED:
            return "Playing on another device";
        case Net::OUTDATED:
            return "New version available - please update the game!";
        case Net::AUTH:
        case Net::CONNECTING:
        case Net::IDLE:
            return "Connecting...";
        default:
            return online_mode ? "Offline - reconnecting..." : "";
    }
}

std::string PlayZone::normalise_level(const std::string& lv) {
    return lv == "tutorial" ? "tutorial" : "main";
}

PlayZone::WelcomePlan PlayZone::plan_welcome(const WelcomeMessage& w, const std::string& level,
                                             const std::string& econ_hash, int proto) {
    WelcomePlan p;
    // Both sides normalised: a level name this client reads as the one it already plays must not
    // reload the scene, or every welcome would reload it again.
    std::string lv = normalise_level(w.level);
    if (lv != normalise_level(level)) {
        p.switch_level = true;
        p.level = lv;
        return p;
    }
    if (w.econ && *w.econ != econ_hash) {
        p.fetch_economy = true;
        p.econ = *w.econ;
    }
    p.update_available = w.proto.value_or(proto) > proto;
    p.first = first_welcome;
    first_welcome = false;
    return p;
}
