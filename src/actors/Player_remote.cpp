// Remote figures: pose samples of another player replayed a fixed delay behind the sender's clock,
// interpolated between samples and extrapolated briefly past the newest.
#include <algorithm>
#include <cmath>

#include "actors/Player.h"
#include "engine/core/Clock.h"
#include "kits/Angles.h"

namespace {

// Finite as the float the figure keeps it as (1e300 is a double but no float).
bool fits(double v) {
    return std::isfinite(v) && std::isfinite(float(v));
}

double clock_ms() {
    return engine::clock().now() * 1000.0;
}

// The signed turn from a to b along the shorter arc.
float shortest_turn_d(float a, float b) {
    double d = std::fmod(double(b) - double(a), 2.0 * PI_D);
    if (d > PI_D) d -= 2.0 * PI_D;
    if (d < -PI_D) d += 2.0 * PI_D;
    return float(d);
}

}  // namespace

void Player::add_sample(double x, double z, double yaw, double ct, double h) {
    // Poses come from other clients through the server: a value that is not a number is refused whole.
    if (!fits(x) || !fits(z) || !fits(yaw) || !std::isfinite(ct) || !fits(h)) return;
    const double now = clock_ms();
    const double off = now - ct;
    if (!_samples.empty()) {
        const Sample& newest = _samples.back();
        // Stamped from beyond any backlog the sender could have built up: a stamp like that would hold
        // every later pose back as "older", freezing the figure.
        if (ct - newest.ct > (now - _newest_arrival) + FUTURE_LIMIT_MS) return;
        if (ct <= newest.ct) {
            // Far behind the newest kept stamp: the kept ones are what is wrong (a bogus first stamp or
            // a sender whose clock started again), so the replay starts afresh from this one.
            if (ct < newest.ct - RESTART_GAP_MS) {
                _samples.clear();
                _have_offset = false;
            } else {
                return;
            }
        }
    }
    if (!_have_offset || off < _offset) {
        _offset = off;
        _have_offset = true;
    } else {
        _offset += (off - _offset) * 0.005;
    }
    const Sample s{ct, float(x), float(z), float(yaw), float(h)};
    if (!_samples.empty() && ct > _samples.back().ct + 350.0) {
        Sample hold = _samples.back();
        hold.ct = ct - SEND_MS;
        _samples.push_back(hold);
        if (_samples.size() > MAX_SAMPLES) _samples.pop_front();
    }
    _samples.push_back(s);
    if (_samples.size() > MAX_SAMPLES) _samples.pop_front();
    _newest_arrival = now;
}

void Player::snap_to(double x, double z, double yaw, double h) {
    if (!fits(x) || !fits(z)) return;
    if (!fits(yaw)) yaw = 0.0;
    if (!fits(h)) h = 0.0;
    _samples.clear();
    _have_offset = false;
    _offset = 0.0;
    position = {float(x), float(h), float(z)};
    if (model) model->rotation.y = float(yaw);
    _last_pos = position;
    vel = glm::vec3(0.0f);
}

void Player::set_shown(bool v) {
    if (v == shown) return;
    shown = v;
    visible = v;
}

void Player::remote_tick(double delta) {
    const float dt = _safe_dt(delta);
    _t += dt;
    _remote_update(dt);
    if (shown) _animate(dt);
}

void Player::_remote_update(float dt) {
    if (_samples.empty()) return;
    const double t = clock_ms() - _offset - INTERP_DELAY_MS;
    while (_samples.size() > 2 && _samples[1].ct <= t) _samples.pop_front();
    float x, z, h, yaw;
    if (_samples.size() >= 2 && t <= _samples[1].ct) {
        const Sample& a = _samples[0];
        const Sample& b = _samples[1];
        const float k = float(std::clamp((t - a.ct) / std::max(b.ct - a.ct, 1.0), 0.0, 1.0));
        x = a.x + (b.x - a.x) * k;
        z = a.z + (b.z - a.z) * k;
        h = a.h + (b.h - a.h) * k;
        yaw = a.yaw + shortest_turn_d(a.yaw, b.yaw) * k;
    } else {
        const Sample& n = _samples.back();
        x = n.x;
        z = n.z;
        h = n.h;
        yaw = n.yaw;
        if (_samples.size() >= 2) {
            const Sample& p = _samples[_samples.size() - 2];
            const double span = std::max(n.ct - p.ct, 1.0);
            const double ahead = std::clamp(t - n.ct, 0.0, MAX_EXTRAPOLATE_MS);
            x += float((n.x - p.x) / span * ahead);
            z += float((n.z - p.z) / span * ahead);
        }
    }
    position = {x, h, z};
    if (model) {
        float& my = model->rotation.y;
        my += shortest_turn_d(my, yaw) * (1.0f - std::exp(-16.0f * dt));
    }
    vel = (position - _last_pos) / std::max(dt, 0.001f);
    _last_pos = position;
}
