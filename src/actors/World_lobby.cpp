// The lobby: the sell pad and the shop stalls with their displays, read from the packaged economy file.
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "actors/World.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PortableMath.h"
#include "engine/render/Primitives.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/MagnetModels.h"
#include "kits/OutfitModels.h"
#include "kits/PetModels.h"
#include "kits/Place.h"
#include "kits/UIKit.h"

namespace {

// Any kind beyond these four takes the last colour, just as it takes the final branch of
// _stall_display, so a new shop in the economy file still gets a complete stall.
glm::vec4 awning_color(const std::string& kind) {
    if (kind == "magnet") return world_rgb(0xe8413a);
    if (kind == "hat") return world_rgb(0xa45ce8);
    if (kind == "shoes") return world_rgb(0xff8a3d);
    if (kind == "pet") return world_rgb(0x2fbf9a);
    return world_rgb(0x3a8fd8);
}

// Row i of a table of the economy file, or nullptr (logged once per missing row).
const engine::Json* table_row(const engine::Json& econ, const char* table, size_t i) {
    const engine::Json* row = engine::jobj(engine::jat(engine::jarr(econ, table), i));
    if (!row) engine::log("world", "lobby: no row %zu in \"%s\", its display is left out", i, table);
    return row;
}

}  // namespace

// An unreadable file returns before any member changes, so the pad and the shops stay as they
// were. A missing "deposit" or "shops" costs only that part.
void World::_load_lobby() {
    auto text = engine::read_file(engine::data_path("data/economy.json"));
    auto parsed = text ? engine::json_parse(*text) : std::nullopt;
    if (!parsed || !parsed->is_object()) {
        engine::log("world", "lobby: data/economy.json unreadable, no lobby");
        return;
    }
    // Stored before the lookups below, because they and the later stall displays read out of _econ
    // itself.
    _econ = std::move(*parsed);
    const engine::Json* dep = engine::jobj(engine::jget(_econ, "deposit"));
    if (!dep) engine::log("world", "lobby: no \"deposit\" in the economy file, sell pad at its default");
    deposit_pos = glm::vec2(float(engine::jreal(dep, "x", 0.0)), float(engine::jreal(dep, "z", 0.0)));
    deposit_r = float(engine::jreal(dep, "r", 2.3));
    shops.clear();
    if (const engine::Json* s = engine::jobj(engine::jget(_econ, "shops"))) {
        for (auto it = s->begin(); it != s->end(); ++it) {
            const engine::Json& z = it.value();
            shops.push_back(
                {it.key(),
                 ShopZone{glm::vec2(float(engine::jreal(z, "x", 0.0)), float(engine::jreal(z, "z", 0.0))),
                          float(engine::jreal(z, "r", 0.0)), engine::jstr(z, "title", "")}});
        }
    }
}

// Added straight to the world rather than to a holder node, because labels() looks at direct
// children only.
engine::Label3D* World::_label(const std::string& text, glm::vec3 pos, int font_size, glm::vec4 color,
                               glm::vec4 outline_color) {
    auto* l = add<engine::Label3D>();
    l->name = "Label_" + text;
    l->text = text;
    l->font = UIKit::title_font();
    l->font_size = font_size;
    l->outline_size = 16;
    l->pixel_size = 0.009f;
    l->color = color;
    l->outline_color = outline_color;
    l->position = pos;
    l->cast_shadow = false;
    return l;
}

// Needs _load_lobby first, since the pad and the stalls read deposit_pos, deposit_r and shops.
// With no shops only the sell pad is built. Each call adds new nodes.
void World::_build_lobby() {
    _build_sell_pad();
    for (const auto& [kind, zone] : shops) _build_stall(kind, zone);
}

