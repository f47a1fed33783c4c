#pragma once
// The stand-in game server's rules: REST account calls (AccountApi), play rooms per zone (PlayRooms) whose
// messages (PlayMessages) are judged (ClaimJudge) and applied by the client's own offline rule core, one
// headless Game per player (RuleCores). Transport-free: the socket layer hands requests and frames in and
// takes frames and closes out.
#include <cstddef>
#include <functional>
#include <string>

#include "AccountApi.h"
#include "AccountStore.h"
#include "AnalyticsCapture.h"
#include "ClaimJudge.h"
#include "PlayMessages.h"
#include "PlayRooms.h"
#include "RuleCores.h"
#include "ServerTransport.h"
#include "engine/core/Json.h"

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
    size_t player_count() const { return _rooms.player_count(); }
    AccountStore& accounts() { return _store; }

private:
    Options _opt;
    RuleCores _cores;
    AnalyticsCapture _capture;
    ClaimJudge _judge;
    AccountStore _store;
    PlayRooms _rooms;
    PlayMessages _messages;
    AccountApi _api;
};
