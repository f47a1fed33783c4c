/*
 * Builds magnet models into a Batcher, parses the batch back into separate pieces, and checks
 * their extents, counts, colours and the fallback for odd names. The origin of a colour is
 * inferred: sources() rebuilds a model with one input colour changed at a time and compares the
 * results piece by piece. Several tests address pieces by index, so the order in which a model
 * emits its pieces is part of what they pin down. The last two tests leave the models aside and
 * drive the segment primitive directly.
 */
#include <gtest/gtest.h>

#include <map>

#include "Pieces.h"
#include "kits/ColorOps.h"
#include "kits/MagnetModels.h"

namespace {

// Each second colour must differ from its partner by more than the tolerance of pieces::close, or
// a piece that follows the colour would be counted as fixed.
const glm::vec4 BODY = ColorOps::hex("c0392b");
const glm::vec4 TIP = ColorOps::hex("2e86de");
const glm::vec4 BODY2 = ColorOps::hex("27ae60");
const glm::vec4 TIP2 = ColorOps::hex("f1c40f");

Batcher build(std::string_view m, glm::vec4 body = BODY, glm::vec4 tip = TIP) {
    Batcher b;
    MagnetModels::build(b, m, body, tip);
    return b;
}

// Which of the row's colours each piece follows: built again with another body and another tip colour.
struct Sources {
    int body = 0, tip = 0, both = 0, fixed = 0;
};
// Pieces are matched by index, which requires that a change of colour alters neither the number
// nor the order of pieces.
Sources sources(std::string_view m) {
    const auto base = pieces::parse(build(m));
    const auto body2 = pieces::parse(build(m, BODY2, TIP));
    const auto tip2 = pieces::parse(build(m, BODY, TIP2));
    Sources s;
    for (size_t i = 0; i < base.size(); ++i) {
        // A piece that mixes both inputs changes in both rebuilds and lands in `both`. The
        // conditional expression below yields the counter itself, so exactly one counter goes up
        // per piece.
        const bool b = !pieces::close(base[i].srgb, body2[i].srgb);
        const bool t = !pieces::close(base[i].srgb, tip2[i].srgb);
        (b && t ? s.both : b ? s.body : t ? s.tip : s.fixed)++;
    }
    return s;
}

}  // namespace

TEST(MagnetModels, EveryModelIsSoundAndInItsFrame) {
    for (auto m : MagnetModels::MODELS) {
        const std::string name(m);
        const Batcher b = build(m);
        pieces::expect_sound(b, name);
        const auto box = pieces::bounds(b);
        // Pulling end toward -z to about -0.6, grip end toward +z.
        EXPECT_LT(box.lo.z, -0.45f) << name;
        EXPECT_GT(box.lo.z, -0.85f) << name;  // the bolt's point reaches furthest
        EXPECT_GT(box.hi.z, 0.0f) << name;
        EXPECT_LT(box.hi.z, 0.6f) << name;
        // Ties the pulling end to the grip end: a model reaching z = -0.6 needs its grip beyond
        // (0.6 - 0.5) / 1.6 = 0.0625.
        EXPECT_LT(-box.lo.z, 1.6f * box.hi.z + 0.5f) << name;
        // Takes the larger of the left and right reach, so a model shifted to one side can't pass
        // on its total width.
        EXPECT_LE(std::max(-box.lo.x, box.hi.x), 0.75f) << name;
        // Lying in the x-z plane: centred on it in y, thinner than long (the singularity's jets rise higher).
        if (name != "singularity") {
            EXPECT_LT(box.hi.y - box.lo.y, box.hi.z - box.lo.z) << name;
        }
        // The sum of the two extremes is twice the height of the centre, so the centre may lie up
        // to 0.125 from y = 0.
        EXPECT_LT(std::abs(box.hi.y + box.lo.y), 0.25f) << name;
    }
}

