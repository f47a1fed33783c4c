// The shop panel: one shop's goods as rows, their states, and the HUD's own touch scrolling of the list.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Clock.h"
#include "engine/core/Format.h"
#include "engine/core/Text.h"
#include "engine/core/Tween.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/ItemIcon.h"
#include "ui/MoneyIcon.h"

using engine::Button;
using engine::Control;
using engine::Label;
using engine::PanelContainer;

namespace {

// A drag only starts beyond this many pixels, and a button press this soon after one is ignored.
constexpr float DRAG_START = 14.0f;
constexpr int64_t PRESS_AFTER_DRAG_MS = 200;
// Speed in pixels per second below which a glide counts as finished.
constexpr float GLIDE_MIN = 15.0f;
// Pixels moved per wheel event, whatever the size of the wheel delta.
constexpr float WHEEL_STEP = 90.0f;
const char* ROW_BORDER = "e6cf9f";

int64_t now_ms() {
    return engine::clock().ticks_msec();
}

}  // namespace

// Rounds halves away from zero: 0.125 gives 13 and -0.125 gives -13. The 1e-9 makes up for binary
// fractions that land just under a half, as 1.005 * 100 does at 100.49999999999999, which must
// give 101. Infinite or NaN input gives 0, because converting it to int would be undefined.
int Hud::percent(double fraction) {
    double v = fraction * 100.0;
    if (!std::isfinite(v)) return 0;
    double r = std::floor(std::abs(v) + 0.5 + 1e-9);
    return int(v < 0 ? -r : r);
}

// Returns table indices, cheapest chest first, and leaves the table alone. The stable sort keeps
// equal prices in table order: costs 50, 10, 50 give 1, 0, 2.
std::vector<int> Hud::chest_order() {
    const auto& cs = game().CHESTS;
    std::vector<int> idx(cs.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(),
                     [&](int a, int b) { return cs[size_t(a)].cost < cs[size_t(b)].cost; });
    return idx;
}

// Picks the row after the owned one, the next thing to buy. With 6 rows, owned 2 gives 3, owned 5
// stays at 5, and -1 (nothing owned, or pets) gives 0. An empty list gives -1, which the caller
// must check.
int Hud::scroll_target(int owned_tier, int count) {
    if (count <= 0) return -1;
    return std::clamp(owned_tier + 1, 0, count - 1);
}

// An unknown kind or a tier outside its table gives an empty string, so rows can be built without
// checking first.
std::string Hud::info_line(const std::string& kind, int tier) {
    const Game& g = game();
    // The sign is tested before the cast, as a negative tier would wrap to a huge size_t.
    auto in = [&](size_t n) { return tier >= 0 && size_t(tier) < n; };
    if (kind == "magnet" && in(g.MAGNETS.size())) {
        const MagnetDef& m = g.MAGNETS[size_t(tier)];
        std::string s = engine::strf("Range %.1fm   %.1f coins/s", m.range, m.rate);
        if (m.mult > 1) s += engine::strf("\nx%d coins per pickup!", m.mult);
        return s;
    }
    if (kind == "bag" && in(g.BACKPACKS.size()))
        return "Carries " + Game::fmt(g.BACKPACKS[size_t(tier)].cap) + " coins";
    if (kind == "hat" && in(g.HATS.size())) {
        if (tier == 0) return "Your own head!";
        return engine::strf("+%d%% money when you sell", percent(g.HATS[size_t(tier)].sell_bonus));
    }
    if (kind == "shoes" && in(g.SHOES.size())) {
        if (tier == 0) return "Free and breezy";
        // Speed is a multiplier, so 1 is taken off before formatting: 1.25 shows as +25%.
        return engine::strf("+%d%% walking speed", percent(g.SHOES[size_t(tier)].speed - 1.0));
    }
    if (kind == "pet" && in(g.CHESTS.size())) {
        const ChestDef& c = g.CHESTS[size_t(tier)];
        double sum = 0.0;
        // Negative weights count as 0 both here and in the share below, so the shares stay between
        // 0 and 1. Weights 6, 3, 1 show as 60%, 30%, 10%. Each is rounded on its own, so 1, 1, 1
        // shows three times 33%.
        for (const auto& p : c.pets) sum += std::max(0.0, p.weight);
        std::string s;
        for (size_t i = 0; i < c.pets.size(); ++i) {
            const ChestPet& p = c.pets[i];
            // Weights summing to nothing draw the last pet every time; say so instead of dividing by 0.
            double share = sum > 0.0 ? std::max(0.0, p.weight) / sum : (i + 1 == c.pets.size() ? 1.0 : 0.0);
            std::string pname =
                p.type >= 0 && size_t(p.type) < g.PETS.size() ? g.PETS[size_t(p.type)].name : "?";
            if (!s.empty()) s += ", ";
            s += engine::strf("%s %d%%", pname.c_str(), percent(share));
        }
        return s;
    }
    return "";
}

