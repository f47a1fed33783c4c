// The dialogs that belong to places in the world: a biome's gate, the festival chest and the rebirth with
// its full-screen confirmation.
#include "engine/core/Format.h"
#include "engine/core/Text.h"
#include "kits/ColorOps.h"
#include "services/Services.h"
#include "ui/CoinDot.h"
#include "ui/Hud.h"
#include "ui/MoneyIcon.h"

using engine::Button;
using engine::Control;
using engine::Label;
using engine::PanelContainer;

// Lists the dialogs whether or not they are showing, so a caller must test visibility itself. The
// pointers are null until _build_dialogs has run. The confirmation has its own entry because it is
// a sibling of rebirth_panel in the overlay, not a child, and its visibility is separate.
std::vector<const Control*> Hud::_dialog_controls() const {
    return {gate_panel, fest_panel, rebirth_panel, _rb_confirm};
}

namespace {

// A dialog card at the bottom centre, growing upward, with a header of a title and a close button.
PanelContainer* dialog(Control* overlay, Label** title_out, std::unique_ptr<Label> title,
                       std::function<void()> on_close, const engine::Object* owner, engine::VBox** body) {
    // The overlay owns the card. The returned pointer and the two out-parameters, title and body
    // column, only borrow from the tree.
    auto* p = overlay->add<PanelContainer>(UIKit::card());
    p->anchor_left = p->anchor_right = 0.5f;
    p->anchor_top = p->anchor_bottom = 1.0f;
    // The card is 620 wide, from -310 to 310 around the middle. Top and bottom are both -40, so it
    // starts without height and its content pushes the top edge upward while the bottom stays 40
    // units above the screen's edge.
    p->set_offsets(-310, -40, 310, -40);
    p->grow_v = engine::Grow::BEGIN;
    p->grow_h = engine::Grow::BOTH;
    p->visible = false;
    auto* col = p->add<engine::VBox>();
    col->separation = 12;
    auto* head = col->add<engine::HBox>();
    head->alignment = engine::BoxAlign::CENTER;
    // The title takes the width left by the close button, which keeps that button at the right end
    // whatever the title's length.
    title->size_flags_h = engine::SIZE_EXPAND_FILL;
    title->h_align = engine::HAlign::CENTER;
    title->size_flags_v = engine::SIZE_SHRINK_CENTER;
    *title_out = title.get();
    head->add_child(std::move(title));
    auto close = UIKit::round_button("close", 74, UIKit::CREAM);
    close->size_flags_v = engine::SIZE_SHRINK_CENTER;
    // The callback is the dialog's own close method, so the button hides the panel and sends the
    // closing signal by the same route as a call from code.
    close->pressed.connect(owner, std::move(on_close));
    head->add_child(std::move(close));
    *body = col;
    return p;
}

// A row of a money picture, a price label and a button.
engine::HBox* price_row(engine::VBox* col, Label** price, Button** btn, const std::string& text,
                        glm::vec4 face, glm::vec4 lip) {
    auto* row = col->add<engine::HBox>();
    row->separation = 10;
    row->alignment = engine::BoxAlign::CENTER;
    auto* m = row->add<MoneyIcon>();
    m->min_size = glm::vec2(52, 40);
    m->size_flags_v = engine::SIZE_SHRINK_CENTER;
    // The text stays empty here; it is filled in when the dialog opens or refreshes.
    auto pl = Hud::_label("", 40, Hud::C_INK, 0);
    pl->size_flags_v = engine::SIZE_SHRINK_CENTER;
    // The label absorbs the spare width, so the button keeps its place at the right edge as the
    // price grows longer.
    pl->size_flags_h = engine::SIZE_EXPAND_FILL;
    *price = pl.get();
    row->add_child(std::move(pl));
    auto* b = row->add<Button>(text);
    Hud::_style_button(b, face, lip, 36);
    b->min_size = glm::vec2(230, 92);
    b->size_flags_v = engine::SIZE_SHRINK_CENTER;
    *btn = b;
    return row;
}

}  // namespace

