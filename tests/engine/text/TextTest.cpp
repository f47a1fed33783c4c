/*
 * Checks fonts, line layout, the glyph atlas and 3D labels against widths and pixels measured at
 * run time, so most limits follow the face in use rather than fixed numbers. Strings go through
 * layout_text into lines of glyphs, and line_text turns those back into source text for
 * comparison; runs reads atlas pixels to judge glyph shapes. The faces from title() and body() are
 * loaded on first use and then shared, as is the one GlyphAtlas, so its entry count is compared
 * with an earlier reading, not with a constant. A label's fields take effect in its picture only
 * after update().
 */
#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/Label3D.h"
#include "engine/text/TextLayout.h"

using namespace engine;

namespace {

FontRef title() {
    static FontRef f = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    return f;
}
// The weight-600 instance is built once. If the file fails to load the result is null, so
// ASSERT_TRUE(body()) can report it instead of the lambda calling through a null base.
FontRef body() {
    static FontRef f = [] {
        auto base = Font::load(data_path("assets/fonts/Fredoka.ttf"));
        return base ? base->with_variation("wght", 600) : nullptr;
    }();
    return f;
}

// Rebuilds a line from its glyphs: cluster is a byte offset into src, and each glyph contributes
// the one UTF-8 character starting there. A glyph whose cluster lies at or past the end of src has
// no source character and is written as "~", so a cut "alpha" reads "alph~". A glyph standing for
// several characters would give only the first.
std::string line_text(const std::string& src, const TextLine& l) {
    std::string s;
    for (auto& g : l.glyphs)
        if (g.cluster < src.size()) {
            size_t i = g.cluster;
            // Keeps the start, since utf8_next moves i past the character; i - a is then its
            // length in bytes, 2 for Ж.
            size_t a = i;
            utf8_next(src, i);
            s += src.substr(a, i - a);
        } else {
            s += "~";  // ellipsis
        }
    return s;
}

}  // namespace

