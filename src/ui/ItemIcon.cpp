/*
 * Draws an item as a round badge: a disc ringed in the rarity colour with the item's picture on
 * top. draw() takes the picture from the icon source and, as long as there is none, falls back to
 * flat shapes from _draw_bag() or _draw_magnet(). The sizes of those shapes follow r, half the
 * shorter side of the control. Once a texture is held, draw() does not ask for another.
 */
#include "ui/ItemIcon.h"

#include <cmath>

#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "services/Services.h"
#include "ui/IconCache.h"

using engine::Rect2;

namespace {

glm::vec4 rgb(const HexColor& h) {
    return glm::vec4(h.rgb, 1.0f);
}

// The result points into the table itself, so it is valid only while that vector is unchanged; an
// index outside it, -1 included, gives null.
template <class T>
const T* row(const std::vector<T>& v, int i) {
    return i >= 0 && i < int(v.size()) ? &v[size_t(i)] : nullptr;
}

}  // namespace

ItemIcon::ItemIcon() {
    mouse_filter = engine::MouseFilter::IGNORE;
}

// A rarity past the table takes the nearest end colour, and an empty table gives grey.
glm::vec4 ItemIcon::rarity_color(int rarity) {
    const auto& rs = game().RARITIES;
    if (rs.empty()) return glm::vec4(0.67f, 0.67f, 0.67f, 1.0f);
    return rgb(rs[size_t(std::clamp(rarity, 0, int(rs.size()) - 1))].color);
}

// Shirts, pants and tiers without a row fall through to 0, the first rarity colour.
int ItemIcon::_rarity() const {
    const Game& g = game();
    if (kind == "magnet") {
        if (auto* m = row(g.MAGNETS, tier)) return m->rarity;
    } else if (kind == "bag") {
        if (auto* b = row(g.BACKPACKS, tier)) return b->rarity;
    } else if (kind == "hat") {
        if (auto* h = row(g.HATS, tier)) return h->rarity;
    } else if (kind == "shoes") {
        if (auto* s = row(g.SHOES, tier)) return s->rarity;
    } else if (kind == "chest") {
        if (auto* c = row(g.CHESTS, tier)) return c->rarity;
    } else if (kind == "pet") {
        if (auto* p = row(g.PETS, tier)) return p->rarity;
    }
    return 0;
}

void ItemIcon::draw(engine::Canvas& c) {
    glm::vec2 ctr = size() * 0.5f;
    float r = 0.5f * std::min(size().x, size().y);
    if (r <= 0.0f) return;
    glm::vec4 rc = rarity_color(_rarity());
    // The disc with its 4 px ring (radius r - 2) as one rounded box: one quad, nothing to allocate.
    c.draw_box(Rect2(ctr - r, glm::vec2(2.0f * r)), ColorOps::mix(rc, ColorOps::hex("fde9b8"), 0.72f),
               glm::vec4(r), glm::vec4(4.0f), rc);
    // Tier 0 of these kinds means nothing is worn, so a cross stands in for the picture and no
    // icon is requested.
    if ((kind == "hat" || kind == "shoes") && tier == 0) {
        float k = 0.32f * r;
        glm::vec4 col = engine::with_alpha(rc, 0.7f);
        c.draw_line(ctr - glm::vec2(k, k), ctr + glm::vec2(k, k), col, 0.12f * r);
        c.draw_line(ctr + glm::vec2(-k, k), ctr + glm::vec2(k, -k), col, 0.12f * r);
        return;
    }
    // Tried again on each draw until a texture arrives.
    if (!_tex && icons) _tex = icons->get_icon(kind, tier);
    if (_tex) {
        // Slightly wider than the disc: at r = 50 the picture is 105 across over a disc of 100.
        float side = 2.1f * r;
        c.draw_texture_rect(_tex, Rect2(ctr - side * 0.5f, glm::vec2(side)));
        return;
    }
    if (kind == "bag")
        _draw_bag(c, ctr, r);
    else
        _draw_magnet(c, ctr, r);
}

void ItemIcon::_draw_bag(engine::Canvas& c, glm::vec2 ctr, float r) const {
    const BagDef* b = row(game().BACKPACKS, tier);
    glm::vec4 col = ColorOps::hex(b ? b->color : "b86e3a", ColorOps::hex("b86e3a"));
    double cap = b ? double(b->cap) : 10.0;
    // Bag size grows with the logarithm of its capacity: 10 gives about 0.27, raised to 0.3, 500
    // gives about 0.73, and 5000 or more gives 1. The inner maximum keeps zero or less out of the
    // logarithm.
    float grow = std::clamp(float(std::log(std::max(cap, 1.0)) / std::log(5000.0)), 0.3f, 1.0f);
    float w = r * (0.7f + 0.5f * grow), h = r * (0.8f + 0.4f * grow);
    glm::vec2 o = ctr + glm::vec2(-w / 2, -0.35f * h);
    // Painted from back to front: of this darker box only the bottom 8% stays visible under the
    // next one.
    c.draw_rect(Rect2(o, glm::vec2(w, h)), ColorOps::darken(col, 0.25f));
    c.draw_rect(Rect2(o, glm::vec2(w, 0.92f * h)), col);
    c.draw_rect(Rect2(o, glm::vec2(w, 0.28f * h)), ColorOps::darken(col, 0.2f));
    c.draw_arc(ctr + glm::vec2(0, -0.36f * h), 0.28f * w, PI, 2.0f * PI, 16, ColorOps::darken(col, 0.3f),
               0.09f * r);
    c.draw_circle(ctr + glm::vec2(0, 0.2f * h), 0.14f * r, ColorOps::hex("ffd23f"));
}

