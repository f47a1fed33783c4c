#pragma once
// The play messages the client sends: builders for the client, and safe readers of the same messages for
// the stand-in server (which trusts none of them).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"

struct PullClaim {
    int64_t spot = 0;
    int64_t seq = 0;
};

// "u": the pose travels whole or not at all; claims when any wait.
struct PoseUpdate {
    bool has_pose = false;
    double x = 0, z = 0, y = 0, h = 0;
    int64_t ct = 0;
    std::vector<PullClaim> p;
};

struct KindTier {      // "b", "eq"
    std::string kind;  // "magnet", "bag", "hat" or "shoes"
    int64_t tier = 0;
};

class ClientMessages {
public:
    static engine::Json pose_update(const PoseUpdate& u);
    static engine::Json ping(int64_t client_ms);
    static engine::Json emote(int64_t e);
    static engine::Json gift(int64_t id);
    // "fc", "pb", "rf", "om", "bs", "rb", "tp", "d": the type alone.
    static engine::Json bare(std::string_view type);
    static engine::Json bell_end(int64_t score);
    static engine::Json buy(std::string_view kind, int64_t tier);
    static engine::Json equip(std::string_view kind, int64_t tier);
    static engine::Json unlock_biome(int64_t b);
    static engine::Json buy_chest(int64_t c);
    static engine::Json open_chest(int64_t c);
    static engine::Json pet_equip(int64_t uid, bool on);
    static engine::Json pet_slot(int64_t slot, int64_t uid);
    static engine::Json outfit(int64_t shirt, int64_t pants);
    static engine::Json admin(std::string_view op, double amount = 0.0);
    static engine::Json profile(int64_t sid);
    static engine::Json block(int64_t sid, bool on);
    static engine::Json report(int64_t sid, std::string_view reason);

    // Readers for the server: nullopt when a field is missing, of the wrong type or not finite.
    static std::optional<PoseUpdate> read_pose_update(const engine::Json& m);
    static std::optional<KindTier> read_kind_tier(const engine::Json& m);  // "b" and "eq"
    // A whole-number field that must be present ("g" id, "ub" b, "bc"/"oc" c, "pf" sid, ...).
    static std::optional<int64_t> read_int(const engine::Json& m, std::string_view key);
    static bool is_admin_op(std::string_view op);
    static bool is_report_reason(std::string_view reason);
};
