/*
 * Keeps the play scene's interface in step with the game and answers which parts of the screen it
 * occupies. The controls are built once on entering the tree; after that process runs each frame
 * to place the side buttons, ease the money counter and icons, and settle which bottom cards may
 * show. Other code calls in to set the tutorial and SELL cards, open windows or start a
 * celebration. The shop list takes precedence over the SELL card and the jump button, so their
 * visibility is derived again every frame rather than set once. Animation callbacks hold weak
 * references, because a control can go before its tween ends.
 */
#include "ui/Hud.h"

#include <cmath>

#include "actors/JumpButton.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/platform/Window.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "services/Services.h"
#include "ui/AvatarFace.h"
#include "ui/CaseOpen.h"
#include "ui/EmoteWheel.h"
#include "ui/Inventory.h"
#include "ui/Minimap.h"
#include "ui/ProfileCard.h"
#include "ui/SceneRoot.h"

using engine::Button;
using engine::Control;
using engine::Label;
using engine::PanelContainer;
using engine::Preset;

const glm::vec4 Hud::C_INK = ColorOps::hex("1c2547");
const glm::vec4 Hud::C_CREAM = ColorOps::hex("fff4d8");
const glm::vec4 Hud::C_GREEN = ColorOps::hex("4fd35a");
const glm::vec4 Hud::C_GREEN_D = ColorOps::hex("23862e");
const glm::vec4 Hud::C_YELLOW = ColorOps::hex("ffc928");
const glm::vec4 Hud::C_GREY = ColorOps::hex("b9b2a6");

namespace {

constexpr bool MOBILE_BUILD = engine::mobile_build();

std::string rect_text(const engine::IRect& r) {
    return engine::strf("(%d,%d %dx%d)", r.x, r.y, r.w, r.h);
}

}  // namespace

// --- static styles ---

engine::FontRef Hud::ui_font() {
    return UIKit::title_font();
}

std::unique_ptr<Label> Hud::_label(const std::string& text, int size, glm::vec4 color, int outline,
                                   glm::vec4 outline_col) {
    auto l = std::make_unique<Label>(text);
    l->theme.font = ui_font();
    l->theme.font_size = size;
    l->color = color;
    l->outline_size = outline;
    l->outline_color = outline_col;
    if (outline > 0) {
        l->shadow_color = glm::vec4(0, 0, 0, 0.35f);
        l->shadow_offset = glm::vec2(0, 3);
    }
    l->mouse_filter = engine::MouseFilter::IGNORE;
    return l;
}

engine::StyleRef Hud::_sb(glm::vec4 bg, glm::vec4 border, int bw, int radius, int pad, int shadow) {
    engine::StyleRef s = UIKit::box(bg, border, bw, radius, pad, shadow);
    if (shadow > 0) s->shadow_color.a = 0.3f;  // a shade darker than the look kit's boxes
    return s;
}

void Hud::_style_button(Button* b, glm::vec4 bg, glm::vec4 border, int font_size, glm::vec4 font_col) {
    UIKit::style_button(b, bg, border, font_size);
    if (!b) return;
    // Set after the kit's styling, so one text colour holds through hover, press and focus.
    b->font_color = b->font_hover_color = b->font_pressed_color = b->font_focus_color = font_col;
}

// True for a portrait window on a mobile build whose safe area leaves out more than a tenth of the
// width on the right. A 1000 x 1800 window with a safe area 880 wide from x = 0 has an inset of
// 120, above the limit of 100. The development flag forces it on any build.
bool Hud::duo_outer() {
    if (engine::dev_flag("QUILLORY_DEV_RAIL")) return true;
    if (!MOBILE_BUILD) return false;
    engine::Window* w = engine::Window::current();
    if (!w) return false;
    glm::ivec2 s = w->size();
    if (!(s.y > s.x && s.x > 0)) return false;
    engine::IRect safe = w->safe_area();
    int right_inset = s.x - (safe.x + safe.w);
    return float(right_inset) > 0.1f * float(s.x);
}

// --- construction ---

Hud::Hud() : engine::CanvasLayer(10) {
    name = "Hud";
}

Hud::~Hud() {
    // Timers, tweens and deferred calls bound to this object stop with it; the controls go with the tree.
    _release_life();
}

// Both anchors sit at the parent's middle, so the control stays centred when the parent is
// resized; a width of 540 gives offsets of -270 and 270.
void Hud::_centre_h(Control* c, float w) {
    c->anchor_left = c->anchor_right = 0.5f;
    c->offset_left = -w * 0.5f;
    c->offset_right = w * 0.5f;
}

