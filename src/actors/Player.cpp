/*
 * Builds the figure's joints and dresses them with shared part meshes chosen by the look, magnet
 * and bag rows in force. enter_tree binds the mesh cache, makes the joints, connects to the Game's
 * signals and runs the three refresh methods, which also answer stats_changed on a figure that is
 * not remote. The rows come from the live Game for the player's own figure, and from stored fields
 * for remote or custom looks. They are clamped to the current tables on reading, and the key
 * methods turn them into mesh keys.
 */
#include "actors/Player.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "actors/PartMeshes.h"
#include "actors/RarityFX.h"
#include "engine/core/Env.h"
#include "engine/physics/CharacterBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/OutfitModels.h"
#include "services/Services.h"

namespace {

// An empty table gives hi = -1, and std::clamp is undefined when hi is below lo. Returning lo then
// means row 0 for clothes and -1, nothing held, for magnets and bags.
int clampi(int v, int lo, int hi) {
    return hi < lo ? lo : std::clamp(v, lo, hi);
}

// A whole number from a look field: numbers only, rounded toward zero, huge values saturated.
std::optional<int> whole(const engine::Json& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // Clamping comes before the cast because converting a double outside the int range is
    // undefined: 1e12 becomes 1000000000.
    d = std::clamp(d, -1e9, 1e9);
    return int(d);
}

// The static is filled by the first call, so all blobs share one mesh.
std::shared_ptr<engine::Mesh> blob_mesh() {
    static std::shared_ptr<engine::Mesh> m = [] {
        Batcher b;
        b.add(Low::cyl(14), Low::xf({0.0f, 0.12f, 0.0f}, glm::vec3(0.0f), {0.55f, 0.01f, 0.55f}),
              glm::vec4(0, 0, 0, 1));
        return b.commit();
    }();
    return m;
}

std::shared_ptr<engine::Material> blob_material() {
    static std::shared_ptr<engine::Material> m = [] {
        auto mat = engine::Material::unshaded_color({0.0f, 0.0f, 0.0f, 0.22f});
        mat->blend = engine::BlendMode::ALPHA;
        mat->receive_shadows = false;
        return mat;
    }();
    return m;
}

// Makes a new material per call, unlike blob_material, so the ring and its fill can have different
// alphas. With depth writes off, these see-through surfaces do not hide what is drawn behind them
// later.
std::shared_ptr<engine::Material> ring_material(float alpha) {
    auto mat = engine::Material::unshaded_color({1.0f, 1.0f, 1.0f, alpha});
    mat->blend = engine::BlendMode::ALPHA;
    mat->depth_write = false;
    mat->receive_shadows = false;
    return mat;
}

}  // namespace

// About 0.643: a 45 degree slope has a normal y of 0.707 and counts as floor, a 55 degree one has
// 0.574 and counts as wall.
const float Player::FLOOR_MIN_NY = std::cos(50.0f * PI / 180.0f);
engine::Weak<EmoteBubbles> Player::bubbles;

Player::Player() : engine::Node3D("Player") {
    // Any non-empty value switches a flag on, even "0".
    _autopilot = engine::dev_env("QUILLORY_AUTOPILOT").value_or("") != "";
    _col_print = engine::dev_env("QUILLORY_DEV_MINETEST").value_or("") != "";
}

// Defined here, where CharacterBody is a complete type; the header just declares it, and the
// unique_ptr member needs the full type to delete it.
Player::~Player() = default;

std::shared_ptr<engine::Mesh> Player::shared_mesh(std::string_view key) {
    return PartMeshes::get(key);
}

// ------------------------------------------------------------------------------------------------ look

std::array<int, 4> Player::look() const {
    // With no Game there are no tables to clamp to: stored rows are returned as they are, and the
    // player's own figure gets row 0 throughout.
    Game* g = Services::current_game();
    if (!g) return remote || custom_look ? look_idx : std::array<int, 4>{0, 0, 0, 0};
    std::array<int, 4> k =
        (remote || custom_look) ? look_idx : std::array<int, 4>{g->hat, g->shoes, g->shirt, g->pants};
    // Read against the tables in force, which may have shrunk since the tiers were stored.
    k[0] = clampi(k[0], 0, int(g->HATS.size()) - 1);
    k[1] = clampi(k[1], 0, int(g->SHOES.size()) - 1);
    k[2] = clampi(k[2], 0, int(g->SHIRTS.size()) - 1);
    k[3] = clampi(k[3], 0, int(g->PANTS.size()) - 1);
    return k;
}