bool Hud::_shop_shown() const {
    return panel && panel->visible;
}

// Builds the frame once and leaves it hidden; open_shop fills the list. The panel hangs from the
// bottom centre of the overlay, 684 wide and 576 high.
void Hud::_build_shop() {
    panel = overlay->add<PanelContainer>(UIKit::card());
    panel->anchor_left = panel->anchor_right = 0.5f;
    panel->anchor_top = panel->anchor_bottom = 1.0f;
    panel->set_offsets(-342, -600, 342, -24);
    panel->visible = false;
    auto* col = panel->add<engine::VBox>();
    col->separation = 10;
    auto* head = col->add<engine::HBox>();
    head->alignment = engine::BoxAlign::CENTER;
    auto t = _label("SHOP", 44, C_YELLOW, 10, C_INK);
    t->size_flags_h = engine::SIZE_EXPAND_FILL;
    t->h_align = engine::HAlign::CENTER;
    // The raw pointer is taken before the move, which leaves t empty and makes the header row the
    // owner.
    shop_title = t.get();
    head->add_child(std::move(t));
    auto close = UIKit::round_button("close", 74, UIKit::CREAM);
    close->size_flags_v = engine::SIZE_SHRINK_CENTER;
    close->pressed.connect(this, [this] { close_shop(); });
    head->add_child(std::move(close));
    shop_scroll = col->add<engine::ScrollContainer>();
    shop_scroll->size_flags_v = engine::SIZE_EXPAND_FILL;
    // All scrolling is the HUD's own (below), so taps still reach the row buttons.
    shop_scroll->mouse_filter = engine::MouseFilter::IGNORE;
    shop_list = shop_scroll->add<engine::VBox>();
    shop_list->separation = 10;
    shop_list->size_flags_h = engine::SIZE_EXPAND_FILL;
    // Without a current Ui no handler is registered, and the list then gets neither drag nor wheel
    // scrolling.
    if (engine::Ui* ui = engine::Ui::current())
        ui->add_gesture_handler(this, -100, [this](engine::InputEvent& ev) { return _shop_input(ev); });
}

