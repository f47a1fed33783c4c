// The RAM monster room's furnishing: the stomp tables with their piles, the spotlights aimed at the pit and
// the cartons of RAM sticks along the side walls.
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

// Furnishes the room around the pit: tables, aimed lamps and cartons are put together from boxes
// in the chunk batches of _w, while glowing parts go into the shared _neon batch. Tables and
// cartons also register a collider and an obstacle as they are placed, so that later is_clear
// checks can see them. The table step refills ram_tables, whose order, position and yaw
// ram_table_at relies on to turn a point into an index. Each pile is a node of its own, kept in
// that list, so it can change without touching the table under it. Sizes and turns come from
// random draws, so moving a draw can change the layout.
void Datacenter::_ram_stomp_tables(glm::vec2 pc) {
    ram_tables.clear();
    for (int k = 0; k < 7; ++k) {
        const float a = TAU * (float(k) + 0.5f) / 7.0f;
        const glm::vec2 tp = pc + RAM_RING * glm::vec2(pm::cos(a), pm::sin(a));
        // This yaw lays the table's length, local x, along the circle and turns local +z away from
        // the pit. At k = 3, a is pi, the table stands on the -x side of pc, and its +z points to
        // -x.
        const float ty = pm::atan2(-pm::sin(a), pm::cos(a)) + glm::half_pi<float>();
        const glm::mat4 t = Low::xf(v3(tp, 0.0f), {0.0f, ty, 0.0f});
        Batcher& b = _w.chunk(tp, true);
        box(b, t, {0.0f, 0.94f, 0.0f}, {RAM_TABLE.x, 0.12f, RAM_TABLE.z}, world_rgb(0x2c2f38));
        // Only 0.02 of this thinner, slightly larger box shows on each side, as a glowing line
        // around the slab.
        box(_neon, t, {0.0f, 0.94f, 0.0f}, {RAM_TABLE.x + 0.04f, 0.04f, RAM_TABLE.z + 0.04f},
            world_rgb(0x3dff7a));
        for (float x : {-1.15f, 1.15f})
            for (float z : {-0.5f, 0.5f}) box(b, t, {x, 0.44f, z}, {0.1f, 0.88f, 0.1f}, world_rgb(0x1a1c22));
        _w.col_box(t * Low::xf({0.0f, 0.5f * RAM_TABLE.y, 0.0f}), RAM_TABLE);
        _w._add_obstacle(tp, 1.6f, 0.0f);

        Batcher pile;
        for (int i = 0; i < 22; ++i) {
            // Separate statements fix the order of the draws; C++ leaves the order in which
            // function arguments are evaluated open.
            const float x = _uniform(-1.1f, 1.1f);
            // The integer division stacks the sticks in layers of eight: i = 7 lies at 0.02, i = 8
            // at 0.05 and i = 21 at 0.08.
            const float y = 0.02f + 0.03f * float(i / 8);
            const float z = _uniform(-0.5f, 0.5f);
            const float rx = _uniform(-0.15f, 0.15f);
            const float ry = _unit() * TAU;
            const float rz = _uniform(-0.15f, 0.15f);
            ram_stick(pile, Low::xf({x, y, z}, {rx, ry, rz}));
        }
        auto* n = pile.instance(&_w, false);
        n->name = "RamPile" + std::to_string(k);
        n->position = v3(tp, RAM_TABLE.y);
        n->rotation = {0.0f, ty, 0.0f};
        ram_tables.push_back({v3(tp, RAM_TABLE.y), ty, n});
    }
}

void Datacenter::_ram_spotlights(float sx, float pr) {
    const glm::vec3 aim = v3(dc(sx, pr), 1.2f);
    const glm::vec2 mounts[4] = {
        {sx - 10.6f, pr - 5.0f}, {sx + 10.6f, pr - 5.0f}, {sx - 10.6f, pr + 5.0f}, {sx + 10.6f, pr + 5.0f}};
    for (glm::vec2 m : mounts) {
        const glm::vec2 g = dc(m.x, m.y);
        const glm::vec3 at = v3(g, 3.3f), dir = glm::normalize(aim - at);
        // The lamp's frame: -z along dir, x level.
        const glm::vec3 z = -dir, x = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), z));
        // z and x are perpendicular unit vectors, so y needs no normalising. The cross product
        // with up would vanish for a vertical beam, which mounts set off to the side of the pit
        // don't give.
        const glm::vec3 y = glm::cross(z, x);
        const glm::mat4 t(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(z, 0.0f), glm::vec4(at, 1.0f));
        Batcher& b = _w.chunk(g, true);
        box(b, t, {0.0f, 0.0f, 0.1f}, {0.55f, 0.55f, 0.7f}, world_rgb(0x23262d));
        box(b, t, {0.0f, -0.4f, 0.3f}, {0.12f, 0.5f, 0.12f}, world_rgb(0x3a3e48));
        _neon.add(
            Low::cyl(12),
            t * Low::xf({0.0f, 0.0f, -0.27f}, {glm::half_pi<float>(), 0.0f, 0.0f}, {0.22f, 0.04f, 0.22f}),
            world_rgb(0xeaf6ff));
        _dc_beam(at + 0.3f * dir, aim, 0.25f, 2.2f, {0.75f, 0.88f, 1.0f, 0.22f});
        // The light entry hangs near the pit and not at the lamp: 1.8 above the aim, then 2 back
        // along the beam.
        _w.dc_lamps.push_back(
            {aim + glm::vec3(0.0f, 1.8f, 0.0f) - 2.0f * dir, glm::vec3(world_rgb(0xcfe6ff)), 1.3f});
    }
}