// -1 means bare hands. A stored row 9 in a table of 8 magnets reads as 7, while the stored field
// itself stays unchanged.
int Player::magnet_index() const {
    Game* g = Services::current_game();
    int i = (remote || custom_look || !g) ? magnet_idx : g->magnet;
    return g ? clampi(i, -1, int(g->MAGNETS.size()) - 1) : i;
}

int Player::bag_index() const {
    Game* g = Services::current_game();
    int i = (remote || custom_look || !g) ? bag_idx : g->bag_tier;
    return g ? clampi(i, -1, int(g->BACKPACKS.size()) - 1) : i;
}

// Row 0 of shirt, pants or hat adds no part. The "n" of bare hands goes before the digits, because
// the mesh cache reads trailing digits as the row: shirt 3 without a magnet is "shirtn3", and the
// body under a hat is "bodyhn".
std::vector<std::string> Player::body_keys() const {
    auto [hat, shoes, shirt, pants] = look();
    (void)shoes;
    bool bare = magnet_index() < 0;
    std::vector<std::string> out;
    out.push_back(std::string(hat > 0 ? "bodyh" : "body") + (bare ? "n" : ""));
    if (shirt > 0) out.push_back((bare ? "shirtn" : "shirt") + std::to_string(shirt));
    if (pants > 0) out.push_back("pants" + std::to_string(pants));
    if (hat > 0) out.push_back("hat" + std::to_string(hat));
    return out;
}

// The row order is hat, shoes, shirt, pants, so k[3] is the pants and k[1] the shoes. refresh_look
// uses this one list for both legs.
std::vector<std::string> Player::leg_keys() const {
    auto k = look();
    std::vector<std::string> out{"leg"};
    if (k[3] > 0) out.push_back("legp" + std::to_string(k[3]));
    if (k[1] > 0) out.push_back("shoe" + std::to_string(k[1]));
    return out;
}

std::vector<std::string> Player::arm_keys() const {
    auto k = look();
    std::vector<std::string> out{"arm"};
    if (k[2] > 0) out.push_back("sleeve" + std::to_string(k[2]));
    return out;
}

// Empty while a magnet is held, so refresh_look then hangs nothing on arm_r.
std::vector<std::string> Player::arm_r_keys() const {
    if (magnet_index() >= 0) return {};
    auto k = look();
    std::vector<std::string> out{"armr"};
    if (k[2] > 0) out.push_back("sleever" + std::to_string(k[2]));
    return out;
}

void Player::set_remote_look(const engine::Json& k) {
    // A value that is no array or has fewer than four entries is ignored whole and the previous
    // look stays.
    if (!k.is_array() || k.size() < 4) return;
    Game* g = Services::current_game();
    auto size_of = [g](int i) -> int {
        // Without a Game a size of 1 forces each row to 0.
        if (!g) return 1;
        switch (i) {
            case 0:
                return int(g->HATS.size());
            case 1:
                return int(g->SHOES.size());
            case 2:
                return int(g->SHIRTS.size());
            default:
                return int(g->PANTS.size());
        }
    };
    for (int i = 0; i < 4; ++i)
        look_idx[size_t(i)] = clampi(whole(k[size_t(i)]).value_or(0), 0, size_of(i) - 1);
    if (k.size() > 4) {
        const engine::Json& p = k[4];
        // The pets may come as a list or as one bare value, which becomes a list of one.
        engine::Json list = p.is_array() ? p : engine::Json::array({p});
        int n_pets = g ? int(g->PETS.size()) : 0;
        pet_ids.clear();
        for (const auto& e : list) {
            if (pet_ids.size() >= MAX_PET_SLOTS) break;
            auto v = whole(e);
            // A bad entry becomes an empty slot instead of being skipped, so later pets keep their
            // slot numbers: with 10 pet types, [2, 99, "x", 5] gives 2, -1, -1, 5.
            pet_ids.push_back(v && *v >= 0 && *v < n_pets ? *v : -1);
        }
    }
}

// -1 is accepted as bare hands. Without a Game there is no upper limit here; magnet_index clamps
// again once there is one.
void Player::set_remote_magnet(int i) {
    Game* g = Services::current_game();
    magnet_idx = g ? clampi(i, -1, int(g->MAGNETS.size()) - 1) : std::max(i, -1);
    refresh_magnet();
}

void Player::set_remote_bag(int i) {
    Game* g = Services::current_game();
    bag_idx = g ? clampi(i, -1, int(g->BACKPACKS.size()) - 1) : std::max(i, -1);
    refresh_pack();
}

