// The HUD's construction: its layers, the top bar, the bottom row, the side buttons and the tutorial card.
#include <SDL2/SDL.h>

#include <cmath>

#include "actors/EmoteBubbles.h"
#include "actors/JumpButton.h"
#include "actors/Player.h"
#include "actors/TouchStick.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/ui/Ui.h"
#include "services/Services.h"
#include "ui/AvatarFace.h"
#include "ui/CaseOpen.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "ui/IconCache.h"
#include "ui/Inventory.h"
#include "ui/ItemIcon.h"
#include "ui/ProfileCard.h"

using engine::Button;
using engine::Control;
using engine::Label;
using engine::PanelContainer;
using engine::Preset;

namespace {

// Fixed at compile time. It feeds _jump_enabled beside the run-time touch test, so a mobile build
// gets the jump button even when SDL reports no touch device.
constexpr bool MOBILE_BUILD = engine::mobile_build();

// The video subsystem is tested first. Without it the device count is not asked for and the answer
// is simply false.
bool touch_screen() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumTouchDevices() > 0;
}

// A full-screen container that lets the pointer through.
Control* add_layer(engine::Node* parent) {
    auto* c = parent->add<Control>();
    c->set_anchors_and_offsets_preset(Preset::FULL_RECT);
    // Both root and overlay cover the whole screen. If the upper one took the pointer, presses
    // meant for root's buttons beneath it would never arrive.
    c->mouse_filter = engine::MouseFilter::IGNORE;
    return c;
}

}  // namespace

// Nodes are created from back to front, since a later sibling lies above an earlier one: bubbles,
// stick, root, overlay, then the windows. The _build_ helpers add their controls to root and
// overlay, so both layers must exist before the first helper runs, and the order of the helper
// calls is also the stacking order inside each layer.
void Hud::_build() {
    layer = 10;
    _font = ui_font();

    // The speech bubbles under everything else; players reach them through a weak handle, which reads
    // empty once this scene's HUD is gone.
    auto* bubbles = add<EmoteBubbles>();
    bubbles->set_anchors_and_offsets_preset(Preset::FULL_RECT);
    Player::bubbles = engine::Weak<EmoteBubbles>(bubbles);
    // The stick fills the screen but sits below root and overlay, so the controls on those layers
    // lie over it.
    joystick = add<TouchStick>();
    joystick->hud = this;
    joystick->set_anchors_and_offsets_preset(Preset::FULL_RECT);

    root = add_layer(this);
    root->theme.font = _font;
    root->theme.font_size = 30;
    // The overlay is root's sibling, not its child, so it needs the font and size set again for
    // its own controls.
    overlay = add_layer(this);
    overlay->theme.font = _font;
    overlay->theme.font_size = 30;
    if (engine::Ui* ui = engine::Ui::current())
        ui->viewport_resized.connect(this, [this] { _fit_safe_area(); });
    // The signal above reports later size changes only. This deferred call fits the first layout,
    // after the rest of _build has created the controls.
    engine::call_deferred(this, [this] { _fit_safe_area(); });

    _build_top_bar();
    _build_shop();
    _build_bottom_row();
    _build_buttons();
    _build_menu();
    _build_dialogs();
    _build_tutorial_card();
    // _build_bottom_row makes the jump button before the dialogs and the tutorial card, which
    // would otherwise lie over it in the overlay. The inventory button and the emote wheel are
    // added further down and so still end up above it.
    jump_btn->move_to_front();

    icons = add<IconCache>();
    icons->mesh_source = [](const std::string& key) { return Player::shared_mesh(key); };
    // The windows reach the HUD while they build (the inventory takes the icons), so each knows it before
    // it is added.
    auto inv = std::make_unique<Inventory>();
    inv->hud = this;
    // add_child hands ownership to the tree and returns the base type, hence the cast. The member
    // is a plain pointer that borrows the window.
    inventory = static_cast<Inventory*>(add_child(std::move(inv)));
    // The window's pictures are rendered while the player looks around, so its first open shows them.
    engine::after_frames(2, this, [this] {
        // This runs two frames after the build, so the pointer is tested again at that time.
        if (inventory) inventory->prefetch_icons();
    });
    auto pc = std::make_unique<ProfileCard>();
    pc->hud = this;
    profile = static_cast<ProfileCard*>(add_child(std::move(pc)));
    auto co = std::make_unique<CaseOpen>();
    co->hud = this;
    case_open = static_cast<CaseOpen*>(add_child(std::move(co)));
    // The icon's key is ignored: whichever picture becomes ready, each row that has an icon
    // refreshes. The map is read when the signal fires, so rows made after this connection are
    // covered too, and an empty shop does nothing.
    icons->ready_icon.connect(this, [this](const std::string&) {
        for (auto& [tier, r] : rows)
            if (r.icon) r.icon->refresh_icon();
    });

    auto ib = UIKit::round_button("chest", 96, UIKit::CREAM);
    // The raw pointer must be taken before std::move, which leaves ib empty. The same pattern
    // recurs wherever a control is made first and added later.
    inv_btn = ib.get();
    overlay->add_child(std::move(ib));
    inv_btn->visible = false;  // placed under the minimap once there is one
    inv_btn->pressed.connect(this, [this] { open_inventory(); });
    emote_wheel = overlay->add<EmoteWheel>();
    emote_wheel->hud = this;
    emote_wheel->font = _font;
    emote_wheel->set_anchors_and_offsets_preset(Preset::FULL_RECT);
    emote_wheel->visible = false;

    // Later size changes come through the signal, the first layout through the deferred call
    // below, when the whole overlay has been built.
    overlay->resized.connect(this, [this] { _layout_bottom_row(); });
    engine::call_deferred(this, [this] { _layout_bottom_row(); });

    // Any one of the three conditions is enough. They are evaluated once here, so a touch device
    // connected later does not change the result of this line.
    _jump_enabled = touch_screen() || MOBILE_BUILD || engine::dev_flag("QUILLORY_DEV_JUMPBTN");
    Game& g = game();
    // Set before the first _refresh_top, so that call finds the current balance here and not the 0
    // from the field's initialiser.
    _shown = g.money;
    g.wallet_changed.connect(this, [this] { _refresh_top(); });
    g.stats_changed.connect(this, [this] { _refresh_top(); });
    // The two signals report changes only, so the bar needs this one direct call to show the
    // starting values.
    _refresh_top();
}

