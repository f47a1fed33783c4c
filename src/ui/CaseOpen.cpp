/*
 * Runs the chest-opening screen: a strip of pet cards spins past a marker, stops on the pet won
 * and then offers equip, buy another and close. open() and buy_and_open() set waiting through
 * _request(), and the game's chest_opened signal brings the answer to _on_result(). The winner is
 * known before the spin starts, so the random numbers here affect only the show. process() moves
 * the strip and calls _reveal() at the end. The waiting and spinning flags keep a second request
 * from starting meanwhile.
 */
#include "ui/CaseOpen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Text.h"
#include "engine/core/Tween.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/Inventory.h"
#include "ui/Marker.h"
#include "ui/PetCard.h"

using engine::Color;
using glm::vec2;

namespace {

const Color BLUE = ColorOps::hex("3a8fd8"), BLUE_D = ColorOps::hex("1f5e99");
const Color GREEN = ColorOps::hex("4fd35a"), GREEN_D = ColorOps::hex("23862e");
const Color GREY = ColorOps::hex("b9b2a6"), GREY_D = ColorOps::hex("857d70");
const Color SHADE(0, 0, 0, 0.6f);

engine::Label* centred_label(engine::Control* parent, int size, Color col, int outline) {
    auto* l = parent->add<engine::Label>();
    l->theme.font = UIKit::title_font();
    l->theme.font_size = size;
    l->color = col;
    l->outline_size = outline;
    l->outline_color = SHADE;
    l->h_align = engine::HAlign::CENTER;
    return l;
}

engine::Button* button(engine::Control* parent, const std::string& text, Color bg, Color lip) {
    auto* b = parent->add<engine::Button>(text);
    UIKit::style_button(b, bg, lip, 34);
    b->font_color = Color(1);
    // The shared minimum width keeps the buttons equally wide although their texts change.
    b->min_size = vec2(420, 92);
    b->size_flags_h = engine::SIZE_SHRINK_CENTER;
    return b;
}

}  // namespace

// Children added later are drawn over earlier ones, so the dimmer comes first and the marker
// follows the track.
CaseOpen::CaseOpen() {
    visible = false;
    set_anchors_preset(engine::Preset::FULL_RECT);
    theme.font = UIKit::title_font();
    theme.font_size = 30;
    dim = add<engine::ColorRect>(Color(0.02f, 0.02f, 0.04f, 0.82f));
    dim->set_anchors_preset(engine::Preset::FULL_RECT);
    // Takes the pointer input over the full screen so that it doesn't reach what lies underneath.
    dim->mouse_filter = engine::MouseFilter::STOP;
    title = centred_label(this, 46, Color(1), 12);
    strip = add<engine::Control>();
    // The track is far wider than the strip; clipping hides the cards outside the window.
    strip->clip_contents = true;
    strip->mouse_filter = engine::MouseFilter::IGNORE;
    auto* bg = strip->add<engine::ColorRect>(Color(0, 0, 0, 0.45f));
    bg->set_anchors_preset(engine::Preset::FULL_RECT);
    bg->mouse_filter = engine::MouseFilter::IGNORE;
    track = strip->add<engine::Control>();
    track->mouse_filter = engine::MouseFilter::IGNORE;
    marker = strip->add<Marker>();
    marker->set_anchors_preset(engine::Preset::FULL_RECT);
    result_box = add<engine::VBox>();
    result_box->separation = 14;
    result_box->mouse_filter = engine::MouseFilter::IGNORE;
    name_label = centred_label(result_box, 48, Color(1), 12);
    stats_label = centred_label(result_box, 30, ColorOps::hex("e8fbff"), 8);
    equip_btn = button(result_box, "EQUIP", GREEN, GREEN_D);
    buy_btn = button(result_box, "BUY ANOTHER", BLUE, BLUE_D);
    close_btn = button(result_box, "CLOSE", GREY, GREY_D);
    result_box->visible = false;
    equip_btn->pressed.connect(this, [this] {
        if (equip_btn->disabled) return;
        // Equips by won_uid, the individual pet, as won_pet names only its type.
        game().equip_pet(won_uid, true);
        equip_btn->disabled = true;
        equip_btn->text = "EQUIPPED";
    });
    buy_btn->pressed.connect(this, [this] {
        if (!buy_btn->disabled) buy_and_open(chest);
    });
    close_btn->pressed.connect(this, [this] { _close(); });
    if (Services* s = Services::current())
        s->game().chest_opened.connect(this, [this](int c, int pet, int uid) { _on_result(c, pet, uid); });
}

