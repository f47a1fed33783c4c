/*
 * Pins the face that a 64-bit seed gives, first as data and then as pixels. The data tests compare
 * feature records, their shares over many seeds and the weighted pick. The picture tests draw
 * through face_sheet into an image, then read single pixels or compare with a stored PNG. The last
 * test reads the recorded vertices instead: a steady widget must repeat its geometry, and a widget
 * with a new seed or size must match a fresh one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "kits/ColorOps.h"
#include "tests/engine/render/GLTestWindow.h"
#include "ui/AvatarFace.h"

using engine::Image;
using glm::vec2;

namespace {

TEST(AvatarFace, FeaturesOfAFewSeedsFromOurGenerator) {
    struct Case {
        int64_t seed;
        // Filled by position, so the order of the fields in Features matters to each row. The
        // seeds include a negative one and 4000000000, which is above the 32-bit signed maximum of
        // 2147483647, so a seed narrowed to int on the way would show here.
        AvatarFace::Features f;
    };
    // Golden values: any change here changes every player's face on every client.
    const std::vector<Case> cases = {
        {0, {"8fd3ff", "f6c39c", "3b2a20", "hardhat", "ffc928", "round", "smile", false, 0}},
        {1, {"ffd27a", "d69a6e", "3b2a20", "beanie", "e8413a", "happy", "grin", false, 0}},
        {2, {"ffc29e", "b97c52", "d8442f", "hardhat", "1c2547", "wink", "grin", false, 0}},
        {3, {"9ee6d8", "8d5a3b", "8a8f99", "none", "ff9a2e", "sleepy", "grin", false, 2}},
        {77, {"ffb3c7", "ffd9b8", "f39ac0", "none", "ffc928", "sleepy", "smirk", false, 0}},
        {12345, {"ffd27a", "8d5a3b", "8a8f99", "cap", "e8413a", "sleepy", "grin", false, 0}},
        {-5, {"ffb3c7", "8d5a3b", "8a8f99", "none", "ff9a2e", "round", "tongue", false, 1}},
        {4000000000, {"b8e0ff", "ffd9b8", "8a8f99", "none", "ff9a2e", "happy", "grin", false, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(AvatarFace::features(c.seed), c.f) << c.seed;
}

TEST(AvatarFace, FeatureSharesFollowTheWeights) {
    std::map<std::string, int> hats, eyes;
    int glasses = 0;
    // The seeds are fixed, so each run gives the same shares. With 20000 samples the standard
    // deviation of a share is at most 0.0036, and about 0.0025 for the 0.14 of the glasses, which
    // leaves the tolerances more than three deviations wide.
    const int N = 20000;
    for (int s = 1; s <= N; ++s) {
        auto f = AvatarFace::features(s);
        ++hats[f.hat];
        ++eyes[f.eyes];
        glasses += f.glasses;
        EXPECT_GE(f.hair_style, 0);
        EXPECT_LE(f.hair_style, 2);
    }
    // The weights count as percentages: 14 stands for a share of 0.14. A hat that never came up is
    // read from the map as 0 and fails if its weight is above the tolerance.
    for (size_t i = 0; i < AvatarFace::HATS.size(); ++i)
        EXPECT_NEAR(hats[AvatarFace::HATS[i]] / double(N), AvatarFace::HATS_W[i] / 100.0, 0.012)
            << AvatarFace::HATS[i];
    for (size_t i = 0; i < AvatarFace::EYES.size(); ++i)
        EXPECT_NEAR(eyes[AvatarFace::EYES[i]] / double(N), AvatarFace::EYES_W[i] / 100.0, 0.012)
            << AvatarFace::EYES[i];
    EXPECT_NEAR(glasses / double(N), 0.14, 0.01);
}

TEST(AvatarFace, WeightedPickWalksTheWeightsAndFallsBackToTheFirstEntry) {
    const std::vector<std::string> list = {"a", "b", "c"};
    const std::vector<int> zero = {0, 0, 0};
    engine::Rng rng(3);
    // Weights that never take x below 0 end the walk on entry 0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(AvatarFace::_pick(rng, list, &zero), "a");
    // Subtracting the zeros of a and b leaves x at 0 or more, so the walk passes both, and the 5
    // of c is the first weight that can take x below 0. A draw of exactly 0 must not stop at a.
    const std::vector<int> only_c = {0, 0, 5};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(AvatarFace::_pick(rng, list, &only_c), "c");
}

// Faces drawn through the real GL path: one row per size, with the settings of the screens that use them.
Image face_sheet(const std::vector<int64_t>& seeds, float side, float rim, bool shadow, vec2 cell) {
    const vec2 size(cell.x * float(seeds.size()), cell.y);
    engine::Canvas c;
    c.begin(size, 1.0f);
    for (size_t i = 0; i < seeds.size(); ++i) {
        AvatarFace f;
        f.seed = seeds[i];
        f.rim = rim;
        f.shadow = shadow;
        f.set_rect(engine::Rect2(vec2(0), vec2(side, cell.y)));
        // Face i is centred in its cell: with side 92 and a cell width of 120, face 1 starts at
        // 120 + 14 = 134.
        c.set_transform(engine::Xform2{vec2(1), vec2(cell.x * float(i) + (cell.x - side) * 0.5f, 0)});
        f.draw(c);
    }
    // The image has one pixel per canvas unit, which lets the tests read a pixel at the
    // coordinates they work out for the drawing.
    return engine::render_canvas_to_image(c, size, glm::ivec2(size));
}

// Rows are packed, four bytes a pixel: (60, 42) in a 120 px wide image starts at byte (42 x 120 +
// 60) x 4 = 20400. There is no range check, so x and y must lie inside the image.
glm::u8vec4 px(const Image& im, int x, int y) {
    size_t i = (size_t(y) * size_t(im.width) + size_t(x)) * 4;
    return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2], im.rgba[i + 3]};
}

::testing::AssertionResult near(glm::u8vec4 p, const char* hex, int tol = 10) {
    glm::vec4 c = ColorOps::hex(hex);
    // Each colour channel is judged on its own and the tolerance is inclusive: with 10, the green
    // of ffc928 (201) matches from 191 to 211. Alpha is left out, so a test for an empty pixel has
    // to read it directly.
    bool ok = std::abs(int(p.r) - int(std::lround(c.r * 255))) <= tol &&
              std::abs(int(p.g) - int(std::lround(c.g * 255))) <= tol &&
              std::abs(int(p.b) - int(std::lround(c.b * 255))) <= tol;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << int(p.r) << "," << int(p.g) << "," << int(p.b) << " not " << hex;
}

TEST(AvatarFace, EachSeedMatchesItsStoredPicture) {
    REQUIRE_GL();
    for (int64_t seed : {int64_t(0), int64_t(1), int64_t(2), int64_t(3), int64_t(77), int64_t(12345)}) {
        Image got = face_sheet({seed}, 120, 0, false, vec2(120));
        ASSERT_FALSE(got.empty());
        const std::string path = engine::data_path("tests/ui/golden/face_" + std::to_string(seed) + ".png");
        const char* upd = std::getenv("QUILLORY_UPDATE_GOLDEN");
        // In this mode the new picture replaces the stored one and the comparison is skipped, so
        // it becomes the reference for later runs.
        if (upd && std::string(upd) == "1") {
            ASSERT_TRUE(engine::save_png(path, got));
            continue;
        }
        auto bytes = engine::read_file(path);
        ASSERT_TRUE(bytes) << "missing " << path << " (run with QUILLORY_UPDATE_GOLDEN=1 once)";
        Image want = engine::decode_image(*bytes);
        // The sizes have to agree before the loop, which indexes both pictures with the byte count
        // of the new one.
        ASSERT_EQ(want.width, got.width);
        ASSERT_EQ(want.height, got.height);
        int64_t total = 0, off = 0;
        for (size_t i = 0; i < got.rgba.size(); ++i) {
            int d = std::abs(int(got.rgba[i]) - int(want.rgba[i]));
            total += d;
            off += d > 48;
        }
        // The mean catches a slight change all over, the count a strong change in a small place. A
        // 120 x 120 picture has 57600 bytes, so fewer than 576 may be off by more than 48. If 200
        // pixels change by 100 in three channels, the mean is only about 1.04, but 600 bytes are
        // off and the count fails.
        EXPECT_LT(double(total) / double(got.rgba.size()), 2.0) << seed;
        EXPECT_LT(double(off) / double(got.rgba.size()), 0.01) << seed;
    }
}

TEST(AvatarFace, DefaultFaceShowsTheHardHatLampAndNoHair) {
    REQUIRE_GL();
    Image im = face_sheet({0}, 120, 0, false, vec2(120));
    ASSERT_FALSE(im.empty());
    // fc = (60, 68.4), fr = 30, hc = (60, 54.9); the lamp's light sits at hc + (0, -12.6).
    EXPECT_TRUE(near(px(im, 60, 42), "fff6c2"));
    // The hat's dome, yellow, beside the lamp.
    EXPECT_TRUE(near(px(im, 45, 45), "ffc928"));
    // No hair outside the head at its sides (hair would cover the background there).
    EXPECT_FALSE(near(px(im, 26, 62), "3b2a20", 40));
    // The head's top is at 68.4 - 30 = 38.4, so this point lies about ten pixels above it. The
    // wide tolerance of 40 makes the negative check stricter, since a merely similar brown fails
    // too.
    EXPECT_FALSE(near(px(im, 60, 28), "3b2a20", 40));
}

TEST(AvatarFace, RimWidthAndNonSquareControls) {
    REQUIRE_GL();
    // rim 5: a 5 px navy ring; rim 10: 10 px; rim 0 on a 120 px face: the line width, 0.07 x 60 = 4.2 px.
    Image five = face_sheet({3}, 120, 5, false, vec2(120));
    Image ten = face_sheet({3}, 120, 10, false, vec2(120));
    Image thin = face_sheet({3}, 120, 0, false, vec2(120));
    // At x = 60, the middle, y is the depth below the circle's top edge. Each sample stays clear
    // of the ring's border, where colours blend: 3 and 7 around a 5 px ring, 3 and 8 around one of
    // 4.2 px.
    EXPECT_TRUE(near(px(five, 60, 3), AvatarFace::NAVY, 30));
    EXPECT_TRUE(near(px(five, 60, 7), "9ee6d8", 30));
    EXPECT_TRUE(near(px(ten, 60, 8), AvatarFace::NAVY, 30));
    EXPECT_TRUE(near(px(thin, 60, 3), AvatarFace::NAVY, 30));
    EXPECT_TRUE(near(px(thin, 60, 8), "9ee6d8", 30));
    // A wide control draws the face in a circle of its height, centred: its corners stay empty.
    Image wide = face_sheet({3}, 200, 0, false, vec2(200, 100));
    // The circle has diameter 100 and spans x from 50 to 150, so x = 20 is outside. Its ring is
    // 0.07 x 50 = 3.5 px wide, which puts x = 52 and y = 2 on it.
    EXPECT_EQ(px(wide, 20, 50).a, 0);
    EXPECT_TRUE(near(px(wide, 100, 2), AvatarFace::NAVY, 30));
    EXPECT_TRUE(near(px(wide, 52, 50), AvatarFace::NAVY, 30));
}

std::vector<engine::UiVertex> recorded(AvatarFace& f) {
    engine::Canvas c;
    c.begin(vec2(200), 1.0f);
    // With an offset in place, a repeated drawing that ignored the canvas transform would differ
    // from the first.
    c.set_transform(engine::Xform2{vec2(1), vec2(30, 40)});
    f.draw(c);
    return c.vertices();
}

bool same_places(const std::vector<engine::UiVertex>& a, const std::vector<engine::UiVertex>& b) {
    // Compares vertex by vertex in drawing order and exactly, with no tolerance; only position and
    // colour count.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pos != b[i].pos || a[i].color != b[i].color) return false;
    return true;
}

TEST(AvatarFace, ASteadyFaceIsDrawnOnceAndANewSeedDrawsAfresh) {
    AvatarFace chip;
    chip.seed = 77;
    chip.rim = 5;
    chip.shadow = true;
    chip.set_rect(engine::Rect2(vec2(0), vec2(92)));
    const auto first = recorded(chip);
    // Without this, two empty recordings would pass as equal.
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(same_places(recorded(chip), first));
    // Every setting that changes the picture draws it again, as a new widget with those settings would.
    AvatarFace other;
    other.seed = 12345;
    other.rim = 5;
    other.shadow = true;
    other.set_rect(engine::Rect2(vec2(0), vec2(92)));
    // Only the field is set, so draw itself has to notice that the seed is no longer the one it
    // drew last.
    chip.seed = 12345;
    EXPECT_TRUE(same_places(recorded(chip), recorded(other)));
    chip.set_rect(engine::Rect2(vec2(0), vec2(120)));
    other.set_rect(engine::Rect2(vec2(0), vec2(120)));
    EXPECT_TRUE(same_places(recorded(chip), recorded(other)));
    EXPECT_FALSE(same_places(recorded(chip), first));
}

}  // namespace