void Hud::_build_top_bar() {
    auto pill = [&](float width, float top) {
        auto* p = root->add<PanelContainer>(UIKit::pill());
        _centre_h(p, width);
        // Top and bottom are equal, so the pill has no height of its own and takes it from its
        // content. The money pill starts at 40 and the bag pill at 132, which leaves 92 units from
        // one top to the next.
        p->offset_top = top;
        p->offset_bottom = top;
        p->mouse_filter = engine::MouseFilter::IGNORE;
        return p;
    };
    money_pill = pill(260, 40);
    auto* mrow = money_pill->add<engine::HBox>();
    mrow->separation = 10;
    mrow->alignment = engine::BoxAlign::CENTER;
    mrow->mouse_filter = engine::MouseFilter::IGNORE;
    auto mi = UIKit::icon_rect("money", 52);
    mi->size_flags_v = engine::SIZE_SHRINK_CENTER;
    money_icon = mi.get();
    mrow->add_child(std::move(mi));
    // The balance is a double and is rounded before formatting: 12.6 is passed to fmt as 13.
    auto ml = _label(Game::fmt(std::round(game().money)), 40, glm::vec4(1.0f), 8);
    ml->size_flags_v = engine::SIZE_SHRINK_CENTER;
    money_label = ml.get();
    mrow->add_child(std::move(ml));

    bag_pill = pill(210, 132);
    // Added before the row, so the bar lies under the icon and the count. SHRINK_BEGIN holds it at
    // the left edge at its own width; if it stretched across the pill, a partly filled bag could
    // not be shown.
    bag_fill = bag_pill->add<engine::Panel>(_sb(UIKit::GREEN, glm::vec4(0), 0, 30, 0));
    bag_fill->size_flags_h = engine::SIZE_SHRINK_BEGIN;
    bag_fill->mouse_filter = engine::MouseFilter::IGNORE;
    auto* brow = bag_pill->add<engine::HBox>();
    brow->separation = 8;
    brow->alignment = engine::BoxAlign::CENTER;
    brow->mouse_filter = engine::MouseFilter::IGNORE;
    auto bi = UIKit::icon_rect("backpack", 44);
    bi->size_flags_v = engine::SIZE_SHRINK_CENTER;
    bag_icon = bi.get();
    brow->add_child(std::move(bi));
    auto bl = _label("0/10", 32, glm::vec4(1.0f), 7);
    bl->size_flags_v = engine::SIZE_SHRINK_CENTER;
    bag_label = bl.get();
    brow->add_child(std::move(bl));

    auto nl = _label("", 24, glm::vec4(1.0f), 6);
    nl->set_anchors_preset(Preset::TOP_WIDE);
    nl->offset_top = nl->offset_bottom = 214;
    nl->h_align = engine::HAlign::CENTER;
    net_label = nl.get();
    root->add_child(std::move(nl));

    auto h = _label("Hold anywhere & drag to move", 30, glm::vec4(1.0f), 8);
    h->anchor_left = 0;
    h->anchor_right = 1;
    // Both anchors are the same fraction of root's height, so the hint keeps its relative place on
    // any screen: with a height of 1000 it sits at 720.
    h->anchor_top = h->anchor_bottom = 0.72f;
    h->h_align = engine::HAlign::CENTER;
    // The flag only hides the label. It is still created, so the hint pointer stays valid for code
    // that uses it.
    h->visible = !engine::dev_flag("QUILLORY_STORE");
    hint = h.get();
    root->add_child(std::move(h));
}