void CaseOpen::enter_tree() {
    // Zero matches no real viewport, so the next visible frame lays the screen out again.
    _laid_for = vec2(0);
}

vec2 CaseOpen::_viewport() const {
    engine::Ui* u = ui();
    // Fallback size for when the control has no Ui.
    return u ? u->viewport_size() : vec2(720, 1280);
}

bool CaseOpen::_chest_ok(int c) const {
    const Game& g = game();
    // Without pets the strip has nothing to draw and the chest nothing to give.
    return c >= 0 && size_t(c) < g.CHESTS.size() && !g.CHESTS[size_t(c)].pets.empty();
}

// Opens a chest the player already owns. Does nothing when none is left, when a request or spin is
// running, or when the index is bad.
void CaseOpen::open(int c) {
    Game& g = game();
    if (g.chest_count(c) <= 0 || spinning || waiting || !_chest_ok(c)) return;
    // Must come before open_chest(): _on_result() ignores answers while waiting is false, and one
    // could arrive within the call.
    _request(c);
    // Online without a connection the request would be dropped unseen: end the wait now.
    if (!g.is_offline() && !net().is_online()) {
        _end_wait();
        return;
    }
    g.open_chest(c);
}

// Used by the BUY ANOTHER button too. The price is checked before the wait begins, and a refused
// purchase ends the wait at once.
void CaseOpen::buy_and_open(int c) {
    Game& g = game();
    if (spinning || waiting || !_chest_ok(c) || g.money < g.CHESTS[size_t(c)].cost) return;
    _request(c);
    if (!g.buy_chest(c)) _end_wait();
}

void CaseOpen::_request(int c) {
    chest = c;
    waiting = true;
    wait_timer = 0.0;
    // The button shows its busy text only when the result box is on screen, that is, on a repeat
    // purchase.
    if (visible && result_box->visible) {
        buy_btn->disabled = true;
        buy_btn->text = "BUYING...";
    }
}

void CaseOpen::_set_buy_label() {
    const Game& g = game();
    // An index outside the table gives a cost of 0 instead of reading past it.
    const double cost = chest >= 0 && size_t(chest) < g.CHESTS.size() ? g.CHESTS[size_t(chest)].cost : 0.0;
    buy_btn->disabled = g.money < cost;
    buy_btn->text = "BUY ANOTHER  $" + Game::fmt(cost);
}

// Shared by the answer, the refusal and the timeout. The label is worked out again because the
// player's money may have changed.
void CaseOpen::_end_wait() {
    waiting = false;
    if (visible && result_box->visible) _set_buy_label();
}

