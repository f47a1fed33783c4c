/*
 * Shows what the player wears on a turning figure, with slots around it and a grid of owned items
 * below. Two values steer it: kind, the category in the grid, and target_slot, the pet slot being
 * filled. Taps change the game state or the kind; refresh then rebuilds everything from the game,
 * also whenever stats_changed fires. While the window is hidden, refresh does nothing and the
 * signal only requests icons in advance. process keeps the window fitted to the screen and turns
 * the figure.
 */
#include "ui/Inventory.h"

#include <algorithm>
#include <cmath>

#include "actors/Pet.h"
#include "actors/Player.h"
#include "engine/core/Format.h"
#include "engine/core/Tween.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/Bevel.h"
#include "ui/Hud.h"
#include "ui/IconCache.h"
#include "ui/InventoryStage.h"
#include "ui/PetView.h"
#include "ui/Slot.h"

using engine::Color;
using glm::vec2;

// These lists decide which slots the constructor builds and in what order. Each kind needs an
// entry in TITLES and GHOST, which are read with at() and throw on a missing key.
const std::vector<std::string> Inventory::KINDS_LEFT = {"hat", "shirt", "pants", "shoes"};
const std::vector<std::string> Inventory::KINDS_RIGHT = {"magnet", "bag"};
const std::map<std::string, std::string> Inventory::TITLES = {
    {"hat", "HATS"},       {"shirt", "SHIRTS"},  {"pants", "PANTS"}, {"shoes", "SHOES"},
    {"magnet", "MAGNETS"}, {"bag", "BACKPACKS"}, {"pet", "PETS"}};
const std::map<std::string, std::string> Inventory::GHOST = {
    {"hat", "hat"},       {"shirt", "shirt"},  {"pants", "pants"}, {"shoes", "shoes"},
    {"magnet", "magnet"}, {"bag", "backpack"}, {"pet", "pet"}};

namespace {

// The parent owns the label; the returned pointer is only for further setup. An outline of 0 also
// means no shadow.
engine::Label* shadowed_label(engine::Control* parent, const std::string& t, int size, Color col,
                              int outline) {
    auto* l = parent->add<engine::Label>(t);
    l->theme.font = UIKit::title_font();
    l->theme.font_size = size;
    l->color = col;
    l->outline_size = outline;
    l->outline_color = UIKit::NAVY;
    if (outline > 0) {
        l->shadow_color = Color(0, 0, 0, 0.35f);
        l->shadow_offset = vec2(0, 3);
    }
    return l;
}

// The kinds worn on the body. "pet" is left out on purpose: it depends on target_slot and is
// handled separately.
bool equipment_kind(const std::string& k) {
    return k == "hat" || k == "shirt" || k == "pants" || k == "shoes" || k == "magnet" || k == "bag";
}

}  // namespace

