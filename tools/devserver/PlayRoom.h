#pragma once
// One play room of a zone: its members (up to the room capacity) share its coin spots, and see each other's
// pulls as ghosts in the next snapshot.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ServerTransport.h"

struct PlayRoom {
    struct Spot {
        double x = 0, z = 0;
        int type = 0;
        bool known = false;  // position known to the server (distance judged)
        double respawn_at = 0;
        int64_t taker = 0;  // sid of the player who took it last
    };

    std::string name, zone;
    std::vector<Spot> spots;
    std::set<ServerTransport::ConnId> members;
    std::vector<std::pair<int64_t, int64_t>> ghosts;  // [sid, spot] since the last snapshot
};
