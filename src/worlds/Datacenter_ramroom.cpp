// The RAM monster room behind the server halls: the pit with its sliding hatch, the head and jaw nodes in
// it, the label, the side walls with the storage rooms behind them, and the table lookup of the stomps.
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// A flat ring around c at height y from r0 to r1 in n equal sectors, coloured by sector.
template <class ColourOf>
void ring(Batcher& b, glm::vec2 c, float y, float r0, float r1, int n, ColourOf colour) {
    for (int k = 0; k < n; ++k) {
        const float a0 = TAU * float(k) / float(n), a1 = TAU * float(k + 1) / float(n);
        b.quad(v3(c + polar(a0, r0), y), v3(c + polar(a1, r0), y), v3(c + polar(a1, r1), y),
               v3(c + polar(a0, r1), y), colour(k));
    }
}

}  // namespace

// Works in the sector's coordinates, x across and r outward, and turns them into ground points
// with dc. The pit, cartons and tables register their obstacles before the loose sticks at the end
// are scattered, because those go only where is_clear finds free ground.
void Datacenter::_build_ram_room(float yaw) {
    const glm::vec2 f = ram_pit_frame();
    const float sx = f.x, pr = f.y, back = pr + RAM_ROOM_HALF;
    const glm::vec2 sign = dc(sx, back + 0.15f);
    dc_sign(v3(sign, 4.2f), "UNUSED RAM STICKS", 72, 0x3dff7a, -glm::normalize(sign));

    const glm::vec2 pc = dc(sx, pr);
    ram_pos = v3(pc, RAM_TABLE.y);
    _ram_pit(pc);
    _ram_head_nodes(pc);

    for (float x : {sx - RAM_ROOM_HALF, sx + RAM_ROOM_HALF}) {
        // Each side wall is built in two pieces that leave a doorway level with the pit. dc_wall
        // lengthens a piece by half its thickness at both ends, so the opening is 3.6 less
        // DC_WALL_T.
        dc_wall(dc(x, DC_BACK_R + DC_WALL_T * 0.5f), dc(x, pr - 1.8f));
        // The root gives the r at which a line of constant x meets the circle of radius
        // DC_BACK_IN, so a wall further to the side ends at a smaller r.
        dc_wall(dc(x, pr + 1.8f), dc(x, std::sqrt(DC_BACK_IN * DC_BACK_IN - x * x) - 0.2f));
    }
    _dc_lamp(dc((sx - RAM_ROOM_HALF) * 0.5f, pr), 0xffe9c8);
    _dc_lamp(dc((sx + RAM_ROOM_HALF + dc_half(pr)) * 0.5f, pr), 0xffe9c8);

    struct Spot {
        float x, r, out;
    };
    std::vector<Spot> spots;
    for (int k = 0; k < 6; ++k) {
        const float r = DC_BACK_R + 2.5f + 3.6f * float(k);
        // out points from either row toward the pit, so a tipped carton spills into the room and
        // not against the wall.
        spots.push_back({sx - 10.0f, r, 1.0f});
        spots.push_back({sx + 10.0f, r, -1.0f});
    }
    for (const Spot& s : spots) {
        // Keeps the doorways at pr free and leaves out about a quarter of the rest. The draw
        // stands last, so a place that is already ruled out uses up no random number.
        if (std::abs(s.r - pr) < 2.6f || !dc_fits(s.x, s.r, 0.8f) || _unit() < 0.25f) continue;
        _ram_box(dc(s.x, s.r), yaw, s.out, _unit() < 0.55f);
    }
    dc_storage(0.9f, sx - RAM_ROOM_HALF - 0.5f, yaw);
    // dc_storage clips its far end to the sector's width, so 999 means as far as the building
    // reaches.
    dc_storage(sx + RAM_ROOM_HALF + 0.5f, 999.0f, yaw);
    _ram_spotlights(sx, pr);
    _ram_stomp_tables(pc);
    for (int k = 0; k < 14; ++k) {
        const float a = _unit() * TAU;
        const glm::vec2 q = pc + polar(a, _uniform(3.0f, 9.0f));
        // A blocked spot is dropped without a retry, so 14 is an upper limit.
        if (!_w.is_clear(q, 0.2f)) continue;
        ram_stick(_w.chunk(q, false), Low::xf(v3(q, 0.04f), {0.0f, _unit() * TAU, 0.0f}));
    }
}

