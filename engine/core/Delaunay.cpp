// Incremental (Bowyer-Watson) insertion in input order with a walking point location from the last new
// triangle. Predicates on integer coordinates are exact in 128-bit arithmetic: coordinates stay below
// 2^25 in magnitude, so the in-circle determinant stays below 2^106.
#include "engine/core/Delaunay.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace engine {

namespace {

using i64 = int64_t;
using i128 = __int128;

struct IPt {
    i64 x, y;
};

struct Tri {
    int v[3];
    int n[3];  // neighbour across the edge opposite v[i], -1 none
    bool alive;
};

i64 orient(const IPt& a, const IPt& b, const IPt& c) {
    const i128 d = i128(b.x - a.x) * (c.y - a.y) - i128(b.y - a.y) * (c.x - a.x);
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// > 0 when d lies strictly inside the circle through the counter-clockwise a, b, c.
int incircle(const IPt& a, const IPt& b, const IPt& c, const IPt& d) {
    const i128 adx = a.x - d.x, ady = a.y - d.y;
    const i128 bdx = b.x - d.x, bdy = b.y - d.y;
    const i128 cdx = c.x - d.x, cdy = c.y - d.y;
    const i128 al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const i128 det =
        al * (bdx * cdy - bdy * cdx) - bl * (adx * cdy - ady * cdx) + cl * (adx * bdy - ady * bdx);
    return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

}  // namespace

std::vector<std::array<int, 3>> delaunay(const std::vector<glm::vec2>& pts) {
    std::vector<std::array<int, 3>> out;
    if (pts.size() < 3) return out;
    constexpr double Q = 4096.0;
    constexpr i64 BIG = i64(1) << 24;
    std::vector<IPt> ip;
    std::vector<int> src;  // ip index -> pts index (-1 for the super triangle)
    ip.reserve(pts.size() + 3);
    ip.push_back({-BIG, -BIG});
    ip.push_back({BIG, -BIG});
    ip.push_back({0, BIG});
    src = {-1, -1, -1};
    std::vector<Tri> tris;
    tris.reserve(pts.size() * 8);
    tris.push_back({{0, 1, 2}, {-1, -1, -1}, true});
    std::unordered_map<i64, int> seen;
    int last = 0;
    std::vector<int> cavity, stack, mark(1, 0);
    int stamp = 0;
    struct Edge {
        int a, b, outside;
    };
    std::vector<Edge> boundary;
    for (size_t pi = 0; pi < pts.size(); ++pi) {
        const double fx = std::nearbyint(double(pts[pi].x) * Q), fy = std::nearbyint(double(pts[pi].y) * Q);
        if (!(std::abs(fx) < double(BIG / 2)) || !(std::abs(fy) < double(BIG / 2))) continue;
        const IPt p{i64(fx), i64(fy)};
        if (!seen.emplace(p.x * (i64(1) << 32) + p.y, int(pi)).second) continue;
        // Walk to the triangle holding p.
        int t = last;
        if (!tris[size_t(t)].alive) {
            for (t = int(tris.size()) - 1; t >= 0 && !tris[size_t(t)].alive; --t) {
            }
        }
        for (int guard = 0; guard < int(tris.size()) + 8; ++guard) {
            const Tri& tr = tris[size_t(t)];
            int next = -1;
            for (int i = 0; i < 3; ++i) {
                const IPt& a = ip[size_t(tr.v[(i + 1) % 3])];
                const IPt& b = ip[size_t(tr.v[(i + 2) % 3])];
                if (orient(a, b, p) < 0) {
                    next = tr.n[i];
                    break;
                }
            }
            if (next < 0) break;
            t = next;
        }
        const int vi = int(ip.size());
        ip.push_back(p);
        src.push_back(int(pi));
        // The cavity: every triangle reachable from t whose circumcircle holds p strictly.
        ++stamp;
        mark.resize(tris.size(), 0);
        cavity.clear();
        stack.assign(1, t);
        mark[size_t(t)] = stamp;
        boundary.clear();
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            cavity.push_back(c);
            const Tri& tr = tris[size_t(c)];
            for (int i = 0; i < 3; ++i) {
                const int nb = tr.n[i];
                const int a = tr.v[(i + 1) % 3], b = tr.v[(i + 2) % 3];
                if (nb >= 0 && mark[size_t(nb)] == stamp) continue;
                if (nb >= 0) {
                    const Tri& nt = tris[size_t(nb)];
                    if (incircle(ip[size_t(nt.v[0])], ip[size_t(nt.v[1])], ip[size_t(nt.v[2])], p) > 0) {
                        mark[size_t(nb)] = stamp;
                        stack.push_back(nb);
                        continue;
                    }
                }
                boundary.push_back({a, b, nb});
            }
        }
        // An edge first seen as a boundary may later join the cavity from its other side: drop those.
        size_t keep = 0;
        for (const Edge& e : boundary)
            if (e.outside < 0 || mark[size_t(e.outside)] != stamp) boundary[keep++] = e;
        boundary.resize(keep);
        for (int c : cavity) tris[size_t(c)].alive = false;
        std::unordered_map<int, int> from;  // edge start vertex -> new triangle
        const int first = int(tris.size());
        for (const Edge& e : boundary) {
            const int nt = int(tris.size());
            tris.push_back({{e.a, e.b, vi}, {-1, -1, e.outside}, true});
            from[e.a] = nt;
            if (e.outside >= 0) {
                Tri& o = tris[size_t(e.outside)];
                for (int i = 0; i < 3; ++i) {
                    if ((o.v[(i + 1) % 3] == e.b && o.v[(i + 2) % 3] == e.a)) o.n[i] = nt;
                }
            }
        }
        for (int k = first; k < int(tris.size()); ++k) {
            Tri& tr = tris[size_t(k)];
            // Edge (b, p) opposite a is shared with the triangle starting at b; edge (p, a) opposite b with
            // the triangle ending at a, whose start vertex x has the edge (x, a).
            auto itb = from.find(tr.v[1]);
            tr.n[0] = itb == from.end() ? -1 : itb->second;
            if (tr.n[0] >= 0) tris[size_t(tr.n[0])].n[1] = k;
        }
        last = int(tris.size()) - 1;
    }
    for (const Tri& tr : tris) {
        if (!tr.alive) continue;
        if (src[size_t(tr.v[0])] < 0 || src[size_t(tr.v[1])] < 0 || src[size_t(tr.v[2])] < 0) continue;
        out.push_back({src[size_t(tr.v[0])], src[size_t(tr.v[1])], src[size_t(tr.v[2])]});
    }
    return out;
}

}  // namespace engine
