// The pause menu: MENU, OPTIONS and ADMIN cards over a dim. The ADMIN card is only the client's view of
// the administrator actions: online every one of them is a message the server checks against the roles.
#include <algorithm>

#include "engine/core/Loop.h"
#include "engine/core/Text.h"
#include "kits/ColorOps.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/SceneRoot.h"

using engine::Button;
using engine::Control;

namespace {

// How long the reset button stays armed after its first tap, before its label and meaning go back.
constexpr double RESET_CONFIRM_SECS = 3.0;
constexpr double COIN_ECHO_SECS = 0.35;
const char* RESET_LABEL = "RESET PROFILE";
const char* RESET_AGAIN = "TAP AGAIN TO RESET";

// The clamp keeps an out-of-range setting on a real entry: -1 shows the first sound, anything past
// the end shows the last. COIN_SOUNDS must hold at least one entry.
std::string coin_label() {
    int i = std::clamp(game().coin_sound, 0, int(Sfx::COIN_SOUNDS.size()) - 1);
    return "COIN SOUND: " + engine::ascii_upper(Sfx::COIN_SOUNDS[size_t(i)]);
}

}  // namespace

// Offline everyone counts as admin; online the player's roles must include "admin". In this file
// the result only decides whether the ADMIN button shows.
bool Hud::admin_menu() {
    Game& g = game();
    return g.is_offline() || std::find(g.roles.begin(), g.roles.end(), "admin") != g.roles.end();
}

// Maps a column to the full-screen container around it, which is the thing to show or hide.
// Unknown columns give null, and the callers here dereference the result at once, so pass only
// columns made by _menu_card.
Control* Hud::_card(const Control* column) const {
    auto it = _cards.find(column);
    return it == _cards.end() ? nullptr : it->second;
}

engine::VBox* Hud::_menu_card(const std::string& title) {
    auto* cc = menu_layer->add<engine::CenterContainer>();
    cc->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    // The container spans the whole screen above the dim, so it must ignore the pointer for taps
    // beside the card to reach the dim and close the menu.
    cc->mouse_filter = engine::MouseFilter::IGNORE;
    auto* card = cc->add<engine::PanelContainer>(UIKit::card());
    card->min_size = glm::vec2(600, 0);
    auto* col = card->add<engine::VBox>();
    col->separation = 12;
    auto t = _label(title, 48, C_YELLOW, 10, C_INK);
    t->h_align = engine::HAlign::CENTER;
    col->add_child(std::move(t));
    // Callers fill the inner column but must hide the outer container, so the pair is remembered
    // here.
    _cards[col] = cc;
    return col;
}

Button* Hud::_menu_entry(engine::VBox* col, const std::string& text, glm::vec4 face, glm::vec4 lip,
                         int size) {
    auto* b = col->add<Button>(text);
    _style_button(b, face, lip, size);
    b->min_size = glm::vec2(0, 92);
    return b;
}