SceneRoot* Hud::_scene() const {
    return dynamic_cast<SceneRoot*>(parent());
}

void Hud::enter_tree() {
    // Entering the tree a second time keeps the existing controls instead of building a second
    // set.
    if (_built) return;
    _built = true;
    _build();
}

// --- top bar ---

void Hud::_refresh_top() {
    if (!bag_label) return;
    Game& g = game();
    int cap = g.bag_capacity();
    bag_label->text = Game::fmt(g.bag_n) + "/" + Game::fmt(cap);
    bool full = g.bag_n >= cap;
    auto* st = bag_pill->style.get();
    st->bg = full ? glm::vec4(0.62f, 0.1f, 0.08f, 0.8f) : UIKit::GLASS;
    st->border_color = full ? UIKit::GOLD : engine::with_alpha(UIKit::NAVY, 0.9f);
    // The max avoids a division by zero for a bag without capacity, and the clamp holds the bar at
    // full width when the bag holds more than its capacity.
    float k = std::clamp(float(g.bag_n) / float(std::max(cap, 1)), 0.0f, 1.0f);
    // Squaring k keeps the bar green for longer: a half full bag is mixed only a quarter of the
    // way to orange. A full bag needs no bar, since the whole pill turns red.
    glm::vec4 fill = full ? glm::vec4(0.0f) : ColorOps::mix(UIKit::GREEN, UIKit::ORANGE, k * k);
    if (!full) fill.a = 0.55f;
    bag_fill->style->bg = fill;
    _fill_k = k;
    // Several refreshes before the deferred call share it. The callback reads _fill_k when it
    // runs, so the latest value wins.
    if (!_fill_pending) {
        _fill_pending = true;
        // After this frame's layout, so the pill's content width is known.
        engine::call_deferred(this, [this] {
            _fill_pending = false;
            if (engine::Ui* ui = engine::Ui::current()) ui->layout();
            _size_fill_bar(_fill_k);
        });
    }
    _refresh_shop_rows();
}

// The bar is sized through its minimum width, as a share of the pill inside its margins: a 220
// wide pill with margins of 10 at k = 0.5 gives 100. The max covers a pill not laid out yet, where
// subtracting the margins would give a negative width.
void Hud::_size_fill_bar(float k) {
    const auto* st = bag_pill->style.get();
    float w = bag_pill->size().x - st->margin_left - st->margin_right;
    bag_fill->min_size = glm::vec2(std::max(0.0f, k * w), 0.0f);
}

void Hud::set_net_info(const std::string& text) {
    if (net_label && net_label->text != text) net_label->text = text;
}

void Hud::bump_coin() {
    // process takes this down by 5 per second, so the icon shrinks from 1.3 back to 1 in 0.2
    // seconds. Another coin restarts the bump and does not add to it.
    _bag_bump = 1.0f;
}

void Hud::bump_money() {
    if (money_icon) money_icon->scale = glm::vec2(1.3f);
}

// --- hint, tutorial, celebration, SELL card ---

void Hud::hide_hint() {
    // Only a fully opaque hint that is not fading yet starts a fade, so repeated calls do not
    // stack tweens.
    if (!hint || !hint->visible || _hint_fading || hint->modulate.a < 1.0f) return;
    _hint_fading = true;
    engine::Weak<Label> h(hint);
    auto& tw = engine::create_tween(this);
    tw.tween_property<float>([h] { return h ? h->modulate.a : 0.0f; },
                             [h](const float& a) {
                                 if (h) h->modulate.a = a;
                             },
                             0.0f, 0.6, hint);
    tw.tween_callback(
        [h] {
            if (h) h->visible = false;
        },
        hint);
}

void Hud::set_tutorial(const std::string& title, const std::string& sub) {
    if (!tut_panel) return;
    // Set before the check for unchanged text, so a call with the same words can still bring back
    // a card that was hidden meanwhile.
    tut_panel->visible = !title.empty();
    if (title == _tut_title_text && sub == _tut_sub_text) return;
    // Only a new title makes a new step. A changed subtitle, such as a running count, updates the
    // text without another analytics event or pop animation.
    bool new_step = title != _tut_title_text;
    if (new_step && !title.empty() && game().level == "tutorial")
        analytics().track("tutorial_step", engine::Json{{"step", title}});
    _tut_title_text = title;
    _tut_sub_text = sub;
    _tut_title->text = title;
    _tut_sub->text = sub;
    _tut_sub->visible = !sub.empty();
    tut_panel->offset_top = BOTTOM_ROW_TOP;
    tut_panel->offset_bottom = BOTTOM_ROW_BOTTOM;
    _layout_bottom_row();
    if (new_step && !title.empty()) {
        engine::Weak<PanelContainer> p(tut_panel);
        tut_panel->pivot_at_center = false;
        auto& tw = engine::create_tween(this);
        tw.tween_value<float>(
              0.8f, 1.0f, 0.3,
              [p](const float& s) {
                  if (!p) return;
                  // The card grows from the middle of its bottom edge. The pivot is worked out on
                  // every step because the card's size can change once the new text is laid out.
                  p->pivot = glm::vec2(p->size().x * 0.5f, p->size().y);
                  p->scale = glm::vec2(s);
              },
              tut_panel)
            .set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
    }
}

