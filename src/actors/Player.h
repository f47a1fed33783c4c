// The avatar: a jointed figure (legs, body, arms, the magnet in the right hand, the backpack on the
// back) in one of three roles: the local player (collision body, input, magnet range ring), a remote
// figure of another player (moved by pose samples, drawn by the crowd) or a showcase figure of the
// menu and preview stages (idle pose, no collision). A figure faces -z at yaw 0 (the `model` node's y
// rotation) and is drawn at MODEL_SCALE.
#pragma once

#include <array>
#include <cmath>
#include <deque>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/render/Node3D.h"

namespace engine {
class Mesh;
struct Material;
class CharacterBody;
class PhysicsSpace;
}  // namespace engine
struct EmoteDef;
class World;
class TouchStick;
class EmoteBubbles;
class Pet;
class RarityFX;

class Player : public engine::Node3D {
public:
    // --- figure and movement constants ---
    static constexpr float RADIUS = 0.35f;
    static constexpr float HEIGHT = 1.6f;
    static constexpr float MODEL_SCALE = 1.25f;
    static constexpr float GRAVITY = 28.0f;
    static constexpr float JUMP_V = 9.5f;
    static constexpr float COYOTE = 0.1f;
    static constexpr float JUMP_BUFFER = 0.15f;
    static constexpr float FALL_RESPAWN_Y = -8.0f;
    static constexpr float MAX_STEP = 0.55f;
    static constexpr float MAG_GRIP = 0.06f;
    static constexpr float FLOOR_SNAP = 0.3f;
    // The one walkability rule of floors: a surface whose normal's y is at least this is floor (the
    // 50 degree floor angle); everything steeper is wall, for the slide move and the step probe alike.
    static const float FLOOR_MIN_NY;
    // --- remote replay ---
    static constexpr double INTERP_DELAY_MS = 170.0;
    static constexpr double MAX_EXTRAPOLATE_MS = 120.0;
    static constexpr double SEND_MS = 100.0;
    static constexpr size_t MAX_SAMPLES = 40;
    // A remote look's pet list is cut to this many slots (Game never counts more), so a hostile list
    // cannot make thousands of followers.
    static constexpr size_t MAX_PET_SLOTS = 64;
    // A stamp further ahead of the newest kept one than the local time since its arrival plus this is
    // refused (room for a minute's backlog delivered in one burst).
    static constexpr double FUTURE_LIMIT_MS = 60000.0;
    // A stamp this much older than the newest kept one means the sender's clock started again.
    static constexpr double RESTART_GAP_MS = 5000.0;

    Player();
    ~Player() override;

    // The class-wide part-mesh cache (PartMeshes): the same mesh object for a key on every call.
    static std::shared_ptr<engine::Mesh> shared_mesh(std::string_view key);
    // The emote bubble overlay while the game scene's HUD has one (set by the HUD).
    static engine::Weak<EmoteBubbles> bubbles;

    // --- role and own look ---
    bool remote = false;
    bool showcase = false;
    bool custom_look = false;
    std::array<int, 4> look_idx{0, 0, 0, 0};  // hat, shoes, shirt, pants rows
    int magnet_idx = 0;
    int bag_idx = 0;
    std::vector<int> pet_ids;                  // pet type per slot, -1 empty
    std::vector<engine::Weak<Pet>> pet_nodes;  // managed by Pet::sync
    std::string display_name;
    bool blocked = false;
    bool shown = true;
    engine::Weak<World> world;
    engine::Weak<TouchStick> joystick;
    // The collision space the local figure moves in; when unset, the world's.
    std::shared_ptr<engine::PhysicsSpace> space;

    // --- joints (made when the figure enters the tree) ---
    engine::Node3D* model = nullptr;
    engine::MeshInstance3D* blob = nullptr;
    engine::Node3D* leg_l = nullptr;
    engine::Node3D* leg_r = nullptr;
    engine::Node3D* body = nullptr;
    engine::Node3D* arm_l = nullptr;
    engine::Node3D* arm_r = nullptr;
    engine::Node3D* magnet_root = nullptr;
    engine::MeshInstance3D* magnet_mesh = nullptr;
    engine::Node3D* tip = nullptr;
    engine::Node3D* pack_root = nullptr;
    engine::MeshInstance3D* pack_mesh = nullptr;
    engine::MeshInstance3D* ring = nullptr;
    engine::MeshInstance3D* ring_fill = nullptr;
    RarityFX* magnet_fx = nullptr;
    RarityFX* pack_fx = nullptr;