void Datacenter::_ram_pit(glm::vec2 pc) {
    Batcher& b = _w.chunk(pc, true);
    const glm::vec4 ca = world_rgb(0xc3c7cf), cb = world_rgb(0xb9bdc6);
    ring(b, pc, 0.045f, RAM_PIT_R, RAM_PIT_R + 2.9f, 32, [&](int k) { return k % 2 == 0 ? ca : cb; });

    // The shaft shows only its inside: the tubes cull their front faces.
    auto tube = [&](float h, float y_mid, bool bottom, glm::vec4 col, bool unshaded, const char* name) {
        auto mat = engine::Material::make();
        mat->albedo = col;
        mat->unshaded = unshaded;
        mat->cull = engine::CullMode::FRONT;
        auto mesh = engine::Mesh::make();
        mesh->add_surface(
            engine::primitives::cylinder(RAM_PIT_R - 0.01f, RAM_PIT_R - 0.01f, h, 32, 0, false, bottom), mat);
        auto* n = _w.add<engine::MeshInstance3D>(mesh);
        n->name = name;
        n->position = v3(pc, y_mid);
        n->cast_shadow = false;
    };
    // The collar runs from 0.045, the height of the floor ring, down to -0.355, where the black
    // shaft takes over. Moving one of them means moving the other, or a gap opens in the wall of
    // the pit.
    tube(0.4f, -0.155f, false, world_rgb(0x8a909b), false, "RamPitCollar");
    tube(RAM_PIT_DEPTH, -0.355f - 0.5f * RAM_PIT_DEPTH, true, glm::vec4(0, 0, 0, 1), true, "RamPitShaft");
    {
        auto mat = engine::Material::unshaded_color(glm::vec4(0, 0, 0, 1));
        auto mesh = engine::Mesh::make();
        const float side = 2.0f * RAM_PIT_R + 14.0f;
        mesh->add_surface(engine::primitives::plane({side, side}), mat);
        auto* n = _w.add<engine::MeshInstance3D>(mesh);
        n->name = "RamPitFloor";
        // The plane lies above the shaft's lower end at -0.355 - RAM_PIT_DEPTH, and reaches 7 past
        // the pit's radius on each side.
        n->position = v3(pc, -RAM_PIT_DEPTH + 0.05f);
        n->cast_shadow = false;
    }
    for (int k = 0; k < 18; ++k) {
        const float a = TAU * float(k) / 18.0f + _uniform(-0.1f, 0.1f);
        const float d = _uniform(RAM_PIT_R + 0.1f, RAM_PIT_R + 0.5f);
        const float rx = _uniform(-0.3f, 0.3f);
        const float rz = _uniform(-0.3f, 0.3f);
        const glm::vec4 col = ColorOps::darken(world_rgb(DC_FLOOR_D), _uniform(0.0f, 0.25f));
        Place::box(b, v3(pc + polar(a, d), 0.08f), {0.6f, 0.14f, 0.4f}, col, {rx, a, rz});
    }

    ram_door_dir = {_dc_side.x, 0.0f, _dc_side.y};
    const float rr = RAM_PIT_R + 0.2f;
    ram_doors.clear();
    for (float s : {-1.0f, 1.0f}) {
        Batcher door;
        for (int k = 0; k < 16; ++k) {
            // The angles run from -pi/2 to pi/2, so each leaf is a half disc with its straight
            // edge on local x = 0, and s picks the side. Together the two cover the pit with 0.2
            // to spare.
            const float a0 = -PI / 2.0f + PI * float(k) / 16.0f, a1 = -PI / 2.0f + PI * float(k + 1) / 16.0f;
            door.tri({0.0f, 0.0f, 0.0f}, {s * rr * pm::cos(a0), 0.0f, rr * pm::sin(a0)},
                     {s * rr * pm::cos(a1), 0.0f, rr * pm::sin(a1)},
                     world_rgb(k % 2 == 0 ? 0x5d636e : 0x565c67));
        }
        for (int k = 0; k < 6; ++k)
            Place::box(door, {0.12f * s, 0.01f, -rr + (float(k) + 0.5f) * rr / 3.0f},
                       {0.22f, 0.02f, 0.55f * rr / 3.0f}, world_rgb(0xffd23f), {0.0f, 0.6f * s, 0.0f});
        for (int k = 0; k < 4; ++k)
            Place::box(door, {0.55f * rr * s, 0.02f, -0.6f * rr + 0.4f * rr * float(k)}, {0.5f, 0.04f, 0.1f},
                       world_rgb(0x3e434c));
        auto* n = door.instance(&_w, false);
        n->name = s < 0.0f ? "RamDoor0" : "RamDoor1";
        n->position = v3(pc, 0.09f);
        // This yaw turns local +x onto _dc_side. Leaf 0 therefore lies on the minus side of
        // ram_door_dir and leaf 1 on the plus side, with the seam between them across that axis.
        n->rotation = {0.0f, pm::atan2(_dc_side.x, _dc_side.y) - PI / 2.0f, 0.0f};
        ram_doors.push_back(n);
    }

    _w.col_cyl(pc, RAM_PIT_R + 0.2f, 3.0f);
    _w._add_obstacle(pc, RAM_PIT_R + 0.4f, 0.0f);

    const glm::vec4 glow(glm::vec3(ColorOps::to_linear(glm::vec4(0.6f, 0.25f, 1.0f, 1.0f))), 0.3f);
    for (int k = 0; k < 16; ++k) {
        const float a0 = TAU * float(k) / 16.0f, a1 = TAU * float(k + 1) / 16.0f;
        const glm::vec3 q[4] = {v3(pc + polar(a0, RAM_PIT_R + 0.5f), 0.07f),
                                v3(pc + polar(a1, RAM_PIT_R + 0.5f), 0.07f), v3(pc + polar(a1, 5.2f), 0.07f),
                                v3(pc + polar(a0, 5.2f), 0.07f)};
        // Two triangles per sector, written out as six vertices. The three arrays of _dc_pool run
        // in parallel, so every vertex needs one entry in each.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            _dc_pool.verts.push_back(q[i]);
            _dc_pool.norms.push_back({0.0f, 1.0f, 0.0f});
            _dc_pool.cols.push_back(glow);
        }
    }
}