void Hud::celebrate(const std::string& title, const std::string& sub) {
    if (tut_panel) tut_panel->visible = false;
    // The banner stays until the scene is rebuilt: no shop list shows under it meanwhile (open_shop waits).
    if (_shop_shown()) {
        panel->visible = false;
        shop_kind = "";
    }
    auto* dim = add<engine::ColorRect>(glm::vec4(0, 0, 0, 0));
    dim->set_anchors_and_offsets_preset(Preset::FULL_RECT);
    // The dim layer covers the full screen and stops the pointer, so the controls under it cannot
    // be pressed during the celebration.
    dim->mouse_filter = engine::MouseFilter::STOP;
    dim->theme.font = _font;
    dim->theme.font_size = 30;
    celebration = dim;
    engine::Weak<engine::ColorRect> wd(dim);
    engine::create_tween(this).tween_value<float>(
        0.0f, 0.55f, 0.4,
        [wd](const float& a) {
            if (wd) wd->color.a = a;
        },
        dim);
    auto* cc = dim->add<engine::CenterContainer>();
    cc->set_anchors_and_offsets_preset(Preset::FULL_RECT);
    cc->mouse_filter = engine::MouseFilter::IGNORE;
    auto* col = cc->add<engine::VBox>();
    col->alignment = engine::BoxAlign::CENTER;
    col->mouse_filter = engine::MouseFilter::IGNORE;
    auto t = _label(title, 96, ColorOps::hex("ffd23f"), 14);
    t->h_align = engine::HAlign::CENTER;
    t->pivot_at_center = true;
    // Matches the start of the tween below, so the title does not appear at full size before the
    // first step.
    t->scale = glm::vec2(0.3f);
    Label* tl = t.get();
    col->add_child(std::move(t));
    auto s = _label(sub, 34, glm::vec4(1.0f), 8);
    s->h_align = engine::HAlign::CENTER;
    col->add_child(std::move(s));
    engine::Weak<Label> wt(tl);
    engine::create_tween(this)
        .tween_value<float>(
            0.3f, 1.0f, 0.6,
            [wt](const float& k) {
                if (wt) wt->scale = glm::vec2(k);
            },
            tl)
        .set_ease(engine::Ease::ELASTIC, engine::EaseMode::OUT);
}

void Hud::set_teleport_visible(bool v) {
    // The wish is stored apart from the actual visibility; process uses it to bring the card back
    // when the shop list closes.
    _tp_wanted = v;
    _show_teleport(v && !_shop_shown());
}

void Hud::_show_teleport(bool v) {
    // process calls this every frame, so an unchanged state must return here or the pop animation
    // would restart each time.
    if (!tp_panel || tp_panel->visible == v) return;
    tp_panel->visible = v;
    if (!v) return;
    engine::Weak<PanelContainer> p(tp_panel);
    engine::create_tween(this)
        .tween_value<float>(
            0.85f, 1.0f, 0.25,
            [p](const float& s) {
                if (p) p->scale = glm::vec2(s);
            },
            tp_panel)
        .set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
}

// --- windows ---

void Hud::open_profile(int64_t sid) {
    if (profile) profile->open(sid);
}

void Hud::open_inventory() {
    analytics().track("inventory_open");
    if (_shop_shown()) close_shop();
    // While this is set the side buttons are hidden, the emote wheel ignores input and is_blocking
    // claims the whole screen, until inventory_closed clears it.
    menu_open = true;
    if (inventory) inventory->open();
}

void Hud::_open_chest(int c, bool held) {
    if (!case_open) return;
    if (held)
        case_open->open(c);
    else
        case_open->buy_and_open(c);
}

void Hud::_close_inventory_window() {
    if (inventory && inventory->visible) inventory->close();
}

void Hud::inventory_closed() {
    menu_open = false;
}

