// The play scene's card of one player, the own or another of the play zone: face, name, VIP badge, join
// date, a turning figure in their look and five numbers. The own card leads to the outfit tab of the
// inventory; another player's card can report or block that player.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/core/Json.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"

class Hud;
class AvatarFace;
class InventoryStage;
class Player;

class ProfileCard : public engine::Control {
public:
    static constexpr float W = 600.0f;
    struct Reason {
        const char* wire;
        const char* text;
    };
    static const Reason REASONS[4];

    ProfileCard();

    Hud* hud = nullptr;
    int64_t sid = -1;
    // Players whose report the server accepted during this run, by connection id (used when their
    // profile named no account).
    static std::map<int64_t, bool> reported;
    // The same by account id, when the profile record carries one ("id"): a connection id handed to
    // someone else later does not mark them.
    static std::set<std::string> reported_accounts;
    std::map<int, bool> blocked_sids;
    float preview_yaw = 3.14159265f - 0.4f;
    bool _drag = false;
    float _spin = 0.0f;
    bool _pop = false;

    void open(int64_t player_sid);
    void close();
    bool mine() const;
    void on_profile(const engine::Json& msg);
    void on_report(const engine::Json& msg);
    void on_blocks();

    void _show_own();
    void _set_look(const engine::Json& look, int64_t magnet, int64_t bag);
    void _set_stats(double total, int64_t rebirths, int64_t pets, int64_t biomes, int64_t magnet);
    void _refresh_button();
    void _act();
    void _send_report(const std::string& reason);
    void _block();
    bool _is_reported() const;
    // "Playing since Mar 2024" for a Unix time, "" for 0 or less.
    static std::string _since(int64_t joined);

    void process(double dt) override;

    // The widgets.
    engine::Dim* dim = nullptr;
    engine::PanelContainer* card = nullptr;
    AvatarFace* face = nullptr;
    engine::Label* name_label = nullptr;
    engine::Label* badge = nullptr;
    engine::Label* sub_label = nullptr;
    engine::Control* preview_frame = nullptr;
    InventoryStage* preview = nullptr;
    Player* figure = nullptr;
    engine::Label* stat_values[5] = {};
    engine::Button* action_btn = nullptr;
    engine::VBox* report_box = nullptr;
    engine::Button* block_btn = nullptr;
    engine::Label* status = nullptr;

private:
    std::string _account;                             // account id of the profile on show, "" unknown
    std::map<int64_t, std::string> _report_accounts;  // account on show when a report was sent, by sid
};
