/*
 * Checks the figure and its clothing by filling a Batcher, parsing it into pieces and comparing
 * counts, colours and positions. Clothes, hats and shoes are each built in two colours, and
 * follows() counts the pieces that changed, which separates parts in the caller's colour from
 * parts with a fixed one. Limits for placement are taken from the anchor points of OutfitModels,
 * such as HEAD, FOOT and the hands, so moving an anchor moves the expectation with it. Front is
 * toward -z throughout.
 */
#include <gtest/gtest.h>

#include "Pieces.h"
#include "kits/ColorOps.h"
#include "kits/OutfitModels.h"

namespace {

// The two colours have to be clearly different, because follows() sees a piece only through the
// change from one to the other.
const glm::vec4 COL = ColorOps::hex("5b3fd1");
const glm::vec4 COL2 = ColorOps::hex("1fa35a");

// Gives the callback a fresh Batcher, so indices in the result start at the first piece it adds.
template <class F>
std::vector<pieces::Piece> parts(F&& fill) {
    Batcher b;
    fill(b);
    return pieces::parse(b);
}

// Compares pieces by index up to the shorter list. Surplus pieces are ignored here, which is why
// callers check the piece count separately.
int follows(const std::vector<pieces::Piece>& a, const std::vector<pieces::Piece>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += pieces::close(a[i].srgb, b[i].srgb) ? 0 : 1;
    return n;
}

}  // namespace

TEST(OutfitModels, BodyPieceCounts) {
    struct Case {
        bool hair, arm;
        size_t pieces;
    };
    // The options add up independently: hair brings 2 pieces and the arm 3, so both together give
    // 11 + 2 + 3 = 16.
    const Case cases[] = {{false, false, 11}, {true, false, 13}, {false, true, 14}, {true, true, 16}};
    for (const auto& c : cases) {
        Batcher b;
        OutfitModels::body(b, c.hair, c.arm);
        pieces::expect_sound(b, "body");
        EXPECT_EQ(pieces::parse(b).size(), c.pieces) << c.hair << c.arm;
    }
    const auto ps = parts([](Batcher& b) { OutfitModels::body(b, false, false); });
    // The colours in order of emission. The position checks below rely on the same order, with the
    // nose at index 6 and the first eye at 7.
    const glm::vec4 order[11] = {OutfitModels::C_SKIN,   OutfitModels::C_SKIN,        OutfitModels::C_SKIN_D,
                                 OutfitModels::C_UNDIES, OutfitModels::C_UNDIES_BAND, OutfitModels::C_SKIN,
                                 OutfitModels::C_SKIN_D, OutfitModels::C_DARK,        OutfitModels::C_SKIN_D,
                                 OutfitModels::C_DARK,   OutfitModels::C_SKIN_D};
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(pieces::close(ps[i].srgb, order[i])) << i;
    // The face looks toward -z: nose and eyes in front of the head centre.
    EXPECT_LT(ps[6].t.z, -0.3f);
    EXPECT_LT(ps[7].t.z, -0.25f);
    EXPECT_LT(ps[7].t.x, 0.0f);  // the first eye on the left
}

TEST(OutfitModels, LimbsReachTheirHands) {
    struct Case {
        // A plain function pointer is enough even for the lambda in the table, because a lambda
        // without captures converts to one.
        void (*fill)(Batcher&);
        glm::vec3 from, to;
    };
    const Case cases[] = {
        {&OutfitModels::arm, {0, 0, 0}, OutfitModels::HAND_L},
        {&OutfitModels::arm_r, {0, 0, 0}, OutfitModels::HAND_R_DOWN},
        {[](Batcher& b) {
             // Isolates the right arm, which is built as part of the body. A body with hair but no
             // arm measures the prefix to remove: 13 of 16 pieces go and the arm's 3 stay. This
             // needs the arm to be appended last, and vertices, normals and colours must be cut
             // together to stay aligned.
             Batcher skip;
             OutfitModels::body(skip, true, false);
             OutfitModels::body(b, true, true);
             b.verts.erase(b.verts.begin(), b.verts.begin() + skip.verts.size());
             b.norms.erase(b.norms.begin(), b.norms.begin() + skip.norms.size());
             b.cols.erase(b.cols.begin(), b.cols.begin() + skip.cols.size());
         },
         OutfitModels::SHOULDER_R, OutfitModels::HAND_R},
    };
    for (const auto& c : cases) {
        Batcher b;
        c.fill(b);
        pieces::expect_sound(b, "limb");
        const auto ps = pieces::parse(b);
        // A limb is one stretched piece followed by one piece at each end; the indices below
        // depend on that order.
        ASSERT_EQ(ps.size(), 3u);
        const glm::vec3 v = c.to - c.from;
        EXPECT_TRUE(pieces::close3(ps[0].t, c.from + 0.5f * v));
        // The third column of the matrix carries both the direction and the scale along the limb,
        // so its length is compared here and its direction in the next check.
        EXPECT_NEAR(glm::length(ps[0].m[2]), 0.6f * glm::length(v), 1e-5f);
        EXPECT_NEAR(std::abs(glm::dot(glm::normalize(ps[0].m[2]), glm::normalize(v))), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(ps[0].m[0]), 0.105f, 1e-5f);
        EXPECT_TRUE(pieces::close3(ps[1].t, c.from));
        // The final piece has to sit exactly on the hand anchor, so that anything placed at that
        // anchor meets the arm.
        EXPECT_TRUE(pieces::close3(ps[2].t, c.to));
        for (const auto& p : ps) EXPECT_TRUE(pieces::close(p.srgb, OutfitModels::C_SKIN));
    }
    // The left arm hung at the left shoulder ends at (-0.57, 0.15, 0.03) in body space.
    EXPECT_TRUE(pieces::close3(OutfitModels::SHOULDER_L + OutfitModels::HAND_L, {-0.57f, 0.15f, 0.03f}));
}