// Has to run before open_menu, which uses the layer, the cards and the ADMIN button without null
// checks.
void Hud::_build_menu() {
    menu_layer = add<Control>();
    menu_layer->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    menu_layer->mouse_filter = engine::MouseFilter::IGNORE;
    menu_layer->theme.font = _font;
    menu_layer->theme.font_size = 30;
    menu_layer->visible = false;
    auto* dim = menu_layer->add<engine::Dim>(glm::vec4(0, 0, 0, 0.55f), true);
    dim->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    dim->close_requested.connect(this, [this] { close_menu(); });

    // Returns a press handler that swaps two cards. The inner lambda copies both column pointers,
    // since the builder's locals are gone by the time a button is pressed.
    auto show = [this](engine::VBox* from, engine::VBox* to) {
        return [this, from, to] {
            _card(from)->visible = false;
            _card(to)->visible = true;
        };
    };
    const glm::vec4 blue = ColorOps::hex("3a8fd8"), blue_d = ColorOps::hex("1f5e99");
    const glm::vec4 grey_d = ColorOps::hex("857d70");

    // All three columns are made before any entry, because show() copies the pointer values at the
    // moment it is called.
    _menu_main = _menu_card("MENU");
    _menu_opts = _menu_card("OPTIONS");
    _menu_admin = _menu_card("ADMIN");

    _menu_entry(_menu_main, "RESUME", C_GREEN, C_GREEN_D)->pressed.connect(this, [this] { close_menu(); });
    _menu_entry(_menu_main, "OPTIONS", blue, blue_d)->pressed.connect(this, show(_menu_main, _menu_opts));
    _admin_btn = _menu_entry(_menu_main, "ADMIN", ColorOps::hex("ff8a3d"), ColorOps::hex("b8551f"));
    _admin_btn->pressed.connect(this, show(_menu_main, _menu_admin));
    _menu_entry(_menu_main, "MAIN MENU", C_GREY, grey_d)->pressed.connect(this, [this] {
        main_menu_pressed.emit();
    });

    // Options: the buttons show the settings as they were when the HUD was built.
    static const std::pair<const char*, const char*> TOGGLES[] = {
        {"sound", "Sound"},
        {"music", "Music"},
        {"vibration", "Vibration"},
        {"range_always", "Magnet range always visible"}};
    for (const auto& [key, text] : TOGGLES) {
        auto* row = _menu_opts->add<engine::HBox>();
        row->separation = 12;
        row->alignment = engine::BoxAlign::CENTER;
        auto l = _label(text, 30, C_INK, 0);
        l->autowrap = true;
        l->size_flags_h = engine::SIZE_EXPAND_FILL;
        l->size_flags_v = engine::SIZE_SHRINK_CENTER;
        row->add_child(std::move(l));
        auto* b = row->add<Button>();
        b->min_size = glm::vec2(150, 84);
        b->size_flags_v = engine::SIZE_SHRINK_CENTER;
        // The handler captures this string by copy, as it ends with the loop pass while the button
        // lives on.
        std::string k = key;
        _toggles[k] = b;
        bool on = game().settings[k];
        b->text = on ? "ON" : "OFF";
        if (on)
            _style_button(b, C_GREEN, C_GREEN_D, 30);
        else
            _style_button(b, C_GREY, grey_d, 30);
        b->pressed.connect(this, [this, k] { _press_toggle(k); });
    }
    _coin_btn = _menu_entry(_menu_opts, coin_label(), ColorOps::hex("ffb21f"), ColorOps::hex("b8790b"));
    _coin_btn->pressed.connect(this, [this] { _press_coin_sound(); });
    _menu_entry(_menu_opts, "BACK", C_GREEN, C_GREEN_D)->pressed.connect(this, show(_menu_opts, _menu_main));

    // Admin.
    _menu_entry(_menu_admin, "MAX COINS (fill backpack)", ColorOps::hex("ffb21f"), ColorOps::hex("b8790b"))
        ->pressed.connect(this, [] { game().admin("fill"); });
    const std::vector<std::vector<double>> money_rows = {{1e3, 1e4, 1e5, 1e6}, {1e7, 1e8, 1e9}};
    for (const auto& amounts : money_rows) {
        auto* row = _menu_admin->add<engine::HBox>();
        row->separation = 10;
        // Each button captures its own amount by value; money_rows is a local that ends with this
        // function.
        for (double a : amounts) {
            auto* b = row->add<Button>("+" + Game::fmt(a));
            _style_button(b, C_GREEN, C_GREEN_D, 30);
            b->size_flags_h = engine::SIZE_EXPAND_FILL;
            b->min_size = glm::vec2(0, 84);
            b->pressed.connect(this, [a] { game().admin("money", a); });
        }
    }
    _menu_entry(_menu_admin, "RESET MINIGAME TIMERS", ColorOps::hex("e8413a"), ColorOps::hex("8a1a14"))
        ->pressed.connect(this, [] { game().admin("mini"); });
    _menu_entry(_menu_admin, "HIDE UI (H / 3 fingers: back)", ColorOps::hex("6c7a8a"),
                ColorOps::hex("3e4855"))
        ->pressed.connect(this, [this] {
            // Closing first clears menu_open, so the pause menu is not left open behind the hidden
            // UI.
            close_menu();
            if (SceneRoot* s = _scene()) s->set_ui_hidden(true);
        });
    _reset_btn = _menu_entry(_menu_admin, RESET_LABEL, ColorOps::hex("ff5a4e"), ColorOps::hex("a8281e"));
    _reset_btn->pressed.connect(this, [this] { _press_reset(); });
    _menu_entry(_menu_admin, "BACK", C_GREY, grey_d)->pressed.connect(this, show(_menu_admin, _menu_main));

    // Only the main card stays visible within the layer, so the cards never overlap on the first
    // opening.
    _card(_menu_opts)->visible = false;
    _card(_menu_admin)->visible = false;
}

void Hud::_press_toggle(const std::string& key) {
    Game& g = game();
    bool v = !g.settings[key];
    g.set_setting(key, v);
    Button* b = _toggles[key];
    // The setting is read back after set_setting, so the button shows what was stored and not
    // merely what was asked for.
    bool on = g.settings[key];
    b->text = on ? "ON" : "OFF";
    if (on)
        _style_button(b, C_GREEN, C_GREEN_D, 30);
    else
        _style_button(b, C_GREY, ColorOps::hex("857d70"), 30);
}

void Hud::_press_coin_sound() {
    game().cycle_coin_sound();
    // The label is rebuilt after the cycle so that it names the new sound, which is then played
    // twice, 0.35 s apart.
    _coin_btn->text = coin_label();
    sfx().play("coin", 1.0, 0.0);
    engine::after(COIN_ECHO_SECS, this, [] { sfx().play("coin"); });
}

// The button's own text is the state: RESET_LABEL means idle, anything else means armed. Taps at 0
// s and 2 s reset the profile; taps at 0 s and 4 s only arm it twice, because the timer put the
// label back at 3 s.
void Hud::_press_reset() {
    if (_reset_btn->text == RESET_LABEL) {
        _reset_btn->text = RESET_AGAIN;
        engine::cancel_timer(_reset_timer);
        _reset_timer = engine::after(RESET_CONFIRM_SECS, this, [this] { _reset_btn->text = RESET_LABEL; });
        return;
    }
    // Without this the pending timer would still fire after the reset and could cut short a later
    // arming.
    engine::cancel_timer(_reset_timer);
    _reset_btn->text = RESET_LABEL;
    game().admin("reset");
    close_menu();
}

// An open shop is closed first. The ADMIN button is decided anew on each opening, since roles and
// the offline state can change, and the menu starts on the main card whichever card was showing
// last.
void Hud::open_menu() {
    if (_shop_shown()) close_shop();
    menu_open = true;
    menu_layer->visible = true;
    _admin_btn->visible = admin_menu();
    _card(_menu_main)->visible = true;
    _card(_menu_opts)->visible = false;
    _card(_menu_admin)->visible = false;
}

void Hud::close_menu() {
    menu_open = false;
    // The null check lets this be called before _build_menu has run.
    if (menu_layer) menu_layer->visible = false;
    _close_inventory_window();
}
