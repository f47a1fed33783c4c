#include "kits/BackpackModels.h"

#include <cmath>

#include "engine/core/PortableMath.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"

namespace {

using glm::vec3;
using glm::vec4;

}  // namespace

void BackpackModels::build(Batcher& b, std::string_view model, glm::vec4 col) {
    using Fn = void (*)(Batcher&, vec4);
    static constexpr std::array<Fn, 12> FNS = {&_satchel, &_sack,  &_rucksack, &_case, &_chest, &_jet,
                                               &_crystal, &_wings, &_vault,    &_core, &_rift,  &_galaxy};
    _straps(b, col);
    for (size_t i = 0; i < MODELS.size(); ++i) {
        if (MODELS[i] == model) {
            FNS[i](b, col);
            return;
        }
    }
    _satchel(b, col);
}

void BackpackModels::_straps(Batcher& b, glm::vec4 col) {
    for (float s : {-1.0f, 1.0f})
        Place::box(b, {0.17f * s, 0.05f, -0.02f}, {0.07f, 0.42f, 0.05f}, ColorOps::darken(col, 0.4f));
}

void BackpackModels::_satchel(Batcher& b, vec4 col) {
    Place::box(b, {0, 0, 0.14f}, {0.4f, 0.34f, 0.2f}, col);
    Place::box(b, {0, 0.1f, 0.25f}, {0.42f, 0.18f, 0.05f}, ColorOps::darken(col, 0.2f), {0.2f, 0, 0});
    Place::box(b, {0, 0.04f, 0.28f}, {0.07f, 0.06f, 0.02f}, ColorOps::hex("ffd23f"));
}

void BackpackModels::_sack(Batcher& b, vec4 col) {
    Place::sph(b, 8, 6, {0, 0, 0.2f}, {0.28f, 0.3f, 0.24f}, col);
    Place::cyl(b, 8, {0, 0.3f, 0.2f}, {0.1f, 0.08f, 0.1f}, ColorOps::darken(col, 0.3f));
    Place::cyl(b, 10, {0, 0, 0.43f}, {0.1f, 0.02f, 0.1f}, ColorOps::hex("ffd23f"), {PI / 2, 0, 0});
}

void BackpackModels::_rucksack(Batcher& b, vec4 col) {
    Place::box(b, {0, 0.02f, 0.17f}, {0.44f, 0.5f, 0.26f}, col);
    Place::box(b, {0, 0.28f, 0.17f}, {0.46f, 0.08f, 0.28f}, ColorOps::darken(col, 0.25f));
    Place::box(b, {0, -0.06f, 0.32f}, {0.3f, 0.2f, 0.08f}, ColorOps::darken(col, 0.12f));
    Place::cyl(b, 8, {0, 0.36f, 0.17f}, {0.08f, 0.5f, 0.08f}, ColorOps::hex("8a5a2e"), {0, 0, PI / 2});
}

void BackpackModels::_case(Batcher& b, vec4 col) {
    Place::box(b, {0, 0.02f, 0.17f}, {0.46f, 0.5f, 0.24f}, col);
    for (float y : {-0.18f, 0.22f})
        Place::box(b, {0, y, 0.17f}, {0.48f, 0.05f, 0.26f}, ColorOps::darken(col, 0.35f));
    Place::box(b, {0, 0.02f, 0.3f}, {0.1f, 0.12f, 0.03f}, ColorOps::lighten(col, 0.5f));
}

void BackpackModels::_chest(Batcher& b, vec4 col) {
    const vec4 gold = ColorOps::hex("ffd23f");
    Place::box(b, {0, -0.02f, 0.18f}, {0.5f, 0.36f, 0.28f}, col);
    Place::cyl(b, 10, {0, 0.16f, 0.18f}, {0.14f, 0.5f, 0.14f}, ColorOps::darken(col, 0.15f), {0, 0, PI / 2});
    for (float s : {-1.0f, 1.0f}) Place::box(b, {0.2f * s, 0.05f, 0.18f}, {0.05f, 0.5f, 0.3f}, gold);
    Place::box(b, {0, 0.08f, 0.33f}, {0.09f, 0.11f, 0.03f}, gold);
    for (int k = 0; k < 4; ++k) {
        const float fk = static_cast<float>(k);
        Place::cyl(b, 8, {-0.15f + 0.1f * fk, 0.27f, 0.12f + 0.06f * static_cast<float>(k % 2)},
                   {0.06f, 0.02f, 0.06f}, gold, {0.3f * fk, 0, 0.4f});
    }
}

void BackpackModels::_jet(Batcher& b, vec4 col) {
    Place::box(b, {0, 0.02f, 0.12f}, {0.3f, 0.4f, 0.12f}, ColorOps::hex("4a4f63"));
    for (float x : {-0.15f, 0.15f}) {
        Place::cyl(b, 8, {x, 0.02f, 0.24f}, {0.11f, 0.55f, 0.11f}, col);
        Place::cyl(b, 8, {x, 0.36f, 0.24f}, {0.11f, 0.16f, 0.11f}, ColorOps::lighten(col, 0.3f), vec3(0.0f),
                   0.0f);
        Place::cyl(b, 8, {x, -0.3f, 0.24f}, {0.08f, 0.1f, 0.08f}, ColorOps::hex("2a2a35"), vec3(0.0f), 0.6f);
        Place::cyl(b, 6, {x, -0.43f, 0.24f}, {0.07f, 0.18f, 0.07f}, ColorOps::hex("ffb347"), {PI, 0, 0},
                   0.0f);
    }
}

