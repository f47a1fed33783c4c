#pragma once
// The play messages the game server sends, as typed records: parsed from the wire with every default,
// clamp and required field applied (client side), and written back to the wire (stand-in server side).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"

// Row counts of the client's tables, for clamping tiers, indices and look items read from the wire.
struct TableSizes {
    int magnets = 0, bags = 0, hats = 0, shoes = 0, shirts = 0, pants = 0, pets = 0;
};

// [hat, shoes, shirt, pants, [pet type per slot]]; a pet type outside the table is -1.
struct PlayerLook {
    int hat = 0, shoes = 0, shirt = 0, pants = 0;
    bool has_pets = false;  // without item 4 the pets stay as they were
    std::vector<int> pets;
};

struct PlayerInfo {
    int64_t sid = 0;
    std::string name;
    double x = 0, z = 0, yaw = 0;
    int magnet = -1;
    double h = 0;
    int bag = 0;
    bool has_look = false;  // only lists of more than 11 items carry one
    PlayerLook look;
};

struct PoseRow {
    int64_t sid = 0;
    double x = 0, z = 0, yaw = 0;
    int64_t ct = 0;
    double h = 0;
};

struct PullAck {
    int64_t seq = 0;
    bool ok = false;
};

struct GhostPull {
    int64_t sid = 0;
    int64_t spot = 0;
};

struct WirePet {
    int64_t uid = 0;
    int type = 0;
    bool operator==(const WirePet&) const = default;
};

// Absent keys that default to "the client's current value" stay empty here; the mirror fills them.
struct StateRecord {
    int magnet = 0, bag_tier = 0, hat = 0, shoes = 0, shirt = 0, pants = 0;
    int own[4] = {0, 0, 0, 0};  // magnet, bag, hat, shoes; defaults to the equipped tiers
    double money = 0;
    int pet_slots = -1;
    std::optional<std::vector<std::string>> roles;
    std::vector<int64_t> pet_pos;
    std::vector<WirePet> pets;
    std::vector<int64_t> chests;
    std::optional<double> total;
    std::optional<int64_t> rebirths;
    std::optional<double> tokens;
    std::vector<int> biomes = {0};
    int64_t bag_n = 0;
    double bag_v = 0;
};

// Seconds until ready by key: gift index as decimal text, "fest", "piggy", "ram", "ore", "bell".
using CooldownMap = std::map<std::string, double>;

struct WelcomeMessage {
    int64_t sid = 0;
    std::string room;
    std::string name;
    std::string level = "main";
    std::optional<std::string> econ;
    std::optional<int64_t> proto;
    StateRecord st;
    double pos_x = 0, pos_z = 1.5;
    CooldownMap gifts;
    std::map<int64_t, double> cd;  // resting coin spot -> seconds until it respawns
    std::vector<PlayerInfo> players;
};

struct SnapshotMessage {
    std::vector<PoseRow> p;
    std::vector<GhostPull> L;
    bool has_acks = false;
    std::vector<PullAck> a;
    bool has_bag = false;
    int64_t bag_n = 0;
    double bag_v = 0;
};

// "gr", "fr", "pbr", "rfr", "ber", "omr" and (without amount) "bsr".
struct RewardReply {
    bool ok = false;
    double amount = 0;
    double cd = 0;
    int64_t id = 0;  // "gr" only
};

struct PlayerProfile {
    std::string name;
    int64_t avatar = 0;
    int64_t joined = 0;
    bool vip = false;
    PlayerLook look{0, 0, 0, 0, true, {}};
    int magnet = -1;
    int bag = -1;
    double total = 0;
    int64_t rebirths = 0;
    int64_t pets = 0;
    int64_t biomes = 1;
};

struct SidValue {  // "mg", "bg", "em": a connection id and one whole number
    int64_t sid = 0;
    int value = 0;
};

struct LookChange {
    int64_t sid = 0;
    PlayerLook look;
};

struct Teleport {  // "tp" of another player
    int64_t sid = 0;
    double x = 0, z = 0;
};

struct PlaceReply {  // "tpr" and "rbr"
    bool ok = false;
    double x = 0, z = 0;
};

