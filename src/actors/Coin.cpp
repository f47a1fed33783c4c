/*
 * Flies one coin along a timed arc, either homing on a moving magnet tip or easing to a fixed
 * point, and draws the beam that pulls it. A launch call resets the flight state and switches
 * processing on; process() then advances the life clock until _finish() switches the coin off, so
 * the same object can be launched again. Flights that reach their end emit collected, while a pull
 * flight that loses its figure ends silently. Meshes and beam materials come from static caches
 * shared by all coins, so they must not be altered for one coin's sake.
 */
#include "actors/Coin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "actors/Player.h"
#include "engine/core/Clock.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "services/Game.h"
#include "services/Services.h"

using namespace engine;

// Keyed by coin type alone: the first build of a type fixes its colours for later callers, even if
// they pass another game.
std::map<int, std::shared_ptr<Mesh>> Coin::_meshes, Coin::_far_meshes;
std::shared_ptr<Mesh> Coin::_beam_mesh, Coin::_spot_mesh;
std::map<std::string, std::shared_ptr<Material>> Coin::_beam_mats;

namespace {

// Hue counts in turns and wraps, so 1.25 equals 0.25. Each sixth of a turn holds one channel at v,
// one at p and ramps the third. For h = 0.5, s = 0.85, v = 1 the sector is 3 and f is 0, giving
// (0.15, 1, 1). The % 6 catches a hue that rounds up to exactly 1.
glm::vec4 hsv(float h, float s, float v) {
    h = h - std::floor(h);
    float i = std::floor(h * 6.0f), f = h * 6.0f - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (int(i) % 6) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

glm::vec4 rgb_of(const HexColor& c) {
    return glm::vec4(c.rgb, 1.0f);
}

// An explicitly given game wins over the running service; the result can still be null, so callers
// check it.
const Game* live_game(const Game* g) {
    return g ? g : Services::current_game();
}

}  // namespace

Coin::Coin() : Node3D("Coin") {
    processing = false;
    visible = false;
}

Game* Coin::_g() const {
    return const_cast<Game*>(live_game(game));
}

float Coin::size_of(int t) {
    return 1.0f + 0.12f * float(std::clamp(t, 0, 4));
}

std::shared_ptr<Mesh> Coin::shared_mesh(int t, const Game* g) {
    auto it = _meshes.find(t);
    if (it != _meshes.end()) return it->second;
    return _meshes[t] = _build_mesh(t, g, false);
}

std::shared_ptr<Mesh> Coin::far_mesh(int t, const Game* g) {
    auto it = _far_meshes.find(t);
    if (it != _far_meshes.end()) return it->second;
    return _far_meshes[t] = _build_mesh(t, g, true);
}

// Without a game or with an empty type table the default gold colours stay. Colours clamp to the
// table's last row, while size_of() clamps separately at type 4.
std::shared_ptr<Mesh> Coin::_build_mesh(int t, const Game* g, bool far) {
    glm::vec4 face(1.0f, 0.8f, 0.2f, 1.0f), rim(0.75f, 0.55f, 0.1f, 1.0f);
    g = live_game(g);
    if (g && !g->COIN_TYPES.empty()) {
        const CoinTypeDef& row = g->COIN_TYPES[size_t(std::clamp(t, 0, int(g->COIN_TYPES.size()) - 1))];
        face = rgb_of(row.face);
        rim = rgb_of(row.rim);
    }
    float s = size_of(t);
    Batcher b;
    const glm::vec3 upright(PI / 2, 0, 0);
    const int sides = far ? 8 : 14;
    b.add(Low::cyl(sides), Low::xf(glm::vec3(0), upright, glm::vec3(RIM, 0.08f, RIM) * s), rim);
    // The face is narrower but thicker than the rim (0.1 against 0.08), so it stands out on both
    // sides instead of sharing a plane with it. The emblem box, 0.11 deep, stands out a little
    // further for the same reason.
    b.add(Low::cyl(sides), Low::xf(glm::vec3(0), upright, glm::vec3(0.26f, 0.1f, 0.26f) * s), face);
    if (!far)
        b.add(Low::box(), Low::xf(glm::vec3(0), glm::vec3(0), glm::vec3(0.07f, 0.24f, 0.11f) * s),
              ColorOps::mix(rim, face, 0.6f));
    return b.commit();
}

std::shared_ptr<Mesh> Coin::beam_mesh() {
    if (!_beam_mesh) {
        Batcher b;
        b.add(Low::cyl(6), glm::mat4(1.0f), glm::vec4(1.0f));
        _beam_mesh = b.commit();
    }
    return _beam_mesh;
}

std::shared_ptr<Mesh> Coin::spot_mesh() {
    if (!_spot_mesh) {
        Batcher b;
        b.add(Low::sph(8, 4), Low::xf(glm::vec3(0), glm::vec3(0), glm::vec3(0.32f)), glm::vec4(1.0f));
        _spot_mesh = b.commit();
    }
    return _spot_mesh;
}

// Alpha enters the key with two decimals, so alphas that round alike share the material made
// first. The returned object is shared by each coin using that colour; anything that animates its
// albedo must work on a copy.
std::shared_ptr<Material> Coin::_beam_mat(glm::vec4 col, float alpha) {
    char a[16];
    std::snprintf(a, sizeof a, "%.2f", double(alpha));
    std::string key = ColorOps::to_hex(col) + "_" + a;
    auto it = _beam_mats.find(key);
    if (it != _beam_mats.end()) return it->second;
    auto m = Material::additive(glm::vec4(glm::vec3(col), alpha), false);
    m->cull = CullMode::NONE;
    m->render_priority = 5;
    _beam_mats[key] = m;
    return m;
}

void Coin::enter_tree() {
    if (!_spin) _build();
}

// Glow, core and hit spot hang under _beam, so its one visible flag hides all three. _shown_type
// is set to 0 to match the mesh given here, which lets _show_type() skip a needless swap.
void Coin::_build() {
    _spin = add<MeshInstance3D>(shared_mesh(0, _g()));
    _spin->name = "Spin";
    _spin->cast_shadow = false;
    _spin->material_override = Low::plain_material();
    _shown_type = 0;
    _beam = add<Node3D>("Beam");
    _beam->visible = false;
    _glow = _beam->add<MeshInstance3D>(beam_mesh());
    _core = _beam->add<MeshInstance3D>(beam_mesh());
    _hit = _beam->add<MeshInstance3D>(spot_mesh());
    for (MeshInstance3D* m : {_glow, _core, _hit}) m->cast_shadow = false;
}

// Builds the nodes on demand, so a coin can be launched before it has entered the tree.
void Coin::_show_type(int t) {
    if (!_spin) _build();
    if (t != _shown_type) {
        _spin->mesh = shared_mesh(t, _g());
        _shown_type = t;
    }
    type = t;
}

void Coin::launch(glm::vec3 from, Node3D* to_player, TipFn tip, int magnet_idx, bool is_ghost, int spot_i,
                  int64_t seq_i, int t, double v, int u) {
    _show_type(t);
    value = v;
    units = u;
    _to_point = false;
    target = Weak<Node3D>(to_player);
    _tip = std::move(tip);
    ghost = is_ghost;
    spot = spot_i;
    seq = seq_i;
    _start = from;
    _life = 0.0;
    _base_scale = is_ghost ? 0.8f : 1.0f;
    position = from;
    scale = glm::vec3(_base_scale);

    const Game* g = _g();
    // A magnet index of -1 or a missing game means no beam; the flight itself runs the same way.
    _beam_on = magnet_idx >= 0 && g;
    _beam_dead = false;
    _rar = 0;
    if (_beam_on) {
        const MagnetDef& row = g->magnet_def(magnet_idx);
        _rar = row.rarity;
        _c1 = rgb_of(row.laser);
        _c2 = rgb_of(row.tip);
    }
    // From rarity 3 up, _place_beam() rewrites the albedo every frame, so the coin gets its own
    // copies of the cached materials. They are made on the first such launch and kept for later
    // ones. Lower rarities keep a fixed colour and can use the shared materials directly.
    if (_rar >= 3) {
        if (!_anim_mats[0]) {
            const float alphas[3] = {0.45f, 0.95f, 0.55f};
            for (int i = 0; i < 3; ++i)
                _anim_mats[i] = std::make_shared<Material>(*_beam_mat(glm::vec4(1), alphas[i]));
        }
        _glow->material_override = _anim_mats[0];
        _core->material_override = _anim_mats[1];
        _hit->material_override = _anim_mats[2];
    } else {
        _glow->material_override = _beam_mat(_c1, 0.45f);
        _core->material_override = _beam_mat(ColorOps::mix(_c1, glm::vec4(1), 0.75f), 0.95f);
        _hit->material_override = _beam_mat(_c1, 0.55f);
    }
    active = true;
    visible = true;
    _beam->visible = _beam_on;
    // Places the beam at once so it is not shown with the last flight's transforms before the
    // first process(). It needs position, scale, colours and materials, so it comes after them,
    // and after the visible flag because a very short beam hides itself.
    if (_beam_on && target && _tip) _place_beam(_tip(), _base_scale);
    processing = true;
}

void Coin::launch(glm::vec3 from, Player* to_player, bool is_ghost, int spot_i, int64_t seq_i, int t,
                  double v, int u) {
    // The tip is read only while `target` says the player still exists.
    TipFn tip = to_player ? TipFn([to_player] { return to_player->tip_position(); }) : TipFn();
    // With a null player the tip is empty, so the first process() ends the flight without emitting
    // collected.
    launch(from, to_player, std::move(tip), to_player ? to_player->magnet_index() : -1, is_ghost, spot_i,
           seq_i, t, v, u);
}

// _to_point makes process() skip the figure check, which would otherwise end this flight at once
// since target and tip are cleared.
void Coin::launch_to(glm::vec3 from, glm::vec3 dest, int t) {
    _show_type(t);
    value = 0.0;
    target.reset();
    _tip = nullptr;
    _to_point = true;
    _dest = dest;
    ghost = true;
    spot = -1;
    seq = -1;
    _start = from;
    _life = 0.0;
    position = from;
    scale = glm::vec3(1.0f);
    active = true;
    visible = true;
    _beam_on = false;
    _beam->visible = false;
    processing = true;
}

void Coin::process(double dt) {
    if (!active) return;
    // The figure may vanish in mid-flight; this test must precede the _tip() call below, which may
    // read from it.
    if (!_to_point && (!target || !_tip)) {
        _finish(false);
        return;
    }
    _life += dt;
    _spin->rotation.y = float(std::fmod(_spin->rotation.y + 22.0 * dt, 2.0 * PI));
    if (_to_point) {
        float k = float(std::clamp(_life / SALE_TIME, 0.0, 1.0));
        // Squaring k gives a slow start while the sine adds the arc. Halfway through, at 0.225 s,
        // the coin has covered a quarter of the way, is raised by 1.6 and has scale 0.75.
        position = _start + (_dest - _start) * (k * k) + glm::vec3(0, 1.6f * std::sin(PI * k), 0);
        scale = glm::vec3(1.0f - 0.5f * k);
        if (k >= 1.0f) _finish(true);
        return;
    }
    float t = float(std::clamp(_life / FLIGHT_TIME, 0.0, 1.0));
    glm::vec3 tip = _tip();
    // Eases in and reaches exactly 1 at t = 1, so the coin ends on the tip even if the tip moved;
    // at t = 0.5 it is about 0.29. The tip is read anew each frame, which bends the path towards
    // it.
    float e = 0.35f * t * t * (2.0f - t) + 0.65f * t * t;
    position = _start + (tip - _start) * e + glm::vec3(0, 0.7f * std::sin(PI * t), 0);
    float s = _base_scale * (1.0f - 0.6f * t);
    scale = glm::vec3(s);
    if (_beam_on) _place_beam(tip, s);
    if (t >= 1.0f) _finish(true);
}

glm::mat4 Coin::_to_local() const {
    // The beam lies in world space while its root is a child of the moving coin.
    return glm::inverse(global_transform());
}

// Builds the beam in world space from the tip to the coin, then converts it with _to_local(). That
// inverse depends on the coin's current position and scale, so both must be set first; the scale
// never falls to zero in flight (0.32 at the end for a ghost).
void Coin::_place_beam(glm::vec3 tip, float coin_scale) {
    if (_beam_dead) return;
    glm::mat4 par = parent() ? parent_global_transform() : glm::mat4(1.0f);
    glm::vec3 to = glm::vec3(par * glm::vec4(position, 1.0f));
    glm::vec3 d = to - tip;
    float len = glm::length(d);
    // Too short to give a direction without dividing by almost zero. _beam_dead keeps the beam off
    // for the rest of this flight, so it cannot blink back on.
    if (len < 0.01f) {
        _beam->visible = false;
        _beam_dead = true;
        return;
    }
    glm::vec3 y = d / len;
    glm::vec3 x = glm::cross(y, glm::vec3(0, 1, 0));
    // Crossing with the up axis gives almost nothing for a beam within about two degrees of
    // vertical, so the x axis stands in.
    if (glm::dot(x, x) < 0.001f) x = glm::cross(y, glm::vec3(1, 0, 0));
    x = glm::normalize(x);
    glm::vec3 z = glm::cross(x, y);
    float flicker = 1.0f + 0.18f * std::sin(70.0f * float(_life));
    float w = 1.0f, spark = 1.0f;
    float life = float(_life);
    // Wrapped to an hour so the float keeps enough precision for smooth sines however long the
    // program runs.
    float now = float(std::fmod(engine::clock().now(), 3600.0));
    glm::vec4 col = _c1;
    if (_rar == 2) {
        w = 1.3f;
    } else if (_rar == 3) {
        w = 1.45f + 0.3f * std::sin(40.0f * life);
        col = ColorOps::mix(_c1, _c2, 0.25f + 0.25f * std::sin(6.0f * now));
    } else if (_rar == 4) {
        w = 1.45f + 0.3f * std::sin(40.0f * life);
        // Swings over the full range between the two colours, where rarity 3 goes at most halfway.
        // The life term shifts the phase between coins launched at different times.
        col = ColorOps::mix(_c1, _c2, 0.5f + 0.5f * std::sin(9.0f * now + 12.0f * life));
        spark = 1.4f;
    } else if (_rar >= 5) {
        w = 1.7f + 0.35f * std::sin(40.0f * life);
        float h = 1.6f * now + 2.0f * life;
        col = hsv(h - std::floor(h), 0.85f, 1.0f);
        spark = 1.6f;
    }
    if (_rar >= 3) {
        _anim_mats[0]->albedo = glm::vec4(glm::vec3(col), 0.45f);
        _anim_mats[1]->albedo = glm::vec4(glm::vec3(ColorOps::mix(col, glm::vec4(1), 0.7f)), 0.95f);
        _anim_mats[2]->albedo = glm::vec4(glm::vec3(col), 0.55f);
    }
    glm::vec3 mid = tip + d * 0.5f;
    glm::mat4 inv = _to_local();
    auto cylinder = [&](float r) {
        glm::mat4 m(1.0f);
        // Only the two side axes take the flicker and width; the long axis is stretched to len so
        // the beam keeps touching both ends.
        m[0] = glm::vec4(x * (r * flicker * w), 0);
        m[1] = glm::vec4(y * len, 0);
        m[2] = glm::vec4(z * (r * flicker * w), 0);
        m[3] = glm::vec4(mid, 1);
        return m;
    };
    _glow->set_local_transform(inv * cylinder(0.16f));
    _core->set_local_transform(inv * cylinder(0.06f));
    glm::mat4 hit(1.0f);
    hit = glm::scale(glm::translate(glm::mat4(1.0f), to), glm::vec3(flicker * spark * coin_scale));
    _hit->set_local_transform(inv * hit);
    _beam->visible = true;
}

// The signal goes out last, when the coin is fully at rest, so a listener may launch it again
// without its new state being overwritten here.
void Coin::_finish(bool landed) {
    active = false;
    visible = false;
    if (_beam) _beam->visible = false;
    processing = false;
    _tip = nullptr;
    if (landed) collected.emit(this);
}