// Rows that no longer exist fall back to the last one in the table, but a pet whose type is gone
// leaves its slot empty.
void Player::_on_economy_changed() {
    Game* g = Services::current_game();
    if (!g) return;
    look_idx[0] = clampi(look_idx[0], 0, int(g->HATS.size()) - 1);
    look_idx[1] = clampi(look_idx[1], 0, int(g->SHOES.size()) - 1);
    look_idx[2] = clampi(look_idx[2], 0, int(g->SHIRTS.size()) - 1);
    look_idx[3] = clampi(look_idx[3], 0, int(g->PANTS.size()) - 1);
    magnet_idx = clampi(magnet_idx, -1, int(g->MAGNETS.size()) - 1);
    bag_idx = clampi(bag_idx, -1, int(g->BACKPACKS.size()) - 1);
    for (int& p : pet_ids)
        if (p >= int(g->PETS.size())) p = -1;
    // The figures that listen to stats_changed redraw from it; a remote figure's parts are read by
    // the crowd every frame.
}

// The joints own these instances and the list holds plain pointers, so it must be emptied along
// with the removal or it would keep dangling ones.
void Player::_clear_look_instances() {
    for (engine::MeshInstance3D* mi : _look_instances)
        if (mi && mi->parent()) mi->parent()->remove_child(mi);
    _look_instances.clear();
}

void Player::refresh_look() {
    if (remote || !_built) return;
    // Old parts go first; otherwise repeated calls would pile up copies on the joints.
    _clear_look_instances();
    auto add = [this](engine::Node3D* joint, const std::vector<std::string>& keys) {
        for (const auto& k : keys) {
            auto* mi = joint->add<engine::MeshInstance3D>(shared_mesh(k));
            mi->name = k;
            mi->material_override = Low::plain_material();
            _look_instances.push_back(mi);
        }
    };
    add(body, body_keys());
    auto legs = leg_keys();
    add(leg_l, legs);
    add(leg_r, legs);
    add(arm_l, arm_keys());
    add(arm_r, arm_r_keys());
}

void Player::refresh_magnet() {
    if (!_built) return;
    int idx = magnet_index();
    std::string key = "magnet" + std::to_string(idx);
    // The result is dropped on purpose: the call puts the mesh into the cache even for a remote
    // figure, which returns below without assigning it.
    if (idx >= 0) shared_mesh(key);
    _place_magnet(1.0f + 0.22f * pulse);
    if (remote) return;
    magnet_mesh->mesh = idx >= 0 ? shared_mesh(key) : nullptr;
    // The old effect is removed before a new one is considered, so refreshes do not stack effects
    // and a lower rarity ends up with none.
    if (magnet_fx) {
        magnet_root->remove_child(magnet_fx);
        magnet_fx = nullptr;
    }
    Game* g = Services::current_game();
    if (g && idx >= 0) {
        const MagnetDef& row = g->magnet_def(idx);
        if (row.rarity >= 2) {
            auto fx = std::make_unique<RarityFX>();
            fx->rarity = row.rarity;
            fx->color = glm::vec4(row.laser.rgb, 1.0f);
            fx->radius = 0.5f;
            fx->position = {0.0f, 0.0f, -0.25f};
            magnet_fx = static_cast<RarityFX*>(magnet_root->add_child(std::move(fx)));
        }
    }
    if (ring && g) _set_ring_radius(float(g->magnet_radius()));
}

void Player::refresh_pack() {
    if (remote || !_built) return;
    int idx = bag_index();
    // A null mesh leaves the back empty when no bag is worn.
    pack_mesh->mesh = idx >= 0 ? shared_mesh("pack" + std::to_string(idx)) : nullptr;
    if (pack_fx) {
        pack_root->remove_child(pack_fx);
        pack_fx = nullptr;
    }
    Game* g = Services::current_game();
    if (g && idx >= 0) {
        const BagDef& row = g->bag_def(idx);
        if (row.rarity >= 2) {
            auto fx = std::make_unique<RarityFX>();
            fx->rarity = row.rarity;
            fx->color = ColorOps::lighten(ColorOps::hex(row.color.empty() ? "ffffff" : row.color), 0.2f);
            fx->radius = 0.4f;
            fx->position = {0.0f, 0.05f, 0.25f};
            pack_fx = static_cast<RarityFX*>(pack_root->add_child(std::move(fx)));
        }
    }
}

// ------------------------------------------------------------------------------------------- the tree