    // --- movement state (local figure) ---
    bool input_enabled = true;
    bool jump_held = false;
    glm::vec2 force_dir{0.0f};
    float face_yaw = std::numeric_limits<float>::quiet_NaN();
    glm::vec3 respawn_point{0.0f, 0.0f, 1.5f};
    bool has_moved = false;
    bool grounded = true;
    glm::vec3 vel{0.0f};  // horizontal velocity that drives the walk animation
    float range_shown = 1.0f;
    float _jump_buf = 0.0f;
    float _air_t = 0.0f;
    float _land_squash = 0.0f;
    glm::vec3 velocity{0.0f};  // the body's full velocity (vertical speed included)

    // --- animation ---
    float walk_t = 0.0f;
    float move_amt = 0.0f;
    float pulse = 0.0f;
    double _t = 0.0;
    float _range_vis = 1.0f;
    int emote = -1;
    float emote_t = 0.0f;

    // --- look ---
    std::array<int, 4> look() const;
    int magnet_index() const;
    int bag_index() const;
    std::vector<std::string> body_keys() const;
    std::vector<std::string> leg_keys() const;
    std::vector<std::string> arm_keys() const;
    std::vector<std::string> arm_r_keys() const;
    void set_remote_look(const engine::Json& k);
    void set_remote_magnet(int i);
    void set_remote_bag(int i);
    void refresh_look();
    void refresh_magnet();
    void refresh_pack();

    // --- movement, animation, emotes ---
    void request_jump();
    void play_emote(int i);
    void on_coin_caught();
    glm::vec2 magnet_point() const;
    glm::vec3 tip_position() const;
    // Puts the local figure at p at once (no sweep), standing still.
    void teleport(glm::vec3 p);

    // --- remote figures ---
    struct Sample {
        double ct;
        float x, z, yaw, h;
    };
    void add_sample(double x, double z, double yaw, double ct, double h = 0.0);
    void remote_tick(double delta);
    void snap_to(double x, double z, double yaw, double h = 0.0);
    void set_shown(bool v);
    const std::deque<Sample>& samples() const { return _samples; }
    double clock_offset() const { return _offset; }
    bool has_offset() const { return _have_offset; }

    void enter_tree() override;
    void process(double dt) override;

    // The frame step of the local figure (also reached through process).
    void _local_step(double dt);
    void _physics_move(float dt);
    void _animate(float dt);
    void _idle_pose(float dt);
    void _emote_pose(float dt);
    void _place_magnet(float pop);
    bool _try_step(glm::vec3 wanted, float dt, bool was_air);
    // The sanitized frame time every step uses: 0 for NaN, infinities and negatives.
    static float _safe_dt(double dt);
    // The collision body of the local figure (null for the other roles and before it first moves).
    engine::CharacterBody* collision_body() const { return _body.get(); }
    // Whether the world lets the figure stand at the ground point p (everywhere without a world).
    bool _walkable(glm::vec2 p) const;

private:
    void _build_tree();
    void _build_ring();
    void _set_ring_radius(float r);
    void _clear_look_instances();
    void _on_economy_changed();
    void _remote_update(float dt);
    void _show_bubble(const EmoteDef& row);
    glm::vec2 _input_dir() const;

    bool _built = false;
    bool _autopilot = false;
    bool _col_print = false;
    bool _ensure_body();
    std::shared_ptr<engine::PhysicsSpace> _world_space() const;
    std::vector<engine::MeshInstance3D*> _look_instances;
    std::unique_ptr<engine::CharacterBody> _body;
    std::shared_ptr<engine::Material> _ring_mat, _fill_mat;
    float _ring_r = -1.0f;

    std::deque<Sample> _samples;
    double _offset = 0.0;
    bool _have_offset = false;
    double _newest_arrival = 0.0;  // local ms when the newest kept sample came in
    glm::vec3 _last_pos{0.0f};
};
