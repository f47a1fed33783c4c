#pragma once
// The stand-in's judging of what a player claims, each from where the player can really be: its poses
// against its running speed, its coin claims against the spots of its room, and the live world's rewards
// (gift boxes, the festival chest, the small games at their landmarks, the opening bell, the sell pad).
// The player's rule core pays; the judge decides whether it is asked.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PlayRoom.h"
#include "RoomPlayer.h"
#include "engine/core/Json.h"

class Game;
struct PoseUpdate;
struct ShopDef;

class ClaimJudge {
public:
    static constexpr double TOUCH_RANGE = 6.0;  // metres to a gift, pad or small game
    static constexpr double BELL_GRACE = 5.0;   // seconds after a bull run's time for its score to arrive

    // The gift boxes and the small games' landmarks of the coin-point file.
    void load_places(const engine::Json& points);
    size_t gift_count() const { return _gifts.size(); }
    size_t landmark_count() const { return _landmarks.size(); }

    // "u": the pose, cut to the player's reach, then the pull claims it carries (acknowledged with the next
    // snapshot).
    void pose_update(RoomPlayer& p, PlayRoom& room, const PoseUpdate& u) const;
    // The replies to the rewards: "gr" (none for a box that does not exist), "fr", "pbr", "rfr", "omr", and
    // the opening bell's start "bsr" and end "ber".
    std::optional<engine::Json> open_gift(RoomPlayer& p, const PlayRoom& room,
                                          std::optional<int64_t> id) const;
    engine::Json open_fest(RoomPlayer& p, const PlayRoom& room) const;
    engine::Json open_piggy(RoomPlayer& p, const PlayRoom& room) const;
    engine::Json feed_ram(RoomPlayer& p, const PlayRoom& room) const;
    engine::Json mine_ore(RoomPlayer& p, const PlayRoom& room) const;
    engine::Json start_bell(RoomPlayer& p, const PlayRoom& room) const;
    engine::Json end_bell(RoomPlayer& p, const PlayRoom& room, std::optional<int64_t> score) const;
    // "d": the backpack sells on the level's sell pad only.
    void deposit(RoomPlayer& p) const;

    // The sell pad of the player's level (a level's own, else the lobby's).
    static const ShopDef& sell_pad(const Game& g);

private:
    static constexpr double CLAIM_SLACK = 4.0;  // metres beyond the magnet's range (latency)
    // Pose judging: the running speed times this, plus a few metres for frames that arrive bunched.
    static constexpr double POSE_SPEED_SLACK = 1.25;
    static constexpr double POSE_SLACK = 1.5;
    static constexpr double RESPAWN_RADIUS = 3.0;  // metres around the spawn that a fall respawns onto

    // Where a small game is played in the live world: a circle and the biome it stands in.
    struct Landmark {
        double x = 0, z = 0, r = 0;
        int biome = 0;
    };

    void _judge_pose(RoomPlayer& p, double x, double z) const;
    void _claim(RoomPlayer& p, PlayRoom& room, int64_t spot, int64_t seq) const;
    static bool _near(const RoomPlayer& p, double x, double z, double r);
    static bool _in_live_world(const RoomPlayer& p, const PlayRoom& room);
    bool _at_landmark(const RoomPlayer& p, const PlayRoom& room, const std::string& name) const;

    std::vector<std::array<double, 3>> _gifts;
    std::map<std::string, Landmark> _landmarks;  // an unknown landmark pays nobody
};
