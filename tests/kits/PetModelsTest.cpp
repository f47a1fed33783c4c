/*
 * Checks pets built from JSON rows, and the chest built from a single colour. Most tests compare
 * batches: a row is built beside a plain or base row, and the difference shows whether a key was
 * read, ignored or replaced by its default. The rest parse a batch into pieces and look at sizes,
 * sides and colours, often by index, so they depend on the order in which PetModels emits pieces.
 * Pets stand on y = 0 and look toward -z.
 */
#include <gtest/gtest.h>

#include "Pieces.h"
#include "kits/ColorOps.h"
#include "kits/PetModels.h"

namespace {

using engine::Json;

Batcher build(const Json& row) {
    Batcher b;
    PetModels::build(b, row);
    return b;
}

Batcher chest(const char* hex) {
    Batcher b;
    PetModels::chest(b, ColorOps::hex(hex));
    return b;
}

// Lays the entries of `extra` over a copy of the row, and on a shared key `extra` wins. Taking the
// row by value leaves the caller's base intact for the comparison build.
Json with(Json row, const Json& extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
    return row;
}

// Averages z over the pieces in the eye colour. That is not just the pupils: a plain quadruped has
// three such pieces.
float eye_z(const std::vector<pieces::Piece>& ps) {
    float z = 0.0f;
    int n = 0;
    for (const auto& p : ps)
        if (pieces::close(p.srgb, PetModels::C_EYE)) z += p.t.z, ++n;
    // With no eye-coloured piece the result is huge, so a check that the eyes lie in front fails
    // instead of passing on a zero.
    return n ? z / n : 1e9f;
}

}  // namespace

TEST(PetModels, RowWithoutKeysIsAnAllWhiteQuadruped) {
    const auto ps = pieces::parse(build(Json::object()));
    // body, belly, 4 legs, head, 2 x (pupil, highlight), short snout and nose, 2 x (round ear, inside)
    ASSERT_EQ(ps.size(), 17u);
    // Index 0 is the body and 6 the head, with the four legs at 2 to 5; later tests use the same
    // positions.
    EXPECT_EQ(ps[0].key, "sph9_6_false");
    EXPECT_EQ(ps[6].key, "sph9_6_false");
    for (int i = 2; i < 6; ++i) EXPECT_EQ(ps[i].key, "cyl7_0.90") << i;
    EXPECT_EQ(pieces::count_colour(ps, PetModels::C_EYE), 3);
    // Together with the 3 eye-coloured pieces this accounts for all 17, so no other colour can
    // appear.
    EXPECT_EQ(pieces::count_colour(ps, PetModels::C_WHITE), 14);
    // The default accent colour shows nowhere.
    EXPECT_TRUE(pieces::same_batch(build({{"c3", "00ff00"}}), build(Json::object())));
    // The defaults are read directly because the batch can't reveal them all: c3 is grey by
    // default, yet no piece of this pet uses it.
    const PetModels::Keys d = PetModels::read(Json::object());
    EXPECT_EQ(ColorOps::to_hex(d.c3), "888888");
    EXPECT_EQ(d.kind, "quad");
    EXPECT_EQ(d.snout, "short");
    EXPECT_EQ(d.ears, "round");
    EXPECT_EQ(d.tail, "none");
    EXPECT_FALSE(d.beanie.has_value());
}

TEST(PetModels, MalformedKeysFallBackToTheirDefaults) {
    const Batcher plain = build(Json::object());
    // Mixes wrong types, unknown values, rows that aren't objects, and a few keys spelled out with
    // their default value. Flags need a real boolean: 1, 1.0 and "true" don't switch anything on.
    // Names are case-sensitive, so "Bird" ends up as the default quadruped.
    const Json bad_rows[] = {
        {{"c1", 5}},          {{"c1", "red"}},
        {{"c1", "ff00"}},     {{"c1", nullptr}},
        {{"c2", "gg0000"}},   {{"c3", true}},
        {{"boxy", 1}},        {{"boxy", "true"}},
        {{"stars", "yes"}},   {{"chunky", 1.0}},
        {{"kind", 7}},        {{"kind", "Bird"}},
        {{"kind", "dragon"}}, {{"snout", {"long"}}},
        {{"ears", 3}},        {{"tail", nullptr}},
        {{"beanie", 12}},     {{"beanie", "zz"}},
        {{"beanie", ""}},     {{"collar", "false"}},
        {{"ears", "round"}},  {{"snout", "short"}},
        {{"tail", "none"}},   {{"tail", "wiggly"}},
        Json::array({1, 2}),  Json(3),
        Json("quad"),         Json(nullptr),
    };
    for (const auto& row : bad_rows) {
        // Reading is tested apart from building, so a throw is reported against the row that
        // caused it.
        EXPECT_NO_THROW(PetModels::read(row)) << row.dump();
        EXPECT_TRUE(pieces::same_batch(build(row), plain)) << row.dump();
    }
    // A bad key beside good ones spoils only itself.
    EXPECT_TRUE(
        pieces::same_batch(build({{"c1", "ff0000"}, {"boxy", 1}, {"c2", []() { return Json::array(); }()}}),
                           build({{"c1", "ff0000"}})));
}