// col and title are overwritten by each dialog call, so a dialog's contents must be added before
// the next one is made. Just the gate keeps its title pointer, because that text changes with the
// biome. The overlay must already exist.
void Hud::_build_dialogs() {
    engine::VBox* col = nullptr;
    Label* title = nullptr;

    // Gate.
    gate_panel = dialog(
        overlay, &title, _label("", 44, glm::vec4(1.0f), 10, C_INK), [this] { close_gate(); }, this, &col);
    _gate_title = title;
    auto cl = _label("Coins in this biome:", 26, ColorOps::hex("8a6a45"), 0);
    cl->theme.font = UIKit::body_font();
    cl->h_align = engine::HAlign::CENTER;
    col->add_child(std::move(cl));
    _gate_coins = col->add<engine::HBox>();
    _gate_coins->alignment = engine::BoxAlign::CENTER;
    _gate_coins->separation = 22;
    price_row(col, &_gate_price, &_gate_btn, "UNLOCK", C_GREEN, C_GREEN_D);
    // gate_b is read at the press, so one button serves whichever gate was opened last. Nothing is
    // closed here: when the game signals the change, _refresh_gate finds the biome unlocked and
    // hides the panel.
    _gate_btn->pressed.connect(this, [this] { game().unlock_biome(gate_b); });

    // Festival chest.
    fest_panel = dialog(
        overlay, &title, _label("FESTIVAL CHEST", 44, ColorOps::hex("ffd23f"), 10, ColorOps::hex("8a1a14")),
        [this] { close_fest(); }, this, &col);
    auto fl = _label("A big pile of money, once a day!", 26, ColorOps::hex("8a6a45"), 0);
    fl->theme.font = UIKit::body_font();
    fl->h_align = engine::HAlign::CENTER;
    fl->autowrap = true;
    col->add_child(std::move(fl));
    price_row(col, &_fest_reward, &_fest_btn, "OPEN", C_GREEN, C_GREEN_D);
    _fest_btn->pressed.connect(this, [this] {
        if (_fest_btn->disabled) return;
        // Disabled before the signal goes out, so one opening of the dialog sends a single
        // request. open_fest enables the button again.
        _fest_btn->disabled = true;
        fest_open_pressed.emit();
    });

    // Rebirth.
    rebirth_panel = dialog(
        overlay, &title, _label("REBIRTH", 44, ColorOps::hex("ffe9a8"), 10, ColorOps::hex("3b2a66")),
        [this] { close_rebirth(); }, this, &col);
    _rb_lines = col->add<engine::VBox>();
    _rb_lines->separation = 4;
    _rb_price_row =
        price_row(col, &_rb_price, &_rb_btn, "REBIRTH", ColorOps::hex("8a5ce8"), ColorOps::hex("4b2f8f"));
    // This press only brings up the confirmation. The request itself, rebirth_confirmed, leaves
    // from the YES button below.
    _rb_btn->pressed.connect(this, [this] {
        if (_rb_confirm) _rb_confirm->visible = true;
    });

    // The confirmation: the whole screen, closing only by its buttons.
    auto* conf = overlay->add<Control>();
    conf->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    conf->mouse_filter = engine::MouseFilter::IGNORE;
    conf->visible = false;
    _rb_confirm = conf;
    auto* dim = conf->add<engine::Dim>(glm::vec4(0, 0, 0, 0.6f), false);
    dim->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    auto* cc = conf->add<engine::CenterContainer>();
    cc->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    // The centring container also spans the screen, so it ignores the pointer and leaves presses
    // beside the card to the dimmed background.
    cc->mouse_filter = engine::MouseFilter::IGNORE;
    auto* card = cc->add<PanelContainer>(_sb(C_CREAM, ColorOps::hex("d8322c"), 6, 32, 26, 10));
    // The fixed minimum width gives the wrapping warning a line length to break at. A height of 0
    // lets the content decide.
    card->min_size = glm::vec2(560, 0);
    auto* ccol = card->add<engine::VBox>();
    ccol->separation = 14;
    auto q = _label("ARE YOU SURE?", 48, ColorOps::hex("d8322c"), 0);
    q->h_align = engine::HAlign::CENTER;
    ccol->add_child(std::move(q));
    auto w =
        _label("You lose ALL your money, magnets, backpacks, hats, shoes and unlocked biomes!", 28, C_INK, 0);
    w->h_align = engine::HAlign::CENTER;
    w->autowrap = true;
    ccol->add_child(std::move(w));
    auto* brow = ccol->add<engine::HBox>();
    brow->separation = 14;
    auto* cancel = brow->add<Button>("CANCEL");
    _style_button(cancel, C_GREY, ColorOps::hex("857d70"), 34);
    // Both buttons expand, so together they fill the card's width.
    cancel->size_flags_h = engine::SIZE_EXPAND_FILL;
    cancel->min_size = glm::vec2(0, 92);
    cancel->pressed.connect(this, [this] { _rb_confirm->visible = false; });
    auto* yes = brow->add<Button>("YES, REBIRTH!");
    _style_button(yes, ColorOps::hex("d8322c"), ColorOps::hex("7a1410"), 34);
    yes->size_flags_h = engine::SIZE_EXPAND_FILL;
    yes->min_size = glm::vec2(0, 92);
    yes->pressed.connect(this, [this] {
        // Hidden before the signal, so listeners already find the confirmation gone.
        _rb_confirm->visible = false;
        rebirth_confirmed.emit();
    });

    Game& g = game();
    // These connections stay for the HUD's whole life. Both refresh methods return at once while
    // their panel is hidden, so a wallet change costs little with no dialog open, and an open one
    // follows the balance as it moves.
    g.wallet_changed.connect(this, [this] {
        _refresh_gate();
        _refresh_rebirth();
    });
    // An unlock is reported here as well, which is how an open gate dialog learns that it is no
    // longer needed.
    g.biomes_changed.connect(this, [this] { _refresh_gate(); });
}