void World::_build_sell_pad() {
    const glm::vec3 c(deposit_pos.x, 0.0f, deposit_pos.y);
    const float r = deposit_r;
    Batcher b;
    // The three discs narrow as they rise, with tops at 0.09, 0.11 and 0.12, so each shows inside
    // the wider one and no two top faces share a plane.
    Place::cyl(b, 16, c + glm::vec3(0, 0.04f, 0), {r + 0.45f, 0.1f, r + 0.45f}, C_STONE_L);
    Place::cyl(b, 16, c + glm::vec3(0, 0.08f, 0), {r, 0.06f, r}, world_rgb(0x3fbf6a));
    Place::cyl(b, 16, c + glm::vec3(0, 0.1f, 0), {0.6f * r, 0.04f, 0.6f * r}, world_rgb(0x5fd884));
    for (int k = 0; k < 6; ++k) {
        float a = 2.0f * PI * float(k) / 6.0f + 0.26f;
        // Posts stand 60 degrees apart on the stone rim, which lies between r and r + 0.45: for r
        // = 2.3 they are 2.5 m from the centre. The next loop repeats the same angles to set a
        // yellow disc above each post.
        glm::vec3 q = c + glm::vec3(pm::cos(a), 0.0f, pm::sin(a)) * (r + 0.2f);
        Place::cyl(b, 6, q + glm::vec3(0, 0.35f, 0), {0.2f, 0.7f, 0.2f}, C_STONE);
    }
    for (int k = 0; k < 6; ++k) {
        float a = 2.0f * PI * float(k) / 6.0f + 0.26f;
        glm::vec3 q = c + glm::vec3(pm::cos(a), 0.0f, pm::sin(a)) * (r + 0.2f);
        Place::cyl(b, 10, q + glm::vec3(0, 0.78f, 0), {0.2f, 0.05f, 0.2f}, C_YELLOW, {PI / 2.0f, a, 0.0f});
    }
    if (auto* m = b.instance(this, false)) m->name = "SellPad";

    // The ring is a node of its own, outside the pad's batch, so that it can be rescaled alone.
    // Its place is held by the node and not by the vertices, which keeps it centred on the pad at
    // every scale.
    auto ring_mesh = engine::Mesh::make();
    auto mat = engine::Material::additive(glm::vec4(0.5f, 1.0f, 0.6f, 0.8f));
    mat->render_priority = -1;
    ring_mesh->add_surface(engine::primitives::torus(r - 0.12f, r, 48, 4), mat);
    deposit_ring = add<engine::MeshInstance3D>(ring_mesh);
    deposit_ring->name = "DepositRing";
    deposit_ring->cast_shadow = false;
    deposit_ring->position = c + glm::vec3(0, 0.16f, 0);
    // The tube is 0.12 thick, so 0.3 in y flattens it to about 0.036 while the radius stays.
    deposit_ring->scale = glm::vec3(1.0f, 0.3f, 1.0f);

    auto* sell =
        _label("SELL", c + glm::vec3(0, 3.4f, 0), 64, world_rgb(0x8dffa8), {0.05f, 0.2f, 0.08f, 1.0f});
    sell->render_priority = 5;
}

void World::_build_stall(const std::string& kind, const ShopZone& zone) {
    const glm::vec2 sp = stall_pos(kind);
    const glm::vec3 o(sp.x, 0.0f, sp.y);
    const glm::vec4 awning = awning_color(kind);
    Batcher b;
    Place::box(b, o + glm::vec3(0, 0.45f, 0), {2.6f, 0.9f, 1.0f}, C_WOOD);
    Place::box(b, o + glm::vec3(0, 0.93f, 0), {2.8f, 0.1f, 1.15f}, C_WOOD_D);
    for (float sx : {-1.25f, 1.25f})
        Place::box(b, o + glm::vec3(sx, 1.25f, 0.45f), {0.14f, 2.5f, 0.14f}, C_WOOD_D);
    for (int j = 0; j < 6; ++j) {
        Place::box(b, o + glm::vec3(-1.04f + 0.52f * float(j), 2.45f, -0.05f), {0.52f, 0.08f, 1.5f},
                   j % 2 == 0 ? awning : world_rgb(0xfff4e0), {0.35f, 0.0f, 0.0f});
    }
    // The goods are modelled around the stall's ground point and moved to o in one merge, so
    // _stall_display needs no world position.
    Batcher display;
    _stall_display(display, kind);
    _merge(b, display, Low::xf(o));
    if (auto* m = b.instance(this, true)) m->name = "Stall_" + kind;
    // Height 0 registers the placement disc without a cylinder. The box below is the collider: it
    // reaches from the ground to 2.8 over the counter slab's 2.8 by 1.15 footprint.
    _add_obstacle(sp, 1.4f, 0.0f);
    col_box(Low::xf(o + glm::vec3(0, 1.4f, 0)), {2.8f, 2.8f, 1.15f});

    Batcher disc;
    const float r = zone.r;
    Place::cyl(disc, 16, {zone.pos.x, 0.05f, zone.pos.y}, {r + 0.15f, 0.08f, r + 0.15f}, C_STONE_L);
    Place::cyl(disc, 16, {zone.pos.x, 0.08f, zone.pos.y}, {r, 0.06f, r}, ColorOps::lighten(awning, 0.25f));
    if (auto* m = disc.instance(this, false)) m->name = "Zone_" + kind;

    _label(zone.title, {sp.x, 3.2f, sp.y}, 56, glm::vec4(1.0f), ColorOps::darken(awning, 0.5f));
}