// Rebuilds the rows from scratch on every opening. The order matters: rows are created with empty
// price buttons, the panel is made visible, the states are filled in, and only a frame later does
// the list scroll to the row of interest.
void Hud::open_shop(const std::string& kind) {
    if (celebration) return;  // the banner is the last card; nothing opens under it
    analytics().track("shop_open", engine::Json{{"kind", kind}});
    Game& g = game();
    shop_kind = kind;
    // A kind that SHOPS does not list keeps this plain title.
    std::string title = "SHOP";
    for (const auto& [k, def] : g.SHOPS)
        if (k == kind) title = def.title;
    shop_title->text = title;
    while (shop_list->child_count() > 0) shop_list->remove_child(shop_list->child(0));
    // The entries point into the cards just removed, so they have to go together with them.
    rows.clear();
    _row_order.clear();
    bool pets = kind == "pet";
    if (pets) {
        // Chests are displayed by price, the other kinds by tier. _row_order holds the display
        // order, while rows is keyed by tier, so a screen position must go through _row_order
        // first.
        _row_order = chest_order();
    } else {
        int n = g.shop_size(kind);
        for (int i = 0; i < n; ++i) _row_order.push_back(i);
    }
    std::vector<ShopItem> items = g.shop_items(kind);
    for (int tier : _row_order) {
        ShopRowRefs r;
        r.item = tier;
        // The same style object goes to the panel and stays in the row's record, which lets
        // _refresh_shop_rows recolour the card without rebuilding it.
        r.card = _sb(glm::vec4(1.0f), ColorOps::hex(ROW_BORDER), 4, 22, 12);
        auto* card = shop_list->add<PanelContainer>(r.card);
        card->pivot_at_center = true;
        r.card_panel = card;
        auto* row = card->add<engine::HBox>();
        row->separation = 12;
        row->alignment = engine::BoxAlign::CENTER;
        auto* icon = row->add<ItemIcon>();
        icon->kind = pets ? "chest" : kind;
        icon->tier = tier;
        icon->icons = icons;
        icon->min_size = glm::vec2(104);
        icon->size_flags_v = engine::SIZE_SHRINK_CENTER;
        r.icon = icon;

        auto* texts = row->add<engine::VBox>();
        texts->size_flags_h = engine::SIZE_EXPAND_FILL;
        texts->size_flags_v = engine::SIZE_SHRINK_CENTER;
        texts->separation = 0;
        int rarity = 0;
        // Items are indexed by tier, not by display position. A tier beyond the list gets a row
        // with an empty name and rarity 0.
        const ShopItem* item = size_t(tier) < items.size() ? &items[size_t(tier)] : nullptr;
        if (item) rarity = item->rarity;
        int rcount = int(g.RARITIES.size());
        int rr = rcount > 0 ? std::clamp(rarity, 0, rcount - 1) : 0;
        std::string rname = rcount > 0 ? g.RARITIES[size_t(rr)].name : "";
        auto rl = _label(engine::ascii_upper(rname), 22,
                         ColorOps::darken(ItemIcon::rarity_color(rarity), 0.15f), 0);
        rl->h_align = engine::HAlign::CENTER;
        texts->add_child(std::move(rl));
        auto nl = _label(item ? item->name : "", 32, C_INK, 0);
        nl->h_align = engine::HAlign::CENTER;
        nl->autowrap = true;
        texts->add_child(std::move(nl));
        auto il = _label(info_line(kind, tier), 21, ColorOps::hex("8a6a45"), 0);
        il->theme.font = UIKit::body_font();
        il->h_align = engine::HAlign::CENTER;
        il->autowrap = true;
        texts->add_child(std::move(il));
        auto hl = _label("", 21, ColorOps::hex("2f8a2a"), 0);
        hl->theme.font = UIKit::body_font();
        hl->h_align = engine::HAlign::CENTER;
        hl->visible = pets;
        r.have = hl.get();
        texts->add_child(std::move(hl));

        auto* btn = row->add<Button>();
        _style_button(btn, C_GREEN, C_GREEN_D, 30);
        btn->min_size = glm::vec2(176, 88);
        btn->size_flags_v = engine::SIZE_SHRINK_CENTER;
        auto* cc = btn->add<engine::CenterContainer>();
        cc->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
        cc->offset_bottom = -6;  // above the lip
        // The coin and price lie on top of the button, so their containers ignore the pointer and
        // leave the tap to it.
        cc->mouse_filter = engine::MouseFilter::IGNORE;
        auto* inner = cc->add<engine::HBox>();
        inner->separation = 6;
        inner->mouse_filter = engine::MouseFilter::IGNORE;
        auto* coin = inner->add<MoneyIcon>();
        coin->min_size = glm::vec2(34, 26);
        coin->size_flags_v = engine::SIZE_SHRINK_CENTER;
        r.coin = coin;
        auto cl = _label("", 30, glm::vec4(1.0f), 6, glm::vec4(0, 0, 0, 0.45f));
        cl->size_flags_v = engine::SIZE_SHRINK_CENTER;
        r.cost = cl.get();
        inner->add_child(std::move(cl));
        r.btn = btn;
        btn->pressed.connect(this, [this, tier] { _press_row(tier); });
        rows[tier] = r;
    }
    // Must come before _refresh_shop_rows, which returns at once while the panel is hidden.
    panel->visible = true;
    _show_teleport(false);  // the list covers the SELL card's band
    _refresh_shop_rows();

    shop_scroll->set_scroll(0);
    _sc_pos = 0.0f;
    // Clearing the speed keeps a glide from the previous shop from moving the new list.
    _sc_vel = 0.0f;
    // Marks this opening. If the shop is closed and reopened with the same kind before the
    // callback runs, the kind still matches but the serial does not, so the older callback gives
    // up.
    uint64_t serial = ++_shop_serial;
    std::string k = kind;
    engine::after_frames(1, this, [this, serial, k] {
        if (serial != _shop_serial || shop_kind != k || !_shop_shown()) return;
        int owned = k == "pet" ? -1 : game().owned_tier(k);
        int at = scroll_target(owned, int(_row_order.size()));
        if (at < 0) return;
        // The new cards need their positions computed before ensure_visible can scroll to one of
        // them.
        if (engine::Ui* ui = engine::Ui::current()) ui->layout();
        shop_scroll->ensure_visible(rows[_row_order[size_t(at)]].card_panel);
        // The float position is synced with the real scroll, or the next glide would start from 0.
        _sc_pos = shop_scroll->scroll();
    });
}