// Builds the whole window once, hidden. The figure is left to the first open(), and the pet row
// and grid are filled by refresh().
Inventory::Inventory() {
    visible = false;
    set_anchors_preset(engine::Preset::FULL_RECT);
    theme.font = UIKit::title_font();
    theme.font_size = 30;
    dim = add<engine::Dim>(Color(0, 0, 0, 0.55f));
    dim->set_anchors_preset(engine::Preset::FULL_RECT);
    dim->close_requested.connect(this, [this] { close(); });
    win = add<Bevel>();
    win->set_anchors_preset(engine::Preset::TOP_LEFT);
    win->set_offsets(0, 0, WIN_W, WIN_H);
    win->pivot_at_center = true;
    auto* margin = win->add<engine::MarginContainer>();
    margin->set_anchors_preset(engine::Preset::FULL_RECT);
    margin->set_margin_all(20);
    auto* col = margin->add<engine::VBox>();
    col->separation = 10;

    auto* head = col->add<engine::HBox>();
    head->separation = 10;
    head->add_child(UIKit::icon_rect("chest", 58));
    auto* title = shadowed_label(head, "INVENTORY", 44, Color(1), 11);
    title->size_flags_h = engine::SIZE_EXPAND_FILL;
    title->size_flags_v = engine::SIZE_SHRINK_CENTER;
    auto close_btn = UIKit::round_button("close", 70, UIKit::CREAM);
    close_btn->pressed.connect(this, [this] { close(); });
    head->add_child(std::move(close_btn));

    auto* sheet = col->add<engine::HBox>();
    sheet->separation = 12;
    auto column = [&](const std::vector<std::string>& kinds) {
        auto* c = sheet->add<engine::VBox>();
        c->separation = 10;
        c->alignment = engine::BoxAlign::CENTER;
        for (const std::string& k : kinds) {
            auto* s = c->add<Slot>();
            s->kind = k;
            s->ghost = GHOST.at(k);
            s->min_size = vec2(SLOT);
            s->tapped.connect(this, [this, k] { _tap_slot(k); });
            // The worn tier is looked up when the pointer arrives, not when the slot is built, so
            // it is current.
            s->hovered_sig.connect(this, [this, k] { _info_item(k, equipped(k)); });
            slots[k] = s;
        }
        return c;
    };
    column(KINDS_LEFT);
    auto* frame =
        sheet->add<engine::PanelContainer>(UIKit::box(ColorOps::hex("8fd0ff"), UIKit::NAVY, 5, 22, 5));
    frame->size_flags_h = engine::SIZE_EXPAND_FILL;
    // Four slots and the three 10 px gaps between them, the height of the left column.
    frame->min_size = vec2(0, SLOT * 4 + 30);
    preview = frame->add<InventoryStage>();
    preview->place_camera(glm::vec3(0, 1.9f, 8.6f), glm::vec3(0, 1.3f, 0));
    column(KINDS_RIGHT);

    auto* chips = col->add<engine::HBox>();
    chips->separation = 8;
    // These names are also the keys of chip_texts, and refresh writes each text straight to its
    // label, so the two lists must match.
    for (const char* icon : {"range", "rate", "backpack", "sell", "speed"}) {
        auto* chip = chips->add<engine::PanelContainer>(UIKit::box(UIKit::CREAM_D, UIKit::NAVY, 3, 14, 6));
        chip->size_flags_h = engine::SIZE_EXPAND_FILL;
        auto* row = chip->add<engine::HBox>();
        row->separation = 4;
        row->alignment = engine::BoxAlign::CENTER;
        row->add_child(UIKit::icon_rect(icon, 30));
        auto* v = shadowed_label(row, "", 22, UIKit::NAVY, 0);
        v->size_flags_v = engine::SIZE_SHRINK_CENTER;
        stat_labels[icon] = v;
    }

    pet_title = shadowed_label(col, "", 26, Color(1), 8);
    pet_row = col->add<engine::HBox>();
    pet_row->separation = 12;
    pet_row->alignment = engine::BoxAlign::CENTER;
    bag_title = shadowed_label(col, "", 26, Color(1), 8);
    auto* bag_box = col->add<engine::PanelContainer>(
        UIKit::box(Color(0.11f, 0.14f, 0.28f, 0.35f), UIKit::NAVY, 3, 18, 10));
    bag_box->size_flags_v = engine::SIZE_EXPAND_FILL;
    bag_scroll = bag_box->add<engine::ScrollContainer>();
    bag_scroll->show_bar = false;
    bag_scroll->dead_zone = 14;
    bag_scroll->min_size = vec2(0, CELL * BAG_ROWS + 10 * 2);
    bag_grid = bag_scroll->add<engine::GridContainer>();
    bag_grid->columns = COLS;
    bag_grid->h_separation = bag_grid->v_separation = 10;
    bag_grid->size_flags_h = engine::SIZE_EXPAND_FILL;

    auto* info = col->add<engine::PanelContainer>(UIKit::box(UIKit::NAVY, UIKit::GOLD, 4, 18, 10));
    info->min_size = vec2(0, 92);
    auto* irow = info->add<engine::HBox>();
    irow->separation = 12;
    info_icon = irow->add<Slot>();
    info_icon->min_size = vec2(70);
    info_icon->mouse_filter = engine::MouseFilter::IGNORE;
    info_icon->size_flags_v = engine::SIZE_SHRINK_CENTER;
    auto* texts = irow->add<engine::VBox>();
    texts->size_flags_h = engine::SIZE_EXPAND_FILL;
    texts->size_flags_v = engine::SIZE_SHRINK_CENTER;
    info_name = shadowed_label(texts, "", 28, Color(1), 7);
    info_name->ellipsis = true;
    info_name->max_lines = 1;
    info_desc = texts->add<engine::Label>();
    info_desc->theme.font = UIKit::body_font();
    info_desc->theme.font_size = 20;
    info_desc->color = ColorOps::hex("e8e2f4");
    info_desc->autowrap = true;
    info_desc->max_lines = 2;

    pet_view = add<PetView>();
    pet_view->equip.connect(this, [this](int uid) {
        // Tells the user nothing and changes nothing when the target slot is beyond the slots the
        // player has.
        if (target_slot >= game().pet_slots()) return;  // no slot to fill (a player with none)
        game().set_pet_slot(target_slot, uid);
        _info_item("pet", game().pet_type(uid), uid);
    });
    if (Services* s = Services::current())
        s->game().stats_changed.connect(this, [this] {
            refresh();
            // Requesting icons on each change while hidden means the pictures are likely ready
            // when the window opens.
            if (!visible) prefetch_icons();
        });
}

