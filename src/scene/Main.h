// The root of the play scene ("scenes/main"): builds the level's world, the HUD, the player, the camera,
// the coins, the gift boxes and the other players, runs every rule of play once per frame in a fixed
// order, and speaks the scene's side of the play connection. Its rules live in helper classes it owns
// (camera, pull pace, pools, sell pad, play zone, tutorial card, remote rules, level switch); its .cpp is
// split by concern.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/platform/Input.h"
#include "scene/BiomeLight.h"
#include "scene/DevSwitches.h"
#include "scene/FlyerPool.h"
#include "scene/FollowCamera.h"
#include "scene/LevelSwitch.h"
#include "scene/OpeningBell.h"
#include "scene/OreVein.h"
#include "scene/PiggyBank.h"
#include "scene/PlayZone.h"
#include "scene/PopupPool.h"
#include "scene/PullLimiter.h"
#include "scene/RamMonster.h"
#include "scene/SelfTests.h"
#include "scene/SellPad.h"
#include "ui/SceneRoot.h"

namespace engine {
class Rng;
class Mesh;
struct Material;
class DirectionalLight3D;
class WorldEnvironment;
class MeshInstance3D;
class Label3D;
struct Environment;
}  // namespace engine
class World;
class MeadowWorld;
class BullMarket;
class Coin;
class CoinField;
class Gift;
class Minimap;
class NameTags;
class PerfOverlay;
struct CoinSpot;
struct GiftSpot;
struct PlayerInfo;

class Main : public SceneRoot {
public:
    static constexpr const char* POINTS_PATH = "data/coin_points.json";
    static constexpr const char* SCENE_PATH = "scenes/main";
    static constexpr const char* MENU_PATH = "scenes/menu";
    static constexpr int MAX_FLYERS = FlyerPool<Coin>::MAX_FLYERS;
    static constexpr double INTRO_SEC = FollowCamera::INTRO_SEC;

    // Base light of the scene.
    static constexpr float SUN_E = 1.08f, AMB_E = 0.6f;
    static const glm::vec4 SUN_COL, AMB_COL;

    // Replaces the running scene by the one registered under a path ("scenes/menu", "scenes/main"):
    // through the program's scene host unless a test sets this.
    static std::function<void(const std::string&)> change_scene;
    static void _change_scene(const std::string& path);

    Main();
    ~Main() override;

    // --- members the screens and other Parts read ---
    World* world = nullptr;
    CoinField* field = nullptr;
    Minimap* minimap = nullptr;
    engine::WorldEnvironment* env = nullptr;
    engine::DirectionalLight3D* sun = nullptr;
    std::vector<Gift*> gifts;
    bool tutorial = false;
    bool _perf_was_visible = false;
    bool _spawned = true;
    bool _quiet = false;
    bool _signs_on = true;
    bool _trace = false;
    int64_t script_usec = 0;
    float _sun_k = 1.0f, _amb_k = 1.0f;

    // --- helpers (the rules) ---
    FollowCamera camera;
    PullLimiter pull;
    FlyerPool<Coin> _flyers;
    std::unique_ptr<PopupPool> popups;
    SellPad pad;
    PlayZone zone;
    LevelSwitch level_switch;
    engine::MeshInstance3D* _arrow = nullptr;
    // The developer switches of this run and the self-tests they started.
    DevSwitches dev;
    std::unique_ptr<SelfTests> tests;
    PerfOverlay* perf = nullptr;
    int64_t _seq = 0;

    // The pet-shop view, gate, festival and rebirth dismissals other Parts keep (read by the HUD wiring).
    std::string _shop_dismissed;
    int _gate_dismissed = 0;
    bool _fest_dismissed = false, _rebirth_dismissed = false;

    // --- SceneRoot ---
    std::vector<engine::Node3D*> minimap_hide_nodes() override;
    void set_ui_hidden(bool v) override;

    // --- start-up and frame ---
    void ready() override;
    void process(double dt) override;
    void _setup_env();
    void _set_signs(bool on);
    void _to_main_menu();
    // One input event (from the interface's gesture pass or the unconsumed remainder).
    bool _on_input(engine::InputEvent& ev);
    void _unhandled_input(engine::InputEvent& ev);
    bool _switching() const { return level_switch.switching(); }

    // --- coin spots of the packaged file (tutorial: the world's own) ---
    struct Points {
        std::vector<CoinSpot> coins;
        std::vector<GiftSpot> gifts;
        bool ok = false;
    };
    // Reads "points" rows [x, z, type?] and "gifts" rows [x, y, z]; a missing or broken file gives none.
    static Points read_points(const std::string& path);

    // --- camera ---
    void _update_camera(double delta);

    // --- pull, flyers, popups ---
    void _pull(double delta);
    int _own_in_flight() const;
    Coin* _flyer();
    void _on_coin_collected(Coin* coin);
    void _flush_popup(double delta);
    void _on_stats_changed();
    engine::Label3D* _popup(glm::vec3 pos, const std::string& text, glm::vec4 col);
    void _coin_burst(glm::vec3 at, int count, float spread);

    // --- selling, arrow, teleport ---
    void _update_deposit(double delta);
    void _point_arrow(glm::vec3 to, bool show, double t);
    engine::MeshInstance3D* _make_arrow();
    void _teleport();
    void _place_player(glm::vec3 at, bool fx);
    void _teleport_fx(glm::vec3 at);