void CaseOpen::_on_result(int c, int pet, int uid) {
    // Drops answers nobody waits for, such as one arriving after the timeout, and those for
    // another chest.
    if (!waiting || c != chest) return;
    _end_wait();
    const Game& g = game();
    // The server's pet type is checked against the table before anything draws or indexes with it.
    const bool valid = pet >= 0 && size_t(pet) < g.PETS.size();
    show();
    move_to_front();
    if (!valid) {
        title->text = "Couldn't open the chest. Try again.";
        title->color = Color(1);
        track->visible = false;
        spinning = false;
        result_box->visible = true;
        // _reveal() fades the box in from alpha 0; this path has no fade, so full alpha is set
        // directly.
        result_box->modulate.a = 1.0f;
        name_label->text = "";
        stats_label->text = "";
        name_label->visible = stats_label->visible = false;
        equip_btn->visible = buy_btn->visible = false;
        close_btn->visible = true;
        _layout();
        return;
    }
    // Undoes the hiding done by an earlier failed opening.
    track->visible = true;
    result_box->visible = false;
    // c equals chest here, which passed _chest_ok() before the request, so it is a valid index.
    title->text = "Opening " + g.CHESTS[size_t(c)].name + "...";
    title->color = Color(1);
    won_pet = pet;
    won_uid = uid;
    _build_strip();
    // Has to run before the width is read on the next line, since it sizes the strip.
    _layout();
    const float W = strip->size().x;
    start_x = 0.0f;
    // Random shift, so that the strip doesn't always stop at the same spot on the card.
    const float j = float(rng.randf_range(-45.6, 45.6));
    // Brings a point 60 + j pixels past the left edge of card WIN_AT under the marker. With W =
    // 680 and j = 10, end_x is 340 minus (WIN_AT * STEP + 70).
    end_x = W / 2 - (float(WIN_AT) * STEP + 60.0f + j);
    progress = 0.0;
    // No card has index -1, so the first frame of the spin already ticks.
    last_index = -1;
    spinning = true;
}

// Replaces the last spin's cards with COUNT new ones, picked by the chest's own weights so that
// the strip reflects its odds. Needs a chest with at least one pet.
void CaseOpen::_build_strip() {
    for (PetCard* p : cards) track->remove_child(p);
    cards.clear();
    const ChestDef& ch = game().CHESTS[size_t(chest)];
    double total = 0.0;
    for (const ChestPet& p : ch.pets) total += p.weight;
    for (int i = 0; i < COUNT; ++i) {
        double r = rng.randf() * total;
        // Stays in force if rounding or zero weights keep r from going negative below.
        int type = ch.pets.front().type;
        for (const ChestPet& p : ch.pets) {
            // With weights 70, 25 and 5, r = 80 becomes 10, then -15, so the second pet is taken.
            r -= p.weight;
            if (r < 0.0) {
                type = p.type;
                break;
            }
        }
        // The real prize replaces whatever was rolled for the card the strip will stop on.
        if (i == WIN_AT) type = won_pet;
        auto* card = track->add<PetCard>();
        card->pet = type;
        card->icons = hud ? hud->icons : nullptr;
        card->set_offsets(STEP * float(i), 10, STEP * float(i) + CARD_W, 10 + CARD_H);
        // Lets the winning card grow from its middle in _reveal().
        card->pivot_at_center = true;
        cards.push_back(card);
    }
    track->set_offsets(0, 0, STEP * float(COUNT), CARD_H + 20);
}

// The marker stands at the strip's middle, which is track position width / 2 - offset. At width
// 680 and offset -1000 that is 1340, and dividing by STEP gives the card.
int CaseOpen::_index_at(float offset) const {
    return int(std::floor((strip->size().x / 2 - offset) / STEP));
}

// Places everything in pixels from the viewport size. At 720 by 1280 the strip is 680 wide at x =
// 20, the title starts at y = 256 and the strip at 346.
void CaseOpen::_layout() {
    const vec2 vp = _viewport();
    _laid_for = vp;
    const float w = vp.x, h = vp.y;
    const float s = std::min(w - 40.0f, 680.0f);
    title->set_anchors_preset(engine::Preset::TOP_LEFT);
    title->set_offsets(0, 0.2f * h, w, 0.2f * h + 60);
    strip->set_anchors_preset(engine::Preset::TOP_LEFT);
    const float sx = std::floor((w - s) / 2), sy = 0.2f * h + 90;
    strip->set_offsets(sx, sy, sx + s, sy + CARD_H + 20);
    // _on_result() reads the strip's size right after this call, so the rectangle is also set
    // directly.
    strip->set_rect(engine::Rect2(sx, sy, s, CARD_H + 20));
    // Depends on the current texts and visible buttons, so callers change those first and call
    // _layout() last.
    const vec2 box = result_box->combined_min_size();
    result_box->set_anchors_preset(engine::Preset::TOP_LEFT);
    const float bx = std::floor((w - box.x) / 2), by = sy + CARD_H + 20 + 40;
    result_box->set_offsets(bx, by, bx + box.x, by + box.y);
}

