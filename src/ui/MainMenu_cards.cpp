// The modal layer and its four cards, as built; what they do is in MainMenu_account.cpp.
#include <cmath>

#include "engine/ui/Canvas.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/MainMenu.h"

namespace {

// The parent takes ownership, so the returned pointer is only borrowed and valid as long as the
// parent keeps the label. body_font replaces the font the label was made with.
engine::Label* add_label(engine::Control* parent, const std::string& text, int size, glm::vec4 color,
                         bool body_font = false, int outline = 0, glm::vec4 outline_col = MainMenu::C_INK) {
    auto l = Hud::_label(text, size, color, outline, outline_col);
    if (body_font) l->theme.font = UIKit::body_font();
    return static_cast<engine::Label*>(parent->add_child(std::move(l)));
}

// Centred text wrapped to the card's width.
engine::Label* add_text(engine::Control* parent, const std::string& text, int size, glm::vec4 color,
                        bool body_font) {
    engine::Label* l = add_label(parent, text, size, color, body_font);
    l->h_align = engine::HAlign::CENTER;
    l->autowrap = true;
    return l;
}

engine::HBox* add_row(engine::Control* parent, float gap) {
    auto* row = parent->add<engine::HBox>();
    row->separation = gap;
    // Rows only arrange their children. Ignoring the pointer keeps them from taking touches in the
    // gaps.
    row->mouse_filter = engine::MouseFilter::IGNORE;
    return row;
}

// The pencil over the profile's edit button, relative to the button's centre.
void draw_pencil(engine::Control& c, engine::Canvas& cv) {
    // On the 62-pixel button the centre is (31, 31): the shaft runs from (25, 37) to (39, 23), and
    // the triangle puts the point at (22, 40). The last stroke is the fainter end piece, with
    // alpha 0.55 * 0.8 = 0.44.
    glm::vec2 o = c.size() * 0.5f;
    engine::Color ink(0.29f, 0.16f, 0.05f, 0.55f);
    cv.draw_line(o + glm::vec2(-6, 6), o + glm::vec2(8, -8), ink, 7);
    cv.draw_polygon({o + glm::vec2(-9, 9), o + glm::vec2(-3, 9), o + glm::vec2(-9, 3)}, ink);
    cv.draw_line(o + glm::vec2(6, -6), o + glm::vec2(10, -10), engine::with_alpha(ink, ink.a * 0.8f), 7);
}

}  // namespace

// Builds the shell shared by the cards: a hidden panel, a column and the title at its top. It
// needs modal to exist, and files the panel in cards under the key that _open() looks up.
engine::PanelContainer* MainMenu::_card(const std::string& key, const std::string& title) {
    auto* card = modal->add<engine::PanelContainer>(UIKit::card(26));
    card->name = "card_" + key;
    // The height of 0 leaves it to the content. The width belongs with CARD_INNER: 600 less 26 on
    // either side is 548, so these numbers change together.
    card->min_size = glm::vec2(600, 0);
    card->hide();
    auto* col = card->add<engine::VBox>();
    // The builders below fetch the column by this name and use the result unchecked, so a rename
    // here must be made there too.
    col->name = "column";
    col->separation = 16;
    col->mouse_filter = engine::MouseFilter::IGNORE;
    engine::Label* t = add_label(col, title, 46, C_YELLOW, false, 12, C_INK);
    t->h_align = engine::HAlign::CENTER;
    cards[key] = card;
    return card;
}

void MainMenu::_build_cards() {
    modal = layer->add<engine::Control>("modal");
    modal->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    // The modal itself lets touches through; the dim below it in the tree is what reacts to them.
    modal->mouse_filter = engine::MouseFilter::IGNORE;
    modal->theme.font = Hud::ui_font();
    modal->theme.font_size = 30;
    modal->hide();
    // Added before the cards, because later siblings are drawn on top: the dim darkens the stage
    // but not the card.
    dim = modal->add<engine::Dim>(engine::Color(0.05f, 0.03f, 0.02f, 0.55f), true);
    dim->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    dim->close_requested.connect(this, [this] { _close(); });
    // PROFILE must be built before EDIT PROFILE, since _refresh_profile() expects the profile's
    // face at faces[1].
    _build_profile_card();
    _build_edit_card();
    _build_options_card();
    _build_delete_card();
}

