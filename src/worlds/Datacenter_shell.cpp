// The datacenter's concrete shell with its door, the white inner walls, the neon signs and the flat roof
// that the game scene hides while the player is inside (render layer 2, so the minimap never shows it).
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/UIKit.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"
#include "worlds/PlanMath.h"

namespace {

// A frame on the ground segment a-c at height y whose local +z runs from a to c.
glm::mat4 seg_frame(glm::vec2 m, glm::vec2 d, float y) {
    // Only the direction of d counts, so callers can pass it at full length. d = (1, 0) gives a
    // yaw of pi/2.
    return Low::xf({m.x, y, m.y}, {0.0f, pm::atan2(d.x, d.y), 0.0f});
}

}  // namespace

// Closes the sector with two side walls, a back made of ten straight pieces along the arc, and two
// front walls with the door gap between them. Each call passes the direction the decorated face
// looks, which also decides to which side the wall's thickness grows.
void Datacenter::_dc_shell() {
    const float dir = _w.biome_defs[size_t(_dc_b)].dir;
    const float e0 = dir - MeadowWorld::SECTOR_HALF, e1 = dir + MeadowWorld::SECTOR_HALF;
    // A quarter turn added to the lower edge angle, or taken from the upper one, points into the
    // sector.
    dc_outer(unit_deg(e0) * 50.3f, unit_deg(e0) * MeadowWorld::R_WALL, unit_deg(e0 + 90.0f));
    dc_outer(unit_deg(e1) * 51.7f, unit_deg(e1) * MeadowWorld::R_WALL, unit_deg(e1 - 90.0f));
    for (int i = 0; i < 10; ++i) {
        const float a = e0 + (e1 - e0) * float(i) / 10.0f, c = e0 + (e1 - e0) * float(i + 1) / 10.0f;
        dc_outer(unit_deg(a) * DC_BACK_IN, unit_deg(c) * DC_BACK_IN, -unit_deg(0.5f * (a + c)));
    }
    const float door = MeadowWorld::GATE_HALF + 1.4f, front_r = MeadowWorld::R_START + 0.8f;
    // The front walls pass -_dc_fwd, so their decorated face looks out at whoever arrives and
    // their body lies behind front_r. The door frame's mid_r is the middle of that body.
    dc_outer(unit_deg(e0) * front_r, dc(-door, front_r), -_dc_fwd);
    dc_outer(dc(door, front_r), unit_deg(e1) * front_r, -_dc_fwd);

    // The door frame: pillars, lintel and hazard stripes without colliders (the door is the gap between
    // the front walls), and its neon outline.
    const float mid_r = front_r + DC_OUT_T / 2.0f;
    Batcher& bt = _w.chunk(dc(0.0f, mid_r), true);
    const glm::vec4 frame = ColorOps::darken(world_rgb(DC_CONCRETE), 0.25f);
    // The pillars span 4.6 to 5.4 on either side, and the lintel's 10.8 reaches their outer edges.
    for (float s : {-5.0f, 5.0f}) box(bt, _dc_xf(s, mid_r, 3.75f, _dc_yaw), {}, {0.8f, 7.5f, 2.9f}, frame);
    box(bt, _dc_xf(0.0f, mid_r, 6.35f, _dc_yaw), {}, {10.8f, 2.3f, 2.9f}, frame);
    for (float s : {-4.58f, 4.58f})
        box(_neon, _dc_xf(s, 50.63f, 2.6f, _dc_yaw), {}, {0.12f, 5.2f, 0.06f}, world_rgb(DC_NEON));
    box(_neon, _dc_xf(0.0f, 50.63f, 5.2f, _dc_yaw), {}, {9.2f, 0.12f, 0.06f}, world_rgb(DC_NEON));
    // Eight steps of 1.15 fill the 9.2 between the pillars. Each stripe is half a step wide, so
    // the frame shows between them.
    for (int k = 0; k < 8; ++k)
        box(bt, _dc_xf(-4.6f + 1.15f * (float(k) + 0.5f), 50.6f, 5.8f, _dc_yaw), {}, {0.575f, 0.6f, 0.1f},
            world_rgb(k % 2 == 0 ? 0xffd23f : 0x1c1c22));
}