void Hud::open_gate(int b) {
    const auto& bs = game().BIOMES;
    // An index outside the table changes nothing: gate_b and a gate dialog that is already open
    // stay as they were.
    if (b < 0 || size_t(b) >= bs.size()) return;
    gate_b = b;
    const BiomeDef& biome = bs[size_t(b)];
    _gate_title->text = engine::ascii_upper(biome.name);
    _gate_title->color = ColorOps::hex(biome.color, glm::vec4(1.0f));
    while (_gate_coins->child_count() > 0) _gate_coins->remove_child(_gate_coins->child(0));
    const auto& types = game().COIN_TYPES;
    // One panel serves each gate in turn, so the row was emptied first; otherwise the previous
    // biome's coins would remain. An id outside COIN_TYPES is skipped and the rest still appear:
    // with five types, the ids 1, 7 and 3 give two entries.
    for (int t : biome.coins) {
        if (t < 0 || size_t(t) >= types.size()) continue;
        const CoinTypeDef& ct = types[size_t(t)];
        auto* e = _gate_coins->add<engine::HBox>();
        e->separation = 6;
        auto* dot = e->add<CoinDot>();
        dot->face = ct.face.hex;
        dot->rim = ct.rim.hex;
        dot->min_size = glm::vec2(36);
        dot->size_flags_v = engine::SIZE_SHRINK_CENTER;
        auto l = _label("+" + Game::fmt(ct.value), 32, C_INK, 0);
        l->size_flags_v = engine::SIZE_SHRINK_CENTER;
        e->add_child(std::move(l));
    }
    // Must come before _refresh_gate, which does nothing for a hidden panel and would leave the
    // old price in place. For a biome that is already unlocked, the refresh hides the panel again
    // straight away.
    gate_panel->visible = true;
    _refresh_gate();
}

