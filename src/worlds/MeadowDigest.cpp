/*
 * Reduces a built world to one 64-bit number by feeding raw bytes into a single running hash. A
 * depth-first walk of the node tree takes in meshes, instanced sets and labels, and of() then
 * appends colliders, obstacles, spots, block and district records and the random state. One hash
 * carries through both stages, so the order of the steps is part of the result: moving, adding or
 * dropping a field changes the number for an unchanged world. Floats go in as bits, so 0.0 and
 * -0.0 count as different.
 */
#include "worlds/MeadowDigest.h"

#include <cstring>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "worlds/BlockLands.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace {

// FNV-1a over raw bytes, 64 bits.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    }
    template <class T>
    void vec(const std::vector<T>& v) {
        // The length goes in before the elements, so {1, 2} then {3} hashes differently from {1}
        // then {2, 3}. An empty array still leaves a mark: eight zero bytes.
        const uint64_t n = v.size();
        bytes(&n, sizeof n);
        if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
    }
};

// Visits a node before its children and siblings in their stored order, so reordering nodes
// changes the hash. Position and rotation are the node's own, relative to its parent.
void walk(const engine::Node& n, Fnv& f) {
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&n); m && m->mesh) {
        for (size_t s = 0; s < m->mesh->surface_count(); ++s) {
            const auto& d = m->mesh->surface_data(s);
            f.vec(d.positions);
            f.vec(d.normals);
            f.vec(d.colors);
            f.vec(d.uv);
            f.vec(d.uv2);
        }
        const glm::vec3 pr[2] = {m->position, m->rotation};
        f.bytes(pr, sizeof pr);
    }
    if (const auto* mm = dynamic_cast<const engine::MultiMeshInstance3D*>(&n); mm && mm->mesh) {
        // For an instanced set the shared mesh gives just its positions; the placement comes from
        // the matrix of each instance.
        for (size_t s = 0; s < mm->mesh->surface_count(); ++s) f.vec(mm->mesh->surface_data(s).positions);
        for (int i = 0; i < mm->instance_count(); ++i) f.bytes(&mm->instance(i).transform, sizeof(glm::mat4));
    }
    if (const auto* l = dynamic_cast<const engine::Label3D*>(&n)) {
        f.bytes(l->text.data(), l->text.size());
        const glm::vec3 pr[2] = {l->position, l->rotation};
        f.bytes(pr, sizeof pr);
        const int sizes[2] = {l->font_size, l->outline_size};
        f.bytes(sizes, sizeof sizes);
        const glm::vec4 cols[2] = {l->color, l->outline_color};
        f.bytes(cols, sizeof cols);
    }
    for (const auto& c : n.children()) walk(*c, f);
}

}  // namespace

uint64_t MeadowDigest::of(MeadowWorld& w) {
    Fnv f;
    walk(w, f);
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const engine::CollisionShape& s = w.collision->shape(i);
        // Widened to int so that the byte count does not depend on the enum's underlying type.
        const int kind = int(s.kind);
        f.bytes(&kind, sizeof kind);
        f.bytes(&s.transform, sizeof s.transform);
        f.bytes(&s.size, sizeof s.size);
        f.vec(s.corners);
    }
    for (const ObstacleCircle& o : w.obstacles) f.bytes(&o, sizeof o);
    for (const CoinSpot& c : w.coin_spots()) {
        f.bytes(&c.x, sizeof c.x);
        f.bytes(&c.z, sizeof c.z);
        f.bytes(&c.type, sizeof c.type);
    }
    for (const GiftSpot& g : w.gifts) f.bytes(&g, sizeof g);
    // The records other parts of the game read: block columns and paths, roofs, ore blocks, the light lists
    // the bake read, the datacenter's frame and the RAM room's moving parts.
    for (const auto& [c, h] : w.vox_h) {
        // The map iterates in cell order, so the order in which columns were written does not
        // matter.
        const int row[3] = {c.first, c.second, h};
        f.bytes(row, sizeof row);
    }
    for (const MeadowWorld::Cell& c : w.blocks().vpath()) f.bytes(&c, sizeof c);
    for (const RoomRoof& r : w.blocks().rooms) f.bytes(&r.rect, sizeof r.rect);
    for (const OreBlock& o : w.blocks().ore_blocks) {
        f.bytes(&o.pos, sizeof o.pos);
        const int ki[2] = {o.kind, o.i};
        f.bytes(ki, sizeof ki);
    }
    f.bytes(&w.blocks().ore_pos, sizeof w.blocks().ore_pos);
    for (const BakedLamp& l : w.dc_lamps) {
        f.bytes(&l.pos, sizeof l.pos);
        f.bytes(&l.col, sizeof l.col);
        f.bytes(&l.energy, sizeof l.energy);
    }
    f.vec(w.torches);
    f.vec(w.pool_r);
    const int dc_b = w.datacenter().biome();
    f.bytes(&dc_b, sizeof dc_b);
    f.vec(w.datacenter().sector());
    f.bytes(&w.datacenter().ram_pos, sizeof w.datacenter().ram_pos);
    for (const RamTable& t : w.datacenter().ram_tables) {
        f.bytes(&t.pos, sizeof t.pos);
        f.bytes(&t.yaw, sizeof t.yaw);
    }
    const glm::vec3 head[2] = {w.datacenter().ram_mouth, w.datacenter().ram_jaw_hinge()};
    f.bytes(head, sizeof head);
    // Read last, after coin_spots() has run. It exposes a step that drew a different count of
    // random numbers even where the geometry came out equal.
    const uint64_t rng = w.rng.get_state();
    f.bytes(&rng, sizeof rng);
    return f.h;
}