TEST(PetModels, EveryShapeKeyIsSoundAndChangesOnlyWhereItIsRead) {
    struct Case {
        const char* kind;
        Json keys;
        // Whether the batch must differ from one built with the same kind and colours but without
        // the keys.
        bool changes;
    };
    // Rows marked false prove that a key is ignored by a body plan that doesn't read it: bat wings
    // belong to the quadruped and feather wings to the bird. A false can also mean that the value
    // is already the default, as with the bird's short beak.
    const std::vector<Case> cases = {
        {"quad", {{"boxy", true}}, true},
        {"quad", {{"chunky", true}}, true},
        {"quad", {{"patches", true}}, true},
        {"quad", {{"stripes", true}}, true},
        {"quad", {{"face", true}}, true},
        {"quad", {{"mouth", true}}, true},
        {"quad", {{"snout", "long"}}, true},
        {"quad", {{"snout", "hippo"}}, true},
        {"quad", {{"snout", "pig"}}, true},
        {"quad", {{"snout", "none"}}, true},
        {"quad", {{"ears", "pointy"}}, true},
        {"quad", {{"ears", "long"}}, true},
        {"quad", {{"ears", "monkey"}}, true},
        {"quad", {{"ears", "tiny"}}, true},
        {"quad", {{"ears", "floppy"}}, true},
        {"quad", {{"ears", "none"}}, true},
        {"quad", {{"tail", "puff"}}, true},
        {"quad", {{"tail", "thin"}}, true},
        {"quad", {{"tail", "fluffy"}}, true},
        {"quad", {{"tail", "curly"}}, true},
        {"quad", {{"tail", "long_thin"}}, true},
        {"quad", {{"tail", "squirrel"}}, true},
        {"quad", {{"tail", "long"}}, true},
        {"quad", {{"spikes", true}}, true},
        {"quad", {{"crystals", true}}, true},
        {"quad", {{"antlers", true}}, true},
        {"quad", {{"horns", true}}, true},
        {"quad", {{"horn", true}}, true},
        {"quad", {{"mane", true}}, true},
        {"quad", {{"beanie", "e8413a"}}, true},
        {"quad", {{"collar", true}}, true},
        {"quad", {{"bonk", true}}, true},
        {"quad", {{"nut", true}}, true},
        {"quad", {{"moon", true}}, true},
        {"quad", {{"wings", "bat"}}, true},
        {"quad", {{"flame", true}}, true},
        {"quad", {{"stars", true}}, true},
        {"quad", {{"wings", "feather"}}, false},
        {"quad", {{"penguin", true}}, false},
        {"quad", {{"rainbow", true}}, false},
        {"quad", {{"boxy", true}, {"chunky", true}, {"patches", true}}, true},
        {"bird", {{"penguin", true}}, true},
        {"bird", {{"beak", "long"}}, true},
        {"bird", {{"beak", "short"}}, false},
        {"bird", {{"tuft", true}}, true},
        {"bird", {{"wings", "feather"}}, true},
        {"bird", {{"wings", "bat"}}, false},
        {"bird", {{"flame", true}}, true},
        {"bird", {{"stars", true}}, true},
        {"bird", {{"horns", true}, {"boxy", true}}, false},
        {"frog", {{"stars", true}}, true},
        {"frog", {{"horns", true}, {"ears", "long"}, {"tail", "puff"}}, false},
        {"whale", {{"stars", true}}, true},
        {"whale", {{"horns", true}, {"ears", "long"}, {"tail", "long"}}, false},
        {"blob", {{"rainbow", true}}, true},
        {"blob", {{"eye", true}}, true},
        {"blob", {{"crown", true}}, true},
        {"blob", {{"glow", true}}, true},
        {"blob", {{"stars", true}}, true},
        {"blob", {{"boxy", true}, {"flame", true}}, false},
    };
    for (const auto& c : cases) {
        // Three distinct colours, because with the white defaults a key that merely repaints a
        // piece from c1 to c2 would leave the batch unchanged.
        const Json base = {{"kind", c.kind}, {"c1", "d9a066"}, {"c2", "f4e3c1"}, {"c3", "6b4227"}};
        const Json row = with(base, c.keys);
        const std::string what = row.dump();
        const Batcher b = build(row);
        pieces::expect_sound(b, what);
        EXPECT_EQ(!pieces::same_batch(b, build(base)), c.changes) << what;
        // Stands on y = 0, centred on x = 0, eyes toward -z.
        const auto box = pieces::bounds(b);
        // The lowest point may sink 0.005 below the ground or hover 0.025 above it.
        EXPECT_GE(box.lo.y, -0.005f) << what;
        EXPECT_LE(box.lo.y, 0.025f) << what;
        EXPECT_LT(box.hi.y, 1.3f) << what;
        // bonk is exempt as it makes the pet lopsided. For the others the sum of the extremes is
        // twice the offset of the centre, so 0.02 allows 0.01.
        if (!c.keys.contains("bonk")) {
            EXPECT_NEAR(box.lo.x + box.hi.x, 0.0f, 0.02f) << what;
        }
        EXPECT_LT(eye_z(pieces::parse(b)), -0.1f) << what;
    }
}

