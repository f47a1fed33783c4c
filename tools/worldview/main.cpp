// World view: each world built by id and photographed from above and from its spawn point, with three
// figures standing at the spawn (the default look and two others).
//   quillory-worldview [--colliders] [--no-figures] [--out DIR] [id ...]
// (default ids: tutorial islands; pictures <DIR>/<id>_top.png and <id>_spawn.png, DIR defaults to ".")
// The meadow adds a dozen fixed viewpoints, <id>_view_<name>.png: plaza, market, each gate, the coasts, a
// bridge, the festival, the piggy fields, the block biome, the datacenter, the bull district and the moon
// (craters and base). The id "atlas"
// saves the block atlas, four times enlarged, as <DIR>/voxel_atlas.png.
// --colliders draws every collision entry over the scene in magenta and names the picture <id>_*_col.png.
// The figures need the game service: it runs offline with its files in a scratch folder.
#include <SDL2/SDL.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/Image.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/text/Label3D.h"
#include "kits/Batcher.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "services/Services.h"
#include "worlds/BiomeGates.h"
#include "worlds/BlockLands.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/FrozenRivers.h"
#include "worlds/GiantPiggy.h"
#include "worlds/MeadowWorld.h"
#include "worlds/MoonBase.h"
#include "worlds/MoonCraters.h"
#include "worlds/TickerBoard.h"
#include "worlds/VoxelKit.h"

