// Pieces of a figure that must meet do, and pieces of different colours never share a face plane (they
// would z-fight).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Pieces.h"
#include "kits/ColorOps.h"
#include "kits/OutfitModels.h"
#include "kits/PetModels.h"

namespace {

using pieces::Piece;

const glm::vec4 COL = ColorOps::hex("5b3fd1");

// True when q lies inside the convex piece p, or within eps of it.
bool inside(const Batcher& b, const Piece& p, glm::vec3 q, float eps) {
    for (size_t t = p.first; t < p.first + p.count; t += 3)
        if (glm::dot(b.norms[t], q - b.verts[t]) > eps) return false;
    return true;
}

// Two convex pieces touch when a corner of one lies in (or on) the other.
bool touch(const Batcher& b, const Piece& x, const Piece& y, float eps = 2e-3f) {
    for (size_t i = x.first; i < x.first + x.count; ++i)
        if (inside(b, y, b.verts[i], eps)) return true;
    for (size_t i = y.first; i < y.first + y.count; ++i)
        if (inside(b, x, b.verts[i], eps)) return true;
    return false;
}

// Separating-axis test of two triangles in one plane: true when they share area (not only an edge).
bool overlap_in_plane(const glm::vec3 a[3], const glm::vec3 c[3], glm::vec3 n) {
    const glm::vec3 u = glm::normalize(a[1] - a[0]), v = glm::cross(n, u);
    glm::vec2 p[3], q[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = {glm::dot(a[i], u), glm::dot(a[i], v)};
        q[i] = {glm::dot(c[i], u), glm::dot(c[i], v)};
    }
    for (const glm::vec2* tri : {p, q})
        for (int e = 0; e < 3; ++e) {
            const glm::vec2 d = tri[(e + 1) % 3] - tri[e];
            const glm::vec2 axis(-d.y, d.x);
            float lo1 = 1e9f, hi1 = -1e9f, lo2 = 1e9f, hi2 = -1e9f;
            for (int i = 0; i < 3; ++i) {
                lo1 = std::min(lo1, glm::dot(axis, p[i]));
                hi1 = std::max(hi1, glm::dot(axis, p[i]));
                lo2 = std::min(lo2, glm::dot(axis, q[i]));
                hi2 = std::max(hi2, glm::dot(axis, q[i]));
            }
            if (std::min(hi1, hi2) - std::max(lo1, lo2) <= 1e-6f * glm::length(axis) + 1e-9f) return false;
        }
    return true;
}

// Pairs of pieces of different colours with a face in one plane, facing the same way, sharing area.
std::vector<std::pair<size_t, size_t>> coplanar_pairs(const Batcher& b) {
    const auto ps = pieces::parse(b);
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < ps.size(); ++i)
        for (size_t j = i + 1; j < ps.size(); ++j) {
            if (pieces::close(ps[i].srgb, ps[j].srgb)) continue;
            bool found = false;
            for (size_t s = ps[i].first; s < ps[i].first + ps[i].count && !found; s += 3)
                for (size_t t = ps[j].first; t < ps[j].first + ps[j].count && !found; t += 3) {
                    const glm::vec3 n = b.norms[s];
                    if (glm::dot(n, b.norms[t]) < 0.9999f) continue;
                    if (std::abs(glm::dot(n, b.verts[t] - b.verts[s])) > 1e-4f) continue;
                    found = overlap_in_plane(&b.verts[s], &b.verts[t], n);
                }
            if (found) out.push_back({i, j});
        }
    return out;
}

Batcher whale() {
    Batcher b;
    PetModels::build(b,
                     engine::Json{{"kind", "whale"}, {"c1", "3a6fb0"}, {"c2", "d8e6f2"}, {"c3", "9fd8ff"}});
    return b;
}

}  // namespace

TEST(FigureFit, PiecesThatMustMeetTouch) {
    Batcher legs;  // bare leg, then the trouser leg over it
    OutfitModels::leg(legs);
    OutfitModels::pants_leg(legs, COL);
    const auto lp = pieces::parse(legs);
    ASSERT_EQ(lp.size(), 5u);  // shin, foot, toe, trouser leg, hem
    const Batcher w = whale();
    const auto wp = pieces::parse(w);
    ASSERT_EQ(wp.size(), 11u);  // body, belly, 2 x (eye, glint), 2 x (flipper, fluke), spout
    struct Case {
        const char* what;
        const Batcher& b;
        size_t x, y;
    };
    const Case cases[] = {
        {"shin and foot", legs, 0, 1},
        {"trouser leg and foot", legs, 3, 1},
        {"hem and foot", legs, 4, 1},
        {"whale body and left eye", w, 0, 2},
        {"whale body and right eye", w, 0, 4},
        {"whale body and left fluke", w, 0, 7},
        {"whale body and right fluke", w, 0, 9},
    };
    const auto& ps = [&](const Batcher& b) -> const std::vector<Piece>& { return &b == &legs ? lp : wp; };
    for (const auto& c : cases) EXPECT_TRUE(touch(c.b, ps(c.b)[c.x], ps(c.b)[c.y])) << c.what;
    // The leg still hangs from the hip joint and the foot stands where it did.
    EXPECT_NEAR(lp[0].hi.y, -0.01f, 1e-4f);
    EXPECT_NEAR(lp[1].lo.y, -0.61f, 1e-4f);
    // The whale rests on the ground like every pet.
    EXPECT_NEAR(pieces::bounds(w).lo.y, 0.0f, 1e-4f);
}

TEST(FigureFit, NoHatOrShoePiecesOfTwoColoursShareAFace) {
    for (auto names : {OutfitModels::HATS, OutfitModels::SHOES})
        for (std::string_view model : names) {
            Batcher b;
            if (std::find(OutfitModels::HATS.begin(), OutfitModels::HATS.end(), model) !=
                OutfitModels::HATS.end())
                OutfitModels::hat(b, model, COL);
            else
                OutfitModels::shoe(b, model, COL);
            for (auto [i, j] : coplanar_pairs(b)) ADD_FAILURE() << model << ": pieces " << i << " and " << j;
        }
}

TEST(FigureFit, CowboyBrimSidesStayInsideTheBrim) {
    Batcher b;
    OutfitModels::hat(b, "cowboy", COL);
    const auto ps = pieces::parse(b);
    ASSERT_GE(ps.size(), 3u);
    for (size_t k : {1, 2})
        for (size_t i = ps[k].first; i < ps[k].first + ps[k].count; ++i) {
            const glm::vec3 q = b.verts[i] - OutfitModels::HEAD;
            EXPECT_LE(std::pow(q.x / 0.62f, 2.0f) + std::pow(q.z / 0.56f, 2.0f), 1.0f + 1e-4f)
                << "side " << k;
        }
}