// The three goods on a stall's counter, in stall space.
void World::_stall_display(Batcher& b, const std::string& kind) {
    const float xs[3] = {-0.85f, 0.0f, 0.85f};
    // A model is built once around its own origin and can be placed several times, as the shoe is
    // to make a pair.
    auto place = [&](const Batcher& model, glm::vec3 pos, float yaw, float scale, float tilt = 0.0f) {
        _merge(b, model, Low::xf(pos, {tilt, yaw, 0.0f}, glm::vec3(scale)));
    };
    if (kind == "magnet") {
        Batcher m;
        MagnetModels::build(m, "horseshoe", world_rgb(0xe83a3f), world_rgb(0xeef2f5));
        place(m, {0, 1.65f, 0}, PI, 1.6f, -1.2f);
        Batcher f;
        MagnetModels::build(f, "fork", world_rgb(0x2fb3a0), world_rgb(0xf2f6fa));
        place(f, {-0.85f, 1.12f, 0}, PI, 0.9f);
        Batcher r;
        MagnetModels::build(r, "ring", world_rgb(0x2f6fe4), world_rgb(0xbfe3ff));
        place(r, {0.85f, 1.12f, 0}, PI, 0.9f);
    } else if (kind == "hat") {
        // Zero-based rows of the "hats" table, so a full display needs at least six rows.
        const size_t rows[3] = {2, 4, 5};
        for (int k = 0; k < 3; ++k) {
            const float x = xs[k];
            // The stand and ball are drawn before the row is looked up, so a missing row leaves a
            // bare stand.
            Place::cyl(b, 8, {x, 1.13f, 0}, {0.06f, 0.3f, 0.06f}, C_WOOD_D);
            Place::sph(b, 8, 5, {x, 1.38f, 0}, glm::vec3(0.2f), world_rgb(0xe6dccb));
            const engine::Json* row = table_row(_econ, "hats", rows[k]);
            if (!row) continue;
            Batcher h;
            OutfitModels::hat(h, engine::jstr(row, "model", ""),
                              ColorOps::hex(engine::jstr(row, "color", "")));
            // Subtracting HEAD at the hat's own scale brings that point of the model to the ball
            // at 1.38, then 0.03 lowers it. Both 0.75 factors must change together.
            glm::vec3 at = glm::vec3(x, 1.38f, 0) - 0.75f * OutfitModels::HEAD + glm::vec3(0, -0.03f, 0);
            place(h, at, PI + 0.3f * float(k - 1), 0.75f);
        }
    } else if (kind == "pet") {
        const size_t rows[3] = {0, 2, 4};
        for (int k = 0; k < 3; ++k) {
            const engine::Json* row = table_row(_econ, "chests", rows[k]);
            if (!row) continue;
            Batcher c;
            PetModels::chest(c, ColorOps::hex(engine::jstr(row, "color", "")));
            // 0.98 is the top of the counter slab: its centre at 0.93 plus half of its 0.1
            // thickness.
            place(c, {xs[k], 0.98f, 0}, PI + 0.25f * float(k - 1), 0.85f);
        }
    } else if (kind == "shoes") {
        const size_t rows[3] = {2, 4, 6};
        for (int k = 0; k < 3; ++k) {
            const engine::Json* row = table_row(_econ, "shoes", rows[k]);
            if (!row) continue;
            Batcher s;
            OutfitModels::shoe(s, engine::jstr(row, "model", ""),
                               ColorOps::hex(engine::jstr(row, "color", "")));
            place(s, {xs[k] - 0.13f, 1.66f, 0}, PI - 0.4f, 1.1f);
            place(s, {xs[k] + 0.13f, 1.66f, 0}, PI - 0.4f, 1.1f);
        }
    } else {
        const uint32_t cols[3] = {0xb86e3a, 0x3fae4a, 0xe8a93a};
        for (int k = 0; k < 3; ++k) {
            const float x = xs[k], s = 0.8f + 0.25f * float(k);
            const glm::vec4 col = world_rgb(cols[k]);
            // s runs 0.8, 1.05, 1.3. The centre rises by half the body's height, so each size
            // rests on the counter: at s = 0.8 the body spans 0.98 to 1.54.
            Place::box(b, {x, 0.98f + 0.35f * s, 0}, glm::vec3(0.55f, 0.7f, 0.4f) * s, col);
            Place::box(b, {x, 0.98f + 0.62f * s, -0.05f}, glm::vec3(0.58f, 0.18f, 0.45f) * s,
                       ColorOps::darken(col, 0.25f));
            // The panel is centred 0.21 s out and 0.06 s thick, while the body's face is at 0.2 s,
            // so it stands 0.04 s proud.
            Place::box(b, {x, 0.98f + 0.3f * s, -0.21f * s}, glm::vec3(0.36f, 0.3f, 0.06f) * s,
                       ColorOps::lighten(col, 0.15f));
        }
    }
}