void Hud::_build_bottom_row() {
    // The shop panel comes first in the overlay once it is built (Hud_shop.cpp).
    tp_panel = overlay->add<PanelContainer>(UIKit::card(16));
    tp_panel->anchor_top = tp_panel->anchor_bottom = 1.0f;
    // Both edges are measured from the overlay's bottom, so -236 and -86 make a band 150 units
    // high.
    tp_panel->offset_top = BOTTOM_ROW_TOP;
    tp_panel->offset_bottom = BOTTOM_ROW_BOTTOM;
    _centre_h(tp_panel, 540);
    tp_panel->pivot_at_center = true;
    tp_panel->visible = false;
    auto* row = tp_panel->add<engine::HBox>();
    row->separation = 12;
    row->alignment = engine::BoxAlign::CENTER;
    auto bi = UIKit::icon_rect("backpack", 64);
    bi->size_flags_v = engine::SIZE_SHRINK_CENTER;
    tp_bag_icon = bi.get();
    row->add_child(std::move(bi));
    auto* col = row->add<engine::VBox>();
    // The column takes the width left between the picture and the button, and the two labels wrap
    // inside it.
    col->size_flags_h = engine::SIZE_EXPAND_FILL;
    col->size_flags_v = engine::SIZE_SHRINK_CENTER;
    col->separation = 2;
    auto t = _label("BACKPACK FULL!", 32, UIKit::RED, 0);
    t->autowrap = true;
    col->add_child(std::move(t));
    auto s = _label("Sell your coins.", 24, UIKit::NAVY_SOFT, 0);
    s->theme.font = UIKit::body_font();
    s->autowrap = true;
    col->add_child(std::move(s));
    tp_btn = row->add<Button>("SELL");
    tp_btn->icon = UIKit::icon("portal");
    tp_btn->icon_max_width = 40;
    _style_button(tp_btn, UIKit::GREEN, UIKit::GREEN_D, 32);
    tp_btn->size_flags_v = engine::SIZE_SHRINK_CENTER;
    tp_btn->min_size = glm::vec2(150, 90);
    // The HUD sells nothing itself here; it passes the press on as a signal and leaves the action
    // to whoever listens.
    tp_btn->pressed.connect(this, [this] { teleport_pressed.emit(); });

    jump_btn = overlay->add<JumpButton>();
    jump_btn->anchor_left = jump_btn->anchor_right = 1.0f;
    jump_btn->anchor_top = jump_btn->anchor_bottom = 1.0f;
    // A square of 150 units, 46 from the right edge: left is -196, top is -236. Its top and bottom
    // match BOTTOM_ROW_TOP and BOTTOM_ROW_BOTTOM, so a change to those constants must be repeated
    // here.
    jump_btn->set_offsets(-46 - 150, -86 - 150, -46, -86);
    jump_btn->visible = false;
    jump_btn->pressed.connect(this, [this] { jump_pressed.emit(); });
}

