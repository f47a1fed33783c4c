// The root of the menu scene ("scenes/menu"): a lit stage with the player's own avatar turning on a
// pedestal among coin piles and snowy firs, the title screen over it (profile chip, logo, START GAME,
// OPTIONS, a rotation hint), the account cards PROFILE, EDIT PROFILE, OPTIONS and DELETE PROFILE?, and the
// hand-over to the game scene. Built anew each time the scene is entered.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Loop.h"
#include "engine/platform/Input.h"
#include "engine/render/Node3D.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Widgets.h"
#include "ui/Hud.h"
#include "ui/MenuLayout.h"
#include "ui/MenuTurn.h"

class AvatarFace;
class Player;

class MainMenu : public engine::Node3D {
public:
    static constexpr const char* SCENE = "scenes/menu";
    static constexpr const char* GAME_SCENE = "scenes/main";
    static constexpr double FRONT_YAW = 3.141592653589793 - 0.5;
    static constexpr float CARD_INNER = 548.0f;
    static constexpr double AUTOSTART_DELAY = 1.5;
    static constexpr double SHOT_DELAY = 2.0;
    static constexpr double RELOAD_DELAY = 1.2;
    static constexpr double PIVOT_Y = 0.36;

    // The HUD's palette under the same names, and the menu's own blue.
    static inline const glm::vec4& C_INK = Hud::C_INK;
    static inline const glm::vec4& C_CREAM = Hud::C_CREAM;
    static inline const glm::vec4& C_GREEN = Hud::C_GREEN;
    static inline const glm::vec4& C_GREEN_D = Hud::C_GREEN_D;
    static inline const glm::vec4& C_YELLOW = Hud::C_YELLOW;
    static inline const glm::vec4& C_GREY = Hud::C_GREY;
    static const glm::vec4 C_BLUE, C_BLUE_D, C_BAD, C_GREY_LIP;
    // Status lines: good is the dark green.
    static inline const glm::vec4& C_GOOD = Hud::C_GREEN_D;

    // Automatic starts in this run (QUILLORY_MENU_AUTOSTART); outlives every menu scene.
    static inline int _autostarts = 0;

    MainMenu();
    ~MainMenu() override;

    void ready() override;
    void process(double dt) override;

    // --- stage ---
    Player* player = nullptr;
    engine::Camera3D* cam = nullptr;
    engine::Node3D* pivot = nullptr;
    struct FloatingCoin {
        engine::Node3D* node = nullptr;
        float rest = 0.0f;
        float phase = 0.0f;
    };
    std::vector<FloatingCoin> coins;
    std::vector<engine::Node*> pet_nodes;
    double t = 0.0;
    MenuTurn turn{FRONT_YAW};

    // --- title screen ---
    engine::CanvasLayer* layer = nullptr;
    engine::Control* root_ui = nullptr;
    engine::Button* chip = nullptr;
    engine::Label* chip_name = nullptr;
    engine::ImageRect* logo = nullptr;
    engine::VBox* buttons = nullptr;
    engine::Button* start_button = nullptr;
    engine::Button* options_button = nullptr;
    engine::Label* hint = nullptr;
    engine::Control* loading = nullptr;
    float _chip_max = 300.0f;
    bool _hint_gone = false;
    MenuLayout::Result last_layout;
    // START GAME was pressed; the hand-over follows two rendered frames later.
    bool _starting = false;

    // --- cards ---
    engine::Control* modal = nullptr;
    engine::Dim* dim = nullptr;
    std::map<std::string, engine::PanelContainer*> cards;
    std::string open_key;                 // "" on the title screen
    std::vector<engine::Control*> faces;  // chip, PROFILE, EDIT PROFILE (AvatarFace or a stand-in)
    engine::Label* profile_name = nullptr;
    engine::Label* since = nullptr;
    std::vector<engine::Label*> stat_values;
    engine::LineEdit* name_field = nullptr;
    engine::Label* name_status = nullptr;
    engine::Button* save_button = nullptr;
    engine::Button* avatar_button = nullptr;
    std::map<std::string, engine::Button*> toggles;
    engine::Button* delete_button = nullptr;
    engine::Label* delete_status = nullptr;
    engine::Control* wallet_box = nullptr;
    engine::Label* wallet_line = nullptr;
    engine::Button* wallet_button = nullptr;
    engine::Label* wallet_status = nullptr;

    // --- Part interface ---
    void _start_game();
    void _layout();
    void _open(const std::string& key);
    void _close();
    void _refresh_name();
    void _fit_chip();
    void _refresh_profile();
    void _refresh_wallet();
    void _refresh_toggle(const std::string& key);
    void _refresh_look();
    void _save_name();
    void _reroll_avatar();
    void _delete_profile();
    void _connect_wallet();
    void _status(const std::string& text, bool good);
    void _wallet_msg(const std::string& text, bool good);

    // The button of every menu screen: text, face and lip colours, font size and minimum height.
    static engine::Button* _btn(engine::Control* parent, const std::string& text, glm::vec4 face,
                                glm::vec4 lip, int font_size, float height);
    static std::string _name_error(const std::string& word);
    static std::string _wallet_error(const std::string& word);
    // The PROFILE card's since line for an account record.
    static std::string _since_text(const engine::Json& account);
    // The account's stats map; an empty map when missing or not a map.
    static engine::Json _stats(const engine::Json& account);
    static engine::Json _local_stats();
    // Text without blanks at either end.
    static std::string _trim(const std::string& s);
    // Whether the stage takes a touch at this interface point (no control there, no card open).
    bool _stage_takes(glm::vec2 ui_pos) const;
    // Signed in: networking on and an account record present.
    static bool _signed_in();

private:
    void _build_stage();
    void _build_scenery();
    void _build_figure();
    void _build_title();
    void _build_cards();
    engine::PanelContainer* _card(const std::string& key, const std::string& title);
    void _build_profile_card();
    void _build_edit_card();
    void _build_options_card();
    void _build_delete_card();
    engine::Control* _face(engine::Control* parent, float side, float rim);
    void _set_face_seed(engine::Control* face, int64_t seed);
    bool _on_stage_input(engine::InputEvent& ev);
    void _apply_developer_switches();
    void _reload_later();
    void _save_shot();

    uint64_t _gesture = 0;
    double _last_mouse_t = -1.0;
};