void Player::_build_tree() {
    model = add<engine::Node3D>("model");
    model->scale = glm::vec3(MODEL_SCALE);
    // A remote figure gets no blob and, further down, no pack_mesh. Both pointers stay null there,
    // so code using them must rule out remote figures first, as refresh_pack does.
    if (!remote) {
        blob = model->add<engine::MeshInstance3D>(blob_mesh());
        blob->name = "blob";
        blob->cast_shadow = false;
        blob->material_override = blob_material();
    }
    leg_l = model->add<engine::Node3D>("leg_l");
    leg_l->position = {-0.17f, 0.62f, 0.0f};
    leg_r = model->add<engine::Node3D>("leg_r");
    leg_r->position = {0.17f, 0.62f, 0.0f};
    body = model->add<engine::Node3D>("body");
    body->position = {0.0f, 0.72f, 0.0f};
    arm_l = body->add<engine::Node3D>("arm_l");
    arm_l->position = OutfitModels::SHOULDER_L;
    arm_r = body->add<engine::Node3D>("arm_r");
    arm_r->position = OutfitModels::SHOULDER_R;
    // Made by hand rather than through add, so that the magnet is placed before its node joins the
    // body.
    auto mr = std::make_unique<engine::Node3D>("magnet_root");
    magnet_root = mr.get();
    _place_magnet(1.0f);
    body->add_child(std::move(mr));
    magnet_mesh = magnet_root->add<engine::MeshInstance3D>();
    magnet_mesh->name = "magnet_mesh";
    magnet_mesh->material_override = Low::plain_material();
    tip = magnet_root->add<engine::Node3D>("tip");
    tip->position = {0.0f, 0.0f, -0.62f};
    pack_root = body->add<engine::Node3D>("pack_root");
    pack_root->position = {0.0f, 0.38f, 0.3f};
    if (!remote) {
        pack_mesh = pack_root->add<engine::MeshInstance3D>();
        pack_mesh->name = "pack_mesh";
        pack_mesh->material_override = Low::plain_material();
    }
    // Set last, since the refresh methods and process take it as proof that the joints exist.
    _built = true;
}

void Player::_build_ring() {
    _ring_mat = ring_material(0.35f);
    _fill_mat = ring_material(0.08f);
    // The ring hangs on the figure and not on model, so MODEL_SCALE and the model's yaw leave it
    // alone. It has no mesh until _set_ring_radius runs.
    ring = add<engine::MeshInstance3D>();
    ring->name = "ring";
    ring->position = {0.0f, 0.15f, 0.0f};
    ring->scale = {1.0f, 0.15f, 1.0f};
    ring->cast_shadow = false;
    ring->material_override = _ring_mat;
    ring_fill = add<engine::MeshInstance3D>();
    ring_fill->name = "ring_fill";
    ring_fill->position = {0.0f, 0.13f, 0.0f};
    ring_fill->cast_shadow = false;
    ring_fill->material_override = _fill_mat;
}

void Player::_set_ring_radius(float r) {
    if (!ring || !ring_fill) return;
    // The minimum of 0.1 also replaces NaN and infinity, and keeps the torus's inner radius, r -
    // 0.09, above zero.
    if (!std::isfinite(r) || r <= 0.1f) r = 0.1f;
    // stats_changed leads here often through refresh_magnet, so both meshes are rebuilt just when
    // the radius differs. _ring_r starts at -1, so the first call builds them.
    if (r == _ring_r) return;
    _ring_r = r;
    auto tm = engine::Mesh::make();
    tm->add_surface(engine::primitives::torus(r - 0.09f, r, 64, 4), nullptr);
    ring->mesh = tm;
    auto fm = engine::Mesh::make();
    fm->add_surface(engine::primitives::cylinder(r, r, 0.01f, 48, 0), nullptr);
    ring_fill->mesh = fm;
}

void Player::enter_tree() {
    // Entering the tree again keeps the joints and, above all, does not connect the signals a
    // second time.
    if (_built) return;
    // The cache follows the game's economy before this figure listens to it, so it is emptied first.
    PartMeshes::bind();
    _build_tree();
    if (Game* g = Services::current_game()) {
        g->economy_changed.connect(this, [this] { _on_economy_changed(); });
        if (!remote) {
            if (!showcase) _build_ring();
            g->stats_changed.connect(this, [this] {
                refresh_magnet();
                refresh_pack();
                refresh_look();
            });
        }
    } else if (!remote && !showcase) {
        // Without a Game the ring node is still made, though refresh_magnet does not size it then.
        _build_ring();
    }
    refresh_magnet();
    refresh_pack();
    refresh_look();
    _last_pos = position;
}

float Player::_safe_dt(double dt) {
    if (!std::isfinite(dt) || dt <= 0.0) return 0.0f;
    // A long stall is cut to 10 seconds: a 60 second frame counts as 10.
    return float(std::min(dt, 10.0));
}

void Player::process(double dt) {
    // Remote figures are not advanced here, and a showcase figure gets its idle pose without
    // movement or input.
    if (remote || !_built) return;
    float d = _safe_dt(dt);
    if (showcase) {
        _t += d;
        _idle_pose(d);
        return;
    }
    _local_step(d);
}
