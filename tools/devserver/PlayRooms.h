#pragma once
// The stand-in's play rooms: a play connection is welcomed into a room of its zone (a new room when every
// one is full) with its account's rule core, is told each change of its state, and sees the others' poses,
// pulls and looks. What players are told waits in an outbox that goes out once the accounts file holds
// what it confirms.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AccountStore.h"
#include "PlayRoom.h"
#include "RoomPlayer.h"
#include "ServerTransport.h"
#include "engine/core/Json.h"

class ClaimJudge;
class RuleCores;

class PlayRooms {
public:
    using ConnId = ServerTransport::ConnId;
    using SendText = std::function<void(ConnId, std::string)>;
    using CloseConn = std::function<void(ConnId, int code)>;

    static constexpr double SNAPSHOT_EVERY = 0.1;
    // The websocket close code "try again later": the client reconnects after its back-off.
    static constexpr int CLOSE_TRY_AGAIN = 1013;

    struct Settings {
        int room_capacity = 20;
        std::string admins_file;  // account ids with the admin role, one a line (read at every connection)
        bool admin_all = false;   // every account is an administrator (local play)
    };

    // send_text and close_conn are the owner's, read at each use (the owner sets them after construction).
    PlayRooms(Settings settings, AccountStore& store, const RuleCores& cores, const ClaimJudge& judge,
              const SendText& send_text, const CloseConn& close_conn);
    ~PlayRooms();

    // The live world's coin spots from the coin-point file (none without one), the tutorial island's from
    // the economy's tutorial level.
    void load_spots(const engine::Json* points);
    size_t spot_count() const { return _main_spots.size(); }

    // A play connection opened (its target carries the token, the zone and the client's version) or ended.
    void open(ConnId id, const std::string& target);
    void closed(ConnId id);
    // Sends the snapshots when their time has come, and whatever waits.
    void tick();

    RoomPlayer* player(ConnId id);
    PlayRoom* room_of(const RoomPlayer& p);
    RoomPlayer* by_sid(const PlayRoom& room, int64_t sid);
    size_t player_count() const { return _players.size(); }

    void send(ConnId id, const engine::Json& msg);
    void to_room(const PlayRoom& room, const engine::Json& msg, ConnId except);
    // Sends what waits, once the accounts file holds it.
    void deliver();
    // After a message: a changed state is told and stored, claims are stored.
    void after_action(RoomPlayer& p);
    // The player's block list as the connection ids of its room.
    void send_blocks(RoomPlayer& p);
    engine::Json profile(const RoomPlayer& p) const;
    // Closes every play connection of the account.
    void close_account(const std::string& account_id, int code);
    void save_all();

    // The state record without the parts that the snapshots carry (backpack) or that change with every coin.
    static engine::Json state_key(const engine::Json& st);

private:
    PlayRoom& _room_for(const std::string& zone);
    bool _is_admin(const std::string& account_id) const;
    void _drop_unstored();
    void _leave(ConnId id, bool save);
    void _tell_changes(RoomPlayer& p);
    void _save_progress(RoomPlayer& p);
    void _snapshot(PlayRoom& room);
    engine::Json _player_info(const RoomPlayer& p) const;
    engine::Json _look(const RoomPlayer& p) const;

    Settings _settings;
    AccountStore& _store;
    const RuleCores& _cores;
    const ClaimJudge& _judge;
    const SendText& _send_text;
    const CloseConn& _close_conn;
    std::vector<PlayRoom::Spot> _main_spots, _tut_spots;
    std::map<std::string, PlayRoom> _rooms;
    std::map<ConnId, RoomPlayer> _players;
    int64_t _next_sid = 1;
    double _next_snapshot = 0;
    int _room_serial = 0;
    std::vector<std::pair<ConnId, std::string>> _outbox;
};