TEST(PetModels, TailsAndExtrasSitOnTheirSide) {
    for (const char* tail : {"puff", "thin", "fluffy", "curly", "long_thin", "squirrel", "long"}) {
        const auto plain = pieces::parse(build(Json::object()));
        const auto ps = pieces::parse(build({{"tail", tail}}));
        ASSERT_GT(ps.size(), plain.size()) << tail;
        // A tail is expected after all the pieces of the plain pet, so the indices from
        // plain.size() on are the tail's own. They must lie at positive z, opposite the face.
        for (size_t i = plain.size(); i < ps.size(); ++i) EXPECT_GT(ps[i].t.z, 0.3f) << tail;
    }
}

TEST(PetModels, BoxyChunkyBodyAndHeadSizes) {
    const auto ps = pieces::parse(build({{"boxy", true}, {"chunky", true}}));
    ASSERT_EQ(ps[0].key, "box");
    EXPECT_TRUE(pieces::close3(ps[0].size(), {0.6f, 0.4f, 0.576f}));
    ASSERT_EQ(ps[6].key, "box");
    // The expected head size is rounded to four decimals, hence the wider tolerance.
    EXPECT_TRUE(pieces::close3(ps[6].size(), {0.432f, 0.4061f, 0.3974f}, 2e-4f));
    // Boxy legs are boxes in the leg colour darkened by 0.1.
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(ps[i].key, "box");
        EXPECT_TRUE(pieces::close(ps[i].srgb, ColorOps::darken(glm::vec4(1.0f), 0.1f)));
    }
}

TEST(PetModels, BatWingMembranesShowFromBothSides) {
    const auto plain = pieces::parse(build(Json::object()));
    const Batcher b = build({{"wings", "bat"}, {"c3", "553366"}});
    const auto ps = pieces::parse(b);
    int tris = 0, up = 0, down = 0;
    for (const auto& p : ps) {
        // An empty key marks loose triangles that match no unit shape; here those are the wing
        // membranes.
        if (!p.key.empty()) continue;
        ++tris;
        const glm::vec3 n = b.norms[p.first];
        // The normal of the first vertex stands for the whole triangle. A vertical triangle would
        // count as neither up nor down and leave the sums below short of 8.
        up += n.y > 0.0f, down += n.y < 0.0f;
    }
    EXPECT_EQ(tris, 8);
    // Four up and four down means that each upward triangle has a downward counterpart, which
    // keeps the wings visible from above and below when back faces are culled.
    EXPECT_EQ(up, 4);
    EXPECT_EQ(down, 4);
    EXPECT_EQ(ps.size(), plain.size() + 10);  // 2 x (4 membrane triangles + bone)
}