    // --- play zone ---
    void _net_tick(double delta);
    void _send_update(bool force = false);
    void _on_welcome(const engine::Json& m);
    void _on_net_message(const engine::Json& m);
    void _on_net_status(int status);
    std::string _net_text() const;

    // --- other players ---
    void _add_remote(const PlayerInfo& info);
    void _remove_remote(int64_t sid);
    void _tick_remotes(double delta);
    void _ghost_pull(int64_t sid, int64_t spot);
    void _tap_player(glm::vec2 pos);
    // The other players as a list; valid until the next call.
    const std::vector<Player*>& _remote_list() const;

    // --- tutorial and level switches ---
    void _update_tutorial(double t);
    void _switch_level(const std::string& lv, bool celebrate);

    // The live world's rules, in the frame order; each guards itself and does nothing in a world without
    // its member.
    void _update_shops();
    void _update_gifts();
    void _update_fest();
    void _update_piggy(double delta);
    void _update_ram(double delta);
    void _update_ore(double delta);
    void _update_bell(double delta);
    void _update_rebirth();
    void _update_gates();
    void _update_biome_light(double delta);
    void _update_rooms();
    void _on_biomes_changed();

    // --- light moods, gates ---
    BiomeLight light;
    bool _in_dc = false;

    // --- gifts, festival chest, rebirth, piggy bank ---
    double _fest_label_t = 0.0;
    PiggyBank piggy;
    // The datacenter's RAM monster, the mine's ore vein and the exchange hall's bell: their rules wait for
    // the world members they drive (the meadow's block biome, datacenter and district).
    RamMonster ram;
    OreVein ore;
    OpeningBell bell;
    void _on_gift_result(const engine::Json& m);
    void _gift_opened(Gift* g, double amount);
    void _open_fest();
    void _on_fest_result(const engine::Json& m);
    void _fest_opened(double amount);
    static std::string fest_label_text(double wait);
    void _do_rebirth();
    void _on_rebirth_result(const engine::Json& m);
    void _rebirthed(glm::vec3 start);
    void _piggy_stomp();
    void _piggy_paid(double amount);
    // The payout feedback: a light column, the green "+amount" popup, "cash", pulses, the money bump.
    void _payout_fx(glm::vec3 column, glm::vec3 popup_at, double amount, int pulses);

    // --- opening bell and bull run (Main_bell.cpp) ---
    struct BellToken {
        engine::MeshInstance3D* node = nullptr;
        int kind = 0;
        double t = 0.0;
        glm::vec3 land{0.0f};
    };
    std::vector<BellToken> _bell_tokens;
    std::vector<std::shared_ptr<engine::Mesh>> _bell_meshes;
    // Developer test: every landed token counts as grabbed; the money when the test started.
    bool _bell_test = false;
    double _bell_m0 = 0.0;
    // The district when it has its podium and bell, else none (the bell game is off).
    BullMarket* _bull() const;
    void _bell_ring();
    void _bell_start();
    void _bell_session(double delta, BullMarket& bull);
    void _bell_end(BullMarket& bull);
    void _bell_paid(double amount);
    engine::Rng& _bell_rng();
    static std::shared_ptr<engine::Mesh> _bell_token_mesh(glm::vec4 col, bool up, bool big);

    // --- RAM monster (Main_ram.cpp) ---
    // The world when it has the RAM room, else none (the monster is off).
    MeadowWorld* _ram_world() const;
    void _ram_feed(int ti);
    void _ram_paid(double amount);
    // The mouth as it stands with the head raised and unscaled, turned by its tilt and the current yaw.
    glm::vec3 _ram_mouth_point() const;
    std::shared_ptr<engine::Mesh> _ram_stick_mesh;

    // --- ore vein (Main_ore.cpp) ---
    // The world when it has the vein's blocks, else none (the ore game is off).
    MeadowWorld* _ore_world() const;
    int _ore_need() const;
    int _ore_broken() const;
    void _ore_set(int i, bool on, float size, glm::vec3 shake = glm::vec3(0.0f));
    void _ore_hit(int i);
    void _ore_bits(glm::vec3 at, int kind, int count, float spread);
    void _ore_paid(double amount);
    MeadowWorld* _meadow() const;
    // A landmark position the world leaves at infinity when it has no such landmark.
    static bool _unset(glm::vec2 p) { return !std::isfinite(p.x) || !std::isfinite(p.y); }
    static bool _unset(glm::vec3 p) {
        return !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z);
    }
    glm::vec2 _me() const;

private:
    void _build();
    PoseSender::Pose _pose() const;
    Player* add_child_player();
    void _wire();
    void _apply_welcome_state(const engine::Json& st);
    glm::vec2 _viewport() const;

    bool _built = false;
    std::unique_ptr<engine::Rng> _bell_r;
    std::shared_ptr<engine::Material> _bell_mat;
    std::shared_ptr<engine::Material> _bell_material();
    // Seconds of each ore block's shake still to run.
    std::vector<double> _ore_shake;
    // The newest state record the server sent, applied again once a new economy's tables arrive.
    engine::Json _last_state;
    uint64_t _gesture = 0;
    double _frame_delta = 0.0;
    // Lists rebuilt every frame, kept so that a frame allocates nothing.
    mutable std::vector<Player*> _remote_buf;
    std::vector<glm::vec2> _gate_buf;
};