// Also the fallback for pets, chests, shirts and pants, which keep the default horseshoe in red
// with white tips, as does a magnet tier without a row.
void ItemIcon::_draw_magnet(engine::Canvas& c, glm::vec2 ctr, float r) const {
    const MagnetDef* m = kind == "magnet" ? row(game().MAGNETS, tier) : nullptr;
    // Rows without a magnet figure of their own (a hat or shoe model name) draw nothing beyond the badge.
    std::string model = "horseshoe";
    if (m) model = m->model;
    if (kind == "hat")
        if (auto* h = row(game().HATS, tier)) model = h->model;
    if (kind == "shoes")
        if (auto* s = row(game().SHOES, tier)) model = s->model;
    glm::vec4 body = m ? rgb(m->body) : ColorOps::hex("e8413a");
    glm::vec4 tip = m ? rgb(m->tip) : glm::vec4(1.0f);
    float t = 0.16f * r;
    // Shape coordinates are in units of r from the centre, with y pointing down; box() takes the
    // top left corner and a size.
    auto P = [&](float x, float y) { return ctr + glm::vec2(x, y) * r; };
    auto box = [&](float x, float y, float w, float h, glm::vec4 col) {
        c.draw_rect(Rect2(P(x, y), glm::vec2(w, h) * r), col);
    };
    if (model == "horseshoe") {
        c.draw_arc(P(0, 0.1f), 0.42f * r, 0.0f, PI, 24, body, 0.26f * r);
        // Mirrors one leg to both sides. Its centre, 0.42, and width, 0.26, match the arc's radius
        // and thickness, so leg and bend join without a step.
        for (float s : {-1.0f, 1.0f}) {
            box(0.42f * s - 0.13f, -0.55f, 0.26f, 0.66f, body);
            box(0.42f * s - 0.13f, -0.7f, 0.26f, 0.22f, tip);
        }
    } else if (model == "fork") {
        box(-0.5f, 0.25f, 1.0f, 0.25f, body);
        for (float x : {-0.5f, -0.11f, 0.28f}) {
            box(x, -0.55f, 0.22f, 0.85f, body);
            box(x, -0.7f, 0.22f, 0.2f, tip);
        }
    } else if (model == "ring") {
        // Sweeps 1.6 PI and leaves a gap of 72 degrees at the top, with the two tip dots near its
        // ends.
        c.draw_arc(ctr, 0.5f * r, 1.7f * PI, 3.3f * PI, 32, body, 0.24f * r);
        c.draw_circle(P(-0.2f, -0.45f), t, tip);
        c.draw_circle(P(0.2f, -0.45f), t, tip);
        c.draw_circle(ctr, 0.14f * r, tip);
    } else if (model == "claw") {
        c.draw_circle(P(0, 0.35f), 0.25f * r, body);
        for (float a : {-0.5f, 0.0f, 0.5f}) {
            // An angle of 0 points straight up; the outer prongs lean about 29 degrees to either
            // side.
            glm::vec2 d(std::sin(a), -std::cos(a));
            c.draw_line(P(0, 0.3f), P(0, 0.3f) + 0.75f * r * d, body, 0.17f * r);
            c.draw_circle(P(0, 0.3f) + 0.78f * r * d, 0.9f * t, tip);
        }
    } else if (model == "coil") {
        box(-0.14f, -0.6f, 0.28f, 1.2f, ColorOps::darken(body, 0.3f));
        for (int k = 0; k < 4; ++k)
            c.draw_arc(P(0, -0.4f + 0.27f * float(k)), 0.36f * r, 0, 2 * PI, 24, body, 0.09f * r);
        c.draw_circle(P(0, -0.66f), 1.2f * t, tip);
    } else if (model == "star") {
        for (int k = 0; k < 5; ++k) {
            // The quarter turn back puts the first point at the top; the others follow 72 degrees
            // apart.
            float a = 2.0f * PI * float(k) / 5.0f - PI / 2.0f;
            auto dir = [&](float ang) { return glm::vec2(std::cos(ang), std::sin(ang)); };
            c.draw_polygon({ctr, ctr + 0.3f * r * dir(a + 0.3f), ctr + 0.8f * r * dir(a),
                            ctr + 0.3f * r * dir(a - 0.3f)},
                           body);
        }
        // Drawn last to cover the centre where the five points meet.
        c.draw_circle(ctr, 0.18f * r, tip);
    } else if (model == "orb") {
        c.draw_circle(ctr, 0.42f * r, body);
        c.draw_arc(ctr, 0.68f * r, 0, 2 * PI, 40, tip, 0.07f * r);
        c.draw_circle(P(-0.12f, -0.12f), 0.1f * r, tip);
    }
}
