// The figure's animation: walk cycle, air pose and landing squash, breathing, the showcase idle pose,
// the emote poses, the magnet's placement and pulse, and the magnet range ring.
#include <algorithm>
#include <cmath>

#include "actors/PartMeshes.h"
#include "actors/Player.h"
#include "kits/Angles.h"
#include "kits/OutfitModels.h"
#include "services/Services.h"

namespace {

// Gives the share of the remaining gap to close in dt, so easing takes the same time at any frame
// rate: two steps of dt/2 end where one step of dt does. With k = 10 and dt = 1/60 it is about
// 0.15.
float approach_frac(float k, float dt) {
    return 1.0f - std::exp(-k * dt);
}

// Null stands for "no such emote": no current game, the idle value -1 or an index past the table.
const EmoteDef* emote_row(int i) {
    Game* g = Services::current_game();
    if (!g || i < 0 || i >= int(g->EMOTES.size())) return nullptr;
    return &g->EMOTES[size_t(i)];
}

}  // namespace

// Seats the magnet in the right hand, turned so that it leans from the hand's side offset towards
// the centre line. The shift d runs along the turned z axis and brings the grip point, not the
// mesh origin, to the hand. It uses s without pop, so a pulse changes the size but leaves the
// position alone.
void Player::_place_magnet(float pop) {
    if (!magnet_root) return;
    int idx = magnet_index();
    Game* g = Services::current_game();
    float s = g ? float(g->magnet_def(idx).size) : 1.0f;
    if (!std::isfinite(s)) s = 1.0f;
    const glm::vec3 h = OutfitModels::HAND_R;
    const float ahead = (0.62f + 0.62f * s) - std::abs(h.z);
    const float yaw = 0.5f * std::atan2(h.x, ahead);
    magnet_root->rotation = {0.0f, yaw, PI / 2.0f};
    const float back = PartMeshes::magnet_back(idx);
    const float d = -(back - MAG_GRIP) * s;
    // The yaw turn about y applied to (0, 0, d).
    magnet_root->position = h + glm::vec3(d * std::sin(yaw), 0.0f, d * std::cos(yaw));
    magnet_root->scale = glm::vec3(s * pop);
}

void Player::on_coin_caught() {
    pulse = 1.0f;
}

// Returns world x and z, not a 3D point. Yaw 0 faces -z, hence the two minus signs. The reach
// repeats the length used in _place_magnet, so a change to one formula has to be made in both.
glm::vec2 Player::magnet_point() const {
    glm::vec3 p = global_position();
    int idx = magnet_index();
    if (idx < 0) return {p.x, p.z};
    Game* g = Services::current_game();
    float s = g ? float(g->magnet_def(idx).size) : 1.0f;
    float yaw = model ? model->rotation.y : 0.0f;
    float reach = (0.62f + 0.62f * s) * MODEL_SCALE;
    return {p.x - reach * std::sin(yaw), p.z - reach * std::cos(yaw)};
}

glm::vec3 Player::tip_position() const {
    return tip ? tip->global_position() : global_position();
}

// An index without a row leaves a running emote untouched, while a valid one restarts the clock
// even for the same emote. A showcase figure takes the pose but gets no bubble.
void Player::play_emote(int i) {
    const EmoteDef* row = emote_row(i);
    if (!row) return;
    emote = i;
    emote_t = 0.0f;
    if (showcase) return;
    _show_bubble(*row);
}