void Datacenter::dc_outer(glm::vec2 a, glm::vec2 c, glm::vec2 inward) {
    const glm::vec2 d = c - a;
    const float len = glm::length(d), L = len + DC_OUT_T;
    const glm::vec2 mid = 0.5f * (a + c);
    // The line from a to c is the visible face; the body is moved half its thickness away from
    // inward. L is longer than the line by one thickness, which closes the corners where pieces
    // meet.
    const glm::vec2 centre = mid - inward * (DC_OUT_T / 2.0f);
    const glm::vec4 concrete = world_rgb(DC_CONCRETE);
    Batcher& bt = _w.chunk(centre, true);
    const glm::mat4 body = seg_frame(centre, d, DC_OUT_H / 2.0f);
    box(bt, body, {}, {DC_OUT_T, DC_OUT_H, L}, concrete);
    box(bt, seg_frame(centre, d, DC_OUT_H + 0.1f), {}, {DC_OUT_T + 0.2f, 0.2f, L + 0.2f},
        ColorOps::darken(concrete, 0.2f));
    // The collider is 30 high whatever the drawn height, so the wall can't be climbed.
    _w.col_box(body, {DC_OUT_T, 30.0f, L});

    // The inner face: pilasters every ~6 m, a neon band under the coping and a violet skirting line.
    const glm::mat4 face = seg_frame(mid + inward * 0.04f, d, 0.0f);
    const glm::vec3 lx(face[0]);
    // Local x may point into or out of the building, depending on the order of a and c. For a =
    // (0, 0), c = (0, 10) it is +x, so an inward of (-1, 0) gives side = -1 and the trim still
    // lands on the visible face.
    const float side = glm::dot(glm::vec2(lx.x, lx.z), inward) > 0.0f ? 1.0f : -1.0f;
    const int m = int(std::floor(len / 6.0f));
    for (int j = 1; j < m; ++j) {
        // Pilasters stand at the inner divisions only, never at the ends. A wall 20 long has m = 3
        // and gets two, at z = -3.33 and 3.33; one shorter than 12 gets none.
        const float z = float(j) * len / float(m) - len / 2.0f;
        box(bt, face, {side * 0.15f, DC_OUT_H / 2.0f, z}, {0.3f, DC_OUT_H, 0.6f},
            ColorOps::darken(concrete, 0.12f));
    }
    box(_neon, face, {side * 0.05f, DC_OUT_H - 1.0f, 0.0f}, {0.1f, 0.14f, len}, world_rgb(DC_NEON));
    box(_neon, face, {side * 0.05f, 0.18f, 0.0f}, {0.1f, 0.1f, len}, world_rgb(DC_NEON2));

    const int n = int(std::floor(L));
    for (int k = 0; k <= n; ++k) {
        // max keeps the division valid for a wall shorter than 1, where n is 0 and only the point
        // a is marked.
        const glm::vec2 q = a + d * (float(k) / float(std::max(n, 1)));
        _w._add_obstacle(q, 0.7f, 0.0f);
        // A second row of circles along the middle of the body covers the wall's thickness, which
        // the row on the face alone may not reach across.
        _w._add_obstacle(q - inward * (DC_OUT_T / 2.0f), DC_OUT_T / 2.0f + 0.2f, 0.0f);
    }
}

void Datacenter::dc_wall(glm::vec2 a, glm::vec2 c) {
    const glm::vec2 d = c - a;
    const float L = glm::length(d) + DC_WALL_T;
    const glm::vec2 mid = 0.5f * (a + c);
    Batcher& bt = _w.chunk(mid, true);
    const glm::mat4 t = seg_frame(mid, d, 0.0f);
    box(bt, t, {0.0f, DC_WALL_H / 2.0f, 0.0f}, {DC_WALL_T, DC_WALL_H, L}, world_rgb(DC_WALL));
    // The skirting and the neon band are longer than the wall by different amounts, so their end
    // faces don't share a plane with it or each other.
    box(bt, t, {0.0f, 0.15f, 0.0f}, {0.64f, 0.3f, L + 0.02f}, world_rgb(DC_WALL_D));
    box(_neon, t, {0.0f, DC_WALL_H - 0.35f, 0.0f}, {0.63f, 0.12f, L + 0.01f}, world_rgb(DC_NEON));
    // Walls along the sector and those at the back are too tall to climb; cross walls are wall height.
    const bool radial =
        glm::length(a) > MeadowWorld::R_WALL - 3.0f || std::abs(glm::length(a) - glm::length(c)) > 5.0f;
    // A wall whose ends lie at distances 60 and 70 from the origin gets the tall collider, one at
    // 60 and 64 the plain height. The test for the back looks at a alone, so swapping the ends can
    // change the result.
    _w.col_box(seg_frame(mid, d, DC_WALL_H / 2.0f), {DC_WALL_T, radial ? 30.0f : DC_WALL_H, L});
    const int n = int(std::floor(L));
    for (int k = 0; k <= n; ++k) _w._add_obstacle(a + d * (float(k) / float(std::max(n, 1))), 0.7f, 0.0f);
}

void Datacenter::dc_sign(glm::vec3 at, const std::string& text, int size, uint32_t col, glm::vec2 facing) {
    engine::Label3D* l = _w.label(text, at, size, ColorOps::lighten(world_rgb(col), 0.55f),
                                  ColorOps::darken(world_rgb(col), 0.3f));
    l->pixel_size = 0.014f;
    l->depth_test = true;
    // A zero facing asks for a sign that turns about the vertical toward the viewer; any other
    // value fixes its front, local +z, in that direction.
    if (facing == glm::vec2(0.0f)) {
        l->billboard = engine::Billboard::Y_AXIS;
    } else {
        l->billboard = engine::Billboard::OFF;
        l->rotation = {0.0f, pm::atan2(facing.x, facing.y), 0.0f};
    }
}

