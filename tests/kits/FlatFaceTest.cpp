// The one-sided faces: their size, their facing and a winding that the renderer draws as the toolkit's own.
#include <gtest/gtest.h>

#include <cmath>

#include "kits/Batcher.h"
#include "kits/FlatFace.h"
#include "kits/Low.h"

namespace {

// The winding sign of triangle i against its stored normal.
float winding(const FacetShape& s, size_t i) {
    const glm::vec3 a = s.v[3 * i], b = s.v[3 * i + 1], c = s.v[3 * i + 2];
    return glm::dot(glm::cross(b - a, c - a), s.n[3 * i]);
}

}  // namespace

TEST(FlatFace, FacesAreFlatFacingUpAndWoundLikeTheBox) {
    const float box_sign = winding(Low::box(), 0) > 0.0f ? 1.0f : -1.0f;
    for (size_t i = 0; i < Low::box().triangle_count(); ++i)
        ASSERT_GT(box_sign * winding(Low::box(), i), 0.0f);
    struct Case {
        const FacetShape* shape;
        size_t tris;
        float reach;  // largest |x| and |z| of a corner
    };
    const Case cases[] = {{&FlatFace::square(), 2, 0.5f},
                          {&FlatFace::disc(8), 6, 1.0f},
                          {&FlatFace::disc(6), 4, 1.0f},
                          {&FlatFace::disc(1), 1, 1.0f}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.shape->triangle_count(), c.tris);
        float reach = 0.0f, area = 0.0f;
        for (size_t i = 0; i < c.tris; ++i) {
            EXPECT_GT(box_sign * winding(*c.shape, i), 0.0f) << i;
            area += 0.5f * glm::length(glm::cross(c.shape->v[3 * i + 1] - c.shape->v[3 * i],
                                                  c.shape->v[3 * i + 2] - c.shape->v[3 * i]));
        }
        for (size_t k = 0; k < c.shape->v.size(); ++k) {
            EXPECT_FLOAT_EQ(c.shape->v[k].y, 0.0f);
            EXPECT_EQ(c.shape->n[k], glm::vec3(0.0f, 1.0f, 0.0f));
            EXPECT_FLOAT_EQ(c.shape->k[k], 1.0f);
            reach = std::max({reach, std::abs(c.shape->v[k].x), std::abs(c.shape->v[k].z)});
        }
        EXPECT_NEAR(reach, c.reach, 1e-6f);
        if (c.shape == &FlatFace::square()) {
            EXPECT_NEAR(area, 1.0f, 1e-6f);
        }
    }
    // A regular octagon of radius 1 covers 2 sqrt 2.
    float oct = 0.0f;
    const FacetShape& d = FlatFace::disc(8);
    for (size_t i = 0; i < d.triangle_count(); ++i)
        oct += 0.5f * glm::length(glm::cross(d.v[3 * i + 1] - d.v[3 * i], d.v[3 * i + 2] - d.v[3 * i]));
    EXPECT_NEAR(oct, 2.0f * std::sqrt(2.0f), 1e-5f);
}

TEST(FlatFace, TurnedFaceKeepsItsNormalThroughTheBatch) {
    // Turned by -pi/2 about z the face looks along +x, as a fan on the side of a card.
    Batcher b;
    b.add(FlatFace::disc(8), Low::xf({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.5707963f}, {0.1f, 1.0f, 0.1f}),
          glm::vec4(1.0f));
    ASSERT_EQ(b.triangle_count(), 6u);
    for (size_t k = 0; k < b.verts.size(); ++k) {
        EXPECT_NEAR(b.norms[k].x, 1.0f, 1e-5f);
        EXPECT_NEAR(b.verts[k].x, 1.0f, 1e-5f);
    }
}