void Hud::_build_buttons() {
    auto* av = root->add<engine::FlatButton>();
    // Offsets run left, top, right, bottom: 34 to 126 across and 30 to 122 down, a square of 92
    // that matches min_size.
    av->set_offsets(34, 30, 34 + 92, 30 + 92);
    av->min_size = glm::vec2(92);
    av->style_focus = engine::empty_style();
    avatar_btn = av;
    // The sid is read at the press, not captured now, so a value that changes after the build is
    // still the one opened.
    av->pressed.connect(this, [this] { open_profile(net().sid); });
    auto* face = av->add<AvatarFace>();
    face->set_anchors_and_offsets_preset(Preset::FULL_RECT);
    face->rim = 5;
    face->shadow = true;
    face->seed = net().avatar();
    face->pivot_at_center = true;
    _face = face;
    net().account_changed.connect(this, [this] {
        // The seed was copied at build time, so a change of account has to write it again.
        if (_face) _face->seed = net().avatar();
    });

    auto mb = UIKit::round_button("settings", 92, UIKit::BLUE);
    menu_btn = mb.get();
    root->add_child(std::move(mb));
    // Normally the button spans -126 to -34 from the right edge. On the duo's outer screen
    // CAMERA_SHIFT adds 64, right becomes 98 and the span is -190 to -98.
    float right = 34.0f + (duo_outer() ? CAMERA_SHIFT : 0.0f);
    menu_btn->anchor_left = menu_btn->anchor_right = 1.0f;
    menu_btn->set_offsets(-right - 92, 30, -right, 30 + 92);
    menu_btn->pressed.connect(this, [this] { open_menu(); });
}

void Hud::_build_tutorial_card() {
    tut_panel = overlay->add<PanelContainer>(UIKit::card(14));
    tut_panel->anchor_top = tut_panel->anchor_bottom = 1.0f;
    // This is the same band as the SELL card's, so the two cards would cover each other if shown
    // together at the same width.
    tut_panel->offset_top = BOTTOM_ROW_TOP;
    tut_panel->offset_bottom = BOTTOM_ROW_BOTTOM;
    // When wrapped text needs more than the band's 150 units, the card grows upward and its bottom
    // edge stays at -86.
    tut_panel->grow_v = engine::Grow::BEGIN;
    _centre_h(tut_panel, 540);
    // The card only informs. It and its column ignore the pointer, so a press on them reaches what
    // lies beneath.
    tut_panel->mouse_filter = engine::MouseFilter::IGNORE;
    tut_panel->visible = false;
    auto* col = tut_panel->add<engine::VBox>();
    col->alignment = engine::BoxAlign::CENTER;
    col->separation = 4;
    col->mouse_filter = engine::MouseFilter::IGNORE;
    auto t = _label("", 34, UIKit::NAVY, 0);
    t->autowrap = true;
    t->h_align = engine::HAlign::CENTER;
    _tut_title = t.get();
    col->add_child(std::move(t));
    auto s = _label("", 24, UIKit::NAVY_SOFT, 0);
    s->theme.font = UIKit::body_font();
    s->autowrap = true;
    s->h_align = engine::HAlign::CENTER;
    // Hidden while there is no second line, so the title alone is centred in the card.
    s->visible = false;
    _tut_sub = s.get();
    col->add_child(std::move(s));
}
