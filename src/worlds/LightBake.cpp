// The light bake: lamps and torches become two energies per vertex (cool, warm) in the second UV channel
// of the chunk meshes, which the world and voxel shaders scale by "dc_light_k" and "cube_light_k".
#include "worlds/LightBake.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Env.h"
#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Node3D.h"
#include "worlds/BlockLands.h"
#include "worlds/MeadowWorld.h"
#include "worlds/VoxelKit.h"

namespace {

constexpr float BAKE_CELL = 4.0f;
constexpr float BAKE_PAD = 4.0f;
// Nine cells of 4 units span 36, so this count has to follow when the chunk size or the pad
// changes.
constexpr int BAKE_N = 9;  // ceil((MeadowWorld::CHUNK + 2 * BAKE_PAD) / BAKE_CELL)

// Distance from p to the axis-aligned square [x0, x0 + s] x [z0, z0 + s].
float rect_dist(glm::vec2 p, float x0, float z0, float sx, float sz) {
    // Each term is zero while p lies within that axis's span, so a point inside gives 0. With x0 =
    // 4 and p.x = 1, dx is 3.
    const float dx = std::max({x0 - p.x, 0.0f, p.x - (x0 + sx)});
    const float dz = std::max({z0 - p.y, 0.0f, p.y - (z0 + sz)});
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

LightBake::LightBake(MeadowWorld& meadow) : _w(meadow) {}

bool BakedLamp::warm() const {
    // A difference of exactly 0.05 is cool, also when the float parts of the colour round it up.
    return col.r - col.b > 0.05f + 1e-6f;
}

std::vector<LightBake::BakeLight> LightBake::bake_light_list() const {
    std::vector<BakeLight> lights;
    for (const BakedLamp& l : _w.dc_lamps) {
        const bool w = l.warm();
        lights.push_back({l.pos, BAKE_RANGE, w ? 0.0f : l.energy, w ? l.energy : 0.0f, 2.0f});
    }
    if (_w.cube_b > 0) {
        for (size_t i = 0; i < _w.torches.size(); ++i) {
            const glm::vec3 t = _w.torches[i];
            if (_w.biome_at({t.x, t.z}) != _w.cube_b) continue;
            // pool_r is read by torch index but may be shorter. A positive entry marks a lamp
            // post, whose light sits 2.35 below the stored point, while other torches shine from
            // 0.3 above theirs.
            const bool post = i < _w.pool_r.size() && _w.pool_r[i] > 0.0f;
            lights.push_back({{t.x, t.y + (post ? -2.35f : 0.3f), t.z}, TORCH_RANGE, 0.0f, 2.4f, 3.0f});
        }
    }
    return lights;
}

int LightBake::bake_mesh(const std::vector<glm::vec3>& verts, const std::vector<glm::vec3>& norms,
                         std::vector<glm::vec2>& uv2, Cell k, const std::vector<BakeLight>& lamps,
                         bool per_vertex) {
    if (verts.empty()) return 0;
    const float rx = MeadowWorld::CHUNK * float(k.first) - BAKE_PAD,
                rz = MeadowWorld::CHUNK * float(k.second) - BAKE_PAD;
    const float side = MeadowWorld::CHUNK + 2.0f * BAKE_PAD;
    std::vector<const BakeLight*> mine;
    for (const BakeLight& l : lamps)
        if (l.pos.x > rx - l.range && l.pos.x < rx + side + l.range && l.pos.z > rz - l.range &&
            l.pos.z < rz + side + l.range)
            mine.push_back(&l);
    if (mine.empty()) return 0;
    std::vector<const BakeLight*> cells[BAKE_N][BAKE_N];
    // A cell lists the lamps whose range reaches it in plan. Height can only add distance, so no
    // lamp that could light a point in the cell is left out, and the exact test follows per point.
    for (int gx = 0; gx < BAKE_N; ++gx)
        for (int gz = 0; gz < BAKE_N; ++gz)
            for (const BakeLight* l : mine)
                if (rect_dist({l->pos.x, l->pos.z}, rx + BAKE_CELL * float(gx), rz + BAKE_CELL * float(gz),
                              BAKE_CELL, BAKE_CELL) < l->range)
                    cells[gx][gz].push_back(l);
    std::vector<glm::vec2> out(verts.size(), glm::vec2(0.0f));
    int lit = 0;
    const size_t step = per_vertex ? 1 : 3;
    // In triangle mode the centroid and the first vertex's normal stand for the whole triangle,
    // and its three vertices get the same energy. An incomplete triple at the end is skipped.
    for (size_t i = 0; i + step <= verts.size(); i += step) {
        const glm::vec3 c = per_vertex ? verts[i] : (verts[i] + verts[i + 1] + verts[i + 2]) / 3.0f;
        const glm::vec3 n = i < norms.size() ? norms[i] : glm::vec3(0, 1, 0);
        // The clamp keeps points beyond the padded square inside the array. A point 10 units past
        // rx falls in cell 2, since 10 / 4 is 2.5.
        const int gx = std::clamp(int(std::floor((c.x - rx) / BAKE_CELL)), 0, BAKE_N - 1);
        const int gz = std::clamp(int(std::floor((c.z - rz) / BAKE_CELL)), 0, BAKE_N - 1);
        const auto& list = cells[gx][gz];
        if (list.empty()) continue;
        glm::vec2 e(0.0f);
        for (const BakeLight* l : list) {
            const glm::vec3 d = l->pos - c;
            const float d2 = glm::dot(d, d);
            if (d2 >= l->range * l->range) continue;
            const float dist = std::sqrt(d2);
            // f falls from 1 at the lamp to 0 at its range: at 4.5 of 9 units it is 0.5, which
            // exponent 2 turns into 0.25.
            const float f = 1.0f - dist / l->range;
            // The two exponents in use as plain products, a fifth of the bake's time saved over pow().
            const float att = l->exponent == 2.0f   ? f * f
                              : l->exponent == 3.0f ? f * f * f
                                                    : pm::pow(f, l->exponent);
            // For a unit normal, a surface facing the lamp gets 1, one edge-on still gets 0.4, and
            // one facing away comes to -0.2, clamped to 0. The floor on dist prevents a division
            // by zero when the lamp sits on the point.
            const float ndl = std::clamp(0.6f * glm::dot(n, d) / std::max(dist, 0.001f) + 0.4f, 0.0f, 1.0f);
            e += att * ndl * glm::vec2(l->cool, l->warm);
        }
        if (e.x + e.y <= 0.0f) continue;
        for (size_t j = 0; j < step; ++j) out[i + j] = e;
        ++lit;
    }
    // uv2 is replaced only when something was lit; otherwise it keeps what it held.
    if (lit > 0) uv2 = std::move(out);
    return lit;
}

int LightBake::_bake_into(Batcher& b, Cell k, const std::vector<BakeLight>& lamps) {
    return bake_mesh(b.verts, b.norms, b.uv2, k, lamps, false);
}

int LightBake::_bake_into(VoxMesh& vm, Cell k, const std::vector<BakeLight>& lamps) {
    return bake_mesh(vm.verts, vm.norms, vm.uv2, k, lamps, true);
}

// Lamps, torches and meshes must be in place before this runs, since the lights are gathered once
// at the start. With no lights it returns early and bake_ms() keeps its earlier value.
void LightBake::bake_lights() {
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<BakeLight> lamps = bake_light_list();
    if (lamps.empty()) return;
    int batch_lit = 0, block_lit = 0;
    for (auto& [key, pair] : _w.chunks)
        for (int s = 0; s < 2; ++s) batch_lit += _bake_into(pair[s], key, lamps);
    _w.blocks().each_block_mesh([&](Cell key, VoxMesh& vm) { block_lit += _bake_into(vm, key, lamps); });
    _bake_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!engine::dev_env("QUILLORY_DEV_BAKETIME").value_or("").empty())
        std::printf("[bake] %d lamps (%d torches), %d + %d voxel triangles lit, %d ms\n", int(lamps.size()),
                    int(_w.torches.size()), batch_lit, block_lit, int(_bake_ms));
}
