/*
 * Exercises a triangle batch from filling to finished mesh data. Shapes enter through add, tri,
 * quad, merge or the Place helpers, which extend the parallel arrays verts, norms and cols; closed
 * opaque shapes also leave a vertex range in solids. drop_enclosed reads those ranges to remove
 * hidden triangles and empties the list, so it belongs after the placing. to_mesh_data hands the
 * arrays out and fills uv2 first when its length does not match. Stored triangles turn clockwise
 * seen from outside, so the cross product of their edges opposes the normal, which many checks
 * here rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Pieces.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/Place.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

// A NaN in either vector makes the comparison false, so a broken value fails the check instead of
// slipping through.
bool near3(glm::vec3 a, glm::vec3 b, float eps = 1e-5f) {
    return glm::length(a - b) <= eps;
}

// The ASSERT macros return from this helper only, at the first bad normal; the calling test
// carries on. The label and index in the message tell which batch and which vertex failed.
void expect_unit_normals(const Batcher& b, const char* what) {
    for (size_t i = 0; i < b.norms.size(); ++i) {
        ASSERT_TRUE(pieces::finite(b.norms[i])) << what << " " << i;
        ASSERT_NEAR(glm::length(b.norms[i]), 1.0f, 1e-5f) << what << " " << i;
    }
}

}  // namespace

TEST(Batcher, AddPlacesCornersAndColoursByBrightness) {
    Batcher b;
    // Blue is 1.0 on purpose: it stays 1.0 in linear space, so the stored blue equals the facet's
    // brightness factor and shows whether values above 1 survive.
    const glm::vec4 col(0.5f, 0.25f, 1.0f, 0.5f);
    const glm::mat4 t = Low::xf({1, 2, 3}, {0.3f, 0.2f, 0.1f}, {0.5f, 2.0f, 1.0f});
    const FacetShape& s = Low::box();
    b.add(s, t, col);
    ASSERT_EQ(b.verts.size(), 36u);
    const glm::vec4 lin = ColorOps::to_linear(col);
    for (size_t i = 0; i < 36; ++i) {
        EXPECT_TRUE(near3(b.verts[i], glm::vec3(t * glm::vec4(s.v[i], 1))));
        // Brightness scales the three colour channels but leaves alpha alone.
        EXPECT_FLOAT_EQ(b.cols[i].a, 0.5f);
        EXPECT_NEAR(b.cols[i].r, lin.r * s.k[i], 1e-6f);
        EXPECT_NEAR(b.cols[i].g, lin.g * s.k[i], 1e-6f);
        EXPECT_NEAR(b.cols[i].b, lin.b * s.k[i], 1e-6f);
    }
    // Brightness above 1 is not clamped.
    bool above = false;
    for (const auto& c : b.cols) above |= c.b > 1.0f;
    EXPECT_TRUE(above);
}

TEST(Batcher, NormalsFollowTheInverseTransposeUnderNonUniformScale) {
    Batcher b;
    // The three scales differ, so turning the normals with the plain matrix would tilt them off
    // the surface. Only the inverse transpose keeps them perpendicular to the transformed faces.
    b.add(Low::sph(8, 6), Low::xf({0.2f, 0.1f, 0}, {0.4f, 1.1f, -0.3f}, {0.3f, 0.25f, 0.36f}), glm::vec4(1));
    expect_unit_normals(b, "ellipsoid");
    for (size_t t = 0; t < b.verts.size(); t += 3) {
        // Edges are taken from the transformed corners, so the stored normal is compared with the
        // surface as it really lies in the batch. Normalising them below turns each dot product
        // into a cosine, independent of the triangle's size.
        const glm::vec3 e1 = b.verts[t + 1] - b.verts[t], e2 = b.verts[t + 2] - b.verts[t];
        const glm::vec3 n = b.norms[t];
        EXPECT_NEAR(glm::dot(n, glm::normalize(e1)), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(n, glm::normalize(e2)), 0.0f, 1e-4f);
        EXPECT_LT(glm::dot(glm::cross(e1, e2), n), 0.0f);  // still clockwise seen from outside
    }
    pieces::expect_sound(b, "ellipsoid");
}

TEST(Batcher, ZeroScaleComponentGivesUnitNormalsNotNaN) {
    // One, two and then three zero components. Each makes the matrix singular, so it has no
    // inverse to build normals from, and with all three zero every corner lands on one point.
    const glm::vec3 scales[] = {{1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (const auto& scl : scales) {
        Batcher b;
        b.add(Low::box(), Low::xf({0, 0, 0}, {0.2f, 0.3f, 0}, scl), glm::vec4(1));
        b.add(Low::sph(6, 4), Low::xf({0, 0, 0}, {}, scl), glm::vec4(1));
        b.add(Low::cyl(5, 0.0f), Low::xf({0, 0, 0}, {}, scl), glm::vec4(1));
        expect_unit_normals(b, "flattened");
        for (const auto& v : b.verts) ASSERT_TRUE(pieces::finite(v));
        // Merging sends normals that already came from a flattened shape through a second singular
        // matrix, which must again end in unit length.
        Batcher m;
        m.merge(b, Low::xf({1, 0, 0}, {}, {1, 0, 2}));
        expect_unit_normals(m, "merged flat");
    }
    // A flattened box keeps the true normals of the faces that still have area.
    Batcher b;
    // With y scaled to 0 the box becomes a 2 by 3 plate. Its four sides lose their area, while top
    // and bottom keep theirs and so have a true direction.
    b.add(Low::box(), Low::xf({0, 0, 0}, {}, {2, 0, 3}), glm::vec4(1));
    int up = 0, down = 0;
    // Two triangles of three corners give 6 normals each way. A higher count would mean that a
    // collapsed side had taken over the direction of the top or bottom.
    for (const auto& n : b.norms) up += near3(n, {0, 1, 0}), down += near3(n, {0, -1, 0});
    EXPECT_EQ(up, 6);
    EXPECT_EQ(down, 6);
}

TEST(Batcher, MirroringTransformKeepsNormalsOutward) {
    Batcher b;
    b.add(Low::box(), Low::xf({0, 0, 0}, {}, {-1, 1, 1}), glm::vec4(1));
    for (size_t t = 0; t < b.verts.size(); t += 3) {
        // The box is centred on the origin, so a triangle's centroid points out through its own
        // face. On the face at x = 0.5 the dot product with the outward normal is 0.5; an inward
        // normal would give -0.5.
        const glm::vec3 c = (b.verts[t] + b.verts[t + 1] + b.verts[t + 2]) / 3.0f;
        EXPECT_GT(glm::dot(b.norms[t], c), 0.0f);
    }
}

TEST(Batcher, TriFacesUpWhicheverWayItsCornersTurn) {
    const glm::vec3 a(0, 0, 0), p(1, 0, 0), q(0, 0, 1);
    // Both batches get the same three corners in opposite order. tri swaps two corners when the
    // winding disagrees with the wanted side, so the results must match exactly, corner order
    // included.
    Batcher ccw, cw;
    ccw.tri(a, q, p, glm::vec4(1, 0, 0, 1));  // counter-clockwise seen from above
    cw.tri(a, p, q, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(pieces::same_batch(ccw, cw));
    EXPECT_TRUE(near3(cw.norms[0], {0, 1, 0}));
    EXPECT_LT(glm::dot(glm::cross(cw.verts[1] - cw.verts[0], cw.verts[2] - cw.verts[0]), cw.norms[0]), 0.0f);
    EXPECT_NEAR(cw.cols[0].r, 1.0f, 1e-6f);

    Batcher down;
    // The last argument replaces the default up direction. For a, p, q the cross product is (0,
    // -1, 0), which agrees with the wanted normal, so here the order that was kept above has to be
    // swapped.
    down.tri(a, p, q, glm::vec4(1), {0, -1, 0});
    EXPECT_TRUE(near3(down.norms[0], {0, -1, 0}));
    EXPECT_LT(
        glm::dot(glm::cross(down.verts[1] - down.verts[0], down.verts[2] - down.verts[0]), down.norms[0]),
        0.0f);

    Batcher flat;  // no area: a zero normal, never NaN
    // Two equal corners make the cross product zero, which cannot be normalised. An exact
    // comparison works because the expected normal is exactly zero.
    flat.tri(a, a, p, glm::vec4(1));
    EXPECT_EQ(flat.norms[0], glm::vec3(0.0f));
    // Exactly edge-on to up: nothing swapped, the normal is the negated cross product.
    Batcher side;
    // The edges (0, 1, 0) and (1, 0, 0) have the cross product (0, 0, -1). Its dot product with up
    // is 0, so neither side is preferred, and negating it gives the expected (0, 0, 1).
    side.tri(a, {0, 1, 0}, p, glm::vec4(1));
    EXPECT_EQ(side.verts[1], glm::vec3(0, 1, 0));
    EXPECT_TRUE(near3(side.norms[0], {0, 0, 1}));
}

TEST(Batcher, QuadFixesEachHalfsWinding) {
    Batcher one, other;
    // The same square listed in both directions. Each half must end up facing up and clockwise,
    // whichever way the caller went round.
    one.quad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, glm::vec4(1));
    other.quad({0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, glm::vec4(1));
    ASSERT_EQ(one.triangle_count(), 2u);
    ASSERT_EQ(other.triangle_count(), 2u);
    for (const Batcher* b : {&one, &other})
        for (size_t t = 0; t < 6; t += 3) {
            EXPECT_TRUE(near3(b->norms[t], {0, 1, 0}));
            EXPECT_LT(glm::dot(glm::cross(b->verts[t + 1] - b->verts[t], b->verts[t + 2] - b->verts[t]),
                               b->norms[t]),
                      0.0f);
        }
}

TEST(Batcher, MergePlacesTrianglesAndCopiesColours) {
    Batcher src;
    src.add(Low::box(), Low::xf({0, 0, 0}), glm::vec4(0.3f, 0.6f, 0.9f, 1));
    // Values unlike those in the target, so a copied second channel would be noticed.
    src.uv2.assign(src.verts.size(), glm::vec2(1, 2));
    Batcher dst;
    dst.tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, glm::vec4(1));
    dst.uv2.assign(3, glm::vec2(5, 5));
    // The scale is uniform, so the check below may turn normals with the plain matrix and
    // normalise them; with unequal scales that shortcut would be wrong.
    const glm::mat4 t = Low::xf({0, 1, 0}, {0, PI / 2, 0}, {2, 2, 2});
    dst.merge(src, t);
    ASSERT_EQ(dst.verts.size(), 39u);
    EXPECT_EQ(dst.uv2.size(), 3u);  // neither copied nor padded
    for (size_t i = 0; i < src.verts.size(); ++i) {
        EXPECT_TRUE(near3(dst.verts[3 + i], glm::vec3(t * glm::vec4(src.verts[i], 1))));
        // Source colours are already linear and multiplied by brightness. Exact equality shows
        // that merging does not convert them a second time.
        EXPECT_EQ(dst.cols[3 + i], src.cols[i]);
        EXPECT_TRUE(near3(dst.norms[3 + i], glm::normalize(glm::mat3(t) * src.norms[i])));
    }
    // Its next commit writes zeros for every vertex.
    const engine::MeshData m = dst.to_mesh_data();
    ASSERT_EQ(m.uv2.size(), 39u);
    for (const auto& uv : m.uv2) EXPECT_EQ(uv, glm::vec2(0.0f));
}

TEST(Batcher, MeshDataFillsOrKeepsTheSecondChannel) {
    Batcher empty;
    EXPECT_TRUE(empty.to_mesh_data().empty());
    EXPECT_TRUE(empty.uv2.empty());

    Batcher b;
    b.quad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, glm::vec4(1));
    // Three entries for six vertices: a length that does not match is discarded, not extended.
    b.uv2 = {{1, 1}, {2, 2}, {3, 3}};
    const engine::MeshData short_uv = b.to_mesh_data();
    ASSERT_EQ(short_uv.uv2.size(), 6u);
    for (const auto& uv : short_uv.uv2) EXPECT_EQ(uv, glm::vec2(0.0f));
    EXPECT_EQ(b.uv2.size(), 6u);  // replaced in the batch itself

    // Indexing up to 5 is valid only because the call above resized the batch's own uv2 from 3 to
    // 6.
    for (size_t i = 0; i < 6; ++i) b.uv2[i] = glm::vec2(float(i), 0.5f);
    const engine::MeshData kept = b.to_mesh_data();
    EXPECT_EQ(kept.uv2, b.uv2);
    EXPECT_EQ(kept.positions, b.verts);
    EXPECT_EQ(kept.normals, b.norms);
    EXPECT_EQ(kept.colors, b.cols);
    // A second call without changes in between must give the same data, so building a mesh does
    // not use the batch up.
    const engine::MeshData again = b.to_mesh_data();
    EXPECT_EQ(again.positions, kept.positions);
    EXPECT_EQ(again.uv2, kept.uv2);
}

TEST(Batcher, MeshDataNeverReadsPastAShortDirectAppend) {
    Batcher b;
    b.tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, glm::vec4(1));
    b.verts.push_back({5, 5, 5});  // a caller's unfinished triangle
    b.verts.push_back({6, 5, 5});
    b.verts.push_back({5, 6, 5});
    b.norms.push_back({0, 1, 0});  // and short normal and colour arrays
    // The batch now holds 6 positions, 4 normals and 3 colours. The mesh data must carry 6 of
    // each, since positions set the length.
    const engine::MeshData m = b.to_mesh_data();
    EXPECT_EQ(m.positions.size(), 6u);
    EXPECT_EQ(m.normals.size(), 6u);
    EXPECT_EQ(m.colors.size(), 6u);
    EXPECT_EQ(m.uv2.size(), 6u);
}

// A unit box at the origin, and a small sphere placed as each case says: how many of the sphere's faces
// are left, and whether the box is whole.
TEST(Batcher, DropEnclosedRemovesOnlyWhatAnOpaqueSolidHides) {
    const FacetShape& ball = Low::sph(8, 6);
    const size_t ball_tris = ball.triangle_count();
    const glm::vec4 opaque(1.0f), glass(1.0f, 1.0f, 1.0f, 0.5f);
    // Both flags false means that some faces go and some stay, which is the case of a ball
    // crossing the box's side.
    struct Case {
        const char* what;
        glm::mat4 box_xf;
        glm::vec4 box_col;
        glm::vec3 ball_at;
        float ball_r;
        bool all_kept, all_dropped;
    };
    // With radius 0.2 the ball at x = 0.1 spans -0.1 to 0.3, inside the box's side at 0.5; at 0.45
    // it spans 0.25 to 0.65 and crosses it. A see-through box hides nothing, and one without
    // thickness has no inside.
    const Case cases[] = {
        {"inside", Low::xf({0, 0, 0}), opaque, {0.1f, 0, 0}, 0.2f, false, true},
        {"poking out", Low::xf({0, 0, 0}), opaque, {0.45f, 0, 0}, 0.2f, false, false},
        {"outside", Low::xf({0, 0, 0}), opaque, {2, 0, 0}, 0.2f, true, false},
        {"inside a see-through box", Low::xf({0, 0, 0}), glass, {0, 0, 0}, 0.2f, true, false},
        {"inside a box squashed flat",
         Low::xf({0, 0, 0}, glm::vec3(0), {1, 0, 1}),
         opaque,
         {0, 0, 0},
         0.2f,
         true,
         false},
        {"inside a turned, mirrored box",
         Low::xf({0, 0, 0}, {0.3f, 0.5f, 0.1f}, {-1, 1, 1}),
         opaque,
         {0, 0, 0},
         0.2f,
         false,
         true},
    };
    for (const Case& c : cases) {
        Batcher b;
        b.add(Low::box(), c.box_xf, c.box_col);
        b.add(ball, Low::xf(c.ball_at, glm::vec3(0), glm::vec3(c.ball_r)), opaque);
        // The second channel serves as a tag, 0 for the box's vertices and 1 for the ball's, so
        // the check at the end can tell whether uv2 was compacted together with the positions.
        b.uv2.assign(b.verts.size(), glm::vec2(0.0f));
        for (size_t i = 36; i < b.uv2.size(); ++i) b.uv2[i] = glm::vec2(1.0f);
        const std::vector<glm::vec3> box(b.verts.begin(), b.verts.begin() + 36);
        const size_t dropped = b.drop_enclosed();
        // Must stop the test here: with fewer than 36 vertices the range below would run past the
        // end and the unsigned subtraction of 12 would wrap around.
        ASSERT_GE(b.verts.size(), 36u) << c.what;
        EXPECT_EQ(std::vector<glm::vec3>(b.verts.begin(), b.verts.begin() + 36), box) << c.what;
        const size_t left = b.verts.size() / 3 - 12;
        EXPECT_EQ(dropped, ball_tris - left) << c.what;
        if (c.all_kept) {
            EXPECT_EQ(left, ball_tris) << c.what;
        } else if (c.all_dropped) {
            EXPECT_EQ(left, 0u) << c.what;
        } else {
            EXPECT_GT(left, 0u) << c.what;
            EXPECT_LT(left, ball_tris) << c.what;
        }
        // The arrays stay in step, the box's first.
        EXPECT_EQ(b.norms.size(), b.verts.size()) << c.what;
        EXPECT_EQ(b.cols.size(), b.verts.size()) << c.what;
        ASSERT_EQ(b.uv2.size(), b.verts.size()) << c.what;
        for (size_t i = 0; i < b.uv2.size(); ++i) EXPECT_EQ(b.uv2[i].x, i < 36 ? 0.0f : 1.0f) << c.what;
        // The list is emptied even when nothing was dropped, so a later call would have no solid
        // to test against.
        EXPECT_TRUE(b.solids.empty()) << c.what;
    }
}

TEST(Batcher, PokingOutKeepsEveryFaceOutsideTheSolid) {
    Batcher b;
    b.add(Low::box(), Low::xf({0, 0, 0}), glm::vec4(1.0f));
    b.add(Low::sph(8, 6), Low::xf({0.45f, 0, 0}, glm::vec3(0), glm::vec3(0.2f)), glm::vec4(1.0f));
    // drop_enclosed changes the batch in place, so the state before it has to be copied for the
    // comparison.
    Batcher before = b;
    b.drop_enclosed();
    // Every face of the ball with a corner past the box's side is still there.
    size_t outside_before = 0;
    for (size_t t = 36; t < before.verts.size(); t += 3)
        outside_before += std::max({before.verts[t].x, before.verts[t + 1].x, before.verts[t + 2].x}) > 0.5f;
    size_t outside_after = 0;
    for (size_t t = 36; t < b.verts.size(); t += 3)
        outside_after += std::max({b.verts[t].x, b.verts[t + 1].x, b.verts[t + 2].x}) > 0.5f;
    // Without this, a ball that never reached past the side would let the test pass with 0 equal
    // to 0.
    EXPECT_GT(outside_before, 0u);
    EXPECT_EQ(outside_after, outside_before);
}

TEST(Batcher, LooseTrianglesAndOpenShapesEncloseNothingButCanBeEnclosed) {
    Batcher b;
    // A standing cylinder has no base: not closed.
    b.add(Low::cyl_standing(8), Low::xf({0, 0, 0}), glm::vec4(1.0f));
    // Scaled to 0.2, the box reaches 0.1 from the centre, well within the cylinder. It would be
    // dropped if the open cylinder counted as a solid, and it is closed itself, so it hides the
    // first loose triangle.
    b.add(Low::box(), Low::xf({0, 0, 0}, glm::vec3(0), glm::vec3(0.2f)), glm::vec4(1.0f));
    b.tri({-0.05f, 0, -0.05f}, {0.05f, 0, -0.05f}, {0, 0, 0.05f}, glm::vec4(1.0f));  // inside the box
    b.tri({2, 0, 0}, {3, 0, 0}, {2, 0, 1}, glm::vec4(1.0f));
    const size_t before = b.verts.size() / 3;
    EXPECT_EQ(b.drop_enclosed(), 1u);  // the loose triangle in the box, nothing in the open cylinder
    EXPECT_EQ(b.verts.size() / 3, before - 1);
}

TEST(Batcher, MergedSolidsStillEnclose) {
    Batcher part;
    part.add(Low::box(), Low::xf({0, 0, 0}), glm::vec4(1.0f));
    Batcher b;
    // Three vertices go in first so that the merged box does not start at 0; its recorded range
    // has to be shifted by that amount.
    b.tri({5, 5, 5}, {6, 5, 5}, {5, 5, 6}, glm::vec4(1.0f));
    b.merge(part, Low::xf({1, 0, 0}, glm::vec3(0), glm::vec3(2.0f)));
    // The merged box spans x from 0 to 2 and the ball from 1.2 to 1.8, so the ball is hidden only
    // if the solid moved and grew with the merge.
    b.add(Low::sph(6, 4), Low::xf({1.5f, 0, 0}, glm::vec3(0), glm::vec3(0.3f)), glm::vec4(1.0f));
    // The merged box and the ball; the loose triangle adds none.
    ASSERT_EQ(b.solids.size(), 2u);
    EXPECT_EQ(b.solids[0].first, 3u);
    EXPECT_EQ(b.drop_enclosed(), Low::sph(6, 4).triangle_count());
    // A merge that flattens the part brings no solid.
    Batcher flat;
    flat.merge(part, Low::xf({0, 0, 0}, glm::vec3(0), {1, 1, 0}));
    EXPECT_TRUE(flat.solids.empty());
}

TEST(Batcher, BrokenSolidRangesAreSkipped) {
    Batcher b;
    b.add(Low::box(), Low::xf({0, 0, 0}), glm::vec4(1.0f));
    b.add(Low::sph(6, 4), Low::xf({0, 0, 0}, glm::vec3(0), glm::vec3(0.2f)), glm::vec4(1.0f));
    // A caller cut the arrays short behind the batch's back: the ball's range now runs past them.
    b.verts.resize(36 + 30);
    b.norms.resize(36 + 30);
    b.cols.resize(36 + 30);
    // 30 vertices make 10 triangles. The box's range is still whole and keeps hiding them, while
    // the ball's own range is passed over.
    EXPECT_EQ(b.drop_enclosed(), 10u);  // what is left of the ball lies in the box
    EXPECT_EQ(b.verts.size(), 36u);
}

TEST(Batcher, CoarseBatchesPlaceCurvedShapesWithFewerFaces) {
    auto tris = [](bool coarse, auto&& place) {
        Batcher b;
        // The flag is set before anything is placed, since it decides which shape the Place
        // helpers put into the batch.
        b.coarse = coarse;
        place(b);
        return b.triangle_count();
    };
    const auto sph = [](Batcher& b) { Place::sph(b, 9, 6, {0, 0, 0}, glm::vec3(1), glm::vec4(1)); };
    const auto cyl = [](Batcher& b) { Place::cyl(b, 14, {0, 0, 0}, glm::vec3(1), glm::vec4(1)); };
    const auto box = [](Batcher& b) { Place::box(b, {0, 0, 0}, glm::vec3(1), glm::vec4(1)); };
    const auto tiny = [](Batcher& b) { Place::sph(b, 3, 1, {0, 0, 0}, glm::vec3(1), glm::vec4(1)); };
    // A 9 by 6 sphere comes out as 6 by 4 and a 14-sided cylinder as 9-sided, about two thirds,
    // rounded down. The box has no segments to reduce.
    EXPECT_EQ(tris(true, sph), Low::sph(6, 4).triangle_count());
    EXPECT_EQ(tris(true, cyl), Low::cyl(9).triangle_count());
    EXPECT_EQ(tris(true, box), tris(false, box));
    EXPECT_EQ(tris(true, tiny), tris(false, tiny)) << "never more faces than asked for";
}