void MainMenu::_build_profile_card() {
    auto* col = static_cast<engine::Control*>(_card("profile", "PROFILE")->find("column"));
    engine::HBox* head = add_row(col, 18);
    _face(head, 120, 0);
    auto* side = head->add<engine::VBox>();
    side->size_flags_h = engine::SIZE_EXPAND_FILL;
    side->size_flags_v = engine::SIZE_SHRINK_CENTER;
    side->mouse_filter = engine::MouseFilter::IGNORE;
    engine::HBox* line = add_row(side, 10);
    profile_name = add_label(line, "", 36, C_INK);
    // A long name is cut with an ellipsis on its single line and takes just the width left over,
    // so it cannot push the edit button out of the row.
    profile_name->ellipsis = true;
    profile_name->max_lines = 1;
    profile_name->size_flags_h = engine::SIZE_EXPAND_FILL;
    profile_name->size_flags_v = engine::SIZE_SHRINK_CENTER;
    profile_name->min_size.x = 60;
    auto edit = UIKit::round_button("", 62, C_CREAM);
    edit->name = "edit_name";
    edit->min_size = glm::vec2(62);
    edit->size_flags_h = engine::SIZE_SHRINK_CENTER;
    edit->size_flags_v = engine::SIZE_SHRINK_CENTER;
    // The button now belongs to the row and edit is empty after the move, so everything from here
    // on goes through eb.
    auto* eb = static_cast<engine::Button*>(line->add_child(std::move(edit)));
    eb->pressed.connect(this, [this] { _open("edit"); });
    auto* pencil = eb->add<engine::Control>("pencil");
    pencil->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    // The drawing covers the whole button and would catch its presses if it did not ignore the
    // pointer.
    pencil->mouse_filter = engine::MouseFilter::IGNORE;
    pencil->on_draw = draw_pencil;
    since = add_label(side, "", 22, engine::with_alpha(C_INK, 0.7f), true);

    auto* grid = col->add<engine::GridContainer>();
    grid->columns = 2;
    grid->h_separation = grid->v_separation = 12;
    grid->mouse_filter = engine::MouseFilter::IGNORE;
    // Each entry is an icon name and a caption. _refresh_profile() writes the values by position,
    // so a new or moved entry needs a matching change there.
    static const char* const STATS[][2] = {
        {"coin", "Coins collected"}, {"rebirth", "Rebirths"}, {"pet", "Pets"}, {"portal", "Biomes"}};
    // _refresh_profile() fills the values only when there are exactly four, so leftovers from an
    // earlier build would stop it.
    stat_values.clear();
    for (auto& st : STATS) {
        auto* cell = grid->add<engine::PanelContainer>(
            UIKit::box(UIKit::CREAM_D, engine::with_alpha(C_INK, 0.25f), 3, 18, 10));
        cell->size_flags_h = engine::SIZE_EXPAND_FILL;
        cell->mouse_filter = engine::MouseFilter::IGNORE;
        engine::HBox* row = add_row(cell, 10);
        auto icon = UIKit::icon_rect(st[0], 44);
        icon->size_flags_v = engine::SIZE_SHRINK_CENTER;
        row->add_child(std::move(icon));
        auto* texts = row->add<engine::VBox>();
        texts->separation = 0;
        texts->mouse_filter = engine::MouseFilter::IGNORE;
        add_label(texts, st[1], 19, engine::with_alpha(C_INK, 0.7f), true);
        // The dash stands until the first refresh replaces it.
        stat_values.push_back(add_label(texts, "-", 30, C_INK));
    }

    // Without a wallet the box, line, button and status all stay null. _refresh_wallet(),
    // _connect_wallet() and _wallet_msg() each test for that, and any new use of these fields has
    // to do the same.
    if (wallet().available()) {
        auto* box = col->add<engine::VBox>();
        box->name = "wallet";
        box->separation = 10;
        box->mouse_filter = engine::MouseFilter::IGNORE;
        wallet_box = box;
        wallet_line = add_text(box, "", 24, C_INK, true);
        wallet_button = _btn(box, "CONNECT WALLET", UIKit::PURPLE, UIKit::PURPLE_D, 32, 88);
        wallet_button->icon = UIKit::icon("wallet");
        wallet_button->icon_max_width = 44;
        wallet_button->pressed.connect(this, [this] { _connect_wallet(); });
        wallet_status = add_text(box, "", 22, C_GOOD, true);
        // Hidden until _wallet_msg() has something to say.
        wallet_status->hide();
    }

    _btn(col, "CLOSE", C_GREY, C_GREY_LIP, 32, 88)->pressed.connect(this, [this] { _close(); });
}

