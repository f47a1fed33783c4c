/*
 * Sets up the stock-market district and answers position queries about it. build must run first:
 * it stores the world, generator and biome, creates the ticker board, runs the piece builders and
 * then turns the collected neon and light-pool geometry into meshes. Until then mood returns 0,
 * coin_ok returns false and set_glow does nothing. The small helpers convert between world ground
 * points and the district frame, where v is the negated world z.
 */
#include "worlds/BullMarket.h"

#include <algorithm>

#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Node3D.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

void BullMarket::build(MeadowWorld& world, int biome) {
    w = &world;
    rng = &world.rng;
    b = biome;
    // An index outside the biome list falls back to 315 degrees, which puts the sector's edges at
    // 292.5 and 337.5.
    const float d = (biome >= 0 && size_t(biome) < world.biome_defs.size())
                        ? world.biome_defs[size_t(biome)].dir
                        : 315.0f;
    const float a0 = glm::radians(d - 22.5f), a1 = glm::radians(d + 22.5f);
    const glm::vec2 s0(pm::cos(a0), pm::sin(a0)), s1(pm::cos(a1), pm::sin(a1));
    _sector = {s0 * 50.0f, s0 * 160.0f, s1 * 160.0f, s1 * 50.0f};

    auto tb = std::make_unique<TickerBoard>();
    tb->name = "TickerBoard";
    // The raw pointer is taken before ownership moves to the world. The board has to exist before
    // the builders run, since _strip and _screen write to it.
    board = tb.get();
    world.add_child(std::move(tb));

    _ground();
    _south_wall();
    _gate_arch();
    _front_row();
    _towers();
    _square();
    _exchange_front();
    _hall_walls();
    _bullpen();
    _posts();
    _podium();
    _hall_lamps();
    _paper();

    // Meshes are made after the builders have filled the batches; only _roof still follows.
    board->instance(&world);
    if (auto* n = neon.instance(&world, false)) {
        n->name = "BullNeon";
        auto m = engine::Material::with_shader("neon");
        m->unshaded = true;
        n->material_override = m;
    }
    // Additive blending without depth writes lets overlapping pools add up. The mesh starts hidden
    // until set_glow raises it.
    if (auto* g = pool.instance(&world, false)) {
        g->name = "BullGlow";
        auto m = engine::Material::with_shader("glow");
        m->blend = engine::BlendMode::ADDITIVE;
        m->depth_write = false;
        m->unshaded = true;
        m->set_param("intensity", 0.0f);
        g->material_override = m;
        g->visible = false;
        glow = g;
    }
    _roof();
}

bool BullMarket::in_hall(glm::vec2 p) const {
    const float u = p.x, v = -p.y;
    // The side walls slant, so the limits for u depend on v: at v = 72 they are 33.5 and 103.3, at
    // v = 117 52.2 and 84.6, before the 0.9 margin.
    return VF - 1.0f < v && v < VB + 1.0f && uw(v) - 0.9f < u && u < ue(v) + 0.9f;
}

float BullMarket::mood(glm::vec2 p) const {
    if (!w || w->biome_at(p) != b) return 0.0f;
    return in_hall(p) ? 1.0f : 0.55f;
}

bool BullMarket::coin_ok(glm::vec2 p) const {
    if (!w || w->biome_at(p) != b) return false;
    const float u = p.x, v = -p.y;
    if (VF + 0.8f < v && v < VB - 0.8f && uw(v) + 1.0f < u && u < ue(v) - 1.0f) return true;
    const float r = glm::length(p);
    // Outside the hall a coin must lie in front of the steps, within the ring and more than 2.2
    // from the sector's south edge.
    return v < STEPS_V - 0.8f && 52.0f < r && r < R_IN - 1.0f && _south_d(u, v) > 2.2f;
}

void BullMarket::set_glow(float v) {
    if (!glow) return;
    if (glow->material_override) glow->material_override->set_param("intensity", v);
    glow->visible = v > 0.01f;
}