// Emits shop_closed even if the shop was not showing, so listeners must cope with repeated calls.
// The empty kind makes _refresh_shop_rows do nothing, and dropping the finger ends its hold on the
// list.
void Hud::close_shop() {
    if (panel) panel->visible = false;
    shop_kind = "";
    _sc_finger = -1;
    shop_closed.emit();
}

// Updates the existing rows in place. Outside the pet shop a tier is compared with the equipped
// and the highest owned one: with tier 2 equipped and 4 the highest, row 2 reads EQUIPPED, rows 0,
// 1, 3 and 4 read EQUIP, and from 5 on the price shows, enabled only if the money covers it.
void Hud::_refresh_shop_rows() {
    if (!_shop_shown() || shop_kind.empty()) return;
    Game& g = game();
    bool pets = shop_kind == "pet";
    int owned = pets ? -1 : g.owned_tier(shop_kind);
    int best = pets ? -1 : g.max_tier(shop_kind);
    std::vector<ShopItem> items = g.shop_items(shop_kind);
    glm::vec4 base_border = ColorOps::hex(ROW_BORDER);
    for (auto& [tier, r] : rows) {
        const ShopItem* item = size_t(tier) < items.size() ? &items[size_t(tier)] : nullptr;
        double cost = item ? item->cost : 0.0;
        glm::vec4 rarity_border =
            ColorOps::mix(ItemIcon::rarity_color(item ? item->rarity : 0), base_border, 0.35f);
        glm::vec4 border = rarity_border, bg(1.0f);
        std::string label;
        bool coin = false, enabled = true, blue = false;
        if (pets) {
            int n = g.chest_count(tier);
            // An unopened chest is opened before another can be bought, so the price shows only at
            // a count of 0.
            if (n > 0) {
                label = engine::strf("OPEN (%d)", n);
            } else {
                label = Game::fmt(cost);
                coin = true;
                enabled = g.money >= cost;
            }
            std::string have = n > 0 ? engine::strf("You have %d unopened!", n) : "Opens right away!";
            if (r.have->text != have) r.have->text = have;
        } else if (tier == owned) {
            border = ColorOps::hex("4fd35a");
            bg = ColorOps::hex("f1ffef");
            label = "EQUIPPED";
            enabled = false;
        } else if (tier <= best) {
            label = "EQUIP";
            blue = true;
        } else {
            label = Game::fmt(cost);
            coin = true;
            enabled = g.money >= cost;
        }
        r.card->border_color = border;
        r.card->bg = bg;
        if (r.cost->text != label) r.cost->text = label;
        r.coin->visible = coin;
        r.btn->disabled = !enabled;
        // Buttons start out green in open_shop; they are restyled only when the colour changes,
        // not on each refresh.
        if (blue != r.blue) {
            r.blue = blue;
            if (blue)
                _style_button(r.btn, ColorOps::hex("3a8fd8"), ColorOps::hex("1f5e99"), 30);
            else
                _style_button(r.btn, C_GREEN, C_GREEN_D, 30);
        }
    }
}

void Hud::_pop(Control* c, float from, float secs, engine::EaseMode mode) {
    if (!c) return;
    // Opening another shop can remove the card while the tween still runs, so the setter holds a
    // weak handle and skips a card that is gone.
    engine::Weak<Control> w(c);
    c->scale = glm::vec2(from);
    engine::create_tween(this)
        .tween_value<float>(
            from, 1.0f, secs,
            [w](const float& s) {
                if (w) w->scale = glm::vec2(s);
            },
            c)
        .set_ease(engine::Ease::BACK, mode);
}