void MainMenu::_build_edit_card() {
    auto* col = static_cast<engine::Control*>(_card("edit", "EDIT PROFILE")->find("column"));
    engine::HBox* row = add_row(col, 18);
    row->alignment = engine::BoxAlign::CENTER;
    _face(row, 150, 0);
    avatar_button = _btn(row, "NEW AVATAR", C_BLUE, C_BLUE_D, 28, 84);
    avatar_button->size_flags_v = engine::SIZE_SHRINK_CENTER;
    avatar_button->pressed.connect(this, [this] { _reroll_avatar(); });

    add_label(col, "Your name", 26, engine::with_alpha(C_INK, 0.7f))->h_align = engine::HAlign::CENTER;

    name_field = col->add<engine::LineEdit>();
    name_field->name = "name_field";
    name_field->placeholder = "Your name";
    // The upper half of the "3 to 20" rule. _save_name() checks only the lower half, so a change
    // here also touches the wording in _name_error().
    name_field->max_length = 20;
    name_field->clear_button = true;
    name_field->min_size = glm::vec2(0, 92);
    name_field->h_align = engine::HAlign::CENTER;
    name_field->theme.font_size = 38;
    name_field->font_color = C_INK;
    name_field->placeholder_color = engine::with_alpha(C_INK, 0.4f);
    name_field->caret_color = C_INK;
    name_field->clear_color = engine::with_alpha(C_INK, 0.6f);
    name_field->style_normal = Hud::_sb(glm::vec4(1.0f), engine::with_alpha(C_INK, 0.5f), 5, 24, 18);
    name_field->style_focus = Hud::_sb(glm::vec4(1.0f), C_YELLOW, 5, 24, 18);
    // Submitting from the keyboard takes the same path as the SAVE button.
    name_field->text_submitted.connect(this, [this](const std::string&) { _save_name(); });

    name_status = add_text(col, "", 26, C_GOOD, false);
    // Keeps a line's height free while the text is empty, so the buttons below do not jump when a
    // message appears.
    name_status->min_size.y = 34;

    engine::HBox* buttons_row = add_row(col, 12);
    engine::Button* back = _btn(buttons_row, "BACK", C_GREY, C_GREY_LIP, 32, 88);
    back->size_flags_h = engine::SIZE_EXPAND_FILL;
    // Goes back to the profile without saving. Typed text is not kept, because _open("edit") fills
    // the field again from the account.
    back->pressed.connect(this, [this] { _open("profile"); });
    save_button = _btn(buttons_row, "SAVE", C_GREEN, C_GREEN_D, 32, 88);
    save_button->size_flags_h = engine::SIZE_EXPAND_FILL;
    save_button->pressed.connect(this, [this] { _save_name(); });
}

