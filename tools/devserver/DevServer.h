#pragma once
// The stand-in game server's rules: REST account calls, play rooms per zone, and every play message judged
// by the client's own offline rule core (one headless Game per player). Transport-free: the socket layer
// hands requests and frames in and takes frames and closes out.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "AnalyticsCapture.h"
#include "RuleCores.h"
#include "ServerTransport.h"
#include "engine/core/Json.h"
#include "services/EconomyData.h"

class Game;

class DevServer {
public:
    using ConnId = ServerTransport::ConnId;

    struct Options {
        std::string data_dir;
        std::string econ_path;    // "" = the packaged data/economy.json
        std::string points_path;  // "" = the packaged data/coin_points.json
        std::string admins_file;  // account ids with the admin role, one a line (read at every connection)
        bool admin_all = false;   // every account is an administrator (local play)
        int room_capacity = 20;
        // What the analytics capture keeps on disk at most; the oldest batches are dropped first.
        size_t analytics_max_files = 2000;
        size_t analytics_max_bytes = size_t(64) << 20;
    };

    static constexpr double SNAPSHOT_EVERY = 0.1;
    static constexpr double CLAIM_SLACK = 4.0;  // metres beyond the magnet's range (latency)
    static constexpr double TOUCH_RANGE = 6.0;  // metres to a gift, pad or small game
    static constexpr int MAX_REPORTS = 5;
    static constexpr double BELL_GRACE = 5.0;  // seconds after a bull run's time for its score to arrive
    // Pose judging: the running speed times this, plus a few metres for frames that arrive bunched.
    static constexpr double POSE_SPEED_SLACK = 1.25;
    static constexpr double POSE_SLACK = 1.5;
    static constexpr double RESPAWN_RADIUS = 3.0;
    // The websocket close code "try again later": the client reconnects after its back-off.
    static constexpr int CLOSE_TRY_AGAIN = 1013;

    explicit DevServer(Options opt);
    ~DevServer();

    // Economy, coin points and the account file; false when the economy cannot be read.
    bool load();

    // The outgoing side, set by the owner.
    std::function<void(ConnId, std::string)> send_text;
    std::function<void(ConnId, int code)> close_conn;

    HttpResponseOut http(const HttpRequestIn& req);
    // The play connection's path, with or without the API's "/v1"; a websocket upgrade elsewhere is refused.
    static bool is_play_target(const std::string& target);
    void ws_open(ConnId id, const std::string& target);
    void ws_message(ConnId id, const std::string& text);
    void ws_closed(ConnId id);
    // Every few milliseconds: snapshots, deferred rule notifications, the accounts file.
    void tick();

    int proto() const { return _cores.proto(); }
    // The hash the welcome announces for the economy that GET /economy serves.
    const std::string& econ_hash() const { return _cores.econ_hash(); }
    // Analytics batches taken by POST /batch/ since start, and their events; each batch is kept as one file
    // in <data>/analytics/.
    int analytics_batches() const { return _capture.batches(); }
    int analytics_events() const { return _capture.events(); }
    static constexpr const char* ANALYTICS_DIR = "analytics";
    size_t player_count() const { return _players.size(); }
    AccountStore& accounts() { return _store; }

private:
    struct Spot {
        double x = 0, z = 0;
        int type = 0;
        bool known = false;  // position known to the server (distance judged)
        double respawn_at = 0;
        int64_t taker = 0;  // sid of the player who took it last
    };
    // Where a small game is played in the live world: a circle and the biome it stands in.
    struct Landmark {
        double x = 0, z = 0, r = 0;
        int biome = 0;
    };
    struct Room {
        std::string name, zone;
        std::vector<Spot> spots;
        std::set<ConnId> members;
        std::vector<std::pair<int64_t, int64_t>> ghosts;  // [sid, spot] since the last snapshot
    };
    struct Player {
        ConnId conn = 0;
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

    HttpResponseOut _rest(const std::string& method, const std::string& path, DevAccount* acc,
                          const engine::Json& body);
    engine::Json _account_json(const DevAccount& a);
    void _send(ConnId id, const engine::Json& msg);
    void _deliver();
    void _drop_unstored();
    void _leave(ConnId id, bool save);
    void _to_room(const Room& room, const engine::Json& msg, ConnId except);
    Room& _room_for(const std::string& zone);
    bool _is_admin(const std::string& account_id) const;
    void _handle(Player& p, const engine::Json& m);
    void _claim(Player& p, Room& room, int64_t spot, int64_t seq);
    void _after_action(Player& p);
    void _tell_changes(Player& p);
    void _save_progress(Player& p);
    void _send_blocks(Player& p);
    engine::Json _player_info(const Player& p) const;
    engine::Json _look(const Player& p) const;
    engine::Json _profile(const Player& p) const;
    Player* _by_sid(const Room& room, int64_t sid);
    bool _near(const Player& p, double x, double z, double r) const;
    bool _in_live_world(const Player& p, const Room& room) const;
    bool _at_landmark(const Player& p, const Room& room, const std::string& name) const;
    void _judge_pose(Player& p, double x, double z);

    Options _opt;
    RuleCores _cores;
    AnalyticsCapture _capture;
    std::vector<Spot> _main_spots, _tut_spots;
    std::vector<std::array<double, 3>> _gifts;
    std::map<std::string, Landmark> _landmarks;  // an unknown landmark pays nobody
    AccountStore _store;
    std::map<std::string, Room> _rooms;
    std::map<ConnId, Player> _players;
    std::map<std::string, int> _reports_by;  // reports sent by each account since the server started
    int64_t _next_sid = 1;
    double _next_snapshot = 0;
    int _room_serial = 0;
    std::vector<std::pair<ConnId, std::string>> _outbox;
};
