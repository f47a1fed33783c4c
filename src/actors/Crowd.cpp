/*
 * Rebuilds the picture of the remote players each frame by handing every figure's part transforms
 * to shared instanced sets. update empties all sets, then takes the shown figures one by one,
 * looks up the mesh keys of their outfit and appends each part node's transform to the set of its
 * key. Sets are made on first use and kept afterwards; one that gets no instance in a frame is
 * only hidden. The figures' nodes must already be posed, since their transforms are read here.
 */
#include "actors/Crowd.h"

#include <algorithm>

#include "actors/PartMeshes.h"
#include "actors/Player.h"
#include "engine/render/Mesh.h"
#include "kits/Low.h"

using namespace engine;

Crowd::Crowd() : Node3D("Crowd") {}

MultiMeshInstance3D* Crowd::set_for(const std::string& key) const {
    auto it = _sets.find(key);
    return it == _sets.end() ? nullptr : it->second;
}

int Crowd::drawn_sets() const {
    int n = 0;
    for (const auto& [k, mm] : _sets) n += mm->visible && mm->visible_count > 0 ? 1 : 0;
    return n;
}

// Null means the key has no drawable mesh; as nothing is stored for it, the next call asks for the
// mesh again.
MultiMeshInstance3D* Crowd::_fetch(const std::string& key, int need) {
    MultiMeshInstance3D* mm = set_for(key);
    if (!mm) {
        std::shared_ptr<Mesh> mesh = Player::shared_mesh(key);
        // A key whose row is gone from the tables gives no mesh: nothing to draw, no set made.
        if (!mesh || mesh->surface_count() == 0) return nullptr;
        mm = add<MultiMeshInstance3D>();
        mm->name = key;
        mm->mesh = mesh;
        // Dozens of figures cast at once; the map blurs the faces the stand-in leaves out.
        std::shared_ptr<Mesh> caster = PartMeshes::caster(key);
        if (caster && caster->surface_count() > 0) mm->shadow_mesh = caster;
        mm->material_override = Low::plain_material();
        mm->set_instance_count(START_CAPACITY);
        mm->visible_count = 0;
        _sets[key] = mm;
    }
    int cap = mm->instance_count();
    if (cap < need) {
        // The resize must not cost the instances already placed this frame, so their transforms
        // are saved and written back, and all colours are set to white. With 9 figures a leg set
        // needs 18, so a capacity of 16 grows to max(18, 32) = 32.
        int shown = std::max(mm->visible_count, 0);
        std::vector<glm::mat4> keep(static_cast<size_t>(shown));
        for (int i = 0; i < shown; ++i) keep[size_t(i)] = mm->instance(i).transform;
        mm->set_instance_count(std::max(need, 2 * cap));
        for (int i = 0; i < mm->instance_count(); ++i) mm->set_color(i, glm::vec4(1.0f));
        for (int i = 0; i < shown; ++i) mm->set_transform(i, keep[size_t(i)]);
        mm->visible_count = shown;
    }
    return mm;
}

const Crowd::Parts& Crowd::_parts(const Player& p) {
    const std::array<int, 4> look = p.look();
    const int m = p.magnet_index(), b = p.bag_index();
    // An index below 0 leaves its key list empty, so that part draws nothing. Map entries stay put
    // when others are added, so the returned reference outlives later looks.
    auto [it, fresh] = _looks.try_emplace({look[0], look[1], look[2], look[3], m, b});
    if (fresh) {
        Parts& parts = it->second;
        parts.body = p.body_keys();
        parts.legs = p.leg_keys();
        parts.arm_l = p.arm_keys();
        parts.arm_r = p.arm_r_keys();
        if (m >= 0) parts.magnet = {"magnet" + std::to_string(m)};
        if (b >= 0) parts.pack = {"pack" + std::to_string(b)};
    }
    return it->second;
}

void Crowd::update(const std::vector<Player*>& remotes) {
    int n = 0;
    for (Player* p : remotes) n += p && p->shown ? 1 : 0;
    // Each set's visible count is also where its next instance goes.
    for (auto& [k, mm] : _sets) mm->visible_count = 0;
    const glm::mat4 to_local = glm::inverse(global_transform());
    auto put = [&](const std::vector<std::string>& keys, Node3D* node) {
        if (!node) return;
        glm::mat4 xf = to_local * node->global_transform();
        for (const std::string& key : keys) {
            // Both legs of a figure go into the same sets, hence room for two instances per shown
            // figure.
            MultiMeshInstance3D* mm = _fetch(key, 2 * n);
            if (!mm || mm->visible_count >= mm->instance_count()) continue;
            mm->set_transform(mm->visible_count, xf);
            ++mm->visible_count;
        }
    };
    for (Player* p : remotes) {
        if (!p || !p->shown || !p->model) continue;
        const Parts& parts = _parts(*p);
        put(parts.body, p->body);
        put(parts.legs, p->leg_l);
        put(parts.legs, p->leg_r);
        put(parts.arm_l, p->arm_l);
        put(parts.arm_r, p->arm_r);
        put(parts.magnet, p->magnet_root);
        put(parts.pack, p->pack_root);
    }
    for (auto& [k, mm] : _sets) mm->visible = mm->visible_count > 0;
}
