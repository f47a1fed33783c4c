/*
 * Builds a hidden pet card once, then refills it for each pet that is opened. open() looks the pet
 * up, sets texts, button and mesh, aims the camera and starts a short pop; process() then keeps
 * the card fitted to the screen and turns the model. The popping flag divides the work on the
 * card's scale: the tween owns it while the flag is set, _fit() afterwards.
 */
#include "ui/PetView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "actors/Player.h"
#include "actors/RarityFX.h"
#include "engine/core/Tween.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/Inventory.h"
#include "ui/InventoryStage.h"

using engine::Color;
using glm::vec2;
using glm::vec3;

PetView::PetView() {
    visible = false;
    set_anchors_preset(engine::Preset::FULL_RECT);
    dim = add<engine::Dim>(Color(0, 0, 0, 0.55f));
    dim->set_anchors_preset(engine::Preset::FULL_RECT);
    dim->close_requested.connect(this, [this] { close(); });
    card = add<engine::PanelContainer>(UIKit::card(22));
    card->set_anchors_preset(engine::Preset::TOP_LEFT);
    card->set_offsets(0, 0, WIN_W, WIN_H);
    card->pivot_at_center = true;
    auto* col = card->add<engine::VBox>();
    col->separation = 12;
    auto* head = col->add<engine::HBox>();
    auto t = Hud::_label("", 42, Color(1), 11);
    t->ellipsis = true;
    t->max_lines = 1;
    t->size_flags_h = engine::SIZE_EXPAND_FILL;
    t->size_flags_v = engine::SIZE_SHRINK_CENTER;
    // The raw pointer is taken before the move, because t is empty once the head row owns the
    // label.
    title = t.get();
    head->add_child(std::move(t));
    auto close_btn = UIKit::round_button("close", 70, UIKit::CREAM);
    close_btn->pressed.connect(this, [this] { close(); });
    head->add_child(std::move(close_btn));
    auto* frame =
        col->add<engine::PanelContainer>(UIKit::box(ColorOps::hex("8fd0ff"), UIKit::NAVY, 5, 22, 5));
    frame->min_size = vec2(0, 420);
    frame->size_flags_v = engine::SIZE_EXPAND_FILL;
    preview = frame->add<InventoryStage>();
    model = preview->holder->add<engine::MeshInstance3D>();
    model->material_override = Low::plain_material();
    auto r = Hud::_label("", 30, Color(1), 8);
    r->h_align = engine::HAlign::CENTER;
    rarity_label = r.get();
    col->add_child(std::move(r));
    stats = col->add<engine::Label>();
    stats->theme.font = UIKit::body_font();
    stats->theme.font_size = 26;
    stats->color = UIKit::NAVY;
    stats->h_align = engine::HAlign::CENTER;
    auto* buttons = col->add<engine::HBox>();
    buttons->separation = 14;
    auto* cancel = buttons->add<engine::Button>("CANCEL");
    Hud::_style_button(cancel, Hud::C_GREY, ColorOps::hex("857d70"), 34);
    cancel->min_size = vec2(0, 92);
    cancel->size_flags_h = engine::SIZE_EXPAND_FILL;
    cancel->pressed.connect(this, [this] { close(); });
    equip_btn = buttons->add<engine::Button>("EQUIP");
    Hud::_style_button(equip_btn, Hud::C_GREEN, Hud::C_GREEN_D, 34);
    equip_btn->min_size = vec2(0, 92);
    equip_btn->size_flags_h = engine::SIZE_EXPAND_FILL;
    equip_btn->pressed.connect(this, [this] {
        if (equip_btn->disabled) return;
        const int u = uid;
        // Listeners run while the view is still visible; it hides only after they return.
        equip.emit(u);
        close();
    });
}