namespace {

// Every collider entry as solid geometry (planes are left out: they would cover everything).
engine::MeshInstance3D* collider_overlay(World& w, engine::Node* parent) {
    // All shapes go into one batch, so the overlay is a single mesh with a single material.
    Batcher b;
    const glm::vec4 col(1.0f, 0.1f, 0.9f, 1.0f);
    const engine::StaticBody& body = *w.collision;
    for (int i = 0; i < body.shape_count(); ++i) {
        const engine::CollisionShape& s = body.shape(i);
        switch (s.kind) {
            case engine::ShapeKind::Box:
                // The size is applied first, in the shape's own axes, and the transform
                // afterwards; the other way round, a rotated box would be skewed.
                b.add(Low::box(), s.transform * glm::scale(glm::mat4(1.0f), s.size), col);
                break;
            case engine::ShapeKind::Cylinder:
                b.add(Low::cyl(16), s.transform * glm::scale(glm::mat4(1.0f), s.size), col);
                break;
            case engine::ShapeKind::Triangles:
                // Corners come in threes and an incomplete last group is ignored: 7 corners give
                // two triangles. Adding 2 to k, instead of subtracting from the unsigned size,
                // keeps an empty list from wrapping around.
                for (size_t k = 0; k + 2 < s.corners.size(); k += 3) {
                    b.tri(s.corners[k], s.corners[k + 1], s.corners[k + 2], col);
                    // The same triangle with its winding reversed, so it shows from both sides.
                    b.tri(s.corners[k], s.corners[k + 2], s.corners[k + 1], col);
                }
                break;
            case engine::ShapeKind::Plane:
                break;
        }
    }
    auto* node = b.instance(parent, false);
    // With nothing batched, for example when the world has planes alone, there is no node to give
    // a material.
    if (!node) return nullptr;
    auto mat = engine::Material::make();
    mat->unshaded = true;
    mat->blend = engine::BlendMode::ALPHA;
    // White leaves the magenta of the vertices unchanged, and the alpha lets the scene show
    // through. Depth testing stays on, so colliders behind scenery are hidden by it.
    mat->albedo = glm::vec4(1.0f, 1.0f, 1.0f, 0.55f);
    mat->depth_test = true;
    node->material_override = mat;
    return node;
}

// Photographs the target as it stands; camera, lights and visibility must be set beforehand.
// Returns whether the file was saved, which callers add up into the exit code.
bool shoot(engine::RenderTarget& rt, const std::string& path) {
    engine::Renderer::get().render_target(rt);
    engine::Image img = rt.read_pixels();
    bool ok = engine::save_png(path, img);
    std::printf("[worldview] %s %s\n", ok ? "saved" : "failed", path.c_str());
    return ok;
}

// One camera placement plus the scene switches that go with it. The lists below fill it by
// position, so the order of the fields matters: a view that sets dc_inside has to spell out the
// three values before it.
struct View {
    std::string name;
    glm::vec3 eye, at;
    // Block-biome views: the room roofs taken away and the torch light turned up, as in play.
    bool roofs_off = false;
    float cube_light = 0.0f;
    // Stock-market views: the district's light weight as the game scene eases it (1 in the exchange hall):
    // the warm dim light, the baked lamps and the light pools; with roofs_off the hall roof is hidden too.
    float bull = 0.0f;
    // Datacenter views: its roof hidden, the room dimmed and the baked lamps and floor glow at full, as
    // while the player is inside.
    bool dc_inside = false;
};

// Lifts a ground point to height y. The second ground coordinate becomes z: (3, 8) at height 2
// gives (3, 2, 8).
glm::vec3 v3(glm::vec2 p, float y) {
    return {p.x, y, p.y};
}

// The meadow's fixed viewpoints, from its own landmark members.
std::vector<View> meadow_views(const MeadowWorld& m) {
    std::vector<View> v;
    v.push_back({"plaza", {0, 14, 24}, {0, 0, -2}});
    v.push_back({"market", {14, 11, 44}, {0, 0, 23.5f}});
    // Starts at 1, leaving out gate 0. The same index picks the gate and its biome's id, so the
    // two lists must stay in step.
    for (size_t b = 1; b < m.biome_gates().gates().size(); ++b) {
        const GateRecord& g = m.biome_gates().gates()[b];
        // Stands 16 back from the gate and looks 6 past it. A gate at (0, 40) facing (0, 1) gives
        // the eye (0, 7, 24) and the target (0, 2, 46).
        v.push_back(
            {"gate_" + m.biome_defs[b].id, v3(g.pos - g.dir * 16.0f, 7.0f), v3(g.pos + g.dir * 6.0f, 2.0f)});
    }
    v.push_back({"coast_south", {-14, 9, 38}, {6, -2, 62}});
    v.push_back({"coast_west", {-88, 22, 8}, {-125, -2, 45}});
    v.push_back({"coast_east", {70, 24, 40}, {105, -2, 80}});
    if (!m.frozen_rivers().bridges().empty()) {
        const glm::vec2 mid = 0.5f * (m.frozen_rivers().bridges()[0].a + m.frozen_rivers().bridges()[0].b);
        v.push_back({"bridge", v3(mid, 5.0f) + glm::vec3(7, 0, 7), v3(mid, 0.0f)});
    }
    if (!m.frozen_rivers().rivers().empty())
        v.push_back({"river_cave", v3(m.frozen_rivers().rivers()[1].pts[6], 6.0f),
                     v3(m.frozen_rivers().rivers()[1].pts[0], 1.0f)});
    // A landmark that was never placed has no usable position, so its view is left out; the same
    // goes for the infinite coordinates checked below.
    if (!MeadowWorld::is_unset(m.fest_pos))
        v.push_back({"festival", v3(m.fest_pos, 10.0f) + glm::vec3(6, 0, 20), v3(m.fest_pos, 2.0f)});
    if (!std::isinf(m.piggy().piggy_pos.x)) {
        const glm::vec3 p(m.piggy().piggy_pos.x, 1.0f, m.piggy().piggy_pos.z);
        v.push_back({"piggy_fields", p + glm::vec3(20, 12, 16), p});
    }
    v.push_back({"cliff_wall", {0, 18, -110}, {0, 4, -150}});
    if (m.cube_b > 0) {
        const glm::vec2 d = m.biome_dir(m.cube_b);
        // The two terms combine to 30 along d at height 85. For d = (1, 0) the eye is (30, 85, 0),
        // looking at (100, 0, 0).
        v.push_back({"blocks_above", v3(d * 70.0f, 85.0f) - v3(d, 0.0f) * 40.0f, v3(d * 100.0f, 0.0f)});
        v.push_back({"blocks_eye", v3(d * 56.0f, 1.7f), v3(d * 80.0f, 1.5f)});
        if (m.blocks().mine_mouth() != BlockLands::NO_CELL) {
            // Adding half a cell moves from the cell's corner to its centre: cell (12, -40) gives
            // (12.5, -39.5).
            const glm::vec2 mm(float(m.blocks().mine_mouth().first) + 0.5f,
                               float(m.blocks().mine_mouth().second) + 0.5f);
            // Straight down the level lane that leads up to the mouth, between the hill's flanks.
            v.push_back({"mine_mouth", v3(mm + glm::vec2(0.0f, 13.0f), 4.5f),
                         v3(mm + glm::vec2(0.0f, -2.0f), 1.5f), false, 1.0f});
            // Both points lie inside the tunnel, from 3 to 12 cells behind the mouth, so the roofs
            // are off and the torch light is on.
            v.push_back({"mine_tunnel", v3(mm + glm::vec2(0.0f, -3.0f), 1.7f),
                         v3(mm + glm::vec2(0.0f, -12.0f), 1.2f), true, 1.0f});
            if (!std::isinf(m.blocks().ore_pos.x))
                v.push_back({"ore_vein", m.blocks().ore_pos + glm::vec3(-6.0f, 7.0f, 10.0f),
                             m.blocks().ore_pos + glm::vec3(1, 0, -3), true, 1.0f});
        }
        if (m.blocks().forge_o() != BlockLands::NO_CELL) {
            // Here the cell's corner is used as it is, so the offsets below count from the corner
            // of the forge.
            const glm::vec3 o(float(m.blocks().forge_o().first), 0.0f, float(m.blocks().forge_o().second));
            v.push_back({"forge_roof", o + glm::vec3(12.0f, 10.0f, 16.0f), o + glm::vec3(4.0f, 2.0f, 3.5f),
                         false, 1.0f});
            v.push_back({"forge_inside", o + glm::vec3(3.0f, 7.5f, 9.5f), o + glm::vec3(3.0f, 0.0f, 3.0f),
                         true, 1.0f});
        }
    }
    if (m.datacenter().biome() > 0) {
        // Takes the datacenter's two floor coordinates first and the height last, unlike a plain
        // vector. dc() turns the floor pair into world coordinates.
        auto at = [&](float x, float r, float y) { return v3(m.datacenter().dc(x, r), y); };
        v.push_back({"dc_entrance", at(6.0f, 36.0f, 5.0f), at(0.0f, 56.0f, 3.5f)});
        v.push_back({"dc_above", at(0.0f, 70.0f, 120.0f), at(0.0f, 100.0f, 0.0f), false, 0.0f, 0.0f, true});
        v.push_back({"dc_aisle", at(-19.0f, 69.5f, 1.7f), at(6.0f, 69.5f, 1.0f), false, 0.0f, 0.0f, true});
        v.push_back({"dc_hall", at(-2.0f, 54.0f, 6.5f), at(0.0f, 80.0f, 0.0f), false, 0.0f, 0.0f, true});
        // rm works out to about 81.4. The wall's distance is asked for at that depth, so the
        // camera keeps 10 inside the wall and the target 2.5 inside it even if the room's outline
        // changes.
        const float rm = 56.0f + 2.5f * 61.0f / 6.0f, edge = Datacenter::dc_half(rm);
        v.push_back({"dc_office", at(-(edge - 10.0f), rm - 2.0f, 7.0f), at(-(edge - 2.5f), rm, 0.5f), false,
                     0.0f, 0.0f, true});
    }
    if (m.bull) {
        const auto V = BullMarket::V;
        v.push_back({"bull_street", V(60.0f, 1.7f, 34.0f), V(95.0f, 3.0f, 60.0f)});
        v.push_back({"bull_above", V(40.0f, 95.0f, 30.0f), V(80.0f, 0.0f, 80.0f)});
        v.push_back({"bull_hall", V(BullMarket::C0, 3.0f, 76.0f), V(BullMarket::C0, 2.0f, 105.0f)});
        v.push_back(
            {"bull_post", V(BullMarket::C0 - 17.0f, 3.2f, 91.0f), V(BullMarket::C0 - 12.0f, 3.0f, 96.0f)});
        // The lit hall views below set both roofs_off and bull, because main() hides the hall roof
        // when both are given.
        const float C0 = BullMarket::C0;
        v.push_back(
            {"bull_hall_lit", V(C0 - 24.0f, 5.5f, 74.5f), V(C0 + 2.0f, 1.0f, 104.0f), true, 0.0f, 1.0f});
        v.push_back({"bull_desks", V(C0 - 9.0f, 2.6f, 73.5f), V(C0 - 20.0f, 0.8f, 86.0f), true, 0.0f, 1.0f});
        v.push_back(
            {"bull_podium", V(C0 - 6.0f, 3.6f, 104.5f), V(C0 - 8.0f, 2.2f, 114.4f), true, 0.0f, 1.0f});
        v.push_back(
            {"bull_podium_bull", V(C0 - 14.5f, 3.4f, 110.0f), V(C0 - 11.5f, 3.0f, 114.4f), true, 0.0f, 1.0f});
        v.push_back({"bull_statue", V(C0 - 8.0f, 4.5f, 47.0f), V(C0 - 16.0f, 2.6f, 55.5f)});
        v.push_back({"bull_facade", V(C0, 4.0f, 36.0f), V(C0, 6.5f, 70.0f)});
        v.push_back(
            {"bull_facade_dusk", V(C0 + 12.0f, 2.5f, 56.0f), V(C0 - 4.0f, 5.0f, 70.0f), false, 0.0f, 0.55f});
        // Two points with the same second coordinate and first coordinates 60 apart, so the view
        // runs along the road.
        const glm::vec2 road = BullMarket::RS(70.0f, 8.6f), far = BullMarket::RS(130.0f, 8.6f);
        v.push_back({"bull_road", V(road.x, 2.2f, road.y), V(far.x, 1.5f, far.y)});
        v.push_back({"bull_arch", V(24.0f, 3.5f, 24.0f), V(35.6f, 8.0f, 35.6f)});
        v.push_back({"bull_square", V(50.0f, 6.0f, 36.0f), V(BullMarket::C0, 2.0f, 62.0f)});
        v.push_back({"bull_skyline", V(20.0f, 16.0f, 12.0f), V(80.0f, 12.0f, 90.0f)});
        // Close-ups that show whether the screens and strips are legible: the back wall's big screens and
        // strip, a trading post's ring and screens, the spinning cube and a kiosk on the square.
        v.push_back({"bull_ticker", V(C0 - 1.0f, 3.2f, 106.5f), V(C0, 3.6f, 116.9f), true, 0.0f, 1.0f});
        v.push_back(
            {"bull_post_close", V(C0 - 12.0f, 3.4f, 90.5f), V(C0 - 12.0f, 3.3f, 96.0f), true, 0.0f, 1.0f});
        v.push_back({"bull_cube", V(C0 - 3.0f, 4.0f, 92.0f), V(C0, 6.5f, 101.0f), true, 0.0f, 1.0f});
        v.push_back({"bull_kiosk", V(C0 + 14.0f, 2.0f, 56.5f), V(C0 + 14.0f, 2.0f, 61.0f)});
    }
    if (m.moon) {
        const glm::vec3 set(MoonBase::SET_C.x, 0.0f, MoonBase::SET_C.y);
        v.push_back({"moon_above", {70, 120, 30}, {112, 0, 22}});
        v.push_back({"moon_base_above", set + glm::vec3(-10, 30, 26), set});
        v.push_back({"moon_base_eye", set + glm::vec3(-2, 1.7f, 22), set + glm::vec3(0, 2.5f, 0)});
        v.push_back({"moon_rockets", {105, 6, 20}, {132, 9, 26}});
        if (!m.moon_craters().craters().empty()) {
            const Crater& c = m.moon_craters().craters()[0];
            const glm::vec3 cc(c.x, 0.0f, c.z);
            // Height and distance scale with the radius, so a crater of any size fills the picture
            // alike: r = 10 puts the eye 35 up and 16 back.
            v.push_back({"moon_crater_above", cc + glm::vec3(0, 3.5f * c.r, 1.6f * c.r), cc});
            // Stands 4 outside the rim at eye height and looks across to a point just below ground
            // level in the middle.
            v.push_back(
                {"moon_crater_eye", cc + glm::vec3(-c.r - 4.0f, 1.7f, 1.0f), cc + glm::vec3(0, -1, 0)});
        }
    }
    return v;
}

// The RAM monster room and the datacenter's props, roof off and lamps on as in play: the head raised with
// its face toward the tables and the hatch open, the same room at rest with the hatch closed, a storage
// room, the cooling by the cross wall and the AI training area.
int ram_room_shots(MeadowWorld& m, engine::Camera3D* cam, engine::RenderTarget& rt, engine::Environment& env,
                   engine::DirectionalLight3D& sun, const std::string& base) {
    // With no placed room or no head there is nothing to photograph, which counts as no failure.
    if (std::isinf(m.datacenter().ram_pos.x) || !m.datacenter().ram_head) return 0;
    auto at = [&](float x, float r, float y) { return v3(m.datacenter().dc(x, r), y); };
    const glm::vec3 pc = m.datacenter().ram_pos;
    if (m.datacenter().dc_roof) m.datacenter().dc_roof->visible = false;
    m.datacenter().set_dc_glow(1.0f);
    // A shader global belongs to the renderer and not to this scene, so it must be put back at the
    // end, as must the roof, the glow and the two light levels.
    engine::set_shader_global("dc_light_k", 1.0f);
    env.ambient_energy = 0.2f;
    sun.energy = 0.2f;
    int failed = 0;
    // Moves the camera, takes one picture and counts a failure without stopping the series.
    auto shot = [&](const std::string& name, glm::vec3 eye, glm::vec3 look) {
        cam->position = eye;
        cam->look_at(look);
        if (!shoot(rt, base + name + ".png")) ++failed;
    };
    // Awake: raised, tilted back toward the tables, mouth open, doors slid apart and gone.
    m.datacenter().ram_head->position.y = 1.7f;
    m.datacenter().ram_head->rotation = {-0.75f, 0.0f, 0.0f};
    m.datacenter().ram_jaw->rotation.x = 0.5f;
    for (size_t i = 0; i < m.datacenter().ram_doors.size(); ++i) {
        // Slides the doors apart from the pit's centre in opposite directions: the first goes
        // against ram_door_dir and the second along it. They also sink to -0.08, below the 0.09
        // they have when closed.
        m.datacenter().ram_doors[i]->position =
            glm::vec3(pc.x, -0.08f, pc.z) +
            m.datacenter().ram_door_dir * (Datacenter::RAM_PIT_R + 0.45f) * (i == 0 ? -1.0f : 1.0f);
    }
    shot("ram_face", pc + glm::vec3(0.0f, 5.5f, 7.5f), pc + glm::vec3(0.0f, 2.2f, 0.0f));
    shot("ram_room", at(30.566f, 118.5f, 9.0f), at(30.566f, 133.0f, 0.0f));
    // Hidden for this one picture so the pit is seen clear; the closed view below turns them
    // visible again.
    for (auto* d : m.datacenter().ram_doors) d->visible = false;
    shot("ram_hatch_open", pc + glm::vec3(4.0f, 9.0f, 4.0f), pc - glm::vec3(0.0f, 1.0f, 0.0f));
    // At rest: sunk below the black plane, doors closed.
    m.datacenter().ram_head->position.y = -6.5f;
    m.datacenter().ram_jaw->rotation.x = 0.0f;
    for (auto* d : m.datacenter().ram_doors) {
        d->visible = true;
        d->position = glm::vec3(pc.x, 0.09f, pc.z);
    }
    shot("ram_hatch_closed", pc + glm::vec3(4.0f, 9.0f, 4.0f), pc - glm::vec3(0.0f, 1.0f, 0.0f));
    // Puts the head back to its neutral height and rotation before the pictures of the other
    // rooms.
    m.datacenter().ram_head->position.y = 0.0f;
    m.datacenter().ram_head->rotation = glm::vec3(0.0f);
    shot("dc_storage_left", at(17.5f, 121.0f, 2.4f), at(5.0f, 136.0f, 0.6f));
    shot("dc_storage_right", at(43.0f, 124.0f, 5.0f), at(52.0f, 134.0f, 0.0f));
    shot("dc_cooling", at(-14.0f, 84.0f, 3.2f), at(-22.0f, 88.0f, 1.0f));
    shot("dc_entrance_tanks", at(1.0f, 54.0f, 2.4f), at(-12.5f, 55.5f, 1.0f));
    shot("dc_training", at(-10.0f, 120.0f, 4.5f), at(-30.0f, 131.0f, 0.5f));
    shot("dc_aisle_props", at(3.0f, 97.5f, 1.7f), at(18.0f, 97.5f, 0.2f));
    shot("dc_hall_floor", at(4.0f, 84.0f, 7.0f), at(12.0f, 92.0f, 0.0f));
    // Undoes the setup from the top of the function. The two light levels are the same numbers
    // main() gives its lights, so a change there has to be repeated here.
    if (m.datacenter().dc_roof) m.datacenter().dc_roof->visible = true;
    m.datacenter().set_dc_glow(0.0f);
    engine::set_shader_global("dc_light_k", 0.0f);
    env.ambient_energy = 0.6f;
    sun.energy = 1.0f;
    return failed;
}

// The tutorial has its own level entry; any other id reads "main". The two numbers are x and z on
// the ground. A list with fewer than two falls back to (0, 1.5).
glm::vec2 spawn_of(const std::string& id, World& w) {
    const engine::Json* lvl =
        engine::jget(engine::jget(w._econ, "levels"), id == "tutorial" ? "tutorial" : "main");
    const engine::Json* s = engine::jarr(lvl, "spawn");
    if (engine::jlen(s) >= 2)
        return {float(engine::jreal(engine::jat(s, 0), 0.0)), float(engine::jreal(engine::jat(s, 1), 0.0))};
    return {0.0f, 1.5f};
}

// Three figures side by side at p, turned toward the spawn camera: the game's own (default) look, then two
// chosen looks with other magnets and backpacks.
void add_figures(engine::Node* parent, glm::vec2 p) {
    struct Look {
        bool custom;
        std::array<int, 4> look;
        int magnet, bag;
    };
    // The first figure is not custom, so its numbers are never read.
    const Look looks[3] = {
        {false, {0, 0, 0, 0}, 0, 0}, {true, {3, 2, 4, 1}, 5, 3}, {true, {8, 6, 2, 3}, 12, 8}};
    for (int i = 0; i < 3; ++i) {
        auto fig = std::make_unique<Player>();
        fig->showcase = true;
        fig->custom_look = looks[i].custom;
        if (looks[i].custom) {
            fig->look_idx = looks[i].look;
            fig->magnet_idx = looks[i].magnet;
            fig->bag_idx = looks[i].bag;
        }
        // Spaced 1.6 apart around p: the offsets are -1.6, 0 and 1.6.
        fig->position = glm::vec3(p.x + 1.6f * float(i - 1), 0.0f, p.y);
        // Half a turn, because figures face -z and the spawn camera stands on the +z side.
        fig->rotation.y = 3.14159265f;
        // The figure is fully set up before the parent takes ownership; fig is empty after this
        // line.
        parent->add_child(std::move(fig));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool colliders = false, figures = true;
    std::string out = ".";
    std::vector<std::string> ids;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--colliders")) {
            colliders = true;
        } else if (!std::strcmp(argv[i], "--no-figures")) {
            figures = false;
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else {
            // Whatever is not a recognised option is taken as an id, and ids are worked through in
            // the order given.
            ids.push_back(argv[i]);
        }
    }
    if (ids.empty()) ids = {"tutorial", "islands"};
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        engine::log("worldview", "no video: %s", SDL_GetError());
        return 1;
    }
    engine::WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    cfg.hidden = true;
    auto win = engine::Window::open(cfg);
    if (!win) return 1;
    engine::Renderer::get().shadow_map_size = 2048;
    // One set of services serves all ids. It stays empty without figures, since nothing else here
    // uses it.
    std::unique_ptr<Services> services;
    if (figures) {
        // Both variables must be set before Services is constructed. File writes are then switched
        // off as well, so taking pictures does not save game progress.
        engine::set_env("QUILLORY_OFFLINE", "1");
        engine::set_env("QUILLORY_USER_DIR", "/tmp/quillory-worldview-user");
        Services::Options o;
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        services->game().set_file_writes(false);
    }
    int failed = 0;
    for (const std::string& id : ids) {
        if (id == "atlas") {
            const engine::Image a = VoxelKit::_atlas();
            engine::Image big(a.width * 4, a.height * 4);
            // Whole-number division repeats an atlas pixel four times in both directions with no
            // blending: x = 8 to 11 all read column 2.
            for (int y = 0; y < big.height; ++y)
                for (int x = 0; x < big.width; ++x) big.set(x, y, a.at(x / 4, y / 4));
            const std::string path = out + "/voxel_atlas.png";
            const bool ok = engine::save_png(path, big);
            std::printf("[worldview] %s %s\n", ok ? "saved" : "failed", path.c_str());
            if (!ok) ++failed;
            continue;
        }
        // A fresh tree for this id; it is destroyed, world included, at the end of the pass, while
        // the window is still open.
        engine::SceneTree tree;
        // The target is a node in the tree and the scene hangs below it, so processing the tree
        // also steps the scene that the target photographs.
        engine::RenderTarget& rt = *tree.root()->add<engine::RenderTarget>(glm::ivec2(1024, 1024));
        rt.msaa = 4;
        // Past the edge of the ground the picture shows the water's colour.
        rt.clear_color = World::C_WATER;
        auto* env = rt.add<engine::WorldEnvironment>();
        env->environment->ambient_color = engine::color_hex("e6f2ff");
        env->environment->ambient_energy = 0.6f;
        auto* sun = rt.add<engine::DirectionalLight3D>();
        sun->look_at(glm::normalize(glm::vec3(0.4f, -0.8f, -0.45f)));
        sun->shadow = true;
        sun->shadow_opacity = 0.55f;
        sun->shadow_max_distance = 120.0f;
        auto* cam = rt.add<engine::Camera3D>();
        auto world_up = World::create(id);
        World* w = world_up.get();
        rt.add_child(std::move(world_up));
        w->build();
        for (engine::Label3D* l : w->labels()) l->update();
        // Has to follow build(), as it reads the finished collision body. The overlay joins the
        // world itself, so it appears in the later pictures too.
        if (colliders) collider_overlay(*w, w);
        glm::vec2 sp = spawn_of(id, *w);
        if (figures) add_figures(&rt, sp);
        for (int f = 0; f < 3; ++f) tree.process(1.0 / 60.0);
        std::printf("[worldview] %s: %d colliders, %zu obstacles, %zu labels\n", id.c_str(),
                    w->collision->shape_count(), w->obstacles.size(), w->labels().size());
        const std::string tag = colliders ? "_col" : "";

        glm::vec4 mb = w->map_bounds();
        // The bounds hold the corner in x and y and the extent in z and w. For (-100, -80, 200,
        // 160) the centre is the origin.
        glm::vec3 centre(mb.x + mb.z / 2.0f, 0.0f, mb.y + mb.w / 2.0f);
        cam->projection = engine::Projection::ORTHOGONAL;
        // The longer side sets the view size; the islands are shown closer, at 0.6 of theirs.
        cam->size = std::max(mb.z, mb.w) * (id == "islands" ? 0.6f : 1.0f);
        cam->near = 1.0f;
        cam->far = 400.0f;
        // The tiny z offset keeps the view from being exactly vertical, where looking along the up
        // axis leaves the picture's rotation undefined.
        cam->position = centre + glm::vec3(0.0f, 150.0f, 0.001f);
        cam->look_at(centre);
        if (!shoot(rt, out + "/" + id + "_top" + tag + ".png")) ++failed;

        cam->projection = engine::Projection::PERSPECTIVE;
        cam->fov = 60.0f;
        cam->near = 0.1f;
        // Stands 6 behind the spawn and looks past it, so the figures are in the middle of the
        // picture.
        cam->position = glm::vec3(sp.x, 3.2f, sp.y + 6.0f);
        cam->look_at(glm::vec3(sp.x, 1.0f, sp.y - 3.0f));
        if (!shoot(rt, out + "/" + id + "_spawn" + tag + ".png")) ++failed;
        // The fixed viewpoints, the ticker atlas and the monster pictures exist for the meadow
        // alone; other worlds are done after two pictures.
        if (auto* m = dynamic_cast<MeadowWorld*>(w)) {
            if (m->bull && m->bull->board) {
                // The district's atlas sits inside this view's world, so it is drawn before the views.
                engine::RenderTarget& atlas = *m->bull->board->atlas();
                engine::Renderer::get().render_target(atlas);
                if (!engine::save_png(out + "/" + id + "_ticker_atlas.png", atlas.read_pixels())) ++failed;
                std::printf("[worldview] saved %s\n", (out + "/" + id + "_ticker_atlas.png").c_str());
            }
            // Reaches further than the 400 used so far, and stays in force for the remaining
            // pictures of this world.
            cam->far = 600.0f;
            for (const View& view : meadow_views(*m)) {
                cam->position = view.eye;
                cam->look_at(view.at);
                // Switches are written for every view, including those at their defaults, because
                // whatever the previous view set would otherwise carry over.
                for (const RoomRoof& r : m->blocks().rooms) r.roof->visible = !view.roofs_off;
                engine::set_shader_global("cube_light_k", view.cube_light);
                if (m->bull) {
                    if (m->bull->roof) m->bull->roof->visible = !(view.roofs_off && view.bull > 0.0f);
                    m->bull->set_glow(view.bull);
                    engine::set_shader_global("dc_light_k", view.bull);
                    // Blends from daylight to the hall's light by view.bull. At 0.55 the ambient
                    // energy is 0.6 - 0.1 * 0.55 = 0.545 and the sun is 1 - 0.58 * 0.55 = 0.681.
                    auto mix = [&](float a, float b) { return a + (b - a) * view.bull; };
                    env->environment->ambient_energy = mix(0.6f, 0.5f);
                    env->environment->ambient_color =
                        glm::mix(engine::color_hex("e6f2ff"), engine::color_hex("ffc995"), view.bull);
                    sun->energy = mix(1.0f, 0.42f);
                    sun->color = glm::mix(glm::vec4(1.0f), engine::color_hex("ff9b55"), view.bull);
                }
                if (m->datacenter().dc_roof) m->datacenter().dc_roof->visible = !view.dc_inside;
                m->datacenter().set_dc_glow(view.dc_inside ? 1.0f : 0.0f);
                // Comes after the stock-market block on purpose: both write dc_light_k and the
                // light energies, and inside the datacenter these values must win.
                if (view.dc_inside) {
                    engine::set_shader_global("dc_light_k", 1.0f);
                    env->environment->ambient_energy = 0.2f;
                    sun->energy = 0.2f;
                }
                if (!shoot(rt, out + "/" + id + "_view_" + view.name + tag + ".png")) ++failed;
            }
            for (const RoomRoof& r : m->blocks().rooms) r.roof->visible = true;
            // The shader globals outlive this tree, so they are cleared before the next id is
            // drawn.
            engine::set_shader_global("cube_light_k", 0.0f);
            engine::set_shader_global("dc_light_k", 0.0f);
            if (m->datacenter().dc_roof) m->datacenter().dc_roof->visible = true;
            m->datacenter().set_dc_glow(0.0f);
            env->environment->ambient_energy = 0.6f;
            sun->energy = 1.0f;
            // The RAM monster's head on its own, high in the sky, jaw a little open.
            auto* head = m->add<engine::MeshInstance3D>(m->datacenter().ram_head_mesh());
            head->position = {0.0f, 300.0f, 0.0f};
            // The jaw is a child of the head and sits at its hinge, so the rotation below swings
            // it about the hinge and it moves along with the head. The inner meshes are attached
            // to the part they belong to for the same reason.
            auto* jaw = head->add<engine::MeshInstance3D>(m->datacenter().ram_jaw_mesh());
            jaw->position = m->datacenter().ram_jaw_hinge();
            jaw->rotation = {0.35f, 0.0f, 0.0f};
            head->add<engine::MeshInstance3D>(m->datacenter().ram_inner_mesh());
            jaw->add<engine::MeshInstance3D>(m->datacenter().ram_jaw_inner());
            const View views[2] = {{"ram_head", {4.5f, 301.0f, 10.0f}, {0.0f, 300.0f, 0.0f}},
                                   {"ram_head_back", {-7.0f, 302.0f, -8.0f}, {0.0f, 300.0f, 0.0f}}};
            for (const View& view : views) {
                cam->position = view.eye;
                cam->look_at(view.at);
                if (!shoot(rt, out + "/" + id + "_view_" + view.name + tag + ".png")) ++failed;
            }
            // Kept out of the monster room pictures that follow, which pose the datacenter's own
            // head.
            head->visible = false;
            failed += ram_room_shots(*m, cam, rt, *env->environment, *sun, out + "/" + id + "_view_");
        }
    }
    // Services go first, then the window with its graphics context, and SDL last. The worlds are
    // already gone, since their trees ended with the loop.
    services.reset();
    win.reset();
    SDL_Quit();
    // A failed picture does not stop the run; the exit code reports at the end that at least one
    // was not saved.
    return failed ? 1 : 0;
}
