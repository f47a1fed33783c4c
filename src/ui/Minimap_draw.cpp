// The minimap's drawing: the picture through its shader, the rings and the markers over it.
#include <array>
#include <cmath>

#include "actors/Player.h"
#include "actors/World.h"
#include "engine/ui/UiRenderer.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "services/Game.h"
#include "services/Services.h"
#include "ui/Minimap.h"
#include "ui/SceneRoot.h"

using engine::Canvas;
using engine::Color;
using glm::vec2;

namespace {

const Color DARK(0.1f, 0.06f, 0.02f, 0.6f);

// The list must fit u.v, as nothing is checked here; the calls in _map_uniforms pass one, two or
// four values.
engine::UiUniform num(std::initializer_list<float> v) {
    engine::UiUniform u;
    u.count = int(v.size());
    int i = 0;
    for (float x : v) u.v[i++] = x;
    return u;
}

}  // namespace

// Without a font only the two discs are drawn. The text is centred by its measured width and set
// 0.36 of the font size below p: for r = 14 the size is floor(19.6) = 19 and the offset 6.84 px.
void Minimap::_draw_badge(Canvas& c, vec2 p, float r, const char* text, Color col) const {
    c.draw_circle(p, r + 3, DARK);
    c.draw_circle(p, r, col);
    if (!font) return;
    const float fs = std::floor(1.4f * r);
    engine::TextStyle st;
    st.color = Color(1);
    c.draw_string(font, p + vec2(-font->measure(text, fs) * 0.5f, 0.36f * fs), text, fs, st);
}

void Minimap::_draw_gate(Canvas& c, vec2 p, float r, bool locked) const {
    c.draw_circle(p, r + 3, DARK);
    c.draw_circle(p, r, ColorOps::hex("3a3f4d"));
    const Color arch = locked ? ColorOps::hex("8a8f9e") : ColorOps::hex("ffd23f");
    const vec2 ac = p + vec2(0, 0.05f * r);
    const float ar = 0.5f * r, w = 0.2f * r;
    // With y pointing down, the angles from pi to TAU are the upper half of the circle, so this is
    // the top of the arch; the two lines below run down from its ends as the posts.
    c.draw_arc(ac, ar, 3.14159265f, TAU, 16, arch, w);
    c.draw_line(ac + vec2(-ar, 0), p + vec2(-ar, 0.6f * r), arch, w);
    c.draw_line(ac + vec2(ar, 0), p + vec2(ar, 0.6f * r), arch, w);
    if (!locked) return;
    const Color gold = ColorOps::hex("ffd23f");
    const vec2 lc = p + vec2(0.55f, 0.5f) * r;
    // The padlock's shackle is centred on the top edge of its body, which reaches 0.25 r above lc.
    c.draw_arc(lc + vec2(0, -0.25f * r), 0.2f * r, 3.14159265f, TAU, 10, gold, 0.1f * r);
    c.draw_rect(engine::Rect2(lc - vec2(0.32f, 0.25f) * r, vec2(0.64f, 0.5f) * r), gold);
}

void Minimap::_draw_arrow(Canvas& c, vec2 p, float yaw, float size) const {
    // Yaw 0 gives (0, -1), up on the map, which is north; a yaw of a quarter turn gives (-1, 0),
    // left.
    const vec2 fwd(-std::sin(yaw), -std::cos(yaw));
    const vec2 side(-fwd.y, fwd.x);
    auto shape = [&](float k) {
        const float s = size * k;
        // The points go round the outline: tip, right tail, notch, left tail. The notch lies
        // nearer p than the tails, so the polygon is concave.
        return std::array<vec2, 4>{p + fwd * s, p - fwd * 0.6f * s + side * 0.75f * s, p - fwd * 0.25f * s,
                                   p - fwd * 0.6f * s - side * 0.75f * s};
    };
    c.draw_polygon(shape(1.0f), DARK);
    c.draw_polygon(shape(0.78f), ColorOps::hex("ffd23f"));
}

void Minimap::_draw_magnifier(Canvas& c) const {
    const engine::Rect2 b = magnifier_rect();
    const float s = b.size.x;
    // The lens sits up and left of the middle to leave room for the handle, whose end is then
    // about 0.36 s from the middle on each axis, still within the button.
    const vec2 lc = b.center() - vec2(0.08f * s);
    const float r = 0.3f * s;
    const Color grey(0.15f, 0.15f, 0.2f, 1.0f);
    c.draw_line(lc + vec2(r * 0.7f), lc + vec2(r * 1.45f), Color(0.1f, 0.06f, 0.02f, 0.5f), 10);
    c.draw_circle(lc, r + 4, Color(0.1f, 0.06f, 0.02f, 0.5f));
    c.draw_circle(lc, r, Color(1));
    c.draw_arc(lc, r, 0, TAU, 32, grey, 4);
    c.draw_line(lc + vec2(r * 0.72f), lc + vec2(r * 1.4f), grey, 6);
    c.draw_line(lc - vec2(0.5f * r, 0), lc + vec2(0.5f * r, 0), grey, 4);
    if (!expanded) c.draw_line(lc - vec2(0, 0.5f * r), lc + vec2(0, 0.5f * r), grey, 4);
}

// Needs a non-null world. The result is the shared buffer, refilled in place when the key changes.
const std::vector<GateSpot>& Minimap::_gates() const {
    const Game* g = world->game;
    if (!g && Services::current()) g = &Services::current()->game();
    // Without a Game to ask, the world alone decides whether the buffer still holds.
    const bool same =
        _gates_of == world && (!g || (g->biome == _gates_biome && g->unlocked_biomes == _gates_unlocked));
    if (!same) {
        _gate_buf = world->gate_spots();
        _gates_of = world;
        _gates_biome = g ? g->biome : 0;
        _gates_unlocked = g ? g->unlocked_biomes : std::vector<int>{};
    }
    return _gate_buf;
}