TEST(OutfitModels, ClothesTakeTheCallersColour) {
    struct Case {
        const char* what;
        // shirt can take a third argument, so lambdas adapt it to this two-argument pointer, while
        // the other functions fit as they are.
        void (*fill)(Batcher&, glm::vec4);
        size_t pieces;
        int follow;
    };
    const Case cases[] = {
        {"shirt", [](Batcher& b, glm::vec4 c) { OutfitModels::shirt(b, c); }, 5, 5},
        {"shirt no sleeve", [](Batcher& b, glm::vec4 c) { OutfitModels::shirt(b, c, false); }, 3, 3},
        {"sleeve", &OutfitModels::sleeve, 2, 2},
        {"sleeve_r", &OutfitModels::sleeve_r, 2, 2},
        {"pants_top", &OutfitModels::pants_top, 3, 2},
        {"pants_leg", &OutfitModels::pants_leg, 2, 2},
    };
    for (const auto& c : cases) {
        // The same garment in two colours. For pants_top 2 of 3 pieces change, so one keeps a
        // colour of its own.
        Batcher a, b;
        c.fill(a, COL);
        c.fill(b, COL2);
        pieces::expect_sound(a, c.what);
        const auto pa = pieces::parse(a), pb = pieces::parse(b);
        EXPECT_EQ(pa.size(), c.pieces) << c.what;
        EXPECT_EQ(follows(pa, pb), c.follow) << c.what;
    }
    Batcher leg;
    OutfitModels::leg(leg);
    pieces::expect_sound(leg, "leg");
    const auto ps = pieces::parse(leg);
    // Guards the indices 1 and 2 used below.
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_TRUE(pieces::close(ps[2].srgb, OutfitModels::C_SKIN_D));
    EXPECT_LT(ps[2].t.z, ps[1].t.z);  // the toe in front
}

TEST(OutfitModels, EveryHatSitsAroundTheHead) {
    const struct {
        const char* model;
        size_t pieces;
        int follow;
    } cases[] = {{"beanie", 3, 2}, {"cap", 4, 3},    {"hardhat", 5, 3}, {"cowboy", 6, 6}, {"tophat", 3, 2},
                 {"viking", 8, 2}, {"pirate", 6, 1}, {"wizard", 7, 2},  {"crown", 22, 9}, {"halo", 18, 18}};
    // A hat added to HATS fails here until it has a row with its counts.
    ASSERT_EQ(std::size(cases), OutfitModels::HATS.size());
    for (const auto& c : cases) {
        Batcher a, b;
        OutfitModels::hat(a, c.model, COL);
        OutfitModels::hat(b, c.model, COL2);
        pieces::expect_sound(a, c.model);
        const auto pa = pieces::parse(a);
        EXPECT_EQ(pa.size(), c.pieces) << c.model;
        // A low count is intended for hats made mostly of fixed colours: 1 of 6 pieces follows on
        // the pirate hat, against all 18 on the halo.
        EXPECT_EQ(follows(pa, pieces::parse(b)), c.follow) << c.model;
        const auto box = pieces::bounds(a);
        // Height is limited relative to the head: a hat may reach less than 0.1 below HEAD.y and
        // less than 1.2 above it.
        EXPECT_GT(box.lo.y, OutfitModels::HEAD.y - 0.1f) << c.model;
        EXPECT_LT(box.hi.y, OutfitModels::HEAD.y + 1.2f) << c.model;
        EXPECT_LT(std::max(std::abs(box.lo.z), std::abs(box.hi.z)), 0.7f) << c.model;
        // The extremes cancel out when a hat is centred on x = 0, and 0.03 allows its centre to be
        // 0.015 off. The pirate hat is exempt from this symmetry.
        if (std::string(c.model) != "pirate") {
            EXPECT_NEAR(box.lo.x + box.hi.x, 0.0f, 0.03f) << c.model;
        }
    }
}