// show() has to precede refresh(), which does nothing while hidden, and _fit() has to precede the
// animation, which needs fit_scale. If the window was last on pets, it opens on magnets instead.
void Inventory::open() {
    if (!equipment_kind(kind)) kind = "magnet";
    show();
    move_to_front();
    // The figure is created on the first opening and kept for later ones.
    if (!avatar) {
        avatar = preview->holder->add<Player>();
        avatar->showcase = true;
    }
    pet_view->close();
    _info_default(kind);
    refresh();
    _fit();
    // Stops _fit, which runs every frame, from overwriting the scale during the tween. At a
    // fit_scale of 0.8 the window grows from 0.736 to 0.8.
    popping = true;
    win->scale = vec2(0.92f * fit_scale);
    auto& tw = engine::create_tween(this);
    tw.tween_property(this, &win->scale, vec2(fit_scale), 0.18)
        .set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
    tw.tween_callback([this] { popping = false; }, this);
}

void Inventory::close() {
    hide();
    pet_view->close();
    if (hud) hud->inventory_closed();
}

// Reads everything anew from the game, so callers change the state first and then call this. The
// grid is rebuilt too, which replaces its tiles.
void Inventory::refresh() {
    if (!visible) return;
    if (avatar) Pet::sync(avatar, game().pet_pos_types(), preview->rt);
    IconCache* icons = hud ? hud->icons : nullptr;
    for (auto& [k, s] : slots) {
        s->icons = icons;
        s->selected = k == kind;
        s->tier = equipped(k);
        s->uid = -1;
        s->empty_slot = is_none(k, s->tier);
    }
    info_icon->icons = icons;
    for (auto& [icon, text] : chip_texts()) stat_labels[icon]->text = text;
    _rebuild_pet_row();
    if (kind == "pet")
        bag_title->text = engine::strf("PETS FOR SLOT %d   (tap one to see it)", target_slot + 1);
    else
        bag_title->text = TITLES.at(kind) + "   (tap to put on)";
    _rebuild_bag();
}

// Requests what the window will show first: worn items, pets that are out, then the top of the
// grid. get_icon only queues missing pictures, so frequent calls are cheap.
void Inventory::prefetch_icons() {
    IconCache* icons = hud ? hud->icons : nullptr;
    if (!icons) return;
    auto ask = [icons](const std::string& k, int tier) {
        if (!is_none(k, tier)) icons->get_icon(k, tier);
    };
    for (const auto* kinds : {&KINDS_LEFT, &KINDS_RIGHT})
        for (const std::string& k : *kinds) ask(k, equipped(k));
    const Game& g = game();
    for (int uid : g.pet_eq)
        if (uid >= 0) ask("pet", g.pet_type(uid));
    // Repeats the fallback in open(), so the grid fetched is the one that will appear.
    const std::string k = equipment_kind(kind) ? kind : "magnet";
    int shown = 0;
    for (int tier : owned(k)) {
        if (++shown > COLS * 3) break;  // the rows in view
        ask(k, tier);
    }
}

std::map<std::string, std::string> Inventory::chip_texts() {
    const Game& g = game();
    const MagnetDef& m = g.magnet_def(g.magnet);
    std::map<std::string, std::string> out;
    out["range"] = engine::strf("%.1fm", g.magnet_radius());
    out["rate"] = engine::strf("%.1f/s", g.pull_rate()) + (m.mult > 1 ? engine::strf(" x%d", m.mult) : "");
    out["backpack"] = Game::fmt(g.bag_capacity());
    // A hat index outside the table counts as no bonus.
    const double bonus = g.hat >= 0 && size_t(g.hat) < g.HATS.size() ? g.HATS[size_t(g.hat)].sell_bonus : 0.0;
    // The hat's bonus is added to 1 and multiplied by the pets' factor: a bonus of 0.5 with pets
    // at 1.2 gives 1.8.
    out["sell"] = "x" + _two_places((1.0 + bonus) * g.pet_sell());
    out["speed"] = engine::strf("+%d%%", int(std::lround((g.move_speed() / g.RUN_SPEED - 1.0) * 100.0)));
    return out;
}

