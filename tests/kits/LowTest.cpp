/*
 * Checks the shared unit shapes and the transform that places them. A request such as cyl or sph
 * forms a text key, and the first one with that key builds the shape: a _source function gives
 * smooth triangles, and _flatten drops the empty ones and gives each remaining face one normal and
 * one brightness factor. Later requests return the same object, which find and keys also expose.
 * The cache outlives a single test, so which request comes first can matter. Factors come from a
 * seeded sequence, one draw per kept face, so the seed and the order of faces are part of the
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Hash.h"
#include "kits/BackpackModels.h"
#include "kits/Low.h"
#include "kits/MagnetModels.h"
#include "kits/OutfitModels.h"
#include "kits/PetModels.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

glm::vec3 apply(const glm::mat4& m, glm::vec3 p) {
    // The w of 1 makes the translation count; with 0 only rotation and scale would act.
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

bool near3(glm::vec3 a, glm::vec3 b, float eps = 1e-5f) {
    return glm::length(a - b) <= eps;
}

// Build every model so the cache holds every key the game's builders ask for.
void build_everything() {
    const glm::vec4 a(0.8f, 0.3f, 0.2f, 1.0f), c(0.2f, 0.4f, 0.9f, 1.0f);
    // The batch itself is thrown away. The calls are made for the cache entries they leave behind.
    Batcher b;
    for (auto m : MagnetModels::MODELS) MagnetModels::build(b, m, a, c);
    for (auto m : BackpackModels::MODELS) BackpackModels::build(b, m, a);
    for (auto h : OutfitModels::HATS) OutfitModels::hat(b, h, a);
    for (auto s : OutfitModels::SHOES) OutfitModels::shoe(b, s, a);
    OutfitModels::body(b);
    OutfitModels::arm(b);
    OutfitModels::shirt(b, a);
    OutfitModels::pants_top(b, a);
    OutfitModels::pants_leg(b, a);
    OutfitModels::leg(b);
    PetModels::chest(b, a);
    for (const char* kind : {"quad", "bird", "frog", "whale", "blob"}) {
        // Many optional parts are switched on together, so that shapes used only behind an option
        // reach the cache too.
        engine::Json all = {{"kind", kind},      {"boxy", false},   {"stripes", true},  {"face", true},
                            {"mouth", true},     {"spikes", true},  {"crystals", true}, {"antlers", true},
                            {"horns", true},     {"horn", true},    {"mane", true},     {"beanie", "ff0000"},
                            {"collar", true},    {"bonk", true},    {"nut", true},      {"moon", true},
                            {"flame", true},     {"tuft", true},    {"rainbow", true},  {"crown", true},
                            {"glow", true},      {"patches", true}, {"stars", true},    {"tail", "squirrel"},
                            {"wings", "feather"}};
        PetModels::build(b, all);
    }
}

}  // namespace

TEST(Low, BoxIsTwelveAxisTrianglesWithSmallBrightnessSpread) {
    const FacetShape& s = Low::box();
    ASSERT_EQ(s.triangle_count(), 12u);
    ASSERT_EQ(s.n.size(), s.v.size());
    ASSERT_EQ(s.k.size(), s.v.size());
    std::set<std::tuple<int, int, int>> normals;
    for (size_t i = 0; i < s.v.size(); ++i) {
        const glm::vec3 n = s.n[i];
        // Rounding to integers makes equal directions compare equal in the set, so tiny float
        // differences cannot raise the count above six.
        normals.insert({static_cast<int>(std::lround(n.x)), static_cast<int>(std::lround(n.y)),
                        static_cast<int>(std::lround(n.z))});
        // For a unit vector the absolute components add up to 1 only along an axis; a diagonal
        // such as (0.707, 0.707, 0) would give 1.414.
        EXPECT_NEAR(std::abs(n.x) + std::abs(n.y) + std::abs(n.z), 1.0f, 1e-6f);
        EXPECT_GE(s.k[i], 0.97f);
        EXPECT_LE(s.k[i], 1.03f);
        for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(std::abs(s.v[i][a]), 0.5f);
    }
    EXPECT_EQ(normals.size(), 6u);
    // Compares addresses: a second request returns the cached object, not an equal copy.
    EXPECT_EQ(&Low::box(), &s);
    EXPECT_EQ(Low::find("box"), &s);
}

TEST(Low, SquarePyramidDropsNoAreaTrianglesWithoutDrawing) {
    const FacetShape& s = Low::cyl(4, 0.0f);
    // A full four-sided cylinder has 16 triangles. With a top radius of 0, one triangle of each
    // side and the four of the top cap collapse, which leaves 8.
    ASSERT_EQ(s.triangle_count(), 8u);  // 4 sides + 4 bottom-cap triangles
    std::set<std::pair<int, int>> base;
    for (const auto& v : s.v) {
        if (v.y > 0.0f) {
            EXPECT_TRUE(near3(v, {0, 0.5f, 0}));
        } else {
            EXPECT_FLOAT_EQ(v.y, -0.5f);
            // Skips the centre of the bottom cap, which lies on the axis, so that the set holds
            // ring corners only.
            if (glm::length(glm::vec2(v.x, v.z)) > 0.5f)
                base.insert({static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.z))});
        }
    }
    EXPECT_EQ(base, (std::set<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
    // One draw per kept triangle only: the same factors as faceting a source without the empty ones.
    engine::MeshData src = Low::_source_cyl(4, 0.0f), kept;
    for (size_t t = 0; t < src.positions.size(); t += 3) {
        const glm::vec3 n =
            glm::cross(src.positions[t + 1] - src.positions[t], src.positions[t + 2] - src.positions[t]);
        // Leaves out triangles without area before faceting, in the same order as the source. If
        // _flatten spent a draw on an empty triangle, the factors after it would shift and the
        // comparison below would fail.
        if (glm::dot(n, n) < 1e-10f) continue;
        for (int i = 0; i < 3; ++i) {
            kept.positions.push_back(src.positions[t + i]);
            kept.normals.push_back(src.normals[t + i]);
        }
    }
    // The seed is the hash of the shape's key, so the text has to match the cached key exactly,
    // both decimals included.
    EXPECT_EQ(Low::_flatten(kept, engine::hash32("cyl4_0.00")).k, s.k);
}

TEST(Low, CylinderKeysHoldSidesAndTwoDecimalsOfTop) {
    const FacetShape& c3 = Low::cyl(3);
    const FacetShape& c4 = Low::cyl(4);
    EXPECT_NE(&c3, &c4);
    EXPECT_EQ(Low::find("cyl3_1.00"), &c3);
    EXPECT_EQ(Low::find("cyl4_1.00"), &c4);
    EXPECT_EQ(c3.triangle_count(), 12u);
    EXPECT_EQ(c4.triangle_count(), 16u);
    std::vector<float> k3, k4;
    // Takes one factor per triangle, since the three corners share it. Twelve triangles are all
    // that the three-sided cylinder has, so only the first 12 of the other's 16 are compared.
    for (size_t i = 0; i < 12 * 3; i += 3) k3.push_back(c3.k[i]), k4.push_back(c4.k[i]);
    EXPECT_NE(k3, k4);

    const FacetShape& first = Low::cyl(8, 0.034f);
    const FacetShape& second = Low::cyl(8, 0.031f);
    // 0.034 and 0.031 both round to 0.03 in the key, so the second request gets the first one's
    // shape.
    EXPECT_EQ(&first, &second);
    ASSERT_NE(Low::find("cyl8_0.03"), nullptr);
    float top_r = 0.0f;
    for (const auto& v : second.v)
        if (v.y > 0.4f) top_r = std::max(top_r, glm::length(glm::vec2(v.x, v.z)));
    // The cached shape keeps the exact radius of the request that built it, not the rounded 0.03
    // nor the later 0.031. That holds only while the request above is the first for this key in
    // the process.
    EXPECT_NEAR(top_r, 0.034f, 1e-6f);
}

TEST(Low, StandingCylinderIsTheCylinderWithoutItsBase) {
    const FacetShape& whole = Low::cyl(12);
    const FacetShape& standing = Low::cyl_standing(12);
    EXPECT_EQ(Low::find("cyl12_1.00_standing"), &standing);
    // The base is one triangle per side: 48 less 12 leaves 36.
    EXPECT_EQ(standing.triangle_count(), whole.triangle_count() - 12);
    // Every kept face is one of the cylinder's, with its brightness; none faces down.
    for (size_t i = 0; i < standing.v.size(); i += 3) {
        // A base face has a normal of y = -1, so the bound catches it with a wide margin.
        EXPECT_GT(standing.n[i].y, -0.5f);
        bool found = false;
        for (size_t j = 0; j < whole.v.size() && !found; j += 3)
            found = whole.v[j] == standing.v[i] && whole.v[j + 1] == standing.v[i + 1] &&
                    whole.v[j + 2] == standing.v[i + 2] && whole.k[j] == standing.k[i];
        EXPECT_TRUE(found) << "face " << i / 3;
    }
}

TEST(Low, KeysAreFormattedWithoutLocale) {
    // These calls matter only for filling the cache before the lookups below; the returned shapes
    // are not needed.
    Low::sph(5, 3);
    Low::sph(6, 4, true);
    Low::cyl(7, 0.9f);
    Low::cyl(7, 1.6f);
    EXPECT_NE(Low::find("sph5_3_false"), nullptr);
    EXPECT_NE(Low::find("sph6_4_true"), nullptr);
    EXPECT_NE(Low::find("cyl7_0.90"), nullptr);
    EXPECT_NE(Low::find("cyl7_1.60"), nullptr);
}

TEST(Low, RingCornersStartOnPlusZ) {
    // With four sides the ring corners therefore lie on the x and z axes, so seen from above the
    // shape is a diamond and not an axis-aligned square.
    const engine::MeshData m = Low::_source_cyl(4, 1.0f);
    // The first side's first corner is the top corner on +z, the next one toward +x.
    EXPECT_TRUE(near3(m.positions[0], {0, 0.5f, 1}));
    EXPECT_TRUE(near3(m.positions[1], {1, 0.5f, 0}));
}

TEST(Low, SphereAndDomeExtents) {
    struct Case {
        int seg, rings;
        bool hemi;
        float ylo, yhi;
        size_t tris;
    };
    const Case cases[] = {
        {4, 2, false, -1, 1, 16},  // 3 bands of 4 quads, the pole triangles dropped
        {8, 6, false, -1, 1, 96},  // 2 * seg * rings
        {10, 4, true, 0, 1, 40},   // rows at 0, 36, 72 and 90 degrees: 3 bands - 10 pole triangles + floor
        {12, 5, true, 0, 1, 48},   // rows at 0, 30, 60, 90: 72 - 12 + 12 floor... see below
    };
    for (const auto& c : cases) {
        const FacetShape& s = Low::sph(c.seg, c.rings, c.hemi);
        float lo = 1e9f, hi = -1e9f, rmax = 0.0f;
        // The lowest and highest y tell a full sphere from a dome, whose floor lies at 0; the
        // largest distance from the centre shows that the corners reach the unit sphere.
        for (const auto& v : s.v) {
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
            rmax = std::max(rmax, glm::length(v));
        }
        EXPECT_NEAR(lo, c.ylo, 1e-5f) << c.seg << "x" << c.rings;
        EXPECT_NEAR(hi, c.yhi, 1e-5f) << c.seg << "x" << c.rings;
        EXPECT_NEAR(rmax, 1.0f, 1e-5f);
        if (!c.hemi) {
            // For 8 by 6 there are 7 bands of 16 triangles, 112 in all, and the 8 without area at
            // each pole are dropped, which leaves 96.
            EXPECT_EQ(s.triangle_count(), c.tris);
        } else {
            // Dome: bands * seg * 2 - seg pole triangles + seg floor triangles.
            size_t rows = 0;
            // Counts the rows from the pole down to the equator. With 4 rings they are 36 degrees
            // apart, so j = 0, 1 and 2 fit, at 0, 36 and 72 degrees.
            for (int j = 0; 2 * j <= c.rings + 1; ++j) ++rows;
            // An extra row closes the dome at 90 degrees when the regular steps miss it. That
            // happens for 4 rings, whereas 5 rings step by 30 degrees and land on it.
            if (2 * (static_cast<int>(rows) - 1) != c.rings + 1) ++rows;
            // The triangles lost at the pole equal those gained by the floor, so the two terms
            // cancel: 3 bands of 10 segments give 60.
            EXPECT_EQ(s.triangle_count(), (rows - 1) * c.seg * 2);
            size_t down = 0;
            for (size_t i = 0; i < s.n.size(); i += 3) down += s.n[i].y < -0.999f ? 1 : 0;
            EXPECT_EQ(down, static_cast<size_t>(c.seg));  // the floor points down
        }
    }
}

TEST(Low, FlattenTurnsNormalsOutWhateverTheSourceWinding) {
    engine::MeshData src;
    // One triangle on the plane y = 1, given both ways round, with smooth normals pointing up.
    src.positions = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {0, 1, 1}, {1, 1, 0}};
    // The smooth normals decide which side is out. The two triangles have opposite cross products,
    // yet both must come out with a normal of +y.
    src.normals.assign(6, glm::vec3(0, 1, 0));
    const FacetShape s = Low::_flatten(src, 42u, 0.07f);
    ASSERT_EQ(s.triangle_count(), 2u);
    for (const auto& n : s.n) EXPECT_TRUE(near3(n, {0, 1, 0}));
    EXPECT_EQ(s.v[1], glm::vec3(1, 1, 0));  // corner order kept
    for (float k : s.k) EXPECT_TRUE(k >= 0.93f && k <= 1.07f);
    // The same seed gives the same factors.
    EXPECT_EQ(Low::_flatten(src, 42u, 0.07f).k, s.k);
    // A different seed has to change the pattern, otherwise the equality above would prove little.
    EXPECT_NE(Low::_flatten(src, 43u, 0.07f).k, s.k);
}

TEST(Low, EveryShapeKeyIsConvexOutwardClockwiseAndStable) {
    build_everything();
    const auto keys = Low::keys();
    // Guards against an almost empty cache, with which the loop below would check next to nothing.
    EXPECT_GT(keys.size(), 30u);
    for (const auto& key : keys) {
        const FacetShape& s = *Low::find(key);
        ASSERT_EQ(s.v.size() % 3, 0u) << key;
        ASSERT_EQ(s.n.size(), s.v.size()) << key;
        ASSERT_EQ(s.k.size(), s.v.size()) << key;
        ASSERT_GT(s.v.size(), 0u) << key;
        // The box is faceted with a smaller brightness spread than the other shapes.
        const float jitter = key == "box" ? 0.03f : 0.07f;
        for (size_t t = 0; t < s.v.size(); t += 3) {
            const glm::vec3 a = s.v[t], b = s.v[t + 1], c = s.v[t + 2], n = s.n[t];
            ASSERT_NEAR(glm::length(n), 1.0f, 1e-5f) << key;
            // The three corners of a face share one normal and one factor, which is what makes it
            // look flat.
            ASSERT_EQ(s.n[t + 1], n);
            ASSERT_EQ(s.k[t + 2], s.k[t]);
            EXPECT_LT(glm::dot(glm::cross(b - a, c - a), n), 0.0f) << key << " triangle " << t / 3;
            EXPECT_GE(s.k[t], 1.0f - jitter) << key;
            EXPECT_LE(s.k[t], 1.0f + jitter) << key;
            // Convexity: no corner of the shape may lie in front of any face's plane. The small
            // tolerance absorbs rounding on faces that share a plane.
            for (const auto& p : s.v) ASSERT_LE(glm::dot(n, p - a), 1e-5f) << key << " triangle " << t / 3;
        }
        // The same key makes the same shape on every run (a standing cylinder is its cylinder's, tested apart).
        if (key.ends_with("_standing")) continue;
        engine::MeshData src;
        // The key's hash is the seed, except for the box, which uses a fixed one.
        uint32_t seed = engine::hash32(key);
        if (key == "box") {
            src = Low::_source_box();
            seed = 7u;
        } else if (key.rfind("cyl", 0) == 0) {
            int seg = 0;
            float top = 0.0f;
            // The top radius is read back from the key, so the rebuilt shape matches only where
            // the request had no more than two decimals.
            ASSERT_EQ(std::sscanf(key.c_str(), "cyl%d_%f", &seg, &top), 2);
            if (key == "cyl8_0.03") continue;  // made from the first top asked for, not the key's
            src = Low::_source_cyl(seg, top);
        } else {
            int seg = 0, rings = 0;
            char hemi[8] = {};
            // The width of 7 leaves room for the terminator in the 8-character buffer.
            ASSERT_EQ(std::sscanf(key.c_str(), "sph%d_%d_%7s", &seg, &rings, hemi), 3);
            src = Low::_source_sph(seg, rings, std::string(hemi) == "true");
        }
        const FacetShape again = Low::_flatten(src, seed, jitter);
        // Factors are compared exactly, because they come from the seed and the order of faces;
        // positions get a tolerance, as the radius has been through text.
        EXPECT_EQ(again.k, s.k) << key;
        ASSERT_EQ(again.v.size(), s.v.size()) << key;
        for (size_t i = 0; i < s.v.size(); ++i) ASSERT_TRUE(near3(again.v[i], s.v[i], 1e-5f)) << key;
    }
}

TEST(Low, XfScalesThenTurnsZThenXThenYThenMoves) {
    struct Case {
        glm::vec3 rot, p, want;
    };
    const Case cases[] = {
        {{PI / 2, 0, 0}, {0, 1, 0}, {0, 0, 1}},            // +x turn: +y toward +z
        {{0, PI / 2, 0}, {0, 0, 1}, {1, 0, 0}},            // +y turn: +z toward +x
        {{0, 0, PI / 2}, {1, 0, 0}, {0, 1, 0}},            // +z turn: +x toward +y
        {{PI / 2, PI / 2, 0}, {0, 1, 0}, {1, 0, 0}},       // x first, then y
        {{PI / 2, 0, PI / 2}, {1, 0, 0}, {0, 0, 1}},       // z first, then x
        {{PI / 2, PI / 2, PI / 2}, {1, 0, 0}, {1, 0, 0}},  // z, x, y: +x -> +y -> +z -> +x
    };
    for (const auto& c : cases) EXPECT_TRUE(near3(apply(Low::xf({0, 0, 0}, c.rot), c.p), c.want)) << c.want.x;
    // Traced for (1, 0, 0): scaling gives (2, 0, 0), the quarter turn about z gives (0, 2, 0), and
    // moving by (1, 2, 3) gives (1, 4, 3). Turning before scaling would end at (1, 3, 3).
    const glm::mat4 m = Low::xf({1, 2, 3}, {0, 0, PI / 2}, {2, 1, 1});
    EXPECT_TRUE(near3(apply(m, {1, 0, 0}), {1, 4, 3}));
    // With rotation and scale left out, only the move remains.
    EXPECT_TRUE(near3(apply(Low::xf({1, 2, 3}), {0, 0, 0}), {1, 2, 3}));
}

// The faceting pattern is part of the game's look: the same on every platform and standard library.
TEST(Low, BrightnessPatternIsPinned) {
    struct Case {
        const FacetShape* s;
        float first, second, last;
    };
    const Case cases[] = {{&Low::box(), 0.987790f, 1.028692f, 0.975983f},
                          {&Low::cyl(8), 0.952112f, 1.053959f, 1.064470f},
                          {&Low::sph(8, 6), 1.010530f, 1.004630f, 0.936341f},
                          {&Low::sph(10, 4, true), 0.933123f, 0.993879f, 0.992550f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(c.s->k[0], c.first, 2e-6f);
        // Index 3 is the second triangle, as each factor is stored three times.
        EXPECT_NEAR(c.s->k[3], c.second, 2e-6f);
        // The last factor depends on how many draws came before it, so an added or missing face
        // shows up here even when the first two still agree.
        EXPECT_NEAR(c.s->k.back(), c.last, 2e-6f);
    }
}