// Ends the spin and fills in the result. won_pet was checked in _on_result(), so it can index
// PETS.
void CaseOpen::_reveal() {
    spinning = false;
    const Game& g = game();
    const PetDef& d = g.PETS[size_t(won_pet)];
    Color rc(1);
    std::string rname;
    if (!g.RARITIES.empty()) {
        // Clamped to the table: with 5 rarities, 7 is read as 4 and -1 as 0.
        const RarityDef& r = g.RARITIES[size_t(std::clamp(d.rarity, 0, int(g.RARITIES.size()) - 1))];
        rc = ColorOps::hex(r.color.hex);
        rname = r.name;
    }
    if (WIN_AT < int(cards.size())) {
        PetCard* card = cards[size_t(WIN_AT)];
        card->won = true;
        engine::create_tween(card)
            .tween_property(card, &card->scale, vec2(1.12f), 0.25)
            .set_ease(engine::Ease::BACK, engine::EaseMode::IN_OUT);
    }
    title->text = engine::ascii_upper(rname) + "!";
    title->color = rc;
    name_label->text = d.name;
    name_label->color = ColorOps::lighten(rc, 0.25f);
    stats_label->text = Inventory::pet_stats(won_pet);
    name_label->visible = stats_label->visible = true;
    equip_btn->visible = true;
    // With no slot free the button stays visible but disabled, and its text says why.
    if (g.pets_out() >= g.pet_slots()) {
        equip_btn->disabled = true;
        equip_btn->text = engine::strf("PET SLOTS FULL (%d)", g.pet_slots());
    } else {
        // Needed on a repeat opening, as the last EQUIP press left the button disabled and reading
        // EQUIPPED.
        equip_btn->disabled = false;
        equip_btn->text = "EQUIP";
    }
    buy_btn->visible = true;
    close_btn->visible = true;
    _set_buy_label();
    result_box->visible = true;
    result_box->modulate.a = 0.0f;
    engine::create_tween(this).tween_property(this, &result_box->modulate.a, 1.0f, 0.3);
    sfx().play("buy");
    _layout();
}

void CaseOpen::_close() {
    hide();
    // Stops process() from moving the strip and revealing behind a closed screen. waiting is left
    // as it is, so an answer still on its way shows the screen again.
    spinning = false;
    // The new pet is listed at once when the inventory is open underneath.
    if (hud && hud->inventory && hud->inventory->visible) hud->inventory->refresh();
}

void CaseOpen::process(double dt) {
    if (waiting) {
        wait_timer += dt;
        // Counts while the screen is hidden too, because a first opening waits before anything is
        // shown. Without this limit, a lost answer would block further openings.
        if (wait_timer > WAIT_MAX) _end_wait();
    }
    if (visible && _viewport() != _laid_for) _layout();
    if (!spinning) return;
    // Capped at 1, so a long frame can't overshoot the end.
    progress = std::min(progress + dt / SPIN_SEC, 1.0);
    // Starts fast and slows to a stop: halfway through the time, k is 1 - 0.5^4 = 0.9375, so only
    // about 6% of the way is left.
    const double k = 1.0 - std::pow(1.0 - progress, 4.0);
    const float offset = start_x + (end_x - start_x) * float(k);
    track->set_offsets(offset, 0, offset + STEP * float(COUNT), CARD_H + 20);
    const int index = _index_at(offset);
    // One tick per change of card under the marker; a frame that skips several cards still ticks
    // once.
    if (index != last_index) {
        last_index = index;
        ++ticks;
        sfx().play("coin", 1.8, 0.05);
        haptics().on_pickup();
    }
    // _reveal() clears spinning, so this runs once per spin.
    if (progress >= 1.0) _reveal();
}