bool Hud::window_open() const {
    if (menu_open) return true;
    if ((profile && profile->visible) || (case_open && case_open->visible)) return true;
    if (_shop_shown()) return true;
    // The list may hold null entries, hence the check on each one.
    for (const Control* c : _dialog_controls())
        if (c && c->visible) return true;
    return false;
}

// Tells whether a screen point belongs to the interface. An open profile, menu or rebirth
// confirmation claims every point; the other controls claim only their own area, and the round
// ones answer through their own hit tests.
bool Hud::is_blocking(glm::vec2 pos) const {
    auto in = [&](const Control* c) {
        return c && c->is_visible_in_tree() && c->global_rect().has_point(pos);
    };
    if (in(avatar_btn) || (profile && profile->is_visible_in_tree())) return true;
    if (menu_open || in(menu_btn) || in(inv_btn)) return true;
    for (const Control* d :
         {(const Control*)gate_panel, (const Control*)fest_panel, (const Control*)rebirth_panel})
        if (in(d)) return true;
    if (_rb_confirm && _rb_confirm->visible) return true;
    if (emote_wheel && emote_wheel->blocks(pos)) return true;
    if (minimap && minimap->hit(pos)) return true;
    if (jump_btn && jump_btn->hit(pos)) return true;
    if (in(tp_panel)) return true;
    if (_shop_shown() && in(panel)) return true;
    return false;
}

// --- layout ---

bool Hud::_jump_shown() const {
    if (!_jump_enabled) return false;
    if (_shop_shown()) return false;
    for (const Control* c : _dialog_controls())
        if (c && c->visible) return false;
    return true;
}

void Hud::_layout_bottom_row() {
    if (!overlay) return;
    float ow = overlay->size().x;
    // The overlay has no useful width before its first layout; process calls again while a visible
    // card is still too narrow.
    if (ow < 100.0f) return;
    float w = std::clamp(ow - 32.0f, 200.0f, 540.0f);
    float jump_left = ow - 196.0f - 10.0f;
    // The amount by which the centred card reaches under the jump button. At a width of 720 the
    // card is 540 wide and ends at 630, while the button's zone starts at 514, so u is 116. At
    // 1280 the card ends at 910, short of 1074, and u is 0.
    float u = _last_jump_shown ? std::max(0.0f, ow / 2.0f + w / 2.0f - jump_left) : 0.0f;
    _card_w = w;
    _overlap = u;
    for (PanelContainer* card : {tp_panel, tut_panel}) {
        if (!card) continue;
        _centre_h(card, w);
        // Widens the right margin so the card's content stays clear of the jump button. It starts
        // from the left margin and not from the old right one, so repeated calls do not add up.
        card->style->margin_right = card->style->margin_left + u;
    }
    if (tp_bag_icon) tp_bag_icon->visible = u < 40.0f;
    if (_tut_sub) _tut_sub->min_size.x = 0.0f;
}

void Hud::_fit_safe_area() {
    engine::Ui* ui = engine::Ui::current();
    engine::Window* win = engine::Window::current();
    glm::vec2 vp = ui ? ui->viewport_size() : glm::vec2(0);
    glm::ivec2 ws = win ? win->size() : glm::ivec2(0);
    engine::IRect safe = win ? win->safe_area() : engine::IRect{0, 0, ws.x, ws.y};
    if (MOBILE_BUILD && ws.x > 0 && ws.y > 0 && root && overlay) {
        glm::vec4 in = safe_insets(vp, ws, safe);
        // Right and bottom insets are negated because those offsets count from the far edges. The
        // overlay takes only the top and bottom insets and keeps its full width, which the bottom
        // row is measured against.
        root->set_offsets(in.x, in.y, -in.z, -in.w);
        overlay->set_offsets(0, in.y, 0, -in.w);
    }
    engine::IRect screen = win ? win->display_rect() : engine::IRect{};
    float scale = win ? win->content_scale() : 1.0f;
    int orient = ws.y > ws.x ? 1 : 0;
    engine::log("display", "window=%dx%d viewport=%.0fx%.0f screen=%s safe=%s scale=%.2f orient=%d", ws.x,
                ws.y, vp.x, vp.y, rect_text(screen).c_str(), rect_text(safe).c_str(), scale, orient);
}

// Converts the safe area from window pixels to viewport units, as left, top, right and bottom
// insets. With a 720 x 1280 viewport, a 1080 x 1920 window and a safe area of 1080 x 1770 at y =
// 90, the scale is 2/3 and the result is 0, 60, 0, 40.
glm::vec4 Hud::safe_insets(glm::vec2 viewport, glm::ivec2 window, const engine::IRect& safe) {
    if (window.x <= 0 || window.y <= 0) return glm::vec4(0.0f);
    glm::vec2 k = viewport / glm::vec2(window);
    return glm::vec4(float(safe.x) * k.x, float(safe.y) * k.y, float(window.x - (safe.x + safe.w)) * k.x,
                     float(window.y - (safe.y + safe.h)) * k.y);
}