void MainMenu::_build_options_card() {
    auto* col = static_cast<engine::Control*>(_card("options", "OPTIONS")->find("column"));
    // The first entry is the key in the game's settings and also the key in toggles; the second is
    // the caption.
    static const char* const ROWS[][2] = {{"sound", "Sound"},
                                          {"music", "Music"},
                                          {"vibration", "Vibration"},
                                          {"range_always", "Magnet range always visible"},
                                          {"analytics", "Share anonymous usage stats"}};
    toggles.clear();
    for (auto& r : ROWS) {
        // Copied into a string so that the press handler can hold its own key long after this loop
        // has ended.
        std::string key = r[0];
        engine::HBox* row = add_row(col, 14);
        engine::Label* cap = add_label(row, r[1], 30, C_INK);
        cap->autowrap = true;
        cap->size_flags_h = engine::SIZE_EXPAND_FILL;
        cap->size_flags_v = engine::SIZE_SHRINK_CENTER;
        // The caption gets what the button and the gap leave: 164 is 150 + 14, so 548 - 164 = 384.
        // Longer captions wrap within that width.
        cap->min_size.x = CARD_INNER - 164;
        auto b = std::make_unique<engine::Button>("OFF");
        b->name = "toggle_" + key;
        b->min_size = glm::vec2(150, 76);
        b->size_flags_v = engine::SIZE_SHRINK_CENTER;
        auto* tb = static_cast<engine::Button*>(row->add_child(std::move(b)));
        // The setting is read at the moment of the press, not remembered from building, so a value
        // changed elsewhere is still flipped correctly. A missing one counts as off, and its first
        // press stores true.
        tb->pressed.connect(this, [this, key] {
            auto it = game().settings.find(key);
            bool on = it != game().settings.end() && it->second;
            game().set_setting(key, !on);
            _refresh_toggle(key);
        });
        // Must come before the refresh, which finds the button through this map and would
        // otherwise return without styling it.
        toggles[key] = tb;
        _refresh_toggle(key);
    }
    _btn(col, "BACK", C_GREEN, C_GREEN_D, 32, 88)->pressed.connect(this, [this] { _close(); });
    auto del = std::make_unique<engine::FlatButton>("Delete profile");
    del->name = "delete_profile";
    del->theme.font = UIKit::body_font();
    del->theme.font_size = 22;
    glm::vec4 red = C_BAD;
    // The same red for each state, so the text does not change colour when hovered, pressed or
    // disabled.
    del->font_color = del->font_hover_color = del->font_pressed_color = del->font_focus_color =
        del->font_disabled_color = red;
    del->focus_mode = engine::FocusMode::NONE;
    auto* db = static_cast<engine::Button*>(col->add_child(std::move(del)));
    db->pressed.connect(this, [this] { _open("delete"); });
}

void MainMenu::_build_delete_card() {
    auto* col = static_cast<engine::Control*>(_card("delete", "DELETE PROFILE?")->find("column"));
    add_text(col,
             "Your profile and ALL your progress (money, magnets, pets, everything) will be erased forever. "
             "This can't be undone.",
             26, C_INK, true);
    // _open("delete") and _delete_profile() use this label and the button below without null
    // checks, so both must be made whenever the card is.
    delete_status = add_text(col, "", 24, C_BAD, false);
    engine::HBox* row = add_row(col, 12);
    engine::Button* cancel = _btn(row, "CANCEL", C_GREY, C_GREY_LIP, 30, 88);
    cancel->size_flags_h = engine::SIZE_EXPAND_FILL;
    // Returns to OPTIONS, the card that leads here, not to the title screen.
    cancel->pressed.connect(this, [this] { _open("options"); });
    delete_button = _btn(row, "DELETE", ColorOps::hex("ff5a4e"), ColorOps::hex("a8281e"), 30, 88);
    delete_button->size_flags_h = engine::SIZE_EXPAND_FILL;
    // There is no further question after this press: the card itself is the confirmation.
    delete_button->pressed.connect(this, [this] { _delete_profile(); });
}
