/*
 * These tests pin the numbers that UIKit writes into style boxes, buttons, icons and fonts. The
 * style tests build a widget or box and compare its fields, packed into vectors by the small
 * helpers below. The icon and font tests work on caches that are shared across the process, so
 * they reset them first, and the font test also puts the font folder setting back when it is done.
 */
#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"

using engine::StyleBox;

namespace {
glm::vec4 borders(const StyleBox& s) {
    // Order is left, top, right, bottom, so (5, 5, 5, 12) means a thick bottom edge.
    return {s.border_left, s.border_top, s.border_right, s.border_bottom};
}
glm::vec4 margins(const StyleBox& s) {
    return {s.margin_left, s.margin_top, s.margin_right, s.margin_bottom};
}
glm::vec4 radii(const StyleBox& s) {
    // Clockwise from the top left corner.
    return {s.radius_tl, s.radius_tr, s.radius_br, s.radius_bl};
}
}  // namespace

TEST(UIKit, ButtonOutlineGrowsWithTextSize) {
    // The rows fit a quarter of the text size cut to a whole number, with a floor of 6: 30 / 4 =
    // 7.5 gives 7, 27 / 4 = 6.75 gives 6, and 10 is lifted to 6.
    std::vector<std::pair<int, int>> cases = {{20, 6}, {30, 7}, {40, 10}, {10, 6}, {27, 6}};
    for (auto [size, outline] : cases) {
        engine::Button b;
        UIKit::style_button(&b, UIKit::BLUE, UIKit::BLUE_D, size);
        EXPECT_EQ(b.outline_size, outline) << size;
        EXPECT_EQ(b.theme.font_size, size);
        EXPECT_EQ(b.outline_color, UIKit::NAVY);
    }
}

TEST(UIKit, ButtonStatesLipAndDisabledFace) {
    engine::Button a, b;
    UIKit::style_button(&a, UIKit::BLUE, UIKit::BLUE_D, 30);
    // Same face as a but another lip colour, so any difference between the two normal styles would
    // come from the lip argument.
    UIKit::style_button(&b, UIKit::BLUE, UIKit::RED, 30);
    // Whatever lip is passed, the drawn lip is navy; the lip colour rides on a shadow of size 0.
    for (auto* s : {a.style_normal.get(), b.style_normal.get()}) {
        EXPECT_EQ(s->border_color, UIKit::NAVY);
        EXPECT_EQ(s->shadow_size, 0);
    }
    EXPECT_EQ(a.style_normal->bg, b.style_normal->bg);
    EXPECT_EQ(borders(*a.style_normal), glm::vec4(5, 5, 5, 12));
    EXPECT_EQ(margins(*a.style_normal), glm::vec4(10, 10, 10, 10));
    EXPECT_EQ(borders(*a.style_pressed), glm::vec4(5, 5, 5, 5));
    // Pressing takes 7 off the bottom border (12 to 5) and adds 7 to the top margin (10 to 17).
    // Borders and margins still add up to 37 in height, so the button keeps its size while the
    // label moves down by 7.
    EXPECT_EQ(margins(*a.style_pressed), glm::vec4(10, 17, 10, 10));
    EXPECT_EQ(radii(*a.style_normal), glm::vec4(26));
    EXPECT_EQ(a.style_hover->bg, ColorOps::lighten(UIKit::BLUE, 0.1f));
    EXPECT_EQ(a.style_pressed->bg, ColorOps::darken(UIKit::BLUE, 0.08f));
    EXPECT_TRUE(a.style_focus->empty);
    EXPECT_EQ(a.focus_mode, engine::FocusMode::NONE);
    EXPECT_TRUE(a.pivot_at_center);
    // Disabled: a grey face and eef0f5 text whatever the face colour.
    engine::Button g;
    UIKit::style_button(&g, UIKit::GREEN, UIKit::GREEN_D, 30, 40);
    EXPECT_EQ(g.style_disabled->bg, UIKit::GREY);
    EXPECT_EQ(g.font_disabled_color, ColorOps::hex("eef0f5"));
    EXPECT_EQ(g.font_color, glm::vec4(1));
    // The last argument replaces the default corner radius of 26, and it reaches the disabled
    // style too.
    EXPECT_EQ(radii(*g.style_disabled), glm::vec4(40));
    g.disabled = true;
    // Checked only after the flag is set, since having a disabled style is not enough: the button
    // must also choose it.
    EXPECT_EQ(g.current_style(), g.style_disabled.get());
}