// An unknown pet returns before anything is changed, so a view already open keeps its content. The
// slot is the equip position the button would fill.
void PetView::open(int pet_uid, int slot) {
    const Game& g = game();
    const int type = g.pet_type(pet_uid);
    if (type < 0 || size_t(type) >= g.PETS.size()) return;
    uid = pet_uid;
    const PetDef& d = g.PETS[size_t(type)];
    Color rc(1);
    std::string rname;
    int rar = 0;
    if (!g.RARITIES.empty()) {
        rar = std::clamp(d.rarity, 0, int(g.RARITIES.size()) - 1);
        rc = ColorOps::hex(g.RARITIES[size_t(rar)].color.hex);
        rname = g.RARITIES[size_t(rar)].name;
    }
    title->text = d.name;
    title->color = ColorOps::lighten(rc, 0.3f);
    for (char& ch : rname) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    rarity_label->text = rname;
    rarity_label->color = ColorOps::lighten(rc, 0.2f);
    stats->text = Inventory::pet_stats(type);
    const std::vector<int>& eq = g.pet_eq;
    const auto at = std::find(eq.begin(), eq.end(), pet_uid);
    const int in_slot = at == eq.end() ? -1 : int(at - eq.begin());
    // With pet_eq {7, 4} and slot 1, pet 4 reads EQUIPPED, pet 7 (in slot 0) reads MOVE HERE and
    // pet 9 reads EQUIP.
    if (in_slot == slot) {
        equip_btn->text = "EQUIPPED";
        equip_btn->disabled = true;
    } else {
        equip_btn->text = in_slot < 0 ? "EQUIP" : "MOVE HERE";
        equip_btn->disabled = false;
    }
    model->mesh = Player::shared_mesh("pet" + std::to_string(type));
    // The model node is reused between pets, so the last pet's effect has to go before a plainer
    // one is shown.
    if (fx) {
        model->remove_child(fx);
        fx = nullptr;
    }
    engine::AABB box = model->mesh ? model->mesh->aabb() : engine::AABB();
    // A missing mesh or invalid bounds become a unit box standing on the ground, so the camera
    // sums below still have a size to work with.
    if (!box.valid) {
        box.min = vec3(-0.5f, 0, -0.5f);
        box.max = vec3(0.5f, 1, 0.5f);
    }
    const vec3 bsize = box.max - box.min;
    const vec3 centre = (box.min + box.max) * 0.5f;
    if (d.rarity >= 2) {
        fx = model->add<RarityFX>();
        fx->rarity = d.rarity;
        fx->color = ColorOps::lighten(ColorOps::hex(d.c3), 0.2f);
        fx->radius = 0.6f * std::max(bsize.x, bsize.z);
        fx->position = vec3(0, centre.y, 0);
    }
    // Puts the middle of the mesh's footprint on the holder's turning axis; an off-centre mesh
    // would otherwise swing round in a circle. The height is left alone.
    model->position = vec3(-centre.x, 0, -centre.z);
    const float r = std::max(glm::length(bsize) * 0.5f, 0.3f);
    // The distance at which the radius r spans 15 degrees from the view axis, plus 35% room: r = 1
    // gives about 3.73 * 1.35 = 5.04. The floor of 0.3 on r keeps the camera off very small
    // meshes.
    const float dist = r / std::tan(15.0f * 3.14159265f / 180.0f) * 1.35f;
    const vec3 c(0, centre.y, 0);
    preview->place_camera(c + vec3(0, 0.45f * r, dist), c);
    yaw = 3.14159265f - 0.5f;
    spin = preview->spin = 0.6f;
    show();
    move_to_front();
    // Comes before the pop because both the start and end scale are built from fit_scale.
    _fit();
    popping = true;
    card->scale = vec2(0.92f * fit_scale);
    // Reopening during a pop would otherwise leave the old tween running, and its callback would
    // clear popping too early.
    engine::kill_tweens_of(this);
    auto& tw = engine::create_tween(this);
    tw.tween_property(this, &card->scale, vec2(fit_scale), 0.16)
        .set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
    tw.tween_callback([this] { popping = false; }, this);
}

void PetView::close() {
    hide();
}

// The card keeps its full layout size and shrinks only by scale about its centre, so the offsets
// use the unscaled size and can be negative. A 500 x 800 screen gives min(1, 460/600, 720/860) =
// 0.77 and a left edge of -50.
void PetView::_fit() {
    engine::Ui* u = ui();
    const vec2 vp = u ? u->viewport_size() : vec2(720, 1280);
    fit_scale = std::min({1.0f, (vp.x - 40) / WIN_W, (vp.y - 80) / WIN_H});
    const vec2 at = glm::floor((vp - vec2(WIN_W, WIN_H)) * 0.5f);
    card->set_offsets(at.x, at.y, at.x + WIN_W, at.y + WIN_H);
    if (!popping) card->scale = vec2(fit_scale);
}

void PetView::process(double dt) {
    if (!visible) return;
    if (!popping) _fit();
    yaw += preview->take_turn();
    // The stage's spin: a drag sets it, a finger down stops it; let go, it eases back to 0.6 rad/s in the
    // direction it last had.
    float& s = preview->spin;
    if (!preview->dragging) {
        yaw += s * float(dt);
        const float goal = s < 0.0f ? -0.6f : 0.6f;
        // The exponential makes the easing independent of the frame rate: after half a second
        // about 63% of the gap to the goal is closed, however many frames that took.
        s += (goal - s) * float(1.0 - std::exp(-2.0 * dt));
    }
    spin = s;
    preview->holder->rotation.y = yaw;
}
