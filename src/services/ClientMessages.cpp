/*
 * Builds the JSON messages of the client and reads fields back out of received ones. Each builder
 * puts the message type under "t" and its values under short keys, which both ends must spell
 * alike. The readers do not look at "t", so the caller picks the reader by type first. They share
 * finite(), and malformed input gives nullopt instead of a partly filled result.
 */
#include "services/ClientMessages.h"

#include <cmath>

using engine::Json;

namespace {

// Keeps two decimals, which shortens the text of frequent messages: 3.14159 becomes 3.14.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Missing, non-numeric and non-finite values all give nullopt, so the readers need a single check.
// Integers pass through double and are exact up to 2^53.
std::optional<double> finite(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

Json ClientMessages::pose_update(const PoseUpdate& u) {
    Json m = {{"t", "u"}};
    // The five pose fields are written together or not at all, which is what read_pose_update()
    // demands. Claims are independent of them, so a message may carry either, both or neither.
    if (u.has_pose) {
        m["x"] = round2(u.x);
        m["z"] = round2(u.z);
        m["y"] = round2(u.y);
        m["h"] = round2(u.h);
        m["ct"] = u.ct;
    }
    if (!u.p.empty()) {
        Json claims = Json::array();
        for (auto& c : u.p) claims.push_back(Json::array({c.spot, c.seq}));
        m["p"] = claims;
    }
    return m;
}

Json ClientMessages::ping(int64_t client_ms) {
    return {{"t", "pi"}, {"c", client_ms}};
}
Json ClientMessages::emote(int64_t e) {
    return {{"t", "em"}, {"e", e}};
}
Json ClientMessages::gift(int64_t id) {
    return {{"t", "g"}, {"id", id}};
}
Json ClientMessages::bare(std::string_view type) {
    return {{"t", std::string(type)}};
}
Json ClientMessages::bell_end(int64_t score) {
    // A negative score is sent as 0.
    return {{"t", "be"}, {"n", score < 0 ? 0 : score}};
}
Json ClientMessages::buy(std::string_view kind, int64_t tier) {
    return {{"t", "b"}, {"id", std::string(kind)}, {"tier", tier}};
}
Json ClientMessages::equip(std::string_view kind, int64_t tier) {
    return {{"t", "eq"}, {"id", std::string(kind)}, {"tier", tier}};
}
Json ClientMessages::unlock_biome(int64_t b) {
    return {{"t", "ub"}, {"b", b}};
}
Json ClientMessages::buy_chest(int64_t c) {
    // Carries "open": true, unlike open_chest(), which sends only the chest under its own type.
    return {{"t", "bc"}, {"c", c}, {"open", true}};
}
Json ClientMessages::open_chest(int64_t c) {
    return {{"t", "oc"}, {"c", c}};
}
Json ClientMessages::pet_equip(int64_t uid, bool on) {
    return {{"t", "pe"}, {"u", uid}, {"on", on}};
}
Json ClientMessages::pet_slot(int64_t slot, int64_t uid) {
    return {{"t", "ps"}, {"s", slot}, {"u", uid}};
}
Json ClientMessages::outfit(int64_t shirt, int64_t pants) {
    return {{"t", "cz"}, {"s", shirt}, {"p", pants}};
}
Json ClientMessages::admin(std::string_view op, double amount) {
    // The amount counts for "money" alone; other operations send 0.0 whatever the caller passed.
    return {{"t", "adm"}, {"op", std::string(op)}, {"amount", op == "money" ? amount : 0.0}};
}
Json ClientMessages::profile(int64_t sid) {
    return {{"t", "pf"}, {"sid", sid}};
}
Json ClientMessages::block(int64_t sid, bool on) {
    return {{"t", "blk"}, {"sid", sid}, {"on", on}};
}
Json ClientMessages::report(int64_t sid, std::string_view reason) {
    return {{"t", "rp"}, {"sid", sid}, {"reason", std::string(reason)}};
}

std::optional<PoseUpdate> ClientMessages::read_pose_update(const Json& m) {
    if (!m.is_object()) return std::nullopt;
    PoseUpdate u;
    auto x = finite(engine::jget(m, "x"));
    auto z = finite(engine::jget(m, "z"));
    auto y = finite(engine::jget(m, "y"));
    auto h = finite(engine::jget(m, "h"));
    auto ct = finite(engine::jget(m, "ct"));
    bool any = x || z || y || h || ct;
    if (any) {
        // A partial pose rejects the whole message: x and z without y, h and ct give nullopt. With
        // none of the five the message is still valid and has_pose stays false.
        if (!(x && z && y && h && ct)) return std::nullopt;
        u.has_pose = true;
        u.x = *x;
        u.z = *z;
        u.y = *y;
        u.h = *h;
        u.ct = engine::to_int_clamped(*ct, 0);
    }
    if (const Json* p = engine::jget(m, "p")) {
        if (!p->is_array()) return std::nullopt;
        for (const Json& c : *p) {
            auto spot = finite(engine::jat(&c, 0));
            auto seq = finite(engine::jat(&c, 1));
            // One bad claim discards the entire update, including a good pose and the claims read
            // before it.
            if (!spot || !seq) return std::nullopt;
            u.p.push_back({engine::to_int_clamped(*spot, -1), engine::to_int_clamped(*seq, -1)});
        }
    }
    return u;
}

std::optional<KindTier> ClientMessages::read_kind_tier(const Json& m) {
    std::string kind = engine::jstr(m, "id", "");
    // Kinds are matched exactly, case included, against this closed list; the tier just has to be
    // a finite number.
    if (kind != "magnet" && kind != "bag" && kind != "hat" && kind != "shoes") return std::nullopt;
    auto tier = read_int(m, "tier");
    if (!tier) return std::nullopt;
    return KindTier{kind, *tier};
}

// nullopt keeps a missing or unusable field apart from a real 0.
std::optional<int64_t> ClientMessages::read_int(const Json& m, std::string_view key) {
    auto v = finite(engine::jget(m, key));
    if (!v) return std::nullopt;
    return engine::to_int_clamped(*v, 0);
}

// A new operation has to be added here as well, as any name not listed is refused.
bool ClientMessages::is_admin_op(std::string_view op) {
    return op == "fill" || op == "money" || op == "mini" || op == "fest" || op == "reset";
}

bool ClientMessages::is_report_reason(std::string_view reason) {
    return reason == "name" || reason == "cheating" || reason == "harassment" || reason == "other";
}