TEST(PetModels, ColourSourcesPerBodyPlan) {
    struct Case {
        Json row;
        // The counts needn't add up to the number of pieces, since eyes and other fixed parts
        // follow none of the three. Patches show how a key shifts the sources: c1 drops from 8
        // pieces to 2 while c3 rises from 0 to 8.
        int c1, c2, c3;  // pieces that follow each colour
    };
    const Case cases[] = {
        {{{"kind", "quad"}}, 8, 4, 0},
        {{{"kind", "quad"}, {"patches", true}}, 2, 4, 8},
        {{{"kind", "bird"}}, 4, 2, 1},
        {{{"kind", "bird"}, {"penguin", true}}, 4, 2, 3},
        {{{"kind", "frog"}}, 4, 1, 4},
        {{{"kind", "whale"}}, 5, 1, 1},
        {{{"kind", "blob"}}, 1, 0, 0},
        {{{"kind", "blob"}, {"rainbow", true}, {"eye", true}, {"crown", true}, {"glow", true}}, 0, 3, 7},
    };
    for (const auto& c : cases) {
        const auto base = pieces::parse(build(c.row));
        int follows[3] = {};
        const char* keys[3] = {"c1", "c2", "c3"};
        for (int k = 0; k < 3; ++k) {
            // Replaces one colour at a time with a value unlike any default, so a changed piece
            // can be traced to that key.
            const auto other = pieces::parse(build(with(c.row, {{keys[k], "123456"}})));
            // A colour must not alter the number of pieces, or the comparison by index would pair
            // unrelated ones.
            ASSERT_EQ(other.size(), base.size());
            for (size_t i = 0; i < base.size(); ++i)
                follows[k] += pieces::close(base[i].srgb, other[i].srgb) ? 0 : 1;
        }
        EXPECT_EQ(follows[0], c.c1) << c.row.dump();
        EXPECT_EQ(follows[1], c.c2) << c.row.dump();
        EXPECT_EQ(follows[2], c.c3) << c.row.dump();
    }
}

TEST(PetModels, ChestFrameAndTrimColour) {
    struct Case {
        const char* col;
        const char* trim;
    };
    // Pale chests with little colour (ffffff, dddddd, ffc8c8) expect the dark trim, strongly
    // coloured ones the yellow. Brightness alone doesn't decide: ffd23f is bright too, yet its
    // trim is yellow like the chest itself.
    const Case cases[] = {{"ffffff", "8a6a2a"}, {"dddddd", "8a6a2a"}, {"ffd23f", "ffd23f"},
                          {"d8322c", "ffd23f"}, {"ffc8c8", "8a6a2a"}, {"2e86de", "ffd23f"}};
    for (const auto& c : cases) {
        const Batcher b = chest(c.col);
        pieces::expect_sound(b, c.col);
        const auto ps = pieces::parse(b);
        ASSERT_EQ(ps.size(), 9u);  // body, lid, 2 x (band, band ring), rim, lock plate, keyhole
        EXPECT_TRUE(pieces::close(ps[7].srgb, ColorOps::hex(c.trim))) << c.col;
        // The lock plate belongs on the front, which is toward -z as for the pets.
        EXPECT_LT(ps[7].t.z, -0.2f);
        EXPECT_TRUE(pieces::close(ps[8].srgb, PetModels::C_EYE));
        const auto box = pieces::bounds(b);
        EXPECT_NEAR(box.lo.x, -0.36f, 1e-4f);
        EXPECT_NEAR(box.hi.x, 0.36f, 1e-4f);
        // The surplus of 0.02 is split evenly, so the bands dip 0.01 below the ground plane on
        // which the body rests.
        EXPECT_NEAR(box.lo.y, -0.01f, 1e-4f);  // the bands are 0.02 taller than the body they wrap
        // This puts the top of the lid at 0.655 - 0.015 = 0.64.
        EXPECT_NEAR(box.hi.y, 0.655f, 1e-3f);  // the band rings stand 0.015 above the lid
        EXPECT_LT(box.lo.z, -0.27f);
    }
}