struct ChestResult {
    int64_t c = 0;
    int pet = 0;
    int64_t u = -1;
};

struct ProfileReply {
    int64_t sid = 0;
    bool present = false;  // false when "p" is not a map (the player has left)
    PlayerProfile p;
};

struct ReportReply {
    int64_t sid = 0;
    bool ok = false;
    std::string err;
};

class ServerMessages {
public:
    // Positions and heights beyond this are refused as garbage rather than drawn.
    static constexpr double MAX_COORD = 1.0e6;
    // Lists of a state record (pets, chests, biomes) longer than this are cut; so are roles past MAX_ROLES.
    static constexpr size_t MAX_LIST = 10000;
    static constexpr size_t MAX_ROLES = 64;
    // Pet slots never exceed this; a longer slot list would make every coin's value walk it.
    static constexpr size_t MAX_SLOTS = 64;
    // Pet uids are cut to this, so that a new uid one above the largest still fits; counts likewise.
    static constexpr int64_t MAX_UID = 1000000000;
    static constexpr int64_t MAX_COUNT = 1000000000;

    // One frame's text to a map; nullopt for anything but a JSON object (the frame is ignored).
    static std::optional<engine::Json> decode(std::string_view text);

    // Each parser returns nullopt (one log line naming the type) when a required field is missing or bad.
    static std::optional<WelcomeMessage> welcome(const engine::Json& m, const TableSizes& t);
    static std::optional<StateRecord> state(const engine::Json& st, const TableSizes& t);
    static SnapshotMessage snapshot(const engine::Json& m);
    // "s" a: [seq, 1 or 0] pairs (true also accepts); a row that is not a list of two with a whole seq is
    // skipped.
    static std::vector<PullAck> pull_acks(const engine::Json& a);
    static std::optional<PlayerInfo> player_info(const engine::Json& row, const TableSizes& t);
    static std::optional<PlayerLook> look(const engine::Json& k, const TableSizes& t);
    static std::optional<PoseRow> pose_row(const engine::Json& row);
    static std::optional<PlayerProfile> profile(const engine::Json& p, const TableSizes& t);

    static std::optional<PlayerInfo> join(const engine::Json& m, const TableSizes& t);         // "j"
    static std::optional<int64_t> leave(const engine::Json& m);                                // "l"
    static std::optional<SidValue> magnet(const engine::Json& m, const TableSizes& t);         // "mg"
    static std::optional<SidValue> bag(const engine::Json& m, const TableSizes& t);            // "bg"
    static std::optional<LookChange> look_change(const engine::Json& m, const TableSizes& t);  // "lk"
    static std::optional<SidValue> emote(const engine::Json& m);                               // "em"
    static std::optional<Teleport> teleport(const engine::Json& m);                            // "tp"
    static std::optional<PlaceReply> teleport_reply(const engine::Json& m);                    // "tpr"
    static std::optional<StateRecord> state_message(const engine::Json& m,
                                                    const TableSizes& t);   // "st", "rs"
    static std::optional<std::string> level(const engine::Json& m);         // "lvl"
    static std::optional<ChestResult> chest_result(const engine::Json& m);  // "ocr"
    static RewardReply reward(const engine::Json& m);           // every reward reply; no required field
    static PlaceReply rebirth_reply(const engine::Json& m);     // "rbr"
    static std::optional<int64_t> pong(const engine::Json& m);  // "po"
    static ProfileReply profile_reply(const engine::Json& m, const TableSizes& t);  // "pf"
    static ReportReply report_reply(const engine::Json& m);                         // "rp"
    static std::vector<int64_t> blocks(const engine::Json& m);                      // "bl"

    // Parses a message of any type with the parser above; false when it would be ignored. For the fuzz
    // target and the benchmark: every field of every type gets read.
    static bool parse_any(const engine::Json& m, const TableSizes& t);

    // The wire forms, written by the stand-in server.
    static engine::Json to_json(const StateRecord& st);
    static engine::Json to_json(const PlayerLook& look);
    static engine::Json to_json(const PlayerInfo& info);
    static engine::Json to_json(const PlayerProfile& p);
    static engine::Json to_json(const WelcomeMessage& w);
};