void Hud::_refresh_gate() {
    if (!gate_panel || !gate_panel->visible) return;
    Game& g = game();
    if (g.is_biome_unlocked(gate_b)) {
        // Unlike close_gate, this path does not emit gate_closed.
        gate_panel->visible = false;
        return;
    }
    double price = size_t(gate_b) < g.BIOMES.size() ? g.BIOMES[size_t(gate_b)].cost : 0.0;
    _gate_price->text = Game::fmt(price);
    // Having exactly the price is enough: at a price of 500, a balance of 500 enables the button,
    // while 499 disables it and shows NEED MORE.
    bool ok = g.money >= price;
    _gate_btn->disabled = !ok;
    _gate_btn->text = ok ? "UNLOCK" : "NEED MORE";
}

// The guard ties the signal to a real change from visible to hidden, so a second call emits
// nothing. It also allows a call before the dialogs are built. close_fest and close_rebirth work
// the same way.
void Hud::close_gate() {
    if (!gate_panel || !gate_panel->visible) return;
    gate_panel->visible = false;
    gate_closed.emit();
}

void Hud::open_fest() {
    // The reward is read once per opening. No signal connected here refreshes this dialog, so the
    // figure stays until the next open_fest.
    _fest_reward->text = "+" + Game::fmt(game().fest_reward());
    // Undoes the disabling done by the last press; without this the button would stay dead on the
    // second opening.
    _fest_btn->disabled = false;
    fest_panel->visible = true;
}

void Hud::close_fest() {
    if (!fest_panel || !fest_panel->visible) return;
    fest_panel->visible = false;
    fest_closed.emit();
}

// The lines are rebuilt on each opening as a snapshot of the present and next values: with 2
// rebirths they read 2 to 3 and compare rebirth_mult(2) with rebirth_mult(3). While the panel
// stays open, wallet changes update just the price and the button.
void Hud::open_rebirth() {
    Game& g = game();
    int n = g.rebirths;
    while (_rb_lines->child_count() > 0) _rb_lines->remove_child(_rb_lines->child(0));
    struct Line {
        std::string text;
        glm::vec4 col;
    };
    const Line lines[] = {
        {engine::strf("Rebirths:  %d  ->  %d", n, n + 1), C_INK},
        {"Money multiplier:  x" + Game::fmt(g.rebirth_mult(n)) + "  ->  x" + Game::fmt(g.rebirth_mult(n + 1)),
         ColorOps::hex("2f8a2a")},
        {"Rebirth tokens:  " + Game::fmt(g.rebirth_tokens) + "  ->  " +
             Game::fmt(g.rebirth_tokens + g.rebirth_tokens_gain()) + "   (Rebirth Shop coming soon)",
         ColorOps::hex("6a4fb0")},
        {"YOU KEEP:  pets", ColorOps::hex("2f8a2a")},
        {"YOU LOSE:  all money, magnets, backpacks, hats, shoes, unlocked biomes", ColorOps::hex("d8322c")},
    };
    for (const Line& l : lines) {
        auto lab = _label(l.text, 26, l.col, 0);
        lab->theme.font = UIKit::body_font();
        // The longer lines exceed the card's width in one piece, so they wrap and the card grows
        // upward.
        lab->autowrap = true;
        _rb_lines->add_child(std::move(lab));
    }
    // The confirmation's visibility is separate from the panel's, so it is reset here; each
    // opening starts at the first step.
    _rb_confirm->visible = false;
    _rb_price_row->visible = true;
    rebirth_panel->visible = true;
    // Called after the panel becomes visible, for the same reason as in open_gate: the refresh
    // skips a hidden panel.
    _refresh_rebirth();
}

void Hud::_refresh_rebirth() {
    if (!rebirth_panel || !rebirth_panel->visible) return;
    Game& g = game();
    // The cost is asked for anew on each refresh and not stored, so the label and the test below
    // use the same current figure.
    double price = g.rebirth_cost();
    _rb_price->text = Game::fmt(price);
    bool ok = g.money >= price;
    _rb_btn->disabled = !ok;
    _rb_btn->text = ok ? "REBIRTH" : "NEED MORE";
}

void Hud::close_rebirth() {
    if (!rebirth_panel || !rebirth_panel->visible) return;
    // The panel is hidden before the signal, so a listener that checks it finds it closed.
    rebirth_panel->visible = false;
    rebirth_closed.emit();
}