TEST(MagnetModels, PieceCountsAndColourSourcesPerModel) {
    // The four colour counts add up to `pieces`, since sources() puts each piece in one group:
    // comet has 2 + 1 + 5 + 0 = 8. Keep that sum when changing a row.
    struct Case {
        const char* model;
        int pieces, body, tip, both, fixed;
    };
    // body: body or a colour derived from it alone; both: a mix of body and tip; fixed: neither.
    const Case cases[] = {
        {"horseshoe", 11, 9, 2, 0, 0},    {"fork", 8, 4, 4, 0, 0},      {"ring", 15, 12, 3, 0, 0},
        {"claw", 14, 11, 3, 0, 0},        {"coil", 35, 34, 1, 0, 0},    {"star", 7, 6, 1, 0, 0},
        {"orb", 30, 1, 29, 0, 0},         {"bar", 13, 11, 2, 0, 0},     {"dual", 21, 17, 4, 0, 0},
        {"bolt", 6, 4, 2, 0, 0},          {"sunring", 21, 16, 5, 0, 0}, {"trident", 8, 5, 3, 0, 0},
        {"wings", 9, 8, 1, 0, 0},         {"crown", 21, 15, 6, 0, 0},   {"comet", 8, 2, 1, 5, 0},
        {"kraken", 28, 6, 7, 15, 0},      {"galaxy", 20, 0, 9, 10, 1},  {"prism", 18, 9, 4, 0, 5},
        {"singularity", 35, 1, 34, 0, 0},
    };
    // A model added to the list fails here until it gets a row of its own.
    ASSERT_EQ(std::size(cases), MagnetModels::MODELS.size());
    for (const auto& c : cases) {
        const auto ps = pieces::parse(build(c.model));
        EXPECT_EQ(static_cast<int>(ps.size()), c.pieces) << c.model;
        for (const auto& p : ps) EXPECT_FALSE(p.key.empty()) << c.model << ": every piece is a unit shape";
        const Sources s = sources(c.model);
        EXPECT_EQ(s.body, c.body) << c.model;
        EXPECT_EQ(s.tip, c.tip) << c.model;
        EXPECT_EQ(s.both, c.both) << c.model;
        EXPECT_EQ(s.fixed, c.fixed) << c.model;
    }
}

TEST(MagnetModels, HorseshoePolesAloneUseTheTip) {
    const auto ps = pieces::parse(build("horseshoe"));
    // Stops the test before the fixed indices below could run past the end.
    ASSERT_EQ(ps.size(), 11u);
    for (size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(ps[i].key, "box");
        // Pieces 0 to 8 form the bend and legs; 9 and 10 are the poles.
        EXPECT_TRUE(pieces::close(ps[i].srgb, i >= 9 ? TIP : BODY)) << i;
    }
    // The poles end the legs at z = -0.6, one per side.
    EXPECT_NEAR(ps[9].t.x, -0.36f, 1e-4f);
    EXPECT_NEAR(ps[10].t.x, 0.36f, 1e-4f);
    EXPECT_NEAR(ps[9].lo.z, -0.6f, 1e-4f);
    // The bend lies at +z.
    EXPECT_GT(ps[3].t.z, 0.3f);
}

TEST(MagnetModels, NamesOutsideTheListBuildTheHorseshoe) {
    const Batcher horseshoe = build("horseshoe");
    // Matching is exact: a capital or a stray space is enough to miss, so "Fork" and "fork " give
    // the horseshoe and not the fork.
    for (const char* name : {"", "Horseshoe", "HORSESHOE", "Fork", "magnet", " horseshoe", "fork "})
        EXPECT_TRUE(pieces::same_batch(build(name), horseshoe)) << '"' << name << '"';
    // The reverse check: a listed name that the builder failed to recognise would fall back to the
    // horseshoe and show up here.
    for (auto m : MagnetModels::MODELS)
        if (m != "horseshoe") {
            EXPECT_FALSE(pieces::same_batch(build(m), horseshoe)) << m;
        }
}