void Datacenter::_ram_box(glm::vec2 p, float yaw, float out, bool tipped) {
    const glm::vec4 card = ColorOps::darken(world_rgb(0xb48a58), _uniform(0.0f, 0.15f));
    const float jitter = _uniform(-0.25f, 0.25f);
    const glm::vec2 dir = _dc_side * out;
    Batcher& b = _w.chunk(p, true);
    if (!tipped) {
        const float h = _uniform(0.5f, 0.8f);
        const glm::mat4 t = Low::xf(v3(p, 0.0f), {0.0f, yaw + jitter, 0.0f});
        box(b, t, {0.0f, 0.5f * h, 0.0f}, {0.9f, h, 0.7f}, card);
        box(b, t, {0.0f, h + 0.005f, 0.0f}, {0.12f, 0.01f, 0.72f}, world_rgb(0xd9c9a3));
        box(b, t, {0.2f, 0.6f * h, -0.355f}, {0.3f, 0.16f, 0.01f}, world_rgb(0x2f9a52));
        for (int i = 0; i < 5; ++i) {
            const float x = _uniform(-0.3f, 0.3f);
            const float z = _uniform(-0.25f, 0.25f);
            ram_stick(b, t * Low::xf({x, h + 0.02f, z}, {0.0f, _unit() * TAU, 0.0f}));
        }
        _w.col_box(Low::xf(v3(p, 0.5f * h), {0.0f, yaw, 0.0f}), {0.9f, h, 0.7f});
        _w._add_obstacle(p, 0.7f, 0.0f);
        return;
    }
    // On its side, the open end toward dir (local +z).
    const glm::mat4 t = Low::xf(v3(p, 0.35f), {0.0f, pm::atan2(dir.x, dir.y), 0.0f});
    for (float y : {0.35f, -0.33f}) box(b, t, {0.0f, y, 0.0f}, {0.8f, 0.04f, 0.9f}, card);
    for (float x : {-0.4f, 0.4f}) box(b, t, {x, 0.0f, 0.0f}, {0.04f, 0.7f, 0.9f}, card);
    box(b, t, {0.0f, 0.0f, -0.45f}, {0.8f, 0.7f, 0.04f}, card);
    box(b, t, {0.0f, -0.1f, 0.62f}, {0.78f, 0.03f, 0.45f}, ColorOps::darken(card, 0.1f), {-1.1f, 0.0f, 0.0f});
    box(b, t, {0.0f, 0.0f, 0.0f}, {0.72f, 0.62f, 0.82f}, world_rgb(0x1d1a16));
    for (int i = 0; i < 28; ++i) {
        const float spread = _uniform(-0.7f, 0.7f);
        // The exponent below 1 pushes sticks outward within 0.4 to 3.0: a draw of 0.5 lands at
        // about 2.0, not 1.7.
        const float dist = pm::pow(_unit(), 0.7f) * 2.6f + 0.4f;
        const float a = 0.9f * spread, c = pm::cos(a), s = pm::sin(a);
        const glm::vec2 q = p + glm::vec2(dir.x * c - dir.y * s, dir.x * s + dir.y * c) * dist;
        const float y = 0.035f + _unit() * 0.02f;
        // The chunk is looked up at the stick's own place, since the spill can reach past the
        // carton's chunk.
        ram_stick(_w.chunk(q, false), Low::xf(v3(q, y), {0.0f, _unit() * TAU, 0.0f}));
    }
    for (int i = 0; i < 6; ++i) {
        const float x = _uniform(-0.3f, 0.3f);
        const float z = _uniform(-0.2f, 0.4f);
        ram_stick(b, t * Low::xf({x, -0.3f, z}, {0.0f, _unit() * TAU, 0.0f}));
    }
    _w.col_box(t, {0.85f, 0.75f, 0.95f});
    _w._add_obstacle(p, 0.7f, 0.0f);
}
