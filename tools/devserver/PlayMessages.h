#pragma once
// What each play message asks, answered in the player's room: poses, claims and rewards are judged by the
// ClaimJudge, purchases, equipment and the outfit go to the player's rule core, and profiles, blocks and
// reports to the rooms and the accounts. A message of an unknown type or with a missing field does nothing.
#include <map>
#include <string>

#include "AccountStore.h"
#include "PlayRoom.h"
#include "RoomPlayer.h"
#include "engine/core/Json.h"

class ClaimJudge;
class PlayRooms;

class PlayMessages {
public:
    static constexpr int MAX_REPORTS = 5;  // per account while the server runs

    PlayMessages(PlayRooms& rooms, const ClaimJudge& judge, AccountStore& store);

    void handle(RoomPlayer& p, const engine::Json& m);

private:
    void _rebirth(RoomPlayer& p, PlayRoom& room);
    void _teleport(RoomPlayer& p, const PlayRoom& room);
    void _admin(RoomPlayer& p, const engine::Json& m);
    void _block(RoomPlayer& p, const PlayRoom& room, const engine::Json& m);
    void _report(RoomPlayer& p, const PlayRoom& room, const engine::Json& m);

    PlayRooms& _rooms;
    const ClaimJudge& _judge;
    AccountStore& _store;
    std::map<std::string, int> _reports_by;  // reports sent by each account since the server started
};