const std::vector<Minimap::Mark>& Minimap::_marks() const {
    std::vector<Mark>& out = _mark_buf;
    out.clear();
    const vec2 cen = centre();
    const float R = diameter() / 2;
    // Puts a marker in p's direction, "in" pixels inside the rim: 79 px from the centre for the
    // pad on the small map (R = 95). A point at the centre has no direction, so up is taken rather
    // than dividing by zero.
    auto on_rim = [&](vec2 p, float in) {
        const vec2 d = p - cen;
        const float len = glm::length(d);
        return cen + (len > 1e-4f ? d / len : vec2(0, -1)) * (R - in);
    };
    // Each world_to_map call overwrites this flag, so it is read before the next call.
    bool inside = false;
    if (world) {
        const vec2 p = world_to_map(world->deposit_pos, &inside);
        out.push_back({Mark::PAD, inside ? p : on_rim(p, 16.0f)});
        for (const GateSpot& g : _gates()) {
            const vec2 gp = world_to_map(g.pos, &inside);
            if (inside) out.push_back({Mark::GATE, gp, g.locked});
        }
    }
    if (!main) return out;
    for (const auto& [sid, p] : main->remotes) {
        if (!p) continue;
        const glm::vec3 wp = p->global_position();
        const vec2 mp = world_to_map(vec2(wp.x, wp.z), &inside);
        if (inside) out.push_back({Mark::REMOTE, mp});
    }
    if (main->player) {
        const glm::vec3 wp = main->player->global_position();
        const vec2 mp = world_to_map(vec2(wp.x, wp.z), &inside);
        // The model's own rotation is used when there is one; the player node's is then not added.
        const float yaw = main->player->model ? main->player->model->rotation.y : main->player->rotation.y;
        out.push_back({Mark::SELF, inside ? mp : on_rim(mp, 14.0f), false, yaw});
    }
    return out;
}

// The keys must match the uniform names in the map's shader. The warm-up and the real draw both
// build their set here, so the two stay alike.
engine::UiUniforms Minimap::_map_uniforms(std::shared_ptr<engine::Texture> picture_tex, vec2 centre_uv,
                                          float span, float span_v, glm::vec4 outside) {
    engine::UiUniform tex;
    tex.tex = std::move(picture_tex);
    return {{"map_tex", tex},
            {"center_uv", num({centre_uv.x, centre_uv.y})},
            {"span", num({span})},
            {"span_v", num({span_v})},
            {"outside", num({outside.r, outside.g, outside.b, outside.a})}};
}

void Minimap::_warm_shader(engine::Canvas& c) {
    if (_shader_warm || !_shader) return;
    // Set only once a shader exists, so a call without one leaves the warm-up still to be done.
    _shader_warm = true;
    engine::Texture::Options o;
    o.mipmaps = true;
    o.keep_image = false;
    // The tint's zero alpha keeps this draw unseen.
    c.draw_shader_rect(_shader.get(), circle_rect(),
                       _map_uniforms(engine::Texture::from_image(engine::Image(4, 4), o), vec2(0.5f), 1.0f,
                                     1.0f, glm::vec4(0.0f)),
                       Color(1, 1, 1, 0));
}

void Minimap::draw(Canvas& c) {
    if (!picture) {
        _warm_shader(c);
        return;
    }
    const engine::Rect2 view = circle_rect();
    const vec2 cen = centre();
    const float R = diameter() / 2;
    if (_shader) {
        const glm::vec4 sea = World::C_WATER;
        // span_uv() is a fraction of the map's width; times width over depth it becomes a fraction
        // of the depth. On a 200 by 100 m map a 60 m span gives 0.3 across and 0.6 down, so the
        // picture isn't stretched.
        const float aspect = map_rect.w > 0 ? map_rect.z / map_rect.w : 1.0f;
        c.draw_shader_rect(_shader.get(), view,
                           _map_uniforms(picture, center_uv(), span_uv(), span_uv() * aspect,
                                         glm::vec4(glm::vec3(sea), 1.0f)));
    }
    c.draw_arc(cen, R + 2, 0, TAU, 96, Color(0.1f, 0.06f, 0.02f, 0.55f), 7);
    c.draw_arc(cen, R - 1, 0, TAU, 96, Color(1, 1, 1, 0.9f), 3);
    // Markers grow far less than the map: at _k = 1 they are 1.35 times as large, while the
    // diameter goes from 190 to 640.
    const float s = 1.0f + 0.35f * _k;
    for (const Mark& m : _marks()) {
        switch (m.kind) {
            case Mark::PAD:
                _draw_badge(c, m.pos, 14 * s, "$", ColorOps::hex("3fbf6a"));
                break;
            case Mark::GATE:
                _draw_gate(c, m.pos, 16 * s, m.locked);
                break;
            case Mark::REMOTE:
                c.draw_circle(m.pos, 6.5f * s, Color(0.1f, 0.1f, 0.15f, 0.8f));
                c.draw_circle(m.pos, 4.5f * s, ColorOps::hex("7fd8ff"));
                break;
            case Mark::SELF:
                _draw_arrow(c, m.pos, m.yaw, 12 * s);
                break;
        }
    }
    // Drawn last, so that no ring or marker covers the button.
    _draw_magnifier(c);
}
