// Biome gates on the home rim, their labels and barriers, and the signposts by the plaza.
#include "worlds/BiomeGates.h"

#include <cmath>
#include <cstdio>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/text/Label3D.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "services/Game.h"
#include "worlds/BorderRidges.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// Changes ASCII letters only; other bytes, such as those of UTF-8 sequences, pass through as they
// are.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

std::string BiomeGates::fmt(double n) {
    static const char* SUFFIX[] = {"", "K", "M", "B", "T"};
    int s = 0;
    // Stops at T, so larger sums keep growing in front of it: 1e15 gives 1000T.
    while (n >= 1000.0 && s < 4) {
        n /= 1000.0;
        ++s;
    }
    char buf[64];
    // Division can leave a value a hair off a whole number, so anything within a
    // hundred-thousandth of one is written without a decimal. 3000 gives 3K, 1234 gives 1.2K.
    const double tol = std::max(0.00001 * std::abs(n), 0.00001);
    if (std::abs(n - std::round(n)) <= tol)
        std::snprintf(buf, sizeof buf, "%.0f%s", std::trunc(std::round(n)), SUFFIX[s]);
    else
        std::snprintf(buf, sizeof buf, "%.1f%s", n, SUFFIX[s]);
    return buf;
}

BiomeGates::BiomeGates(MeadowWorld& meadow, engine::Rng& rng) : DistrictDraws(rng), _w(meadow) {}

void BiomeGates::build_gates() {
    // The empty first record makes a biome's index its index in _gates. _build_gate appends, so
    // the loop has to run upwards without gaps.
    _gates.assign(1, GateRecord{});
    for (size_t b = 1; b < _w.biome_defs.size(); ++b) _build_gate(int(b));
}

void BiomeGates::_build_gate(int b) {
    const MeadowBiome& row = _w.biome_defs[size_t(b)];
    const glm::vec2 d = _w.gate_dir(b), side(-d.y, d.x);
    const glm::vec2 g = d * MeadowWorld::R_START;
    const glm::vec4 c = world_rgb(row.color);
    // This yaw turns local z onto d: for d = (1, 0) it is 90 degrees. The boxes, colliders and
    // barrier below share it.
    const float yaw = pm::atan2(d.x, d.y);
    const glm::vec3 rot(0, yaw, 0);
    Batcher& bt = _w.chunk(g, true);
    const bool bull = row.id == "bull";
    // Boxes are width (along the rim, local x) x height x depth (along d, local z).
    for (float sg : {-1.0f, 1.0f}) {
        // Posts are 1.2 wide, so a centre 0.6 beyond GATE_HALF puts their inner faces exactly on
        // the edge of the opening.
        const glm::vec2 pp = g + side * (sg * (MeadowWorld::GATE_HALF + 0.6f));
        if (!bull) {
            Place::box(bt, v3(pp, 2.6f), {1.2f, 5.2f, 1.4f}, World::C_STONE, rot);
            Place::box(bt, v3(pp, 0.3f), {1.5f, 0.6f, 1.7f}, World::C_STONE_D, rot);
            Place::box(bt, v3(pp, 4.0f), {1.26f, 0.4f, 1.46f}, c, rot);
        }
        // The bull gate draws no posts here but still gets their colliders and obstacles.
        _w.col_box(Low::xf(v3(pp, 2.6f), rot), {1.2f, 5.2f, 1.4f});
        _w._add_obstacle(pp, 0.9f, 0.0f);
    }
    if (!bull) {
        // The beam ends 1.4 beyond the opening, 0.2 past each post, and its underside at 5.05
        // sinks into the post tops at 5.2.
        Place::box(bt, v3(g, 5.5f), {2.0f * MeadowWorld::GATE_HALF + 2.8f, 0.9f, 1.7f}, World::C_STONE_L,
                   rot);
        Place::box(bt, v3(g, 4.75f), {6.0f, 0.6f, 0.2f}, c, rot);
        _w.col_box(Low::xf(v3(g, 5.5f), rot), {2.0f * MeadowWorld::GATE_HALF + 2.8f, 0.9f, 1.7f});
    }
    // The barrier is a node of its own instead of part of the chunk's batch, so that set_gate_open
    // can hide it alone. Its box is built around the origin and placed by the node.
    Batcher bar;
    Place::box(bar, {0, 0, 0}, {2.0f * MeadowWorld::GATE_HALF, 4.8f, 0.12f}, world_rgb(0xffffff));
    auto mat = engine::Material::make();
    mat->unshaded = true;
    mat->blend = engine::BlendMode::ALPHA;
    mat->cull = engine::CullMode::NONE;
    mat->albedo = glm::vec4(glm::vec3(c), 0.38f);
    mat->vertex_color = false;
    auto mesh = engine::Mesh::make();
    mesh->add_surface(bar.to_mesh_data(), mat);
    auto* barrier = _w.add<engine::MeshInstance3D>(mesh);
    barrier->name = "GateBarrier_" + row.id;
    barrier->position = v3(g, 2.5f);
    barrier->rotation = rot;
    barrier->cast_shadow = false;
    auto* label = _w.label(upper(row.name), v3(g, 7.4f), 64, world_rgb(0xffffff), ColorOps::darken(c, 0.6f));
    label->outline_size = 18;
    label->pixel_size = 0.012f;
    Place::box(bt, v3(g, 0.04f), {7.6f, 0.08f, 3.2f}, World::C_STONE_L, rot);
    // The coloured inlay tops out at 0.095, above the slab's 0.08, so the two surfaces don't share
    // a plane and flicker.
    Place::box(bt, v3(g, 0.085f), {7.0f, 0.02f, 2.6f}, ColorOps::mix(c, World::C_STONE_L, 0.55f), rot);
    _w.col_box(Low::xf(v3(g, 0.04f), rot), {7.6f, 0.08f, 3.2f});
    if (b != _w.cube_b && row.id != "rig" && !bull) {
        for (float sg : {-1.0f, 1.0f}) {
            // The heights come from the generator shared with the rest of the build. Changing this
            // condition or the number of draws shifts every later draw from it.
            const float h = _uniform(6.5f, 8.5f);
            _w.ridges().mountain(g + side * (sg * (MeadowWorld::GATE_HALF + 0.9f + 4.4f * 1.05f)) + d * 1.3f,
                                 4.4f, h);
        }
    }
    // Tall invisible walls close the rim beside the gate, from the posts' outer faces at GATE_HALF
    // + 1.2 to GATE_HALF + 8.2.
    for (float sg : {-1.0f, 1.0f})
        _w.col_box(Low::xf(v3(g + side * (sg * (MeadowWorld::GATE_HALF + 1.2f + 3.5f)), 6.0f), rot),
                   {7.0f, 12.0f, 0.6f});
    _gates.push_back({b, g, d, barrier, label});
    // Must follow the push_back, since set_gate_open ignores an index that has no record yet.
    set_gate_open(b, false);
}

