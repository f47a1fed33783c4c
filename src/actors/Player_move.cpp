// The local figure's frame step: input, turning, the slide move with jumps, step-up and the walkable
// area, falls and respawn.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/Player.h"
#include "actors/TouchStick.h"
#include "engine/physics/CharacterBody.h"
#include "engine/platform/Input.h"
#include "kits/Angles.h"
#include "services/Services.h"

namespace {

// Slack for the step heights: a contact exactly MAX_STEP up is still a step.
constexpr float STEP_EPS = 0.01f;

bool finite2(glm::vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The signed turn along the shorter arc. From 3 to -3 the raw difference is -6, which becomes
// about +0.28 rather than nearly a full turn back.
float shortest_turn(float a, float b) {
    float d = std::fmod(b - a, 2.0f * PI);
    if (d > PI) d -= 2.0f * PI;
    if (d < -PI) d += 2.0f * PI;
    return d;
}

}  // namespace

// Only stores the wish; _physics_move spends it. A press shortly before landing therefore still
// jumps, as long as the buffer has not run out.
void Player::request_jump() {
    if (!input_enabled) return;
    _jump_buf = JUMP_BUFFER;
}

// A target with one bad coordinate is refused whole. Both velocities are cleared so that no fall
// or walk speed carries over, and the body is moved along with the figure.
void Player::teleport(glm::vec3 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    position = p;
    velocity = glm::vec3(0.0f);
    vel = glm::vec3(0.0f);
    if (_body) {
        _body->teleport(p);
        _body->velocity = glm::vec3(0.0f);
    }
}

// The body is made on first need, since the collision space may not exist yet; a false result is
// simply tried again on the next move. The half-height offset makes position mark the feet.
bool Player::_ensure_body() {
    if (_body) return true;
    std::shared_ptr<engine::PhysicsSpace> sp = space ? space : _world_space();
    if (!sp) return false;
    _body = std::make_unique<engine::CharacterBody>(sp, RADIUS, HEIGHT, glm::vec3(0.0f, HEIGHT * 0.5f, 0.0f));
    _body->layer = 2;
    _body->mask = 1;
    // Converts the smallest floor normal y into a slope angle; a value of 0.5, for example, would
    // allow 60 degrees.
    _body->floor_max_angle = std::acos(FLOOR_MIN_NY);
    _body->floor_snap_length = FLOOR_SNAP;
    _body->teleport(position);
    return true;
}

// Later sources replace earlier ones: keys, stick, autopilot, then force_dir. Only the first two
// obey input_enabled. Keys are normalized so diagonals are no faster, while the stick keeps its
// length for slow walking.
glm::vec2 Player::_input_dir() const {
    glm::vec2 dir(0.0f);
    if (input_enabled) {
        engine::Input& in = engine::input();
        dir = {in.get_axis("move_left", "move_right"), in.get_axis("move_up", "move_down")};
        if (glm::length(dir) > 1e-6f) dir = glm::normalize(dir);
        if (TouchStick* js = joystick.get())
            if (finite2(js->output) && glm::length(js->output) > 0.08f) dir = js->output;
    }
    if (_autopilot) {
        const float t = float(_t);
        dir = {std::cos(0.6f * t), 0.6f * std::sin(0.6f * t) - 0.3f};
    }
    if (finite2(force_dir) && (force_dir.x != 0.0f || force_dir.y != 0.0f)) dir = force_dir;
    return finite2(dir) ? dir : glm::vec2(0.0f);
}

void Player::_local_step(double dt) {
    const float d = _safe_dt(dt);
    _t += d;
    const glm::vec2 dir = _input_dir();
    // Full speed comes at a stick length of 0.8, and 0.4 gives half.
    const float strength = std::clamp(1.25f * glm::length(dir), 0.0f, 1.0f);
    glm::vec3 target(0.0f);
    if (glm::length(dir) > 1e-6f) {
        Services* s = Services::current();
        float speed = s ? float(s->game().move_speed()) : 7.0f;
        if (!std::isfinite(speed) || speed < 0.0f) speed = 0.0f;
        target = glm::normalize(glm::vec3(dir.x, 0.0f, dir.y)) * speed * strength;
    }
    // Movement runs on the frame time the body moves by, so a stalled frame neither launches nor
    // sinks the figure.
    const float md = std::min(d, float(engine::CharacterBody::MAX_DT));
    // Steering in the air responds at half the rate it has on the ground.
    const float k = grounded ? 14.0f : 7.0f;
    const float f = 1.0f - std::exp(-k * md);
    velocity.x += (target.x - velocity.x) * f;
    velocity.z += (target.z - velocity.z) * f;
    _physics_move(md);
    // Taken after the slide, so the walk cycle slows when a wall stops the figure. Leaving out y
    // keeps a fall from driving the legs.
    vel = {velocity.x, 0.0f, velocity.z};
    if (model) {
        float& yaw = model->rotation.y;
        if (strength > 0.1f) {
            has_moved = true;
            // Yaw 0 faces -z: direction (0, -1) gives 0 and (1, 0) gives -PI/2.
            yaw += shortest_turn(yaw, std::atan2(-dir.x, -dir.y)) * (1.0f - std::exp(-14.0f * d));
        } else if (std::isfinite(face_yaw)) {
            // Without input the figure turns at half the rate towards face_yaw; a value that is
            // not finite leaves the heading as it is.
            yaw += shortest_turn(yaw, face_yaw) * (1.0f - std::exp(-7.0f * d));
        }
    }
    _animate(d);
}

// One move in fixed order: jump timers, gravity, slide, step-up, landing, walkable area, fall
// check. The jump decision uses grounded from the previous move, which is updated only after the
// slide.
void Player::_physics_move(float dt) {
    _jump_buf -= dt;
    _air_t = grounded ? 0.0f : _air_t + dt;
    // Holding the button renews a tiny buffer on the floor, so the figure jumps again at each
    // landing.
    if (jump_held && grounded) _jump_buf = std::max(_jump_buf, 0.01f);
    if (_jump_buf > 0.0f && _air_t <= COYOTE && velocity.y <= 0.5f) {
        velocity.y = JUMP_V;
        _jump_buf = 0.0f;
        // Puts the air time past the coyote window, so another request in the same flight finds no
        // jump left.
        _air_t = COYOTE + 0.01f;
        if (Services* s = Services::current()) s->sfx().play("jump");
    }
    velocity.y -= GRAVITY * dt;

    const glm::vec3 from = position;
    const bool was_air = !grounded;
    // Kept from before the slide, because the slide may take out the very part that points into
    // the wall, and _try_step needs that direction.
    const glm::vec3 wanted{velocity.x, 0.0f, velocity.z};

    bool on_floor = false;
    if (_ensure_body()) {
        // Someone else placed the figure since the last move (the scene, a respawn): start from there.
        if (_body->position != position) _body->teleport(position);
        _body->velocity = velocity;
        velocity = _body->move_and_slide(dt);
        position = _body->position;
        if (_col_print) {
            for (const auto& h : _body->contacts()) {
                if (std::abs(h.normal.y) >= FLOOR_MIN_NY) continue;  // floors and ceilings
                char at[96] = "null";
                if (h.shape_position)
                    std::snprintf(at, sizeof at, "(%.2f, %.2f, %.2f)", h.shape_position->x,
                                  h.shape_position->y, h.shape_position->z);
                std::printf("[col] pos=(%.2f, %.2f) n=(%.2f, %.2f, %.2f) shape=%s at %s\n", position.x,
                            position.z, h.normal.x, h.normal.y, h.normal.z, engine::shape_kind_name(h.kind),
                            at);
            }
        }
        if (_try_step(wanted, dt, was_air)) velocity.y = 0.0f;
        on_floor = _body->is_on_floor();
    } else {
        // No collision space (no world yet): the figure keeps its height and only slides on the plane.
        position += glm::vec3(velocity.x, 0.0f, velocity.z) * dt;
        velocity.y = 0.0f;
        on_floor = true;
    }

    if (on_floor) {
        velocity.y = std::max(velocity.y, 0.0f);
        // The air time threshold keeps short drops, such as walking off a low edge, from squashing
        // the figure.
        if (was_air && _air_t > 0.25f) _land_squash = 1.0f;
    }
    grounded = on_floor;

    const glm::vec2 now{position.x, position.z};
    // Outside the walkable area the move is cut to one axis so the figure slides along the border.
    // Going from (0, 0) to (1, 1), it tries (1, 0), then (0, 1), and otherwise stays at (0, 0).
    // Height is not rolled back.
    if (!_walkable(now)) {
        if (_walkable({position.x, from.z}))
            position.z = from.z;
        else if (_walkable({from.x, position.z}))
            position.x = from.x;
        else
            position.x = from.x, position.z = from.z;
        if (_body) _body->position = position;
    }

    if (position.y < FALL_RESPAWN_Y) teleport(respawn_point);
}

// Climbs a low ledge by probing up, forward and down from the place where the slide ended. Until
// every probe has passed nothing is changed, so a false result leaves the slide's outcome
// standing.
bool Player::_try_step(glm::vec3 wanted, float dt, bool was_air) {
    if (!_body || was_air || velocity.y > 0.5f) return false;
    const float speed = glm::length(wanted);
    // Written as a negation so that NaN is refused too; it also keeps the division by speed below
    // away from zero.
    if (!(speed >= 0.5f)) return false;
    bool wall = false;
    for (const auto& h : _body->contacts())
        if (!_body->is_floor_normal(h.normal) && h.normal.y > -FLOOR_MIN_NY) wall = true;
    if (!wall) return false;

    const glm::vec3 here = position;
    const glm::vec3 up(0.0f, MAX_STEP, 0.0f);
    if (_body->test_move(here, up)) return false;
    // At speed 3 and 1/60 s the frame covers just 0.05, so the probe is stretched to 0.12 to get
    // onto the ledge.
    const glm::vec3 fwd = wanted / speed * std::max(speed * dt, 0.12f);
    if (_body->test_move(here + up, fwd)) return false;
    const glm::vec3 top = here + up + fwd;
    const glm::vec3 down(0.0f, -(MAX_STEP + 0.1f), 0.0f);
    engine::Hit hit;
    if (!_body->test_move(top, down, &hit)) return false;
    if (!_body->is_floor_normal(hit.normal)) return false;
    // The forward probe is short at low speeds or short frames and may slip over the edge of a ledge
    // taller than a step, finding its rim below the raised capsule: the rise is judged by the contact.
    if (hit.point.y - here.y > MAX_STEP + STEP_EPS) return false;
    glm::vec3 end = top + down * hit.fraction + glm::vec3(0.0f, 0.002f, 0.0f);
    // A rise under 0.02 is no step and is left to the ordinary slide.
    if (end.y < here.y + 0.02f || end.y - here.y > MAX_STEP + STEP_EPS) return false;
    position = end;
    _body->position = end;
    return true;
}
