/*
 * Runs a gift through its cycle: available, hidden for a cooldown, then popping back in. touches
 * only answers whether the player is in reach; the caller acts on it and starts the cooldown with
 * hide_for, and process brings the gift back once the clock passes the stored time. While pending
 * is set the gift neither counts as touched nor comes back by itself. The meshes and the glow
 * material are built once and shared by all gifts, so a change to one of them shows on every gift.
 */
#include "actors/Gift.h"

#include <algorithm>
#include <cmath>

#include "actors/CoinField.h"
#include "engine/core/Clock.h"
#include "engine/render/Material.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"

using namespace engine;

namespace {}

Gift::Gift() : Node3D("Gift") {}

std::shared_ptr<Mesh> Gift::shared_mesh() {
    static std::shared_ptr<Mesh> mesh;
    if (mesh) return mesh;
    const glm::vec4 red = ColorOps::hex("e83a3f"), gold = ColorOps::hex("ffd23f");
    Batcher b;
    auto cube = [&](glm::vec3 c, glm::vec3 s, glm::vec4 col) { b.add(Low::box(), Low::xf(c, {}, s), col); };
    cube({0, 0.3f, 0}, {0.62f, 0.56f, 0.62f}, red);
    cube({0, 0.6f, 0}, {0.7f, 0.12f, 0.7f}, ColorOps::darken(red, 0.12f));
    // The ribbons are 0.02 wider than the faces they cross, 0.64 against 0.62 and 0.72 against
    // 0.7, so they stand 0.01 proud and do not share a plane with the box.
    cube({0, 0.33f, 0}, {0.16f, 0.62f, 0.64f}, gold);
    cube({0, 0.33f, 0}, {0.64f, 0.62f, 0.16f}, gold);
    cube({0, 0.6f, 0}, {0.17f, 0.14f, 0.72f}, gold);
    cube({0, 0.6f, 0}, {0.72f, 0.14f, 0.17f}, gold);
    b.add(Low::sph(8, 5), Low::xf({0.15f, 0.76f, 0}, {0, 0, -0.6f}, {0.17f, 0.11f, 0.09f}), gold);
    b.add(Low::sph(8, 5), Low::xf({-0.15f, 0.76f, 0}, {0, 0, 0.6f}, {0.17f, 0.11f, 0.09f}), gold);
    b.add(Low::sph(6, 4), Low::xf({0, 0.72f, 0}, {}, {0.08f, 0.07f, 0.08f}), ColorOps::darken(gold, 0.15f));
    mesh = b.commit();
    return mesh;
}

std::shared_ptr<Mesh> Gift::ring_mesh() {
    static std::shared_ptr<Mesh> mesh;
    if (mesh) return mesh;
    // A torus between radii 0.5 and 0.62: 32 segments around, 4 around the tube.
    const int seg = 32, tube = 4;
    const float R = 0.56f, r = 0.06f;
    auto at = [&](int i, int j) {
        // The modulo makes the last segment reuse the first one's exact points, so the ring closes
        // without a gap.
        float a = 2 * PI * float(i % seg) / seg, b = 2 * PI * float(j % tube) / tube;
        float rr = R + r * std::cos(b);
        return glm::vec3(rr * std::cos(a), r * std::sin(b), rr * std::sin(a));
    };
    auto centre = [&](int i) {
        float a = 2 * PI * float(i % seg) / seg;
        return glm::vec3(R * std::cos(a), 0, R * std::sin(a));
    };
    Batcher b;
    for (int i = 0; i < seg; ++i)
        for (int j = 0; j < tube; ++j) {
            glm::vec3 p0 = at(i, j), p1 = at(i + 1, j), p2 = at(i + 1, j + 1), p3 = at(i, j + 1);
            // Points from the middle of the tube to the middle of the face, so mid + out lies on
            // the outer side of the quad.
            glm::vec3 out = (p0 + p2) * 0.5f - (centre(i) + centre(i + 1)) * 0.5f;
            glm::vec3 mid = (p0 + p2) * 0.5f;
            b.quad(p0, p1, p2, p3, glm::vec4(1.0f), mid + out);
        }
    mesh = b.commit();
    return mesh;
}

std::shared_ptr<Material> Gift::glow_material() {
    static std::shared_ptr<Material> m;
    if (!m) m = Material::additive(glm::vec4(1.0f, 0.85f, 0.3f, 0.5f));
    return m;
}

void Gift::enter_tree() {
    // The parts are added on the first entry only; entering the tree again just puts the gift back
    // on its base. Call set_base before that, as the node's position is taken from it here.
    if (!_box) {
        _box = add<MeshInstance3D>(shared_mesh());
        _box->name = "Box";
        _box->material_override = Low::plain_material();
        _glow = add<MeshInstance3D>(ring_mesh());
        _glow->name = "Glow";
        _glow->cast_shadow = false;
        _glow->material_override = glow_material();
        _glow->position = glm::vec3(0, 0.05f, 0);
        _glow->scale = glm::vec3(1, 0.2f, 1);
        _box->position = glm::vec3(0, 0.15f, 0);
    }
    position = base;
}

bool Gift::touches(glm::vec3 player_pos) const {
    if (!available || pending) return false;
    // Compares a point 0.6 above the player's position with one 0.5 above the base, so the bobbing
    // has no effect. The limit is 0.8 + 0.4 = 1.2; on level ground that is a little under 1.2
    // sideways.
    return glm::distance(player_pos + glm::vec3(0, 0.6f, 0), base + glm::vec3(0, 0.5f, 0)) < TOUCH_R + 0.4f;
}

void Gift::set_available(bool v) {
    available = v;
    pending = false;
    visible = v;
    if (v) {
        _pop = 0.0;
        scale = glm::vec3(0.2f);
    } else {
        _pop = -1.0;
    }
}

void Gift::hide_for(double seconds) {
    available = false;
    pending = false;
    visible = false;
    _pop = -1.0;
    // The end is a time on the engine clock, not a sum of frame steps.
    _ready_at = engine::clock().now() + seconds;
}

void Gift::process(double dt) {
    _t += dt;
    if (!available) {
        if (!pending && engine::clock().now() >= _ready_at) set_available(true);
        return;
    }
    if (_pop >= 0.0) {
        _pop += dt;
        float k = float(std::min(_pop / POP_TIME, 1.0));
        // Grows from the 0.2 set by set_available; with the curve's peak near 1.10 the gift swells
        // to about 1.08 on the way.
        scale = glm::vec3(0.2f + 0.8f * CoinField::pop_curve(k));
        if (k >= 1.0f) _pop = -1.0;
    }
    if (!_box) return;
    float t = float(_t);
    // The box bobs between 0.07 and 0.23 above the base.
    _box->position.y = 0.15f + 0.08f * std::sin(2.2f * t);
    _box->rotation.y = std::fmod(1.1f * t, 2 * PI);
    float p = 1.0f + 0.08f * std::sin(3.0f * t);
    _glow->scale = glm::vec3(p, 0.2f, p);
}