TEST(OutfitModels, CrownHasEightSpikesEightPearlsFourJewels) {
    const auto ps = parts([](Batcher& b) { OutfitModels::hat(b, "crown", COL); });
    ASSERT_EQ(ps.size(), 22u);
    EXPECT_TRUE(pieces::close(ps[0].srgb, ColorOps::hex("c8283a")));
    int spikes = 0, pearls = 0, red = 0, blue = 0;
    // Starts after the first two pieces, which are not ornaments; the remaining 20 are 8 spikes, 8
    // pearls and 4 jewels.
    for (size_t i = 2; i < ps.size(); ++i) {
        const auto& p = ps[i];
        // Spikes need the shape key as well as the colour, whereas pearls and jewels are
        // recognised by colour alone.
        if (p.key == "cyl4_0.00" && pieces::close(p.srgb, COL)) ++spikes;
        if (pieces::close(p.srgb, OutfitModels::C_WHITE)) ++pearls;
        if (pieces::close(p.srgb, ColorOps::hex("e8413a"))) {
            // The ornaments go round in steps of 45 degrees with jewels at the even ones, so the
            // colours alternate by quarter turns: red at 0 and 180 degrees, blue at 90 and 270.
            ++red;
            EXPECT_NEAR(p.t.x, 0.0f, 1e-4f);  // k = 0 and 4: on the z axis
        }
        if (pieces::close(p.srgb, ColorOps::hex("3a8fd8"))) {
            ++blue;
            EXPECT_NEAR(p.t.z, 0.0f, 1e-4f);  // k = 2 and 6: on the x axis
        }
    }
    EXPECT_EQ(spikes, 8);
    EXPECT_EQ(pearls, 8);
    EXPECT_EQ(red, 2);
    EXPECT_EQ(blue, 2);
}

TEST(OutfitModels, HaloIsEighteenFloatingSegments) {
    const auto ps = parts([](Batcher& b) { OutfitModels::hat(b, "halo", COL); });
    ASSERT_EQ(ps.size(), 18u);
    for (const auto& p : ps) {
        EXPECT_EQ(p.key, "box");
        // The distance is taken in the x-z plane, so this holds the segment centres to a circle of
        // radius 0.3 around the vertical axis.
        EXPECT_NEAR(glm::length(glm::vec2(p.t.x, p.t.z)), 0.3f, 1e-4f);
        EXPECT_NEAR(p.t.y, OutfitModels::HEAD.y + 0.6f, 1e-4f);
        // With centres at 0.6, a segment may hang down by less than 0.28 before it fails.
        EXPECT_GT(p.lo.y, OutfitModels::HEAD.y + 0.32f);  // clear of the head
    }
}

TEST(OutfitModels, EveryShoeCoversTheFoot) {
    const struct {
        const char* model;
        size_t pieces;
        int follow;
    } cases[] = {{"flipflop", 2, 2}, {"sneaker", 3, 1}, {"boot", 3, 2},   {"runner", 4, 1},
                 {"hiker", 6, 2},    {"skate", 5, 1},   {"rocket", 5, 2}, {"lightning", 6, 1},
                 {"cloud", 6, 5},    {"winged", 9, 3}};
    ASSERT_EQ(std::size(cases), OutfitModels::SHOES.size());
    for (const auto& c : cases) {
        Batcher a, b;
        OutfitModels::shoe(a, c.model, COL);
        OutfitModels::shoe(b, c.model, COL2);
        pieces::expect_sound(a, c.model);
        const auto pa = pieces::parse(a);
        EXPECT_EQ(pa.size(), c.pieces) << c.model;
        EXPECT_EQ(follows(pa, pieces::parse(b)), c.follow) << c.model;
        const auto box = pieces::bounds(a);
        const glm::vec3 f = OutfitModels::FOOT;
        // Sideways a shoe is centred on x = 0, while its length and height below are measured from
        // the FOOT anchor.
        EXPECT_NEAR(box.lo.x + box.hi.x, 0.0f, 0.01f) << c.model;
        EXPECT_LE(box.lo.z, f.z - 0.15f) << c.model;  // reaches the toes
        // Together with the previous check this makes a shoe at least 0.3 long, reaching 0.15 or
        // more to both sides of the anchor.
        EXPECT_GE(box.hi.z, f.z + 0.15f) << c.model;
        EXPECT_LE(box.lo.y, -0.58f) << c.model;  // under the sole of the bare foot
        EXPECT_GT(box.hi.y, f.y - 0.07f) << c.model;
        // The upper limit leaves room for tall shoes such as the boot, and the lower one above
        // still admits a flat flipflop.
        EXPECT_LT(box.hi.y, f.y + 0.35f) << c.model;
    }
}

TEST(OutfitModels, NamesOutsideTheTablesAddNothing) {
    // Near misses in case, spacing or spelling. Unlike the magnets, hats and shoes have no
    // fallback model, so an unmatched name must leave the batch untouched.
    for (const char* name : {"", "Beanie", "CROWN", "helmet", "Sneaker", "boots", " cap"}) {
        Batcher b;
        OutfitModels::hat(b, name, COL);
        // Both builders write to the same Batcher, so one empty result covers the two of them.
        OutfitModels::shoe(b, name, COL);
        EXPECT_TRUE(b.verts.empty()) << name;
        EXPECT_TRUE(b.to_mesh_data().empty());
    }
}
