/*
 * Checks the ticker board from three sides: its static helpers for panel rectangles and text, its
 * price simulation and redraw timer, and the meshes it builds. Each test makes its own boards, so
 * no state passes between tests and their order does not matter. Many checks read underscore
 * members directly, because the simulated values and the timer are compared with the text and
 * geometry made from them. Timing is driven only by the deltas given to process, not by real time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/RenderTarget.h"
#include "worlds/TickerBoard.h"

// The rectangles are x, y, width and height in a grid of four columns and two rows that starts at
// y = 0.375. Index 6 is column 2, row 1: x = 2 * 0.25 and y = 0.375 + 0.3125. Index -1 must become
// 7, which a plain C++ % would not give.
TEST(TickerBoard, PanelRectWrapsIndexIntoTheEightPanels) {
    EXPECT_EQ(TickerBoard::panel_rect(9), TickerBoard::panel_rect(1));
    EXPECT_EQ(TickerBoard::panel_rect(-1), TickerBoard::panel_rect(7));
    EXPECT_EQ(TickerBoard::panel_rect(0), glm::vec4(0.0f, 0.375f, 0.25f, 0.3125f));
    EXPECT_EQ(TickerBoard::panel_rect(6), glm::vec4(0.5f, 0.6875f, 0.25f, 0.3125f));
}

// The size of the value picks the number of decimals: seven for the smallest case, then six, four
// and two. From 10000 on, commas appear and the cents are cut, not rounded, so 12345.678 ends in
// .67. The band is chosen before rounding: 9999.996 becomes 10000.00 without a comma.
TEST(TickerBoard, MoneyTextFollowsItsBands) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{0.000123456, "0.0001235"},
                 {0.005, "0.005000"},
                 {0.5, "0.5000"},
                 {187.42, "187.42"},
                 {9999.996, "10000.00"},
                 {10000.0, "10,000.00"},
                 {12345.678, "12,345.67"},
                 {1234567.891, "1,234,567.89"},
                 {0.0, "0.00"},
                 {-3.0, "-3.00"}};
    for (const Case& c : cases) EXPECT_EQ(TickerBoard::_money(c.v), c.text) << c.v;
    // Nothing the simulation can hold turns into inf or nan text.
    EXPECT_EQ(TickerBoard::_money(std::nan("")).find("nan"), std::string::npos);
    EXPECT_EQ(TickerBoard::_money(INFINITY).find("inf"), std::string::npos);
}

// Part seconds round up, so 59.5 carries into 1:00 and zero shows only when nothing is left.
// Negative and nan input give 0:00. Huge input stops at 1,000,000 seconds, which is 16666 minutes
// and 40 seconds.
TEST(TickerBoard, BullRunTimeRoundsUpToWholeSeconds) {
    struct Case {
        double left;
        const char* text;
    } cases[] = {{0.0, "0:00"},  {0.2, "0:01"},    {1.0, "0:01"},  {59.5, "1:00"},
                 {61.2, "1:02"}, {600.0, "10:00"}, {-3.0, "0:00"}, {1e300, "16666:40"}};
    for (const Case& c : cases) EXPECT_EQ(TickerBoard::_session_time(c.left), c.text) << c.left;
    EXPECT_EQ(TickerBoard::_session_time(std::nan("")), "0:00");
}

TEST(TickerBoard, StartsFromItsOwnSeedWithTheStatedTitles) {
    TickerBoard a, b;
    // Two separately made boards must agree exactly, so the start prices may not depend on the
    // clock or on a shared generator.
    EXPECT_EQ(a._price, b._price);
    EXPECT_EQ(a._index[0], 187.42);
    const char* titles[] = {"SOL", "BOME", "GOAT", "PENGU", "PONKE", "ZEREBRO", "SIGMA", "RAY"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a._panel_sym[size_t(i)], titles[i]);
    for (size_t k = 0; k < a._price.size(); ++k) {
        EXPECT_GE(a._price[k], std::pow(10.0, -5.5));
        EXPECT_LE(a._price[k], std::pow(10.0, 0.6));
    }
    for (const auto& s : a._series) {
        ASSERT_EQ(s.size(), size_t(TickerBoard::CANDLES));
        EXPECT_EQ(s[0][0], 100.0);
        // Element 0 of a candle is its open and element 3 its close. The comparison is exact, so
        // each open must be the previous close carried over unchanged.
        for (size_t k = 1; k < s.size(); ++k) EXPECT_EQ(s[k][0], s[k - 1][3]);
    }
}

TEST(TickerBoard, PricesStayFiniteAndPositiveOverAnyRunLength) {
    TickerBoard t;
    // Far more ticks than a play session sees (a tick a second for about three days).
    for (int i = 0; i < 250000; ++i) t._tick();
    for (size_t k = 0; k < t._price.size(); ++k) {
        ASSERT_TRUE(std::isfinite(t._price[k]));
        EXPECT_GT(t._price[k], 0.0);
    }
    for (double v : t._index) {
        ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(v, 0.0);
    }
    for (const auto& s : t._series) {
        ASSERT_EQ(s.size(), size_t(TickerBoard::CANDLES));
        for (const auto& c : s)
            for (double x : c) ASSERT_TRUE(std::isfinite(x));
    }
    for (int r = 0; r < TickerBoard::ROWS; ++r)
        for (const auto& it : t._row_items(r)) {
            EXPECT_EQ(it.text.find("nan"), std::string::npos) << it.text;
            EXPECT_EQ(it.text.find("inf"), std::string::npos) << it.text;
        }
    // Values that went wrong are brought back into range at the next tick.
    const double bad[] = {std::nan(""), INFINITY, -INFINITY, 0.0, -5.0, 1e308};
    // The remainder wraps the index list, so if it holds fewer than six entries, later bad values
    // replace earlier ones there. The price list takes all six.
    for (size_t k = 0; k < std::size(bad); ++k) t._price[k] = t._index[k % t._index.size()] = bad[k];
    t._tick();
    for (double v : t._price) EXPECT_TRUE(std::isfinite(v) && v > 0.0) << v;
    for (double v : t._index) EXPECT_TRUE(std::isfinite(v) && v > 0.0) << v;
}

TEST(TickerBoard, ActiveSetterSchedulesTheNextRedrawOnlyAfterASecond) {
    TickerBoard t;
    t.set_active(true);
    t.process(0.9);
    EXPECT_EQ(t.redraws(), 0);
    t.set_active(false);
    t.process(5.0);  // time away from the district does not count
    EXPECT_EQ(t.redraws(), 0);
    t.set_active(true);  // 0.9 s so far: schedule left alone
    t.process(0.05);
    EXPECT_EQ(t.redraws(), 0);
    t.process(0.1);  // now past 1.0
    t.set_active(true);
    t.process(0.0);
    EXPECT_EQ(t.redraws(), 1);
    // The timer restarts at zero: the 0.05 s beyond the full second is dropped, not carried over.
    EXPECT_EQ(t._since, 0.0);
    // During a bull run active time counts five times.
    t.session_left = 10.0;
    // 0.45 s counts as 2.25 s here, yet one process call adds just one redraw.
    t.process(0.45);
    EXPECT_EQ(t.redraws(), 2);
}

TEST(TickerBoard, RowsTakeOnlyLeadingItemsThatFitAndFillTheWidth) {
    TickerBoard t;
    for (int r = 0; r < TickerBoard::ROWS; ++r) {
        float gap = 0.0f;
        const auto items = t._row_items(r, &gap);
        ASSERT_FALSE(items.empty());
        EXPECT_GE(gap, 0.0f);
        // The last dot sits half a gap before the wrap point, so the row ends at exactly 2048.
        const auto& last = items.back();
        // An item takes its text width at size 40, another 40 units and the gap, of which half
        // comes before the wrap point.
        const float end = last.x + t._text_w(last.text, 40.0f) + 40.0f + gap / 2;
        EXPECT_NEAR(end, 2048.0f, 0.05f) << r;
    }
    // Thirty price items never fit in one row: only a leading run is shown.
    EXPECT_LT(t._row_items(0).size(), size_t(30));
    // rfind with position 0 matches only at the start of the text, so this is a prefix test.
    EXPECT_EQ(t._row_items(1)[0].text.rfind("$PNUT ", 0), 0u);
}

TEST(TickerBoard, RingsShowTheirRowAWholeNumberOfTimes) {
    struct Case {
        float r, h;
    } cases[] = {{1.28f, 0.26f}, {2.04f, 0.4f}, {3.1f, 0.6f}};
    for (const Case& c : cases) {
        TickerBoard t;
        // A fresh board per case keeps the mesh to one ring: 24 segments of two triangles. If u
        // ended on a fraction, the row would jump where the ring closes.
        t.add_ring(glm::vec3(0.0f), c.r, c.h, 2);
        ASSERT_EQ(t.mesh->uv.size(), size_t(24 * 6));
        float umax = 0.0f;
        for (glm::vec2 uv : t.mesh->uv) umax = std::max(umax, uv.x);
        EXPECT_FLOAT_EQ(umax, 1.0f) << c.r;
        EXPECT_EQ(t.mesh->uv2[0], glm::vec2(2.0f, 0.04f));
    }
}

TEST(TickerBoard, StripAndPanelQuadsCarryTheirAtlasMapping) {
    TickerBoard t;
    t.add_strip({0, 0, 0}, {6.4f, 0, 0}, 0.5f, 4, -0.05f);
    // The 6.4 long strip covers 0.4 of the row's texture width. The given points are its lower
    // edge, so the first vertex lies 0.5 above the start.
    EXPECT_FLOAT_EQ(t.mesh->uv[1].x, 6.4f / 16.0f);
    EXPECT_EQ(t.mesh->pos[0], glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(t.mesh->uv2[0], glm::vec2(4.0f, -0.05f));
    t.add_panel({0, 2, 0}, {0, 1}, 4, 2.5f, 5);
    // Strips store their row number in uv2.x; panels store -1 there, which no row uses.
    EXPECT_EQ(t.mesh->uv2.back(), glm::vec2(-1.0f, 0.0f));
    const glm::vec4 r = TickerBoard::panel_rect(5);
    EXPECT_EQ(t.mesh->uv[6], glm::vec2(r.x, r.y));  // top-left corner maps the rectangle's top-left
    // Vertex 6 is the panel's first, after the strip's six. Its top is the centre height 2 plus
    // half of 2.5, and it sits 0.005 out along the facing direction.
    EXPECT_NEAR(t.mesh->pos[6].y, 3.25f, 1e-5f);
    EXPECT_NEAR(t.mesh->pos[6].z, 0.005f, 1e-5f);
    auto m = t.mesh->commit(t.material);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->triangle_count(), 4);
    // A mesh without vertices commits to null, so callers must check the result.
    EXPECT_FALSE(TickerBoard::_ScreenMesh().commit(t.material));
}
