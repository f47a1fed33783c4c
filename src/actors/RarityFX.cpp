/*
 * Builds an item's rarity decoration from shared meshes and animates it from a single clock.
 * Entering the tree creates the parts once, according to rarity, colour and radius, so these have
 * to be set before the node is added. Each part goes through one helper that also records its
 * material. The frame step then sets scales and rotations as functions of the clock, and from
 * rarity 5 recolours the recorded materials.
 */
#include "actors/RarityFX.h"

#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"

namespace {

// The surface carries no material of its own; _part supplies one as an override, which lets
// effects of different colours share a mesh.
std::shared_ptr<engine::Mesh> mesh_of(engine::MeshData d) {
    auto m = engine::Mesh::make();
    m->add_surface(std::move(d), nullptr);
    return m;
}

glm::vec4 with_alpha(glm::vec4 c, float a) {
    return {c.r, c.g, c.b, a};
}

}  // namespace

RarityFX::RarityFX() : engine::Node3D("RarityFX") {}

// Made on the first call and then handed to every effect, so altering the returned mesh would
// alter them all.
std::shared_ptr<engine::Mesh> RarityFX::gem_mesh() {
    static auto m = mesh_of(engine::primitives::sphere(0.06f, 6, 3));
    return m;
}
std::shared_ptr<engine::Mesh> RarityFX::ball_mesh() {
    static auto m = mesh_of(engine::primitives::sphere(1.0f, 12, 6));
    return m;
}
std::shared_ptr<engine::Mesh> RarityFX::halo_mesh() {
    static auto m = mesh_of(engine::primitives::torus(0.92f, 1.0f, 32, 4));
    return m;
}

int RarityFX::gem_count(int r) {
    if (r < 3) return 0;
    if (r == 3) return 2;
    if (r == 4) return 4;
    return 6;
}

// Plain HSV to RGB conversion. At t = 1 the hue is 0.15, so hh is 0.9 in sector 0 with f = 0.9,
// and the result is (1, 0.94, 0.4).
glm::vec4 RarityFX::rainbow(double t) {
    double h = std::fmod(0.15 * t, 1.0);
    if (h < 0.0) h += 1.0;
    const double s = 0.6, v = 1.0;
    double hh = h * 6.0;
    // The remainder covers a hue that rounds up to exactly 1, which would otherwise give sector 6.
    int i = int(std::floor(hh)) % 6;
    double f = hh - std::floor(hh);
    double p = v * (1 - s), q = v * (1 - s * f), u = v * (1 - s * (1 - f));
    double r = v, g = u, b = p;
    switch (i) {
        case 0:
            r = v, g = u, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = u;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = u, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
    }
    return {float(r), float(g), float(b), 1.0f};
}

// Each call needs a material of its own, since process changes colours through _mats while keeping
// each part's alpha.
engine::MeshInstance3D* RarityFX::_part(engine::Node3D* parent, std::shared_ptr<engine::Mesh> mesh,
                                        std::shared_ptr<engine::Material> mat) {
    auto* mi = parent->add<engine::MeshInstance3D>(std::move(mesh));
    mi->cast_shadow = false;
    mi->material_override = mat;
    _mats.push_back(std::move(mat));
    return mi;
}

void RarityFX::enter_tree() {
    // Leaving and entering the tree again keeps the existing parts instead of adding a second set.
    if (_made) return;
    _made = true;
    const float r = radius;
    if (rarity >= 2) {
        glow = _part(this, ball_mesh(), engine::Material::additive(with_alpha(color, 0.35f)));
        glow->name = "glow";
        glow->scale = glm::vec3(r * 0.35f);
    }
    if (rarity >= 5) {
        aura = _part(this, ball_mesh(), engine::Material::additive(with_alpha(color, 0.12f)));
        aura->name = "aura";
        aura->scale = glm::vec3(r * 1.3f);
    }
    if (rarity >= 4) {
        glm::vec4 c = with_alpha(ColorOps::mix(color, glm::vec4(1.0f), 0.3f), 0.6f);
        halo = _part(this, halo_mesh(), engine::Material::additive(c));
        halo->name = "halo";
        halo->scale = {1.1f * r, 0.3f * r, 1.1f * r};
        halo->rotation = {0.5f, 0.0f, 0.2f};
    }
    int n = gem_count(rarity);
    if (n > 0) {
        orbit = add<engine::Node3D>("orbit");
        orbit->rotation = {0.35f, 0.0f, 0.15f};
        glm::vec4 gc = ColorOps::lighten(color, 0.35f);
        gc.a = 1.0f;
        for (int i = 0; i < n; ++i) {
            auto mat = engine::Material::unshaded_color(gc);
            mat->blend = engine::BlendMode::OPAQUE;
            auto* g = _part(orbit, gem_mesh(), mat);
            float a = float(TAU_D * i / n);
            g->name = "gem";
            // Spreads the gems evenly round a circle with a slight wave in height. With 6 gems,
            // number 1 sits at 60 degrees, 0.13 up before scaling by the radius. The gems' own
            // size does not follow the radius.
            g->position = glm::vec3(std::cos(a), 0.15f * std::sin(2.0f * a), std::sin(a)) * r * 1.15f;
            gems.push_back(g);
        }
    }
}

void RarityFX::process(double dt) {
    // A zero, negative or non-finite step leaves the clock still, and a long stall counts as 10 s
    // at most.
    if (std::isfinite(dt) && dt > 0.0) _clock += std::min(dt, 10.0);
    const float t = float(_clock);
    const float r = radius;
    // Computed from the clock rather than added up, so the size cannot drift; it swings between
    // 0.29 and 0.41 of the radius.
    if (glow) glow->scale = glm::vec3(r * (0.35f + 0.06f * std::sin(4.0f * t)));
    if (aura) aura->scale = glm::vec3(r * (1.3f + 0.12f * std::sin(2.0f * t)));
    if (halo) halo->rotation = {0.5f + 0.2f * std::sin(t), 1.5f * t, 0.2f};
    if (orbit) orbit->rotation = {0.35f, 2.2f * t, 0.15f};
    if (rarity >= 5) {
        glm::vec4 c = rainbow(_clock);
        for (auto& m : _mats) m->albedo = {c.r, c.g, c.b, m->albedo.a};
    }
}