void BiomeGates::set_gate_open(int b, bool open) {
    if (b < 1 || b >= int(_gates.size())) return;
    GateRecord& g = _gates[size_t(b)];
    const MeadowBiome& row = _w.biome_defs[size_t(b)];
    // Opening changes only the barrier's visibility and the label; no collider is touched here.
    if (g.barrier) g.barrier->visible = !open;
    if (!g.label) return;
    const std::string name = upper(row.name);
    g.label->text = open ? name : name + "\nLOCKED  -  $" + fmt(row.cost);
}

void BiomeGates::build_signs() {
    for (size_t b = 1; b < _w.biome_defs.size(); ++b) _build_sign(int(b));
}

void BiomeGates::_build_sign(int b) {
    const glm::vec2 d = _w.gate_dir(b), side(-d.y, d.x);
    const glm::vec2 p = d * (MeadowWorld::PLAZA_R + 4.5f) + side * 2.2f;
    const glm::vec4 c = world_rgb(_w.biome_defs[size_t(b)].color);
    const float yaw = pm::atan2(d.x, d.y);
    Batcher& bt = _w.chunk(p, true);
    Place::cyl(bt, 6, v3(p, 1.1f), {0.12f, 2.2f, 0.12f}, World::C_WOOD_D);
    // The board runs along d from 0.6 m on the plaza side to 0.9 m on the gate side.
    const glm::vec2 bc = p + d * 0.15f;
    Place::box(bt, v3(bc, 1.85f), {0.1f, 0.5f, 1.5f}, World::C_WOOD, {0, yaw, 0});
    Place::cyl(bt, 3, v3(p - d * 0.85f, 1.85f), {0.18f, 0.1f, 0.18f}, World::C_WOOD,
               {glm::half_pi<float>(), yaw, 0});
    // The coloured strip lies on one face of the board: its inner side is at 0.05, the board's
    // half thickness, and it stands out 0.03.
    Place::box(bt, v3(bc + side * 0.065f, 1.85f), {0.03f, 0.26f, 1.2f}, c, {0, yaw, 0});
    _w._add_obstacle(p, 0.2f, 2.2f);
    auto* label = _w.label("", v3(p, 2.9f), 56, world_rgb(0xffffff), ColorOps::darken(c, 0.65f));
    label->name = "SignLabel_" + _w.biome_defs[size_t(b)].id;
    label->pixel_size = 0.009f;
    label->outline_size = 16;
    // The label starts empty and hidden; its pointer goes into the record that signs() hands out.
    label->visible = false;
    _signs.push_back({b, p, label});
}