// Gathers slab and lights in two batches under one node, so hiding dc_roof hides the whole roof.
// It reads _dc_yaw and dc, so the sector's frame has to be set up before the call.
void Datacenter::build_dc_roof(int b, const std::shared_ptr<engine::Material>& neon_mat) {
    auto* node = _w.add<engine::Node3D>();
    node->name = "DcRoof";
    dc_roof = node;
    Batcher slab, lights;
    // The coping on the outer walls ends at DC_OUT_H + 0.2; the roof lies 0.02 above it.
    const float y = DC_OUT_H + 0.22f;
    const float dir = _w.biome_defs[size_t(b)].dir;
    const float e0 = (dir - MeadowWorld::SECTOR_HALF) * DEG, e1 = (dir + MeadowWorld::SECTOR_HALF) * DEG;
    const float r0 = MeadowWorld::R_START + 0.8f, r1 = MeadowWorld::R_WALL - 0.3f, over = DC_OUT_T + 0.3f;
    for (int i = 0; i < 22; ++i) {
        const float ra = r0 + (r1 - r0) * float(i) / 22.0f, rc = r0 + (r1 - r0) * float(i + 1) / 22.0f;
        // Dividing by the radius turns the overhang from a length into an angle, so it stays
        // equally wide all along the side. An overhang of 1 is 0.02 radians at r = 50 but 0.01 at
        // r = 100.
        const float a0 = e0 - over / ra, a1 = e1 + over / ra, c0 = e0 - over / rc, c1 = e1 + over / rc;
        for (int j = 0; j < 16; ++j) {
            const float ta = float(j) / 16.0f, tb = float(j + 1) / 16.0f;
            const glm::vec2 p0 = polar(a0 + (a1 - a0) * ta, ra), p1 = polar(a0 + (a1 - a0) * tb, ra);
            const glm::vec2 q0 = polar(c0 + (c1 - c0) * ta, rc), q1 = polar(c0 + (c1 - c0) * tb, rc);
            slab.quad({p0.x, y, p0.y}, {p1.x, y, p1.y}, {q1.x, y, q1.y}, {q0.x, y, q0.y},
                      world_rgb((i + j) % 2 == 0 ? 0x3b404b : 0x363a44));
        }
    }
    box(lights, _dc_xf(0.0f, 51.0f, y + 0.1f, _dc_yaw + PI / 2.0f), {}, {0.2f, 0.2f, 2.0f * dc_half(51.0f)},
        world_rgb(DC_NEON));
    // Rooftop air units, with a free lane on each side; a lane place draws nothing.
    for (int row = 0;; ++row) {
        const float r = MeadowWorld::R_START + 12.0f + 9.0f * float(row);
        if (r >= MeadowWorld::R_WALL - 8.0f) break;
        const float hw = dc_half(r, 6.0f);
        for (int i = 0;; ++i) {
            const float x = -hw + 4.2f * float(i);
            if (x >= hw) break;
            // Keeps units 2 away from the line |x| = 0.16 r: at r = 100 the lane runs from 14 to
            // 18.
            if (std::abs(std::abs(x) - 0.16f * r) <= 2.0f) continue;
            if (_unit() >= 0.8f) continue;
            const glm::mat4 t = _dc_xf(x, r, y, _dc_yaw);
            box(slab, t, {0.0f, 0.6f, 0.0f}, {3.0f, 1.2f, 1.7f}, world_rgb(0xc7ccd4));
            for (float s : {-0.75f, 0.75f}) {
                slab.add(Low::cyl(14), t * Low::xf({s, 1.22f, 0.0f}, {}, {0.62f, 0.05f, 0.62f}),
                         world_rgb(0x2a2e36));
                slab.add(Low::cyl(6), t * Low::xf({s, 1.26f, 0.0f}, {}, {0.12f, 0.05f, 0.12f}),
                         world_rgb(0x8a909c));
            }
            box(lights, t, {1.3f, 0.9f, -0.86f}, {0.12f, 0.08f, 0.02f}, world_rgb(0x6aff8a));
        }
    }
    if (auto* m = slab.instance(node, false)) {
        m->name = "DcRoofSlab";
        // The layer is set on the slab, the lights and the title one by one. A new visible part
        // needs it too, or the minimap would show it.
        m->layers = 2;
    }
    if (auto* m = lights.instance(node, false)) {
        m->name = "DcRoofNeon";
        m->material_override = neon_mat;
        m->layers = 2;
    }
    auto* title = node->add<engine::Label3D>();
    title->name = "Label_DcRoof";
    title->text = "AI DATACENTER";
    title->font = UIKit::title_font();
    title->font_size = 160;
    title->outline_size = 24;
    title->pixel_size = 0.02f;
    title->color = world_rgb(0xbff2ff);
    title->outline_color = world_rgb(0x1b5c80);
    title->billboard = engine::Billboard::OFF;
    title->cast_shadow = false;
    const glm::vec2 at = dc(0.0f, MeadowWorld::R_START + 7.0f);
    title->position = {at.x, y + 0.05f, at.y};
    // The pitch lays the text flat with its face up, and the added pi points the tops of the
    // letters outward, so it reads upright from the entrance side.
    title->rotation = {-PI / 2.0f, _dc_yaw + PI, 0.0f};
    title->layers = 2;
}