// Rewrites the whole base pose each frame, and later stages blend over it. Air pose and emotes
// therefore have to come after the limb and body assignments, or they would be overwritten.
void Player::_animate(float dt) {
    if (!model) return;
    const float speed = glm::length(vel);
    // The walk reaches full strength at speed 4; at speed 2 the target is 0.5.
    const float want = std::clamp(std::isfinite(speed) ? speed / 4.0f : 0.0f, 0.0f, 1.0f);
    move_amt += (want - move_amt) * approach_frac(10.0f, dt);
    walk_t += 13.0f * move_amt * dt;
    // Wraps after 64 whole turns, which keeps the float small and precise without a jump in the
    // sines.
    walk_t = std::fmod(walk_t, 2.0f * PI * 64.0f);

    const float swing = 0.75f * move_amt * std::sin(walk_t);
    leg_l->rotation = {swing, 0.0f, 0.0f};
    leg_r->rotation = {-swing, 0.0f, 0.0f};
    arm_l->rotation = {-0.8f * swing, 0.0f, -0.06f - 0.05f * move_amt};
    arm_r->rotation = {0.8f * swing, 0.0f, 0.06f + 0.05f * move_amt};

    const bool local = !remote && !showcase;
    if (local && !grounded) {
        // The factors are blend weights, not rates: the limbs were just reset above, so nothing
        // builds up. From a swing of 0 the left leg goes to 0.42 in every airborne frame.
        leg_l->rotation.x += (0.7f - leg_l->rotation.x) * 0.6f;
        leg_r->rotation.x += (-0.35f - leg_r->rotation.x) * 0.6f;
        arm_l->rotation.x += (-0.9f - arm_l->rotation.x) * 0.3f;
    }

    _land_squash = std::max(0.0f, _land_squash - 6.0f * dt);
    const float q = local ? _land_squash : 0.0f;
    model->scale = glm::vec3(1.0f + 0.12f * q, 1.0f - 0.15f * q, 1.0f + 0.12f * q) * MODEL_SCALE;

    const float breathe = 0.02f * (1.0f - move_amt) * float(std::sin(2.4 * _t));
    // The absolute sine lifts the body twice per walk cycle, once for each step.
    body->position.y = 0.72f + 0.09f * move_amt * std::abs(std::sin(walk_t)) + breathe;
    body->rotation = {-0.14f * move_amt, 0.0f, 0.06f * move_amt * std::sin(walk_t)};
    // _idle_pose changes the body scale and some emotes lift the model, so both are put back here;
    // otherwise a hop cut short would leave the figure hovering.
    body->scale = glm::vec3(1.0f);
    model->position.y = 0.0f;

    if (emote >= 0) _emote_pose(dt);

    pulse = std::max(0.0f, pulse - 4.0f * dt);
    _place_magnet(1.0f + 0.22f * pulse);

    if (ring && ring_fill) {
        glm::vec2 m = magnet_point();
        glm::vec3 p = global_position();
        ring->position = {m.x - p.x, 0.15f, m.y - p.z};
        ring_fill->position = {m.x - p.x, 0.13f, m.y - p.z};
        const float target = std::clamp(std::isfinite(range_shown) ? range_shown : 0.0f, 0.0f, 1.0f);
        const float stepv = 4.0f * dt;
        // A full fade takes a quarter of a second, and clamping the step keeps it from
        // overshooting the target.
        _range_vis += std::clamp(target - _range_vis, -stepv, stepv);
        const bool vis = _range_vis > 0.01f;
        ring->visible = vis;
        ring_fill->visible = vis;
        Game* g = Services::current_game();
        float r = g ? float(g->magnet_radius()) : 5.0f;
        // A wider range gets a fainter fill: radius 10 gives 0.5, and 5 or less gives 1.
        float fill_k = std::clamp(r > 0.0f ? 5.0f / r : 1.0f, 0.15f, 1.0f);
        if (_ring_mat)
            _ring_mat->albedo.a = (0.32f + 0.08f * float(std::sin(2.0 * _t)) + 0.25f * pulse) * _range_vis;
        if (_fill_mat) _fill_mat->albedo.a = (0.07f + 0.08f * pulse) * fill_k * _range_vis;
    }
}

// Standing still on the ground is forced first so that _animate yields its resting pose. The
// slower breathing then replaces the body values, so it has to follow that call.
void Player::_idle_pose(float dt) {
    if (!model) return;
    vel = glm::vec3(0.0f);
    grounded = true;
    _animate(dt);
    const float b = float(std::sin(1.9 * _t));
    body->position.y = 0.72f + 0.018f * b;
    body->scale = {1.0f + 0.018f * b, 1.0f + 0.012f * b, 1.0f + 0.024f * b};
    body->rotation.x = -0.03f + 0.015f * b;
    body->rotation.z = 0.025f * float(std::sin(0.7 * _t));
    arm_l->rotation.x = 0.04f * b;
}

void Player::_emote_pose(float dt) {
    const EmoteDef* row = emote_row(emote);
    if (!row) {
        emote = -1;
        return;
    }
    emote_t += dt;
    const float dur = std::isfinite(row->dur) ? float(row->dur) : 1.5f;
    // Fades the pose in and out over 0.15 s at each end. With a duration of 1.5, k is 0.5 at 0.075
    // s and again at 1.425 s.
    const float k = std::clamp(std::min(emote_t, dur - emote_t) / 0.15f, 0.0f, 1.0f);
    const float t = emote_t;
    auto toward = [k](float& v, float target) { v += k * (target - v); };
    const std::string& id = row->id;
    if (id == "wave") {
        toward(arm_l->rotation.z, -2.6f + 0.35f * std::sin(14.0f * t));
        toward(arm_l->rotation.x, -0.25f);
        body->rotation.z += 0.07f * k;
    } else if (id == "cheer") {
        model->position.y = 0.45f * k * std::abs(std::sin(2.4f * PI * t));
        toward(arm_l->rotation.z, -2.9f + 0.2f * std::sin(9.0f * t));
        toward(arm_l->rotation.x, -0.2f);
    } else if (id == "yes") {
        toward(body->rotation.x, 0.05f + 0.24f * std::sin(12.0f * t));
    } else if (id == "no") {
        body->rotation.y = 0.38f * k * std::sin(13.0f * t);
    } else if (id == "angry") {
        model->position.y = 0.12f * k * std::abs(std::sin(10.0f * t));
        body->rotation.z += 0.07f * k * std::sin(31.0f * t);
        toward(arm_l->rotation.x, -1.35f + 0.55f * std::sin(19.0f * t));
    } else if (id == "follow") {
        toward(arm_l->rotation.x, -1.45f + 0.6f * (0.5f + 0.5f * std::sin(8.0f * t)));
        toward(arm_l->rotation.z, -0.25f);
        body->rotation.y = 0.22f * k;
    }
    // By now k has reached 0, so the emote ends without a visible jump.
    if (emote_t >= dur) emote = -1;
}
