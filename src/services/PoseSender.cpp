#include "services/PoseSender.h"

#include <cmath>

std::vector<engine::Json> PoseSender::tick(double dt, bool online, const Pose& pose, int64_t client_ms) {
    std::vector<engine::Json> out;
    if (!online) {
        _claims.clear();
        return out;
    }
    _ping_timer += dt;
    if (_ping_timer >= PING_INTERVAL) {
        _ping_timer = 0;
        out.push_back(ClientMessages::ping(client_ms));
    }
    _send_timer += dt;
    if (_send_timer < SEND_INTERVAL) return out;
    _send_timer = 0;
    if (auto u = build(false, pose, client_ms)) out.push_back(std::move(*u));
    return out;
}

std::optional<engine::Json> PoseSender::build(bool force, const Pose& pose, int64_t client_ms) {
    PoseUpdate u;
    double h = std::round(pose.h * 100.0) / 100.0;
    double dx = pose.x - _sent_x, dz = pose.z - _sent_z, dy = pose.yaw - _sent_yaw;
    double dist = std::isfinite(_sent_x) ? std::sqrt(dx * dx + dz * dz + dy * dy) : INFINITY;
    // A broken pose (not a number) stays home: the server would refuse the whole update, claims and all.
    bool finite =
        std::isfinite(pose.x) && std::isfinite(pose.z) && std::isfinite(pose.yaw) && std::isfinite(h);
    // a small tolerance so that a move of exactly MIN_MOVE is not lost to rounding
    if (finite && (force || dist >= MIN_MOVE - 1e-9 || std::abs(h - _sent_h) >= MIN_MOVE - 1e-9)) {
        _sent_x = pose.x;
        _sent_z = pose.z;
        _sent_yaw = pose.yaw;
        _sent_h = h;
        u.has_pose = true;
        u.x = pose.x;
        u.z = pose.z;
        u.y = pose.yaw;
        u.h = h;
        u.ct = client_ms;
    }
    u.p.swap(_claims);
    if (!u.has_pose && u.p.empty()) return std::nullopt;
    return ClientMessages::pose_update(u);
}