void Hud::_press_row(int tier) {
    // Touch events also reach the buttons, so lifting the finger after a scroll could count as a
    // press. Presses during a drag or up to 199 ms after its end are dropped.
    if (_sc_dragging || now_ms() - _sc_end_ms < PRESS_AFTER_DRAG_MS) return;
    auto it = rows.find(tier);
    if (it == rows.end()) return;
    Control* card = it->second.card_panel;
    Game& g = game();
    if (shop_kind == "pet") {
        _pop(card, 1.05f, 0.25f, engine::EaseMode::IN_OUT);
        _open_chest(tier, g.chest_count(tier) > 0);
        return;
    }
    if (tier <= g.max_tier(shop_kind)) {
        g.equip(shop_kind, tier);
        _pop(card, 1.05f, 0.25f, engine::EaseMode::IN_OUT);
        return;
    }
    // The card pops only if the purchase went through; a refused one changes nothing here.
    if (g.buy(shop_kind, tier)) _pop(card, 1.05f, 0.25f, engine::EaseMode::IN_OUT);
}

// Tracks one finger from press to release. Touch and drag events return false so that the row
// buttons see them too; only a wheel step over the list is consumed.
bool Hud::_shop_input(engine::InputEvent& ev) {
    if (!_shop_shown()) {
        _sc_finger = -1;
        return false;
    }
    engine::Rect2 list = shop_scroll->global_rect();
    if (ev.type == engine::InputType::TOUCH) {
        if (ev.pressed) {
            // Only a press inside the list is taken, and further fingers are ignored until the
            // first one lifts.
            if (_sc_finger < 0 && list.has_point(ev.position)) {
                _sc_finger = ev.finger;
                _sc_press = ev.position;
                _sc_press_offset = shop_scroll->scroll();
                _sc_pos = _sc_press_offset;
                _sc_dragging = false;
                _sc_vel = 0.0f;
                _sc_last_ms = now_ms();
            }
        } else if (ev.finger == _sc_finger) {
            _sc_finger = -1;
            // The speed is left as it is, for _shop_inertia to glide on. After a plain tap it is
            // still 0 from the press.
            if (_sc_dragging) {
                _sc_dragging = false;
                _sc_end_ms = now_ms();
            }
        }
        return false;
    }
    // The test for >= 0 keeps the idle value -1 from matching an event whose finger is also -1.
    if (ev.type == engine::InputType::DRAG && ev.finger == _sc_finger && _sc_finger >= 0) {
        float dy = ev.position.y - _sc_press.y;
        if (!_sc_dragging && std::abs(dy) > DRAG_START) _sc_dragging = true;
        int64_t t = now_ms();
        if (_sc_dragging) {
            // Measured from the press point rather than summed up, so rounding cannot build up:
            // pressed at y 500 with scroll 200 and moved to y 460, dy is -40 and the list goes to
            // 240.
            _sc_pos = _sc_press_offset - dy;
            shop_scroll->set_scroll(std::round(_sc_pos));
            // Two moves can arrive within the same millisecond; the 8 ms floor prevents a division
            // by zero and absurd speeds.
            float dt = std::max(0.008f, float(t - _sc_last_ms) / 1000.0f);
            // Averages the old speed with the new sample to smooth jitter: from rest, 8 px upwards
            // in 16 ms is 500 px/s and gives 250.
            _sc_vel = 0.5f * (_sc_vel + (-ev.relative.y / dt));
        }
        _sc_last_ms = t;
        return false;
    }
    if (ev.type == engine::InputType::MOUSE_WHEEL && ev.wheel.y != 0.0f && list.has_point(ev.position)) {
        _sc_vel = 0.0f;
        float step = ev.wheel.y < 0 ? WHEEL_STEP : -WHEEL_STEP;
        shop_scroll->set_scroll(shop_scroll->scroll() + step);
        // Read back from the container, so that _sc_pos holds the scroll it really has.
        _sc_pos = shop_scroll->scroll();
        return true;
    }
    return false;
}

// Continues the scroll after release until a finger takes hold or the speed falls below GLIDE_MIN.
// The exponential decay does not depend on frame length: 600 px/s is about 81 px/s after half a
// second.
void Hud::_shop_inertia(double dt) {
    if (_sc_finger >= 0 || !_shop_shown() || std::abs(_sc_vel) < GLIDE_MIN) return;
    _sc_pos = std::clamp(_sc_pos + _sc_vel * float(dt), 0.0f, shop_scroll->max_scroll());
    // Only the displayed value is rounded. At 15 px/s a 60 Hz frame moves 0.25 px, which would be
    // lost if _sc_pos were rounded too.
    shop_scroll->set_scroll(std::round(_sc_pos));
    _sc_vel *= float(std::exp(-4.0 * dt));
}