TEST(MagnetModels, SpecificColourPlacements) {
    // wings: the central diamond in tip, feathers in body; galaxy: the core in tip.
    const auto wings = pieces::parse(build("wings"));
    EXPECT_TRUE(pieces::close(wings[0].srgb, TIP));
    // The feathers need only differ from the tip colour, which leaves room for shades of the body
    // colour.
    for (size_t i = 1; i < wings.size(); ++i) EXPECT_FALSE(pieces::close(wings[i].srgb, TIP)) << i;
    const auto galaxy = pieces::parse(build("galaxy"));
    EXPECT_TRUE(pieces::close(galaxy[0].srgb, TIP));
    EXPECT_TRUE(pieces::close(galaxy.back().srgb, glm::vec4(1.0f)));
    // prism: the rainbow in its five fixed colours.
    const auto prism = pieces::parse(build("prism"));
    const char* rainbow[5] = {"ff4d4d", "ffd23f", "4dff88", "4dc3ff", "b45cff"};
    // The rainbow takes pieces 13 to 17, the last five of the 18 in the table above.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(pieces::close(prism[13 + k].srgb, ColorOps::hex(rainbow[k]))) << k;
}

TEST(MagnetModels, SegmentSpansItsEndsWithItsThickness) {
    struct Case {
        glm::vec3 p0, p1;
    };
    const Case cases[] = {{{0, 0, 0}, {1, 0, 0}},
                          {{0.1f, 0, 0.2f}, {-0.3f, 0, -0.5f}},
                          {{0, -0.12f, 0}, {0, 0.12f, 0}},  // upright: +x is the reference
                          {{0, 0, 0}, {0.1f, 1, 0}},        // nearly upright
                          {{0.2f, 0.1f, 0}, {-0.1f, 0.3f, 0.4f}}};
    for (const auto& c : cases) {
        Batcher b;
        MagnetModels::_seg(b, c.p0, c.p1, 0.07f, glm::vec4(1));
        pieces::expect_sound(b, "segment");
        const auto ps = pieces::parse(b);
        ASSERT_EQ(ps.size(), 1u);
        const glm::vec3 size = ps[0].size();
        EXPECT_NEAR(size.x, 0.07f, 1e-5f);
        EXPECT_NEAR(size.y, 0.077f, 1e-5f);
        // The box is longer than the distance it spans: ends 1 apart give a length of 1.2, which
        // is 0.1 beyond each end. The height is likewise 1.1 times the thickness, 0.07 * 1.1 =
        // 0.077.
        EXPECT_NEAR(size.z, 1.2f * glm::length(c.p1 - c.p0), 1e-5f);
        EXPECT_TRUE(pieces::close3(ps[0].t, (c.p0 + c.p1) * 0.5f));
        // The absolute value accepts a box axis pointing from p1 to p0 as well, since both
        // directions cover the same span.
        EXPECT_NEAR(std::abs(glm::dot(glm::normalize(ps[0].m[2]), glm::normalize(c.p1 - c.p0))), 1.0f, 1e-5f);
        EXPECT_GT(glm::determinant(ps[0].m), 0.0f);  // a turn, not a mirror
        // Applies to the first two cases, whose ends share a height; there the width axis must
        // have no vertical part.
        if (std::abs(c.p1.y - c.p0.y) < 1e-6f) {     // width horizontal
            EXPECT_NEAR(ps[0].m[0].y, 0.0f, 1e-6f);
        }
    }
}

TEST(MagnetModels, SegmentWithEqualEndsAddsNothing) {
    Batcher b;
    // Equal ends leave no direction to normalise, so the segment has to be dropped before NaN can
    // reach the batch.
    MagnetModels::_seg(b, {0.3f, 0.1f, -0.2f}, {0.3f, 0.1f, -0.2f}, 0.1f, glm::vec4(1));
    EXPECT_TRUE(b.verts.empty());
    for (const auto& v : b.norms) EXPECT_TRUE(pieces::finite(v));
}
