#pragma once
// One flying coin: a pull flight from a resting spot to a figure's magnet tip (0.26 s, with the magnet's
// beam) or a sale flight from the player to the sell pad (0.45 s, higher arc). The class also keeps the
// coin mesh of every coin type and the beam materials, shared by the resting coins and the scene.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/render/Node3D.h"

class Game;
class Player;

class Coin : public engine::Node3D {
public:
    static constexpr double FLIGHT_TIME = 0.26;
    static constexpr double SALE_TIME = 0.45;
    // Where a pull flight's figure holds its magnet tip this frame (world space).
    using TipFn = std::function<glm::vec3()>;

    Coin();

    // The live game service unless set (tests hand in their own).
    Game* game = nullptr;

    engine::Weak<engine::Node3D> target;  // the figure a pull flight follows; empty on a sale flight
    int spot = -1;
    int64_t seq = -1;
    bool ghost = false;
    bool active = false;
    int type = 0;
    double value = 0.0;
    int units = 0;

    engine::Signal<Coin*> collected;

    // A pull flight to the magnet tip of `to_player`; `tip` is only called while the figure lives, and
    // magnet_idx (-1 bare hands) picks the beam.
    void launch(glm::vec3 from, engine::Node3D* to_player, TipFn tip, int magnet_idx, bool is_ghost,
                int spot_i, int64_t seq_i, int t = 0, double v = 0.0, int u = 0);
    // A pull flight to the player's magnet tip, in the beam colours of its magnet.
    void launch(glm::vec3 from, Player* to_player, bool is_ghost, int spot_i, int64_t seq_i, int t = 0,
                double v = 0.0, int u = 0);
    // A sale flight to the point dest.
    void launch_to(glm::vec3 from, glm::vec3 dest, int t = 0);

    void enter_tree() override;
    void process(double dt) override;

    // The coin mesh of type t (clamped into the coin-type table for its colours and size; cached under t).
    static std::shared_ptr<engine::Mesh> shared_mesh(int t = 0, const Game* g = nullptr);
    // The same coin with eight sides and no emblem, for coins seen from afar (a few pixels across).
    static std::shared_ptr<engine::Mesh> far_mesh(int t = 0, const Game* g = nullptr);
    // How far the coin program moves a resting coin's vertices from where its transform puts them: it turns
    // about its upright axis (the rim sweeps its radius across) and bobs.
    static float motion_reach(int t) { return RIM * size_of(t) + BOB; }
    static constexpr float RIM = 0.34f, BOB = 0.07f;
    // The additive, unshaded, depth-test-free beam material of a colour and alpha, cached.
    static std::shared_ptr<engine::Material> _beam_mat(glm::vec4 col, float alpha);
    static std::shared_ptr<engine::Mesh> beam_mesh();
    static std::shared_ptr<engine::Mesh> spot_mesh();
    // Size factor of coin type t: 12 % per type up to type 4.
    static float size_of(int t);

    // For tests and tools: the pieces of the flight.
    bool beam_on() const { return _beam_on; }
    int rarity() const { return _rar; }
    engine::MeshInstance3D* spin_node() const { return _spin; }
    engine::Node3D* beam_node() const { return _beam; }
    engine::MeshInstance3D* glow_node() const { return _glow; }
    engine::MeshInstance3D* core_node() const { return _core; }
    engine::MeshInstance3D* hit_node() const { return _hit; }
    double life() const { return _life; }

private:
    Game* _g() const;
    void _build();
    void _show_type(int t);
    void _place_beam(glm::vec3 tip, float coin_scale);
    void _finish(bool landed);
    glm::mat4 _to_local() const;

    glm::vec3 _start{0.0f}, _dest{0.0f};
    bool _to_point = false;
    double _life = 0.0;
    float _base_scale = 1.0f;
    int _shown_type = -1;
    TipFn _tip;

    engine::MeshInstance3D* _spin = nullptr;
    engine::Node3D* _beam = nullptr;
    engine::MeshInstance3D *_glow = nullptr, *_core = nullptr, *_hit = nullptr;
    bool _beam_on = false;
    bool _beam_dead = false;
    int _rar = 0;
    glm::vec4 _c1{1.0f}, _c2{1.0f};
    std::shared_ptr<engine::Material> _anim_mats[3];

    static std::map<int, std::shared_ptr<engine::Mesh>> _meshes, _far_meshes;
    static std::shared_ptr<engine::Mesh> _build_mesh(int t, const Game* g, bool far);
    static std::shared_ptr<engine::Mesh> _beam_mesh, _spot_mesh;
    static std::map<std::string, std::shared_ptr<engine::Material>> _beam_mats;
};
