// The play scene's whole 2D interface: top bar, hints and cards, shop, world dialogs, pause menu, and the
// hub through which the in-game windows reach one another. Also the palette and the static style helpers
// every 2D screen of both scenes uses.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/TouchBlocker.h"
#include "engine/core/Loop.h"
#include "engine/core/Signal.h"
#include "engine/core/Tween.h"
#include "engine/platform/Window.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"
#include "kits/UIKit.h"

class TouchStick;
class JumpButton;
class IconCache;
class Inventory;
class ProfileCard;
class CaseOpen;
class EmoteWheel;
class Minimap;
class SceneRoot;
class ItemIcon;
class MoneyIcon;
class AvatarFace;

// One shop row's controls, kept so that a refresh can relabel and recolour it.
struct ShopRowRefs {
    engine::Button* btn = nullptr;
    engine::Label* cost = nullptr;
    MoneyIcon* coin = nullptr;
    engine::StyleRef card;
    engine::PanelContainer* card_panel = nullptr;
    int item = 0;  // the row of the shop kind's economy table (the chest index in the pet shop)
    ItemIcon* icon = nullptr;
    engine::Label* have = nullptr;
    bool blue = false;
};

class Hud : public engine::CanvasLayer, public TouchBlocker {
public:
    Hud();
    ~Hud() override;

    // --- palette (five differ slightly from the look kit's colours of the same role) ---
    static const glm::vec4 C_INK, C_CREAM, C_GREEN, C_GREEN_D, C_YELLOW, C_GREY;
    static constexpr float CAMERA_SHIFT = 64.0f;
    // Top and bottom of the bottom row, upward from the bottom edge of the overlay.
    static constexpr float BOTTOM_ROW_TOP = -236.0f, BOTTOM_ROW_BOTTOM = -86.0f;

    // --- static styles ---
    static engine::FontRef ui_font();
    static std::unique_ptr<engine::Label> _label(const std::string& text, int size, glm::vec4 color,
                                                 int outline, glm::vec4 outline_col = UIKit::NAVY);
    static engine::StyleRef _sb(glm::vec4 bg, glm::vec4 border, int bw, int radius, int pad, int shadow = 0);
    static void _style_button(engine::Button* b, glm::vec4 bg, glm::vec4 border, int font_size,
                              glm::vec4 font_col = glm::vec4(1.0f));
    static bool duo_outer();
    static bool admin_menu();
    // Centres a control of width w on its parent's middle.
    static void _centre_h(engine::Control* c, float w);

    // --- notifications ---
    engine::Signal<> shop_closed, teleport_pressed, jump_pressed, gate_closed, fest_closed, fest_open_pressed,
        rebirth_closed, rebirth_confirmed, main_menu_pressed;

    // --- controls (owned by the node tree under this layer) ---
    engine::Control* root = nullptr;
    engine::Control* overlay = nullptr;
    engine::FontRef _font;
    TouchStick* joystick = nullptr;
    JumpButton* jump_btn = nullptr;
    IconCache* icons = nullptr;
    Inventory* inventory = nullptr;
    ProfileCard* profile = nullptr;
    CaseOpen* case_open = nullptr;
    EmoteWheel* emote_wheel = nullptr;
    Minimap* minimap = nullptr;  // assigned by the game scene
    engine::Button* menu_btn = nullptr;
    engine::Button* avatar_btn = nullptr;
    engine::Button* inv_btn = nullptr;
    engine::Control* menu_layer = nullptr;
    bool menu_open = false;
    engine::PanelContainer* tp_panel = nullptr;
    engine::Button* tp_btn = nullptr;
    engine::PanelContainer* tut_panel = nullptr;
    engine::Label* _tut_title = nullptr;
    engine::Label* _tut_sub = nullptr;
    engine::Label* hint = nullptr;
    engine::Label* net_label = nullptr;

    // Top bar.
    engine::PanelContainer* money_pill = nullptr;
    engine::PanelContainer* bag_pill = nullptr;
    engine::Label* money_label = nullptr;
    engine::Label* bag_label = nullptr;
    engine::Control* money_icon = nullptr;
    engine::Control* bag_icon = nullptr;
    engine::Panel* bag_fill = nullptr;
    engine::Control* tp_bag_icon = nullptr;
    engine::Control* celebration = nullptr;
    AvatarFace* _face = nullptr;

    double _shown = 0.0;
    float _bag_bump = 0.0f;
    bool _jump_enabled = false;
    bool _built = false;

    // Shop panel.
    engine::PanelContainer* panel = nullptr;
    std::string shop_kind;
    engine::Label* shop_title = nullptr;
    engine::VBox* shop_list = nullptr;
    engine::ScrollContainer* shop_scroll = nullptr;
    std::map<int, ShopRowRefs> rows;
    std::vector<int> _row_order;  // tiers in the column's order
    // Touch scrolling.
    int _sc_finger = -1;
    glm::vec2 _sc_press{0.0f};
    float _sc_press_offset = 0.0f;
    bool _sc_dragging = false;
    int64_t _sc_last_ms = 0, _sc_end_ms = -1000000;
    float _sc_vel = 0.0f;
    float _sc_pos = 0.0f;
    uint64_t _shop_serial = 0;

