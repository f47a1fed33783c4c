#pragma once
// The faceted unit shapes (box, cylinder or cone, sphere or dome) cached for the whole run, the placement
// transform, and the two materials that every committed mesh shares.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/MeshData.h"
#include "kits/FacetShape.h"

namespace engine {
struct Material;
}

class Low {
public:
    // The world material (program shaders/world) set on every committed batch, one for the whole run.
    static std::shared_ptr<engine::Material> material();
    // The plain material (program shaders/plain) that characters, items, pets and coins take as a
    // whole-object override, one for the whole run.
    static std::shared_ptr<engine::Material> plain_material();

    // The cube from -0.5 to +0.5 on every axis, 12 triangles; key "box".
    static const FacetShape& box();
    // Height 1 centred on the origin, bottom radius 1, top radius `top`, `seg` sides; key "cyl%d_%.2f".
    static const FacetShape& cyl(int seg, float top = 1.0f);
    // cyl(seg) without the faces of its base, which face down: for a shape that stands on another and is
    // only seen from above (a coin in a stack), where they are never drawn nor win the shadow map's depth.
    // The kept faces are cyl(seg)'s, brightness included; key "cyl%d_1.00_standing".
    static const FacetShape& cyl_standing(int seg);
    // Radius 1 with `rings` + 1 latitude bands of `seg` quads, or the dome (flat base at y 0, top at y 1).
    static const FacetShape& sph(int seg, int rings, bool hemi = false);

    // Scale, then turn by Ry(rot.y) Rx(rot.x) Rz(rot.z), then move by pos.
    static glm::mat4 xf(glm::vec3 pos, glm::vec3 rot = glm::vec3(0.0f), glm::vec3 scl = glm::vec3(1.0f));

    // Faceting of a source triangle list (positions with smooth outward normals), three corners at a time:
    // no-area triangles dropped, face normals turned outward, one brightness draw per kept triangle.
    static FacetShape _flatten(const engine::MeshData& source, uint32_t seed, float jitter = 0.07f);

    // The smooth-normal source meshes the unit shapes are faceted from, clockwise seen from outside.
    static engine::MeshData _source_box();
    static engine::MeshData _source_cyl(int seg, float top);
    static engine::MeshData _source_sph(int seg, int rings, bool hemi);

    // The cache keys made so far, and one cached shape by key (nullptr when not made).
    static std::vector<std::string> keys();
    static const FacetShape* find(std::string_view key);

private:
    static std::map<std::string, FacetShape, std::less<>>& _shapes();
};