// Rounds up to whole rows, with three as the least. If COLS were 5, 17 tiles would need 20 cells
// and 3 tiles would need 15.
int Inventory::cell_count(int tiles) {
    return std::max(COLS * 3, (tiles + COLS - 1) / COLS * COLS);
}

Slot* Inventory::_add_tile(int tier, int uid) {
    auto* t = bag_grid->add<Slot>();
    t->kind = kind;
    t->tier = tier;
    t->uid = uid;
    t->ghost = GHOST.at(kind);
    t->icons = hud ? hud->icons : nullptr;
    t->min_size = vec2(CELL);
    t->size_flags_h = engine::SIZE_EXPAND_FILL;
    // PASS lets a drag that begins on a tile reach the scroll container as well.
    t->mouse_filter = engine::MouseFilter::PASS;
    return t;
}

void Inventory::_rebuild_bag() {
    while (bag_grid->child_count() > 0) bag_grid->remove_child(bag_grid->child(0));
    int tiles = 0;
    if (kind == "pet") {
        tiles = 0;
        // The pet in the target slot, or -1 if that slot is empty or does not exist.
        const int cur = target_slot < int(game().pet_eq.size()) ? game().pet_eq[size_t(target_slot)] : -1;
        // The first tile stands for no pet; tapping it empties the target slot.
        Slot* none = _add_tile(-1, -1);
        none->selected = cur < 0;
        none->tapped.connect(this, [this] {
            if (target_slot < game().pet_slots()) game().set_pet_slot(target_slot, -1);
            _info_item("pet", -1);
        });
        ++tiles;
        const std::vector<int>& eq = game().pet_eq;
        for (auto [uid, type] : pet_list()) {
            Slot* t = _add_tile(type, uid);
            // The mark shows that the pet is out in some slot; the selection shows that it is in
            // the target slot.
            t->equipped_mark = std::find(eq.begin(), eq.end(), uid) != eq.end();
            t->selected = uid == cur;
            // Plain copies, because lambdas cannot capture structured bindings before C++20.
            const int u = uid, ty = type;
            t->tapped.connect(this, [this, u, ty] {
                _info_item("pet", ty, u);
                // A tap on a pet only opens its view; the slot changes when that view emits equip.
                pet_view->open(u, target_slot);
            });
            t->hovered_sig.connect(this, [this, u, ty] { _info_item("pet", ty, u); });
            ++tiles;
        }
    } else {
        const int worn = equipped(kind);
        for (int tier : owned(kind)) {
            Slot* t = _add_tile(tier, -1);
            t->equipped_mark = tier == worn;
            // The handlers keep the kind this tile was built for, since the member changes when
            // another slot is tapped.
            const std::string k = kind;
            t->tapped.connect(this, [this, k, tier] {
                _info_item(k, tier);
                _put_on(k, tier);
            });
            t->hovered_sig.connect(this, [this, k, tier] { _info_item(k, tier); });
            ++tiles;
        }
    }
    // Fills the last row, and at least three rows, with disabled blanks so that the grid keeps its
    // shape.
    for (int i = tiles; i < cell_count(tiles); ++i) {
        Slot* f = _add_tile(0, -1);
        f->blank = true;
        f->disabled = true;
    }
}

// Shirt and pants are set by one call, so the half that stays is passed back unchanged.
void Inventory::_put_on(const std::string& k, int tier) {
    Game& g = game();
    if (k == "shirt")
        g.set_outfit(tier, g.pants);
    else if (k == "pants")
        g.set_outfit(g.shirt, tier);
    else
        g.equip(k, tier);
}

void Inventory::_tap_slot(const std::string& k) {
    kind = k;
    // The new list starts at its top rather than at the old list's position.
    bag_scroll->set_scroll(0);
    _info_default(k);
    refresh();
}

void Inventory::_info_text(const std::string& title, glm::vec4 color, const std::string& desc) {
    info_icon->kind = "pet";
    info_icon->tier = -1;
    info_icon->uid = -1;
    info_icon->empty_slot = false;
    info_icon->lock_label = "?";
    info_name->text = title;
    info_name->color = color;
    info_desc->text = desc;
}