void BackpackModels::_crystal(Batcher& b, vec4 col) {
    Place::box(b, {0, -0.05f, 0.14f}, {0.4f, 0.3f, 0.18f}, ColorOps::hex("5a6378"));
    const float shards[4][4] = {{0, 0.25f, 0.18f, 0.5f},
                                {-0.14f, 0.15f, 0.22f, 0.34f},
                                {0.15f, 0.18f, 0.2f, 0.38f},
                                {0.05f, 0.1f, 0.3f, 0.26f}};
    for (const auto& s : shards) {
        const float x = s[0], y = s[1], z = s[2], w = s[3];
        Place::sph(b, 4, 2, {x, y, z}, {0.08f, w / 2, 0.08f}, ColorOps::lighten(col, 0.1f + y),
                   {0.2f * x, 3 * x, -x});
    }
}

void BackpackModels::_wings(Batcher& b, vec4 col) {
    Place::sph(b, 6, 4, {0, 0.02f, 0.14f}, {0.16f, 0.22f, 0.12f}, ColorOps::darken(col, 0.2f));
    for (float s : {-1.0f, 1.0f}) {
        for (int k = 0; k < 4; ++k) {
            const float fk = static_cast<float>(k);
            const float len = 0.6f - 0.1f * fk;
            const float a = s * (0.35f + 0.32f * fk);
            const vec3 d = glm::normalize(vec3(pm::sin(a), 0.55f * pm::cos(a) + 0.25f, 0.25f));
            Place::sph(b, 6, 3, vec3(0.05f * s, 0.12f, 0.2f) + d * (len / 2), {0.06f, len / 2, 0.03f},
                       k % 2 == 0 ? col : ColorOps::lighten(col, 0.3f), {0.4f, 0, -a});
        }
    }
}

void BackpackModels::_vault(Batcher& b, vec4 col) {
    Place::box(b, {0, 0.02f, 0.18f}, {0.48f, 0.52f, 0.3f}, col);
    Place::cyl(b, 14, {0, 0.02f, 0.34f}, {0.17f, 0.04f, 0.17f}, ColorOps::darken(col, 0.3f), {PI / 2, 0, 0});
    for (int k = 0; k < 4; ++k) {
        const float a = 2 * PI * static_cast<float>(k) / 4.0f + 0.4f;
        Place::box(b, {0.1f * pm::cos(a), 0.02f + 0.1f * pm::sin(a), 0.37f}, {0.14f, 0.03f, 0.03f},
                   ColorOps::hex("eef2f5"), {0, 0, a});
    }
}

void BackpackModels::_core(Batcher& b, vec4 col) {
    const vec4 frame = ColorOps::hex("3a3f4d");
    for (float y : {-0.2f, 0.24f}) Place::cyl(b, 8, {0, y, 0.2f}, {0.22f, 0.06f, 0.22f}, frame);
    for (int k = 0; k < 4; ++k) {
        const float a = 2 * PI * static_cast<float>(k) / 4.0f + PI / 4;
        Place::box(b, {0.17f * pm::cos(a), 0.02f, 0.2f + 0.17f * pm::sin(a)}, {0.04f, 0.44f, 0.04f}, frame);
    }
    Place::sph(b, 8, 6, {0, 0.02f, 0.2f}, {0.15f, 0.2f, 0.15f}, col);
}

void BackpackModels::_rift(Batcher& b, vec4 col) {
    const vec3 c(0, 0.05f, 0.24f), rot(0.6f, 0.7f, 0.3f);
    Place::box(b, c, vec3(0.3f), col, rot);
    Place::box(b, c, vec3(0.18f), ColorOps::lighten(col, 0.5f), rot);
    for (int k = 0; k < 4; ++k) {
        const float a = 2 * PI * static_cast<float>(k) / 4.0f;
        Place::sph(b, 4, 2, {0.3f * pm::cos(a), 0.05f + 0.3f * pm::sin(a), 0.24f}, {0.04f, 0.12f, 0.04f},
                   ColorOps::lighten(col, 0.3f), {0, 0, a + PI / 2});
    }
}

void BackpackModels::_galaxy(Batcher& b, vec4 col) {
    Place::sph(b, 10, 7, {0, 0.05f, 0.24f}, vec3(0.24f), col);
    const glm::mat3 tilt(Low::xf(vec3(0.0f), vec3(PI / 2 - 0.4f, 0, 0)));
    for (int i = 0; i < 18; ++i) {
        const float a = 2 * PI * static_cast<float>(i) / 18.0f;
        const vec3 p = tilt * vec3(0.36f * pm::cos(a), 0, 0.36f * pm::sin(a)) + vec3(0, 0.05f, 0.24f);
        const bool big = i % 3 == 0;
        Place::sph(b, 4, 2, p, vec3(big ? 0.05f : 0.03f), big ? vec4(1.0f) : ColorOps::lighten(col, 0.5f),
                   {a, a, 0});
    }
}
