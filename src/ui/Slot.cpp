/*
 * Turns the square's public fields into one picture on each draw and passes button events on as
 * two signals. The states are tested in a fixed order: blank, then locked, then empty, then an
 * item, and the first three return early. So a field of a later state, such as the check mark, has
 * no effect while an earlier one holds.
 */
#include "ui/Slot.h"

#include <algorithm>
#include <cmath>

#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/IconCache.h"
#include "ui/Inventory.h"

using engine::Color;
using engine::Rect2;
using glm::vec2;

Slot::Slot() {
    flat = true;
    focus_mode = engine::FocusMode::NONE;
    // A disabled square stays silent, so listeners should connect to tapped rather than pressed.
    pressed.connect(this, [this] {
        if (!disabled) tapped.emit();
    });
}

void Slot::hover_changed(bool h) {
    if (h) hovered_sig.emit();
}

void Slot::draw(engine::Canvas& c) {
    vec2 s = size();
    // Held down, the square shrinks to 0.94 about its centre.
    if (is_held() && !disabled) {
        // The offset is half of the 0.06 that is lost: a 100 px square becomes 94 px wide and
        // starts 3 px in, which keeps its centre.
        const vec2 inset = s * 0.03f;
        c.set_transform(c.transform() * engine::Xform2{vec2(0.94f), inset});
    }
    if (blank) {
        c.draw_box(Rect2(vec2(0), s), Color(1, 1, 1, 0.12f), glm::vec4(16));
        return;
    }
    // The face leaves 5 px at the top and 9 px at the bottom, because the lower border is 7 px
    // thicker than the others.
    const Rect2 inner(5, 5, s.x - 10, s.y - 14);
    const float h = std::min(inner.size.x, inner.size.y) * 0.5f;
    const vec2 cen = inner.center();
    const bool locked = !lock_label.empty();
    Color face = ColorOps::hex("f1e2c0"), border = UIKit::NAVY;
    float bw = 4;
    if (selected) {
        face = ColorOps::hex("ffe39a");
        border = UIKit::GOLD_D;
        bw = 5;
    } else if (locked) {
        face = ColorOps::hex("e4dcf5");
    }
    c.draw_box(Rect2(vec2(0), s), face, glm::vec4(16), glm::vec4(bw, bw, bw, bw + 7), border);
    if (locked) {
        if (auto icon = UIKit::icon("lock"))
            c.draw_texture_rect(icon, Rect2(cen - vec2(h * 0.5f, h * 0.5f + 8), vec2(h)),
                                Color(1, 1, 1, 0.95f));
        if (auto f = UIKit::title_font()) {
            const float w = f->measure(lock_label, 22);
            const vec2 at(cen.x - w * 0.5f, inner.end().y - 6);
            c.draw_string_outline(f, at, lock_label, 22, 7, UIKit::NAVY);
            engine::TextStyle st;
            st.color = UIKit::GOLD;
            c.draw_string(f, at, lock_label, 22, st);
        }
        return;
    }
    if (empty_slot) {
        if (auto icon = UIKit::icon(ghost))
            c.draw_texture_rect(icon, Rect2(cen - vec2(0.65f * h), vec2(1.3f * h)), Color(1, 1, 1, 0.22f));
        return;
    }
    if (Inventory::is_none(kind, tier)) {
        const float r = 0.35f * h / std::sqrt(2.0f);  // each stroke's end lies 0.35 h from the centre
        const Color grey(0.2f, 0.2f, 0.2f, 0.55f);
        c.draw_line(cen - vec2(r), cen + vec2(r), grey, 5);
        c.draw_line(cen + vec2(-r, r), cen + vec2(r, -r), grey, 5);
    } else {
        engine::TextureRef icon = icons ? icons->get_icon(kind, tier) : nullptr;
        if (icon) {
            // The icon is 2.2 h wide, a tenth more than the shorter side of the inner face.
            c.draw_texture_rect(icon, Rect2(cen - vec2(1.1f * h), vec2(2.2f * h)));
        } else if (kind == "shirt" || kind == "pants") {
            c.draw_circle(cen, h * 0.5f, ColorOps::hex(Inventory::item(kind, tier).color));
        }
        // Clothes have no rarity bar. For other kinds the bar stays white while the rarity list is
        // empty; otherwise row.rarity must be an index into it.
        if (kind != "shirt" && kind != "pants") {
            const Game& g = game();
            const ItemRow row = Inventory::item(kind, tier);
            Color rc(1);
            if (!g.RARITIES.empty()) rc = ColorOps::hex(g.RARITIES[size_t(row.rarity)].color.hex);
            c.draw_box(Rect2(inner.pos.x + 8, inner.end().y - 5, inner.size.x - 16, 7), rc, glm::vec4(3.5f));
        }
    }
    if (equipped_mark)
        if (auto icon = UIKit::icon("check")) c.draw_texture_rect(icon, Rect2(s.x - 34, 2, 32, 32));
}