void Datacenter::_ram_head_nodes(glm::vec2 pc) {
    ram_head = _w.add<engine::MeshInstance3D>(ram_head_mesh());
    ram_head->name = "RamHead";
    ram_head->position = v3(pc, 0.0f);
    // The nodes nest so that motion carries over: the upper mouth hangs on the head, the jaw on
    // the head at its hinge, and the lower mouth on the jaw. Turning ram_jaw swings the lower
    // mouth with it, and moving ram_head takes everything along.
    auto* upper = ram_head->add<engine::MeshInstance3D>(_ram_inner_mesh);
    upper->name = "RamMouthUpper";
    ram_jaw = ram_head->add<engine::MeshInstance3D>(_ram_jaw_mesh);
    ram_jaw->name = "RamJaw";
    ram_jaw->position = _ram_jaw_hinge;
    auto* lower = ram_jaw->add<engine::MeshInstance3D>(_ram_jaw_inner);
    lower->name = "RamMouthLower";
    ram_mouth_inside = {upper, lower};

    ram_label = _w.label("RAM MONSTER", v3(pc, 6.2f), 56, glm::vec4(1.0f), world_rgb(0x2a1a4a));
    ram_label->outline_size = 16;
    ram_label->pixel_size = 0.011f;
    ram_label->depth_test = false;
}

// Returns the index in ram_tables of the first table that p is on, or -1. The height test has only
// a lower bound, 0.4 below the top, so a point high above a table counts as well.
int Datacenter::ram_table_at(glm::vec3 p) const {
    for (size_t i = 0; i < ram_tables.size(); ++i) {
        const RamTable& t = ram_tables[i];
        if (p.y < t.pos.y - 0.4f) continue;
        const float u = p.x - t.pos.x, w = p.z - t.pos.z;
        const float c = pm::cos(t.yaw), s = pm::sin(t.yaw);
        // Undoes the table's yaw to measure the offset along its length and its depth. With a yaw
        // of pi/2 the length runs along world -z, so along becomes -w and across becomes u.
        const float along = u * c - w * s, across = u * s + w * c;
        // The 0.3 margin still accepts a point a little past the table's edge.
        if (std::abs(along) < RAM_TABLE.x * 0.5f + 0.3f && std::abs(across) < RAM_TABLE.z * 0.5f + 0.3f)
            return int(i);
    }
    return -1;
}