    // World dialogs.
    engine::PanelContainer* gate_panel = nullptr;
    int gate_b = 0;
    engine::Label* _gate_title = nullptr;
    engine::HBox* _gate_coins = nullptr;
    engine::Label* _gate_price = nullptr;
    engine::Button* _gate_btn = nullptr;
    engine::PanelContainer* fest_panel = nullptr;
    engine::Label* _fest_reward = nullptr;
    engine::Button* _fest_btn = nullptr;
    engine::PanelContainer* rebirth_panel = nullptr;
    engine::VBox* _rb_lines = nullptr;
    engine::Control* _rb_price_row = nullptr;
    engine::Label* _rb_price = nullptr;
    engine::Button* _rb_btn = nullptr;
    engine::Control* _rb_confirm = nullptr;

    // Pause menu.
    engine::VBox* _menu_main = nullptr;
    engine::VBox* _menu_opts = nullptr;
    engine::VBox* _menu_admin = nullptr;
    engine::Button* _admin_btn = nullptr;
    engine::Button* _coin_btn = nullptr;
    engine::Button* _reset_btn = nullptr;
    engine::TimerId _reset_timer = 0;
    std::map<std::string, engine::Button*> _toggles;
    std::map<const engine::Control*, engine::Control*> _cards;

    // --- operations of the game scene ---
    void set_net_info(const std::string& text);
    void bump_coin();
    void bump_money();
    void hide_hint();
    void set_tutorial(const std::string& title, const std::string& sub);
    void celebrate(const std::string& title, const std::string& sub);
    // The SELL card as the game scene wants it; it stands aside while the shop list covers its band.
    void set_teleport_visible(bool v);
    void open_profile(int64_t sid);
    void open_inventory();
    void inventory_closed();

    void open_shop(const std::string& kind);
    void close_shop();
    void open_gate(int b);
    void close_gate();
    void open_fest();
    void close_fest();
    void open_rebirth();
    void close_rebirth();
    void open_menu();
    void close_menu();
    engine::Control* _card(const engine::Control* column) const;

    // The info line of a shop row ("Range 6.0m   1.5 coins/s").
    static std::string info_line(const std::string& kind, int tier);
    // A whole percentage, halves away from zero (a hair of slack so 0.145 x 100 gives 15).
    static int percent(double fraction);
    // The pet shop's rows: chest indices by ascending cost, ties in table order.
    static std::vector<int> chest_order();
    // The column position the shop scrolls into view after opening.
    static int scroll_target(int owned_tier, int count);

    // --- for the windows ---
    bool is_blocking(glm::vec2 pos) const override;
    bool window_open() const;

    // --- node ---
    void enter_tree() override;
    void process(double dt) override;

    // Shown on the bottom row: the card width, the overlap with the jump button's column.
    float _card_w = 0.0f, _overlap = 0.0f;
    void _layout_bottom_row();
    void _fit_safe_area();
    // Left, top, right and bottom insets in interface units of a window's safe area (window points).
    static glm::vec4 safe_insets(glm::vec2 viewport, glm::ivec2 window, const engine::IRect& safe);
    void _refresh_top();

    void _refresh_shop_rows();
    void _shop_inertia(double dt);
    bool _shop_input(engine::InputEvent& ev);
    void _press_row(int tier);
    // Opens a held chest, or buys and opens one, through the chest-opening window.
    void _open_chest(int c, bool held);
    void _close_inventory_window();
    bool _shop_shown() const;
    std::vector<const engine::Control*> _dialog_controls() const;
    void _refresh_gate();
    void _refresh_rebirth();

private:
    void _build();
    void _build_shop();
    void _build_dialogs();
    void _build_menu();
    engine::Button* _menu_entry(engine::VBox* col, const std::string& text, glm::vec4 face, glm::vec4 lip,
                                int size = 34);
    engine::VBox* _menu_card(const std::string& title);
    void _press_reset();
    void _press_toggle(const std::string& key);
    void _press_coin_sound();
    void _pop(engine::Control* c, float from, float secs, engine::EaseMode mode);
    void _build_top_bar();
    void _build_bottom_row();
    void _build_buttons();
    void _build_tutorial_card();
    void _size_fill_bar(float k);
    void _place_side_buttons();
    bool _jump_shown() const;

    SceneRoot* _scene() const;
    std::string _money_text;
    std::string _tut_title_text, _tut_sub_text;
    bool _tp_wanted = false;  // asked for by set_teleport_visible
    void _show_teleport(bool v);
    bool _hint_fading = false;
    bool _last_jump_shown = false;
    bool _fill_pending = false;
    float _fill_k = 0.0f;
};