void Inventory::_info_default(const std::string& k) {
    if (k == "pet") {
        const int uid = target_slot < int(game().pet_eq.size()) ? game().pet_eq[size_t(target_slot)] : -1;
        _info_item("pet", uid >= 0 ? game().pet_type(uid) : -1, uid);
        return;
    }
    _info_item(k, equipped(k));
}

// Fills the info bar for one item. uid matters only for pets, where it tells apart two of the same
// type.
void Inventory::_info_item(const std::string& k, int tier, int uid) {
    const Game& g = game();
    info_icon->kind = k;
    info_icon->tier = tier;
    info_icon->uid = uid;
    info_icon->ghost = GHOST.count(k) ? GHOST.at(k) : "pet";
    info_icon->empty_slot = is_none(k, tier);
    info_icon->lock_label = "";
    info_name->color = Color(1);
    // An empty slot has no item row, so its text is set here and the function returns before the
    // lookup below.
    if (is_none(k, tier)) {
        info_name->text = TITLES.count(k) ? TITLES.at(k) : "";
        if (k == "magnet")
            info_desc->text = "No magnet - walk into coins to pick them up.";
        else if (k == "bag")
            info_desc->text = "No backpack - you can carry just 1 coin.";
        else if (k == "pet")
            info_desc->text = g.pets.empty() ? "No pets yet - get chests at the Pet Shop and open them!"
                                             : "Empty slot - tap a pet below to put it here.";
        else
            info_desc->text = "Nothing on - pick one in the bag.";
        return;
    }
    const ItemRow row = item(k, tier);
    info_name->text = row.name;
    std::string desc;
    if (row.has_rarity && !g.RARITIES.empty()) {
        const RarityDef& r = g.RARITIES[size_t(row.rarity)];
        info_name->color = ColorOps::lighten(ColorOps::hex(r.color.hex), 0.3f);
        desc = r.name + "  -  ";
    }
    std::string rest;
    if (k == "pet") {
        rest = pet_stats(tier);
        // Joins the lines of the pet stats into one, as the description has room for only two. The
        // loop ends because the replacement contains no newline.
        for (size_t p; (p = rest.find('\n')) != std::string::npos;) rest.replace(p, 1, ", ");
        const std::vector<int>& eq = g.pet_eq;
        if (uid >= 0 && std::find(eq.begin(), eq.end(), uid) != eq.end()) rest += "   (out)";
    } else {
        const std::string d = describe(k, tier);
        const size_t sep = d.find("  -  ");
        // Keeps only what follows the first separator, which is five characters long: "A  -  B"
        // gives "B". Without a separator nothing is kept.
        rest = sep == std::string::npos ? "" : d.substr(sep + 5);
        if (tier == equipped(k)) rest += rest.empty() ? "(wearing)" : "   (wearing)";
    }
    info_desc->text = desc + rest;
}

// Shrinks the window to fit between the HUD's insets with 8 px to spare on each side, but never
// enlarges it. With 1120 px available, a height of 1400 would give 0.8. The 720 by 1280 size
// stands in when there is no Ui.
void Inventory::_fit() {
    engine::Ui* u = ui();
    const vec2 vp = u ? u->viewport_size() : vec2(720, 1280);
    float top = 0, bottom = 0;
    if (hud && hud->root) {
        top = hud->root->offset_top;
        bottom = -hud->root->offset_bottom;
    }
    const vec2 avail(vp.x - 16, vp.y - top - bottom - 16);
    const float k = std::min({1.0f, avail.x / WIN_W, avail.y / WIN_H});
    fit_scale = k;
    // The offsets use the unscaled size and may lie off screen; since the window scales about its
    // centre, the shrunken result is still centred in the free area.
    const vec2 at = glm::floor(vec2((vp.x - WIN_W) / 2, top + 8 + (avail.y - WIN_H) / 2));
    win->set_offsets(at.x, at.y, at.x + WIN_W, at.y + WIN_H);
    if (!popping) win->scale = vec2(k);
}

void Inventory::process(double dt) {
    if (!visible) return;
    // Runs every frame so that a changed viewport or inset is followed while the window is open.
    _fit();
    preview_yaw += preview->take_turn();
    // A released figure keeps spinning and slows down independently of the frame rate; after one
    // second about 8% of the spin is left.
    if (!preview->dragging) {
        preview_yaw += preview->spin * float(dt);
        preview->spin *= float(std::exp(-2.5 * dt));
    }
    if (avatar && avatar->model) avatar->model->rotation.y = preview_yaw;
}
