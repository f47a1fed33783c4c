#include "worlds/MeadowDigest.h"

#include <cstring>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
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
        const uint64_t n = v.size();
        bytes(&n, sizeof n);
        if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
    }
};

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
    for (const auto& c : n.children()) walk(*c, f);
}

}  // namespace

uint64_t MeadowDigest::of(MeadowWorld& w) {
    Fnv f;
    walk(w, f);
    for (int i = 0; i < w.collision->shape_count(); ++i) {
        const engine::CollisionShape& s = w.collision->shape(i);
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
    return f.h;
}
