// District paving: 2 m tiles of granite, limestone, carpet and marble, clipped to the sector at its edges.
#include <algorithm>

#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

// Walks a 2 m grid in district coordinates, drops tiles by position, picks colour and joint, then
// draws each tile whole or cut to _sector. Granite takes one rng draw per surviving tile, so
// changing a filter shifts what later users of rng get.
void BullMarket::_ground() {
    for (float v = 20.0f; v < VB + 1.0f; v += 2.0f) {
        for (float u = 14.0f; u < 140.0f; u += 2.0f) {
            const float cu = u + 1.0f, cv = v + 1.0f;
            const glm::vec2 corners[4] = {{u, v}, {u + 2, v}, {u + 2, v + 2}, {u, v + 2}};
            bool far = false, street = true;
            for (const glm::vec2& c : corners) {
                const float r = glm::length(c);
                // One corner outside the ring from 50 to 147.5 drops the tile, while street needs
                // all four corners in its band, so tiles straddling the street's edge are kept.
                if (r < 50.0f || r > 147.5f) far = true;
                const float s = CS * c.x + SN * c.y, d = _south_d(c.x, c.y);
                if (!(s >= 57.0f && s <= 143.0f && d <= WALK_D - 0.05f)) street = false;
            }
            if (far) continue;
            if (cv > VF + 1.0f && (cu < uw(cv) - 1.5f || cu > ue(cv) + 1.5f)) continue;
            if (cv < 72.0f && street) continue;
            // Tile (14, 20) gives 7 + 10 = 17, odd; its neighbour (16, 20) gives 18, even.
            const bool checker = (int(std::floor(u / 2)) + int(std::floor(v / 2))) % 2 == 0;
            glm::vec4 c;
            // The inset applies to each side, so neighbours leave a joint twice as wide: 8 cm
            // here, 3 cm on the trading floor, none on the red carpet.
            float k = 0.04f;
            if (cv > 72.0f) {
                if (std::abs(cu - C0) < 2.2f) {
                    c = col(RED_CARPET);
                    k = 0.0f;
                } else if (cv < 91.5f) {
                    c = col(checker ? CARPET : CARPET_D);
                    k = 0.015f;
                } else {
                    c = col(checker ? MARBLE : MARBLE_D);
                }
            } else if (cv > STEPS_V - 0.2f && std::abs(cu - C0) < 23.0f) {
                c = col(LIME_D);
            } else {
                c = darkened(col(checker ? GRANITE : GRANITE_D), float(rng->randf_range(0.0, 0.05)));
            }
            Batcher& bt = _ch(cu, cv, false);
            bool inside = true;
            for (const glm::vec2& q : corners)
                if (w->biome_at(P(q.x, q.y)) != b) inside = false;
            auto world_poly = [&](float inset) {
                return std::vector<glm::vec2>{P(u + inset, v + inset), P(u + 2 - inset, v + inset),
                                              P(u + 2 - inset, v + 2 - inset), P(u + inset, v + 2 - inset)};
            };
            auto fan = [&](const std::vector<glm::vec2>& poly, float y, glm::vec4 fill) {
                // Fewer than three points draw nothing, and i + 1 < size avoids the unsigned wrap
                // that size - 1 would have on an empty polygon.
                for (size_t i = 1; i + 1 < poly.size(); ++i)
                    bt.tri({poly[0].x, y, poly[0].y}, {poly[i].x, y, poly[i].y},
                           {poly[i + 1].x, y, poly[i + 1].y}, fill);
            };
            if (inside) {
                fan(world_poly(k), 0.03f, c);
            } else {
                // The backing has no inset and lies 1 cm lower, so it shows through the joints of
                // the cut tiles.
                fan(Datacenter::clip_convex(world_poly(0.0f), _sector), 0.02f, darkened(col(GRANITE), 0.25f));
                fan(Datacenter::clip_convex(world_poly(k), _sector), 0.03f, c);
            }
        }
    }
    for (float du : {-2.2f, 2.2f}) {
        const glm::vec2 a(C0 + du, 72.0f), e(C0 + du, 109.0f);
        const glm::vec2 m = 0.5f * (a + e);
        // The length 37 has to match the run from v 72 to 109.
        _bx(_ch(m.x, m.y, false), _seg_t(a, e, 0.04f), glm::vec3(0.0f), glm::vec3(0.12f, 0.02f, 37.0f),
            col(GOLD));
    }
}
