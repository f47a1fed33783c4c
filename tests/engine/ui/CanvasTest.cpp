/*
 * Records drawing into a Canvas and reads it back through vertices(), indices() and draw_calls();
 * no window is opened here. A test calls begin() first, then sets state such as clip, opacity or
 * transform, then draws, because that state is written into the vertices as they are made. The
 * modulate test goes through Ui, which is laid out before it draws into the canvas. The last test
 * also brackets a stretch of drawing with mark() and keep() and plays it back with replay().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Files.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {
// Adds the areas without their sign, so winding does not matter and a triangle that overlaps
// another or sticks out of the outline raises the total instead of cancelling out.
float tri_area(const std::vector<glm::vec2>& p, const std::vector<uint32_t>& t) {
    float a = 0;
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for an empty
    // list.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        glm::vec2 u = p[t[i + 1]] - p[t[i]], v = p[t[i + 2]] - p[t[i]];
        a += std::fabs(u.x * v.y - u.y * v.x) * 0.5f;
    }
    return a;
}

// The same triangles at the same places in the same colours.
::testing::AssertionResult same_drawing(const Canvas& a, const Canvas& b) {
    // The sizes must agree before the loop, which indexes b by the count of a. The index lists
    // have to match in order as well.
    if (a.vertices().size() != b.vertices().size() || a.indices() != b.indices())
        return ::testing::AssertionFailure()
               << a.vertices().size() << " vertices against " << b.vertices().size();
    for (size_t i = 0; i < a.vertices().size(); ++i) {
        const UiVertex &u = a.vertices()[i], &v = b.vertices()[i];
        // Floats are compared exactly, without a tolerance, so a replay has to reproduce the very
        // values a fresh drawing computes.
        if (u.pos != v.pos || u.color != v.color || u.uv != v.uv || u.box != v.box || u.clip != v.clip)
            return ::testing::AssertionFailure() << "vertex " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}
}  // namespace

// The star has radius 100 at even k and 40 at odd k, so its inner corners are concave. Ten points
// must give 8 triangles, 24 indices, and an area of 10 wedges of 100 * 40 * sin(36 degrees) / 2,
// about 11756.
TEST(Canvas, ConcavePolygonsTriangulateToTheirArea) {
    std::vector<glm::vec2> star;
    for (int k = 0; k < 10; ++k) {
        float a = float(k) * 3.14159265f / 5.0f - 1.5707963f;
        float r = (k % 2) ? 40.0f : 100.0f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // Both directions are tried, as a triangulator that tells convex from concave corners by sign
    // depends on the winding.
    for (bool reversed : {false, true}) {
        auto pts = star;
        if (reversed) std::reverse(pts.begin(), pts.end());
        auto tris = triangulate_polygon(pts);
        EXPECT_EQ(tris.size(), (pts.size() - 2) * 3);
        // The sum is twice the signed area, negative for one of the two directions, hence the fabs
        // below. The modulo closes the outline from the last point to the first.
        float shoelace = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            glm::vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            shoelace += a.x * b.y - a.y * b.x;
        }
        EXPECT_NEAR(tri_area(pts, tris), std::fabs(shoelace) * 0.5f, 0.01f);
    }
    EXPECT_TRUE(triangulate_polygon(std::vector<glm::vec2>{{0, 0}, {1, 1}}).empty());
}

TEST(Canvas, DrawsBatchUntilTexturesRunOutOrAShaderRectComes) {
    Canvas c;
    c.begin({400, 300}, 1.0f);
    auto font = Font::load(data_path("assets/fonts/LilitaOne-Regular.ttf"));
    StyleBox s;
    s.set_radius_all(10);
    s.set_border_all(3);
    s.shadow_size = 6;
    // Boxes, text, circles, arcs and polygons are interleaved on purpose: if any two kinds needed
    // different state, the 50 rounds would split into many draw calls.
    for (int i = 0; i < 50; ++i) {
        c.draw_style_box(s, Rect2(float(i), 0, 50, 20));
        c.draw_string(font, {10, 40}, "Hello", 20, TextStyle{});
        c.draw_circle({5, 5}, 4, Color(1));
        c.draw_arc({50, 50}, 20, 0, 3.0f, 16, Color(1), 4);
        c.draw_polygon({{0, 0}, {10, 0}, {5, 3}, {10, 10}, {0, 10}}, Color(1));
    }
    EXPECT_EQ(c.draw_calls(), 1);
    // Many small pictures share the icon page.
    std::vector<TextureRef> texs;
    for (int i = 0; i < 30; ++i) {
        texs.push_back(Texture::from_image(Image(64, 64)));
        c.draw_texture_rect(texs.back(), Rect2(0, 0, 4, 4));
    }
    EXPECT_EQ(c.draw_calls(), 1);
    // Textures without a CPU copy or too big for the page need a batch each.
    auto big_a = Texture::from_image(Image(600, 10)), big_b = Texture::from_image(Image(600, 10));
    // One batch has room for one such texture beside the icon page: big_a joins the open batch,
    // twice, and only big_b forces a second one.
    c.draw_texture_rect(big_a, Rect2(0, 0, 4, 4));
    c.draw_texture_rect(big_a, Rect2(0, 0, 4, 4));
    EXPECT_EQ(c.draw_calls(), 1);
    c.draw_texture_rect(big_b, Rect2(0, 0, 4, 4));
    EXPECT_EQ(c.draw_calls(), 2);
    // The pointer refers to no object, so this works only while the canvas records it without
    // dereferencing it. The shader rect takes the third batch and the plain rect after it has to
    // open a fourth.
    c.draw_shader_rect(reinterpret_cast<UiShader*>(0x1), Rect2(0, 0, 10, 10), {});
    c.draw_rect(Rect2(0, 0, 1, 1), Color(1));
    EXPECT_EQ(c.draw_calls(), 4);
    // Garbage input draws nothing and never fails.
    size_t n = c.indices().size();
    c.draw_polygon({{NAN, 0}, {1, 1}, {INFINITY, 2}}, Color(1));
    c.draw_arc({0, 0}, -5, 0, 1, 100000, Color(1), 2);
    c.draw_polyline({{0, 0}}, Color(1), 2);
    EXPECT_EQ(c.indices().size(), n);
    // Covers all that was drawn above: an index past the vertices would make the GPU read outside
    // the buffer.
    for (uint32_t i : c.indices()) ASSERT_LT(i, c.vertices().size());
}

TEST(Canvas, ClipAndOpacityTravelWithEveryVertex) {
    Canvas c;
    c.begin({100, 100}, 1.0f);
    c.set_clip(Rect2(10, 10, 20, 20));
    c.set_opacity(0.5f);
    c.set_transform(Xform2{glm::vec2(2), glm::vec2(5, 5)});
    c.draw_rect(Rect2(0, 0, 10, 10), Color(1, 0, 0, 0.8f));
    ASSERT_EQ(c.vertices().size(), 4u);
    // Vertex 2 is the corner opposite vertex 0: (10, 10) * 2 + (5, 5) = (25, 25).
    EXPECT_EQ(c.vertices()[2].pos, glm::vec2(25, 25));
    EXPECT_FLOAT_EQ(c.vertices()[0].color.a, 0.4f);
    // The clip is stored as two corners, not as position and size: 10 + 20 = 30. The transform set
    // after it does not move it.
    EXPECT_EQ(c.vertices()[0].clip, glm::vec4(10, 10, 30, 30));
}

TEST(Canvas, ModulateTintsAndFadesTheSubtree) {
    Ui ui(glm::vec2(100, 100));
    Node root;
    ui.set_root(&root);
    auto* parent = root.add<ColorRect>(Color(1, 1, 1, 1));
    parent->set_offsets(0, 0, 50, 50);
    parent->modulate = Color(1, 0.5f, 0.5f, 0.5f);
    parent->self_modulate = Color(1, 1, 1, 0.5f);
    auto* child = parent->add<ColorRect>(Color(1, 1, 1, 1));
    child->set_offsets(0, 0, 10, 10);
    ui.layout();
    Canvas c;
    c.begin({100, 100}, 1);
    ui.draw(c);
    // Four vertices for each rect, the parent's first, so the child's start at index 4.
    ASSERT_EQ(c.vertices().size(), 8u);
    // Alpha is 0.5 * 0.5 = 0.25 here and stays 0.5 for the child, since self_modulate is not
    // handed down.
    EXPECT_EQ(c.vertices()[0].color, Color(1, 0.5f, 0.5f, 0.25f));  // own: modulate and self_modulate
    EXPECT_EQ(c.vertices()[4].color, Color(1, 0.5f, 0.5f, 0.5f));   // child: inherited modulate only
}

TEST(Canvas, AKeptDrawingIsAppendedAgainOnlyWhileItsStateHolds) {
    auto draw = [](Canvas& c) {
        c.draw_rect(Rect2(0, 0, 4, 4), Color(0, 0, 1, 1));
        c.draw_circle({10, 10}, 5, Color(1, 0, 0, 1));
        c.draw_polygon({{0, 0}, {8, 0}, {8, 8}, {4, 3}, {0, 8}}, Color(0, 1, 0, 1));
        c.draw_arc({20, 20}, 6, 0, 3, 12, Color(1), 2);
    };
    Canvas c;
    Canvas::Keep k;
    c.begin({100, 100}, 1.0f);
    c.draw_rect(Rect2(50, 50, 1, 1), Color(1));  // something before it in the batch
    // A Keep that was never filled must refuse to replay.
    EXPECT_FALSE(c.replay(k, 1));
    // The mark has to be taken before the drawing and handed to keep() after it; what lies between
    // the two is what gets kept. The rect above makes that stretch start past vertex 0, so replay
    // cannot reuse the indices as they were.
    const Canvas::Mark m = c.mark();
    draw(c);
    c.keep(k, m, 1);
    ASSERT_TRUE(k.valid);

    // The next frame, the whole control moved: the kept drawing, moved, is what a fresh one gives.
    const Xform2 moved{glm::vec2(1), glm::vec2(7, -3)};
    Canvas fresh;
    // Both canvases get the same start and the same transform; after this one replays while the
    // other draws.
    for (Canvas* x : {&c, &fresh}) {
        x->begin({100, 100}, 1.0f);
        x->draw_rect(Rect2(50, 50, 1, 1), Color(1));
        x->set_transform(moved);
    }
    draw(fresh);
    ASSERT_TRUE(c.replay(k, 1));
    EXPECT_TRUE(same_drawing(c, fresh));
    EXPECT_EQ(c.draw_calls(), fresh.draw_calls());

    // Another key, scale, opacity, tint or clip: drawn afresh.
    struct Case {
        const char* what;
        uint64_t key;
        Xform2 xf;
        float opacity;
        glm::vec3 tint;
        bool clip;
    } cases[] = {{"key", 2, moved, 1, glm::vec3(1), false},
                 {"scale", 1, Xform2{glm::vec2(2), moved.offset}, 1, glm::vec3(1), false},
                 {"opacity", 1, moved, 0.5f, glm::vec3(1), false},
                 {"tint", 1, moved, 1, glm::vec3(0.5f), false},
                 {"clip", 1, moved, 1, glm::vec3(1), true}};
    // Each case departs from the kept state in one point. The offset stays moved throughout,
    // because a shift alone is allowed, as shown above.
    for (const Case& t : cases) {
        c.begin({100, 100}, 1.0f);
        c.set_transform(t.xf);
        c.set_opacity(t.opacity);
        c.set_tint(t.tint);
        if (t.clip) c.set_clip(Rect2(0, 0, 30, 30));
        EXPECT_FALSE(c.replay(k, t.key)) << t.what;
        // A refused replay must leave nothing behind, or the caller's fresh drawing would come on
        // top of a partial one.
        EXPECT_TRUE(c.vertices().empty()) << t.what;
    }

    // A drawing that needed a batch of its own is not kept.
    c.begin({100, 100}, 1.0f);
    const Canvas::Mark m2 = c.mark();
    c.draw_shader_rect(reinterpret_cast<UiShader*>(0x1), Rect2(0, 0, 10, 10), {});
    // k was made valid further up, so keep() has to mark it invalid here and not just leave it
    // alone.
    c.keep(k, m2, 3);
    EXPECT_FALSE(k.valid);
}