TEST(UIKit, RoundButtonMarginsAndCircle) {
    auto b = UIKit::round_button("close", 74, UIKit::CREAM, 0.16f);
    const StyleBox& n = *b->style_normal;
    // 11 fits 74 * 0.16 = 11.84 cut to a whole number.
    EXPECT_EQ(margins(n), glm::vec4(11));
    EXPECT_EQ(radii(n), glm::vec4(74));
    EXPECT_EQ(borders(n), glm::vec4(5, 5, 5, 9));
    EXPECT_EQ(n.shadow_color, glm::vec4(0, 0, 0, 0.25f));
    EXPECT_EQ(n.shadow_size, 4);
    EXPECT_EQ(n.shadow_offset, glm::vec2(0, 4));
    // The same trade as on the text button: the bottom border drops by 4 (9 to 5) and the top
    // margin grows by 4 (11 to 15).
    EXPECT_EQ(margins(*b->style_pressed), glm::vec4(11, 15, 11, 11));
    EXPECT_EQ(b->style_pressed->border_bottom, 5);
    EXPECT_EQ(b->style_hover->bg, ColorOps::lighten(UIKit::CREAM, 0.08f));
    EXPECT_EQ(b->style_pressed->bg, ColorOps::darken(UIKit::CREAM, 0.06f));
    // Unlike style_button, no disabled style is set here, so code that reads it must allow for
    // null.
    EXPECT_EQ(b->style_disabled, nullptr);
    EXPECT_EQ(b->min_size, glm::vec2(74));
    EXPECT_TRUE(b->expand_icon);
    // Default face white, empty icon name: no picture.
    auto w = UIKit::round_button("", 92);
    EXPECT_EQ(w->style_normal->bg, glm::vec4(1));
    EXPECT_EQ(w->icon, nullptr);
    EXPECT_EQ(margins(*w->style_normal), glm::vec4(14));
}

TEST(UIKit, PanelStyles) {
    auto c = UIKit::card();
    EXPECT_EQ(borders(*c), glm::vec4(6, 6, 6, 10));
    EXPECT_EQ(radii(*c), glm::vec4(30));
    EXPECT_EQ(margins(*c), glm::vec4(18));
    EXPECT_EQ(c->shadow_size, 12);
    EXPECT_EQ(c->shadow_offset, glm::vec2(0, 6));
    EXPECT_EQ(c->shadow_color, glm::vec4(0, 0, 0, 0.28f));
    EXPECT_EQ(c->bg, UIKit::CREAM);
    auto p = UIKit::pill();
    EXPECT_EQ(p->bg, UIKit::GLASS);
    EXPECT_EQ(p->border_color, glm::vec4(glm::vec3(UIKit::NAVY), 0.9f));
    EXPECT_EQ(borders(*p), glm::vec4(4));
    EXPECT_EQ(radii(*p), glm::vec4(40));
    EXPECT_EQ(margins(*p), glm::vec4(10));
    EXPECT_EQ(p->shadow_size, 0);
    auto b = UIKit::box(UIKit::GOLD, UIKit::NAVY, 3, 12, 7);
    // Without the last argument there is no shadow; the call below passes 9 and gets the offset
    // (0, 6) with it.
    EXPECT_EQ(b->shadow_size, 0);
    auto s = UIKit::box(UIKit::GOLD, UIKit::NAVY, 3, 12, 7, 9);
    EXPECT_EQ(s->shadow_size, 9);
    EXPECT_EQ(s->shadow_offset, glm::vec2(0, 6));
    EXPECT_TRUE(s->anti_aliased);
    // The other checks compare against the palette constants themselves and would still pass if a
    // constant changed, so two of them are pinned to literal values here.
    EXPECT_EQ(UIKit::NAVY, ColorOps::hex("1c2547"));
    EXPECT_EQ(UIKit::GLASS, glm::vec4(0.07f, 0.09f, 0.18f, 0.62f));
}

TEST(UIKit, MissingIconIsLookedUpOnce) {
    // The count of 1 below needs a fresh start, because the cache outlives a single test.
    UIKit::_reset_caches();
    EXPECT_EQ(UIKit::icon("no-such-icon"), nullptr);
    EXPECT_EQ(UIKit::_icon_file_lookups, 1);
    EXPECT_EQ(UIKit::icon("no-such-icon"), nullptr);
    // The null result is remembered as well, so a bad name costs one file lookup and not one per
    // call.
    EXPECT_EQ(UIKit::_icon_file_lookups, 1);
    EXPECT_EQ(UIKit::icon("../../etc/passwd"), nullptr);
    auto coin = UIKit::icon("coin");
    ASSERT_NE(coin, nullptr);
    // Pointer equality: both calls share one texture.
    EXPECT_EQ(coin, UIKit::icon("coin"));
    auto r = UIKit::icon_rect("coin", 40);
    EXPECT_EQ(r->min_size, glm::vec2(40));
    EXPECT_EQ(r->mouse_filter, engine::MouseFilter::IGNORE);
    EXPECT_EQ(r->texture, coin);
}

TEST(UIKit, FontsAreCachedAndMissingFilesGiveTheSystemFont) {
    UIKit::_reset_caches();
    auto t = UIKit::title_font();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, UIKit::title_font());
    EXPECT_NE(t->path().find("LilitaOne-Regular.ttf"), std::string::npos);
    ASSERT_EQ(t->fallbacks.size(), 1u);
    EXPECT_EQ(t->fallbacks[0], UIKit::_system_fallback());
    auto b = UIKit::body_font();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->variations().at("wght"), 600.0f);
    // The folder is changed before the reset; with the old fonts still cached, the new path would
    // not be tried.
    UIKit::_font_dir = "/nonexistent-fonts/";
    UIKit::_reset_caches();
    EXPECT_EQ(UIKit::title_font(), UIKit::_system_fallback());
    EXPECT_EQ(UIKit::body_font(), UIKit::_system_fallback());
    EXPECT_TRUE(UIKit::title_font()->has_glyph('A'));
    // Both are shared state, and later tests would otherwise get the fallback font. The checks
    // since the change are EXPECT, so a failure there still reaches this cleanup.
    UIKit::_font_dir.clear();
    UIKit::_reset_caches();
}