void Hud::_place_side_buttons() {
    // The inventory and emote buttons stand under the minimap; they are placed once it exists.
    if (!minimap || !inv_btn) return;
    engine::Rect2 r = minimap->circle_rect();
    glm::vec2 at = minimap->position();
    bool shown = !minimap->expanded && !menu_open;
    inv_btn->visible = shown;
    float right = at.x + r.end().x + 4.0f, top = at.y + r.end().y + 16.0f;
    // Before its first layout the button has no size, so 96 stands in for it.
    glm::vec2 sz = inv_btn->size().x > 0 ? inv_btn->size() : glm::vec2(96);
    if (inv_btn->offset_left != right - sz.x || inv_btn->offset_top != top)
        inv_btn->set_offsets(right - sz.x, top, right, top + sz.y);
    if (emote_wheel) {
        emote_wheel->visible = shown;
        // The wheel's button hangs 16 below the inventory button: with top at 200 and a height of
        // 96, its centre lies at 200 + 96 + 16 + 46 = 358.
        emote_wheel->btn_c = glm::vec2(right - sz.x * 0.5f, top + sz.y + 16.0f + EmoteWheel::BTN_D * 0.5f);
    }
}

// --- frame ---

void Hud::process(double dt) {
    if (!_built) return;
    _place_side_buttons();

    double target = game().money;
    // The easing below only ever approaches its target, so the last half unit is snapped.
    if (std::abs(target - _shown) < 0.5)
        _shown = target;
    else
        _shown += (target - _shown) * (1.0 - std::exp(-12.0 * dt));
    std::string mt = Game::fmt(std::round(_shown));
    if (mt != _money_text) {
        _money_text = mt;
        money_label->text = mt;
    }

    if (money_icon && money_icon->scale.x != 1.0f) {
        float s = money_icon->scale.x;
        s += (1.0f - s) * float(1.0 - std::exp(-10.0 * dt));
        if (std::abs(s - 1.0f) < 0.002f) s = 1.0f;
        money_icon->scale = glm::vec2(s);
    }
    if (_bag_bump > 0.0f) {
        _bag_bump = std::max(0.0f, _bag_bump - 5.0f * float(dt));
        if (bag_icon) bag_icon->scale = glm::vec2(1.0f + 0.3f * _bag_bump);
    }

    _shop_inertia(dt);

    bool js = _jump_shown();
    if (js != _last_jump_shown) {
        // Stored before the layout call, because _layout_bottom_row reads it to decide whether the
        // cards must make room.
        _last_jump_shown = js;
        jump_btn->visible = js;
        _layout_bottom_row();
    }
    if (_face) _face->scale = glm::vec2(avatar_btn->is_pressed() ? 0.94f : 1.0f);

    // The shop list is the later card and covers the SELL card's band: the card waits until it closes.
    _show_teleport(_tp_wanted && !_shop_shown());
    if (tp_panel->visible) {
        double t = double(engine::clock().ticks_msec());
        // The button pulses between 0.96 and 1.04 of its size, about once every 0.94 seconds.
        tp_btn->scale = glm::vec2(float(1.0 + 0.04 * std::sin(t / 150.0)));
    }
    // Laid out cards are at least 200 wide, so a width under 150 means the row was laid out too
    // early or not at all.
    if ((tp_panel->visible || tut_panel->visible) && tp_panel->size().x < 150.0f) _layout_bottom_row();

    if (tut_panel->visible) {
        float bottom = BOTTOM_ROW_BOTTOM;
        if (_shop_shown()) {
            float panel_top = panel->rect().pos.y;
            // Subtracting the overlay's height turns the list's top into an offset from the bottom
            // edge: a top of 900 in a height of 1280 gives 900 - 1280 - 12 = -392. The min takes
            // the higher position, so the tutorial card stands 12 above the list and never drops
            // below its usual place.
            bottom = std::min(BOTTOM_ROW_BOTTOM, panel_top - overlay->size().y - 12.0f);
        }
        float top = bottom - 150.0f;
        if (tut_panel->offset_bottom != bottom || tut_panel->offset_top != top) {
            tut_panel->offset_bottom = bottom;
            tut_panel->offset_top = top;
        }
    }
}