glm::vec3 BullMarket::random_floor(engine::Rng& r) const {
    for (int i = 0; i < 30; ++i) {
        const float v = float(r.randf_range(VF + 2.0f, VB - 7.5f));
        // v is drawn first because the range for u depends on it.
        const float u = float(r.randf_range(uw(v) + 2.0f, ue(v) - 2.0f));
        if (!w || w->is_clear(P(u, v), 0.7f)) return V(u, 0.0f, v);
    }
    // Callers must check for infinity before using the point.
    return {INF, INF, INF};
}

glm::mat4 BullMarket::X(float u, float y, float v, float rot) const {
    return Low::xf(V(u, y, v), glm::vec3(0.0f, yaw + rot, 0.0f));
}

Batcher& BullMarket::_ch(float u, float v, bool shadows) {
    return w->chunk(P(u, v), shadows);
}

void BullMarket::_bx(Batcher& bt, const glm::mat4& t, glm::vec3 pos, glm::vec3 size, glm::vec4 c) {
    bt.add(Low::box(), t * Low::xf(pos, glm::vec3(0.0f), size), c);
}

glm::mat4 BullMarket::_seg_t(glm::vec2 a, glm::vec2 c, float y) const {
    const glm::vec2 pa = P(a.x, a.y), pc = P(c.x, c.y);
    const glm::vec2 m = 0.5f * (pa + pc), dir = pc - pa;
    // Local +z runs from a to c: a turn by atan2(dx, dz) about y.
    const float ang = pm::atan2(dir.x, dir.y);
    return Low::xf(glm::vec3(m.x, y, m.y), glm::vec3(0.0f, ang, 0.0f));
}

void BullMarket::_strip(glm::vec3 c, glm::vec2 n, float length, float h, int row, float speed) {
    const glm::vec3 right = glm::normalize(glm::vec3(n.y, 0.0f, -n.x));
    // n must have unit length, as the 0.03 lift off the wall is scaled by it.
    const glm::vec3 o = 0.03f * glm::vec3(n.x, 0.0f, n.y);
    board->add_strip(c - right * (length / 2) + o, c + right * (length / 2) + o, h, row, speed);
}

void BullMarket::_screen(glm::vec3 c, glm::vec2 n, float sw, float sh, int panel, uint32_t bezel) {
    const glm::vec3 n3(n.x, 0.0f, n.y);
    // A box's front is its local -z: turn it so that -z points along n, then step 0.06 behind the face.
    const float ang = pm::atan2(-n.x, -n.y);
    const glm::mat4 t = Low::xf(c - 0.06f * n3, glm::vec3(0.0f, ang, 0.0f));
    // The frame is 0.12 deep and centred 0.06 behind c, so its front lies at c and the picture
    // 0.01 before it.
    _bx(w->chunk({c.x, c.z}, false), t, glm::vec3(0.0f), glm::vec3(sw + 0.24f, sh + 0.24f, 0.12f),
        col(bezel));
    board->add_panel(c + 0.01f * n3, n, sw, sh, panel);
}

// A fan of 16 triangles fades from the colour's alpha at the centre to 0 at the rim. Corners are
// not shared, so the three arrays must grow by 3 entries per triangle together.
void BullMarket::_pool_disc(glm::vec2 p, float r, glm::vec4 c, float y) {
    const glm::vec4 lin = ColorOps::to_linear(c);
    const glm::vec4 centre(glm::vec3(lin), c.a), rim(glm::vec3(lin), 0.0f);
    auto at = [&](int k) {
        const float a = 2.0f * float(M_PI) * float(k) / 16.0f;
        return glm::vec3(p.x + r * pm::cos(a), y, p.y + r * pm::sin(a));
    };
    for (int k = 0; k < 16; ++k) {
        pool.verts.insert(pool.verts.end(), {glm::vec3(p.x, y, p.y), at(k), at(k + 1)});
        pool.norms.insert(pool.norms.end(), 3, glm::vec3(0.0f, 1.0f, 0.0f));
        pool.cols.insert(pool.cols.end(), {centre, rim, rim});
    }
}

// Records the light and paints its pool: energy 0.5 gives an alpha of 0.15.
void BullMarket::_lamp(glm::vec3 at, float pool_r, float energy) {
    w->dc_lamps.push_back({at, glm::vec3(col(WARM)), energy});
    _pool_disc({at.x, at.z}, pool_r, col(WARM, 0.3f * energy));
}
