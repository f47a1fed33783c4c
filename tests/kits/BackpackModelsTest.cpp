/*
 * Builds backpack models into a Batcher, parses the batch back into pieces and checks their order,
 * place, size and colour. The tests rely on a fixed piece order: two straps come first and the bag
 * follows from index 2. Building a model again with a second colour shows which pieces take the
 * row's colour and which keep their own.
 */
#include <gtest/gtest.h>

#include "Pieces.h"
#include "kits/BackpackModels.h"
#include "kits/ColorOps.h"

namespace {

const glm::vec4 COL = ColorOps::hex("3a8fd8");
// Differs clearly from COL in all three channels, so a piece that follows the colour cannot pass
// for a fixed one.
const glm::vec4 COL2 = ColorOps::hex("c0392b");

Batcher build(std::string_view m, glm::vec4 col = COL) {
    Batcher b;
    BackpackModels::build(b, m, col);
    return b;
}

}  // namespace

TEST(BackpackModels, EveryModelIsSoundAndHangsFromItsStraps) {
    for (auto m : BackpackModels::MODELS) {
        const std::string name(m);
        const Batcher b = build(m);
        pieces::expect_sound(b, name);
        const auto ps = pieces::parse(b);
        // Stops here if there are fewer than two straps and one bag piece, as the loops below
        // index the straps directly.
        ASSERT_GE(ps.size(), 3u) << name;
        // Two straps first, at z about 0 against the back, in the colour darkened by 0.4.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ps[i].key, "box") << name;
            EXPECT_TRUE(pieces::close(ps[i].srgb, ColorOps::darken(COL, 0.4f))) << name;
            EXPECT_NEAR(ps[i].t.z, -0.02f, 1e-4f) << name;
            EXPECT_NEAR(ps[i].t.x, i == 0 ? -0.17f : 0.17f, 1e-4f) << name;
        }
        // The bag stands out toward +z, its outer face at about 0.25 .. 0.5.
        pieces::Box3 bag;
        // Starts at 2 to leave the straps out, so the box covers the bag alone.
        for (size_t i = 2; i < ps.size(); ++i) {
            bag.lo = glm::min(bag.lo, ps[i].lo);
            bag.hi = glm::max(bag.hi, ps[i].hi);
        }
        EXPECT_GT(bag.hi.z, 0.25f) << name;
        EXPECT_LT(bag.hi.z, 0.55f) << name;
        EXPECT_GT(bag.lo.z, -0.05f) << name;
        EXPECT_GT((bag.lo.z + bag.hi.z) * 0.5f, 0.1f) << name;
        // Takes the farther reach of the two sides, so neither may go past 0.45.
        EXPECT_LT(std::max(-bag.lo.x, bag.hi.x), 0.45f) << name;
        // The sum of the edges is zero for a centred bag. Edges at -0.30 and 0.36 would give 0.06
        // and still pass.
        EXPECT_NEAR(bag.lo.x + bag.hi.x, 0.0f, 0.08f) << name;
    }
}

TEST(BackpackModels, PieceCountsAndWhereTheRowsColourShows) {
    struct Case {
        const char* model;
        int pieces, follows_col;  // pieces (straps included) and how many change with the row's colour
    };
    const Case cases[] = {
        {"satchel", 5, 4}, {"sack", 5, 4}, {"rucksack", 6, 5}, {"case", 6, 6},
        {"chest", 11, 4},  {"jet", 11, 6}, {"crystal", 7, 6},  {"wings", 11, 11},
        {"vault", 8, 4},   {"core", 9, 3}, {"rift", 8, 8},     {"galaxy", 21, 15},
    };
    // Ties the table to the model list, so a new model fails here until it gets a row.
    ASSERT_EQ(std::size(cases), BackpackModels::MODELS.size());
    for (const auto& c : cases) {
        const auto a = pieces::parse(build(c.model));
        const auto b = pieces::parse(build(c.model, COL2));
        // The sizes must match before the loop below walks both lists with one index.
        ASSERT_EQ(static_cast<int>(a.size()), c.pieces) << c.model;
        ASSERT_EQ(a.size(), b.size());
        int follows = 0;
        // Counts the pieces whose colour differs between the two builds. The satchel has 5 pieces
        // and 4 that change, two of them the straps, so one bag piece keeps a fixed colour.
        for (size_t i = 0; i < a.size(); ++i) follows += pieces::close(a[i].srgb, b[i].srgb) ? 0 : 1;
        EXPECT_EQ(follows, c.follows_col) << c.model;
    }
}

TEST(BackpackModels, FixedDarkBodies) {
    struct Case {
        const char* model;
        size_t piece;
        const char* hex;
    };
    // Piece 2 is the first one after the straps.
    const Case cases[] = {{"jet", 2, "4a4f63"}, {"crystal", 2, "5a6378"}, {"core", 2, "3a3f4d"}};
    for (const auto& c : cases) {
        const auto ps = pieces::parse(build(c.model));
        EXPECT_TRUE(pieces::close(ps[c.piece].srgb, ColorOps::hex(c.hex))) << c.model;
    }
}

// Stars 0, 3, 6, 9, 12 and 15 are white, which is why only 15 of the 21 galaxy pieces follow the
// row's colour in the table above.
TEST(BackpackModels, GalaxyEveryThirdStarIsWhiteAndLarger) {
    const auto ps = pieces::parse(build("galaxy"));
    ASSERT_EQ(ps.size(), 21u);  // straps, globe, 18 stars
    for (int i = 0; i < 18; ++i) {
        const auto& star = ps[3 + i];
        const bool big = i % 3 == 0;
        EXPECT_EQ(pieces::close(star.srgb, glm::vec4(1.0f)), big) << i;
        // The length of the matrix's first column is the star's scale along x.
        EXPECT_NEAR(glm::length(star.m[0]), big ? 0.05f : 0.03f, 1e-5f) << i;
        // On a ring of radius 0.36 about the globe's centre.
        EXPECT_NEAR(glm::length(star.t - glm::vec3(0, 0.05f, 0.24f)), 0.36f, 1e-4f) << i;
    }
}

// Names are matched exactly: another case or a trailing space already falls back to the satchel.
TEST(BackpackModels, NamesOutsideTheListBuildTheSatchel) {
    const Batcher satchel = build("satchel");
    for (const char* name : {"", "Satchel", "SACK", "bag", "satchel "})
        EXPECT_TRUE(pieces::same_batch(build(name), satchel)) << '"' << name << '"';
    for (auto m : BackpackModels::MODELS)
        if (m != "satchel") {
            // A listed model that was not handled would fall back to the satchel as well, and this
            // catches it.
            EXPECT_FALSE(pieces::same_batch(build(m), satchel)) << m;
        }
}