TEST(Font, PackagedFacesLoadAndMissingFileGivesNull) {
    ASSERT_TRUE(title());
    ASSERT_TRUE(body());
    EXPECT_EQ(Font::load("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(Font::from_memory("not a font at all", "junk"), nullptr);
}

TEST(Font, WeightAxisIsSetOnTheVariableFace) {
    auto base = Font::load(data_path("assets/fonts/Fredoka.ttf"));
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->is_variable());
    // Must hold before the next line, because at() throws on a missing key.
    ASSERT_EQ(body()->variations().count("wght"), 1u);
    EXPECT_FLOAT_EQ(body()->variations().at("wght"), 600.0f);
    // A heavier instance is wider than the default (lightest) one.
    EXPECT_GT(body()->measure("Hello world", 40), base->measure("Hello world", 40));
    // An axis the face lacks is ignored.
    EXPECT_EQ(base->with_variation("wdth", 50)->variations().count("wdth"), 0u);
}

TEST(Font, SystemFontByFamilyNamesAtBold) {
    auto sys = Font::system({"Arial Rounded MT Bold", "Arial", "sans-serif"}, 700);
    ASSERT_TRUE(sys);
    EXPECT_TRUE(sys->has_glyph('A'));
    // Same file, same object.
    EXPECT_EQ(sys, Font::system({"Arial Rounded MT Bold", "Arial", "sans-serif"}, 700));
}

TEST(Font, MissingGlyphFallsBackPerCharacter) {
    auto f = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    ASSERT_TRUE(f);
    auto sys = Font::system({"sans-serif"}, 700);
    f->fallbacks.push_back(sys);
    const uint32_t cyr = 0x0416;  // Ж
    // The face must lack the letter, or resolving it below would say nothing about the fallback.
    ASSERT_FALSE(f->has_glyph(cyr));
    EXPECT_EQ(f->resolve('A'), f.get());
    EXPECT_EQ(f->resolve(cyr), sys.get());
    // Not in any face: the face itself, drawn as its missing-glyph box; layout never fails.
    const Font* none = f->resolve(0x10FFFD);
    EXPECT_NE(none, nullptr);
    TextParams p{f, 30};
    // The four bytes after A are U+10FFFD in UTF-8, and the two after B can never occur in valid
    // UTF-8. The literal is split because B is a hex digit and would otherwise be read as part of
    // the \xBD escape. At least three glyphs must come out: A, the missing-glyph box and B; what
    // the bad bytes add is left open.
    auto lay = layout_text(
        "A\xF4\x8F\xBF\xBD"
        "B\xff\xfe",
        p);
    ASSERT_EQ(lay.lines.size(), 1u);
    EXPECT_GE(lay.lines[0].glyphs.size(), 3u);
    // A line mixing faces keeps each character's face.
    auto mixed = layout_text("AЖ", p);
    ASSERT_EQ(mixed.lines[0].glyphs.size(), 2u);
    EXPECT_EQ(mixed.lines[0].glyphs[0].font, f.get());
    EXPECT_EQ(mixed.lines[0].glyphs[1].font, sys.get());
}

TEST(TextLayout, MarkupIsPlainText) {
    TextParams p{title(), 24};
    std::string s = "[b]x[/b] <i>y</i>";
    auto lay = layout_text(s, p);
    EXPECT_EQ(lay.lines.size(), 1u);
    EXPECT_EQ(line_text(s, lay.lines[0]), s);
}

TEST(TextLayout, LinesWrapEllipsisAndMaxLines) {
    ASSERT_TRUE(title());
    // The wider of the two long words, so that this plus 1 px holds one word but not two.
    float w_word = std::max(title()->measure("alpha", 20), title()->measure("gamma", 20));
    float w_ell = title()->measure("alph\xE2\x80\xA6", 20);
    float w_two = title()->measure("alpha beta", 20);
    struct Case {
        std::string text;
        // 0 means no width limit, just as 0 in max_lines means no limit on lines.
        float max_w;
        bool wrap;
        int max_lines;
        bool ellipsis;
        std::vector<std::string> lines;
        // True when lines are dropped or a line is cut, and also when an unwrapped line without
        // ellipsis is kept whole but runs past max_w.
        bool truncated;
    };
    std::vector<Case> cases = {
        {"alpha beta gamma", 0, false, 0, false, {"alpha beta gamma"}, false},
        {"alpha\nbeta", 0, false, 0, false, {"alpha", "beta"}, false},
        {"alpha\r\n\nbeta", 0, false, 0, false, {"alpha", "", "beta"}, false},
        {"alpha beta gamma", w_two + 1, true, 0, false, {"alpha beta ", "gamma"}, false},
        {"alpha beta gamma", w_word + 1, true, 0, false, {"alpha ", "beta ", "gamma"}, false},
        {"alpha   beta", w_word + 1, true, 0, false, {"alpha   ", "beta"}, false},
        {"alpha beta gamma", w_word + 1, true, 2, false, {"alpha ", "beta "}, true},
        {"a\nb\nc", 0, false, 2, false, {"a", "b"}, true},
        {"alpha beta gamma", w_ell + 0.5f, false, 0, true, {"alph~"}, true},
        {"alpha beta gamma", w_word + 1, false, 0, false, {"alpha beta gamma"}, true},
        {"alpha", w_word + 1, false, 0, true, {"alpha"}, false},
    };
    for (auto& c : cases) {
        TextParams p{title(), 20, c.max_w, c.wrap, c.max_lines, c.ellipsis};
        auto lay = layout_text(c.text, p);
        std::vector<std::string> got;
        for (auto& l : lay.lines) got.push_back(line_text(c.text, l));
        EXPECT_EQ(got, c.lines) << c.text << " w=" << c.max_w;
        EXPECT_EQ(lay.truncated, c.truncated) << c.text;
        // With neither wrapping nor ellipsis the line may overflow, so its width is not checked.
        // The wrapped lines keep their trailing spaces as glyphs yet must still fit: "alpha   "
        // has 1 px to spare, so the width has to leave those spaces out.
        if (c.max_w > 0 && (c.wrap || c.ellipsis)) {
            for (auto& l : lay.lines) EXPECT_LE(l.width, c.max_w + 0.01f) << c.text;
        }
    }
}

TEST(TextLayout, OverlongWordBreaksBetweenCharacters) {
    // Room for about three letters, so the eight letters need three lines although there is no
    // space to break at.
    TextParams p{title(), 20, title()->measure("abc", 20) + 0.5f, true};
    auto lay = layout_text("abcdefgh", p);
    ASSERT_EQ(lay.lines.size(), 3u);
    for (auto& l : lay.lines) EXPECT_LE(l.width, p.max_width + 0.01f);
}

TEST(TextLayout, MeasuresAscentBaselineAndHeight) {
    TextParams p{title(), 40};
    auto lay = layout_text("Hg\nHg", p);
    ASSERT_EQ(lay.lines.size(), 2u);
    EXPECT_GT(lay.ascent, 20.0f);
    EXPECT_GT(lay.descent, 0.0f);
    EXPECT_FLOAT_EQ(lay.lines[0].baseline, lay.ascent);
    EXPECT_FLOAT_EQ(lay.lines[1].baseline, lay.ascent + lay.line_height);
    EXPECT_FLOAT_EQ(lay.height, 2 * lay.line_height);
    EXPECT_NEAR(lay.width, title()->measure("Hg", 40), 0.01);
    auto empty = layout_text("", p);
    EXPECT_EQ(empty.width, 0.0f);
    // Empty text still takes the height of one line, though its width is 0.
    EXPECT_FLOAT_EQ(empty.height, lay.line_height);
}

TEST(GlyphAtlas, OutlinedGlyphIsTheGlyphGrownByTheOutline) {
    auto& atlas = GlyphAtlas::instance();
    uint32_t g = title()->glyph_index('O');
    const GlyphSlot plain = atlas.get(title().get(), g, 40, 0);
    const GlyphSlot outl = atlas.get(title().get(), g, 40, 6);
    ASSERT_GE(plain.page, 0);
    ASSERT_GE(outl.page, 0);
    // The outline adds 6 px on both sides, hence 12 in width. The left edge moves 6 px left, and
    // top grows by 6 because it counts upwards from the baseline.
    EXPECT_NEAR(outl.w, plain.w + 12, 2);
    EXPECT_NEAR(outl.left, plain.left - 6, 1);
    EXPECT_NEAR(outl.top, plain.top + 6, 1);
    size_t n = atlas.entry_count();
    atlas.get(title().get(), g, 40, 6);
    EXPECT_EQ(atlas.entry_count(), n);
    // A blank has no bitmap; absurd sizes are clamped, not refused.
    EXPECT_EQ(atlas.get(title().get(), title()->glyph_index(' '), 40, 0).page, -1);
    EXPECT_GE(atlas.get(title().get(), g, 100000, 1000).page, -1);
}

namespace {
// Covered runs (alpha above half) along the slot's row at height `above` over the baseline.
std::vector<std::pair<int, int>> runs(const GlyphSlot& s, int above) {
    const uint8_t* px = GlyphAtlas::instance().page_pixels(s.page);
    std::vector<std::pair<int, int>> out;
    // top is the height of the slot's first row over the baseline, and rows count downwards: with
    // top 30, a height of 10 is row 20. A height outside the slot, or a slot without a page, gives
    // no runs.
    int row = s.top - above;
    if (!px || row < 0 || row >= s.h) return out;
    for (int x = 0; x < s.w; ++x) {
        // The page holds one byte per pixel in rows of PAGE bytes, and the slot starts at (s.x,
        // s.y) within it.
        bool on = px[size_t(s.y + row) * GlyphAtlas::PAGE + size_t(s.x + x)] > 127;
        // Runs are half-open, so a run goes on only if its end equals x. Covered pixels 2, 3, 4
        // and 7 give {2, 5} and {7, 8}.
        if (on && (out.empty() || out.back().second != x))
            out.push_back({x, x + 1});
        else if (on)
            out.back().second = x + 1;
    }
    return out;
}
}  // namespace

TEST(GlyphAtlas, RingIsTheOutlineWithTheLetterOpen) {
    auto& atlas = GlyphAtlas::instance();
    const uint32_t g = title()->glyph_index('O');
    const GlyphSlot plain = atlas.get(title().get(), g, 30, 0);
    const GlyphSlot band = atlas.get(title().get(), g, 30, 3);
    const GlyphSlot ring = atlas.get(title().get(), g, 30, 3, true);
    ASSERT_GE(ring.page, 0);
    EXPECT_EQ(ring.w, band.w);
    EXPECT_EQ(ring.left, band.left);
    // Half the letter's height, measured over the baseline, so the same value finds the matching
    // row in the taller ring and band slots.
    const int mid = plain.top - plain.h / 2;
    auto stems = runs(plain, mid);
    ASSERT_EQ(stems.size(), 2u);  // the two sides of the O
    // The ring shows each side as two lines around an open inside, and the counter stays open.
    auto r = runs(ring, mid);
    EXPECT_EQ(r.size(), 4u);
    // Middle of the left stem, moved from the plain slot's columns to the ring's. With left edges
    // at 2 and -1, column 4 becomes 7.
    const int stem = (stems[0].first + stems[0].second) / 2 + plain.left - ring.left;
    const int counter = (stems[0].second + stems[1].first) / 2 + plain.left - ring.left;
    for (auto [a, b] : r) {
        EXPECT_FALSE(stem >= a && stem < b) << "stem covered";
        EXPECT_FALSE(counter >= a && counter < b) << "counter covered";
    }
    // Beyond the letter the ring reaches as far as the outline drawn under a fill.
    auto o = runs(band, mid);
    ASSERT_FALSE(o.empty());
    // Columns compare directly here because ring and band have the same left edge and width.
    EXPECT_EQ(r.front().first, o.front().first);
    EXPECT_EQ(r.back().second, o.back().second);
}

TEST(Label3D, RasterisesFillOverOutlineAndSizesBySpritePixels) {
    auto f = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    Image plain = rasterize_text("Hi", f, 40, glm::vec4(1, 0, 0, 1), 0, glm::vec4(0));
    Image outl = rasterize_text("Hi", f, 40, glm::vec4(1, 0, 0, 1), 6, glm::vec4(0, 0, 1, 1));
    ASSERT_FALSE(plain.empty());
    EXPECT_GT(outl.width, plain.width);
    // Somewhere the fill shows red and the outline blue, with nothing else mixed in at full cover.
    int red = 0, blue = 0;
    for (int y = 0; y < outl.height; ++y)
        for (int x = 0; x < outl.width; ++x) {
            auto p = outl.at(x, y);
            // Only opaque, unmixed pixels count; blended edge pixels between fill and outline fall
            // in neither total.
            if (p.a == 255 && p.r == 255 && p.b == 0) ++red;
            if (p.a == 255 && p.b == 255 && p.r == 0) ++blue;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    EXPECT_TRUE(rasterize_text("", f, 40, glm::vec4(1), 0, glm::vec4(0)).empty());
    EXPECT_TRUE(rasterize_text("x", nullptr, 40, glm::vec4(1), 0, glm::vec4(0)).empty());

    Label3D label;
    label.font = f;
    label.text = "GATE";
    label.font_size = 48;
    label.outline_size = 10;
    label.pixel_size = 0.01f;
    label.update();
    ASSERT_TRUE(label.texture);
    EXPECT_FALSE(label.cast_shadow);
    // World size is picture pixels times pixel_size: a picture 150 px wide would be 1.5 units
    // wide.
    EXPECT_FLOAT_EQ(label.size.x, float(label.picture_size().x) * 0.01f);
    auto tex = label.texture;
    label.text = "GATES";
    label.update();
    EXPECT_EQ(label.texture, tex);  // same texture, new pixels
    EXPECT_EQ(label.texture->size().x, label.picture_size().x);
}

TEST(Label3D, PictureIsSizedAheadAndDrawnOnlyWhenUploaded) {
    auto f = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    struct Case {
        const char* text;
        int size, outline;
        float spacing;
    };
    // One line, two lines with spacing, an outline beyond the atlas's largest, a size beyond its largest.
    for (const Case& c : {Case{"SELL", 48, 10, 0}, Case{"TWO\nLINES", 40, 6, 8}, Case{"WIDE", 32, 400, 0},
                          Case{"BIG", 4000, 12, 0}}) {
        SCOPED_TRACE(c.text);
        const Image img =
            rasterize_text(c.text, f, c.size, glm::vec4(1), c.outline, glm::vec4(0, 0, 0, 1), c.spacing);
        ASSERT_FALSE(img.empty());
        // The size worked out without drawing must match the drawn picture exactly, since a
        // label's texture takes its size before it has any pixels.
        EXPECT_EQ(text_picture_size(c.text, f, c.size, c.outline, c.spacing),
                  glm::ivec2(img.width, img.height));
    }
    EXPECT_EQ(text_picture_size("", f, 40, 0), glm::ivec2(0));
    EXPECT_EQ(text_picture_size("x", nullptr, 40, 0), glm::ivec2(0));

    Label3D label;
    label.font = f;
    label.text = "GATE";
    label.update();
    ASSERT_TRUE(label.texture);
    EXPECT_TRUE(label.texture->image().empty());  // nothing drawn before the label is shown
    EXPECT_EQ(label.texture->size(), label.picture_size());
    label.text = "";
    label.update();
    // Emptying the text drops the texture instead of leaving the old word on show.
    EXPECT_FALSE(label.texture);
    EXPECT_EQ(label.picture_size(), glm::ivec2(0));
}

TEST(TextLayout, ControlCharactersTakeNoRoomAndDrawNothing) {
    TextParams p{title(), 24};
    auto plain = layout_text("AB", p);
    auto ctl = layout_text("A\x01\x1b\tB\x7f", p);
    ASSERT_EQ(ctl.lines.size(), 1u);
    int drawn = 0;
    // A glyph with a null font draws nothing, so only those with a face are counted.
    for (auto& g : ctl.lines[0].glyphs) drawn += g.font ? 1 : 0;
    EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, 3);  // A, B and possibly the tab's blank
    // The tab's own measured width is the only addition allowed, so the other three control
    // characters must add nothing.
    EXPECT_NEAR(ctl.width, plain.width + title()->measure("\t", 24), 0.5f);
}
