#pragma once
// The pose-update and ping timing of the play connection: what goes out each frame while connected.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Json.h"
#include "services/ClientMessages.h"

class PoseSender {
public:
    static constexpr double SEND_INTERVAL = 0.1;
    static constexpr double PING_INTERVAL = 2.0;
    static constexpr double MIN_MOVE = 0.02;

    struct Pose {
        double x = 0, z = 0, yaw = 0, h = 0;
    };

    // One frame: while offline the waiting claims are dropped and nothing goes out (timers keep their
    // values); otherwise a ping every PING_INTERVAL and an update every SEND_INTERVAL when it carries
    // anything.
    std::vector<engine::Json> tick(double dt, bool online, const Pose& pose, int64_t client_ms);

    // One "u": the pose when forced or moved, the waiting claims; nullopt when it would carry nothing.
    std::optional<engine::Json> build(bool force, const Pose& pose, int64_t client_ms);

    void add_claim(int64_t spot, int64_t seq) { _claims.push_back({spot, seq}); }
    size_t waiting_claims() const { return _claims.size(); }
    // The next update carries the pose (after a welcome, a placement, a resync).
    void forget_sent() { _sent_x = std::numeric_limits<double>::infinity(); }

private:
    double _send_timer = 0, _ping_timer = 0;
    double _sent_x = std::numeric_limits<double>::infinity(), _sent_z = 0, _sent_yaw = 0, _sent_h = 0;
    std::vector<PullClaim> _claims;
};
