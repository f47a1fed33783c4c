#include "engine/physics/CharacterBody.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Distance kept between the capsule and what it touched, so the next sweep starts outside.
constexpr float SKIN = 0.002f;
constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};

bool finite3(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
glm::vec3 flat(glm::vec3 v) {
    return v - UP * glm::dot(v, UP);
}

}  // namespace

CharacterBody::CharacterBody(std::shared_ptr<PhysicsSpace> space, float radius, float height,
                             glm::vec3 center_offset)
    : _space(std::move(space)), _radius(radius), _height(height), _offset(center_offset) {}

bool CharacterBody::is_floor_normal(glm::vec3 n) const {
    return glm::dot(n, UP) >= std::cos(floor_max_angle) - 1e-5f;
}

std::optional<Hit> CharacterBody::_sweep(glm::vec3 from, glm::vec3 motion) const {
    if (!_space) return std::nullopt;
    glm::vec3 c = from + _offset;
    return _space->sweep_capsule(_radius, _height, c, c + motion, mask);
}

bool CharacterBody::test_move(glm::vec3 from, glm::vec3 motion, Hit* hit) const {
    if (!finite3(from) || !finite3(motion)) return true;
    auto h = _sweep(from, motion);
    if (h && hit) *hit = *h;
    return h.has_value();
}

void CharacterBody::teleport(glm::vec3 p) {
    if (!finite3(p)) return;
    position = p;
    _last_good = p;
    _on_floor = _on_wall = _on_ceiling = false;
    _floor_normal = UP;
    _wall_normal = glm::vec3(0.0f);
    _contacts.clear();
}

glm::vec3 CharacterBody::move_and_slide(double dt) {
    if (!finite3(velocity)) velocity = glm::vec3(0.0f);
    if (!finite3(position)) position = _last_good;
    _contacts.clear();
    double t = std::isfinite(dt) && dt > 0.0 ? std::min(dt, MAX_DT) : 0.0;
    if (t > 0.0) {
        int steps = std::max(1, int(std::ceil(t / MAX_STEP_DT - 1e-9)));
        for (int i = 0; i < steps; ++i) _step(float(t / steps));
    }
    _last_good = position;
    return velocity;
}

void CharacterBody::_depenetrate() {
    if (!_space) return;
    for (int iter = 0; iter < 4; ++iter) {
        float deepest = 0.0f;
        glm::vec3 push(0.0f);
        _space->overlap_capsule(_radius, _height, position + _offset, mask, [&](const Hit& h, float depth) {
            if (depth > deepest) {
                deepest = depth;
                push = h.normal;
            }
        });
        if (deepest <= 0.0f || !finite3(push)) return;
        position += push * (deepest + SKIN);
    }
}

void CharacterBody::_step(float dt) {
    bool was_on_floor = _on_floor;
    glm::vec3 floor_n = _floor_normal;
    _on_floor = _on_wall = _on_ceiling = false;
    _depenetrate();

    glm::vec3 motion = velocity * dt;
    bool rising = glm::dot(velocity, UP) > 0.0f;
    if (was_on_floor && !rising) {
        // Grounded: the horizontal motion follows the floor; the pull into it is left to the snap.
        glm::vec3 h = flat(motion);
        float len = glm::length(h);
        motion = h;
        if (floor_constant_speed && len > 1e-7f) {
            glm::vec3 along = h - floor_n * glm::dot(h, floor_n);
            if (glm::length(along) > 1e-7f) motion = glm::normalize(along) * len;
        }
    }
    bool idle = glm::length(flat(velocity)) < 0.01f;

    for (int i = 0; i < max_slides; ++i) {
        float len = glm::length(motion);
        if (len < 1e-6f) break;
        auto hit = _sweep(position, motion);
        if (!hit) {
            position += motion;
            break;
        }
        position += motion * hit->fraction + hit->normal * SKIN;
        _contacts.push_back(*hit);
        glm::vec3 n = hit->normal;
        glm::vec3 rest = motion * (1.0f - hit->fraction);
        if (is_floor_normal(n)) {
            _on_floor = true;
            _floor_normal = n;
            if (glm::dot(velocity, UP) < 0.0f) velocity = flat(velocity);
            // Landing or standing on a slope with no will to move: stop instead of sliding down it.
            if (floor_stop_on_slope && idle) break;
            rest = flat(rest);
            float rl = glm::length(rest);
            glm::vec3 along = rest - n * glm::dot(rest, n);
            rest = (floor_constant_speed && glm::length(along) > 1e-7f) ? glm::normalize(along) * rl : along;
        } else if (glm::dot(n, -UP) >= std::cos(floor_max_angle) - 1e-5f) {
            _on_ceiling = true;
            if (glm::dot(velocity, n) < 0.0f) velocity -= n * glm::dot(velocity, n);
            rest -= n * glm::dot(rest, n);
        } else {
            _on_wall = true;
            _wall_normal = n;
            // On the ground a wall is treated as upright, so sliding along it never climbs it, and the
            // push into it leaves the velocity. In the air only the motion turns along the wall: the
            // velocity is what the character steers with, and cutting it at every touch would bleed off
            // the speed it needs to round a column and land on the far side.
            glm::vec3 wn = n;
            if (_on_floor || was_on_floor) {
                glm::vec3 f = flat(n);
                if (glm::length(f) > 1e-4f) wn = glm::normalize(f);
                if (glm::dot(velocity, wn) < 0.0f) velocity -= wn * glm::dot(velocity, wn);
            }
            rest -= wn * glm::dot(rest, wn);
            if (glm::dot(rest, n) < 0.0f) rest -= n * glm::dot(rest, n);
        }
        motion = rest;
    }

    if (!_on_floor && was_on_floor && glm::dot(velocity, UP) <= 0.0f) _snap_to_floor();
    if (_on_floor && glm::dot(velocity, UP) < 0.0f) velocity = flat(velocity);
}

void CharacterBody::_snap_to_floor() {
    auto hit = _sweep(position, -UP * floor_snap_length);
    if (!hit || !is_floor_normal(hit->normal)) return;
    position += -UP * (floor_snap_length * hit->fraction) + UP * SKIN;
    _on_floor = true;
    _floor_normal = hit->normal;
}

}  // namespace engine
