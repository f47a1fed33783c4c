#pragma once
// A player on a play connection: its rule core (a headless Game), where the server believes it is, and what
// it was last told.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ServerTransport.h"
#include "engine/core/Json.h"

class Game;

// Destroyed where Game is a complete type (the rooms' own file).
struct RoomPlayer {
    ServerTransport::ConnId conn = 0;
    int64_t sid = 0;
    std::string account;
    std::string room;
    std::unique_ptr<Game> game;
    double x = 0, z = 0, yaw = 0, h = 0;
    double judged_at = 0;  // server time of the last accepted position
    bool pose_cut = false;
    int64_t ct = 0;
    bool moved = false;
    bool welcomed = false;
    double pull_budget = 2.0, pull_at = 0;
    std::vector<std::pair<int64_t, int>> acks;
    bool bag_dirty = false;
    double bell_since = -1;
    engine::Json last_state, last_look;
    int last_magnet = -2, last_bag = -2;
    // Changes of the rule core's state, counted by its notifications, and the count last told; a message
    // that changed nothing (a pose, a ping) costs the same whatever the player owns.
    uint64_t revision = 0, told_revision = 0;
    bool claims_unsaved = false;  // claims fill the backpack without counting (the snapshots carry it)
};
