/*
 * parse walks the batch's parallel vertex and colour arrays from the front. At each offset, match
 * solves for the transform that carries a cached shape onto the vertices there, and the longest
 * fit becomes the next Piece. Tests can then ask about keys, colours and boxes instead of raw
 * vertices. expect_sound uses the same split to learn which vertex ranges are convex shapes before
 * it checks their normals.
 */
#pragma once
// Test helper: reads a batch back as the pieces it was built from. Each run of vertices that is an affine
// image of a cached unit shape, with one colour times that shape's brightness factors, is one piece; any
// other triangle (Batcher::tri) is a piece of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"

namespace pieces {

struct Piece {
    std::string key;  // empty for a single triangle
    glm::mat3 m{1.0f};
    glm::vec3 t{0.0f};
    glm::vec4 srgb{1.0f};
    size_t first = 0, count = 0;  // vertex range
    glm::vec3 lo{0.0f}, hi{0.0f};

    glm::vec3 centre() const { return (lo + hi) * 0.5f; }
    // Column lengths of m, so a rotation does not change them. A single triangle keeps the
    // identity matrix and reports (1, 1, 1); use lo and hi for its real extent.
    glm::vec3 size() const { return glm::vec3(glm::length(m[0]), glm::length(m[1]), glm::length(m[2])); }
};

// Linear to sRGB: 0.5 gives about 0.735. Negative input takes the straight branch, so pow never
// gets a negative base.
inline float to_srgb(float x) {
    if (x <= 0.0031308f) return 12.92f * x;
    return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

inline bool close(glm::vec4 a, glm::vec4 b, float eps = 2e-3f) {
    return std::abs(a.r - b.r) <= eps && std::abs(a.g - b.g) <= eps && std::abs(a.b - b.b) <= eps &&
           std::abs(a.a - b.a) <= eps;
}
inline bool close3(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    return glm::length(a - b) <= eps;
}

// Indices 0, 1, 2 and a fourth corner off their plane.
inline std::optional<size_t> fourth(const FacetShape& s) {
    // n is not normalised, so the 1e-3 limit below scales with the area of the first triangle. A
    // flat shape yields nullopt and can't be matched.
    const glm::vec3 n = glm::cross(s.v[1] - s.v[0], s.v[2] - s.v[0]);
    for (size_t j = 3; j < s.v.size(); ++j)
        if (std::abs(glm::dot(s.v[j] - s.v[0], n)) > 1e-3f) return j;
    return std::nullopt;
}

inline std::optional<Piece> match(const Batcher& b, size_t at, const std::string& key, const FacetShape& s) {
    if (s.v.size() < 4 || at + s.v.size() > b.verts.size()) return std::nullopt;
    const auto j = fourth(s);
    if (!j) return std::nullopt;
    // Three edges from vertex 0 form a basis in the unit shape (p) and in the batch (q). From m *
    // p = q follows m = q * inverse(p), which is why a near-zero determinant has to be rejected
    // first.
    const glm::mat3 p(s.v[1] - s.v[0], s.v[2] - s.v[0], s.v[*j] - s.v[0]);
    const glm::mat3 q(b.verts[at + 1] - b.verts[at], b.verts[at + 2] - b.verts[at],
                      b.verts[at + *j] - b.verts[at]);
    if (std::abs(glm::determinant(p)) < 1e-9f) return std::nullopt;
    const glm::mat3 m = q * glm::inverse(p);
    const glm::vec3 t = b.verts[at] - m * s.v[0];
    glm::vec3 lin(0.0f);
    float alpha = 0.0f;
    for (size_t i = 0; i < s.v.size(); ++i) {
        // The four corners used for the solve fit by construction; it is the other vertices that
        // prove or refute the match.
        if (!close3(m * s.v[i] + t, b.verts[at + i], 2e-4f)) return std::nullopt;
        const glm::vec4 c = b.cols[at + i];
        // Dividing by the vertex's factor recovers the piece's own colour: 0.4 drawn with factor
        // 0.8 gives 0.5. Every vertex must give the same result as vertex 0.
        const glm::vec3 base = glm::vec3(c) / s.k[i];
        if (i == 0) {
            lin = base;
            alpha = c.a;
        } else if (glm::length(base - lin) > 1e-4f || std::abs(c.a - alpha) > 1e-6f) {
            return std::nullopt;
        }
    }
    Piece pc;
    pc.key = key;
    pc.m = m;
    pc.t = t;
    pc.srgb = glm::vec4(to_srgb(lin.r), to_srgb(lin.g), to_srgb(lin.b), alpha);
    pc.first = at;
    pc.count = s.v.size();
    return pc;
}

inline std::vector<Piece> parse(const Batcher& b) {
    std::vector<Piece> out;
    const auto keys = Low::keys();
    size_t at = 0;
    while (at + 3 <= b.verts.size()) {
        std::optional<Piece> best;
        for (const auto& key : keys) {
            const FacetShape* s = Low::find(key);
            // The longest match wins, so a short shape can't split a longer one that begins the
            // same way. On a tie the earlier key stays.
            if (auto pc = match(b, at, key, *s); pc && (!best || pc->count > best->count)) best = pc;
        }
        if (!best) {
            Piece pc;
            pc.first = at;
            pc.count = 3;
            const glm::vec4 c = b.cols[at];
            pc.srgb = glm::vec4(to_srgb(c.r), to_srgb(c.g), to_srgb(c.b), c.a);
            pc.t = (b.verts[at] + b.verts[at + 1] + b.verts[at + 2]) / 3.0f;
            best = pc;
        }
        // Starting from a real vertex keeps the default zero corner out of the box.
        best->lo = best->hi = b.verts[at];
        for (size_t i = at; i < at + best->count; ++i) {
            best->lo = glm::min(best->lo, b.verts[i]);
            best->hi = glm::max(best->hi, b.verts[i]);
        }
        at += best->count;
        out.push_back(*best);
    }
    return out;
}

struct Box3 {
    // Inverted on purpose: the first vertex replaces both corners, and an empty batch leaves lo
    // above hi.
    glm::vec3 lo{1e9f}, hi{-1e9f};
};
inline Box3 bounds(const Batcher& b) {
    Box3 r;
    for (const auto& v : b.verts) {
        r.lo = glm::min(r.lo, v);
        r.hi = glm::max(r.hi, v);
    }
    return r;
}

inline bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(glm::vec4 v) {
    return finite(glm::vec3(v)) && std::isfinite(v.w);
}

// Every vertex finite; normals unit; each triangle clockwise seen from its normal's side; and for each
// shape piece (convex), every face normal points out of it. `what` names the model in failures.
inline void expect_sound(const Batcher& b, const std::string& what) {
    // ASSERT leaves only this function, not the calling test. The size checks come first because
    // the loops index all three arrays together.
    ASSERT_EQ(b.verts.size(), b.norms.size()) << what;
    ASSERT_EQ(b.verts.size(), b.cols.size()) << what;
    ASSERT_EQ(b.verts.size() % 3, 0u) << what;
    ASSERT_FALSE(b.verts.empty()) << what;
    for (size_t i = 0; i < b.verts.size(); ++i) {
        ASSERT_TRUE(finite(b.verts[i]) && finite(b.norms[i]) && finite(b.cols[i])) << what << " vertex " << i;
        ASSERT_NEAR(glm::length(b.norms[i]), 1.0f, 1e-4f) << what << " vertex " << i;
    }
    int bad_winding = 0, bad_outward = 0;
    for (const Piece& pc : parse(b)) {
        for (size_t t = pc.first; t < pc.first + pc.count; t += 3) {
            const glm::vec3 a = b.verts[t], bb = b.verts[t + 1], c = b.verts[t + 2];
            const glm::vec3 n = b.norms[t];
            const glm::vec3 cr = glm::cross(bb - a, c - a);
            // Clockwise corners give a cross product against the normal: (0,0,0), (0,1,0), (1,0,0)
            // gives (0,0,-1) for a normal of (0,0,1). Slivers have no usable direction and are
            // skipped.
            if (glm::length(cr) > 1e-7f && glm::dot(cr, n) >= 0.0f) ++bad_winding;
            if (pc.key.empty()) continue;
            for (size_t i = pc.first; i < pc.first + pc.count; ++i)
                if (glm::dot(n, b.verts[i] - a) > 1e-4f) {
                    ++bad_outward;
                    break;
                }
        }
    }
    EXPECT_EQ(bad_winding, 0) << what;
    EXPECT_EQ(bad_outward, 0) << what;
}

inline int count_colour(const std::vector<Piece>& ps, glm::vec4 c) {
    int n = 0;
    for (const auto& p : ps) n += close(p.srgb, c) ? 1 : 0;
    return n;
}

inline bool same_batch(const Batcher& a, const Batcher& b) {
    // Exact comparison, order included, unlike the tolerances used above.
    return a.verts == b.verts && a.norms == b.norms && a.cols == b.cols;
}

}  // namespace pieces
